// How the benchmark's tools start the command they measure: INPUT as its standard input, OUTPUT
// (created or emptied) as its standard output, from the arguments INPUT OUTPUT COMMAND [ARGUMENT
// ...]. A traced child stops at its exec for the tool's ptrace.
#pragma once

#include <fcntl.h>
#include <sys/ptrace.h>
#include <unistd.h>

#include <cstdio>

// The child's process id; -1, with the cause printed, when there is none.
inline pid_t startChild(char** argv, const char* tool, bool traced) {
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("fork");
    return -1;
  }
  if (child == 0) {
    const int input = ::open(argv[1], O_RDONLY);
    const int output = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0 || ::dup2(input, STDIN_FILENO) < 0 ||
        ::dup2(output, STDOUT_FILENO) < 0 ||
        (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)) {
      std::perror(tool);
      ::_exit(127);
    }
    ::close(input);
    ::close(output);
    ::execv(argv[3], argv + 3);
    std::perror(argv[3]);
    ::_exit(127);
  }
  return child;
}
