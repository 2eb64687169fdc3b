#include "support/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace migral::testing {

namespace {

[[noreturn]] void failWith(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void closeIfOpen(int& descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
    descriptor = -1;
  }
}

void closeOnExec(int descriptor) {
  ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
}

int millisecondsLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

ExitResult exitResultOf(int status) {
  ExitResult result;
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// The terminal a console program sees: lines gathered and Ctrl-D as the end of input, but no
// echo of the keys and no rewriting of what the program writes (LF to CR LF and the like).
void makeRawForTests(int terminal) {
  termios settings{};
  if (::tcgetattr(terminal, &settings) != 0) {
    failWith("tcgetattr");
  }
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (::tcsetattr(terminal, TCSANOW, &settings) != 0) {
    failWith("tcsetattr");
  }
}

}  // namespace

Deadline deadlineIn(std::chrono::milliseconds time) {
  return std::chrono::steady_clock::now() + time;
}

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           std::array<int, 3> standardStreams,
                           const std::filesystem::path& workingDirectory, int controllingTerminal) {
  // Everything the child needs is made before the fork: after it, only plain system calls.
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (auto& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const std::string directory = workingDirectory.string();

  pid_ = ::fork();
  if (pid_ < 0) {
    failWith("fork");
  }
  if (pid_ == 0) {
    if (controllingTerminal >= 0) {
      ::setsid();
      ::ioctl(controllingTerminal, TIOCSCTTY, 0);
    }
    for (int target = 0; target < 3; ++target) {
      ::dup2(standardStreams[static_cast<std::size_t>(target)], target);
    }
    ::signal(SIGPIPE, SIG_DFL);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
      ::_exit(126);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

ExitResult ChildProcess::wait(Deadline deadline) {
  int status = 0;
  bool timedOut = false;
  while (true) {
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      break;
    }
    if (ended < 0 && errno != EINTR) {
      failWith("waitpid");
    }
    if (millisecondsLeft(deadline) == 0) {
      ::kill(pid_, SIGKILL);
      timedOut = true;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  reaped_ = true;
  ExitResult result = exitResultOf(status);
  result.timedOut = timedOut;
  return result;
}

bool readUntil(int descriptor, std::string& into, std::string_view text, Deadline deadline) {
  while (text.empty() || into.find(text) == std::string::npos) {
    pollfd watched{descriptor, POLLIN, 0};
    const int ready = ::poll(&watched, 1, millisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return false;
    }
    char buffer[4096];
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    // A pipe ends with 0 bytes; a terminal whose other side is closed by all gives EIO.
    if (got <= 0) {
      return text.empty();
    }
    into.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

Terminal::Terminal(const TerminalOptions& options)
    : deadline_(std::chrono::steady_clock::now() + options.timeout) {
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

  int errorWriter = terminal;
  if (!options.errorOnTerminal) {
    int ends[2];
    if (::pipe(ends) != 0) {
      failWith("pipe");
    }
    closeOnExec(ends[0]);
    closeOnExec(ends[1]);
    errorReader_ = ends[0];
    errorWriter = ends[1];
  }
  child_.emplace(options.command, std::array<int, 3>{terminal, terminal, errorWriter},
                 options.workingDirectory, terminal);
  // The child holds the only other side now, so that its end closes the terminal.
  if (errorWriter != terminal) {
    ::close(errorWriter);
  }
  ::close(terminal);
}

Terminal::~Terminal() {
  child_.reset();
  closeIfOpen(controller_);
  closeIfOpen(errorReader_);
}

void Terminal::type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t put = ::write(controller_, keys.data(), keys.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      failWith("typing on the terminal");
    }
    keys.remove_prefix(static_cast<std::size_t>(put));
  }
}

bool Terminal::waitFor(std::string_view text) {
  return readUntil(controller_, output_, text, deadline_);
}

TerminalResult Terminal::finish() {
  TerminalResult result;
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
