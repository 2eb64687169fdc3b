#pragma once

// The line editor of replies typed at a terminal: the arrow keys, Home and End, Ctrl-A, Ctrl-E,
// Ctrl-U, Backspace, and Tab completing the names of files and folders by the program's own
// name rules. It is libedit, with what the program needs of it built around: the bytes of the
// reply are the bytes typed, whatever the locale; the keys are read and the drawing written
// through the host, so that a terminal that does not block waits as the plain reads do; no
// message of the library ever reaches the screen; and the terminal gets back its own modes
// after every line. Only the console input uses it, behind its one entry point.

#include <memory>
#include <string>
#include <string_view>

#include "platform/host.hpp"

namespace migral::console {

class LineEditor {
 public:
  // The editor on the terminal of standard input and output, or nothing where it cannot work
  // there: no terminal, a terminal type that is missing, "dumb" or not in the terminal
  // database, or an editor that cannot start. The caller then reads replies as it does from any
  // device.
  static std::unique_ptr<LineEditor> start(platform::TerminalEncoding encoding);

  virtual ~LineEditor() = default;

  // Shows the prompt and reads one edited line: the bytes typed, with LF at the end when Enter
  // ended it; empty at the end of the input (Ctrl-D on an empty line). A read that fails ends
  // the program with its report, the terminal given back first.
  virtual std::string readLine(std::string_view prompt) = 0;
};

}  // namespace migral::console
