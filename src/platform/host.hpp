#pragma once

// The host layer: everything the program needs of the operating system, behind one small
// interface. Only the implementations in this folder call the system; the rest of the program
// sees handles, byte counts and host-neutral causes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/name_origin.hpp"

namespace migral::platform {

// Why a host call failed, as finely as the host tells it: the I/O layer turns each cause into a
// failure code (io/failure_map.hpp), and a person at a terminal is told the cause in words.
enum class HostCause : std::uint8_t {
  none,
  notFound,          // the file is not there
  folderNotFound,    // a folder on the way to it is not there
  notAFolder,        // a name on the way to it is a file, not a folder
  linkLeadsNowhere,  // a symbolic link whose target is not there
  linkLoop,          // symbolic links that lead round in a loop
  otherUsersLink,    // a symbolic link that is neither the user's nor root's, never followed
  isFolder,          // a folder where a file was expected
  readOnlyFile,      // the file has the read-only attribute
  readOnlyMedium,    // the medium or file system may not be written
  noPermission,      // the user may not open or change it
  fileBusy,          // the system uses the file and lets nobody write it (a running program)
  badHandle,         // the handle is not open for this transfer (output opened for reading)
  exists,            // a file to be created is already there
  noHandle,          // no free handle in the process or the system
  nameTooLong,       // the name, or a part of it, is longer than the host takes
  invalidName,       // the host cannot spell the name (a zero byte, a byte sequence it refuses)
  invalidRequest,    // the host does not take the request as it was made
  mediumFull,        // no room left on the medium
  quotaExceeded,     // the user's share of the medium is used up
  fileTooLarge,      // the file would grow past the largest the host allows
  noMemory,          // the host had no memory for the request
  notAFile,          // a device, a FIFO or a socket: nothing that holds records
  noEnd,             // a file of length 0 that reads on, as those of /proc do: no end to read to
  heldByAnotherRun,  // another process holds the file against writers
  notSupported,      // the host or its file system does not offer the call
  ioError,           // the medium or the device failed
  readerGone,        // nobody reads the pipe any more: its reader has ended (a pager that was quit)
  other,
};

// A failure as the host gave it: its cause, and the host's own error number (errno on POSIX,
// GetLastError on Windows; 0 where the host gave none), kept so that words can name it.
struct HostError {
  HostCause cause = HostCause::none;
  int systemError = 0;
  // For HostCause::otherUsersLink, the number of the user the link belongs to.
  std::uint32_t linkOwner = 0;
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
  int systemError = 0;
  HostError error() const { return {cause, systemError}; }
};

struct OpenResult {
  HostHandle handle;
  HostCause cause = HostCause::none;
  std::uint64_t length = 0;  // the file's length in bytes when it was opened
  int systemError = 0;
  std::uint32_t linkOwner = 0;  // as in HostError
  bool opened() const { return cause == HostCause::none; }
  HostError error() const { return {cause, systemError, linkOwner}; }
};

// What a file takes on its medium now, as the host sees it.
struct FileStorage {
  std::uint64_t length = 0;     // its length in bytes
  std::uint64_t allocated = 0;  // the bytes of the medium it holds, its holes not among them
  // The medium holds room for it past its end: room reserved and not written yet, or left by a
  // run that was killed.
  bool roomPastTheEnd = false;
};

// How a copy of a file's bytes ended: whole, or stopped by a failure, of reading the original or
// of writing the copy.
struct CopyOutcome {
  HostError error{};
  bool readingFailed = false;
};

// What a dry run learns of a present file without opening it for writing: the cause an open for
// writing would fail for (none where it would not), and what the file takes now.
struct WriteCheck {
  HostError refusal{};
  FileStorage storage{};
};

// A name looked up once, as the host uses it for every call on that file: on POSIX hosts its
// bytes with "\" taken as "/" and the letter case of each component found; on Windows the
// characters its origin gives the bytes, in UTF-8, which the host turns into the system's wide
// names.
struct HostName {
  std::string path;        // what the host's calls are given
  bool reachable = false;  // false: no host call can be given the name (a zero byte, or bytes
                           // that are no characters of the name's code page)
  bool present = false;    // a file or a folder of that name was there at the lookup
  bool folder = false;     // what was there is a folder
  bool device = false;     // the host keeps the name for a device: it is present, and no file
  // Why a name that is not present was not found: the host's cause when the name is not there
  // (or a folder on its way is not), and otherwise what kept the host from looking (a folder it
  // may not search, a failing medium).
  HostError absence{};
};

// One entry of a folder, under the name the host lists it by.
struct FolderEntry {
  std::string name;
  bool isFolder = false;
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

// The size of a terminal's window in character cells; 0 for what the host cannot tell.
struct WindowSize {
  std::size_t columns = 0;
  std::size_t rows = 0;
};

// A variable that a program started by this one finds in its environment, unless the
// environment holds one of that name already.
struct EnvironmentDefault {
  std::string_view name;
  std::string_view value;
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
  // Remembers the modes of the terminal on the handle (echo, line editing, the keys that
  // interrupt) as they are now, so that restoreTerminalModes gives them back after a line
  // editor has changed them; nothing where the handle is no terminal, or the host has no modes.
  virtual void keepTerminalModes(HostHandle handle) { static_cast<void>(handle); }
  // Gives the terminal the modes keepTerminalModes remembered, if it remembered any. Safe in a
  // signal handler: an interrupt in the middle of an edited line calls it.
  virtual void restoreTerminalModes() {}

