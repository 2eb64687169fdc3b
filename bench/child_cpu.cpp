// Runs a command with standard input and output from and to the given files, and prints the CPU
// time the system accounted to it (user and system, in nanoseconds), its peak resident memory in
// KiB and its exit status. The CPU time leaves out what the machine's other work does to the wall
// clock, and the time spent waiting for the disk.
//
//   child_cpu INPUT OUTPUT COMMAND [ARGUMENT ...]

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

#include "child_start.hpp"

namespace {

long long nanoseconds(const timeval& time) {
  return static_cast<long long>(time.tv_sec) * 1000000000LL +
         static_cast<long long>(time.tv_usec) * 1000LL;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: child_cpu INPUT OUTPUT COMMAND [ARGUMENT ...]\n");
    return 2;
  }
  const pid_t child = startChild(argv, "child_cpu", false);
  if (child < 0) {
    return 1;
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return 1;
  }
  std::printf("%lld %ld %d\n", nanoseconds(usage.ru_utime) + nanoseconds(usage.ru_stime),
              usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}
