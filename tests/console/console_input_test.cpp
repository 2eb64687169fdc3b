#include "console/console_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "io/failure_report.hpp"
#include "io/program_end.hpp"
#include "program.hpp"
#include "support/test_host.hpp"

namespace migral::console {
namespace {

using namespace std::string_literals;
using io::consoleName;
using io::FailureCode;
using io::IoOperation;
using io::TextField;
using testing::CallKind;
using testing::TestHost;

constexpr std::size_t replyWidth = 32;

std::string padded(const std::string& text) {
  return std::string(TextField::atLeast(replyWidth, text).text());
}

std::string readFailure(FailureCode code) {
  return failureReport(code, IoOperation::read, consoleName);
}

// Both channels over the current host, as the program sets them up.
struct Console {
  ConsoleOutput output;
  ConsoleInput input{output};
};

// The replies read until all are read or the program ends, and how it ended.
struct Replies {
  std::vector<std::string> fields;
  std::optional<int> exitStatus;
};

Replies readReplies(std::size_t count) {
  Console console;
  Replies replies;
  try {
    for (std::size_t index = 0; index < count; ++index) {
      TextField field(replyWidth);
      console.input.readReply(field);
      replies.fields.emplace_back(field.text());
    }
  } catch (const testing::ProgramExit& exit) {
    replies.exitStatus = exit.status;
  }
  return replies;
}

struct ReplyCase {
  const char* name;
  bool device;                      // standard input is a character device
  std::vector<std::string> chunks;  // what each system read gives
  std::vector<std::string> fields;  // the replies read, as their fields hold them
  std::optional<FailureCode> failure = std::nullopt;
};

void PrintTo(const ReplyCase& reply, std::ostream* stream) {
  *stream << reply.name;
}

class Reply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Reply, ReadsTheLinesAsTyped) {
  const ReplyCase& reply = GetParam();
  TestHost host;
  host.inputIsDevice = reply.device;
  host.inputChunks = reply.chunks;
  platform::ScopedHost scoped(host);
  const Replies read = readReplies(2);
  EXPECT_EQ(read.fields, reply.fields);
  if (reply.failure) {
    EXPECT_EQ(read.exitStatus, 1);
    EXPECT_EQ(host.error, readFailure(*reply.failure));
  } else {
    EXPECT_FALSE(read.exitStatus.has_value());
    EXPECT_EQ(host.error, "");
  }
}

const std::string source = "C:\\OPUS\\USER.DAT";
const std::string directory = "C:\\SIMPLEX";
const std::string fortyCharacters = "C:\\A\\VERY\\LONG\\PATH\\OF\\FORTY\\CHARACTERS";
const std::string longestReply(ConsoleInput::longestReply, 'x');
const std::string deviceLine(131, 'D');

INSTANTIATE_TEST_SUITE_P(
    FromAFile, Reply,
    ::testing::Values(
        ReplyCase{"CrLfLines",
                  false,
                  {source + "\r\n" + directory + "\r\n"},
                  {padded(source), padded(directory)}},
        ReplyCase{"LfLines",
                  false,
                  {source + "\n" + directory + "\n"},
                  {padded(source), padded(directory)}},
        ReplyCase{"LastLineWithoutLineEnd",
                  false,
                  {source + "\r\n" + directory},
                  {padded(source), padded(directory)}},
        ReplyCase{
            "BlankReply", false, {"\r\n" + directory + "\r\n"}, {padded(""), padded(directory)}},
        ReplyCase{
            "LeadingBlanksKept", false, {"   A\r\n\tB\tC\r\n"}, {padded("   A"), padded("\tB\tC")}},
        ReplyCase{"TrailingBlanksKept",
                  false,
                  {fortyCharacters + "   \r\nA  \r\n"},
                  {fortyCharacters + "   ", padded("A")}},
        ReplyCase{"LongerThan32HeldWhole",
                  false,
                  {fortyCharacters + "\r\n" + source + "\r\n"},
                  {fortyCharacters, padded(source)}},
        ReplyCase{"LongestReplyHeldWhole",
                  false,
                  {longestReply + "\r\n" + directory + "\r\n"},
                  {longestReply, padded(directory)}},
        // Cut short, the reply would name another file than the one typed.
        ReplyCase{"ReplyLongerThanTheLongest",
                  false,
                  {longestReply + "y\r\n" + directory + "\r\n"},
                  {},
                  FailureCode::lineTooLong},
        ReplyCase{"SecondReplyLongerThanTheLongestInPieces",
                  false,
                  {source + "\r\n" + longestReply.substr(0, 100), longestReply + "\r\n"},
                  {padded(source)},
                  FailureCode::lineTooLong},
        ReplyCase{
            "CarriageReturnEndsTheReply", false, {"AB\rCD\r\nE\r\n"}, {padded("AB"), padded("E")}},
        ReplyCase{
            "TrailingCtrlZAndNulDropped", false, {"A\r\nB\x1a\0\x1a"s}, {padded("A"), padded("B")}},
        ReplyCase{"PiecesGatheredIntoWholeLines",
                  false,
                  {"C:\\OPUS\\US", "ER.DAT\r\nC:\\SIM", "PLEX\r\n"},
                  {padded(source), padded(directory)}},
        // Input that ends where a read filled the buffer ends the line there.
        ReplyCase{"LastLineEndingWithAFullBuffer",
                  false,
                  {"A\r\n" + std::string(129, 'B')},
                  {padded("A"), std::string(129, 'B')}},
        ReplyCase{
            "CtrlZThirdFromTheEnd", false, {source + "\x1a\r\n"}, {}, FailureCode::endOfInput},
        ReplyCase{"EmptyInput", false, {}, {}, FailureCode::endOfInput},
        ReplyCase{"OnlyCtrlZAndNul", false, {"\x1a\0\x1a"s}, {}, FailureCode::endOfInput},
        ReplyCase{
            "OneLineOnly", false, {source + "\r\n"}, {padded(source)}, FailureCode::endOfInput}),
    [](const auto& tested) { return std::string(tested.param.name); });

INSTANTIATE_TEST_SUITE_P(
    FromADevice, Reply,
    ::testing::Values(
        ReplyCase{"TypedLines",
                  true,
                  {source + "\r\n", directory + "\r\n"},
                  {padded(source), padded(directory)}},
        ReplyCase{
            "RestOfTheTypedLineDropped", true, {"A\r\nB\r\n", "C\r\n"}, {padded("A"), padded("C")}},
        ReplyCase{
            "LongestLineThatFits", true, {deviceLine + "\n", "\r\n"}, {deviceLine, padded("")}},
        ReplyCase{"ReadWithoutLineEnd",
                  true,
                  {deviceLine, "C:\\OP", "US\r\n"},
                  {deviceLine, padded("C:\\OP")}},
        ReplyCase{"FullBufferWithoutLineEnd",
                  true,
                  {std::string(132, 'D')},
                  {},
                  FailureCode::lineTooLong},
        ReplyCase{"CtrlZThenEnter", true, {"\x1a\r\n"}, {}, FailureCode::endOfInput},
        ReplyCase{"EndOfInputAtTheSecondPrompt",
                  true,
                  {source + "\r\n", ""},
                  {padded(source)},
                  FailureCode::endOfInput}),
    [](const auto& tested) { return std::string(tested.param.name); });

class ReplyInput : public ::testing::Test {
 protected:
  TestHost host;
  platform::ScopedHost scoped{host};
};

TEST_F(ReplyInput, TheFileExampleMakesOneSystemReadForBothReplies) {
  host.inputChunks = {source + "\r\n" + directory + "\r\n"};
  const Replies read = readReplies(2);
  EXPECT_EQ(read.fields, (std::vector<std::string>{padded(source), padded(directory)}));
  EXPECT_EQ(host.callsOf(CallKind::read, TestHost::inputHandle).size(), 1u);
}

TEST_F(ReplyInput, TrailingFillerIsSteppedBackOverForALaterRead) {
  host.inputChunks = {"A\r\n\x1a\0"s};
  readReplies(1);
  const auto seeks = host.callsOf(CallKind::seekRelative, TestHost::inputHandle);
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0].offset, -2);
}