  // One system read of up to buffer.size() bytes; 0 bytes with no cause is the end of the data.
  virtual Transfer read(HostHandle handle, std::span<char> buffer) = 0;
  // Writes the whole buffer, continuing after partial writes, until it is written or the host
  // gives a cause (or stores nothing without one).
  virtual Transfer write(HostHandle handle, std::span<const char> bytes) = 0;
  // Moves the position relative to where it is; the result is of no interest to the callers.
  virtual void seekRelative(HostHandle handle, std::int64_t distance) = 0;
  virtual HostError seekFromStart(HostHandle handle, std::uint64_t offset) = 0;

  // File names reach the host exactly as the program holds them, with where they came from;
  // this layer maps them onto the host's own naming, once per name, and every call on that file
  // takes the result.
  virtual HostName resolveName(std::string_view name, NameOrigin origin) = 0;
  // A name from a pipe or a file, or one the program makes itself.
  HostName resolveName(std::string_view name) { return resolveName(name, NameOrigin::redirected); }
  // Whether the name is present as a file or a folder, or names a device of the host.
  bool isPresent(std::string_view name, NameOrigin origin = NameOrigin::redirected) {
    return resolveName(name, origin).present;
  }
  // Opens a present regular file without truncating it and without text translation. A device,
  // a FIFO or a socket is refused with HostCause::notAFile, and the open never waits for one.
  virtual OpenResult openPresent(const HostName& name, FileAccess access, FileSharing sharing) = 0;
  // Creates a new empty file; fails with HostCause::exists when one is there by then, with
  // HostCause::folderNotFound when a folder on the way is missing, and with
  // HostCause::linkLeadsNowhere when the name is a symbolic link whose target is missing.
  virtual OpenResult createNew(const HostName& name, FileAccess access, FileSharing sharing) = 0;
  // The entries of a folder, named as the program names files ("\" and "/" separate folders on
  // POSIX hosts, and letter case is looked up as for a file), without "." and "..", in the
  // order the host lists them. Nothing when the folder cannot be read; the current folder for
  // an empty name. The folder's name comes from the origin, and each entry is named as a name
  // from there is spelt: on Windows in the origin's code page, and an entry that the code page
  // cannot spell is left out, since no name from there could name it.
  virtual std::vector<FolderEntry> listFolder(std::string_view name, NameOrigin origin) = 0;
  // Holds the file against every other writer for as long as it is open; a file that another
  // process holds so gives HostCause::heldByAnotherRun. Where the share mode of the open does
  // that already (Windows), it succeeds at once.
  virtual HostError lockAgainstWriters(HostHandle handle) = 0;
  // Takes the room on the medium for the file's first `length` bytes, holes included, so that
  // writing them later does not find the medium full; neither the file's length nor a byte of
  // it changes. HostCause::notSupported where the host or its file system cannot reserve.
  virtual HostError reserveRoom(HostHandle handle, std::uint64_t length) = 0;
  // Gives back the room that reserveRoom took past the file's end, the file being `length`
  // bytes long; the file keeps its length and its bytes.
  virtual HostError giveBackRoom(HostHandle handle, std::uint64_t length) = 0;
  // Cuts the file back to the length; the record-file layer takes back only what it has just
  // added, a record that did not fit whole.
  virtual HostError truncateTo(HostHandle handle, std::uint64_t length) = 0;
  // Returns once every byte written to the file, and its length, are on the medium itself, not
  // in a cache of the system or of the drive as far as the host can tell it.
  virtual HostError flushToDisk(HostHandle handle) = 0;
  // Returns once the folder that holds the name is on the medium, so that a file just created
  // there is still found under its name after a crash. Where the host has no flush of a folder
  // (Windows), it succeeds at once.
  virtual HostError flushFolderOf(const HostName& name) = 0;
  // Whether two open handles lead to the same file, whatever names opened them.
  virtual bool sameFile(HostHandle first, HostHandle second) = 0;
  // Closes the handle; the error is what the system gave the close (a file system that writes
  // the file back only then, such as NFS, reports its failure here).
  virtual HostError close(HostHandle handle) = 0;

