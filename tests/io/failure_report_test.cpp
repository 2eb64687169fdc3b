/*
 * The tests call failIo directly on a test host, where the end of the process arrives as a
 * ProgramExit exception that carries the status. A ScopedHost has to be in place before the call,
 * since failIo takes no host of its own. What the host collected as standard error and standard
 * output is then compared with the report, whose form stays fixed while its name is masked on a
 * terminal. The last two tests cover the way out: the end steps run first, and the status is one
 * even if the report cannot be written.
 */
#include "io/failure_report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "io/program_end.hpp"
#include "support/test_host.hpp"

namespace migral::io {
namespace {

// The arguments of one failIo call, and all that standard error must hold after it, line ends
// included.
struct ReportCase {
  FailureCode code;
  IoOperation operation;
  std::string_view name;
  std::string_view expected;
};

// GoogleTest finds this by its name and uses it to describe the parameter in a failure message, as
// in "F6501 CON".
void PrintTo(const ReportCase& report, std::ostream* stream) {
  *stream << "F" << static_cast<unsigned>(report.code) << " " << report.name;
}

class FailureReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FailureReport, GoesToStandardErrorAloneAndEndsWithStatusOne) {
  const ReportCase& report = GetParam();
  testing::TestHost host;
  platform::ScopedHost scoped(host);
  try {
    failIo(report.code, report.operation, report.name);
    // Without this a failIo that returned would slip past the status check, which sits in the
    // handler.
    FAIL() << "failIo returned";
  } catch (const testing::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(host.error, report.expected);
  EXPECT_EQ(host.output, "");
}

// The three operations appear as OPEN, READ and WRITE, and the names keep their backslashes,
// slashes and blanks: "a b" stands in the parentheses without quotes.
INSTANTIATE_TEST_SUITE_P(
    EachOperationWord, FailureReport,
    ::testing::Values(ReportCase{FailureCode::notFound, IoOperation::open,
                                 "C:\\NODIR\\USERLIST.BBS",
                                 "\r\nrun-time error F6416: OPEN(C:\\NODIR\\USERLIST.BBS)\r\n\r\n"},
                      ReportCase{FailureCode::endOfInput, IoOperation::read, "CON",
                                 "\r\nrun-time error F6501: READ(CON)\r\n\r\n"},
                      ReportCase{FailureCode::writeDenied, IoOperation::write, "out/USERLIST.BBS",
                                 "\r\nrun-time error F6421: WRITE(out/USERLIST.BBS)\r\n\r\n"},
                      ReportCase{FailureCode::deviceName, IoOperation::open, "NUL",
                                 "\r\nrun-time error F6202: OPEN(NUL)\r\n\r\n"},
                      ReportCase{FailureCode::noMemory, IoOperation::open, "a b",
                                 "\r\nrun-time error F6700: OPEN(a b)\r\n\r\n"}));

// Names are typed, or composed from what was typed: an arrow key, a C1 control in UTF-8.
TEST(FailureReportName, OnATerminalShowsAsTypedTextAndElsewhereAsItIs) {
  // Five of the bytes matter here: escape, "[", "D", and the two bytes of one C1 character.
  const std::string name = "out\x1b[D\xc2\x9b\\USERLIST.BBS";
  for (const bool onTerminal : {true, false}) {
    testing::TestHost host;
    host.errorIsTerminal = onTerminal;
    platform::ScopedHost scoped(host);
    EXPECT_THROW(failIo(FailureCode::notFound, IoOperation::open, name), testing::ProgramExit);
    // Masking goes byte by byte: the escape gives one question mark, the two-byte control gives
    // two, and the printable "[D" stays.
    const std::string shown = onTerminal ? "out?[D??\\USERLIST.BBS" : name;
    const std::string report = "\r\nrun-time error F6416: OPEN(" + shown + ")\r\n\r\n";
    // On a terminal the plain line after the report shows the name alike, in the quotes that
    // paste it back as one word.
    EXPECT_EQ(host.error.substr(0, report.size()), report) << onTerminal;
    // The sizes are equal exactly when nothing follows the report, which must be so away from a
    // terminal.
    EXPECT_EQ(host.error.size() == report.size(), !onTerminal) << host.error;
    if (onTerminal) {
      // The literal is split because two question marks and a slash in a row are a trigraph, which
      // older C++ reads as a backslash.
      EXPECT_NE(host.error.find("could not open 'out?[D?"
                                "?/USERLIST.BBS', because"),
                std::string::npos)
          << host.error;
    }
  }
}

TEST(FailureReportEnd, ClosesWhatIsOpenThroughTheEndStepsBeforeTheProcessEnds) {
  testing::TestHost host;
  platform::ScopedHost scoped(host);
  // The step captures nothing, so the flag it sets has to be static.
  static bool stepRan = false;
  // The initializer runs once per process; this line clears the flag when the test is repeated
  // within one.
  stepRan = false;
  ASSERT_TRUE(onProgramEnd([] { stepRan = true; }));
  EXPECT_THROW(failIo(FailureCode::readError, IoOperation::read, "SRC"), testing::ProgramExit);
  EXPECT_TRUE(stepRan);
}

TEST(FailureReportEnd, EndsWithStatusOneEvenWhenStandardErrorTakesNothing) {
  // Takes no byte on the error handle and reports a full medium, while other handles work as
  // usual. The report's own failure must not replace the status or keep the program from ending.
  class DeafErrorHost : public testing::TestHost {
    platform::Transfer write(platform::HostHandle handle, std::span<const char> bytes) override {
      if (handle == errorHandle) {
        return {0, platform::HostCause::mediumFull};
      }
      return TestHost::write(handle, bytes);
    }
  } host;
  platform::ScopedHost scoped(host);
  try {
    failIo(FailureCode::noRoom, IoOperation::write, "CON");
    FAIL() << "failIo returned";
  } catch (const testing::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
}

}  // namespace
}  // namespace migral::io
