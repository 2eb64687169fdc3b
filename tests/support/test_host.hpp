#pragma once

// A host for tests: standard input from a script, standard output and error captured, every
// call recorded, files on the real file system unless a hook puts a fault in their place, and an
// end of the process that throws instead of ending the test.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace migral::testing {

// Thrown where the program would end the process.
struct ProgramExit {
  int status;
};

// Thrown where the program would end the process as the interrupt would.
struct ProgramInterrupted {
  int interrupt;
};

// Thrown where the program would wait for another thread to end the process.
struct ProgramAwaitingEnd {};

enum class CallKind {
  read,
  write,
  seekRelative,
  seekFromStart,
  resolveName,
  openPresent,
  createNew,
  truncateTo,
  listFolder,
  lockAgainstWriters,
  reserveRoom,
  giveBackRoom,
  flushToDisk,
  flushFolderOf,
  close,
  discardTypedInput,
  openReaderOf,
  readAt,
  writeAt,
  storageOf,
  roomFor,
  keepListForInterrupt,
  settleFilesAtInterrupt,
  keepCopyForInterrupt,
  createCopyFile,
  cloneFile,
  copyFileBytes,
  finishCopy,
  renameFile,
  removeFile,
  checkCreate,
  checkWriteAccess,
  testHoldAgainstWriters,
  startPager,
  endPager,
};

struct HostCall {
  CallKind kind{};
  platform::HostHandle handle{};
  std::size_t size = 0;     // bytes asked for by a read or a write
  std::int64_t offset = 0;  // distance or offset of a seek, length of a truncation or reservation
  std::string name{};       // the name looked up, listed, opened or created
  platform::NameOrigin origin = platform::NameOrigin::redirected;  // of a name looked up
  platform::FileAccess access = platform::FileAccess::readWrite;
  platform::FileSharing sharing = platform::FileSharing::anyone;
};

class TestHost : public platform::Host {
 public:
  using WriteHook = std::function<std::optional<platform::Transfer>(std::span<const char>)>;
  using FileWriteHook =
      std::function<std::optional<platform::Transfer>(platform::HostHandle, std::span<const char>)>;
  using FileReadHook =
      std::function<std::optional<platform::Transfer>(platform::HostHandle, std::span<char>)>;

  static constexpr platform::HostHandle inputHandle{-10};
  static constexpr platform::HostHandle outputHandle{-11};
  static constexpr platform::HostHandle errorHandle{-12};

  // Each read of standard input takes at most one chunk (or the part of it that fits); an
  // empty chunk is a read of 0 bytes. With no chunks left, reads give 0 bytes.
  std::vector<std::string> inputChunks;
  std::optional<platform::HostCause> inputReadFailure;
  bool inputIsDevice = false;
  bool outputIsDevice = false;
  // Terminals show names by the encoding; a terminal is a device too, which these do not set.
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;
  bool errorIsTerminal = false;
  platform::TerminalEncoding encoding = platform::TerminalEncoding::utf8;
  platform::OsVersion version{5, 0};

  // The program's answer to an interrupt, once it catches them; a test calls it as the host's
  // handler would.
  platform::InterruptHandler interruptHandler = nullptr;
  // The host answers interrupts on a thread of its own, as Windows does; a test calls the answer
  // on a thread of its own then.
  bool answersBesideTheProgram = false;

  std::string output;  // everything standard output took
  std::string error;   // everything standard error took

  // When a hook gives a result, that result stands in place of the real transfer.
  WriteHook outputWriteHook;
  // Called with each write to standard error once its bytes are taken.
  std::function<void(std::string_view)> afterErrorWrite;
  FileWriteHook fileWriteHook;
  FileReadHook fileReadHook;
  // Called with the name before each open or create reaches the system, as another process may
  // change the file system between a name's lookup and its open.
  std::function<void(const platform::HostName&)> beforeOpen;
  // While fileReadHook is set, a read of a file gives at most this many bytes, as a host may
  // give fewer than asked: a hook that counts reads then counts slots. Nothing: as many as asked.
  std::optional<std::size_t> hookedReadLimit = 1024;