  // The host's own words for one of its error numbers (HostError::systemError): its name where
  // the host has one, and its message, so that a person can look it up ("ENOSPC: No space left
  // on device"). Bytes of the system's; a terminal is to show them as it shows typed text.
  virtual std::string systemErrorText(int systemError) = 0;

  // The characters of a name from the origin, one a character, as names are compared letter by
  // letter: on Windows the characters the origin's code page gives its bytes (none when some
  // bytes are no character of it); on POSIX hosts its bytes, which are the name whatever they
  // stand for.
  virtual std::u32string nameCharacters(std::string_view name, NameOrigin origin) = 0;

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
  // Waits, without using the processor, for another thread of the process to end it: the one
  // that answers an interrupt, where the host runs the handler on a thread of its own.
  [[noreturn]] virtual void waitForTheEnd() = 0;

  // A list updated in place: its old records read ahead of their overwriting and written back
  // where a write fails part way, both at an offset, so that the position the records are
  // written at stays where it is; and the room it takes on its medium, asked for before any is
  // taken.
  // A second handle of the file open on the handle, for reading alone, made without looking its
  // name up again: reads through it leave the first handle's position and writes alone, also on a
  // file system that keeps a state for each open handle (a FUSE driver of FAT loses what a handle
  // writes once that handle has read). The handle itself where the host has no such second one;
  // another one is closed with close, after the first.
  virtual HostHandle openReaderOf(HostHandle handle) = 0;
  // One system read of up to buffer.size() bytes from the offset; 0 bytes with no cause is the end
  // of the file. The file's position does not move.
  virtual Transfer readAt(HostHandle handle, std::uint64_t offset, std::span<char> buffer) = 0;
  // Writes the whole buffer at the offset, continuing after partial writes, as write does. The
  // file's position does not move.
  virtual Transfer writeAt(HostHandle handle, std::uint64_t offset,
                           std::span<const char> bytes) = 0;
  // The file's length and the room it holds on its medium; nothing where the host cannot tell.
  virtual std::optional<FileStorage> storageOf(HostHandle handle) = 0;
  // Whether the medium that holds the file of the name, or would hold it once created (its
  // folder's), has the bytes free to the program: what the system would give this user, the part
  // it keeps for its administrator not counted. HostCause::mediumFull, with the system's own error
  // for a full medium, where it has fewer; none where it has as many, or the host cannot tell.
  virtual HostError roomFor(const HostName& name, std::uint64_t bytes) = 0;

  // An interrupt ends the program from a signal handler (POSIX) or from a thread of its own
  // (Windows), at once; what it leaves of the files is kept here beforehand, where it reaches it.
  // The list whose room past its end an interrupt gives back, from its open to its close;
  // HostHandle{} forgets it.
  virtual void keepListForInterrupt(HostHandle handle) { static_cast<void>(handle); }
  // The copy being made of a list, which an interrupt removes, as it is not whole yet; a name no
  // host call can be given forgets it.
  virtual void keepCopyForInterrupt(const HostName& name) { static_cast<void>(name); }
  // Gives back the kept list's room past its end, as the host sees the end then (the list keeps
  // its length and its bytes), and removes the kept copy. Safe in a signal handler.
  virtual void settleFilesAtInterrupt() {}

