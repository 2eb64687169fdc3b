#include "io/record_file.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "io/failure_map.hpp"
#include "io/failure_report.hpp"
#include "io/interrupt_report.hpp"
#include "io/text_field.hpp"
#include "platform/letter_case.hpp"

namespace migral::io {

namespace {

using platform::FileAccess;
using platform::HostCause;
using platform::sameIgnoringCase;

// The names DOS and Windows keep for their devices in every directory. A name whose part
// before its last "." is one of them names a device and is never opened as a record file, on
// every host alike, so that a reply means the same everywhere.
constexpr std::array<std::string_view, 6> deviceNames = {"CON", "PRN",  "AUX",
                                                         "NUL", "COM1", "LPT1"};

// The first access the host grants is the file's for its lifetime; a transfer it does not
// allow fails when it comes.
constexpr std::array<FileAccess, 3> updatingAttempts = {FileAccess::readWrite, FileAccess::readOnly,
                                                        FileAccess::writeOnly};
constexpr std::array<FileAccess, 1> readingAttempts = {FileAccess::readOnly};

std::array<std::unique_ptr<RecordFile>, openFilePlaces> openFiles;

// The write's own error decides the code; a file that could only be opened read-only is
// refused for the cause that kept it from being opened for writing, as the plain words tell it.
// A note, where there is one, follows the report.
[[noreturn]] void failWrite(const RecordFile& file, platform::HostError error,
                            std::string_view note = {}) {
  const bool openedReadOnly =
      file.access == FileAccess::readOnly && file.writeRefusal.cause != HostCause::none;
  failIoWithNote(outcomeOf(IoOperation::write, Channel::recordFile, error.cause).code,
                 IoOperation::write, file.name, openedReadOnly ? file.writeRefusal : error, note);
}

// The part of a name before its last ".", the whole name when it has none.
std::string_view devicePart(std::string_view name) {
  return name.substr(0, name.rfind('.'));
}

// A report shows a device name without the extension, which names no file; a "." in a folder in
// front of it stays.
std::string_view shownDeviceName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t separator = name.find_last_of("\\/");
  const bool inLastComponent =
      dot != std::string_view::npos && (separator == std::string_view::npos || separator < dot);
  return inLastComponent ? name.substr(0, dot) : name;
}

std::int64_t recordStart(const RecordFile& file, std::int32_t recordNumber) {
  return (std::int64_t{recordNumber} - 1) * file.recordLength;
}

std::int64_t recordEnd(const RecordFile& file, std::int32_t recordNumber) {
  return std::int64_t{recordNumber} * file.recordLength;
}

platform::Host& host() {
  return platform::host();
}

// Moves the file to the offset, unless the layer left it there.
platform::HostError moveTo(RecordFile& file, std::int64_t offset) {
  if (file.position == offset) {
    return {};
  }
  const platform::HostError error =
      file.host->seekFromStart(file.handle, static_cast<std::uint64_t>(offset));
  if (error.cause == HostCause::none) {
    file.position = offset;
  }
  return error;
}

// Room on the medium past the list's end, reserved by this run or left by one that was killed, is
// given back at every end of the program: the program leaves the list with no more room than its
// length takes. The list is never cut below the length it has, but for the bytes this run stored
// of a record that did not fit whole, which come off with it. Gives the list's length after, as
// far as the host can tell. The records written are whole either way, so a host that does not
// give the room back loses no data, and nothing is reported. A torn end is where a write that
// stored part of a record past the list's end left it, when cutting that part back failed (0:
// none); the bytes from `length` to there are this run's own. It is 0 after a cut-back that
// succeeds here.
std::optional<std::int64_t> giveBackRoomPastTheEnd(RecordFile& file, std::int64_t& tornEnd) {
  if (file.use != RecordFileUse::updating) {
    return std::nullopt;
  }
  platform::Host& system = host();
  std::optional<platform::FileStorage> storage = system.storageOf(file.handle);
  if (!storage) {
    return std::nullopt;
  }
  if (tornEnd != 0 && storage->length == static_cast<std::uint64_t>(tornEnd)) {
    // One more attempt at the cut-back, which gives back the room past the new end with it.
    if (system.truncateTo(file.handle, static_cast<std::uint64_t>(file.length)).cause ==
        HostCause::none) {
      tornEnd = 0;
      storage = system.storageOf(file.handle);
      if (!storage) {
        return std::nullopt;
      }
    }
  }
  if (storage->roomPastTheEnd) {
    system.giveBackRoom(file.handle, storage->length);
  }
  return static_cast<std::int64_t>(storage->length);
}

std::optional<std::int64_t> giveBackRoomPastTheEnd(RecordFile& file) {
  std::int64_t noTornEnd = 0;
  return giveBackRoomPastTheEnd(file, noTornEnd);
}

// What a reader of the list must be told when the list ends in part of a record: exactly what it
// ends with.
std::string tornEndNote(const RecordFile& file, std::int64_t realLength) {
  const std::int64_t wholeRecords = realLength / file.recordLength;
  return "migral: the list could not be cut back: " + shownOnStandardError(file.name) +
         " ends with " + std::to_string(realLength - wholeRecords * file.recordLength) +
         " bytes of record " + std::to_string(wholeRecords + 1) +
         ", which a reader of whole records must not take";
}

std::string mixedRecordNote(const RecordFile& file, std::int32_t recordNumber,
                            std::string_view why) {
  return "migral: " + std::string(why) + ": record " + std::to_string(recordNumber) + " of " +
         shownOnStandardError(file.name) +
         " may hold part new and part old bytes, which a reader must not take for a user";
}

// The old bytes of the record, where the read ahead of the old records holds them all up to the
// count; nothing otherwise.
std::span<const char> oldBytesOf(const RecordFile& file, std::int32_t recordNumber,
                                 std::size_t count) {
  const OldRecords& old = file.oldRecords;
  if (!old.block || recordNumber < old.first) {
    return {};
  }
  const auto from = static_cast<std::size_t>(std::int64_t{recordNumber} - old.first) *
                    static_cast<std::size_t>(file.recordLength);
  if (from >= old.held || old.held - from < count) {
    return {};
  }
  return std::span(*old.block).subspan(from, count);
}

// The part of the record that the failed write stored over bytes the list held before gets those
// bytes back. Where they are not known, or cannot be written, the note says that the record is
// mixed; nothing where it is as it was.
std::string putBackOldBytes(RecordFile& file, std::int32_t recordNumber,
                            std::int64_t lengthBefore) {
  const std::int64_t start = recordStart(file, recordNumber);
  const std::int64_t overOld = std::min(file.position, lengthBefore) - start;
  if (overOld <= 0) {
    return {};
  }
  const std::span<const char> old =
      oldBytesOf(file, recordNumber, static_cast<std::size_t>(overOld));
  if (old.empty()) {
    return mixedRecordNote(file, recordNumber, "the old bytes could not be read before the write");
  }
  const platform::Transfer putBack =
      file.host->writeAt(file.handle, static_cast<std::uint64_t>(start), old);
  if (putBack.bytes != old.size()) {
    return mixedRecordNote(file, recordNumber, "the old bytes could not be written back");
  }
  return {};
}

// A write that stored part of a record leaves no part of it behind: over the list's old bytes
// they come back, and past its old end the list goes back to its length before the write, so
// that no reader takes a torn user. The room reserved past the end is given back before the
// report, which may have to go to the same medium. Where the cut-back fails, the give-back tries
// it once more, and what the list ends with after that is told after the report.
[[noreturn]] void failShortWrite(RecordFile& file, std::int32_t recordNumber,
                                 std::int64_t lengthBefore, platform::HostError error) {
  std::string note = putBackOldBytes(file, recordNumber, lengthBefore);
  std::int64_t tornEnd = 0;
  if (file.position > lengthBefore) {
    if (file.host->truncateTo(file.handle, static_cast<std::uint64_t>(lengthBefore)).cause !=
        HostCause::none) {
      tornEnd = file.position;
    }
    file.length = lengthBefore;
  }
  // The note tells what the list ends with after this last attempt; no later end tries again and
  // makes it untrue.
  const std::optional<std::int64_t> realLength = giveBackRoomPastTheEnd(file, tornEnd);
  if (tornEnd != 0) {
    const std::int64_t end = realLength.value_or(tornEnd);
    if (end % file.recordLength != 0) {
      note += note.empty() ? "" : "\r\n";
      note += tornEndNote(file, end);
    }
  }
  failWrite(file, error, note);
}

// A file that is only read ends for the layer where it ended at its open, so that one that grows
// while it is read (a log, or a file of /proc that reads on past its length) is converted or
// shown as it was then: the bytes from the position to there, and no more.
std::size_t bytesLeftToRead(const RecordFile& file, std::size_t wanted) {
  if (file.use == RecordFileUse::updating || file.lengthAtTheOpen == 0) {
    return wanted;
  }
  const std::int64_t left = std::max<std::int64_t>(file.lengthAtTheOpen - file.position, 0);
  return static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(wanted)));
}

