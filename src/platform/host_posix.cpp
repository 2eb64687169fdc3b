// The host layer on POSIX systems (Linux, macOS and the other Unix-likes). Portable POSIX only.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX declares sigaction here
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "platform/host_posix_copy.hpp"
#include "platform/host_posix_links.hpp"
#include "platform/host_posix_pager.hpp"
#include "platform/host_posix_storage.hpp"
#include "platform/letter_case.hpp"

namespace migral::platform {

namespace {

struct ErrorCause {
  int error;
  HostCause cause;
  std::string_view name;  // the error's name in errno.h, which a person can look up
};

// The system's errors that the program tells apart; every other one is HostCause::other.
constexpr std::array errorCauses = {
    ErrorCause{ENOENT, HostCause::notFound, "ENOENT"},
    ErrorCause{ENOTDIR, HostCause::notAFolder, "ENOTDIR"},
    ErrorCause{ELOOP, HostCause::linkLoop, "ELOOP"},
    ErrorCause{EISDIR, HostCause::isFolder, "EISDIR"},
    ErrorCause{EROFS, HostCause::readOnlyMedium, "EROFS"},
    ErrorCause{EACCES, HostCause::noPermission, "EACCES"},
    ErrorCause{EPERM, HostCause::noPermission, "EPERM"},
    ErrorCause{ETXTBSY, HostCause::fileBusy, "ETXTBSY"},
    ErrorCause{EBADF, HostCause::badHandle, "EBADF"},
    ErrorCause{EEXIST, HostCause::exists, "EEXIST"},
    ErrorCause{EMFILE, HostCause::noHandle, "EMFILE"},
    ErrorCause{ENFILE, HostCause::noHandle, "ENFILE"},
    ErrorCause{ENAMETOOLONG, HostCause::nameTooLong, "ENAMETOOLONG"},
    // A name that the file system cannot spell, as macOS's APFS refuses one that is not UTF-8.
    ErrorCause{EILSEQ, HostCause::invalidName, "EILSEQ"},
    ErrorCause{EINVAL, HostCause::invalidRequest, "EINVAL"},
    ErrorCause{ENOSPC, HostCause::mediumFull, "ENOSPC"},
    ErrorCause{EDQUOT, HostCause::quotaExceeded, "EDQUOT"},
    ErrorCause{EFBIG, HostCause::fileTooLarge, "EFBIG"},
    ErrorCause{ENOMEM, HostCause::noMemory, "ENOMEM"},
    // A FIFO with nobody at its other end, a socket, a device that is not there.
    ErrorCause{ENXIO, HostCause::notAFile, "ENXIO"},
    ErrorCause{ENODEV, HostCause::notAFile, "ENODEV"},
    // EOPNOTSUPP is ENOTSUP on Linux, and another number on macOS and the BSDs.
    ErrorCause{ENOTSUP, HostCause::notSupported, "ENOTSUP"},
    ErrorCause{EOPNOTSUPP, HostCause::notSupported, "EOPNOTSUPP"},
    ErrorCause{ENOSYS, HostCause::notSupported, "ENOSYS"},
    ErrorCause{EIO, HostCause::ioError, "EIO"},
    // A pipe whose reader has ended; the program ignores SIGPIPE, so the write gives this.
    ErrorCause{EPIPE, HostCause::readerGone, "EPIPE"},
};

const ErrorCause* entryOf(int error) {
  const auto* const found =
      std::find_if(errorCauses.begin(), errorCauses.end(),
                   [error](const ErrorCause& entry) { return entry.error == error; });
  return found != errorCauses.end() ? found : nullptr;
}

HostCause causeOf(int error) {
  const ErrorCause* const entry = entryOf(error);
  return entry != nullptr ? entry->cause : HostCause::other;
}

HostError errorOf(int error) {
  return {.cause = causeOf(error), .systemError = error};
}

// The failure of the system call that has just set errno.
HostError lastError() {
  return errorOf(errno);
}

OpenResult openFailure() {
  const HostError error = lastError();
  return {.handle = HostHandle{}, .cause = error.cause, .systemError = error.systemError};
}

Transfer transferFailure(std::size_t bytes) {
  const HostError error = lastError();
  return {.bytes = bytes, .cause = error.cause, .systemError = error.systemError};
}

int descriptorOf(HostHandle handle) {
  return static_cast<int>(handle.value);
}

// The program's names are DOS names: "\" separates their components.
std::string hostPath(std::string_view name) {
  std::string path(name);
  for (char& character : path) {
    if (character == '\\') {
      character = '/';
    }
  }
  return path;
}

// A name with a NUL byte would be cut short by every system call; it names nothing.
bool reachesHost(std::string_view name) {
  return name.find('\0') == std::string_view::npos;
}

bool entryPresent(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// The entry of the directory that matches the component ignoring letter case, the first in
// byte order of the names where several do; the component as it stands where none does.
std::string entryIgnoringCase(const std::string& directory, std::string_view component) {
  DIR* const listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) {
    return std::string(component);
  }
  std::string match;
  while (const dirent* const entry = ::readdir(listing)) {
    const std::string_view entryName(entry->d_name);
    if (sameIgnoringCase(entryName, component) && (match.empty() || entryName < match)) {
      match = entryName;
    }
  }
  ::closedir(listing);
  return match.empty() ? std::string(component) : match;
}

// BBS files copied from DOS disks come in either letter case, and the operator types their
// names in either. Each component that is not present with its exact spelling takes the
// spelling of an entry of its directory that matches ignoring case. So a file to be created
// keeps its name as typed only where no such entry is there, and otherwise meets the file that
// has its name.
std::string resolvedPath(std::string_view name) {
  const std::string path = hostPath(name);
  std::string resolved;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('/', start);
    const bool last = end == std::string::npos;
    const std::string component = path.substr(start, last ? std::string::npos : end - start);
    if (!component.empty() && !entryPresent(resolved + component)) {
      resolved += entryIgnoringCase(resolved, component);
    } else {
      resolved += component;
    }
    if (last) {
      return resolved;
    }
    resolved += '/';
    start = end + 1;
  }
}

int openFlags(FileAccess access) {
  switch (access) {
    case FileAccess::readWrite:
      return O_RDWR;
    case FileAccess::readOnly:
      return O_RDONLY;
    case FileAccess::writeOnly:
      return O_WRONLY;
  }
  return O_RDONLY;
}

// A file that O_CREAT makes gets the mode less the process's file mask.
OpenResult openDescriptor(const std::string& path, int flags, mode_t mode = 0666) {
  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC, mode);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    return openFailure();
  }
  return {.handle = HostHandle{descriptor}};
}

