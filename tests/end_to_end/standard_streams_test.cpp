// The standard streams as a parent may hand them over: non-blocking pipes and terminals, and a
// file of replies that another program reads on from where this one stopped.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int openForChild(const fs::path& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    throw std::runtime_error("cannot open " + path.string());
  }
  return descriptor;
}

// A pipe whose two ends are non-blocking: the flag is on the pipe, so the program's end has it
// as well as the test's.
std::array<int, 2> nonBlockingPipe() {
  std::array<int, 2> ends{};
  if (::pipe(ends.data()) != 0) {
    throw std::runtime_error("pipe");
  }
  for (const int end : ends) {
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(end, F_SETFL, O_NONBLOCK);
  }
  return ends;
}

// Reads the pipe's end up to the end of its data, a little at a time with pauses between, as a
// reader slower than the program.
std::string readSlowly(int descriptor) {
  std::string read;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got > 0) {
      read.append(buffer, static_cast<std::size_t>(got));
      std::this_thread::sleep_for(1ms);
    } else if (got == 0) {
      return read;
    } else if (errno == EAGAIN) {
      pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
      ::poll(&watched, 1, 1000);
    } else if (errno != EINTR) {
      return read;
    }
  }
}

// Waits until the file that the program writes holds the text, or the program has ended.
void waitUntilTheFileHolds(const fs::path& file, std::string_view text, ChildProcess& program,
                           Deadline deadline) {
  while (readFile(file).find(text) == std::string::npos && !program.ended() &&
         millisecondsLeft(deadline) > 0) {
    std::this_thread::sleep_for(1ms);
  }
}

// A program that has ended early must fail the test, not end it.
void writeAll(int descriptor, std::string_view bytes) {
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  while (!bytes.empty()) {
    const ssize_t put = ::write(descriptor, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno == EAGAIN) {
      std::this_thread::sleep_for(1ms);
    } else if (!(put < 0 && errno == EINTR)) {
      break;
    }
  }
  ::signal(SIGPIPE, previous);
}

class StandardStreams : public ::testing::Test {
 protected:
  StandardStreams() { writeFile(dir / "USER.DAT", opusFile(users)); }

  // The program's output for the replies, as it goes to a pipe that is read as it comes.
  std::string outputOfAPlainRun(std::string_view input) {
    const ProcessResult plain = runMigral({.input = std::string(input),
                                           .inputKind = InputKind::pipe,
                                           .workingDirectory = dir.path()});
    EXPECT_EQ(plain.exitStatus, 0) << plain.error;
    fs::remove(dir / "USERLIST.BBS");
    return plain.output;
  }

  TempDir dir;
  // More progress lines than a pipe holds.
  const std::vector<OpusUser> users = numberedUsers(2000);
};

TEST_F(StandardStreams, ANonBlockingOutputPipeWithASlowReaderGetsEveryByte) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a non-blocking pipe of a POSIX host");
  const std::string input = replies("USER.DAT", "");
  const std::string expected = outputOfAPlainRun(input);
  writeFile(dir / "replies", input);
  const auto output = nonBlockingPipe();
  const int in = openForChild(dir / "replies", O_RDONLY);
  const int error = openForChild(dir / "error", O_WRONLY | O_CREAT);
  ChildProcess run(migralCommand(), {in, output[1], error}, {.workingDirectory = dir.path()});
  ::close(in);
  ::close(error);
  ::close(output[1]);
  const std::string shown = readSlowly(output[0]);
  ::close(output[0]);

  EXPECT_EQ(run.wait(deadlineIn(60s)).exitStatus, 0);
  EXPECT_EQ(readFile(dir / "error"), "");
  EXPECT_TRUE(shown == expected) << "a progress line was lost: " << shown.size() << " bytes of "
                                 << expected.size();
  EXPECT_EQ(readFile(dir / "USERLIST.BBS"), simplexFile(users));
}

