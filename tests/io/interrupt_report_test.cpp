#include "io/interrupt_report.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console_output.hpp"
#include "io/failure_report.hpp"
#include "io/program_end.hpp"
#include "program.hpp"
#include "support/test_host.hpp"

namespace migral::io {
namespace {

using platform::HostInterrupt;
using testing::TestHost;

constexpr HostInterrupt interruptKey{2};
constexpr HostInterrupt hangUp{1};

std::string listLine(std::string_view name, std::string_view count) {
  return "\r\nmigral: interrupted; records written to " + std::string(name) + ": " +
         std::string(count) + ", the records after them are as they were\r\n";
}

// The interrupt the program ended by during the action, if it did.
std::optional<int> interruptEnding(const std::function<void()>& action) {
  try {
    action();
  } catch (const testing::ProgramInterrupted& ended) {
    return ended.interrupt;
  }
  return std::nullopt;
}

// The program's I/O layer set up over the test host, which takes the interrupt handler.
class Interrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpIoLayer();
    ASSERT_NE(host.interruptHandler, nullptr) << "the I/O layer caught no interrupts";
  }

  // The end steps registered by the set-up run, and go, once the state of an interrupt's end is
  // cleared.
  void TearDown() override {
    catchInterrupts();
    EXPECT_THROW(endProgram(exitStatusSuccess), testing::ProgramExit);
  }

  std::optional<int> interrupt(HostInterrupt interrupt = interruptKey) {
    return interruptEnding([&] { host.interruptHandler(interrupt); });
  }

  TestHost host;
  platform::ScopedHost scoped{host};
};

TEST_F(Interrupts, BeforeTheListIsNamedTheLineSaysNoFileWasChangedAndNoEndStepRuns) {
  console::writeLine({" an open line"});

  EXPECT_EQ(interrupt(hangUp), hangUp.value);

  EXPECT_EQ(host.error, "\r\nmigral: interrupted; no file was changed\r\n");
  EXPECT_EQ(host.output, " an open line") << "the end step would end the open line";
}

TEST_F(Interrupts, TheLineNamesTheListAndTheRecordsWrittenToIt) {
  reportRecordsWrittenTo("  simplex\\USERLIST.BBS    ");
  for (std::int32_t record = 1; record <= 3; ++record) {
    beginListRecord();
    endListRecord(record);
  }

  EXPECT_EQ(interrupt(), interruptKey.value);

  EXPECT_EQ(host.error, listLine("simplex\\USERLIST.BBS", "3"));
}

TEST_F(Interrupts, CountsFromNoRecordToTheLargestRecordNumber) {
  for (const auto& [count, shown] :
       {std::pair{0, "0"}, std::pair{10, "10"},
        std::pair{std::numeric_limits<std::int32_t>::max(), "2147483647"}}) {
    host.error.clear();
    catchInterrupts();
    reportRecordsWrittenTo("L");
    if (count > 0) {
      beginListRecord();
      endListRecord(count);
    }
    EXPECT_EQ(interrupt(), interruptKey.value);
    EXPECT_EQ(host.error, listLine("L", shown));
  }
}

TEST_F(Interrupts, OneThatComesWhileARecordIsWrittenTakesEffectOnceItIsWritten) {
  reportRecordsWrittenTo("L");
  beginListRecord();
  endListRecord(1);
  beginListRecord();

  EXPECT_EQ(interrupt(hangUp), std::nullopt) << "the handler ended the program mid-record";
  EXPECT_EQ(interrupt(interruptKey), std::nullopt) << "a second interrupt adds nothing";
  EXPECT_EQ(host.error, "");

  EXPECT_EQ(interruptEnding([] { endListRecord(2); }), hangUp.value);
  EXPECT_EQ(host.error, listLine("L", "2"));
}