  // The backup of a list: a copy made beside it under a name of its own, put on the medium, then
  // renamed to the backup's name.
  // Creates the file a copy goes into, for writing alone: new, and never through a symbolic link
  // (HostCause::exists where anything of the name is there, a link among them).
  virtual OpenResult createCopyFile(const HostName& name) = 0;
  // Makes the copy a clone of the original, sharing its blocks on the medium until either is
  // written, where the file system can (Btrfs, XFS); a failure where it cannot, the copy as it
  // was. The original's position stays where it is.
  virtual HostError cloneFile(HostHandle original, HostHandle copy) = 0;
  // Copies the original's first `length` bytes into the copy, the cheapest exact way the host
  // offers; the original's position stays where it is.
  virtual CopyOutcome copyFileBytes(HostHandle original, HostHandle copy, std::uint64_t length) = 0;
  // Gives the copy the original's permission bits (on Windows its read-only attribute) and its
  // modification time, and returns once the copy is on the medium.
  virtual HostError finishCopy(HostHandle original, HostHandle copy) = 0;
  // Gives the file the other name, in the same folder, in place of a file that has it.
  virtual HostError renameFile(const HostName& from, const HostName& to) = 0;
  virtual HostError removeFile(const HostName& name) = 0;

  // A dry run: what the update of a list would meet, asked without changing anything.
  // Why a new file of the name could not be created now (a folder on the way missing, no
  // permission to add to it, a link to nothing in its place); none where it could.
  virtual HostError checkCreate(const HostName& name) = 0;
  // Why the present file of the name could not be opened for writing now, and what it takes on
  // its medium; it is looked at, never opened for writing.
  virtual WriteCheck checkWriteAccess(const HostName& name) = 0;
  // Whether another process holds the open file against writers, as lockAgainstWriters would
  // find (HostCause::heldByAnotherRun); tried with the least hold the host has, let go at once.
  virtual HostError testHoldAgainstWriters(HostHandle handle) = 0;

  // Whether the handler runs on a thread of its own, beside the program's (Windows), rather than
  // in a signal handler on the program's own thread (POSIX): what the program's thread writes
  // meanwhile could then reach the console after the interrupt's line.
  virtual bool answersInterruptsBesideTheProgram() { return false; }

  // A view of many lines for a person at a terminal: the window it is fitted to, the
  // environment that says how the person likes it, and a pager to read it through.
  // The window of the terminal on the handle; nothing known where it is no terminal.
  virtual WindowSize windowSize(HostHandle handle) = 0;
  // The variable's value in the program's environment (on Windows in UTF-8); none where the
  // environment does not hold it.
  virtual std::optional<std::string> environmentVariable(std::string_view name) = 0;
  // Starts the pager with its standard input a pipe, whose other end takes the place of standard
  // output until endPager: what the program writes there, the pager shows. The command runs
  // through the host's shell when it asks for one, else it is a program's name, looked up as the
  // shell looks it up; the defaults are added to its environment. False, with standard output as
  // it was, where the pager could not be started, and where the host has no pagers (Windows).
  virtual bool startPager(std::string_view command, bool throughShell,
                          std::span<const EnvironmentDefault> defaults) = 0;
  // Gives standard output back, which ends the pager's input, and returns once the pager has
  // ended. False where its command turned out not to be there after all (a shell that started
  // but found no such program, status 127), so that nobody has seen what went to it. Nothing
  // where no pager runs. Safe in a signal handler: an interrupt ends the pager before its line.
  virtual bool endPager() = 0;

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

// The arguments the program was started with, without its own name. On POSIX hosts they are the
// bytes the system gives; on Windows they come from the wide command line, in UTF-8, so that an
// operand can name any file the system holds (NameOrigin::commandLine).
std::vector<std::string> programArguments(int argc, char** argv);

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
