// Records read in order, many in one system read, held to readRecord, which reads each record
// alone: the same records, the same end and the same failures, whatever the reads of the host
// give and wherever a read fails.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "io/record_file.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"

namespace migral::io {
namespace {

using platform::HostCause;
using platform::HostHandle;
using testing::CallKind;
using testing::TempDir;
using testing::TestHost;

constexpr std::int32_t slotSize = 1024;
constexpr std::size_t prefixSize = 240;

// A file whose every byte tells where it lies, so that a record from the wrong place shows.
std::string numberedBytes(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t index = 0; index < length; ++index) {
    bytes[index] = static_cast<char>((index * 131 + index / 1024) & 0xFF);
  }
  return bytes;
}

// The records a reading gave, and the report it ended with, if it ended the program.
struct Reading {
  std::vector<std::string> records;
  std::string report;

  friend bool operator==(const Reading&, const Reading&) = default;
};

void PrintTo(const Reading& reading, std::ostream* stream) {
  *stream << reading.records.size() << " records, report \"" << reading.report << "\"";
}

Reading readAll(TestHost& host, const std::string& path,
                const std::function<std::optional<std::string>(RecordFile&, std::int32_t)>& next) {
  platform::ScopedHost scoped(host);
  Reading reading;
  RecordFile& file = openRecordFile(path, slotSize, RecordFileUse::reading);
  try {
    for (std::int32_t number = 1;; ++number) {
      const std::optional<std::string> record = next(file, number);
      if (!record) {
        break;
      }
      reading.records.push_back(*record);
    }
  } catch (const testing::ProgramExit&) {
    reading.report = host.error;
  }
  closeAllRecordFiles();
  return reading;
}

std::optional<std::string> inOrder(RecordFile& file, std::int32_t number) {
  const std::span<const char> record = readRecordInOrder(file, number, prefixSize);
  if (record.empty()) {
    return std::nullopt;
  }
  return std::string(record.begin(), record.end());
}

std::optional<std::string> alone(RecordFile& file, std::int32_t number) {
  std::string record(prefixSize, '?');
  if (!readRecord(file, number, record)) {
    return std::nullopt;
  }
  return record;
}

class RecordsInOrder : public ::testing::Test {
 protected:
  std::string source(std::size_t length) {
    const auto path = dir / "USER.DAT";
    testing::writeFile(path, numberedBytes(length));
    return path.string();
  }

  TempDir dir;
};

TEST_F(RecordsInOrder, AreTheRecordsThatReadRecordGivesWhateverEachReadOfTheHostGives) {
  const std::size_t block = readAheadSize;
  const std::size_t lengths[] = {0,
                                 239,
                                 240,
                                 1023,
                                 1024,
                                 3072,
                                 block - 1,
                                 block,
                                 block + 239,
                                 block + 240,
                                 block + 1024,
                                 200 * 1024 + 500,
                                 130 * 1024 + 1023};
  // Reads that give as much as asked, and reads that give less: a slot's worth or not.
  const std::optional<std::size_t> readLimits[] = {std::nullopt, 240, 1000, 1024, 4097, block - 1};
  for (const std::size_t length : lengths) {
    const std::string path = source(length);
    TestHost reference;
    const Reading expected = readAll(reference, path, alone);
    for (const std::optional<std::size_t> limit : readLimits) {
      SCOPED_TRACE(::testing::Message()
                   << length << " bytes, reads of at most " << limit.value_or(0) << " bytes");
      TestHost host;
      host.hookedReadLimit = limit;
      if (limit) {
        host.fileReadHook = [](HostHandle, std::span<char>) { return std::nullopt; };
      }
      EXPECT_EQ(readAll(host, path, inOrder), expected);
    }
  }
}

TEST_F(RecordsInOrder, TakeABlockOfSixtyFourSlotsInOneReadWithNoPositioningCall) {
  const std::string path = source(200 * slotSize);
  TestHost host;
  const Reading reading = readAll(host, path, inOrder);
  EXPECT_EQ(reading.records.size(), 200U);
  std::vector<std::size_t> sizes;
  for (const auto& read : host.callsOf(CallKind::read)) {
    sizes.push_back(read.size);
  }
  // Four blocks, the last one short: the file ends for the reads where it ended at its open, so
  // the last asks for what is left, and nothing is read past it.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{readAheadSize, readAheadSize, readAheadSize,
                                             200 * slotSize - 3 * readAheadSize}));
  EXPECT_TRUE(host.callsOf(CallKind::seekFromStart).empty());
}