TEST_F(StandardStreams, ANonBlockingInputPipeWaitsForRepliesThatComeLater) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a non-blocking pipe of a POSIX host");
  const std::string expected = outputOfAPlainRun(replies("USER.DAT", ""));
  const auto input = nonBlockingPipe();
  const int output = openForChild(dir / "output", O_WRONLY | O_CREAT);
  const int error = openForChild(dir / "error", O_WRONLY | O_CREAT);
  ChildProcess run(migralCommand(), {input[0], output, error}, {.workingDirectory = dir.path()});
  ::close(input[0]);
  ::close(output);
  ::close(error);
  // Each reply comes once the program waits for it, after its question.
  for (const auto& [question, reply] :
       {std::pair{"filespec: ", "USER.DAT\r\n"}, std::pair{"PATHspec: ", "\r\n"}}) {
    const Deadline asked = deadlineIn(60s);
    waitUntilTheFileHolds(dir / "output", question, run, asked);
    EXPECT_TRUE(waitUntilItWaitsInTheSystem(run.processId(), asked))
        << "the program did not wait for its reply";
    writeAll(input[1], reply);
  }
  ::close(input[1]);

  EXPECT_EQ(run.wait(deadlineIn(60s)).exitStatus, 0);
  EXPECT_EQ(readFile(dir / "error"), "");
  EXPECT_EQ(readFile(dir / "output"), expected);
}

TEST_F(StandardStreams, AFailureReportWaitsForRoomInANonBlockingErrorPipe) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a non-blocking pipe of a POSIX host");
  writeFile(dir / "replies", replies("USER.DAT", "NODIR"));
  const auto error = nonBlockingPipe();
  // The pipe is full before the program starts: its report finds no room at first.
  std::string filler(65536, 'f');
  std::size_t filled = 0;
  for (ssize_t put = 0; (put = ::write(error[1], filler.data(), filler.size())) > 0;) {
    filled += static_cast<std::size_t>(put);
  }
  const int input = openForChild(dir / "replies", O_RDONLY);
  const int output = openForChild(dir / "output", O_WRONLY | O_CREAT);
  ChildProcess run(migralCommand(), {input, output, error[1]}, {.workingDirectory = dir.path()});
  ::close(input);
  ::close(output);
  ::close(error[1]);
  // The report comes right after the line that names the list.
  const Deadline named = deadlineIn(60s);
  waitUntilTheFileHolds(dir / "output", "Creating SIMPLEX: ", run, named);
  EXPECT_TRUE(waitUntilItWaitsInTheSystem(run.processId(), named))
      << "the program did not wait for room";
  const std::string shown = readSlowly(error[0]);
  ::close(error[0]);

  EXPECT_EQ(run.wait(deadlineIn(60s)).exitStatus, 1);
  ASSERT_GE(shown.size(), filled);
  EXPECT_EQ(shown.substr(filled), "\r\nrun-time error F6416: OPEN(NODIR\\USERLIST.BBS)\r\n\r\n");
}

TEST_F(StandardStreams, ANonBlockingTerminalWaitsForWhatIsTyped) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a non-blocking terminal of a POSIX host");
  Terminal terminal(
      {.command = migralCommand(), .workingDirectory = dir.path(), .nonBlocking = true});
  for (const auto& [question, keys] :
       {std::pair{"filespec: ", "USER.DAT\n"}, std::pair{"PATHspec: ", "\n"}}) {
    ASSERT_TRUE(terminal.waitFor(question));
    EXPECT_TRUE(terminal.waitUntilItWaitsInTheSystem())
        << "the program did not wait for what is typed";
    terminal.type(keys);
  }
  const TerminalResult result = terminal.finish();

  EXPECT_EQ(result.end.exitStatus, 0);
  EXPECT_EQ(result.error, "");
  EXPECT_NE(result.output.find("USER 2000"), std::string::npos);
  EXPECT_EQ(readFile(dir / "USERLIST.BBS"), simplexFile(users));
}

// A file of answers read by the program and then by another, in one shell line:
// ( migral >/dev/null; cat ) < answers. The program takes its two lines and leaves the rest.
struct FileOfAnswers {
  const char* name;
  std::string answers;
  int exitStatus;
  std::string rest;  // what the reader after the program gets
};

void PrintTo(const FileOfAnswers& answers, std::ostream* stream) {
  *stream << answers.name;
}