TEST_F(ReplyInput, ALineTooLongForTheDeviceThrowsAwayWhatWasTypedAfterIt) {
  host.inputIsDevice = true;
  host.inputChunks = {std::string(132, 'D')};
  const Replies read = readReplies(1);
  EXPECT_EQ(read.exitStatus, 1);
  EXPECT_EQ(host.callsOf(CallKind::discardTypedInput, TestHost::inputHandle).size(), 1u);
  EXPECT_EQ(host.error, readFailure(FailureCode::lineTooLong));
  // Thrown away before the report: the shell may take over the terminal any moment after it.
  const auto discard = std::find_if(host.calls.begin(), host.calls.end(), [](const auto& call) {
    return call.kind == CallKind::discardTypedInput;
  });
  const auto report = std::find_if(host.calls.begin(), host.calls.end(), [](const auto& call) {
    return call.kind == CallKind::write && call.handle == TestHost::errorHandle;
  });
  EXPECT_LT(discard, report);
}

TEST_F(ReplyInput, TypedInputIsLeftAloneByEveryOtherReply) {
  host.inputIsDevice = true;
  host.inputChunks = {source + "\r\n", "\r\n"};
  readReplies(2);
  EXPECT_TRUE(host.callsOf(CallKind::discardTypedInput).empty());
}

