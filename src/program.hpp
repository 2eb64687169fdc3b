#pragma once

// The program from start to end: start-up, the conversion run, the end with its exit status.

namespace migral {

// The oldest operating system the program runs on: MS-DOS 2.0, the first with file handles.
inline constexpr int oldestSupportedMajorVersion = 2;

[[noreturn]] void runProgram();

}  // namespace migral
