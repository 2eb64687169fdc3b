// The console as a real process sees it: a terminal, files, pipes and devices as its standard
// streams, through the console driver's fixed dialogue.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "support/temp_dir.hpp"
#include "support/terminal.hpp"

namespace migral::testing {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> driver = {MIGRAL_CONSOLE_DRIVER};

const std::string source = "C:\\OPUS\\USER.DAT";
const std::string directory = "C:\\SIMPLEX";
const std::string replies = source + "\r\n" + directory + "\r\n";

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

// The driver's whole dialogue with the two replies above. Where input and output do not share
// a console, the line after each prompt continues the prompt's line, its leading blank shown.
std::string dialogue(bool sharedConsole) {
  const std::string continued = sharedConsole ? "" : " ";
  return " Console driver\r\n First reply: " + continued + " First: " + source + blanks(16) +
         "\r\n Second reply: " + continued + "\r\n Second: " + directory + blanks(22) + blanks(10) +
         "7\r\n";
}

const std::string upToTheFirstPrompt = " Console driver\r\n First reply: ";
const std::string upToTheSecondPrompt =
    " Console driver\r\n First reply:  First: " + source + blanks(16) + "\r\n Second reply: ";

std::string report(const std::string& code, const std::string& operation) {
  return "\r\nrun-time error " + code + ": " + operation + "(CON)\r\n\r\n";
}

int openOrFail(const std::filesystem::path& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    throw std::runtime_error("cannot open " + path.string());
  }
  return descriptor;
}

