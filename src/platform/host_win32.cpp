// The host layer on Windows, through the Win32 API. Windows still understands the names of DOS
// (backslashes, drive letters, letters in either case) and keeps the read-only attribute, so names
// go to the system as the program holds them, their bytes read in the code page of where they
// came from.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.hpp"
#include "platform/host.hpp"
#include "platform/windows_device_names.hpp"

namespace migral::platform {

namespace {

struct ErrorCause {
  DWORD error;
  HostCause cause;
};

// ERROR_DISK_QUOTA_EXCEEDED, which not every SDK's headers define.
constexpr DWORD diskQuotaExceeded = 1295;

// The system's errors that the program tells apart; every other one is HostCause::other.
constexpr std::array errorCauses = {
    ErrorCause{ERROR_FILE_NOT_FOUND, HostCause::notFound},
    ErrorCause{ERROR_PATH_NOT_FOUND, HostCause::folderNotFound},
    ErrorCause{ERROR_DIRECTORY, HostCause::notAFolder},
    ErrorCause{ERROR_ACCESS_DENIED, HostCause::noPermission},
    ErrorCause{ERROR_WRITE_PROTECT, HostCause::readOnlyMedium},
    ErrorCause{ERROR_SHARING_VIOLATION, HostCause::heldByAnotherRun},
    ErrorCause{ERROR_LOCK_VIOLATION, HostCause::heldByAnotherRun},
    ErrorCause{ERROR_INVALID_HANDLE, HostCause::badHandle},
    ErrorCause{ERROR_FILE_EXISTS, HostCause::exists},
    ErrorCause{ERROR_ALREADY_EXISTS, HostCause::exists},
    ErrorCause{ERROR_TOO_MANY_OPEN_FILES, HostCause::noHandle},
    ErrorCause{ERROR_INVALID_NAME, HostCause::invalidName},
    ErrorCause{ERROR_FILENAME_EXCED_RANGE, HostCause::nameTooLong},
    ErrorCause{ERROR_INVALID_PARAMETER, HostCause::invalidRequest},
    ErrorCause{ERROR_DISK_FULL, HostCause::mediumFull},
    ErrorCause{ERROR_HANDLE_DISK_FULL, HostCause::mediumFull},
    ErrorCause{diskQuotaExceeded, HostCause::quotaExceeded},
    ErrorCause{ERROR_FILE_TOO_LARGE, HostCause::fileTooLarge},
    ErrorCause{ERROR_NOT_ENOUGH_MEMORY, HostCause::noMemory},
    ErrorCause{ERROR_OUTOFMEMORY, HostCause::noMemory},
    ErrorCause{ERROR_NOT_SUPPORTED, HostCause::notSupported},
    ErrorCause{ERROR_INVALID_FUNCTION, HostCause::notSupported},
    ErrorCause{ERROR_CALL_NOT_IMPLEMENTED, HostCause::notSupported},
    ErrorCause{ERROR_CRC, HostCause::ioError},
    ErrorCause{ERROR_IO_DEVICE, HostCause::ioError},
    // A pipe whose reader has closed it, or is closing it; wine gives ERROR_PIPE_NOT_CONNECTED.
    ErrorCause{ERROR_BROKEN_PIPE, HostCause::readerGone},
    ErrorCause{ERROR_NO_DATA, HostCause::readerGone},
    ErrorCause{ERROR_PIPE_NOT_CONNECTED, HostCause::readerGone},
};

HostCause causeOf(DWORD error) {
  const auto found =
      std::find_if(errorCauses.begin(), errorCauses.end(),
                   [error](const ErrorCause& entry) { return entry.error == error; });
  return found != errorCauses.end() ? found->cause : HostCause::other;
}

// The failure of the system call that has just set the thread's last error.
HostError lastError() {
  const DWORD error = GetLastError();
  return {.cause = causeOf(error), .systemError = static_cast<int>(error)};
}

OpenResult openFailure(HostError error) {
  return {.handle = HostHandle{}, .cause = error.cause, .systemError = error.systemError};
}

Transfer transferFailure(std::size_t bytes, HostError error) {
  return {.bytes = bytes, .cause = error.cause, .systemError = error.systemError};
}

// A handle of the system travels through the rest of the program as a plain number.
HANDLE win32Handle(HostHandle handle) {
  return reinterpret_cast<HANDLE>(handle.value);
}

HostHandle hostHandle(HANDLE handle) {
  return HostHandle{reinterpret_cast<std::intptr_t>(handle)};
}

// One system transfer moves at most what a DWORD counts.
DWORD transferSize(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

// A name with a NUL byte would be cut short by every system call; it names nothing.
bool reachesHost(std::string_view name) {
  return name.find('\0') == std::string_view::npos;
}

// A count of characters as the conversions of the system take it.
int characterCount(std::size_t size) {
  return static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
}

// The characters the bytes stand for in the code page; nothing when some bytes are none.
std::optional<std::wstring> wideText(std::string_view bytes, UINT codePage) {
  if (bytes.empty()) {
    return std::wstring();
  }
  const auto convert = [&](DWORD flags, wchar_t* into, int room) {
    return MultiByteToWideChar(codePage, flags, bytes.data(), characterCount(bytes.size()), into,
                               room);
  };
  // A few code pages (the ISO 2022 ones, say) take no flag at all.
  DWORD flags = MB_ERR_INVALID_CHARS;
  int length = convert(flags, nullptr, 0);
  if (length == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    length = convert(flags, nullptr, 0);
  }
  if (length == 0) {
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  convert(flags, wide.data(), length);
  return wide;
}

// The bytes of the characters in the code page; nothing when the code page has no bytes for
// some of them. What converts back to other characters (a character the code page lacks, given as
// its default or its nearest) is none.
std::optional<std::string> codePageText(std::wstring_view wide, UINT codePage) {
  if (wide.empty()) {
    return std::string();
  }
  const auto convert = [&](char* into, int room) {
    return WideCharToMultiByte(codePage, 0, wide.data(), characterCount(wide.size()), into, room,
                               nullptr, nullptr);
  };
  const int length = convert(nullptr, 0);
  if (length == 0) {
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  convert(text.data(), length);
  if (wideText(text, codePage) != std::wstring(wide)) {
    return std::nullopt;
  }
  return text;
}

// The code points of UTF-16 text, a pair of surrogates as the one character it stands for.
std::u32string codePoints(std::wstring_view wide) {
  std::u32string characters;
  for (std::size_t at = 0; at < wide.size(); ++at) {
    const auto unit = static_cast<char32_t>(wide[at]);
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && at + 1 < wide.size() &&
                      wide[at + 1] >= 0xDC00 && wide[at + 1] < 0xE000;
    if (pair) {
      characters.push_back(0x10000 + ((unit - 0xD800) << 10U) +
                           (static_cast<char32_t>(wide[++at]) - 0xDC00));
    } else {
      characters.push_back(unit);
    }
  }
  return characters;
}

std::string utf8Text(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const auto convert = [&](char* into, int room) {
    return WideCharToMultiByte(CP_UTF8, 0, wide.data(), characterCount(wide.size()), into, room,
                               nullptr, nullptr);
  };
  std::string text(static_cast<std::size_t>(convert(nullptr, 0)), '\0');
  convert(text.data(), characterCount(text.size()));
  return text;
}

// The code page in which the bytes of a name from the origin are characters. Typed at the
// console they are in its input code page, which chcp sets; from a pipe or a file they are OEM
// as under DOS, where the files of the boards come from; the operands were made UTF-8 from the
// wide command line.
UINT codePageOf(NameOrigin origin) {
  switch (origin) {
    case NameOrigin::typed:
      if (const UINT console = GetConsoleCP(); console != 0) {
        return console;
      }
      return CP_OEMCP;
    case NameOrigin::commandLine:
      return CP_UTF8;
    case NameOrigin::redirected:
      return CP_OEMCP;
  }
  return CP_OEMCP;
}

// The system's name for a looked-up name, which holds it in UTF-8.
std::wstring systemName(const HostName& name) {
  return wideText(name.path, CP_UTF8).value_or(std::wstring());
}

// The longest part of a name that the file systems of Windows take, in UTF-16 units.
constexpr std::size_t longestNamePart = 255;

// Windows and wine report a longer part differently, if at all (wine as a folder not found), so
// it is refused before the call, as POSIX hosts refuse it with ENAMETOOLONG.
bool hasPartTooLong(std::wstring_view path) {
  while (true) {
    const std::size_t separator = path.find_first_of(L"\\/");
    if (path.substr(0, separator).size() > longestNamePart) {
      return true;
    }
    if (separator == std::wstring_view::npos) {
      return false;
    }
    path.remove_prefix(separator + 1);
  }
}

DWORD desiredAccess(FileAccess access) {
  switch (access) {
    case FileAccess::readWrite:
      return GENERIC_READ | GENERIC_WRITE;
    case FileAccess::readOnly:
      return GENERIC_READ;
    case FileAccess::writeOnly:
      return GENERIC_WRITE;
  }
  return GENERIC_READ;
}

// Windows refuses a file with the read-only attribute to a writer, administrators included; a
// host that emulates Windows for a superuser (wine run as root) lets the open through, so the
// attribute is checked on the opened file as well.
bool refusesWriter(HANDLE handle, FileAccess access) {
  BY_HANDLE_FILE_INFORMATION information{};
  return access != FileAccess::readOnly && GetFileInformationByHandle(handle, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Other programs may go on reading and writing a file the program only reads, as under DOS. A
// list is shared for reading only: a second run that wrote it would interleave its records with
// ours, and is refused with a sharing violation.
DWORD shareMode(FileSharing sharing) {
  return sharing == FileSharing::anyone ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
}

OpenResult refused(HANDLE handle, HostError error) {
  CloseHandle(handle);
  return openFailure(error);
}

// Neither disposition truncates: OPEN_EXISTING leaves the file as it is, CREATE_NEW makes an empty
// one. Only a file on a disk holds records: a device or a pipe gives data without end, or waits
// for a writer that never comes.
OpenResult openWith(const HostName& name, DWORD disposition, FileAccess access,
                    FileSharing sharing) {
  if (!name.reachable) {
    return {.handle = HostHandle{}, .cause = HostCause::invalidName};
  }
  if (name.device) {
    return {.handle = HostHandle{}, .cause = HostCause::notAFile};
  }
  const std::wstring path = systemName(name);
  if (hasPartTooLong(path)) {
    return {.handle = HostHandle{}, .cause = HostCause::nameTooLong};
  }
  const HANDLE handle = CreateFileW(path.c_str(), desiredAccess(access), shareMode(sharing),
                                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    HostError error = lastError();
    // CreateFile refuses a folder as it refuses a file it may not open.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error.cause == HostCause::noPermission && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error.cause = HostCause::isFolder;
    }
    return openFailure(error);
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return refused(handle, {.cause = HostCause::notAFile});
  }
  if (refusesWriter(handle, access)) {
    return refused(handle, {.cause = HostCause::readOnlyFile});
  }
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(handle, &length)) {
    return refused(handle, lastError());
  }
  return {.handle = hostHandle(handle), .length = static_cast<std::uint64_t>(length.QuadPart)};
}

// What the file holds and the room the medium keeps for it, in bytes; nothing when the system
// cannot tell.
std::optional<FILE_STANDARD_INFO> standardInformation(HANDLE handle) {
  FILE_STANDARD_INFO information{};
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &information, sizeof information)) {
    return std::nullopt;
  }
  return information;
}

// Sets the room the medium keeps for the file. Below the file's length it would cut the file,
// so the callers never ask for less than that.
HostError setAllocation(HANDLE handle, std::int64_t size) {
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = size;
  if (!SetFileInformationByHandle(handle, FileAllocationInfo, &allocation, sizeof allocation)) {
    return lastError();
  }
  return {};
}

// An OVERLAPPED that asks a transfer of a handle opened for synchronous use to begin at the
// offset.
OVERLAPPED transferAt(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32U);
  return at;
}

// A transfer at an offset of a handle opened for synchronous use leaves the file pointer at its
// end; it is put back where it was, so that the records written in order stay in order.
class FilePointerKept {
 public:
  explicit FilePointerKept(HANDLE handle) : handle_(handle) {
    kept_ = SetFilePointerEx(handle_, LARGE_INTEGER{}, &position_, FILE_CURRENT) != 0;
  }
  ~FilePointerKept() {
    if (kept_) {
      SetFilePointerEx(handle_, position_, nullptr, FILE_BEGIN);
    }
  }
  FilePointerKept(const FilePointerKept&) = delete;
  FilePointerKept& operator=(const FilePointerKept&) = delete;
  bool kept() const { return kept_; }