// One system read of a piece of the record into the file's buffer; the bytes obtained.
std::size_t readPiece(RecordFile& file) {
  const std::size_t pieceSize = bytesLeftToRead(
      file, std::min(static_cast<std::size_t>(file.recordLength), transferBufferSize));
  if (pieceSize == 0) {
    return 0;
  }
  const platform::Transfer got =
      file.host->read(file.handle, std::span(file.buffer).first(pieceSize));
  if (got.cause != HostCause::none) {
    failRecordFile(IoOperation::read, file.name, got.error());
  }
  file.position += static_cast<std::int64_t>(got.bytes);
  return got.bytes;
}

// What a read in order holds is of no use once a record is read by its number.
void dropReadAhead(ReadAhead& ahead) {
  ahead.filled = 0;
  ahead.next = 0;
  ahead.nextRecord = 0;
}

// The record that starts at the offset, as readRecord delivers it.
bool readRecordAt(RecordFile& file, std::int64_t start, std::span<char> destination) {
  dropReadAhead(file.readAhead);
  if (const auto error = moveTo(file, start); error.cause != HostCause::none) {
    failRecordFile(IoOperation::read, file.name, error);
  }
  // A destination longer than the record takes the bytes that follow it in the file.
  std::size_t copied = 0;
  do {
    const std::size_t got = readPiece(file);
    if (got == 0) {
      return false;
    }
    const std::size_t taken = std::min(got, destination.size() - copied);
    std::copy_n(file.buffer.begin(), taken, destination.subspan(copied).begin());
    copied += taken;
  } while (copied < destination.size());
  // The rest of the record is never looked at; the next record in sequence starts where this
  // one ends, even when the last record of the file is short.
  if (const auto error = moveTo(file, start + file.recordLength); error.cause != HostCause::none) {
    failRecordFile(IoOperation::read, file.name, error);
  }
  return true;
}

