/*
 * Answers the program's host calls in tests: standard streams are served from memory, and most
 * work on files is passed to platform::systemHost(). Most methods follow one path: note the call
 * in calls, see whether the test planted an error or a hook, and only then reach the system. Opens
 * and creates are noted after the system answers, because the handle is part of the note. State
 * carries over from call to call: the chunk position, the counts of failures left, the running
 * pager, and the list and copy kept for an interrupt. The two run functions at the end drive the
 * whole program over such a host and turn its thrown end into a RunEnd.
 */
#include "support/test_host.hpp"

#include <algorithm>
#include <cerrno>

#include "io/record_file.hpp"
#include "program.hpp"

namespace migral::testing {

using platform::HostCause;
using platform::HostHandle;
using platform::Transfer;

// Keeps the order in which the calls were made. Calls that yield a handle are found under the
// handle they gave, and the calls of a copy under the copy's handle, not the original's.
std::vector<HostCall> TestHost::callsOf(CallKind kind, HostHandle handle) const {
  std::vector<HostCall> found;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
               [&](const HostCall& call) { return call.kind == kind && call.handle == handle; });
  return found;
}

// Needed for calls noted by name alone, such as renameFile or removeFile, whose handle stays at
// its default.
std::vector<HostCall> TestHost::callsOf(CallKind kind) const {
  std::vector<HostCall> found;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
               [&](const HostCall& call) { return call.kind == kind; });
  return found;
}

void TestHost::record(HostCall call) {
  calls.push_back(std::move(call));
}

// Each question spends one counted failure, so a host call must ask only once. With a count of 2,
// the first two calls get the error and the third finds 0 and goes through. A kind in failing with
// no count fails every time, and a count without an entry in failing does nothing.
std::optional<platform::HostError> TestHost::failure(CallKind kind) {
  const auto found = failing.find(kind);
  if (found == failing.end()) {
    return std::nullopt;
  }
  if (const auto counted = failingCalls.find(kind); counted != failingCalls.end()) {
    if (counted->second == 0) {
      return std::nullopt;
    }
    --counted->second;
  }
  return found->second;
}

// The planted error is looked up first, so a failing call leaves the real file untouched. The
// callers' lambdas capture by reference, which holds because the call runs before this returns.
platform::HostError TestHost::unlessFailing(CallKind kind,
                                            const std::function<platform::HostError()>& call) {
  if (const auto injected = failure(kind)) {
    return *injected;
  }
  return call();
}

HostHandle TestHost::standardHandle(platform::StandardStream stream) {
  switch (stream) {
    case platform::StandardStream::input:
      return inputHandle;
    case platform::StandardStream::output:
      return outputHandle;
    case platform::StandardStream::error:
      return errorHandle;
  }
  // Reached only by a value outside the three streams.
  return HostHandle{};
}

bool TestHost::isCharacterDevice(HostHandle handle) {
  if (handle == inputHandle) {
    return inputIsDevice;
  }
  if (handle == outputHandle) {
    return outputIsDevice;
  }
  // Standard error is answered as no device here, without asking the system about a handle the
  // test made up.
  return handle != errorHandle && platform::systemHost().isCharacterDevice(handle);
}

bool TestHost::isTerminal(HostHandle handle) {
  if (handle == inputHandle) {
    return inputIsTerminal;
  }
  if (handle == outputHandle) {
    return outputIsTerminal;
  }
  if (handle == errorHandle) {
    return errorIsTerminal;
  }
  return platform::systemHost().isTerminal(handle);
}

// Only noted: chunks not yet read stay in place for the next read.
void TestHost::discardTypedInput(HostHandle handle) {
  record({.kind = CallKind::discardTypedInput, .handle = handle});
}

