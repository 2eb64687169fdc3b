// The pager, started as git and man start theirs, and the window its pages fill.

#include "platform/host_posix_pager.hpp"

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX declares sigprocmask here
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

// POSIX leaves the declaration of the environment to the program.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace migral::platform::posix_pager {

namespace {

// The shell that runs a command with shell characters in it, as system() runs one.
constexpr const char* shellPath = "/bin/sh";

// The status a shell ends with when it finds no program of the command's name.
constexpr int commandNotFound = 127;

// The pager that runs, standard output as it was before it, and whether a shell runs the pager's
// command. The handler of an interrupt ends the pager too, so they are lock-free atomics.
std::atomic<pid_t> runningPager{0};
std::atomic<int> outputBefore{-1};
std::atomic<bool> pagerThroughShell{false};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

// While it lives, no signal is answered: an interrupt meanwhile is answered once the pager is
// either known or not started, never while it runs unknown to the handler that ends it.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t every;
    sigfillset(&every);
    ::sigprocmask(SIG_BLOCK, &every, &before_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_{};
};

// The program's environment, and each default whose name it does not hold.
std::vector<std::string> pagerEnvironment(std::span<const EnvironmentDefault> defaults) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  for (const EnvironmentDefault& variable : defaults) {
    const std::string name(variable.name);
    if (std::getenv(name.c_str()) == nullptr) {
      entries.push_back(name + "=" + std::string(variable.value));
    }
  }
  return entries;
}

// The words as exec takes them: pointers to each, and a null pointer last.
std::vector<char*> execWords(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// The pager with the read end of the pipe as its standard input, the rest of its standard streams
// the program's, the signals as the program was started with them; 0 where it cannot start.
pid_t spawnPager(std::string_view command, bool throughShell,
                 std::span<const EnvironmentDefault> defaults, int input, const sigset_t& mask) {
  std::vector<std::string> arguments;
  if (throughShell) {
    arguments = {shellPath, "-c", std::string(command)};
  } else {
    arguments = {std::string(command)};
  }
  std::vector<std::string> environment = pagerEnvironment(defaults);
  const std::vector<char*> argumentWords = execWords(arguments);
  const std::vector<char*> environmentWords = execWords(environment);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (::posix_spawn_file_actions_init(&actions) != 0) {
    return 0;
  }
  if (::posix_spawnattr_init(&attributes) != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  // The program ignores SIGPIPE for itself, and an ignored signal stays ignored across exec.
  sigset_t byDefault;
  sigemptyset(&byDefault);
  sigaddset(&byDefault, SIGPIPE);
  pid_t pager = 0;
  const bool prepared =
      ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO) == 0 &&
      ::posix_spawnattr_setsigmask(&attributes, &mask) == 0 &&
      ::posix_spawnattr_setsigdefault(&attributes, &byDefault) == 0 &&
      ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  const int error = !prepared ? EINVAL
                    : throughShell
                        ? ::posix_spawn(&pager, shellPath, &actions, &attributes,
                                        argumentWords.data(), environmentWords.data())
                        : ::posix_spawnp(&pager, arguments.front().c_str(), &actions, &attributes,
                                         argumentWords.data(), environmentWords.data());
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pager : 0;
}

// Waits for the process to end; false where it cannot be waited for (another wait took it).
bool waitFor(pid_t process, int& status) {
  while (::waitpid(process, &status, 0) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

void putBack(int descriptor, int standard) {
  while (::dup2(descriptor, standard) < 0 && errno == EINTR) {
  }
}

}  // namespace

WindowSize windowSize(int descriptor) {
  winsize size{};
  if (::ioctl(descriptor, TIOCGWINSZ, &size) != 0) {
    return {};
  }
  return {.columns = size.ws_col, .rows = size.ws_row};
}

bool startPager(std::string_view command, bool throughShell,
                std::span<const EnvironmentDefault> defaults) {
  if (runningPager.load() != 0) {
    return false;
  }
  const SignalsHeld held;
  int ends[2];  // NOLINT(modernize-avoid-c-arrays): pipe takes a C array
  if (::pipe(ends) != 0) {
    return false;
  }
  // Neither end may reach the pager but through its standard input, nor any other program.
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  const int before = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const pid_t pager =
      before < 0 ? 0 : spawnPager(command, throughShell, defaults, ends[0], held.before());
  ::close(ends[0]);
  if (pager == 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) {
    ::close(ends[1]);
    if (before >= 0) {
      ::close(before);
    }
    int status = 0;
    if (pager != 0) {
      waitFor(pager, status);
    }
    return false;
  }
  ::close(ends[1]);
  outputBefore.store(before);
  pagerThroughShell.store(throughShell);
  runningPager.store(pager);
  return true;
}

// The state is cleared only once the pager has been waited for, so that an interrupt meanwhile
// waits for it too; the descriptor of standard output as it was is closed last, once nobody
// reads it any more.
bool endPager() {
  const pid_t pager = runningPager.load();
  if (pager == 0) {
    return true;
  }
  const int before = outputBefore.load();
  putBack(before, STDOUT_FILENO);
  int status = 0;
  const bool waited = waitFor(pager, status);
  runningPager.store(0);
  outputBefore.store(-1);
  ::close(before);
  const bool notFound = waited && pagerThroughShell.load() && WIFEXITED(status) &&
                        WEXITSTATUS(status) == commandNotFound;
  return !notFound;
}

}  // namespace migral::platform::posix_pager