  // A call of one of these kinds gives the error and does not reach the system: lockAgainstWriters,
  // reserveRoom, giveBackRoom, truncateTo, flushToDisk, flushFolderOf, close (which closes the
  // handle all the same, as a failed close does), the calls of a copy and of a dry run's checks
  // that give an error (createCopyFile, cloneFile, finishCopy, renameFile, removeFile,
  // checkCreate, checkWriteAccess as its refusal, testHoldAgainstWriters).
  std::map<CallKind, platform::HostError> failing;
  // Of a kind that `failing` names, only the first so many calls fail, where a count is given.
  std::map<CallKind, int> failingCalls;

  // A call of these kinds gives the error, no byte moved: readAt, writeAt; otherwise they reach
  // the system.
  std::map<CallKind, platform::HostError> failingTransfers;
  // The room free on every medium, in place of the system's; nothing: the system's.
  std::optional<std::uint64_t> freeRoom;
  // The list kept for an interrupt's end, as the host would keep it, and the copy.
  platform::HostHandle keptList{};
  platform::HostName keptCopy{};
  // A copy's bytes stop after this many, for the cause of copyFailure, on the side it names.
  std::optional<std::uint64_t> copyFailsAfter;
  platform::CopyOutcome copyFailure{};

  // Names the host keeps for its devices, as Windows keeps COM2.
  std::vector<std::string> deviceNames;

  std::vector<HostCall> calls;

  // The window of every terminal, and the program's environment.
  platform::WindowSize window{};
  std::map<std::string, std::string, std::less<>> environment;
  // Whether startPager starts a pager. While one runs, what standard output takes goes to
  // pagerInput instead of output; endPager gives back pagerFound.
  bool pagerStarts = false;
  bool pagerFound = true;
  bool pagerRunning = false;
  std::string pagerInput;
  struct PagerStart {
    std::string command;
    bool throughShell = false;
    std::map<std::string, std::string, std::less<>> defaults;
  };
  std::vector<PagerStart> pagersStarted;

  // The calls of one kind on one handle.
  std::vector<HostCall> callsOf(CallKind kind, platform::HostHandle handle) const;
  std::vector<HostCall> callsOf(CallKind kind) const;