 private:
  HANDLE handle_;
  LARGE_INTEGER position_{};
  bool kept_ = false;
};

// The list whose room past its end an interrupt gives back; INVALID_HANDLE_VALUE while there is
// none. The console control handler reads it on a thread of its own.
std::atomic<std::intptr_t> keptList{-1};

// The copy of a list that an interrupt removes, while keptCopy is set; the handler's thread reads
// the name only then.
std::wstring keptCopyName;
std::atomic<bool> keptCopy{false};

// A copy moves in pieces of this size.
constexpr DWORD copyPiece = DWORD{1} << 20U;

// NTFS's clusters are 4 KiB unless the volume was made with larger ones.
constexpr std::uint64_t leastCluster = 4096;

// The length rounded up to whole clusters of the volume that holds the file, as its allocation
// is: of 4 KiB, or of the sectors the volume says it writes best where they are larger.
std::uint64_t roundedToClusters(HostHandle handle, std::uint64_t length) {
  std::uint64_t unit = leastCluster;
  FILE_STORAGE_INFO storage{};
  if (GetFileInformationByHandleEx(win32Handle(handle), FileStorageInfo, &storage,
                                   sizeof storage)) {
    unit = std::max<std::uint64_t>(unit, storage.PhysicalBytesPerSectorForPerformance);
  }
  return (length + unit - 1) / unit * unit;
}

// The folder a file of the name is or would be in, as the system's calls take it: its full path
// up to the last separator, which stays; nothing where the name cannot be given to the system.
std::optional<std::wstring> folderOfFile(const HostName& name) {
  if (!name.reachable) {
    return std::nullopt;
  }
  const std::wstring path = systemName(name);
  const DWORD room = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (room == 0) {
    return std::nullopt;
  }
  std::wstring full(room, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), room, full.data(), nullptr);
  if (length == 0 || length >= room) {
    return std::nullopt;
  }
  full.resize(length);
  const std::size_t separator = full.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : full.substr(0, separator + 1);
}

// The code page of UTF-8, and the ISO 8859 code pages, whose bytes 80-9F are the C1 controls.
constexpr UINT utf8CodePage = 65001;
constexpr UINT firstIsoCodePage = 28591;
constexpr UINT lastIsoCodePage = 28605;

// Room for a message of the system about one of its errors, which none comes near; without
// the room FormatMessage gives no message at all.
constexpr std::size_t systemMessageRoom = 512;

// Set once, before the console control handler is installed.
InterruptHandler programInterruptHandler = nullptr;

// Set by the console control handler once the program's answer to an interrupt has returned, the
// program going on; made before the handler is installed.
HANDLE interruptAnswered = nullptr;
// The process was started with Ctrl-C ignored: no handler answers the key.
bool interruptKeyIgnored = false;

// Windows keeps whether Ctrl-C is ignored (SetConsoleCtrlHandler(NULL, TRUE), which a start with
// CREATE_NEW_PROCESS_GROUP makes for the new process) in bit 0 of the ConsoleFlags of the
// process's parameters. No call reads it back, and winternl.h leaves the field unnamed, in the
// second of its Reserved2 words; wine keeps it there too.
#if defined(__GNUC__)
#pragma GCC diagnostic push
// GCC takes the segment read of NtCurrentTeb for a read past an empty array.
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
bool startedWithTheInterruptKeyIgnored() {
  const RTL_USER_PROCESS_PARAMETERS* const parameters =
      NtCurrentTeb()->ProcessEnvironmentBlock->ProcessParameters;
  return (reinterpret_cast<std::uintptr_t>(parameters->Reserved2[1]) & 1U) != 0;
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// A program started by a double-click in Explorer has a console window of its own, which closes
// when the program ends, taking its last lines or its failure report with it. There it asks for
// Enter first; an interrupt meanwhile closes the window at once, with the program's status.
constexpr std::string_view closingPrompt = "Press Enter to close this window.";
std::atomic<bool> awaitingClose{false};
std::atomic<int> closingStatus{0};

// The one process of its console: no shell started it there, the window is the program's.
bool aloneInItsConsole() {
  std::array<DWORD, 2> processes{};
  return GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

// Reads the console until the operator's Enter, or until the input ends there.
void awaitEnter(HANDLE input) {
  FlushConsoleInputBuffer(input);
  std::array<char, 128> typed{};
  DWORD got = 0;
  while (ReadFile(input, typed.data(), static_cast<DWORD>(typed.size()), &got, nullptr) &&
         got > 0 && std::find(typed.begin(), typed.begin() + got, '\n') == typed.begin() + got) {
  }
}

// Where the 128-bit identifier cannot be asked for (before Windows 8, and on some file
// systems), the old 64-bit file index stands in.
bool identifierNotSupported(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION;
}

std::optional<FileIdentity> oldIdentityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    return std::nullopt;
  }
  FileIdentity identity{.volume = information.dwVolumeSerialNumber};
  const auto index = (std::uint64_t{information.nFileIndexHigh} << 32U) | information.nFileIndexLow;
  for (std::size_t place = 0; place < sizeof index; ++place) {
    identity.identifier.at(place) = static_cast<std::uint8_t>(index >> (8U * place));
  }
  return identity;
}

// The 64-bit index is not unique on ReFS; the 128-bit identifier is.
std::optional<FileIdentity> identityOf(HANDLE handle) {
  FILE_ID_INFO information{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &information, sizeof information)) {
    FileIdentity identity{.volume = information.VolumeSerialNumber};
    std::copy(std::begin(information.FileId.Identifier), std::end(information.FileId.Identifier),
              identity.identifier.begin());
    return identity;
  }
  return identifierNotSupported(GetLastError()) ? oldIdentityOf(handle) : std::nullopt;
}