// A record read in order, as readRecordInOrder delivers it, read alone by its number.
std::span<const char> recordByNumber(RecordFile& file, std::int64_t start, std::size_t count) {
  const std::span<char> destination = std::span(*file.readAhead.block).first(count);
  if (readRecordAt(file, start, destination)) {
    return destination;
  }
  return {};
}

void takeReadAheadBlock(RecordFile& file) {
  try {
    // Left as it comes, where make_unique would clear it: every byte of it that is used is read
    // into it first, and a short file does not touch the rest.
    // NOLINTNEXTLINE(modernize-make-unique)
    file.readAhead.block.reset(new std::array<char, readAheadSize>);
  } catch (const std::bad_alloc&) {
    failIo(FailureCode::noMemory, IoOperation::read, file.name);
  }
}

bool isOpenUnder(std::string_view name) {
  return std::any_of(openFiles.begin(), openFiles.end(), [name](const auto& place) {
    return place && sameIgnoringCase(place->name, name);
  });
}

std::unique_ptr<RecordFile> newRecordFile(std::string_view name, std::int32_t recordLength) {
  try {
    auto file = std::make_unique<RecordFile>();
    file->name.assign(name);
    file->recordLength = recordLength;
    return file;
  } catch (const std::bad_alloc&) {
    failIo(FailureCode::noMemory, IoOperation::open, name);
  }
}

