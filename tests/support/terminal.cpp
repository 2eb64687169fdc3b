/*
 * Holds the controlling side of a pseudo-terminal whose other side is the child's standard input
 * and output. The constructor sets the terminal up in full before it starts the child; then type,
 * press and waitFor carry the dialogue, and finish collects the rest. What type, waitFor and
 * finish read from the terminal gathers in output_, and they share one deadline that runs from
 * construction, not one for each call.
 */
#include "support/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace migral::testing {

namespace {

[[noreturn]] void failWith(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void closeIfOpen(int& descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
    // With -1 a second call does nothing, where the old number could by then belong to another
    // file.
    descriptor = -1;
  }
}

// Keeps the test's own descriptors out of the programs it starts: a pipe gives its end only once
// the last copy of its writing side is closed.
void closeOnExec(int descriptor) {
  ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
}

// The terminal a console program sees: lines gathered and Ctrl-D as the end of input, but no
// echo of the keys and no rewriting of what the program writes (LF to CR LF and the like).
void makeRawForTests(int terminal) {
  termios settings{};
  if (::tcgetattr(terminal, &settings) != 0) {
    failWith("tcgetattr");
  }
  // Only the named flags are cleared; ICANON, which makes the terminal gather lines, stays as it
  // was.
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (::tcsetattr(terminal, TCSANOW, &settings) != 0) {
    failWith("tcsetattr");
  }
}

}  // namespace

Terminal::Terminal(const TerminalOptions& options)
    : deadline_(std::chrono::steady_clock::now() + options.timeout) {
  // O_NOCTTY keeps the terminal from becoming the test process's own. grantpt and unlockpt must
  // come before the other side is opened.
  controller_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0) {
    failWith("posix_openpt");
  }
  closeOnExec(controller_);
  int terminal = ::open(::ptsname(controller_), O_RDWR | O_NOCTTY);
  if (terminal < 0) {
    failWith("open terminal");
  }
  closeOnExec(terminal);
  makeRawForTests(terminal);
  const winsize window{.ws_row = options.windowRows,
                       .ws_col = options.windowColumns,
                       .ws_xpixel = 0,
                       .ws_ypixel = 0};
  if (::ioctl(terminal, TIOCSWINSZ, &window) != 0) {
    failWith("setting the window's size");
  }
  // The flag belongs to the open file, which copies of the descriptor share, so setting it here
  // reaches the child.
  if (options.nonBlocking && ::fcntl(terminal, F_SETFL, O_NONBLOCK) != 0) {
    failWith("making the terminal non-blocking");
  }

  int errorWriter = terminal;
  if (!options.errorFile.empty()) {
    errorWriter = ::open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errorWriter < 0) {
      failWith("open " + options.errorFile.string());
    }
    closeOnExec(errorWriter);
  } else if (!options.errorOnTerminal) {
    int ends[2];
    if (::pipe(ends) != 0) {
      failWith("pipe");
    }
    closeOnExec(ends[0]);
    closeOnExec(ends[1]);
    errorReader_ = ends[0];
    errorWriter = ends[1];
  }
  // The bare TERM takes the type away; the options' changes follow it, so that one of them can
  // name a type again.
  std::vector<std::string> environment = {"TERM"};
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  child_.emplace(options.command, std::array<int, 3>{terminal, terminal, errorWriter},
                 ChildSetting{.workingDirectory = options.workingDirectory,
                              .controllingTerminal = terminal,
                              .environment = environment});
  // The child holds the only other side now, so that its end closes the terminal.
  if (errorWriter != terminal) {
    ::close(errorWriter);
  }
  ::close(terminal);
}

Terminal::~Terminal() {
  // The child goes before the controller is closed, since that close hangs up the terminal.
  child_.reset();
  closeIfOpen(controller_);
  closeIfOpen(errorReader_);
}

// What the command writes meanwhile is read as the keys go in: a command that echoes them would
// otherwise fill the terminal's output and stop reading the keys.
void Terminal::type(std::string_view keys) {
  // 150 keys go in as 64, 64 and 22 when each write takes all that it is offered.
  constexpr std::size_t keysAtOnce = 64;
  while (!keys.empty()) {
    pollfd watched{controller_, POLLIN | POLLOUT, 0};
    const int ready = ::poll(&watched, 1, millisecondsLeft(deadline_));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0 || (watched.revents & (POLLIN | POLLOUT)) == 0) {
      failWith("typing on the terminal");
    }
    // Reading comes first: keys are written only in a round that finds no output waiting.
    if ((watched.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t got = ::read(controller_, buffer, sizeof buffer);
      if (got > 0) {
        output_.append(buffer, static_cast<std::size_t>(got));
      }
      continue;
    }
    const ssize_t put = ::write(controller_, keys.data(), std::min(keys.size(), keysAtOnce));
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      failWith("typing on the terminal");
    }
    keys.remove_prefix(static_cast<std::size_t>(put));
  }
}

void Terminal::press(char key) {
  while (::write(controller_, &key, 1) != 1) {
    if (errno != EINTR) {
      failWith("pressing a key on the terminal");
    }
  }
}

// output_ keeps everything since the start, so a prompt that comes twice is waited for the second
// time only with from set past the first, for example to output().size().
bool Terminal::waitFor(std::string_view text, std::size_t from) {
  return readUntil(controller_, output_, text, deadline_, from);
}

void Terminal::resize(unsigned short columns, unsigned short rows) {
  const winsize size{.ws_row = rows, .ws_col = columns, .ws_xpixel = 0, .ws_ypixel = 0};
  if (::ioctl(controller_, TIOCSWINSZ, &size) != 0) {
    failWith("resizing the terminal");
  }
}

TerminalResult Terminal::finish() {
  TerminalResult result;
  // The output is read before the wait, since a command whose output nobody takes can block in its
  // write and never end.
  readUntil(controller_, output_, {}, deadline_);
  if (errorReader_ >= 0) {
    readUntil(errorReader_, result.error, {}, deadline_);
  }
  result.end = child_->wait(deadline_);
  result.output = output_;
  return result;
}

TerminalResult runOnTerminal(const TerminalOptions& options, std::string_view keys) {
  Terminal terminal(options);
  terminal.type(keys);
  return terminal.finish();
}

}  // namespace migral::testing