Transfer TestHost::read(HostHandle handle, std::span<char> buffer) {
  // Notes the size asked for, before a chunk or a hook's limit makes the transfer smaller.
  record({.kind = CallKind::read, .handle = handle, .size = buffer.size()});
  if (handle == inputHandle) {
    // Checked before the chunks, so while the failure is set no chunk is used up.
    if (inputReadFailure) {
      return {0, *inputReadFailure};
    }
    if (nextChunk_ == inputChunks.size()) {
      return {0, HostCause::none};
    }
    std::string& chunk = inputChunks[nextChunk_];
    // A chunk longer than the buffer is given in parts: "abcdef" read into 4 bytes gives "abcd",
    // and the next read gives "ef".
    const std::size_t taken = std::min(chunk.size(), buffer.size());
    std::copy_n(chunk.begin(), taken, buffer.begin());
    chunk.erase(0, taken);
    // An empty chunk also ends here, having given its one read of 0 bytes. A chunk with text left
    // keeps its place, so the next read never joins two chunks.
    if (chunk.empty()) {
      ++nextChunk_;
    }
    return {taken, HostCause::none};
  }
  if (fileReadHook) {
    // The limit holds for the hook and for the real read that follows when the hook gives nothing.
    // A buffer of 4096 with the limit at 1024 becomes a piece of 1024, while the note still says
    // 4096. With no limit the piece is the whole buffer.
    const auto piece =
        buffer.first(std::min(buffer.size(), hookedReadLimit.value_or(buffer.size())));
    if (auto result = fileReadHook(handle, piece)) {
      return *result;
    }
    return platform::systemHost().read(handle, piece);
  }
  return platform::systemHost().read(handle, buffer);
}

Transfer TestHost::write(HostHandle handle, std::span<const char> bytes) {
  record({.kind = CallKind::write, .handle = handle, .size = bytes.size()});
  if (handle == outputHandle) {
    // Chosen anew at each write, so text written before the pager starts or after it ends goes to
    // output.
    std::string& taken = pagerRunning ? pagerInput : output;
    if (outputWriteHook) {
      if (auto result = outputWriteHook(bytes)) {
        // Only the bytes the hook reports as taken are captured: for a result of 3 on a write of
        // 10, the first 3. The hook must not report more than it was given, since the count is
        // used to read from the same bytes.
        taken.append(bytes.data(), result->bytes);
        return *result;
      }
    }
    taken.append(bytes.data(), bytes.size());
    return {bytes.size(), HostCause::none};
  }
  if (handle == errorHandle) {
    error.append(bytes.data(), bytes.size());
    // Runs after the append, so the callback sees error with this write already in it.
    if (afterErrorWrite) {
      afterErrorWrite({bytes.data(), bytes.size()});
    }
    return {bytes.size(), HostCause::none};
  }
  if (fileWriteHook) {
    // A result from the hook ends the write here and nothing reaches the file; an empty one lets
    // the real write go on.
    if (auto result = fileWriteHook(handle, bytes)) {
      return *result;
    }
  }
  return platform::systemHost().write(handle, bytes);
}

void TestHost::seekRelative(HostHandle handle, std::int64_t distance) {
  record({.kind = CallKind::seekRelative, .handle = handle, .offset = distance});
  // The standard handles are made-up values that the system does not know, so a seek on them is
  // noted and goes no further.
  if (handle != inputHandle && handle != outputHandle && handle != errorHandle) {
    platform::systemHost().seekRelative(handle, distance);
  }
}

platform::HostError TestHost::seekFromStart(HostHandle handle, std::uint64_t offset) {
  record({.kind = CallKind::seekFromStart,
          .handle = handle,
          .offset = static_cast<std::int64_t>(offset)});
  return platform::systemHost().seekFromStart(handle, offset);
}

platform::HostName TestHost::resolveName(std::string_view name, platform::NameOrigin origin) {
  record({.kind = CallKind::resolveName, .name = std::string(name), .origin = origin});
  // The name must match an entry exactly, letter case included. Any other spelling is looked up by
  // the system.
  if (std::find(deviceNames.begin(), deviceNames.end(), name) != deviceNames.end()) {
    return {.path = std::string(name), .reachable = true, .present = true, .device = true};
  }
  return platform::systemHost().resolveName(name, origin);
}

platform::OpenResult TestHost::openPresent(const platform::HostName& name,
                                           platform::FileAccess access,
                                           platform::FileSharing sharing) {
  // Runs before the system call and before the note, so what it changes on disk decides how this
  // open ends.
  if (beforeOpen) {
    beforeOpen(name);
  }
  const auto result = platform::systemHost().openPresent(name, access, sharing);
  // Noted whether or not the open succeeded, with whatever handle the result carries.
  record({.kind = CallKind::openPresent,
          .handle = result.handle,
          .name = name.path,
          .access = access,
          .sharing = sharing});
  return result;
}