// Opens a present file as it is; creates a missing one, which must not have appeared by then.
// A name that the host keeps for a device is not opened at all.
void openHandle(RecordFile& file, RecordFileUse use, platform::NameOrigin origin) {
  platform::Host& system = host();
  const platform::HostName name = system.resolveName(file.name, origin);
  if (name.device) {
    failIo(FailureCode::deviceName, IoOperation::open, shownDeviceName(file.name));
  }
  const bool onlyRead = use != RecordFileUse::updating;
  const auto attempts = onlyRead ? std::span<const FileAccess>(readingAttempts)
                                 : std::span<const FileAccess>(updatingAttempts);
  const platform::FileSharing sharing =
      onlyRead ? platform::FileSharing::anyone : platform::FileSharing::noOtherWriter;
  // A file to be inspected is opened as present even when the lookup did not find it: the host
  // then says what is missing.
  const bool create = !name.present && use != RecordFileUse::inspecting;
  platform::HostError lastError;
  for (const FileAccess access : attempts) {
    const platform::OpenResult result = create ? system.createNew(name, access, sharing)
                                               : system.openPresent(name, access, sharing);
    if (result.opened()) {
      file.host = &system;
      file.hostName = name;
      file.use = use;
      file.handle = result.handle;
      file.access = access;
      file.length = static_cast<std::int64_t>(result.length);
      file.lengthAtTheOpen = file.length;
      file.created = create;
      // Only a list that can be read has its old records at hand before they are overwritten.
      if (use == RecordFileUse::updating && access == FileAccess::readWrite && file.length > 0) {
        file.oldRecords.readBefore = 1;
      }
      if (access == FileAccess::readOnly) {
        file.writeRefusal = lastError;
      }
      return;
    }
    lastError = result.error();
  }
  failRecordFile(IoOperation::open, file.name, lastError);
}

// It closes after the list's own handle: on a volume whose locks the system makes of POSIX record
// locks (flock on NFS), the first close of any handle of the file lets the lock go.
void closeReader(RecordFile& file) {
  platform::HostHandle& reader = file.oldRecords.reader;
  if (reader != platform::HostHandle{} && reader != file.handle) {
    host().close(reader);
  }
  reader = {};
}

// A file of length 0 that reads on all the same, as those of /proc do (/proc/self/pagemap gives
// 256 GiB), has no end to read up to: it is refused as a device is. The look takes as much as a
// record read would, since some of them give nothing to a read of a few bytes; a read that
// fails here is left to the first read of a record, which reports it as it would have anyway.
void refuseFileWithoutAnEnd(RecordFile& file) {
  if (file.length != 0) {
    return;
  }
  if (file.host->readAt(file.handle, 0, file.buffer).bytes != 0) {
    file.host->close(file.handle);
    failRecordFile(IoOperation::open, file.name, {.cause = HostCause::noEnd});
  }
}

// A dry run opens a present list for reading alone and asks the host what an open for writing
// would meet, so that it ends as the update's open would, with the same access: read-write,
// read-only (the first write fails then), write-only (looked at without an open), or none (the
// open fails for the cause of the last attempt, the write-only one). A missing list is not
// created; the host is asked why it could not be.
void openForDryRun(RecordFile& file, platform::NameOrigin origin) {
  platform::Host& system = host();
  const platform::HostName name = system.resolveName(file.name, origin);
  if (name.device) {
    failIo(FailureCode::deviceName, IoOperation::open, shownDeviceName(file.name));
  }
  file.host = &system;
  file.hostName = name;
  file.use = RecordFileUse::dryRun;
  if (!name.present) {
    if (const platform::HostError refusal = system.checkCreate(name);
        refusal.cause != HostCause::none) {
      failRecordFile(IoOperation::open, file.name, refusal);
    }
    file.created = true;
    return;
  }
  const platform::OpenResult readable =
      system.openPresent(name, FileAccess::readOnly, platform::FileSharing::anyone);
  // A refusal of the file itself, not of reading it (a link of another user, a device, a
  // folder), is what every attempt of the update would meet.
  if (!readable.opened() && readable.cause != HostCause::noPermission) {
    failRecordFile(IoOperation::open, file.name, readable.error());
  }
  const platform::WriteCheck writable = system.checkWriteAccess(name);
  const bool mayWrite = writable.refusal.cause == HostCause::none;
  if (readable.opened()) {
    file.handle = readable.handle;
    file.length = static_cast<std::int64_t>(readable.length);
  } else {
    file.length = static_cast<std::int64_t>(writable.storage.length);
    file.storageWithoutAHandle = writable.storage;
  }
  file.lengthAtTheOpen = file.length;
  if (writable.refusal.cause == HostCause::heldByAnotherRun || (!readable.opened() && !mayWrite)) {
    if (readable.opened()) {
      system.close(readable.handle);
    }
    failRecordFile(IoOperation::open, file.name, writable.refusal);
  }
  file.access = !readable.opened() ? FileAccess::writeOnly
                : mayWrite         ? FileAccess::readWrite
                                   : FileAccess::readOnly;
  file.writeRefusal = writable.refusal;
}

