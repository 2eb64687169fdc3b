/*
 * Checks the order, the limit and the single run of end steps through marks that they append to
 * one shared string, which each test clears first.
 */
#include "io/program_end.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/test_host.hpp"

namespace migral::io {
namespace {

std::string ranSteps;

// The mark is a template argument, so each step is a plain function that takes nothing.
template <char Mark>
void recordStep() {
  ranSteps += Mark;
}

TEST(EndSteps, RunLastRegisteredFirst) {
  ranSteps.clear();
  EndSteps steps;
  ASSERT_TRUE(steps.add(recordStep<'a'>));
  ASSERT_TRUE(steps.add(recordStep<'b'>));
  ASSERT_TRUE(steps.add(recordStep<'c'>));
  steps.runAll();
  EXPECT_EQ(ranSteps, "cba");
}

TEST(EndSteps, RefuseAThirtyThirdStepAndKeepNothingOfIt) {
  ranSteps.clear();
  EndSteps steps;
  for (std::size_t index = 0; index < 32; ++index) {
    ASSERT_TRUE(steps.add(recordStep<'.'>)) << "place " << index;
  }
  // Had the refused step been kept, its x would come first, before the 32 dots.
  EXPECT_FALSE(steps.add(recordStep<'x'>));
  steps.runAll();
  EXPECT_EQ(ranSteps, std::string(32, '.'));
}

TEST(EndSteps, RunEachStepOnceWhenTheEndComesAboutInsideAStep) {
  ranSteps.clear();
  // Static, so that the lambda can name it without a capture.
  static EndSteps steps;
  steps.add(recordStep<'a'>);
  steps.add([] {
    ranSteps += 'b';
    // This inner call runs the step still waiting, a, after b is noted; the outer call then finds
    // none left.
    steps.runAll();
  });
  steps.runAll();
  EXPECT_EQ(ranSteps, "ba");
}

TEST(EndProgram, RunsTheEndStepsThenEndsWithTheStatus) {
  testing::TestHost host;
  platform::ScopedHost scoped(host);
  ranSteps.clear();
  ASSERT_TRUE(onProgramEnd(recordStep<'e'>));
  try {
    endProgram(7);
    FAIL() << "endProgram returned";
  } catch (const testing::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 7);
  }
  EXPECT_EQ(ranSteps, "e");
}

}  // namespace
}  // namespace migral::io