platform::OpenResult TestHost::createNew(const platform::HostName& name,
                                         platform::FileAccess access,
                                         platform::FileSharing sharing) {
  // As in openPresent, the callback comes first: a file it makes under this name is already there
  // when the create reaches the system.
  if (beforeOpen) {
    beforeOpen(name);
  }
  const auto result = platform::systemHost().createNew(name, access, sharing);
  record({.kind = CallKind::createNew,
          .handle = result.handle,
          .name = name.path,
          .access = access,
          .sharing = sharing});
  return result;
}

platform::HostError TestHost::truncateTo(HostHandle handle, std::uint64_t length) {
  // Noted before the planted error is looked up, so a refused call is in calls too. The length
  // goes into the offset field, as for the other calls that take a length.
  record({.kind = CallKind::truncateTo,
          .handle = handle,
          .offset = static_cast<std::int64_t>(length)});
  return unlessFailing(CallKind::truncateTo,
                       [&] { return platform::systemHost().truncateTo(handle, length); });
}

platform::HostError TestHost::lockAgainstWriters(HostHandle handle) {
  record({.kind = CallKind::lockAgainstWriters, .handle = handle});
  return unlessFailing(CallKind::lockAgainstWriters,
                       [&] { return platform::systemHost().lockAgainstWriters(handle); });
}

platform::HostError TestHost::reserveRoom(HostHandle handle, std::uint64_t length) {
  record({.kind = CallKind::reserveRoom,
          .handle = handle,
          .offset = static_cast<std::int64_t>(length)});
  return unlessFailing(CallKind::reserveRoom,
                       [&] { return platform::systemHost().reserveRoom(handle, length); });
}

platform::HostError TestHost::giveBackRoom(HostHandle handle, std::uint64_t length) {
  record({.kind = CallKind::giveBackRoom,
          .handle = handle,
          .offset = static_cast<std::int64_t>(length)});
  return unlessFailing(CallKind::giveBackRoom,
                       [&] { return platform::systemHost().giveBackRoom(handle, length); });
}

platform::HostError TestHost::flushToDisk(HostHandle handle) {
  record({.kind = CallKind::flushToDisk, .handle = handle});
  return unlessFailing(CallKind::flushToDisk,
                       [&] { return platform::systemHost().flushToDisk(handle); });
}

platform::HostError TestHost::flushFolderOf(const platform::HostName& name) {
  record({.kind = CallKind::flushFolderOf, .name = name.path});
  return unlessFailing(CallKind::flushFolderOf,
                       [&] { return platform::systemHost().flushFolderOf(name); });
}

std::vector<platform::FolderEntry> TestHost::listFolder(std::string_view name,
                                                        platform::NameOrigin origin) {
  record({.kind = CallKind::listFolder, .name = std::string(name), .origin = origin});
  return platform::systemHost().listFolder(name, origin);
}

// The note holds the new reader's handle, not the one passed in, so later readAt calls can be
// matched with it.
HostHandle TestHost::openReaderOf(HostHandle handle) {
  const HostHandle reader = platform::systemHost().openReaderOf(handle);
  record({.kind = CallKind::openReaderOf, .handle = reader});
  return reader;
}

Transfer TestHost::readAt(HostHandle handle, std::uint64_t offset, std::span<char> buffer) {
  record({.kind = CallKind::readAt,
          .handle = handle,
          .size = buffer.size(),
          .offset = static_cast<std::int64_t>(offset)});
  // Unlike the kinds in failing, these errors have no count: every readAt fails for as long as the
  // entry is there.
  if (const auto found = failingTransfers.find(CallKind::readAt); found != failingTransfers.end()) {
    return {0, found->second.cause, found->second.systemError};
  }
  return platform::systemHost().readAt(handle, offset, buffer);
}

Transfer TestHost::writeAt(HostHandle handle, std::uint64_t offset, std::span<const char> bytes) {
  record({.kind = CallKind::writeAt,
          .handle = handle,
          .size = bytes.size(),
          .offset = static_cast<std::int64_t>(offset)});
  // The same rule as in readAt. The entry is looked up by kind alone, so it covers every handle.
  if (const auto found = failingTransfers.find(CallKind::writeAt);
      found != failingTransfers.end()) {
    return {0, found->second.cause, found->second.systemError};
  }
  return platform::systemHost().writeAt(handle, offset, bytes);
}

std::optional<platform::FileStorage> TestHost::storageOf(HostHandle handle) {
  record({.kind = CallKind::storageOf, .handle = handle});
  return platform::systemHost().storageOf(handle);
}