// Windows runs this on a thread of its own, beside the program's. When the program's answer
// returns, the program's own thread ends the process: after the record it is writing, or by the
// end it has begun by itself. Until then this thread must not return, since for a closed console
// the system would end the process at once.
BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  if (awaitingClose.load()) {
    ExitProcess(static_cast<UINT>(closingStatus.load()));
  }
  programInterruptHandler(HostInterrupt{static_cast<int>(event)});
  SetEvent(interruptAnswered);
  Sleep(INFINITE);
  return TRUE;
}

class Win32Host final : public Host {
 public:
  HostHandle standardHandle(StandardStream stream) override {
    switch (stream) {
      case StandardStream::input:
        return hostHandle(GetStdHandle(STD_INPUT_HANDLE));
      case StandardStream::output:
        return hostHandle(GetStdHandle(STD_OUTPUT_HANDLE));
      case StandardStream::error:
        return hostHandle(GetStdHandle(STD_ERROR_HANDLE));
    }
    return HostHandle{};
  }

  bool isCharacterDevice(HostHandle handle) override {
    return GetFileType(win32Handle(handle)) == FILE_TYPE_CHAR;
  }

  bool isTerminal(HostHandle handle) override {
    DWORD mode = 0;
    return GetConsoleMode(win32Handle(handle), &mode) != 0;
  }