// A list is held against other writers from its open: a second run that wrote it would
// interleave its records with ours.
void holdAgainstWriters(const RecordFile& file) {
  platform::Host& system = host();
  const platform::HostError error = file.use == RecordFileUse::dryRun
                                        ? system.testHoldAgainstWriters(file.handle)
                                        : system.lockAgainstWriters(file.handle);
  if (error.cause == HostCause::none) {
    return;
  }
  if (const FailureOutcome outcome = outcomeOf(IoOperation::open, Channel::listLock, error.cause);
      !outcome.ignored) {
    system.close(file.handle);
    failIo(outcome.code, IoOperation::open, file.name, error);
  }
}

// Two names that differ in their text can lead to one file ("OUT\.\USERLIST.BBS" and
// "OUT\USERLIST.BBS", or a link); writing one while reading the other would overwrite the very
// records still to be read. Console output redirected into a record file would mix the
// program's lines with its records, or be read back as a user.
void refuseFileOpenAlready(const RecordFile& file) {
  platform::Host& system = host();
  const auto sameAsNewFile = [&](platform::HostHandle other) {
    return system.sameFile(other, file.handle);
  };
  const bool openAlready =
      std::any_of(openFiles.begin(), openFiles.end(),
                  [&](const auto& place) { return place && sameAsNewFile(place->handle); }) ||
      sameAsNewFile(system.standardHandle(platform::StandardStream::output)) ||
      sameAsNewFile(system.standardHandle(platform::StandardStream::error));
  if (openAlready) {
    system.close(file.handle);
    failIo(FailureCode::nameAlreadyOpen, IoOperation::open, file.name);
  }
}

RecordFile& takePlace(std::unique_ptr<RecordFile> file) {
  const auto free = std::find(openFiles.begin(), openFiles.end(), nullptr);
  if (free == openFiles.end()) {
    host().close(file->handle);
    failIo(FailureCode::tooManyOpenFiles, IoOperation::open, file->name);
  }
  *free = std::move(file);
  return **free;
}

// Every record was handed to the host when it was written, but a host may hold it in a cache
// until long after the program has ended, and lose it then: a list is on the medium before it is
// closed, its name too when the run created it. Where the file system refuses a flush as a call
// it does not offer (some FUSE and network volumes), the records stay with the system, which
// writes them back when it will: that is all a program can do there, and no reason to fail a run
// whose every record was written. False then.
bool putOnTheMedium(RecordFile& file) {
  platform::Host& system = host();
  beginPuttingListOnTheMedium();
  giveBackRoomPastTheEnd(file);
  bool confirmed = true;
  if (file.access != FileAccess::readOnly) {
    if (const platform::HostError error = system.flushToDisk(file.handle);
        error.cause != HostCause::none) {
      failIoFor(IoOperation::write, Channel::listFlush, file.name, error);
      confirmed = false;
    }
  }
  if (file.created) {
    if (const platform::HostError error = system.flushFolderOf(file.hostName);
        error.cause != HostCause::none) {
      failIoFor(IoOperation::write, Channel::listFolder, file.name, error);
    }
  }
  return confirmed;
}

