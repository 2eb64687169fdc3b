#pragma once

// The program from start to end: start-up, the command line, the conversion run or the view of a
// user file, the end with its exit status.

#include <span>
#include <string_view>

namespace migral {

// The oldest operating system the program runs on: MS-DOS 2.0, the first with file handles.
inline constexpr int oldestSupportedMajorVersion = 2;

// Sets up the console channels from the standard handles, registers the I/O end step and
// answers interrupts from now on. The given replies, from the command line, are the first
// replies of the dialogue.
void setUpIoLayer(std::span<const std::string_view> givenReplies = {});

// The arguments come without the program's own name.
[[noreturn]] void runProgram(std::span<const std::string_view> arguments);

}  // namespace migral