TEST_F(ReplyInput, AReadErrorEndsTheProgramWithF6500) {
  host.inputReadFailure = platform::HostCause::other;
  const Replies read = readReplies(1);
  EXPECT_EQ(read.exitStatus, 1);
  EXPECT_EQ(host.error, readFailure(FailureCode::readError));
}

// What the program read past the line end of the last reply it used goes back to standard
// input when it ends, for whoever reads the input next.
struct UnusedInput {
  const char* name;
  bool device;
  std::vector<std::string> chunks;
  std::int64_t givenBack;  // how far the input is moved back; 0 for no call at all
};

TEST(UnusedInput, WhatWasReadPastTheLastReplyUsedIsGivenBack) {
  const std::vector<UnusedInput> cases = {
      {"a third line", false, {"A\r\nB\r\nC\r\n"}, 3},
      {"nothing more", false, {"A\r\nB\r\n"}, 0},
      // The line end the program adds behind a last line without one was never read.
      {"a last line without a line end", false, {"A\r\nB"}, 0},
      {"a reply in two reads", false, {"AA", "A\r\nB\r\nrest\r\n"}, 6},
      // The filler at the end was stepped back over already.
      {"filler at the end", false, {"A\r\nB\r\nC\x1a"}, 1},
      {"input ends at the second reply", false, {"A\r\n"}, 0},
      // A typed line that was not used is gone; a terminal cannot be moved back anyway.
      {"typed at a terminal", true, {"A\r\n", "B\r\nC\r\n"}, 0},
  };
  for (const UnusedInput& unused : cases) {
    SCOPED_TRACE(unused.name);
    TestHost host;
    host.inputIsDevice = unused.device;
    host.inputChunks = unused.chunks;
    platform::ScopedHost scoped(host);
    Console console;
    try {
      for (int reply = 0; reply < 2; ++reply) {
        TextField field(replyWidth);
        console.input.readReply(field);
      }
    } catch (const testing::ProgramExit&) {
      // The second reply may end the program; what was used is given back all the same.
    }
    host.calls.clear();
    console.input.returnUnusedInput();
    const auto seeks = host.callsOf(CallKind::seekRelative, TestHost::inputHandle);
    if (unused.givenBack == 0) {
      EXPECT_TRUE(seeks.empty());
    } else {
      ASSERT_EQ(seeks.size(), 1U);
      EXPECT_EQ(seeks.front().offset, -unused.givenBack);
    }
  }
}

// The dialogue of two questions with a line after each reply, and the program's end.
std::string dialogue(TestHost& host) {
  Console console;
  TextField first(replyWidth);
  TextField second(replyWidth);
  console.output.writeLine({" Banner"});
  console.input.showPrompt("  First: ");
  console.input.readReply(first);
  console.output.writeLine({" Got ", LineItem::typedText(first)});
  console.input.showPrompt("  Second: ");
  console.input.readReply(second);
  console.output.writeLine();
  console.output.writeLine({" Got ", LineItem::typedText(second)});
  console.output.finish();
  return host.output;
}

TEST_F(ReplyInput, OnASharedConsoleTheLineAfterAReplyStartsWithoutALineEnd) {
  host.inputIsDevice = true;
  host.outputIsDevice = true;
  host.inputChunks = {"A\r\n", "B\r\n"};
  // The operator's Enter ended the reply's line on the screen; the empty line after the second
  // reply writes nothing and is ended by the line end in front of the next record.
  EXPECT_EQ(dialogue(host), " Banner\r\n First:  Got " + padded("A") + "\r\n Second: \r\n Got " +
                                padded("B") + "\r\n");
}