platform::HostError TestHost::roomFor(const platform::HostName& name, std::uint64_t bytes) {
  record({.kind = CallKind::roomFor, .size = static_cast<std::size_t>(bytes), .name = name.path});
  // An exact fit is enough: with 100 bytes free, asking for 100 gives no error and asking for 101
  // gives mediumFull. The figure is not lowered by later writes, so each call is measured against
  // the same room.
  if (freeRoom) {
    return *freeRoom < bytes ? platform::HostError{HostCause::mediumFull, ENOSPC}
                             : platform::HostError{};
  }
  return platform::systemHost().roomFor(name, bytes);
}

// Only stored here. The system's host is told of the handle in settleFilesAtInterrupt, so an
// interrupt that a test never settles leaves the real file as it is.
void TestHost::keepListForInterrupt(HostHandle handle) {
  record({.kind = CallKind::keepListForInterrupt, .handle = handle});
  keptList = handle;
}

// The system's host does it on the real file, as at the end of the process.
void TestHost::settleFilesAtInterrupt() {
  record({.kind = CallKind::settleFilesAtInterrupt, .handle = keptList});
  platform::Host& system = platform::systemHost();
  // Both have to be handed over before the settling call, which takes no arguments.
  system.keepListForInterrupt(keptList);
  system.keepCopyForInterrupt(keptCopy);
  system.settleFilesAtInterrupt();
  // Hands back empty values, so the system's host does not go on holding this test's handle and
  // name.
  system.keepListForInterrupt(HostHandle{});
  system.keepCopyForInterrupt(platform::HostName{});
}

void TestHost::keepCopyForInterrupt(const platform::HostName& name) {
  record({.kind = CallKind::keepCopyForInterrupt, .name = name.path});
  keptCopy = name;
}

platform::OpenResult TestHost::createCopyFile(const platform::HostName& name) {
  // Written out by hand because unlessFailing gives a HostError and this call gives an OpenResult.
  // A planted error creates no file, and its note has the default handle.
  if (const auto injected = failure(CallKind::createCopyFile)) {
    record({.kind = CallKind::createCopyFile, .name = name.path});
    return {.handle = HostHandle{}, .cause = injected->cause, .systemError = injected->systemError};
  }
  const auto result = platform::systemHost().createCopyFile(name);
  record({.kind = CallKind::createCopyFile, .handle = result.handle, .name = name.path});
  return result;
}

platform::HostError TestHost::cloneFile(HostHandle original, HostHandle copy) {
  record({.kind = CallKind::cloneFile, .handle = copy});
  return unlessFailing(CallKind::cloneFile,
                       [&] { return platform::systemHost().cloneFile(original, copy); });
}

platform::CopyOutcome TestHost::copyFileBytes(HostHandle original, HostHandle copy,
                                              std::uint64_t length) {
  record({.kind = CallKind::copyFileBytes,
          .handle = copy,
          .offset = static_cast<std::int64_t>(length)});
  // A limit equal to the length or above it does not fail: the whole copy is then made.
  if (copyFailsAfter && *copyFailsAfter < length) {
    // The bytes before the stop are really copied, so the caller finds a partly filled copy to
    // deal with. For a length of 10000 and a limit of 4096, the system is asked for 4096 bytes and
    // the test's copyFailure is given back in place of its answer.
    platform::systemHost().copyFileBytes(original, copy, *copyFailsAfter);
    return copyFailure;
  }
  return platform::systemHost().copyFileBytes(original, copy, length);
}

platform::HostError TestHost::finishCopy(HostHandle original, HostHandle copy) {
  record({.kind = CallKind::finishCopy, .handle = copy});
  return unlessFailing(CallKind::finishCopy,
                       [&] { return platform::systemHost().finishCopy(original, copy); });
}

platform::HostError TestHost::renameFile(const platform::HostName& from,
                                         const platform::HostName& to) {
  // One note has a single name field, so both names are joined: a rename of a to b reads "a -> b".
  record({.kind = CallKind::renameFile, .name = from.path + " -> " + to.path});
  return unlessFailing(CallKind::renameFile,
                       [&] { return platform::systemHost().renameFile(from, to); });
}

platform::HostError TestHost::removeFile(const platform::HostName& name) {
  record({.kind = CallKind::removeFile, .name = name.path});
  return unlessFailing(CallKind::removeFile,
                       [&] { return platform::systemHost().removeFile(name); });
}

