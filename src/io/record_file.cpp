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

// Every failure of a record file ends the program; the failure map gives the code.
[[noreturn]] void failRecordFile(IoOperation operation, std::string_view name,
                                 platform::HostError error) {
  failIo(outcomeOf(operation, Channel::recordFile, error.cause).code, operation, name, error);
}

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

// What a reader of the list must be told when the list ends in part of a record.
std::string tornRecordNote(const RecordFile& file, std::int32_t recordNumber) {
  return "migral: the list could not be cut back: " + shownOnStandardError(file.name) +
         " ends with " + std::to_string(file.position - recordStart(file, recordNumber)) +
         " bytes of record " + std::to_string(recordNumber) +
         ", which a reader of whole records must not take";
}

// A record of which only a part was stored past the file's old end would be read as a torn
// user; the file goes back to its length before the write. What it held before is kept whole.
// Where even that fails, the report says what the list now ends with.
[[noreturn]] void failShortWrite(RecordFile& file, std::int32_t recordNumber,
                                 std::int64_t lengthBefore, platform::HostError error) {
  if (file.position > lengthBefore) {
    const platform::HostError cutBack =
        file.host->truncateTo(file.handle, static_cast<std::uint64_t>(lengthBefore));
    if (cutBack.cause != HostCause::none) {
      failWrite(file, error, tornRecordNote(file, recordNumber));
    }
    file.length = lengthBefore;
  }
  failWrite(file, error);
}

// One system read of a piece of the record into the file's buffer; the bytes obtained.
std::size_t readPiece(RecordFile& file) {
  const std::size_t pieceSize =
      std::min(static_cast<std::size_t>(file.recordLength), transferBufferSize);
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
      file.created = create;
      if (access == FileAccess::readOnly) {
        file.writeRefusal = lastError;
      }
      return;
    }
    lastError = result.error();
  }
  failRecordFile(IoOperation::open, file.name, lastError);
}

// A list is held against other writers from its open: a second run that wrote it would
// interleave its records with ours.
void holdAgainstWriters(const RecordFile& file) {
  platform::Host& system = host();
  const platform::HostError error = system.lockAgainstWriters(file.handle);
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

// Room reserved for records that were never written; the records written are whole either way,
// so a host that does not give it back loses no data, and nothing is reported.
void giveBackRoomPastTheEnd(RecordFile& file) {
  if (file.reservedEnd > file.length) {
    host().giveBackRoom(file.handle, static_cast<std::uint64_t>(file.length));
  }
  file.reservedEnd = 0;
}

// Every record was handed to the host when it was written, but a host may hold it in a cache
// until long after the program has ended, and lose it then: a list is on the medium before it is
// closed, its name too when the run created it.
void putOnTheMedium(RecordFile& file) {
  platform::Host& system = host();
  beginPuttingListOnTheMedium();
  giveBackRoomPastTheEnd(file);
  if (file.access != FileAccess::readOnly) {
    if (const platform::HostError error = system.flushToDisk(file.handle);
        error.cause != HostCause::none) {
      failRecordFile(IoOperation::write, file.name, error);
    }
  }
  if (file.created) {
    if (const platform::HostError error = system.flushFolderOf(file.hostName);
        error.cause != HostCause::none) {
      failIoFor(IoOperation::write, Channel::listFolder, file.name, error);
    }
  }
}

// The place is free before the close, so that a failure reported for it does not close the file
// a second time. Only a list's close is checked: a file that was only read loses nothing.
void release(std::unique_ptr<RecordFile>& place) {
  const std::unique_ptr<RecordFile> file = std::move(place);
  const platform::HostError error = host().close(file->handle);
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
  openHandle(*file, use, origin);
  if (use == RecordFileUse::updating) {
    holdAgainstWriters(*file);
  }
  refuseFileOpenAlready(*file);
  return takePlace(std::move(file));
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
  if (records < 1) {
    return;
  }
  // Set before the call: a host that runs out of room part of the way may keep what it took.
  file.reservedEnd = recordEnd(file, records);
  const platform::HostError error =
      host().reserveRoom(file.handle, static_cast<std::uint64_t>(file.reservedEnd));
  if (error.cause == HostCause::none) {
    return;
  }
  if (outcomeOf(IoOperation::write, Channel::roomForList, error.cause).ignored) {
    file.reservedEnd = 0;
    return;
  }
  failIoFor(IoOperation::write, Channel::roomForList, file.name, error);
}

namespace detail {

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
    const platform::Transfer got =
        file.host->read(file.handle, std::span(*ahead.block).subspan(ahead.filled));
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

void closeRecordFile(RecordFile& file) {
  const auto place = std::find_if(openFiles.begin(), openFiles.end(),
                                  [&file](const auto& open) { return open.get() == &file; });
  if (place == openFiles.end()) {
    return;
  }
  if (file.use == RecordFileUse::updating) {
    putOnTheMedium(file);
  }
  release(*place);
}

// After a failure report nothing more is reported: the report said what went wrong.
void closeAllRecordFiles() {
  for (auto& place : openFiles) {
    if (place) {
      giveBackRoomPastTheEnd(*place);
      host().close(place->handle);
      place.reset();
    }
  }
}

}  // namespace migral::io
