// A list from before the run, updated in place, when the write of one record stores only part of
// it and then fails: over the old records the old bytes come back, past the old end the list is
// cut back, and what could not be mended is told after the report, exactly. Whole runs in this
// process over the test host, on real files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/test_host.hpp"
#include "support/user_records.hpp"

namespace migral::io {
namespace {

namespace fs = std::filesystem;
using platform::HostCause;
using platform::HostHandle;
using platform::Transfer;
using testing::CallKind;
using testing::TempDir;
using testing::TestHost;

constexpr std::size_t recordSize = 152;
constexpr int always = -1;

// Bytes that no conversion gives, one letter for each old record, so that a byte from the wrong
// record shows.
std::string oldRecords(std::size_t count, std::size_t partBytes = 0) {
  std::string list;
  for (std::size_t record = 0; record < count; ++record) {
    list.append(recordSize, static_cast<char>('a' + record % 26));
  }
  return list + std::string(partBytes, '+');
}

struct PartWrite {
  const char* name;
  std::string oldList;
  int partRecord;           // the record whose write stores only a part
  std::size_t stored;       // the bytes of it that are stored before the medium fails
  bool oldBytesUnreadable;  // the read ahead of the old records fails
  bool writeBackFails;      // the old bytes cannot be written back
  int cutBackFailures;      // of the cuts of the list, so many fail (always: every one)
  bool recordAsItWas;       // the part record holds its old bytes again, where it had any
  std::size_t lengthAfter;  // the list's length at the end
  // The line after the report, LIST standing for the list's name; empty: the plain line a
  // terminal gets.
  std::string note;
};

std::string withListName(std::string text, std::string_view listName) {
  for (std::size_t at = text.find("LIST "); at != std::string::npos; at = text.find("LIST ", at)) {
    text.replace(at, 4, listName);
    at += listName.size();
  }
  return text;
}

void PrintTo(const PartWrite& write, std::ostream* stream) {
  *stream << write.name;
}

class PartOfARecordStored : public ::testing::TestWithParam<PartWrite> {};

TEST_P(PartOfARecordStored, LeavesEveryRecordAsItWasOrNewOrSaysWhichIsNeither) {
  const PartWrite& write = GetParam();
  TempDir dir;
  const std::vector<testing::OpusUser> users = testing::numberedUsers(40);
  testing::writeFile(dir / "USER.DAT", testing::opusFile(users));
  fs::create_directory(dir / "simplex");
  const fs::path list = dir / "simplex" / "USERLIST.BBS";
  testing::writeFile(list, write.oldList);
  TestHost host;
  host.errorIsTerminal = true;
  int recordWrites = 0;
  host.fileWriteHook = [&](HostHandle handle,
                           std::span<const char> bytes) -> std::optional<Transfer> {
    const auto opens = host.callsOf(CallKind::openPresent);
    if (opens.size() < 2 || handle != opens[1].handle || ++recordWrites != write.partRecord) {
      return std::nullopt;
    }
    const Transfer stored = platform::systemHost().write(handle, bytes.first(write.stored));
    return Transfer{stored.bytes, HostCause::mediumFull, ENOSPC};
  };
  if (write.oldBytesUnreadable) {
    host.failingTransfers[CallKind::readAt] = {HostCause::ioError, EIO};
  }
  if (write.writeBackFails) {
    host.failingTransfers[CallKind::writeAt] = {HostCause::ioError, EIO};
  }
  if (write.cutBackFailures != 0) {
    host.failing[CallKind::truncateTo] = {HostCause::ioError, EIO};
    if (write.cutBackFailures != always) {
      host.failingCalls[CallKind::truncateTo] = write.cutBackFailures;
    }
  }

  const testing::RunEnd end = testing::runConversionOver(host, dir / "USER.DAT", dir / "simplex");

  const std::string listName = (dir / "simplex").string() + "\\USERLIST.BBS";
  const std::string report = "\r\nrun-time error F6422: WRITE(" + listName + ")\r\n\r\n";
  const int written = write.partRecord - 1;
  // The plain line names the list as a person pastes it back.
  const std::string pastable = (dir / "simplex" / "USERLIST.BBS").string();
  const std::string plainLine =
      "migral: could not write " + pastable +
      ", because the medium is full (ENOSPC: No space left on device); records 1 to " +
      std::to_string(written) + " were written to " + pastable +
      ", and no other byte of it or of the OPUS file changed.\r\n";
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.error, report + (write.note.empty() ? plainLine
                                                    : withListName(write.note, listName) + "\r\n"));