platform::HostError TestHost::checkCreate(const platform::HostName& name) {
  record({.kind = CallKind::checkCreate, .name = name.path});
  return unlessFailing(CallKind::checkCreate,
                       [&] { return platform::systemHost().checkCreate(name); });
}

platform::WriteCheck TestHost::checkWriteAccess(const platform::HostName& name) {
  record({.kind = CallKind::checkWriteAccess, .name = name.path});
  platform::WriteCheck check = platform::systemHost().checkWriteAccess(name);
  // The system is asked first and only the refusal is replaced, so whatever else the check holds
  // still describes the real file.
  if (const auto injected = failure(CallKind::checkWriteAccess)) {
    check.refusal = *injected;
  }
  return check;
}

platform::HostError TestHost::testHoldAgainstWriters(HostHandle handle) {
  record({.kind = CallKind::testHoldAgainstWriters, .handle = handle});
  return unlessFailing(CallKind::testHoldAgainstWriters,
                       [&] { return platform::systemHost().testHoldAgainstWriters(handle); });
}

// Not noted in calls, as with the questions about devices, terminals and the environment.
bool TestHost::sameFile(HostHandle first, HostHandle second) {
  return platform::systemHost().sameFile(first, second);
}

platform::HostError TestHost::close(HostHandle handle) {
  record({.kind = CallKind::close, .handle = handle});
  // The real close comes first and always happens, so a planted failure leaks no handle. The
  // planted error then takes the place of the real result.
  const platform::HostError closed = platform::systemHost().close(handle);
  return failure(CallKind::close).value_or(closed);
}

platform::WindowSize TestHost::windowSize(HostHandle handle) {
  // A handle that is no terminal gets the default size, whatever the test put in window.
  return isTerminal(handle) ? window : platform::WindowSize{};
}

// A variable set to empty text is found and given as such; only one missing from the map gives
// nothing.
std::optional<std::string> TestHost::environmentVariable(std::string_view name) {
  const auto found = environment.find(name);
  return found == environment.end() ? std::nullopt : std::optional(found->second);
}

bool TestHost::startPager(std::string_view command, bool throughShell,
                          std::span<const platform::EnvironmentDefault> defaults) {
  record({.kind = CallKind::startPager, .name = std::string(command)});
  PagerStart start{.command = std::string(command), .throughShell = throughShell, .defaults = {}};
  for (const platform::EnvironmentDefault& variable : defaults) {
    // If a name comes twice, emplace keeps the first value.
    start.defaults.emplace(variable.name, variable.value);
  }
  // Kept even when pagerStarts is false, so a test can see what a refused start asked for.
  pagersStarted.push_back(std::move(start));
  // From here write sends standard output to pagerInput, until endPager clears the flag.
  pagerRunning = pagerStarts;
  return pagerStarts;
}

bool TestHost::endPager() {
  record({.kind = CallKind::endPager});
  // Must be worked out before the flag is cleared. With no pager running the answer is true;
  // otherwise it is pagerFound.
  const bool found = !pagerRunning || pagerFound;
  pagerRunning = false;
  return found;
}

RunEnd runConversionOver(TestHost& host, const std::filesystem::path& source,
                         const std::filesystem::path& folder,
                         const std::vector<std::string_view>& arguments) {
  // Replaces chunks the test set before. Both replies are in one chunk, so a single large read can
  // take them together. The host must not have read input yet, since the chunk position is not put
  // back.
  host.inputChunks = {source.string() + "\r\n" + folder.string() + "\r\n"};
  return runProgramOver(host, arguments);
}

RunEnd runProgramOver(TestHost& host, const std::vector<std::string_view>& arguments) {
  // Must outlive the run: runProgram is given no host, only the arguments.
  platform::ScopedHost scoped(host);
  RunEnd end;
  try {
    // A plain return leaves both status and interrupt empty. ProgramAwaitingEnd is not caught here
    // and passes on to the test.
    runProgram(arguments);
  } catch (const ProgramExit& exit) {
    end.status = exit.status;
  } catch (const ProgramInterrupted& interrupted) {
    end.interrupt = interrupted.interrupt;
    io::closeAllRecordFiles();
  }
  // The host's text is copied whole, so a second run over the same host also shows the first run's
  // output. What a pager took is not included; it stays in the host's pagerInput.
  end.output = host.output;
  end.error = host.error;
  return end;
}

}  // namespace migral::testing
