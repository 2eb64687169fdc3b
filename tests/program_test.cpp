/*
 * Starts the program on a test host of version 1.25 and expects a silent end with a nonzero
 * status.
 */
#include "program.hpp"

#include <gtest/gtest.h>

#include "support/test_host.hpp"

namespace migral {
namespace {

TEST(StartUp, EndsAtOnceAndSilentlyOnASystemOlderThanTwo) {
  testing::TestHost host;
  host.version = {1, 25};
  platform::ScopedHost scoped(host);
  try {
    runProgram({});
    // FAIL leaves the test, so the checks after the catch need a ProgramExit.
    FAIL() << "runProgram returned";
  } catch (const testing::ProgramExit& exit) {
    EXPECT_NE(exit.status, 0);
  }
  EXPECT_TRUE(host.calls.empty()) << "the program touched the system before it ended";
  EXPECT_EQ(host.output, "");
  EXPECT_EQ(host.error, "");
}

}  // namespace
}  // namespace migral
