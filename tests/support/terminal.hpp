#pragma once

// Runs a command with its standard input and output on a pseudo-terminal, so that both are
// character devices as on a real console. Echo and output processing are off on the terminal:
// the bytes read from it are exactly those the program wrote, and nothing typed shows up among
// them. Typed lines are still gathered by the terminal as on a console, Enter ends a line, and
// Ctrl-D at the start of a line makes the program's read give 0 bytes.
//
// Also the plain start of a command with chosen standard streams, which the terminal runs build
// on and which tests use for pipes, files and devices as standard streams.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace migral::testing {

using Deadline = std::chrono::steady_clock::time_point;

Deadline deadlineIn(std::chrono::milliseconds time);

struct ExitResult {
  int exitStatus = -1;  // -1 when the process did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  bool timedOut = false;
};

// A started command; killed and reaped when it is dropped before it has ended.
class ChildProcess {
 public:
  // The descriptors become the command's standard input, output and error. With a terminal
  // descriptor the command gets a session of its own with that terminal as its controlling
  // terminal, as a program started from a console has.
  ChildProcess(const std::vector<std::string>& command, std::array<int, 3> standardStreams,
               const std::filesystem::path& workingDirectory = {}, int controllingTerminal = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for the end; a command still running at the deadline is killed.
  ExitResult wait(Deadline deadline);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Reads what the descriptor gives into the string until it holds the text (true), or until the
// end of the data or the deadline (false). An empty text reads up to the end of the data and
// gives true when that came before the deadline.
bool readUntil(int descriptor, std::string& into, std::string_view text, Deadline deadline);

struct TerminalOptions {
  std::vector<std::string> command{};
  std::filesystem::path workingDirectory{};  // empty: the test's own
  // On a real console failure reports share the screen with the dialogue; off, they are
  // collected apart.
  bool errorOnTerminal = false;
  std::chrono::seconds timeout{60};
};

struct TerminalResult {
  std::string output;  // every byte the command wrote to the terminal
  std::string error;   // standard error, when it is not on the terminal
  ExitResult end;
};

class Terminal {
 public:
  explicit Terminal(const TerminalOptions& options);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Keys as the operator types them: "\n" is Enter, "\x04" is Ctrl-D. Lines typed ahead wait in
  // the terminal until the program reads them, one line a read.
  void type(std::string_view keys);
  // Waits until the output holds the text, e.g. a prompt; false when the time is up first or
  // the command has closed the terminal.
  bool waitFor(std::string_view text);
  const std::string& output() const { return output_; }
  // Waits for the command to end and gives everything it wrote.
  TerminalResult finish();

 private:
  Deadline deadline_;
  int controller_ = -1;
  int errorReader_ = -1;
  std::string output_;
  std::optional<ChildProcess> child_;
};

// Starts the command on a terminal, types the keys ahead and waits for its end.
TerminalResult runOnTerminal(const TerminalOptions& options, std::string_view keys);

}  // namespace migral::testing