struct UnsharedCase {
  const char* name;
  bool inputIsDevice;
  bool outputIsDevice;
};

void PrintTo(const UnsharedCase& unshared, std::ostream* stream) {
  *stream << unshared.name;
}

class UnsharedConsole : public ReplyInput, public ::testing::WithParamInterface<UnsharedCase> {};

TEST_P(UnsharedConsole, TheLineAfterAPromptContinuesItsLineWithItsLeadingBlankShown) {
  host.inputIsDevice = GetParam().inputIsDevice;
  host.outputIsDevice = GetParam().outputIsDevice;
  host.inputChunks = {"A\r\n", "B\r\n"};
  EXPECT_EQ(dialogue(host), " Banner\r\n First:   Got " + padded("A") + "\r\n Second:  \r\n Got " +
                                padded("B") + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(EitherSideRedirected, UnsharedConsole,
                         ::testing::Values(UnsharedCase{"BothRedirected", false, false},
                                           UnsharedCase{"InputFromAFile", false, true},
                                           UnsharedCase{"OutputToAFile", true, false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ReplyInput, ThePromptsLineIsEndedWhenInputEndsAtItsReply) {
  setUpIoLayer();
  showPrompt("  First: ");
  TextField field(replyWidth);
  try {
    readReply(field);
    FAIL() << "readReply returned at the end of input";
  } catch (const testing::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(host.output, " First: \r\n");
  EXPECT_EQ(host.error, readFailure(FailureCode::endOfInput));
}

TEST_F(ReplyInput, TheProgramsChannelsAreDecidedAfreshAtEachSetUp) {
  host.inputChunks = {"A\r\n"};
  setUpConsole();
  showPrompt("  Q: ");
  TextField field(replyWidth);
  readReply(field);
  writeLine({" R"});
  EXPECT_EQ(host.output, " Q:   R") << "input from a file";

  TestHost console;
  console.inputIsDevice = true;
  console.outputIsDevice = true;
  console.inputChunks = {"A\r\n"};
  platform::ScopedHost onConsole(console);
  setUpConsole();
  showPrompt("  Q: ");
  readReply(field);
  writeLine({" R"});
  finishConsole();
  EXPECT_EQ(console.output, " Q:  R\r\n") << "on the console";
}

// Windows spells a typed name in the console's code page and a piped one in the OEM code page, so
// every reply carries where it came from; its bytes are the same either way.
TEST(ReplyOrigin, IsTypedAtATerminalAndRedirectedFromAPipeOrAFile) {
  for (const bool terminal : {true, false}) {
    TestHost host;
    host.inputIsDevice = terminal;
    host.inputIsTerminal = terminal;
    host.inputChunks = {"M\x81LLER.DAT\r\n"};
    platform::ScopedHost scoped(host);
    Console console;
    TextField field(replyWidth);
    console.input.readReply(field);
    EXPECT_EQ(field.text(), padded("M\x81LLER.DAT"));
    EXPECT_EQ(field.origin(),
              terminal ? platform::NameOrigin::typed : platform::NameOrigin::redirected);
  }
}

// An operand comes in UTF-8 on Windows, where the program takes it from the wide command line.
TEST(ReplyOrigin, IsTheCommandLineForAReplyGivenThere) {
  TestHost host;
  host.inputIsDevice = true;
  host.inputIsTerminal = true;
  host.inputChunks = {"typed\r\n"};
  platform::ScopedHost scoped(host);
  ConsoleOutput output;
  const std::vector<std::string_view> operands = {"M\xc3\xbcLLER.DAT"};
  ConsoleInput input(output, operands);
  TextField given(replyWidth);
  TextField typed(replyWidth);
  input.readReply(given);
  input.readReply(typed);
  EXPECT_EQ(given.text(), padded("M\xc3\xbcLLER.DAT"));
  EXPECT_EQ(given.origin(), platform::NameOrigin::commandLine);
  EXPECT_EQ(typed.origin(), platform::NameOrigin::typed);
}

}  // namespace
}  // namespace migral::console