// Only a regular file holds records: a device or a FIFO gives data without end, or waits for a
// writer that never comes. A directory is refused as DOS refuses it, as access denied.
HostCause refusalOfKind(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) {
    return HostCause::isFolder;
  }
  return S_ISREG(status.st_mode) ? HostCause::none : HostCause::notAFile;
}

// DOS refuses a file with the read-only attribute to a writer, whoever asks. The owner write
// bit stands in for that attribute here; root would otherwise be let through.
HostCause refusalOfAccess(const struct stat& status, FileAccess access) {
  const bool wantsWrite = access != FileAccess::readOnly;
  return wantsWrite && (status.st_mode & S_IWUSR) == 0 ? HostCause::readOnlyFile : HostCause::none;
}

// A refusal of the program's own, for a cause the system did not give as an error.
OpenResult refused(int descriptor, HostCause cause) {
  ::close(descriptor);
  return {.handle = HostHandle{}, .cause = cause};
}

// A refusal for the error of the system call that has just failed.
OpenResult refusedForError(int descriptor) {
  const OpenResult failure = openFailure();
  ::close(descriptor);
  return failure;
}

// A stream that a parent left non-blocking (a pipe, a terminal) has no data yet, or no room: the
// program waits until it is ready, as it would have on a blocking one.
bool waitedUntilReady(int descriptor, short readiness) {
  if (errno != EAGAIN && errno != EWOULDBLOCK) {
    return false;
  }
  pollfd watched{.fd = descriptor, .events = readiness, .revents = 0};
  while (::poll(&watched, 1, -1) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// The folder that holds the path: what comes before its last "/", the root for "/NAME", and the
// current folder for a name without a folder in front.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the way to the end of a name stopped before anything was opened: at a link that is not
// followed, at what may not be opened, or at the system's error.
OpenResult failureAtTheEnd(const posix_links::NameEnd& end) {
  if (end.otherUsersLink) {
    return {.handle = HostHandle{},
            .cause = HostCause::otherUsersLink,
            .linkOwner = *end.otherUsersLink};
  }
  if (end.refusedUnopened) {
    return {.handle = HostHandle{}, .cause = refusalOfKind(end.status)};
  }
  const HostError error = errorOf(end.error);
  return {.handle = HostHandle{}, .cause = error.cause, .systemError = error.systemError};
}

bool notARegularFile(const struct stat& status) {
  return refusalOfKind(status) != HostCause::none;
}

// A name that O_EXCL finds present is a file that appeared since the presence test, unless it
// is a symbolic link that is not followed, or that leads nowhere or into a loop: then nothing is
// there to be created.
OpenResult failureOfPresentName(const std::string& path, const OpenResult& exists) {
  const posix_links::NameEnd end = posix_links::lookAtTheEnd(path);
  if (end.otherUsersLink) {
    return failureAtTheEnd(end);
  }
  if (end.error == ENOENT) {
    return {.handle = HostHandle{}, .cause = HostCause::linkLeadsNowhere, .systemError = ENOENT};
  }
  if (end.error == ELOOP) {
    return failureAtTheEnd(end);
  }
  return exists;
}

// The variables that name the locale of the character set, the first one set deciding, as
// setlocale takes them.
constexpr std::array<const char*, 3> characterSetVariables = {"LC_ALL", "LC_CTYPE", "LANG"};

// A locale is language[_territory][.codeset][@modifier], or on macOS the codeset alone
// (LC_CTYPE=UTF-8); systems spell the codeset of UTF-8 either way, in either case.
bool namesUtf8(std::string_view locale) {
  const std::string_view name = locale.substr(0, locale.find('@'));
  const std::size_t dot = name.find('.');
  const std::string_view codeset = dot == std::string_view::npos ? name : name.substr(dot + 1);
  return sameIgnoringCase(codeset, "UTF-8") || sameIgnoringCase(codeset, "UTF8");
}

std::string_view characterSetLocale() {
  for (const char* const variable : characterSetVariables) {
    const char* const value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return value;
    }
  }
  return {};
}

constexpr std::array<int, 3> interruptSignals = {SIGINT, SIGHUP, SIGTERM};

// The terminal's modes as the program found them, and the descriptor they belong to (-1 until
// they are kept); a signal handler reads them, so they are set before any line is edited. The
// descriptor is an atomic, so that neither the compiler nor the processor makes it known to the
// handler before the modes it stands for.
termios keptModes{};
std::atomic<int> keptModesTerminal{-1};

// Set once, before the first signal handler is installed.
InterruptHandler programInterruptHandler = nullptr;

// The list whose room past its end an interrupt gives back; -1 while there is none.
std::atomic<int> keptList{-1};

// The copy of a list that an interrupt removes, while keptCopy is set; the handler reads the path
// only then. A volatile flag could be stored before the path's bytes are; an atomic's store is
// not moved before the writes in front of it.
std::string keptCopyPath;
std::atomic<bool> keptCopy{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

// A copy of a list holds the list's bytes before finishCopy gives it the list's bits: no one but
// the owner may open it meanwhile, whatever the list lets others do.
constexpr mode_t ownerOnlyMode = 0600;

// st_blocks counts in these, whatever the file system's own block.
constexpr std::uint64_t statBlockUnit = 512;

// A file holds room past its end when its blocks are more than its length takes, rounded up to
// whole blocks of its file system. Holes only make the blocks fewer. Only fstat's figures, so that
// a signal handler can ask too.
bool holdsRoomPastTheEnd(const struct stat& status) {
  const auto length = static_cast<std::uint64_t>(status.st_size);
  const auto block = static_cast<std::uint64_t>(status.st_blksize > 0 ? status.st_blksize : 1);
  const std::uint64_t wholeBlocks = (length + block - 1) / block * block;
  return static_cast<std::uint64_t>(status.st_blocks) * statBlockUnit > wholeBlocks;
}

FileStorage storageIn(const struct stat& status) {
  return {
      .length = static_cast<std::uint64_t>(status.st_size),
      .allocated = static_cast<std::uint64_t>(status.st_blocks) * statBlockUnit,
      .roomPastTheEnd = holdsRoomPastTheEnd(status),
  };
}

void onInterruptSignal(int signal) {
  programInterruptHandler(HostInterrupt{signal});
}

bool startedIgnored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// A write goes on after the part the first system write took (its result given), until every
// byte is written or the system gives a cause (or takes nothing without one).
[[gnu::noinline]] Transfer writeOn(int descriptor, std::span<const char> bytes, ssize_t put) {
  std::size_t written = 0;
  while (true) {
    if (put < 0) {
      if (errno != EINTR && !waitedUntilReady(descriptor, POLLOUT)) {
        return transferFailure(written);
      }
    } else if (put == 0) {
      return {written, HostCause::none};
    } else {
      written += static_cast<std::size_t>(put);
    }
    if (written == bytes.size()) {
      return {written, HostCause::none};
    }
    put = ::write(descriptor, bytes.data() + written, bytes.size() - written);
  }
}

// A lock that another process's lock keeps out is another run's hold: the program never waits
// for it.
HostError lockWithoutWaiting(int descriptor, int operation) {
  int locked = -1;
  do {
    locked = ::flock(descriptor, operation | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) {
    return {};
  }
  if (errno == EWOULDBLOCK) {
    return {.cause = HostCause::heldByAnotherRun, .systemError = errno};
  }
  return lastError();
}

class PosixHost final : public Host {
 public:
  HostHandle standardHandle(StandardStream stream) override {
    switch (stream) {
      case StandardStream::input:
        return HostHandle{STDIN_FILENO};
      case StandardStream::output:
        return HostHandle{STDOUT_FILENO};
      case StandardStream::error:
        return HostHandle{STDERR_FILENO};
    }
    return HostHandle{};
  }

  bool isCharacterDevice(HostHandle handle) override {
    struct stat status {};
    return ::fstat(descriptorOf(handle), &status) == 0 && S_ISCHR(status.st_mode);
  }

  bool isTerminal(HostHandle handle) override { return ::isatty(descriptorOf(handle)) == 1; }

  TerminalEncoding terminalEncoding() override {
    return namesUtf8(characterSetLocale()) ? TerminalEncoding::utf8
                                           : TerminalEncoding::singleByteIso;
  }

  void discardTypedInput(HostHandle handle) override { ::tcflush(descriptorOf(handle), TCIFLUSH); }

  void keepTerminalModes(HostHandle handle) override {
    const int descriptor = descriptorOf(handle);
    termios modes{};
    if (::tcgetattr(descriptor, &modes) == 0) {
      // Modes kept before are not the handler's while they are written over.
      keptModesTerminal.store(-1);
      keptModes = modes;
      keptModesTerminal.store(descriptor);
    }
  }

  // tcsetattr is safe in a signal handler; TCSANOW, since output that cannot drain (the terminal
  // stopped with Ctrl-S) must not hold up the end of the program.
  void restoreTerminalModes() override {
    if (const int terminal = keptModesTerminal.load(); terminal >= 0) {
      ::tcsetattr(terminal, TCSANOW, &keptModes);
    }
  }

  Transfer read(HostHandle handle, std::span<char> buffer) override {
    while (true) {
      const ssize_t got = ::read(descriptorOf(handle), buffer.data(), buffer.size());
      if (got >= 0) {
        return {static_cast<std::size_t>(got), HostCause::none};
      }
      if (errno != EINTR && !waitedUntilReady(descriptorOf(handle), POLLIN)) {
        return transferFailure(0);
      }
    }
  }

  // Nearly every write takes all its bytes at once; the rest of a partial one, an interrupted
  // one and one that must wait are left to a function of their own.
  Transfer write(HostHandle handle, std::span<const char> bytes) override {
    const ssize_t put = ::write(descriptorOf(handle), bytes.data(), bytes.size());
    if (put == static_cast<ssize_t>(bytes.size())) {
      return {bytes.size(), HostCause::none};
    }
    return writeOn(descriptorOf(handle), bytes, put);
  }

  void seekRelative(HostHandle handle, std::int64_t distance) override {
    ::lseek(descriptorOf(handle), static_cast<off_t>(distance), SEEK_CUR);
  }

  HostError seekFromStart(HostHandle handle, std::uint64_t offset) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return {.cause = HostCause::invalidRequest};
    }
    if (::lseek(descriptorOf(handle), static_cast<off_t>(offset), SEEK_SET) < 0) {
      return lastError();
    }
    return {};
  }

  // The bytes of a name are the name, wherever they came from. A folder is any folder the
  // system finds, as the folders in front of a file are; a link of another user at the end of
  // the name is there, wherever it leads, and its open is refused.
  HostName resolveName(std::string_view name, NameOrigin /*origin*/) override {
    if (!reachesHost(name)) {
      return {};
    }
    HostName resolved{.path = resolvedPath(name), .reachable = true};
    struct stat status {};
    resolved.folder = ::stat(resolved.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    const posix_links::NameEnd end = posix_links::lookAtTheEnd(resolved.path);
    resolved.present = end.found() || end.otherUsersLink.has_value();
    if (!resolved.present) {
      resolved.absence = errorOf(end.error);
    }
    return resolved;
  }

  // The kind of file is known before the open, so that no device is opened at all, and checked
  // again on the open file; the open does not wait, should the name have become a FIFO since.
  // Others are kept from writing by lockAgainstWriters; the open itself shares the file. Only the
  // user's own links and root's are followed to the file.
  OpenResult openPresent(const HostName& name, FileAccess access, FileSharing) override {
    if (!name.reachable) {
      return {.handle = HostHandle{}, .cause = HostCause::invalidName};
    }
    const posix_links::NameEnd end = posix_links::openTheEnd(
        name.path, openFlags(access) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, notARegularFile);
    // A user other than root is refused the write of a file without its owner write bit by the
    // system already: that refusal is the read-only attribute's all the same, as for root.
    if (end.descriptor < 0 && end.error == EACCES &&
        refusalOfAccess(end.status, access) == HostCause::readOnlyFile) {
      return {.handle = HostHandle{}, .cause = HostCause::readOnlyFile};
    }
    if (end.descriptor < 0) {
      return failureAtTheEnd(end);
    }
    const int descriptor = end.descriptor;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
      return refusedForError(descriptor);
    }
    for (const HostCause refusal : {refusalOfKind(status), refusalOfAccess(status, access)}) {
      if (refusal != HostCause::none) {
        return refused(descriptor, refusal);
      }
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return refusedForError(descriptor);
    }
    return {.handle = HostHandle{descriptor}, .length = static_cast<std::uint64_t>(status.st_size)};
  }

  // The file is new, made by this open: whatever mode the process's file mask gave it, it is
  // the program's to write.
  OpenResult createNew(const HostName& name, FileAccess access, FileSharing) override {
    if (!name.reachable) {
      return {.handle = HostHandle{}, .cause = HostCause::invalidName};
    }
    const std::string& path = name.path;
    OpenResult created = openDescriptor(path, O_CREAT | O_EXCL | openFlags(access));
    if (created.cause == HostCause::exists) {
      return failureOfPresentName(path, created);
    }
    if (created.cause == HostCause::notFound) {
      // Nothing was there to open: what is missing is a folder on the way.
      created.cause = HostCause::folderNotFound;
    }
    return created;
  }

  // An exclusive lock, which every run takes on its list: a second run that wrote the same list
  // would interleave its records with ours.
  HostError lockAgainstWriters(HostHandle handle) override {
    return lockWithoutWaiting(descriptorOf(handle), LOCK_EX);
  }

  HostError reserveRoom(HostHandle handle, std::uint64_t length) override {
    const int error = posix_storage::reserveRoom(descriptorOf(handle), length);
    return error == 0 ? HostError{} : errorOf(error);
  }

  // Cut back to the length it has, a file gives back the blocks it holds past its end.
  HostError giveBackRoom(HostHandle handle, std::uint64_t length) override {
    return truncateTo(handle, length);
  }

  HostError flushToDisk(HostHandle handle) override {
    const int error = posix_storage::flushFile(descriptorOf(handle));
    return error == 0 ? HostError{} : errorOf(error);
  }

  HostError flushFolderOf(const HostName& name) override {
    const std::string folder = folderOf(name.path);
    const OpenResult opened = openDescriptor(folder, O_RDONLY | O_DIRECTORY);
    if (!opened.opened()) {
      return opened.error();
    }
    const int descriptor = descriptorOf(opened.handle);
    const int error = posix_storage::flushFolder(descriptor);
    ::close(descriptor);
    return error == 0 ? HostError{} : errorOf(error);
  }

  HostError truncateTo(HostHandle handle, std::uint64_t length) override {
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return {.cause = HostCause::invalidRequest};
    }
    int result = -1;
    do {
      result = ::ftruncate(descriptorOf(handle), static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    return result == 0 ? HostError{} : lastError();
  }

  std::vector<FolderEntry> listFolder(std::string_view name, NameOrigin /*origin*/) override {
    std::vector<FolderEntry> entries;
    if (!reachesHost(name)) {
      return entries;
    }
    const std::string path = resolvedPath(name);
    DIR* const listing = ::opendir(path.empty() ? "." : path.c_str());
    if (listing == nullptr) {
      return entries;
    }
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + '/';
    while (const dirent* const entry = ::readdir(listing)) {
      const std::string_view entryName(entry->d_name);
      if (entryName == "." || entryName == "..") {
        continue;
      }
      struct stat status {};
      const std::string entryPath = prefix + std::string(entryName);
      const bool isFolder = ::stat(entryPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
      entries.push_back({std::string(entryName), isFolder});
    }
    ::closedir(listing);
    return entries;
  }

  // Linux opens the file that a descriptor has open anew through /proc, without its name; a
  // system without that (macOS, the BSDs without their fdescfs) reads through the descriptor
  // itself.
  HostHandle openReaderOf(HostHandle handle) override {
    const std::string path = "/proc/self/fd/" + std::to_string(descriptorOf(handle));
    const OpenResult reader = openDescriptor(path, O_RDONLY);
    if (!reader.opened()) {
      return handle;
    }
    if (!sameFile(handle, reader.handle)) {
      ::close(descriptorOf(reader.handle));
      return handle;
    }
    return reader.handle;
  }

  Transfer readAt(HostHandle handle, std::uint64_t offset, std::span<char> buffer) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return {0, HostCause::invalidRequest};
    }
    while (true) {
      const ssize_t got =
          ::pread(descriptorOf(handle), buffer.data(), buffer.size(), static_cast<off_t>(offset));
      if (got >= 0) {
        return {static_cast<std::size_t>(got), HostCause::none};
      }
      if (errno != EINTR) {
        return transferFailure(0);
      }
    }
  }

  Transfer writeAt(HostHandle handle, std::uint64_t offset, std::span<const char> bytes) override {
    std::size_t written = 0;
    while (written < bytes.size()) {
      if (offset + written > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return {written, HostCause::invalidRequest};
      }
      const ssize_t put = ::pwrite(descriptorOf(handle), bytes.data() + written,
                                   bytes.size() - written, static_cast<off_t>(offset + written));
      if (put < 0) {
        if (errno == EINTR) {
          continue;
        }
        return transferFailure(written);
      }
      if (put == 0) {
        break;
      }
      written += static_cast<std::size_t>(put);
    }
    return {written, HostCause::none};
  }

  std::optional<FileStorage> storageOf(HostHandle handle) override {
    struct stat status {};
    if (::fstat(descriptorOf(handle), &status) != 0) {
      return std::nullopt;
    }
    return storageIn(status);
  }

  // f_bavail leaves out the blocks the file system keeps for root: root is given no more room
  // than anyone else, so that the board's other programs still find some. A file system that
  // tells no size at all (a FUSE volume without statfs gives zeros) tells nothing of its room.
  HostError roomFor(const HostName& name, std::uint64_t bytes) override {
    if (!name.reachable) {
      return {};
    }
    const std::string place = name.present ? name.path : folderOf(name.path);
    struct statvfs medium {};
    int result = -1;
    do {
      result = ::statvfs(place.c_str(), &medium);
    } while (result != 0 && errno == EINTR);
    if (result != 0 || medium.f_blocks == 0) {
      return {};
    }
    const auto free =
        static_cast<std::uint64_t>(medium.f_bavail) * static_cast<std::uint64_t>(medium.f_frsize);
    return free < bytes ? errorOf(ENOSPC) : HostError{};
  }

  void keepListForInterrupt(HostHandle handle) override { keptList.store(descriptorOf(handle)); }

  void keepCopyForInterrupt(const HostName& name) override {
    keptCopy.store(false);
    if (name.reachable) {
      keptCopyPath = name.path;
      keptCopy.store(true);
    }
  }

  // fstat, ftruncate and unlink are safe in a signal handler. A cut to the length the file has
  // gives back the blocks past its end and changes nothing else but its times, so a list that
  // holds no such room is left alone.
  void settleFilesAtInterrupt() override {
    const int list = keptList.load();
    struct stat status {};
    if (list >= 0 && ::fstat(list, &status) == 0 && holdsRoomPastTheEnd(status)) {
      ::ftruncate(list, status.st_size);
    }
    if (keptCopy.load()) {
      ::unlink(keptCopyPath.c_str());
    }
  }

  // O_EXCL makes the file new, and never through a link: with O_CREAT it fails on a link of the
  // name, wherever the link leads, so O_NOFOLLOW would add nothing. No permission but the
  // owner's until the copy is whole.
  OpenResult createCopyFile(const HostName& name) override {
    if (!name.reachable) {
      return {.handle = HostHandle{}, .cause = HostCause::invalidName};
    }
    OpenResult created = openDescriptor(name.path, O_WRONLY | O_CREAT | O_EXCL, ownerOnlyMode);
    if (created.cause == HostCause::notFound) {
      created.cause = HostCause::folderNotFound;
    }
    return created;
  }

  HostError cloneFile(HostHandle original, HostHandle copy) override {
    const int error = posix_copy::cloneFile(descriptorOf(original), descriptorOf(copy));
    return error == 0 ? HostError{} : errorOf(error);
  }

  CopyOutcome copyFileBytes(HostHandle original, HostHandle copy, std::uint64_t length) override {
    const posix_copy::Copied copied =
        posix_copy::copyBytes(descriptorOf(original), descriptorOf(copy), length);
    return {.error = copied.error == 0 ? HostError{} : errorOf(copied.error),
            .readingFailed = copied.readingFailed};
  }

  // The access time is the copy's own; the modification time is the original's, as a backup
  // shows when its bytes were written.
  HostError finishCopy(HostHandle original, HostHandle copy) override {
    struct stat status {};
    if (::fstat(descriptorOf(original), &status) != 0) {
      return lastError();
    }
    if (::fchmod(descriptorOf(copy), status.st_mode & 07777) != 0) {
      return lastError();
    }
#if defined(__APPLE__)
    const timespec modified = status.st_mtimespec;
#else
    const timespec modified = status.st_mtim;
#endif
    const std::array<timespec, 2> times = {timespec{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, modified};
    if (::futimens(descriptorOf(copy), times.data()) != 0) {
      return lastError();
    }
    const int error = posix_storage::flushFile(descriptorOf(copy));
    return error == 0 ? HostError{} : errorOf(error);
  }

  HostError renameFile(const HostName& from, const HostName& to) override {
    if (!from.reachable || !to.reachable) {
      return {.cause = HostCause::invalidName};
    }
    return ::rename(from.path.c_str(), to.path.c_str()) == 0 ? HostError{} : lastError();
  }

  HostError removeFile(const HostName& name) override {
    if (!name.reachable) {
      return {.cause = HostCause::invalidName};
    }
    return ::unlink(name.path.c_str()) == 0 ? HostError{} : lastError();
  }

  // As the create would find it: a name that is there (a link to nothing or into a loop among
  // them), a folder on the way missing or a file, a folder this user may not add to. Root may add
  // to any folder but on a read-only medium, and so it is told.
  HostError checkCreate(const HostName& name) override {
    if (!name.reachable) {
      return {.cause = HostCause::invalidName};
    }
    struct stat status {};
    if (::lstat(name.path.c_str(), &status) == 0) {
      return failureOfPresentName(name.path,
                                  OpenResult{.handle = HostHandle{}, .cause = HostCause::exists})
          .error();
    }
    // Only a name that is not there, or a file where a folder should be, leaves the folder to be
    // asked; the create fails as the look did for anything else (a part too long for the system).
    if (errno != ENOENT && errno != ENOTDIR) {
      return lastError();
    }
    const std::string folder = folderOf(name.path);
    if (::stat(folder.c_str(), &status) != 0) {
      const HostError error = lastError();
      return error.cause == HostCause::notFound
                 ? HostError{.cause = HostCause::folderNotFound, .systemError = ENOENT}
                 : error;
    }
    if (!S_ISDIR(status.st_mode)) {
      return {.cause = HostCause::notAFolder, .systemError = ENOTDIR};
    }
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return lastError();
    }
    return {};
  }

  // The way to the file, the kind of file and the read-only rule, as openPresent applies them,
  // then the system's own answer for this user.
  WriteCheck checkWriteAccess(const HostName& name) override {
    if (!name.reachable) {
      return {.refusal = {.cause = HostCause::invalidName}};
    }
    const posix_links::NameEnd end = posix_links::lookAtTheEnd(name.path);
    if (!end.found()) {
      return {.refusal = failureAtTheEnd(end).error()};
    }
    const struct stat& status = end.status;
    WriteCheck check{.storage = storageIn(status)};
    for (const HostCause refusal :
         {refusalOfKind(status), refusalOfAccess(status, FileAccess::readWrite)}) {
      if (refusal != HostCause::none) {
        check.refusal = {.cause = refusal};
        return check;
      }
    }
    if (::faccessat(AT_FDCWD, name.path.c_str(), W_OK, AT_EACCESS) != 0) {
      check.refusal = lastError();
    }
    return check;
  }

  // A shared lock conflicts with the exclusive one a run holds, and with nothing else.
  HostError testHoldAgainstWriters(HostHandle handle) override {
    const HostError held = lockWithoutWaiting(descriptorOf(handle), LOCK_SH);
    if (held.cause == HostCause::none) {
      ::flock(descriptorOf(handle), LOCK_UN);
    }
    return held;
  }

  bool sameFile(HostHandle first, HostHandle second) override {
    struct stat firstStatus {};
    struct stat secondStatus {};
    return ::fstat(descriptorOf(first), &firstStatus) == 0 &&
           ::fstat(descriptorOf(second), &secondStatus) == 0 &&
           firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
  }

  // A close that a signal breaks off has closed the descriptor all the same on Linux, and may
  // not be tried again there; what the file system owed is known from the flush before it.
  HostError close(HostHandle handle) override {
    if (::close(descriptorOf(handle)) == 0 || errno == EINTR) {
      return {};
    }
    return lastError();
  }

  // The program never sets a locale, so the message is the C library's own, in English.
  std::string systemErrorText(int systemError) override {
    const ErrorCause* const entry = entryOf(systemError);
    std::string text =
        entry != nullptr ? std::string(entry->name) : "error " + std::to_string(systemError);
    text += ": ";
    text += std::strerror(systemError);
    return text;
  }

  std::u32string nameCharacters(std::string_view name, NameOrigin /*origin*/) override {
    std::u32string characters;
    for (const char byte : name) {
      characters.push_back(static_cast<unsigned char>(byte));
    }
    return characters;
  }

  // Every POSIX system offers what the program asks of MS-DOS 2.0: handles and directories.
  OsVersion osVersion() override {
    return {2, 0};
  }

  bool prepareProcess() override {
    // A descriptor from 0 to 2 that the program was started without would be the next one an
    // open gives out: the list opened as standard error would take the failure reports, and
    // standard output's lines would go into the source. Each gets the null device instead, in
    // order, so each open lands on the lowest one that is free, the one being filled.
    constexpr std::array<int, 3> standardDescriptors = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    for (const int standard : standardDescriptors) {
      if (::fcntl(standard, F_GETFD) >= 0 || errno != EBADF) {
        continue;
      }
      const int opened = ::open("/dev/null", standard == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (opened != standard) {
        return false;
      }
    }
    // A reader of standard output that goes away must not end the program: the conversion goes
    // on, and the lost console output is a shortfall the console ignores.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    return true;
  }

  [[noreturn]] void exitProcess(int status) override {
    ::_exit(status);
  }

  // While the handler runs, the other interrupts wait: one answer at a time. A system call that
  // a handler returning leaves goes on as if nothing had come.
  void catchInterrupts(InterruptHandler handler) override {
    programInterruptHandler = handler;
    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : interruptSignals) {
      sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : interruptSignals) {
      if (!startedIgnored(signal)) {
        ::sigaction(signal, &action, nullptr);
      }
    }
  }

  // Inside the handler the signal is blocked until the handler returns, which this one never
  // does; unblocked, with its default action back, the signal ends the process at once.
  [[noreturn]] void endByInterrupt(HostInterrupt interrupt) override {
    const int signal = interrupt.value;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signal);
    ::sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // the status a shell gives a process ended by the signal
  }

  // A handler that ends the program never returns to the thread it interrupted, so nothing here
  // waits for one; should it be asked to, it waits for a signal that ends the process.
  [[noreturn]] void waitForTheEnd() override {
    while (true) {
      ::pause();
    }
  }

  WindowSize windowSize(HostHandle handle) override {
    return posix_pager::windowSize(descriptorOf(handle));
  }

  std::optional<std::string> environmentVariable(std::string_view name) override {
    const char* const value = std::getenv(std::string(name).c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }

  bool startPager(std::string_view command, bool throughShell,
                  std::span<const EnvironmentDefault> defaults) override {
    return posix_pager::startPager(command, throughShell, defaults);
  }

  bool endPager() override {
    return posix_pager::endPager();
  }
};

// At namespace scope rather than inside systemHost: the host is reached several times per user,
// and a function-local static would be checked for its construction on every call.
PosixHost posixHost;

}  // namespace

Host& systemHost() {
  return posixHost;
}

std::vector<std::string> programArguments(int argc, char** argv) {
  // The first word is the program's own name, when the system gives one at all.
  const std::span<char*> words(argv, static_cast<std::size_t>(argc));
  return {words.begin() + (words.empty() ? 0 : 1), words.end()};
}

}  // namespace migral::platform