// Where the host answers an interrupt on a thread of its own (Windows), the answer and the
// program's own end can begin at the same time. The one that began first ends the program, with
// its message and its status alone; the other adds nothing.
TEST_F(Interrupts, OneThatComesWhileTheFailureReportIsWrittenAddsNothing) {
  std::optional<int> interruptedWith;
  bool interrupted = false;
  host.afterErrorWrite = [&](std::string_view) {
    if (!std::exchange(interrupted, true)) {
      interruptedWith = interrupt();
    }
  };

  try {
    failIo(FailureCode::notFound, IoOperation::open, "NODIR\\USERLIST.BBS");
    FAIL() << "failIo returned";
  } catch (const testing::ProgramExit& exit) {
    EXPECT_EQ(exit.status, exitStatusFailure);
  }

  EXPECT_EQ(interruptedWith, std::nullopt) << "the interrupt ended the program during the report";
  EXPECT_EQ(host.error,
            failureReport(FailureCode::notFound, IoOperation::open, "NODIR\\USERLIST.BBS"));
}

TEST_F(Interrupts, OneThatComesDuringTheLastStepsOfTheNormalEndAddsNothing) {
  console::writeLine({" the last line"});
  std::optional<int> interruptedWith;
  host.outputWriteHook = [&](std::span<const char>) -> std::optional<platform::Transfer> {
    interruptedWith = interrupt();
    return std::nullopt;
  };

  try {
    endProgram(exitStatusSuccess);
    FAIL() << "endProgram returned";
  } catch (const testing::ProgramExit& exit) {
    EXPECT_EQ(exit.status, exitStatusSuccess);
  }

  EXPECT_EQ(interruptedWith, std::nullopt);
  EXPECT_EQ(host.output, " the last line\r\n");
  EXPECT_EQ(host.error, "");
}

// The program's thread meets an answer that is writing its line: the program reports nothing,
// runs no end step, and waits for the answer to end the process.
TEST_F(Interrupts, AnEndThatBeginsWhileTheAnswerWritesItsLineWaitsForTheAnswer) {
  console::writeLine({" an open line"});
  for (const auto& ownEnd : std::vector<std::function<void()>>{
           [] { failIo(FailureCode::endOfInput, IoOperation::read, consoleName); },
           [] { endProgram(exitStatusSuccess); },
           [] { beginListRecord(); },
           [] { reportRecordsWrittenTo("L"); },
       }) {
    catchInterrupts();
    host.error.clear();
    bool ended = false;
    bool waited = false;
    host.afterErrorWrite = [&](std::string_view) {
      if (std::exchange(ended, true)) {
        return;
      }
      try {
        ownEnd();
      } catch (const testing::ProgramAwaitingEnd&) {
        waited = true;
      }
    };

    EXPECT_EQ(interrupt(), interruptKey.value);

    EXPECT_TRUE(waited) << "the program's own end went on";
    EXPECT_EQ(host.error, "\r\nmigral: interrupted; no file was changed\r\n");
    EXPECT_EQ(host.output, " an open line") << "an end step ran";
  }
}

// Standard error is a terminal from the start, as the program decides once.
class InterruptsOnATerminal : public Interrupts {
 protected:
  InterruptsOnATerminal() { host.errorIsTerminal = true; }
};

TEST_F(InterruptsOnATerminal, TheListsNameShowsAsTypedText) {
  reportRecordsWrittenTo("out\x1b[2J\\USERLIST.BBS");

  EXPECT_EQ(interrupt(), interruptKey.value);

  EXPECT_EQ(host.error, listLine("out?[2J\\USERLIST.BBS", "0"));
}

TEST_F(Interrupts, ToAFileTheListsNameIsWrittenAsItIs) {
  reportRecordsWrittenTo("out\x1b[2J\\USERLIST.BBS");

  EXPECT_EQ(interrupt(), interruptKey.value);

  EXPECT_EQ(host.error, listLine("out\x1b[2J\\USERLIST.BBS", "0"));
}

}  // namespace
}  // namespace migral::io