  TerminalEncoding terminalEncoding() override {
    const UINT codePage = GetConsoleOutputCP();
    if (codePage == utf8CodePage) {
      return TerminalEncoding::utf8;
    }
    if (codePage >= firstIsoCodePage && codePage <= lastIsoCodePage) {
      return TerminalEncoding::singleByteIso;
    }
    return TerminalEncoding::singleByteDos;
  }

  void discardTypedInput(HostHandle handle) override {
    FlushConsoleInputBuffer(win32Handle(handle));
  }

  // On the console, a line that begins with Ctrl-Z reads as 0 bytes: the end of the input. So
  // does a read that Ctrl-C broke off; the interrupt's handler, on its own thread, then ends the
  // program, which must not be taken over by a report of the end of the input. The read waits
  // for the handler's answer, and is made again where the answer leaves the program going on, or
  // where no handler comes at all: Ctrl-C is ignored.
  Transfer read(HostHandle handle, std::span<char> buffer) override {
    DWORD got = 0;
    bool succeeded = false;
    while (true) {
      SetLastError(ERROR_SUCCESS);
      succeeded = ReadFile(win32Handle(handle), buffer.data(), transferSize(buffer.size()), &got,
                           nullptr) != 0;
      if (!succeeded || got != 0 || GetLastError() != ERROR_OPERATION_ABORTED) {
        break;
      }
      if (interruptAnswered != nullptr && !interruptKeyIgnored) {
        WaitForSingleObject(interruptAnswered, INFINITE);
      }
    }
    if (succeeded) {
      return {got, HostCause::none};
    }
    const HostError error = lastError();
    // A pipe whose writer has gone, like a file read at its end, has no more data for us.
    const auto code = static_cast<DWORD>(error.systemError);
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
      return {0, HostCause::none};
    }
    return transferFailure(0, error);
  }

  Transfer write(HostHandle handle, std::span<const char> bytes) override {
    std::size_t written = 0;
    while (written < bytes.size()) {
      DWORD put = 0;
      if (!WriteFile(win32Handle(handle), bytes.data() + written,
                     transferSize(bytes.size() - written), &put, nullptr)) {
        return transferFailure(written, lastError());
      }
      if (put == 0) {
        return {written, HostCause::none};
      }
      written += put;
    }
    return {written, HostCause::none};
  }

  void seekRelative(HostHandle handle, std::int64_t distance) override {
    LARGE_INTEGER move{};
    move.QuadPart = distance;
    SetFilePointerEx(win32Handle(handle), move, nullptr, FILE_CURRENT);
  }

  HostError seekFromStart(HostHandle handle, std::uint64_t offset) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
      return {.cause = HostCause::invalidRequest};
    }
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(win32Handle(handle), position, nullptr, FILE_BEGIN)) {
      return lastError();
    }
    return {};
  }

  // A device name is present without a look at the system, which could open the device for it.
  HostName resolveName(std::string_view name, NameOrigin origin) override {
    const std::optional<std::wstring> wide =
        reachesHost(name) ? wideText(name, codePageOf(origin)) : std::nullopt;
    if (!wide) {
      return {};
    }
    HostName resolved{.path = utf8Text(*wide), .reachable = true};
    resolved.device = isWindowsDeviceName(resolved.path);
    const DWORD attributes =
        resolved.device ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide->c_str());
    resolved.present = resolved.device || attributes != INVALID_FILE_ATTRIBUTES;
    if (!resolved.present) {
      resolved.absence = lastError();
    }
    resolved.folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return resolved;
  }

  // CreateFile refuses a directory with ERROR_ACCESS_DENIED, just as DOS did.
  OpenResult openPresent(const HostName& name, FileAccess access, FileSharing sharing) override {
    return openWith(name, OPEN_EXISTING, access, sharing);
  }

  OpenResult createNew(const HostName& name, FileAccess access, FileSharing sharing) override {
    return openWith(name, CREATE_NEW, access, sharing);
  }

  // The share mode of the open keeps every other writer out already.
  HostError lockAgainstWriters(HostHandle) override { return {}; }

  // The allocation is only ever raised: set below what the file holds, it would cut the file.
  HostError reserveRoom(HostHandle handle, std::uint64_t length) override {
    if (length > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
      return {.cause = HostCause::fileTooLarge};
    }
    const auto information = standardInformation(win32Handle(handle));
    if (!information) {
      return lastError();
    }
    const auto wanted = static_cast<LONGLONG>(length);
    if (wanted <= information->AllocationSize.QuadPart) {
      return {};
    }
    return setAllocation(win32Handle(handle), wanted);
  }

  // Down to the file's length, never below it.
  HostError giveBackRoom(HostHandle handle, std::uint64_t length) override {
    const auto information = standardInformation(win32Handle(handle));
    if (!information) {
      return lastError();
    }
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max());
    const LONGLONG kept =
        std::max(static_cast<LONGLONG>(std::min(length, largest)), information->EndOfFile.QuadPart);
    if (information->AllocationSize.QuadPart <= kept) {
      return {};
    }
    return setAllocation(win32Handle(handle), kept);
  }

  HostError flushToDisk(HostHandle handle) override {
    return FlushFileBuffers(win32Handle(handle)) ? HostError{} : lastError();
  }

  // Windows has no documented flush of a folder; only POSIX hosts flush one.
  HostError flushFolderOf(const HostName&) override { return {}; }

  HostError truncateTo(HostHandle handle, std::uint64_t length) override {
    if (const HostError error = seekFromStart(handle, length); error.cause != HostCause::none) {
      return error;
    }
    return SetEndOfFile(win32Handle(handle)) ? HostError{} : lastError();
  }

  // The wide calls list every name the folder holds, whatever the code pages: the names come
  // back in the code page of the folder's name, as the operator would have to give them.
  std::vector<FolderEntry> listFolder(std::string_view name, NameOrigin origin) override {
    std::vector<FolderEntry> entries;
    const UINT codePage = codePageOf(origin);
    const std::optional<std::wstring> folder =
        reachesHost(name) ? wideText(name, codePage) : std::nullopt;
    if (!folder) {
      return entries;
    }
    std::wstring pattern = *folder;
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' &&
        pattern.back() != L':') {
      pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      return entries;
    }
    do {
      const std::wstring_view entryName(found.cFileName);
      if (entryName == L"." || entryName == L"..") {
        continue;
      }
      if (const std::optional<std::string> spelt = codePageText(entryName, codePage)) {
        entries.push_back({*spelt, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
  }

  // Windows keeps no state of a handle that a read could spoil for its writes.
  HostHandle openReaderOf(HostHandle handle) override { return handle; }

  Transfer readAt(HostHandle handle, std::uint64_t offset, std::span<char> buffer) override {
    const HANDLE file = win32Handle(handle);
    const FilePointerKept pointer(file);
    if (!pointer.kept()) {
      return transferFailure(0, lastError());
    }
    OVERLAPPED at = transferAt(offset);
    DWORD got = 0;
    if (ReadFile(file, buffer.data(), transferSize(buffer.size()), &got, &at)) {
      return {got, HostCause::none};
    }
    const HostError error = lastError();
    if (static_cast<DWORD>(error.systemError) == ERROR_HANDLE_EOF) {
      return {0, HostCause::none};
    }
    return transferFailure(0, error);
  }

  Transfer writeAt(HostHandle handle, std::uint64_t offset, std::span<const char> bytes) override {
    const HANDLE file = win32Handle(handle);
    const FilePointerKept pointer(file);
    if (!pointer.kept()) {
      return transferFailure(0, lastError());
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
      OVERLAPPED at = transferAt(offset + written);
      DWORD put = 0;
      if (!WriteFile(file, bytes.data() + written, transferSize(bytes.size() - written), &put,
                     &at)) {
        return transferFailure(written, lastError());
      }
      if (put == 0) {
        break;
      }
      written += put;
    }
    return {written, HostCause::none};
  }

  // The allocation of a file is whole clusters: room past its end is more than the last one.
  std::optional<FileStorage> storageOf(HostHandle handle) override {
    const auto information = standardInformation(win32Handle(handle));
    if (!information) {
      return std::nullopt;
    }
    const auto length = static_cast<std::uint64_t>(information->EndOfFile.QuadPart);
    const auto allocated = static_cast<std::uint64_t>(information->AllocationSize.QuadPart);
    return FileStorage{.length = length,
                       .allocated = allocated,
                       .roomPastTheEnd = allocated > roundedToClusters(handle, length)};
  }

  // GetDiskFreeSpaceEx gives the bytes free to this user, within a quota, as its first figure.
  HostError roomFor(const HostName& name, std::uint64_t bytes) override {
    const std::optional<std::wstring> folder = folderOfFile(name);
    if (!folder) {
      return {};
    }
    ULARGE_INTEGER freeToCaller{};
    if (!GetDiskFreeSpaceExW(folder->empty() ? nullptr : folder->c_str(), &freeToCaller, nullptr,
                             nullptr)) {
      return {};
    }
    if (freeToCaller.QuadPart >= bytes) {
      return {};
    }
    return {.cause = HostCause::mediumFull, .systemError = static_cast<int>(ERROR_DISK_FULL)};
  }

  void keepListForInterrupt(HostHandle handle) override { keptList.store(handle.value); }

  // On the console control handler's thread, while the program's own thread waits or writes a
  // line; the program's thread never writes the list meanwhile.
  void settleFilesAtInterrupt() override {
    const auto list = hostHandle(reinterpret_cast<HANDLE>(keptList.load()));
    if (const auto storage = list.value == -1 ? std::nullopt : storageOf(list);
        storage && storage->roomPastTheEnd) {
      giveBackRoom(list, storage->length);
    }
    if (keptCopy.load()) {
      DeleteFileW(keptCopyName.c_str());
    }
  }

  void keepCopyForInterrupt(const HostName& name) override {
    keptCopy.store(false);
    if (name.reachable) {
      keptCopyName = systemName(name);
      keptCopy.store(true);
    }
  }

  // The copy is shared for deletion, so that an interrupt can remove it while it is open; a
  // new file never opens a link of the name.
  OpenResult createCopyFile(const HostName& name) override {
    if (!name.reachable) {
      return {.handle = HostHandle{}, .cause = HostCause::invalidName};
    }
    const std::wstring path = systemName(name);
    if (hasPartTooLong(path)) {
      return {.handle = HostHandle{}, .cause = HostCause::nameTooLong};
    }
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return openFailure(lastError());
    }
    return {.handle = hostHandle(handle)};
  }

  // Windows clones blocks only on ReFS, through a call this host does not make.
  HostError cloneFile(HostHandle, HostHandle) override {
    return {.cause = HostCause::notSupported, .systemError = static_cast<int>(ERROR_NOT_SUPPORTED)};
  }

  // From the list's own handle, read at offsets: CopyFileEx would open the list by its name
  // again, which the share mode of the list's open refuses.
  CopyOutcome copyFileBytes(HostHandle original, HostHandle copy, std::uint64_t length) override {
    std::vector<char> piece;
    try {
      piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(copyPiece, length)));
    } catch (const std::bad_alloc&) {
      return {.error = {.cause = HostCause::noMemory}};
    }
    for (std::uint64_t done = 0; done < length;) {
      const auto wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - done));
      const Transfer got = readAt(original, done, std::span(piece).first(wanted));
      if (got.cause != HostCause::none) {
        return {.error = got.error(), .readingFailed = true};
      }
      if (got.bytes == 0) {
        break;
      }
      const Transfer put = write(copy, std::span<const char>(piece).first(got.bytes));
      if (put.bytes != got.bytes) {
        return {.error = put.cause == HostCause::none ? HostError{.cause = HostCause::mediumFull}
                                                      : put.error()};
      }
      done += got.bytes;
    }
    return {};
  }

  HostError finishCopy(HostHandle original, HostHandle copy) override {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(win32Handle(original), &information)) {
      return lastError();
    }
    if (!SetFileTime(win32Handle(copy), nullptr, nullptr, &information.ftLastWriteTime)) {
      return lastError();
    }
    if (!FlushFileBuffers(win32Handle(copy))) {
      return lastError();
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = FILE_ATTRIBUTE_READONLY;
      if (!SetFileInformationByHandle(win32Handle(copy), FileBasicInfo, &basic, sizeof basic)) {
        return lastError();
      }
    }
    return {};
  }

  HostError renameFile(const HostName& from, const HostName& to) override {
    if (!from.reachable || !to.reachable) {
      return {.cause = HostCause::invalidName};
    }
    return MoveFileExW(systemName(from).c_str(), systemName(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? HostError{}
               : lastError();
  }

  HostError removeFile(const HostName& name) override {
    if (!name.reachable) {
      return {.cause = HostCause::invalidName};
    }
    return DeleteFileW(systemName(name).c_str()) ? HostError{} : lastError();
  }

  HostError checkCreate(const HostName& name) override {
    if (!name.reachable) {
      return {.cause = HostCause::invalidName};
    }
    if (name.device) {
      return {.cause = HostCause::notAFile};
    }
    const std::wstring path = systemName(name);
    if (hasPartTooLong(path)) {
      return {.cause = HostCause::nameTooLong};
    }
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return {.cause = HostCause::exists};
    }
    const std::optional<std::wstring> folder = folderOfFile(name);
    if (!folder) {
      return {.cause = HostCause::invalidName};
    }
    const DWORD attributes = GetFileAttributesW(folder->empty() ? L"." : folder->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return {.cause = HostCause::folderNotFound,
              .systemError = static_cast<int>(ERROR_PATH_NOT_FOUND)};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return {.cause = HostCause::notAFolder, .systemError = static_cast<int>(ERROR_DIRECTORY)};
    }
    return {};
  }

  // An open for writing, closed at once, changes neither the file nor its times; it meets the
  // read-only attribute, the file's permissions, a write-protected medium and another run's
  // share mode as the update's open would.
  WriteCheck checkWriteAccess(const HostName& name) override {
    if (!name.reachable) {
      return {.refusal = {.cause = HostCause::invalidName}};
    }
    if (name.device) {
      return {.refusal = {.cause = HostCause::notAFile}};
    }
    const std::wstring path = systemName(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return {.refusal = lastError()};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return {.refusal = {.cause = HostCause::isFolder}};
    }
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return {.refusal = lastError()};
    }
    WriteCheck check;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
      check.refusal = {.cause = HostCause::notAFile};
    } else if (refusesWriter(handle, FileAccess::readWrite)) {
      check.refusal = {.cause = HostCause::readOnlyFile};
    }
    if (const auto storage = storageOf(hostHandle(handle))) {
      check.storage = *storage;
    }
    CloseHandle(handle);
    return check;
  }

  // A second open of the same file that lets nobody else write, closed at once: another run's
  // open for writing refuses it with a sharing violation.
  HostError testHoldAgainstWriters(HostHandle handle) override {
    const HANDLE reopened = ReOpenFile(win32Handle(handle), GENERIC_READ, FILE_SHARE_READ, 0);
    if (reopened == INVALID_HANDLE_VALUE) {
      return lastError();
    }
    CloseHandle(reopened);
    return {};
  }

  std::u32string nameCharacters(std::string_view name, NameOrigin origin) override {
    return codePoints(wideText(name, codePageOf(origin)).value_or(std::wstring()));
  }

  bool sameFile(HostHandle first, HostHandle second) override {
    const std::optional<FileIdentity> firstIdentity = identityOf(win32Handle(first));
    const std::optional<FileIdentity> secondIdentity = identityOf(win32Handle(second));
    return firstIdentity && secondIdentity && sameFileIdentity(*firstIdentity, *secondIdentity);
  }

  HostError close(HostHandle handle) override {
    return CloseHandle(win32Handle(handle)) ? HostError{} : lastError();
  }

  // The system's message in the user's language, as Windows' own tools show it, behind the
  // number that its documentation lists.
  std::string systemErrorText(int systemError) override {
    std::string text = "error " + std::to_string(systemError);
    std::array<char, systemMessageRoom> message{};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(systemError), 0, message.data(),
                                        static_cast<DWORD>(message.size()), nullptr);
    std::string_view words(message.data(), length);
    // The message is a sentence of its own, ended with a full stop and a line end.
    while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ' ||
                              words.back() == '.')) {
      words.remove_suffix(1);
    }
    if (!words.empty()) {
      text += ": ";
      text += words;
    }
    return text;
  }

  // The low byte of the low word is the major version, the high byte the minor one.
  OsVersion osVersion() override {
    const DWORD version = GetVersion();
    return {static_cast<int>(version & 0xFFU), static_cast<int>((version >> 8U) & 0xFFU)};
  }

  bool prepareProcess() override {
    // A process started without a standard handle reads and writes the null device there: no
    // input, and output that goes nowhere.
    for (const DWORD standard : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      const HANDLE handle = GetStdHandle(standard);
      if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        continue;
      }
      const HANDLE nullDevice =
          CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
      if (nullDevice == INVALID_HANDLE_VALUE || !SetStdHandle(standard, nullDevice)) {
        return false;
      }
    }
    return true;
  }

  [[noreturn]] void exitProcess(int status) override {
    const StandardTerminals& terminals = standardTerminals();
    if (terminals.input && terminals.output && aloneInItsConsole()) {
      closingStatus.store(status);
      awaitingClose.store(true);
      write(standardHandle(StandardStream::output), closingPrompt);
      awaitEnter(win32Handle(standardHandle(StandardStream::input)));
    }
    ExitProcess(static_cast<UINT>(status));
  }

  // A process started with Ctrl-C ignored is not sent it; the system keeps that apart.
  void catchInterrupts(InterruptHandler handler) override {
    programInterruptHandler = handler;
    interruptKeyIgnored = startedWithTheInterruptKeyIgnored();
    interruptAnswered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
  }

  // The status with which Windows ends a console program at Ctrl-C.
  [[noreturn]] void endByInterrupt(HostInterrupt) override { ExitProcess(STATUS_CONTROL_C_EXIT); }

  // The console control handler's thread ends the process once it has written its line.
  [[noreturn]] void waitForTheEnd() override {
    while (true) {
      Sleep(INFINITE);
    }
  }

  // The console control handler runs on a thread that the system makes for each event.
  bool answersInterruptsBesideTheProgram() override { return true; }

  // The visible part of the console's buffer, which may be taller than the window shows.
  WindowSize windowSize(HostHandle handle) override {
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!GetConsoleScreenBufferInfo(win32Handle(handle), &screen)) {
      return {};
    }
    const SMALL_RECT& window = screen.srWindow;
    return {.columns = static_cast<std::size_t>(window.Right - window.Left + 1),
            .rows = static_cast<std::size_t>(window.Bottom - window.Top + 1)};
  }

  std::optional<std::string> environmentVariable(std::string_view name) override {
    const std::optional<std::wstring> wideName = wideText(name, CP_UTF8);
    if (!wideName) {
      return std::nullopt;
    }
    std::wstring value(1, L'\0');
    while (true) {
      SetLastError(ERROR_SUCCESS);
      const DWORD length = GetEnvironmentVariableW(wideName->c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
      if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return std::nullopt;
      }
      if (length < value.size()) {
        value.resize(length);
        return utf8Text(value);
      }
      value.resize(length);
    }
  }

  // Windows has no pager that a console program hands its output to, as POSIX systems have
  // less: a view is printed directly.
  bool startPager(std::string_view, bool, std::span<const EnvironmentDefault>) override {
    return false;
  }

  bool endPager() override { return true; }
};

}  // namespace

