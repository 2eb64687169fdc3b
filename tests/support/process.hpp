#pragma once

// Starts the real migral program as a process, feeds its standard input and collects what it
// writes. The command comes from the environment variable MIGRAL_COMMAND when it is set (words
// separated by blanks, e.g. "wine build-windows/src/migral.exe"; a relative path in it is taken
// from the test's own directory), otherwise it is the program this build made.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace migral::testing {

// The program's first lines and its first question, as its standard output holds them.
inline constexpr std::string_view bannerAndSourceQuestion =
    " MIGRAL version 1.01"
    "\r\n Convert OPUS 1.1x user file to SIMPLEX 1.0x"
    "\r\n "
    "\r\n"
    "\r\n I expect something as:  C:\\OPUS\\USER.DAT {ENTER}."
    "\r\n Enter complete OPUS User filespec: ";

// The size of a record of the SIMPLEX list.
inline constexpr std::size_t recordSize = 152;

// The two replies of the dialogue, each ended as a typed line ends: the source file and the
// list's folder.
std::string replies(std::string_view source, std::string_view folder);

// A failure report as standard error gets it: the code and operation, then the file's name.
std::string report(std::string_view codeAndOperation, std::string_view name);

// A list from before the run, of the records, whose bytes no conversion gives.
std::string oldList(std::size_t records);

// The text, filled out with blanks to the width, as the dialogue shows a name.
std::string padded(std::string_view text, std::size_t width = 32);

// The dialogue's lines that name the source, without their line breaks: the one before its
// conversion, and the one that says it is not there.
std::string processingLine(std::string_view source);
std::string notFoundLine(std::string_view source);

enum class InputKind {
  file,  // standard input redirected from a regular file holding the input
  pipe,  // standard input is a pipe; the input is written to it, then it is closed
};

struct ProcessOptions {
  std::string input{};
  InputKind inputKind = InputKind::file;
  std::filesystem::path workingDirectory{};  // empty: the test's own
  std::filesystem::path outputFile{};        // not empty: standard output goes to this file
  std::filesystem::path errorFile{};         // not empty: standard error goes to this file
  bool appendToFiles = false;                // the files are opened as the shell's ">>" opens them
  int closedStream = -1;                     // 0, 1 or 2: the program starts without that stream
  std::vector<std::string> extraArguments{};
  std::chrono::seconds timeout{60};
  // Called with standard output so far whenever more arrives; once it gives true, the process
  // gets the interrupt signal, SIGINT as from the interrupt key unless another is chosen.
  std::function<bool(std::string_view output)> interruptWhen{};
  int interruptSignal = 0;  // 0: SIGINT
  // With a pipe, the input is written to it and the pipe stays open until the program ends, so
  // that a reply the input does not hold is waited for.
  bool inputStaysOpen = false;
  // Changes to the program's environment, and the signals it starts with ignored, as
  // ChildSetting takes them.
  std::vector<std::string> environment{};
  std::vector<int> ignoredSignals{};
};

struct ProcessResult {
  std::string output;   // standard output, unless it went to a file
  std::string error;    // standard error
  int exitStatus = -1;  // -1 when the process did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  bool timedOut = false;
};

// The words of the command that starts the program.
std::vector<std::string> migralCommand();

// True when the command runs the program directly on this host (no emulator in between).
bool runsNatively();

// Whether the program can be started without one of its standard streams: a Windows build needs
// the starter that its build makes beside migral.exe.
bool canStartWithoutAStream();

ProcessResult runMigral(const ProcessOptions& options);

}  // namespace migral::testing