class ReaderAfterTheProgram : public StandardStreams,
                              public ::testing::WithParamInterface<FileOfAnswers> {};

TEST_P(ReaderAfterTheProgram, GetsTheLinesTheProgramDidNotUse) {
  const FileOfAnswers& answers = GetParam();
  writeFile(dir / "answers", answers.answers);
  std::vector<std::string> command = {"sh", "-c", "\"$@\" >/dev/null 2>error; echo $? >status; cat",
                                      "sh"};
  for (const std::string& word : migralCommand()) {
    command.push_back(word);
  }
  const int input = openForChild(dir / "answers", O_RDONLY);
  const int output = openForChild(dir / "rest", O_WRONLY | O_CREAT);
  ChildProcess line(command, {input, output, output}, {.workingDirectory = dir.path()});
  ::close(input);
  ::close(output);
  EXPECT_EQ(line.wait(deadlineIn(60s)).exitStatus, 0);

  EXPECT_EQ(readFile(dir / "status"), std::to_string(answers.exitStatus) + "\n")
      << readFile(dir / "error");
  EXPECT_EQ(readFile(dir / "rest"), answers.rest);
}

INSTANTIATE_TEST_SUITE_P(
    EachEnd, ReaderAfterTheProgram,
    ::testing::Values(FileOfAnswers{"AfterAConversion", replies("USER.DAT", "") + "THIRD LINE\r\n",
                                    0, "THIRD LINE\r\n"},
                      FileOfAnswers{"AfterAConversionWithLfLines", "USER.DAT\n\nTHIRD\nFOURTH", 0,
                                    "THIRD\nFOURTH"},
                      FileOfAnswers{"AfterAFailureReport",
                                    replies("USER.DAT", "NODIR") + "THIRD LINE\r\n", 1,
                                    "THIRD LINE\r\n"},
                      FileOfAnswers{"AfterAMissingSource",
                                    replies("NOSUCH.DAT", "") + "THIRD LINE\r\n", 2,
                                    "THIRD LINE\r\n"},
                      FileOfAnswers{"WithNothingLeft", replies("USER.DAT", ""), 0, ""},
                      // The second answer never came: the first was used, and nothing was read past
                      // it but the end.
                      FileOfAnswers{"WhenTheInputEndsAtTheSecondAnswer", "USER.DAT\r\n", 1, ""}),
    [](const auto& tested) { return std::string(tested.param.name); });

// { migral; migral; } < replies: each run takes its own two answers.
TEST_F(StandardStreams, TwoRunsFromOneFileOfRepliesEachTakeTheirOwn) {
  fs::create_directory(dir / "first");
  fs::create_directory(dir / "second");
  const auto secondUsers = numberedUsers(3);
  writeFile(dir / "OTHER.DAT", opusFile(secondUsers));
  writeFile(dir / "replies", replies("USER.DAT", "first") + replies("OTHER.DAT", "second"));
  std::vector<std::string> command = {
      "sh", "-c",
      "\"$@\" >/dev/null 2>error1; echo $? >status1; \"$@\" >/dev/null 2>error2; "
      "echo $? >status2",
      "sh"};
  for (const std::string& word : migralCommand()) {
    command.push_back(word);
  }
  const int input = openForChild(dir / "replies", O_RDONLY);
  const int nothing = openForChild("/dev/null", O_WRONLY);
  ChildProcess runs(command, {input, nothing, nothing}, {.workingDirectory = dir.path()});
  ::close(input);
  ::close(nothing);
  EXPECT_EQ(runs.wait(deadlineIn(60s)).exitStatus, 0);

  for (const char* run : {"1", "2"}) {
    SCOPED_TRACE(std::string("run ") + run);
    EXPECT_EQ(readFile(dir / (std::string("status") + run)), "0\n");
    EXPECT_EQ(readFile(dir / (std::string("error") + run)), "");
  }
  EXPECT_EQ(readFile(dir / "first" / "USERLIST.BBS"), simplexFile(users));
  EXPECT_EQ(readFile(dir / "second" / "USERLIST.BBS"), simplexFile(secondUsers));
}

}  // namespace
}  // namespace migral::testing
