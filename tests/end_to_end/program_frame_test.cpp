/*
 * Runs the program once with default options and checks its end.
 */
#include <gtest/gtest.h>

#include "support/process.hpp"

namespace migral::testing {
namespace {

TEST(ProgramFrame, EndsNormallyWithStatusZeroAndNothingOnStandardError) {
  const ProcessResult result = runMigral({});
  // A timeout ends the test here, before status and error text are compared.
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.error, "");
}

}  // namespace
}  // namespace migral::testing
