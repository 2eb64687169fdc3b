#pragma once

// Fixed-length record files: the OPUS user file read as 1024-byte slots and the SIMPLEX user
// list written as 152-byte records, both addressed by record number from 1. An existing file is
// opened unchanged and a missing one created empty; nothing is ever truncated, deleted or
// renamed. Every failure ends the program with its report; the only result a caller sees is the
// end of a file when it reads.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host.hpp"

namespace migral::io {

inline constexpr std::size_t transferBufferSize = 1024;
// A file read in order takes this much of itself in one system read.
inline constexpr std::size_t readAheadSize = std::size_t{64} * 1024;
inline constexpr std::int32_t longestRecord = 65530;
inline constexpr std::size_t openFilePlaces = 20;
// Record numbers are 32 bits wide, as the list's readers count them.
inline constexpr std::int32_t lastRecordNumber = std::numeric_limits<std::int32_t>::max();

// What the program does with a record file, which decides how it is opened.
enum class RecordFileUse : std::uint8_t {
  // Only read: opened read-only, and others may go on writing it.
  reading,
  // Only read, to be shown: opened as for reading, but never created. Showing a file leaves no
  // trace, so a missing one is not found.
  inspecting,
  // Written record by record: read-write where the host allows it, else read-only, else
  // write-only, so that a failure shows at the first transfer the access does not allow. Held
  // against other writers from the open to the close, and on the medium when it is closed.
  updating,
  // Looked at by a dry run as the update would open it: the access the update would get and the
  // failures its open would meet, but opened for reading alone where it can be read, looked at
  // without an open where it cannot, never created, written or changed. A list that is not there
  // has no handle.
  dryRun,
};

// What one system read of a file read in order brought in: the records after the one last
// delivered, and maybe the start of one more.
struct ReadAhead {
  std::unique_ptr<std::array<char, readAheadSize>> block;  // taken at the first read in order
  std::size_t filled = 0;  // the block holds the file's bytes up to its position in [0, filled)
  std::size_t next = 0;    // where in the block the next record begins
  // The number of the record that begins at `next`; 0 when the block holds none in order.
  std::int64_t nextRecord = 0;
  // A read of many records failed: from then on each record is read alone.
  bool failed = false;
};

// The records a list held before the run, read ahead of their overwriting, as many in one read
// as a block of the read-ahead's size holds: a write that fails part of the way through a record
// puts back the old bytes of the part it stored, so that every record of the list is either as
// it was or the new one.
struct OldRecords {
  // The list read through a handle of its own (platform::Host::openReaderOf), open from the
  // first read to the list's close; the list's own where the host has no other.
  platform::HostHandle reader;
  std::unique_ptr<std::array<char, readAheadSize>> block;  // taken when the first is read
  std::int64_t first = 0;  // the number of the record the block begins with
  std::size_t held = 0;    // the block holds the file's bytes from that record's start to here
  // Writing this record or one after it reads the next block first; past the old records,
  // nothing more is read.
  std::int64_t readBefore = std::numeric_limits<std::int64_t>::max();
};

// One open record file. The layer owns it from its open to its close; callers hold a reference
// and pass it back to the operations below.
struct RecordFile {
  std::string name;             // the prepared name it was opened under, as its reports show it
  platform::HostName hostName;  // the name as the open looked it up
  // Where the name came from, which says how names beside it (its backups') are spelt.
  platform::NameOrigin origin = platform::NameOrigin::redirected;
  std::int32_t recordLength = 0;
  RecordFileUse use = RecordFileUse::updating;
  platform::FileAccess access = platform::FileAccess::readWrite;  // what the open obtained
  bool created = false;                                           // the open made the file
  // The host the file was opened on, which its records go to and come from.
  platform::Host* host = nullptr;
  platform::HostHandle handle;
  // Where the layer last left the file; reading or writing in sequence then needs no
  // positioning call.
  std::int64_t position = 0;
  // The file's length as far as the layer knows: what it was at the open, grown by the writes.
  std::int64_t length = 0;
  // What it was at the open. A file that is only read ends there for the layer, whatever is
  // added to it meanwhile, and so do its old records for a list.
  std::int64_t lengthAtTheOpen = 0;
  // A list a dry run looks at without an open, as one that may be written but not read: what the
  // host tells of it, in place of what a handle would.
  std::optional<platform::FileStorage> storageWithoutAHandle;
  // Why the host would not give a file to be updated the access to write it, when the open had
  // to take less: every write then fails for that cause, whatever the host calls the write's.
  platform::HostError writeRefusal;
  std::array<char, transferBufferSize> buffer{};
  ReadAhead readAhead;
  OldRecords oldRecords;
};

// The name as the caller holds it without the blanks before and after it; blanks inside stay.
std::string_view preparedName(std::string_view name);

// True for the bare device names ("NUL", "PRN.DAT", "con.txt", ...), which are never files on any
// host. A host may keep more names for its devices (platform::HostName::device).
bool isDeviceName(std::string_view preparedName);

// Whether the name is present as a file or a directory, or is a device name, of the program's
// own or of the host. A blank name is not. The origin tells the host how to spell the name.
bool fileExists(std::string_view name,
                platform::NameOrigin origin = platform::NameOrigin::redirected);

// For a name that fileExists does not find: why, when the host could not look for it (a folder on
// its way that may not be searched, a failing medium, a loop of links). No cause when the name,
// or a folder on its way, is simply not there.
platform::HostError lookupFailure(std::string_view name,
                                  platform::NameOrigin origin = platform::NameOrigin::redirected);

// Whether the name is present as a directory. A blank name is not.
bool folderExists(std::string_view name,
                  platform::NameOrigin origin = platform::NameOrigin::redirected);

// Opens the file when present, otherwise creates it empty (unless it is to be inspected), for
// the use. Only a regular file is a record file, and a device name, a file that another open
// record file, another process's run, or the console's output already has is refused. Returns
// only with an open file.
RecordFile& openRecordFile(std::string_view name, std::int32_t recordLength,
                           RecordFileUse use = RecordFileUse::updating,
                           platform::NameOrigin origin = platform::NameOrigin::redirected);

// Copies the first destination.size() bytes of the record into the destination. False when
// the file does not hold that many bytes from the record's start; whatever the destination
// holds then is of no use.
bool readRecord(RecordFile& file, std::int32_t recordNumber, std::span<char> destination);

// The first `count` bytes of the record (no more than its length), as readRecord delivers them,
// where the layer holds them until the next read of the file; nothing at the end of the file.
// Records read in order, from where the file stands, come many in one system read; after a read
// that fails, the record is read again alone, and so is every one after it, so that a failure that
// lasts ends the program after the records before it, as readRecord would.
inline std::span<const char> readRecordInOrder(RecordFile& file, std::int32_t recordNumber,
                                               std::size_t count);

// How many records readRecord delivers from the file as long as it is as it was at the open:
// those of which it holds at least `count` bytes; no more than a record number can name.
std::int32_t recordsAtTheOpen(const RecordFile& file, std::size_t count);

// Called once the last record number has been read: the file must end there. A file that holds
// another record of `destination.size()` bytes cannot be read whole, and the program ends with
// a read error; otherwise this returns, at the end of the file.
void refuseRecordPastTheLastNumber(RecordFile& file, std::span<char> destination);

// Takes the room on the medium for the file's first `records` records before the first of them
// is written, so that a medium too small for them is found before any is: then the program ends
// with F6422, every byte of the file as it was. The room free on the medium is asked for first,
// so that a list that cannot fit takes none of it; where the host cannot reserve, the writes go
// on without. The file's length does not change; room left past its end when the program ends is
// given back, at every end.
void reserveRecords(RecordFile& file, std::int32_t records);

// The handle a list's bytes are read through before they are overwritten: the list's own open
// file, opened a second time without its name where the host can (platform::Host::openReaderOf),
// from its first use to the list's close.
platform::HostHandle listReader(RecordFile& file);

// The room on the medium that the file's first `records` records still need: what they take,
// less what the file holds there already.
std::uint64_t roomStillNeeded(const RecordFile& file, std::int32_t records);

// Ends the program with F6422 for the name (the file's own when empty), every byte of the file
// as it was, when the room free to the program on the file's medium is less than the bytes
// needed. Where the host cannot tell, the program goes on.
void refuseWhereTooLittleRoom(const RecordFile& file, std::uint64_t needed,
                              std::string_view name = {});

// Writes the file's recordLength bytes from the source as the record, handed to the host
// before it returns. The source holds exactly one record. A record that does not fit whole past
// the file's end is taken back before the program ends, so the file never ends in part of one.
inline void writeRecord(RecordFile& file, std::int32_t recordNumber, std::span<const char> source);

namespace detail {
// Writing the record reads a block of old records from it first where the block held ends
// before it or begins after it.
inline bool oldRecordsToRead(const OldRecords& old, std::int32_t recordNumber) {
  return recordNumber >= old.readBefore || recordNumber < old.first;
}
std::span<const char> readRecordByRefill(RecordFile& file, std::int32_t recordNumber,
                                         std::size_t count);
void writeRecordSlowly(RecordFile& file, std::int32_t recordNumber, std::span<const char> source);
void readOldRecords(RecordFile& file, std::int32_t recordNumber);
[[noreturn]] void failRecordWriteInOrder(RecordFile& file, std::int32_t recordNumber,
                                         platform::Transfer put);
}  // namespace detail

// A record that follows the last one read needs neither a system read nor a copy while the
// read-ahead holds it whole.
inline std::span<const char> readRecordInOrder(RecordFile& file, std::int32_t recordNumber,
                                               std::size_t count) {
  ReadAhead& ahead = file.readAhead;
  const auto length = static_cast<std::size_t>(file.recordLength);
  if (recordNumber == ahead.nextRecord && ahead.filled - ahead.next >= length) {
    const char* const record = ahead.block->data() + ahead.next;
    ahead.next += length;
    ++ahead.nextRecord;
    return {record, count};
  }
  return detail::readRecordByRefill(file, recordNumber, count);
}

// A record written where the last one left the file, as the run writes them, is one system write
// and nothing else while it goes well; over a list from before, one read of its old records more
// for every block of them.
inline void writeRecord(RecordFile& file, std::int32_t recordNumber, std::span<const char> source) {
  const auto length = static_cast<std::size_t>(file.recordLength);
  if (recordNumber < 1 || length > transferBufferSize ||
      file.position != (std::int64_t{recordNumber} - 1) * file.recordLength) {
    detail::writeRecordSlowly(file, recordNumber, source);
    return;
  }
  if (detail::oldRecordsToRead(file.oldRecords, recordNumber)) {
    detail::readOldRecords(file, recordNumber);
  }
  const platform::Transfer put = file.host->write(file.handle, source.first(length));
  if (put.bytes != length) {
    detail::failRecordWriteInOrder(file, recordNumber, put);
  }
  file.position += file.recordLength;
  file.length = std::max(file.length, file.position);
}

// A dry run meets the failure the first write of a record would meet, and writes nothing: a list
// that could only be opened for reading refuses it as that write would.
void rehearseRecordWrite(const RecordFile& file);

// A dry run meets the failure the reservation of the room for the records would meet, and
// takes none.
void rehearseReservation(const RecordFile& file, std::int32_t records);

// Closes the file, which stays on disk. A file opened for updating is on the medium first, with
// its name when the open made it, and its close is checked: where either fails, the program
// ends with a write failure. False where the file system could not confirm that the file is on
// the medium, as it offers no flush. The reference is of no use afterwards.
bool closeRecordFile(RecordFile& file);

// Closes every record file still open, in the order of their places, as the end of the program
// after a failure does: the room reserved past a file's end is given back, nothing is reported.
void closeAllRecordFiles();

}  // namespace migral::io