void writeAll(int descriptor, std::string_view bytes) {
  // A driver that has ended early must fail the test, not end it.
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  while (!bytes.empty()) {
    const ssize_t put = ::write(descriptor, bytes.data(), bytes.size());
    if (put <= 0) {
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  ::signal(SIGPIPE, previous);
}

// Runs the driver with the given standard input; output (unless given) and error go to files.
TerminalResult runDriver(int input, int output = -1) {
  TempDir scratch;
  const int error = openOrFail(scratch / "error", O_WRONLY | O_CREAT);
  const int outputFile = output >= 0 ? -1 : openOrFail(scratch / "output", O_WRONLY | O_CREAT);
  TerminalResult result;
  {
    ChildProcess child(driver, {input, output >= 0 ? output : outputFile, error});
    result.end = child.wait(deadlineIn(60s));
  }
  ::close(error);
  if (outputFile >= 0) {
    ::close(outputFile);
    result.output = readFile(scratch / "output");
  }
  result.error = readFile(scratch / "error");
  return result;
}

TerminalResult runDriverOnInput(const std::string& input, int output = -1) {
  TempDir scratch;
  writeFile(scratch / "input", input);
  const int descriptor = openOrFail(scratch / "input", O_RDONLY);
  TerminalResult result = runDriver(descriptor, output);
  ::close(descriptor);
  return result;
}

TEST(ConsoleOnATerminal, ShowsEachPromptBeforeItsReplyAndTheNextLineRightBelowTheReply) {
  Terminal terminal({.command = driver});
  ASSERT_TRUE(terminal.waitFor(" First reply: ")) << terminal.output();
  terminal.type(source + "\n");
  ASSERT_TRUE(terminal.waitFor(" Second reply: ")) << terminal.output();
  terminal.type(directory + "\n");
  const TerminalResult result = terminal.finish();
  // Echo is off: the typed replies are not among the bytes, and the Enter that ended each
  // reply's line on a real screen stands in for the line end the program leaves out.
  EXPECT_EQ(result.output, dialogue(true));
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.end.exitStatus, 0);
}

TEST(ConsoleOnATerminal, OnTheScreenTheReportFollowsThePromptAndItsLineEndComesLast) {
  const TerminalResult result = runOnTerminal({.command = driver, .errorOnTerminal = true}, "\x04");
  // The plain line for the person at the terminal comes right behind the report.
  EXPECT_EQ(result.output, upToTheFirstPrompt + report("F6501", "READ") +
                               "migral: could not read your answer, because the input ended "
                               "before an answer was given; no file was changed.\r\n\r\n");
  EXPECT_EQ(result.end.exitStatus, 1);
}

// Every way the driver ends, with what standard output and error then hold.
struct Ending {
  const char* name;
  std::function<TerminalResult()> run;
  std::string output;
  std::string error;
  int exitStatus;
};

void PrintTo(const Ending& ending, std::ostream* stream) {
  *stream << ending.name;
}

class ConsoleEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(ConsoleEnding, LeavesStandardOutputWithExactlyOneLineEndAfterTheLastLine) {
  const Ending& ending = GetParam();
  const TerminalResult result = ending.run();
  ASSERT_FALSE(result.end.timedOut);
  EXPECT_EQ(result.output, ending.output);
  EXPECT_TRUE(result.output.ends_with("\r\n") && !result.output.ends_with("\r\n\r\n"));
  EXPECT_EQ(result.error, ending.error);
  EXPECT_EQ(result.end.exitStatus, ending.exitStatus);
}

TerminalResult typed(std::string keys) {
  return runOnTerminal({.command = driver}, keys);
}

TerminalResult fromADirectory() {
  TempDir scratch;
  const int descriptor = openOrFail(scratch.path(), O_RDONLY);
  TerminalResult result = runDriver(descriptor);
  ::close(descriptor);
  return result;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, ConsoleEnding,
    ::testing::Values(
        Ending{"TerminalDialogue", [] { return typed(source + "\n" + directory + "\n"); },
               dialogue(true), "", 0},
        Ending{"TerminalCtrlDAtTheFirstPrompt", [] { return typed("\x04"); },
               upToTheFirstPrompt + "\r\n", report("F6501", "READ"), 1},
        Ending{"TerminalCtrlDAtTheSecondPrompt", [] { return typed(source + "\n\x04"); },
               upToTheSecondPrompt + "\r\n", report("F6501", "READ"), 1},
        // The terminal's read gives the first 132 bytes of the longer line, with no line end.
        Ending{"TerminalLineTooLong", [] { return typed(std::string(140, 'A') + "\n"); },
               upToTheFirstPrompt + "\r\n", report("F6407", "READ"), 1},
        Ending{"FileDialogue", [] { return runDriverOnInput(replies); }, dialogue(false), "", 0},
        Ending{"EmptyFile", [] { return runDriverOnInput(""); }, upToTheFirstPrompt + "\r\n",
               report("F6501", "READ"), 1},
        Ending{"FileOfOneLine", [] { return runDriverOnInput(source + "\r\n"); },
               " Console driver\r\n First reply:   First: " + source + blanks(16) +
                   "\r\n Second reply: \r\n",
               report("F6501", "READ"), 1},
        Ending{"InputThatCannotBeRead", fromADirectory, upToTheFirstPrompt + "\r\n",
               report("F6500", "READ"), 1}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(ConsoleOnPipes, AReplyThatArrivesInPiecesIsReadWhole) {
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  ::fcntl(input[1], F_SETFD, FD_CLOEXEC);
  TempDir scratch;
  const int output = openOrFail(scratch / "output", O_WRONLY | O_CREAT);
  const int error = openOrFail(scratch / "error", O_WRONLY | O_CREAT);
  ChildProcess child(driver, {input[0], output, error});
  ::close(input[0]);
  ::close(output);
  ::close(error);
  // Each piece comes once the driver waits for more.
  for (const std::string_view piece : {"C:\\OPUS\\US", "ER.DAT\r\nC:\\SIM", "PLEX\r\n"}) {
    EXPECT_TRUE(waitUntilItWaitsInTheSystem(child.processId(), deadlineIn(60s)));
    writeAll(input[1], piece);
  }
  ::close(input[1]);
  const ExitResult end = child.wait(deadlineIn(60s));
  EXPECT_EQ(readFile(scratch / "output"), dialogue(false));
  EXPECT_EQ(readFile(scratch / "error"), "");
  EXPECT_EQ(end.exitStatus, 0);
}

TEST(ConsoleOnPipes, GoesOnToTheEndWhenTheReaderOfItsOutputHasGone) {
  int input[2];
  int output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  for (const int descriptor : {input[1], output[0]}) {
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  }
  TempDir scratch;
  const int error = openOrFail(scratch / "error", O_WRONLY | O_CREAT);
  ChildProcess child(driver, {input[0], output[1], error});
  ::close(input[0]);
  ::close(output[1]);
  // The reader takes the first prompt, then goes away before the program writes again.
  std::string seen;
  ASSERT_TRUE(readUntil(output[0], seen, " First reply: ", deadlineIn(60s))) << seen;
  ::close(output[0]);
  writeAll(input[1], replies);
  ::close(input[1]);
  const ExitResult end = child.wait(deadlineIn(60s));
  ::close(error);
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(readFile(scratch / "error"), "");
}

TEST(ConsoleOutputDevice, AFullDeviceEndsTheProgramWithF6422) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) {
    GTEST_SKIP() << "this host has no /dev/full";
  }
  const TerminalResult result = runDriverOnInput(replies, full);
  ::close(full);
  EXPECT_EQ(result.error, report("F6422", "WRITE"));
  EXPECT_EQ(result.end.exitStatus, 1);
}

TEST(ConsoleOutputDevice, OutputThatMayNotBeWrittenEndsTheProgramWithF6421) {
  TempDir scratch;
  writeFile(scratch / "output", "");
  const int readOnly = openOrFail(scratch / "output", O_RDONLY);
  const TerminalResult result = runDriverOnInput(replies, readOnly);
  ::close(readOnly);
  EXPECT_EQ(result.error, report("F6421", "WRITE"));
  EXPECT_EQ(result.end.exitStatus, 1);
  EXPECT_EQ(readFile(scratch / "output"), "");
}

}  // namespace
}  // namespace migral::testing
