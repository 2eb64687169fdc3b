#pragma once

// Starts a command as a child process with chosen standard streams and waits for its end. The
// program runs, the terminal runs and the console driver's runs all start their processes here.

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

// The milliseconds to the deadline, as poll takes them; 0 once it has passed.
int millisecondsLeft(Deadline deadline);

struct ExitResult {
  int exitStatus = -1;  // -1 when the process did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  bool timedOut = false;
};

// How a command starts, beyond its standard streams.
struct ChildSetting {
  std::filesystem::path workingDirectory{};  // empty: this process's own
  // With a terminal descriptor the command gets a session of its own with that terminal as its
  // controlling terminal, as a program started from a console has.
  int controllingTerminal = -1;
  // The command gets this process's environment, changed by these entries: "NAME=value" sets a
  // variable, "NAME" alone removes it.
  std::vector<std::string> environment{};
  // The command starts with these signals ignored, as nohup starts a command; every other
  // signal that ends a program has its default action.
  std::vector<int> ignoredSignals{};
};

// A started command; killed and reaped when it is dropped before it has ended.
class ChildProcess {
 public:
  // The descriptors become the command's standard input, output and error; where one is -1, the
  // command starts with that stream closed.
  ChildProcess(const std::vector<std::string>& command, std::array<int, 3> standardStreams,
               const ChildSetting& setting = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for the end; a command still running at the deadline is killed.
  ExitResult wait(Deadline deadline);
  // The end, when the command has ended by now; nothing while it is still running.
  std::optional<ExitResult> ended();
  void sendSignal(int signal);
  pid_t processId() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::optional<ExitResult> end_;
};

// Waits until the process waits in the system for data or for room: blocked in a read, a write,
// a poll or a select, as /proc/PID/syscall shows it on Linux. False when the deadline comes
// first; true once it waits there, and at once where the system does not show it, so that a test
// can only go on.
bool waitUntilItWaitsInTheSystem(pid_t process, Deadline deadline);

// Reads what the descriptor gives into the string until it holds the text past its first `from`
// bytes (true), or until the end of the data or the deadline (false). An empty text reads up to
// the end of the data and gives true when that came before the deadline.
bool readUntil(int descriptor, std::string& into, std::string_view text, Deadline deadline,
               std::size_t from = 0);

}  // namespace migral::testing
