// Starts a Windows program without one of its standard handles, as Windows starts a program that
// has none to inherit (a service, a scheduled task, a program started from a window), waits for
// it and ends with its exit status. The end-to-end tests of the Windows build start migral.exe
// through it:
//
//   migral_start_without_handle.exe STREAM PROGRAM [ARGUMENT ...]
//
// STREAM is 0, 1 or 2 for standard input, output or error. The other two handles are passed on.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <string>
#include <string_view>

namespace {

constexpr int cannotStart = 125;

// The command line of the child, each word quoted, so that a path with blanks stays one word.
std::string commandLine(int argc, char** argv) {
  std::string line;
  for (int index = 2; index < argc; ++index) {
    line += (index > 2 ? " \"" : "\"");
    line += argv[index];
    line += '"';
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::string_view(argv[1]).size() != 1 || argv[1][0] < '0' ||
      argv[1][0] > '2') {
    return cannotStart;
  }
  std::array<HANDLE, 3> handles = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                                   GetStdHandle(STD_ERROR_HANDLE)};
  handles[static_cast<std::size_t>(argv[1][0] - '0')] = nullptr;

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handles[0];
  startup.hStdOutput = handles[1];
  startup.hStdError = handles[2];
  std::string line = commandLine(argc, argv);
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return cannotStart;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = cannotStart;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<int>(status);
}