  platform::HostHandle standardHandle(platform::StandardStream stream) override;
  bool isCharacterDevice(platform::HostHandle handle) override;
  bool isTerminal(platform::HostHandle handle) override;
  platform::TerminalEncoding terminalEncoding() override { return encoding; }
  void discardTypedInput(platform::HostHandle handle) override;
  platform::Transfer read(platform::HostHandle handle, std::span<char> buffer) override;
  platform::Transfer write(platform::HostHandle handle, std::span<const char> bytes) override;
  void seekRelative(platform::HostHandle handle, std::int64_t distance) override;
  platform::HostError seekFromStart(platform::HostHandle handle, std::uint64_t offset) override;
  platform::HostName resolveName(std::string_view name, platform::NameOrigin origin) override;
  platform::OpenResult openPresent(const platform::HostName& name, platform::FileAccess access,
                                   platform::FileSharing sharing) override;
  platform::OpenResult createNew(const platform::HostName& name, platform::FileAccess access,
                                 platform::FileSharing sharing) override;
  std::vector<platform::FolderEntry> listFolder(std::string_view name,
                                                platform::NameOrigin origin) override;
  std::u32string nameCharacters(std::string_view name, platform::NameOrigin origin) override {
    return platform::systemHost().nameCharacters(name, origin);
  }
  platform::HostError truncateTo(platform::HostHandle handle, std::uint64_t length) override;
  platform::HostError lockAgainstWriters(platform::HostHandle handle) override;
  platform::HostError reserveRoom(platform::HostHandle handle, std::uint64_t length) override;
  platform::HostError giveBackRoom(platform::HostHandle handle, std::uint64_t length) override;
  platform::HostError flushToDisk(platform::HostHandle handle) override;
  platform::HostError flushFolderOf(const platform::HostName& name) override;
  platform::HostHandle openReaderOf(platform::HostHandle handle) override;
  platform::Transfer readAt(platform::HostHandle handle, std::uint64_t offset,
                            std::span<char> buffer) override;
  platform::Transfer writeAt(platform::HostHandle handle, std::uint64_t offset,
                             std::span<const char> bytes) override;
  std::optional<platform::FileStorage> storageOf(platform::HostHandle handle) override;
  platform::HostError roomFor(const platform::HostName& name, std::uint64_t bytes) override;
  void keepListForInterrupt(platform::HostHandle handle) override;
  void settleFilesAtInterrupt() override;
  void keepCopyForInterrupt(const platform::HostName& name) override;
  platform::OpenResult createCopyFile(const platform::HostName& name) override;
  platform::HostError cloneFile(platform::HostHandle original, platform::HostHandle copy) override;
  platform::CopyOutcome copyFileBytes(platform::HostHandle original, platform::HostHandle copy,
                                      std::uint64_t length) override;
  platform::HostError finishCopy(platform::HostHandle original, platform::HostHandle copy) override;
  platform::HostError renameFile(const platform::HostName& from,
                                 const platform::HostName& to) override;
  platform::HostError removeFile(const platform::HostName& name) override;
  platform::HostError checkCreate(const platform::HostName& name) override;
  platform::WriteCheck checkWriteAccess(const platform::HostName& name) override;
  platform::HostError testHoldAgainstWriters(platform::HostHandle handle) override;
  bool sameFile(platform::HostHandle first, platform::HostHandle second) override;
  platform::HostError close(platform::HostHandle handle) override;
  // The real host's words, so that a test sees what an operator would.
  std::string systemErrorText(int systemError) override {
    return platform::systemHost().systemErrorText(systemError);
  }
  platform::OsVersion osVersion() override { return version; }
  bool prepareProcess() override { return true; }
  [[noreturn]] void exitProcess(int status) override { throw ProgramExit{status}; }
  void catchInterrupts(platform::InterruptHandler handler) override { interruptHandler = handler; }
  [[noreturn]] void endByInterrupt(platform::HostInterrupt interrupt) override {
    throw ProgramInterrupted{interrupt.value};
  }
  [[noreturn]] void waitForTheEnd() override { throw ProgramAwaitingEnd{}; }
  bool answersInterruptsBesideTheProgram() override { return answersBesideTheProgram; }
  platform::WindowSize windowSize(platform::HostHandle handle) override;
  std::optional<std::string> environmentVariable(std::string_view name) override;
  bool startPager(std::string_view command, bool throughShell,
                  std::span<const platform::EnvironmentDefault> defaults) override;
  bool endPager() override;

 private:
  void record(HostCall call);
  // The error the test gave calls of the kind, if it gave one.
  std::optional<platform::HostError> failure(CallKind kind);
  // The call on the system's host, unless the test gave calls of the kind an error.
  platform::HostError unlessFailing(CallKind kind,
                                    const std::function<platform::HostError()>& call);

  std::size_t nextChunk_ = 0;
};

// How a whole run of the program over a test host ended: its status, or the interrupt that
// ended it as the process's end would, and what it wrote to standard output and error.
struct RunEnd {
  std::optional<int> status{};
  std::optional<int> interrupt{};
  std::string output{};
  std::string error{};
};

// One whole run of the program over the host, with the arguments; the host's input gives what
// they do not. After an interrupt's end the record files are closed, as the process's end closes
// them.
RunEnd runProgramOver(TestHost& host, const std::vector<std::string_view>& arguments);

// One whole run of the program over the host, with the arguments, its replies naming the source
// file and the list's folder.
RunEnd runConversionOver(TestHost& host, const std::filesystem::path& source,
                         const std::filesystem::path& folder,
                         const std::vector<std::string_view>& arguments = {});

}  // namespace migral::testing
