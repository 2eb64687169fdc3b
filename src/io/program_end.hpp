#pragma once

// The end of the program: the end steps that close what is still open, then the exit status.

#include <array>
#include <cstddef>

namespace migral::io {

inline constexpr int exitStatusSuccess = 0;
inline constexpr int exitStatusFailure = 1;

using EndStep = void (*)();

// An ordered list of at most 32 steps, run last registered first.
class EndSteps {
 public:
  static constexpr std::size_t capacity = 32;

  // False, and nothing kept, when the list is full.
  bool add(EndStep step);
  // Each step is taken off the list before it runs, so that a program end that comes about
  // inside a step does not run it a second time.
  void runAll();

 private:
  std::array<EndStep, capacity> steps_{};
  std::size_t count_ = 0;
};

// Registers a step with the program's end steps; false when 32 are registered already.
bool onProgramEnd(EndStep step);

// Runs the end steps, the last registered first, then ends the process with the status.
[[noreturn]] void endProgram(int status);

}  // namespace migral::io