// The place is free before the close, so that a failure reported for it does not close the file
// a second time. Only a list's close is checked: a file that was only read loses nothing.
void release(std::unique_ptr<RecordFile>& place) {
  const std::unique_ptr<RecordFile> file = std::move(place);
  if (file->use == RecordFileUse::updating) {
    host().keepListForInterrupt(platform::HostHandle{});
  }
  if (file->handle == platform::HostHandle{}) {
    return;
  }
  const platform::HostError error = host().close(file->handle);
  closeReader(*file);
  if (file->use == RecordFileUse::updating && error.cause != HostCause::none) {
    failRecordFile(IoOperation::write, file->name, error);
  }
}

}  // namespace

std::string_view preparedName(std::string_view name) {
  const std::size_t first = name.find_first_not_of(blank);
  if (first == std::string_view::npos) {
    return {};
  }
  return name.substr(first, trimmedLength(name) - first);
}

bool isDeviceName(std::string_view preparedName) {
  const std::string_view part = devicePart(preparedName);
  return std::any_of(deviceNames.begin(), deviceNames.end(),
                     [part](std::string_view device) { return sameIgnoringCase(part, device); });
}

bool fileExists(std::string_view name, platform::NameOrigin origin) {
  const std::string_view prepared = preparedName(name);
  if (prepared.empty()) {
    return false;
  }
  return host().isPresent(prepared, origin) || isDeviceName(prepared);
}

platform::HostError lookupFailure(std::string_view name, platform::NameOrigin origin) {
  const std::string_view prepared = preparedName(name);
  if (prepared.empty()) {
    return {};
  }
  const platform::HostError absence = host().resolveName(prepared, origin).absence;
  switch (absence.cause) {
    case HostCause::notFound:
    case HostCause::folderNotFound:
    case HostCause::notAFolder:
      return {};
    default:
      return absence;
  }
}

bool folderExists(std::string_view name, platform::NameOrigin origin) {
  const std::string_view prepared = preparedName(name);
  return !prepared.empty() && host().resolveName(prepared, origin).folder;
}

RecordFile& openRecordFile(std::string_view name, std::int32_t recordLength, RecordFileUse use,
                           platform::NameOrigin origin) {
  const std::string_view prepared = preparedName(name);
  if (recordLength < 1 || recordLength > longestRecord) {
    failIo(FailureCode::recordLengthOutOfRange, IoOperation::open, prepared);
  }
  if (isDeviceName(prepared)) {
    failIo(FailureCode::deviceName, IoOperation::open, shownDeviceName(prepared));
  }
  if (isOpenUnder(prepared)) {
    failIo(FailureCode::nameAlreadyOpen, IoOperation::open, prepared);
  }
  std::unique_ptr<RecordFile> file = newRecordFile(prepared, recordLength);
  file->origin = origin;
  if (use == RecordFileUse::dryRun) {
    openForDryRun(*file, origin);
  } else {
    openHandle(*file, use, origin);
  }
  const bool hasHandle = file->handle != platform::HostHandle{};
  if (use == RecordFileUse::updating || (use == RecordFileUse::dryRun && hasHandle)) {
    holdAgainstWriters(*file);
  } else if (use != RecordFileUse::dryRun) {
    refuseFileWithoutAnEnd(*file);
  }
  if (hasHandle) {
    refuseFileOpenAlready(*file);
  }
  RecordFile& opened = takePlace(std::move(file));
  if (use == RecordFileUse::updating) {
    host().keepListForInterrupt(opened.handle);
  }
  return opened;
}

bool readRecord(RecordFile& file, std::int32_t recordNumber, std::span<char> destination) {
  if (recordNumber < 1) {
    failIo(FailureCode::recordNumberBelowOne, IoOperation::read, file.name);
  }
  return readRecordAt(file, recordStart(file, recordNumber), destination);
}

std::int32_t recordsAtTheOpen(const RecordFile& file, std::size_t count) {
  const std::int64_t whole = file.length / file.recordLength;
  const bool lastOneShort = file.length % file.recordLength >= static_cast<std::int64_t>(count);
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(whole + (lastOneShort ? 1 : 0), lastRecordNumber));
}

void refuseRecordPastTheLastNumber(RecordFile& file, std::span<char> destination) {
  if (readRecordAt(file, recordEnd(file, lastRecordNumber), destination)) {
    failIo(FailureCode::readError, IoOperation::read, file.name);
  }
}

