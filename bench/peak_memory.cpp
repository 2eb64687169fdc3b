// Runs a command with standard input and output from and to the given files and prints its
// peak resident memory, and of that how much is the process's own (anonymous: heap, stack, data
// written) and how much the pages of the program file mapped from the page cache, all in KiB,
// as the system tells them just before the process ends. A static program's own text weighs
// most of its resident memory, and how much of it the system maps in depends on the system, not
// on the program's work; the anonymous part is what the program takes.
//
//   peak_memory INPUT OUTPUT COMMAND [ARGUMENT ...]

#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX declares kill here
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "child_start.hpp"

namespace {

// The value of a field of /proc/PID/status, in KiB; -1 when it is not there.
long statusField(pid_t process, const char* field) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) {
      return std::stol(line.substr(prefix.size()));
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: peak_memory INPUT OUTPUT COMMAND [ARGUMENT ...]\n");
    return 2;
  }
  const pid_t child = startChild(argv, "peak_memory", true);
  if (child < 0) {
    return 1;
  }
  int status = 0;
  // Stopped at the exec: from there on, stopped once more just before the end.
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
      ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT) != 0) {
    std::perror("peak_memory");
    ::kill(child, SIGKILL);
    return 1;
  }
  long peak = -1;
  long anonymous = -1;
  long file = -1;
  int signal = 0;
  while (true) {
    if (::ptrace(PTRACE_CONT, child, nullptr, signal) != 0 ||
        ::waitpid(child, &status, 0) != child) {
      std::perror("peak_memory");
      return 1;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      break;
    }
    signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peak = statusField(child, "VmHWM");
      anonymous = statusField(child, "RssAnon");
      file = statusField(child, "RssFile");
    } else if (WIFSTOPPED(status)) {
      signal = WSTOPSIG(status);
    }
  }
  std::printf("%ld %ld %ld\n", peak, anonymous, file);
  return 0;
}