  // The records before the part record are the new ones; after it, as they were.
  std::string expected = write.oldList;
  const std::string converted = testing::simplexFile(users);
  const std::size_t partStart = static_cast<std::size_t>(written) * recordSize;
  expected.resize(std::max(expected.size(), partStart + write.stored), '\0');
  std::copy_n(converted.begin(), partStart, expected.begin());
  const std::size_t overOld = std::min(
      write.stored, write.oldList.size() > partStart ? write.oldList.size() - partStart : 0);
  const std::size_t newFrom = write.recordAsItWas ? overOld : 0;
  std::copy(converted.begin() + static_cast<std::ptrdiff_t>(partStart + newFrom),
            converted.begin() + static_cast<std::ptrdiff_t>(partStart + write.stored),
            expected.begin() + static_cast<std::ptrdiff_t>(partStart + newFrom));
  expected.resize(write.lengthAfter);
  EXPECT_EQ(testing::readFile(list), expected);
}

// Thirty old records, record 5 stored in part, as a user saw it; the list a reader meets after.
const std::string thirtyOld = oldRecords(30);
const std::string twoOld = oldRecords(2);
const std::string twoOldAndAPart = oldRecords(2, 76);

INSTANTIATE_TEST_SUITE_P(
    EachMend, PartOfARecordStored,
    ::testing::Values(
        PartWrite{"OldBytesWrittenBack", thirtyOld, 5, 76, false, false, 0, true, thirtyOld.size(),
                  ""},
        PartWrite{"OldBytesCannotBeWrittenBack", thirtyOld, 5, 76, false, true, 0, false,
                  thirtyOld.size(),
                  "migral: the old bytes could not be written back: record 5 of LIST "
                  "may hold part new and part old bytes, which a reader must not take for a user"},
        PartWrite{"OldBytesCouldNotBeRead", thirtyOld, 5, 76, true, false, 0, false,
                  thirtyOld.size(),
                  "migral: the old bytes could not be read before the write: record 5 of "
                  "LIST may hold part new and part old bytes, which a reader must not "
                  "take for a user"},
        // Past the old end the part is cut back, and where that fails once, the give-back of
        // the room past the end cuts it: no line then, and a reader finds whole records.
        PartWrite{"PartPastTheOldEndCutBack", twoOld, 3, 100, false, false, 0, true, twoOld.size(),
                  ""},
        PartWrite{"CutBackFailsOnceThenTheGiveBackCuts", twoOld, 3, 100, false, false, 1, true,
                  twoOld.size(), ""},
        PartWrite{"CutBackAlwaysFails", twoOld, 3, 100, false, false, always, true,
                  twoOld.size() + 100,
                  "migral: the list could not be cut back: LIST ends with 100 bytes of "
                  "record 3, which a reader of whole records must not take"},
        // The old list ends in part of a record: the part written over it comes back, the rest
        // is cut back, and the list ends as it did.
        PartWrite{"AcrossTheOldEnd", twoOldAndAPart, 3, 100, false, false, 0, true,
                  twoOldAndAPart.size(), ""},
        PartWrite{"AcrossTheOldEndCutBackFails", twoOldAndAPart, 3, 100, false, false, always, true,
                  twoOld.size() + 100,
                  "migral: the list could not be cut back: LIST ends with 100 bytes of "
                  "record 3, which a reader of whole records must not take"}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace migral::io
