#pragma once

// Runs a command with its standard input and output on a pseudo-terminal, so that both are
// character devices as on a real console. Echo and output processing are off on the terminal:
// the bytes read from it are exactly those the program wrote, and nothing typed shows up among
// them. Typed lines are still gathered by the terminal as on a console, Enter ends a line, and
// Ctrl-D at the start of a line makes the program's read give 0 bytes.

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.hpp"

namespace migral::testing {

struct TerminalOptions {
  std::vector<std::string> command{};
  std::filesystem::path workingDirectory{};  // empty: the test's own
  // On a real console failure reports share the screen with the dialogue; off, they are
  // collected apart.
  bool errorOnTerminal = false;
  // Not empty: standard error goes to this file instead, created or emptied first.
  std::filesystem::path errorFile{};
  std::chrono::seconds timeout{60};
  // Changes to the command's environment, as ChildSetting takes them. The terminal has no type
  // (TERM) unless they name one: the program then reads typed lines as from any device, without
  // its line editor.
  std::vector<std::string> environment{};
  // The command finds its terminal non-blocking, as a parent may leave it: a read with nothing
  // typed gives EAGAIN.
  bool nonBlocking = false;
  // The size of the terminal's window in character cells; 0 for one that does not tell it.
  unsigned short windowColumns = 0;
  unsigned short windowRows = 0;
};

struct TerminalResult {
  std::string output;  // every byte the command wrote to the terminal
  std::string error;   // standard error, when it goes to a pipe of its own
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
  // One key, sent at once, whatever the command writes meanwhile: a command that nobody reads
  // waits with its output, and gets the key all the same (a Ctrl-Z while it writes).
  void press(char key);
  // Waits until the output holds the text, e.g. a prompt, past its first `from` bytes; false
  // when the time is up first or the command has closed the terminal.
  bool waitFor(std::string_view text, std::size_t from = 0);
  // Gives the terminal a window of the size, as a person resizing it does: the programs in its
  // foreground are sent SIGWINCH.
  void resize(unsigned short columns, unsigned short rows);
  const std::string& output() const { return output_; }
  // Waits until the command waits in the system, as waitUntilItWaitsInTheSystem tells it.
  bool waitUntilItWaitsInTheSystem() {
    return testing::waitUntilItWaitsInTheSystem(child_->processId(), deadline_);
  }
  // The command's end, once it has ended; nothing while it runs.
  std::optional<ExitResult> ended() { return child_->ended(); }
  // The signal goes to the command alone, not to what it started.
  void sendSignal(int signal) { child_->sendSignal(signal); }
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