void reserveRecords(RecordFile& file, std::int32_t records) {
  // A list that could only be opened read-only takes no record; its first write says why.
  if (records < 1 || file.access == FileAccess::readOnly) {
    return;
  }
  refuseWhereTooLittleRoom(file, roomStillNeeded(file, records));
  const platform::HostError error =
      host().reserveRoom(file.handle, static_cast<std::uint64_t>(recordEnd(file, records)));
  if (error.cause == HostCause::none ||
      outcomeOf(IoOperation::write, Channel::roomForList, error.cause).ignored) {
    return;
  }
  // A host that ran out of room part of the way may keep what it took, and the report may have to
  // go to the same medium.
  giveBackRoomPastTheEnd(file);
  failIoFor(IoOperation::write, Channel::roomForList, file.name, error);
}

platform::HostHandle listReader(RecordFile& file) {
  platform::HostHandle& reader = file.oldRecords.reader;
  if (reader == platform::HostHandle{}) {
    reader = file.host->openReaderOf(file.handle);
  }
  return reader;
}

void rehearseRecordWrite(const RecordFile& file) {
  if (file.access == FileAccess::readOnly) {
    failWrite(file, {.cause = HostCause::badHandle});
  }
}

void rehearseReservation(const RecordFile& file, std::int32_t records) {
  if (records >= 1 && file.access != FileAccess::readOnly) {
    refuseWhereTooLittleRoom(file, roomStillNeeded(file, records));
  }
}

std::uint64_t roomStillNeeded(const RecordFile& file, std::int32_t records) {
  const auto wanted =
      static_cast<std::uint64_t>(std::max<std::int64_t>(recordEnd(file, records), 0));
  const std::optional<platform::FileStorage> storage = file.handle == platform::HostHandle{}
                                                           ? file.storageWithoutAHandle
                                                           : host().storageOf(file.handle);
  const std::uint64_t held = storage ? std::min(storage->allocated, wanted) : 0;
  return wanted - held;
}

void refuseWhereTooLittleRoom(const RecordFile& file, std::uint64_t needed, std::string_view name) {
  if (needed == 0) {
    return;
  }
  if (const platform::HostError error = host().roomFor(file.hostName, needed);
      error.cause != HostCause::none) {
    failIoFor(IoOperation::write, Channel::roomForList, name.empty() ? file.name : name, error);
  }
}

