#pragma once

// The host layer: everything the program needs of the operating system, behind one small
// interface. Only the implementations in this folder call the system; the rest of the program
// sees handles, byte counts and host-neutral causes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace migral::platform {

// Why a host call failed, in terms the I/O layer turns into failure codes.
enum class HostCause : std::uint8_t {
  none,
  notFound,      // the name, or a directory on its way, is missing
  accessDenied,  // refused: permissions, a read-only file, a directory, a read-only medium
  exists,        // a file to be created is already there
  noHandle,      // no free handle in the process or the system
  invalid,       // the request or the name is not acceptable to the host
  noRoom,        // the medium is full
  noMemory,      // the host had no memory for the request
  notAFile,      // a device, a FIFO or a socket: nothing that holds records
  inUse,         // another process holds the file against writers
  other,
};

// An open handle of the host; its value means nothing outside this layer.
struct HostHandle {
  std::intptr_t value = -1;
  friend bool operator==(HostHandle, HostHandle) = default;
};

enum class StandardStream : std::uint8_t { input, output, error };

enum class FileAccess : std::uint8_t { readWrite, readOnly, writeOnly };

// Who else may write a file while the program has it open.
enum class FileSharing : std::uint8_t {
  anyone,         // as under DOS: no restriction
  noOtherWriter,  // others may read it; an open that would also write it gives HostCause::inUse
};

// The outcome of a read or a write: the bytes moved and, when fewer than asked, why.
struct Transfer {
  std::size_t bytes = 0;
  HostCause cause = HostCause::none;
};

struct OpenResult {
  HostHandle handle;
  HostCause cause = HostCause::none;
  std::uint64_t length = 0;  // the file's length in bytes when it was opened
  bool opened() const { return cause == HostCause::none; }
};

// How a terminal shows the bytes it is sent, as far as they can act on it.
enum class TerminalEncoding : std::uint8_t {
  // UTF-8: a character is one to four bytes; 00-1F, 7F and the C1 controls U+0080-U+009F act.
  utf8,
  // One byte a character, of which 00-1F, 7F and 80-9F act: the C locale, ISO 8859 and their like.
  singleByteIso,
  // One byte a character, of which 00-1F and 7F act: the DOS and Windows code pages of a console,
  // whose bytes 80-9F are letters.
  singleByteDos,
};

// Which standard streams a person reads at a terminal, and how each of those shows bytes. The
// console and the failure reports both go by it, so it is decided in one place, once.
struct StandardTerminals {
  bool input = false;
  std::optional<TerminalEncoding> output;  // set when standard output is a terminal
  std::optional<TerminalEncoding> error;   // set when standard error is a terminal
};

// An interrupt as the host delivers it (a signal, a console event); its value means nothing
// outside this layer.
struct HostInterrupt {
  int value = 0;
};

// The program's answer to an interrupt. It runs in a signal handler, or on a thread of its own,
// so it does only what is safe there.
using InterruptHandler = void (*)(HostInterrupt interrupt);

struct OsVersion {
  int major = 0;
  int minor = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual HostHandle standardHandle(StandardStream stream) = 0;
  virtual bool isCharacterDevice(HostHandle handle) = 0;

  // The terminal: where bytes written can act as controls, and typed input waits to be read.
  // Whether the handle is a terminal (on Windows a console), not only a character device.
  virtual bool isTerminal(HostHandle handle) = 0;
  // How the terminals of this session show bytes: on POSIX by the locale that the environment
  // names, on Windows by the console's output code page.
  virtual TerminalEncoding terminalEncoding() = 0;
  // Decided on the first call from isTerminal and terminalEncoding, then the same for the rest
  // of the host's life: a stream does not stop being a terminal halfway through a line.
  const StandardTerminals& standardTerminals();
  // Throws away what was typed at the terminal and not read yet; nothing where the handle is no
  // terminal.
  virtual void discardTypedInput(HostHandle handle) = 0;

  // One system read of up to buffer.size() bytes; 0 bytes with no cause is the end of the data.
  virtual Transfer read(HostHandle handle, std::span<char> buffer) = 0;
  // Writes the whole buffer, continuing after partial writes, until it is written or the host
  // gives a cause (or stores nothing without one).
  virtual Transfer write(HostHandle handle, std::span<const char> bytes) = 0;
  // Moves the position relative to where it is; the result is of no interest to the callers.
  virtual void seekRelative(HostHandle handle, std::int64_t distance) = 0;
  virtual HostCause seekFromStart(HostHandle handle, std::uint64_t offset) = 0;

  // File names reach the host exactly as the program holds them; this layer maps them onto the
  // host's own naming.
  virtual bool isPresent(std::string_view name) = 0;
  // Opens a present regular file without truncating it and without text translation. A device,
  // a FIFO or a socket is refused with HostCause::notAFile, and the open never waits for one.
  virtual OpenResult openPresent(std::string_view name, FileAccess access, FileSharing sharing) = 0;
  // Creates a new empty file; fails with HostCause::exists when one is there by then, and with
  // the cause of the link's end when the name is a symbolic link that leads nowhere.
  virtual OpenResult createNew(std::string_view name, FileAccess access, FileSharing sharing) = 0;
  // Cuts the file back to the length; the record-file layer takes back only what it has just
  // added, a record that did not fit whole.
  virtual HostCause truncateTo(HostHandle handle, std::uint64_t length) = 0;
  // Whether two open handles lead to the same file, whatever names opened them.
  virtual bool sameFile(HostHandle first, HostHandle second) = 0;
  virtual void close(HostHandle handle) = 0;

  virtual OsVersion osVersion() = 0;
  // Process-wide settings the program relies on, made once before anything else is opened: a
  // standard handle that is not open reads and writes the null device, so that no file the
  // program opens takes its place. False when the process cannot be made fit to run.
  [[nodiscard]] virtual bool prepareProcess() = 0;
  [[noreturn]] virtual void exitProcess(int status) = 0;

  // Interrupts: the interrupt key, a hang-up of the terminal and a request to end (POSIX SIGINT,
  // SIGHUP and SIGTERM; Windows Ctrl-C, Ctrl-Break and the closing of the console).
  // From now on each calls the handler, one at a time; those the program was started with
  // ignored (nohup, a background job) stay ignored. A handler that returns leaves the end of the
  // program to the program's own thread, which calls endByInterrupt soon after.
  virtual void catchInterrupts(InterruptHandler handler) = 0;
  // Ends the process as the interrupt would have ended it had no handler caught it, so that the
  // shell sees the interrupt (status 130 for SIGINT).
  [[noreturn]] virtual void endByInterrupt(HostInterrupt interrupt) = 0;

 private:
  std::optional<StandardTerminals> standardTerminals_;
};

// The line end of the host's own text, which its tools and scripts expect of a program's messages
// to them (help, version): LF on POSIX, CR LF on Windows. The DOS dialogue keeps CR LF everywhere.
#if defined(_WIN32)
inline constexpr std::string_view hostLineEnd = "\r\n";
#else
inline constexpr std::string_view hostLineEnd = "\n";
#endif

// The host the program talks to: the system's own, unless a test has put another in its place.
Host& host();

// The host of the machine the program runs on.
Host& systemHost();

// The seam for tests: while it lives, host() is the given host.
class ScopedHost {
 public:
  explicit ScopedHost(Host& replacement);
  ~ScopedHost();
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  Host* previous_;
};

}  // namespace migral::platform