// A stretch of the medium that cannot be read, as the system meets it: a read that begins before
// the stretch gives the bytes up to it, one that begins in it fails. A passing fault fails once.
TestHost::FileReadHook unreadableStretch(std::int64_t start, std::int64_t end, bool passing) {
  return
      [start, end, passing, failed = false](
          HostHandle handle, std::span<char> buffer) mutable -> std::optional<platform::Transfer> {
        const int descriptor = static_cast<int>(handle.value);
        const std::int64_t at = ::lseek(descriptor, 0, SEEK_CUR);
        const bool inStretch = at >= start && at < end;
        if (inStretch && !(passing && failed)) {
          failed = true;
          return platform::Transfer{0, HostCause::ioError, EIO};
        }
        if (at < start && at + static_cast<std::int64_t>(buffer.size()) > start) {
          return platform::systemHost().read(handle,
                                             buffer.first(static_cast<std::size_t>(start - at)));
        }
        return std::nullopt;
      };
}

TEST_F(RecordsInOrder, AFailedReadIsMadeAgainForItsRecordAloneAndALastingFailureEndsThere) {
  const std::string path = source(150 * slotSize + 700);
  // Places in slot 70: its start, inside its prefix, its prefix's last byte, just behind the
  // prefix, further on; and in the short last slot.
  const std::int64_t slot70 = 69 * slotSize;
  const std::int64_t places[] = {slot70,       slot70 + 100,  slot70 + 239,        slot70 + 240,
                                 slot70 + 500, slot70 + 1023, 150 * slotSize + 100};
  for (const std::int64_t place : places) {
    SCOPED_TRACE(::testing::Message() << "unreadable from byte " << place);
    TestHost reference;
    reference.hookedReadLimit = std::nullopt;
    reference.fileReadHook = unreadableStretch(place, place + 16, false);
    const Reading expected = readAll(reference, path, alone);
    TestHost host;
    host.hookedReadLimit = std::nullopt;
    host.fileReadHook = unreadableStretch(place, place + 16, false);
    EXPECT_EQ(readAll(host, path, inOrder), expected);
  }
  // The stretch within the prefix of slot 70, spelled out: the 69 records before it, then the
  // report.
  TestHost host;
  host.hookedReadLimit = std::nullopt;
  host.fileReadHook = unreadableStretch(slot70 + 100, slot70 + 116, false);
  const Reading reading = readAll(host, path, inOrder);
  EXPECT_EQ(reading.records.size(), 69U);
  EXPECT_EQ(reading.report, "\r\nrun-time error F6500: READ(" + path + ")\r\n\r\n");
}

TEST_F(RecordsInOrder, AFailureThatPassesWhenTheRecordIsReadAgainLosesNothing) {
  const std::string path = source(150 * slotSize);
  TestHost reference;
  const Reading whole = readAll(reference, path, alone);
  for (const std::int64_t place : {69 * slotSize, 69 * slotSize + 100}) {
    TestHost host;
    host.hookedReadLimit = std::nullopt;
    host.fileReadHook = unreadableStretch(place, place + 16, true);
    EXPECT_EQ(readAll(host, path, inOrder), whole) << place;
  }
}

// A file that grows while it is read (another program appends to it, or it reads on past its
// length as the files of /proc do) gives the records it held at its open, read in order or alone.
TEST_F(RecordsInOrder, EndWhereTheFileEndedAtItsOpenWhateverIsAddedMeanwhile) {
  for (const bool readInOrder : {true, false}) {
    SCOPED_TRACE(readInOrder ? "in order" : "alone");
    // The last hundred bytes are too few for a record until the file grows.
    const std::string path = source(100 * slotSize + 100);
    TestHost host;
    host.hookedReadLimit = std::nullopt;
    bool grown = false;
    host.fileReadHook = [&](HostHandle, std::span<char>) -> std::optional<platform::Transfer> {
      if (!grown) {
        grown = true;
        std::ofstream(path, std::ios::binary | std::ios::app) << numberedBytes(50 * slotSize);
      }
      return std::nullopt;
    };
    const Reading reading = readAll(host, path, readInOrder ? inOrder : alone);
    EXPECT_TRUE(grown);
    EXPECT_EQ(reading.records.size(), 100U);
    EXPECT_EQ(reading.report, "");
  }
}

// A record read by its number in between leaves the order; the next one in order reads on from
// where that one ended.
TEST_F(RecordsInOrder, AndByNumberMixAsReadRecordAlone) {
  const std::string path = source(100 * slotSize);
  TestHost reference;
  const Reading expected = readAll(reference, path, alone);
  TestHost host;
  const Reading mixed = readAll(host, path, [](RecordFile& file, std::int32_t number) {
    return number % 7 == 3 ? alone(file, number) : inOrder(file, number);
  });
  EXPECT_EQ(mixed, expected);
}

}  // namespace
}  // namespace migral::io
