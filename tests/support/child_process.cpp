/*
 * Forks and executes a command on given descriptors, then follows it with waitpid until its end is
 * stored. A process may be reaped only once, so reaped_ guards each kill and wait, and end_
 * answers later calls. Waiting is done by polling against a Deadline on the steady clock, which
 * changes of the system time do not move. The helpers for streams and for /proc use the same
 * deadlines.
 */
#include "support/child_process.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <thread>

// POSIX declares it in <unistd.h> on some systems only.
extern char** environ;

namespace migral::testing {

namespace {

[[noreturn]] void failWith(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Without a normal exit exitStatus stays -1, and without a signal signal stays 0, so a command
// killed by SIGKILL gives -1 and 9.
ExitResult exitResultOf(int status) {
  ExitResult result;
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// This process's environment with the changes made: each change replaces or removes the
// variables of its name.
std::vector<std::string> changedEnvironment(const std::vector<std::string>& changes) {
  // Without a '=' find gives npos and the whole entry is the name, so "HOME=/x" and "HOME" both
  // name HOME.
  const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = nameOf(*entry);
    if (std::none_of(changes.begin(), changes.end(),
                     [&](const std::string& change) { return nameOf(change) == name; })) {
      entries.emplace_back(*entry);
    }
  }
  // Only entries with a '=' are added. A bare "HOME" has already kept the inherited HOME out above
  // and adds nothing here, which removes the variable.
  std::copy_if(changes.begin(), changes.end(), std::back_inserter(entries),
               [](const std::string& change) { return change.find('=') != std::string::npos; });
  return entries;
}

}  // namespace

Deadline deadlineIn(std::chrono::milliseconds time) {
  return std::chrono::steady_clock::now() + time;
}

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           std::array<int, 3> standardStreams, const ChildSetting& setting) {
  // Everything the child needs is made before the fork: after it, only plain system calls.
  std::vector<std::string> words = command;
  // These pointers lead into the strings of words, which must not change or go before the exec;
  // envp depends on environment in the same way.
  std::vector<char*> argv;
  for (auto& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const std::string directory = setting.workingDirectory.string();
  std::vector<std::string> environment = changedEnvironment(setting.environment);
  std::vector<char*> envp;
  for (auto& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) {
    failWith("fork");
  }
  if (pid_ == 0) {
    // setsid comes first because only a session leader without a controlling terminal can take
    // one.
    if (setting.controllingTerminal >= 0) {
      ::setsid();
      ::ioctl(setting.controllingTerminal, TIOCSCTTY, 0);
    }
    // A copy that dup2 makes on another number loses close-on-exec, so callers can open their
    // descriptors with O_CLOEXEC and the command still gets its streams.
    for (int target = 0; target < 3; ++target) {
      const int stream = standardStreams[static_cast<std::size_t>(target)];
      if (stream < 0) {
        ::close(target);
      } else {
        ::dup2(stream, target);
      }
    }
    // A test runner may ignore these; the command gets the defaults a console would give it.
    for (const int signal : {SIGPIPE, SIGINT, SIGHUP, SIGTERM}) {
      ::signal(signal, SIG_DFL);
    }
    // Ignored signals stay ignored across the exec. This follows the loop of defaults, which would
    // otherwise undo it for SIGHUP and the others listed there.
    for (const int signal : setting.ignoredSignals) {
      ::signal(signal, SIG_IGN);
    }
    // The parent sees a failure here only as exit status 126, and a failed exec as 127. _exit
    // keeps the child from running the parent's exit handlers and flushing its copied buffers.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
      ::_exit(126);
    }
    // execvp takes PATH from environ, so a changed PATH also decides where the command is found.
    environ = envp.data();
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
}

ChildProcess::~ChildProcess() {
  // Once reaped, the process number may belong to another process, which must not be killed.
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

std::optional<ExitResult> ChildProcess::ended() {
  if (reaped_) {
    return end_;
  }
  int status = 0;
  pid_t result = 0;
  while ((result = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (result < 0) {
    failWith("waitpid");
  }
  // With WNOHANG, 0 means that the child exists but has not ended yet.
  if (result == 0) {
    return std::nullopt;
  }
  reaped_ = true;
  end_ = exitResultOf(status);
  return end_;
}

void ChildProcess::sendSignal(int signal) {
  if (!reaped_) {
    ::kill(pid_, signal);
  }
}

ExitResult ChildProcess::wait(Deadline deadline) {
  while (true) {
    // Asked before the deadline is looked at, so a command that has already ended is not reported
    // as timed out, even when the deadline has passed.
    if (auto end = ended()) {
      return *end;
    }
    if (millisecondsLeft(deadline) == 0) {
      // SIGKILL cannot be caught or ignored, so the wait below may block without a deadline of its
      // own.
      sendSignal(SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      end_ = exitResultOf(status);
      end_->timedOut = true;
      return *end_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool waitUntilItWaitsInTheSystem(pid_t process, Deadline deadline) {
  // The calls a program waits in for a stream; the numbers are the kernel's, as the file gives
  // them.
  const std::vector<long> waitingCalls = {
#if defined(__linux__)
    SYS_read,
    SYS_write,
    SYS_ppoll,
    SYS_pselect6,
#if defined(SYS_poll)
    SYS_poll,
#endif
#if defined(SYS_select)
    SYS_select,
#endif
#endif
  };
  const std::string file = "/proc/" + std::to_string(process) + "/syscall";
  while (true) {
    std::ifstream shown(file);
    // "running" while it runs; otherwise the number of the call it is in.
    std::string call;
    if (!(shown >> call) || waitingCalls.empty()) {
      return true;
    }
    // stol is reached only for a word of digits; "running" or a negative number counts as not
    // waiting.
    const bool number = std::all_of(call.begin(), call.end(),
                                    [](char digit) { return digit >= '0' && digit <= '9'; });
    const bool waits = number && std::find(waitingCalls.begin(), waitingCalls.end(),
                                           std::stol(call)) != waitingCalls.end();
    if (waits) {
      return true;
    }
    if (millisecondsLeft(deadline) == 0) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int millisecondsLeft(Deadline deadline) {
  // The cast cuts off fractions, so with 0.9 ms left the result is already 0.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool readUntil(int descriptor, std::string& into, std::string_view text, Deadline deadline,
               std::size_t from) {
  // The search covers the whole string from `from` after each read, so a text split between two
  // reads is found. An empty text never ends the loop here, only at the end of the data.
  while (text.empty() || into.find(text, from) == std::string::npos) {
    pollfd watched{descriptor, POLLIN, 0};
    // With 0 ms left poll still reports data that is already there, and that is read before the
    // function gives up.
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

}  // namespace migral::testing
