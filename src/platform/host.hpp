#pragma once

// The host layer: everything the program needs of the operating system, behind one small
// interface. Only the implementations in this folder call the system; the rest of the program
// sees handles, byte counts and host-neutral causes.

#include <cstddef>
#include <cstdint>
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
  other,
};

// An open handle of the host; its value means nothing outside this layer.
struct HostHandle {
  std::intptr_t value = -1;
  friend bool operator==(HostHandle, HostHandle) = default;
};

enum class StandardStream : std::uint8_t { input, output, error };

enum class FileAccess : std::uint8_t { readWrite, readOnly, writeOnly };

// The outcome of a read or a write: the bytes moved and, when fewer than asked, why.
struct Transfer {
  std::size_t bytes = 0;
  HostCause cause = HostCause::none;
};

struct OpenResult {
  HostHandle handle;
  HostCause cause = HostCause::none;
  bool opened() const { return cause == HostCause::none; }
};

struct OsVersion {
  int major = 0;
  int minor = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual HostHandle standardHandle(StandardStream stream) = 0;
  virtual bool isCharacterDevice(HostHandle handle) = 0;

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
  // Opens a present file without truncating it and without text translation.
  virtual OpenResult openPresent(std::string_view name, FileAccess access) = 0;
  // Creates a new empty file; fails with HostCause::exists when one is there by then.
  virtual OpenResult createNew(std::string_view name, FileAccess access) = 0;
  // Whether two open handles lead to the same file, whatever names opened them.
  virtual bool sameFile(HostHandle first, HostHandle second) = 0;
  virtual void close(HostHandle handle) = 0;

  virtual OsVersion osVersion() = 0;
  // Process-wide settings the program relies on, made once before anything else.
  virtual void prepareProcess() = 0;
  [[noreturn]] virtual void exitProcess(int status) = 0;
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