Host& systemHost() {
  static Win32Host win32Host;
  return win32Host;
}

// The narrow arguments the C runtime gives are in the ANSI code page, which holds few of the
// characters a name can have; the wide command line holds them all. Shell32, which splits it, is
// loaded only for a command line with arguments, so that a start without any pays nothing.
std::vector<std::string> programArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  if (argc <= 1) {
    return arguments;
  }
  using SplitCommandLine = LPWSTR*(WINAPI*)(LPCWSTR, int*);
  const HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const FARPROC found = shell != nullptr ? GetProcAddress(shell, "CommandLineToArgvW") : nullptr;
  int count = 0;
  LPWSTR* const words =
      found != nullptr ? reinterpret_cast<SplitCommandLine>(reinterpret_cast<void (*)()>(found))(
                             GetCommandLineW(), &count)
                       : nullptr;
  if (words == nullptr) {
    for (int index = 1; index < argc; ++index) {
      const std::string_view word(argv[index]);
      arguments.push_back(utf8Text(wideText(word, CP_ACP).value_or(std::wstring())));
    }
    return arguments;
  }
  for (int index = 1; index < count; ++index) {
    arguments.push_back(utf8Text(words[index]));
  }
  LocalFree(words);
  return arguments;
}

}  // namespace migral::platform
