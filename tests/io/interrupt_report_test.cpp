#include "io/interrupt_report.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "console/console_output.hpp"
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

  // The end steps registered by the set-up run, and go.
  void TearDown() override { EXPECT_THROW(endProgram(exitStatusSuccess), testing::ProgramExit); }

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