namespace detail {

// The block of old records begins with this one: those of its records that the list held at its
// open, as far as they can be read. A record that could not be read is written all the same,
// without its old bytes at hand; a block that cannot be had is no reason to stop either.
void readOldRecords(RecordFile& file, std::int32_t recordNumber) {
  OldRecords& old = file.oldRecords;
  old.first = recordNumber;
  old.held = 0;
  const std::int64_t start = recordStart(file, recordNumber);
  if (start >= file.lengthAtTheOpen) {
    old.readBefore = std::numeric_limits<std::int64_t>::max();
    return;
  }
  const std::size_t recordsInABlock = readAheadSize / static_cast<std::size_t>(file.recordLength);
  old.readBefore = std::int64_t{recordNumber} + static_cast<std::int64_t>(recordsInABlock);
  if (!old.block) {
    try {
      // Left as it comes: only the bytes read into it are ever used.
      // NOLINTNEXTLINE(modernize-make-unique)
      old.block.reset(new std::array<char, readAheadSize>);
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(recordsInABlock) * file.recordLength,
                             file.lengthAtTheOpen - start));
  while (old.held < wanted) {
    const platform::Transfer got =
        file.host->readAt(listReader(file), static_cast<std::uint64_t>(start) + old.held,
                          std::span(*old.block).subspan(old.held, wanted - old.held));
    if (got.cause != HostCause::none || got.bytes == 0) {
      return;
    }
    old.held += got.bytes;
  }
}

// The block is refilled from the start of the record: the part of it that the block holds moves to
// the front, and reads take the rest and as many records after it as fit.
std::span<const char> readRecordByRefill(RecordFile& file, std::int32_t recordNumber,
                                         std::size_t count) {
  if (recordNumber < 1) {
    failIo(FailureCode::recordNumberBelowOne, IoOperation::read, file.name);
  }
  ReadAhead& ahead = file.readAhead;
  if (!ahead.block) {
    takeReadAheadBlock(file);
  }
  const auto length = static_cast<std::size_t>(file.recordLength);
  const std::int64_t start = recordStart(file, recordNumber);
  const bool continues = recordNumber == ahead.nextRecord;
  const bool begins = ahead.nextRecord == 0 && !ahead.failed && start == file.position;
  if (!(continues || begins) || count > length) {
    return recordByNumber(file, start, count);
  }
  if (begins) {
    dropReadAhead(ahead);
  }
  char* const block = ahead.block->data();
  const std::size_t kept = ahead.filled - ahead.next;
  std::memmove(block, block + ahead.next, kept);
  ahead.filled = kept;
  ahead.next = 0;
  while (ahead.filled < length) {
    const std::size_t wanted = bytesLeftToRead(file, readAheadSize - ahead.filled);
    const platform::Transfer got =
        wanted == 0
            ? platform::Transfer{}
            : file.host->read(file.handle, std::span(*ahead.block).subspan(ahead.filled, wanted));
    if (got.cause != HostCause::none) {
      // The records before this one are delivered; from this one on, each is read alone, so that
      // a failure that lasts is met at the record it lies in.
      ahead.failed = true;
      return recordByNumber(file, start, count);
    }
    file.position += static_cast<std::int64_t>(got.bytes);
    if (got.bytes == 0) {
      // The end of the file: a last record shorter than its length still counts when it holds
      // the bytes asked for. The next one is read by its number, past the end.
      const bool delivered = ahead.filled >= count;
      dropReadAhead(ahead);
      return delivered ? std::span<const char>(block, count) : std::span<const char>{};
    }
    ahead.filled += got.bytes;
  }
  ahead.next = length;
  ahead.nextRecord = std::int64_t{recordNumber} + 1;
  return {block, count};
}

void writeRecordSlowly(RecordFile& file, std::int32_t recordNumber, std::span<const char> source) {
  if (recordNumber < 1) {
    failIo(FailureCode::recordNumberBelowOne, IoOperation::write, file.name);
  }
  if (oldRecordsToRead(file.oldRecords, recordNumber)) {
    readOldRecords(file, recordNumber);
  }
  if (const auto error = moveTo(file, recordStart(file, recordNumber));
      error.cause != HostCause::none) {
    failRecordFile(IoOperation::write, file.name, error);
  }
  // Past the end of the file the host leaves a gap before the record, which reads as zeros.
  const auto record = source.first(static_cast<std::size_t>(file.recordLength));
  const std::int64_t lengthBefore = file.length;
  for (std::size_t done = 0; done < record.size();) {
    const auto piece = record.subspan(done, std::min(record.size() - done, transferBufferSize));
    const platform::Transfer put = file.host->write(file.handle, piece);
    file.position += static_cast<std::int64_t>(put.bytes);
    if (put.bytes < piece.size()) {
      failShortWrite(file, recordNumber, lengthBefore, put.error());
    }
    file.length = std::max(file.length, file.position);
    done += piece.size();
  }
}

void failRecordWriteInOrder(RecordFile& file, std::int32_t recordNumber, platform::Transfer put) {
  const std::int64_t lengthBefore = file.length;
  file.position += static_cast<std::int64_t>(put.bytes);
  failShortWrite(file, recordNumber, lengthBefore, put.error());
}

}  // namespace detail

bool closeRecordFile(RecordFile& file) {
  const auto place = std::find_if(openFiles.begin(), openFiles.end(),
                                  [&file](const auto& open) { return open.get() == &file; });
  if (place == openFiles.end()) {
    return true;
  }
  const bool confirmed = file.use != RecordFileUse::updating || putOnTheMedium(file);
  release(*place);
  return confirmed;
}

// After a failure report nothing more is reported: the report said what went wrong.
void closeAllRecordFiles() {
  for (auto& place : openFiles) {
    if (place) {
      giveBackRoomPastTheEnd(*place);
      if (place->use == RecordFileUse::updating) {
        host().keepListForInterrupt(platform::HostHandle{});
      }
      if (place->handle != platform::HostHandle{}) {
        host().close(place->handle);
      }
      closeReader(*place);
      place.reset();
    }
  }
}

}  // namespace migral::io
