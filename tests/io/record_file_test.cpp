// Record files over real files in a temporary directory, and over the recording test host where
// the calls themselves matter or a cause cannot be made for real.

#include "io/record_file.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/program_end.hpp"
#include "program.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"

namespace migral::io {
namespace {

using platform::FileAccess;
using platform::HostCause;
using platform::HostHandle;
using testing::CallKind;
using testing::TempDir;
using testing::TestHost;

// Slots of the source lie 1024 bytes apart, but a reader delivers only the first 240 bytes of
// each. Target records are 152 bytes with nothing between them, so record n starts at (n - 1) *
// 152: record 3 starts at byte 304.
constexpr std::size_t slotSize = 1024;
constexpr std::size_t prefixSize = 240;
constexpr std::size_t targetSize = 152;

// A source slot whose prefix tells its number; the rest is filler no reader may pass on.
std::string slot(int number, std::size_t size = slotSize) {
  // The bytes past the prefix keep this value, so a reader that delivers too much, or takes its
  // prefix from the wrong place, shows it in the comparison.
  std::string bytes(size, '\xEE');
  // The smaller of the two bounds lets a test ask for a slot cut short: slot(3, 239) is 239
  // pattern bytes with no filler, and nothing is written past the end of the string.
  for (std::size_t index = 0; index < std::min(size, prefixSize); ++index) {
    // The cast keeps the low eight bits. Slot 1 starts with 31 and slot 2 with 62, and since 31 is
    // odd, two slots agree only if their numbers differ by a multiple of 256. Neighbouring slots
    // therefore differ in every byte of the prefix.
    bytes[index] = static_cast<char>(static_cast<std::size_t>(number) * 31 + index);
  }
  return bytes;
}

// Built from a whole slot, so it is what a correct read gives for any source slot of at least 240
// bytes, including a shortened last one.
std::string prefixOf(int number) {
  return slot(number).substr(0, prefixSize);
}

// A target record that tells its number and the version it was written in.
std::string targetRecord(int number, char version) {
  // Every byte but the first is the version letter, so old records ('o') and new ones ('n') are
  // told apart over their whole length. The first byte holds only the low eight bits of the
  // number: record 14,200,000 is marked with 192.
  std::string bytes(targetSize, version);
  bytes[0] = static_cast<char>(number);
  return bytes;
}

// Copies by length and not up to a zero byte, because prefixes and records may hold zeros.
std::string text(std::span<const char> bytes) {
  return {bytes.begin(), bytes.end()};
}

// Open record files are kept outside the fixture, in a table shared by the whole process, and so
// is the working directory. Both must be put back after each test, or one test would take places
// in the table, or resolve relative names, for the next.
class RecordFiles : public ::testing::Test {
 protected:
  // A failing operation leaves its files open, as the end of the program would find them.
  void TearDown() override {
    // Needed for the tests that end in a thrown program exit, which never reach a close of their
    // own. A test that loops over several hosts must also close inside its loop, while the host
    // that opened the files is still in place.
    closeAllRecordFiles();
    std::filesystem::current_path(startDirectory_);
  }

  // For names as the operator types them, relative to where the program runs.
  void enterDirectory() const { std::filesystem::current_path(dir.path()); }

  // Gives an absolute-style name under the temporary directory for tests that do not change the
  // working directory. The result is a plain string, so a test can add blanks, a backslash or a
  // zero byte to it.
  std::string path(std::string_view relative) const { return (dir / relative).string(); }

  TempDir dir;

 private:
  // Taken while the fixture is built, before a test body can call enterDirectory, so it is the
  // directory the test program ran in.
  std::filesystem::path startDirectory_ = std::filesystem::current_path();
};

// What the tests do with the prefixes a source delivers: the run's loop, up to the end.
std::vector<std::string> readAllPrefixes(RecordFile& source) {
  // Record numbers start at 1, and the first false result stops the loop. A failed read does not
  // come back as false but ends the program, so a short result here means the file ended.
  std::vector<std::string> prefixes;
  std::array<char, prefixSize> prefix{};
  for (std::int32_t number = 1; readRecord(source, number, prefix); ++number) {
    prefixes.push_back(text(prefix));
  }
  return prefixes;
}

// The slots are written one after another in the order of slotSizes; only the last may be short,
// or the slots after it would no longer start at a multiple of 1024.
struct SourceCase {
  const char* label;
  std::vector<std::size_t> slotSizes;
  std::size_t delivered;
};

TEST_F(RecordFiles, ASourceDeliversEverySlotThatHoldsTheWholePrefix) {
  // The limit lies between 239 and 240 bytes. A source of 1024 + 1024 + 239 = 2287 bytes gives two
  // prefixes, and one byte more gives three, although the third slot is still far from 1024 bytes
  // long.
  const std::vector<SourceCase> cases = {
      {"empty", {}, 0},
      {"last slot one byte short of a prefix", {1024, 1024, 239}, 2},
      {"last slot exactly a prefix", {1024, 1024, 240}, 3},
      {"last slot of 1000 bytes", {1024, 1024, 1000}, 3},
      {"whole slots", {1024, 1024, 1024}, 3},
  };
  for (const SourceCase& source : cases) {
    SCOPED_TRACE(source.label);
    std::string bytes;
    for (std::size_t index = 0; index < source.slotSizes.size(); ++index) {
      bytes += slot(static_cast<int>(index) + 1, source.slotSizes[index]);
    }
    // The same name is written anew for each case, which is why the file has to be closed at the
    // end of each round.
    testing::writeFile(dir / "USER.DAT", bytes);
    RecordFile& file = openRecordFile(path("USER.DAT"), slotSize);
    const std::vector<std::string> prefixes = readAllPrefixes(file);
    // This must stop the test on a mismatch, and the label of the traced case tells which source
    // was miscounted.
    ASSERT_EQ(prefixes.size(), source.delivered);
    for (std::size_t index = 0; index < prefixes.size(); ++index) {
      EXPECT_EQ(prefixes[index], prefixOf(static_cast<int>(index) + 1)) << "slot " << index + 1;
    }
    closeRecordFile(file);
    // The open uses the default way of use, which asks for write access too, so an unchanged
    // source is not given by the access alone.
    EXPECT_EQ(testing::readFile(dir / "USER.DAT"), bytes) << "reading changed the source";
  }
}

TEST_F(RecordFiles, RecordsCanBeReadAndWrittenInAnyOrder) {
  testing::writeFile(dir / "USER.DAT", slot(1) + slot(2) + slot(3));
  RecordFile& source = openRecordFile(path("USER.DAT"), slotSize);
  std::array<char, prefixSize> prefix{};
  // The order covers a jump forward, a jump back, a step to the next record and the same record
  // twice. The last one fails if a read trusts that the file still stands where the wanted slot
  // starts.
  for (const int number : {3, 1, 2, 2}) {
    ASSERT_TRUE(readRecord(source, number, prefix));
    EXPECT_EQ(text(prefix), prefixOf(number)) << "slot " << number;
  }
  // Slot 4 would start at byte 3072, exactly the length of the file, so there is nothing to read
  // and the result is false without a report.
  EXPECT_FALSE(readRecord(source, 4, prefix));
  ASSERT_TRUE(readRecord(source, 1, prefix)) << "the end of the file is a result, not a state";

  testing::writeFile(dir / "USERLIST.BBS", std::string(3 * targetSize, 'o'));
  RecordFile& target = openRecordFile(path("USERLIST.BBS"), targetSize);
  // Record 2 goes to byte 152 and record 3 follows it; record 1 then needs a step back to byte 0.
  // Had any of them landed elsewhere, some of the old 'o' bytes would remain.
  for (const int number : {2, 3, 1}) {
    writeRecord(target, number, targetRecord(number, 'n'));
  }
  closeRecordFile(target);
  EXPECT_EQ(testing::readFile(dir / "USERLIST.BBS"),
            targetRecord(1, 'n') + targetRecord(2, 'n') + targetRecord(3, 'n'));
}

// The target is an existing list that may be longer than what is written now, so neither the open
// nor the close may shorten it. Ten records and a tail of 28 bytes make 1548 bytes, of which only
// the first 456 may change.
TEST_F(RecordFiles, AnExistingLongerTargetKeepsEverythingAfterTheRecordsWritten) {
  std::string old;
  for (int number = 1; number <= 10; ++number) {
    old += targetRecord(number, 'o');
  }
  old += "tail that is no whole record";
  testing::writeFile(dir / "USERLIST.BBS", old);

  RecordFile& target = openRecordFile(path("USERLIST.BBS"), targetSize);
  // Checked before the first write, since an open that emptied the file would otherwise be seen
  // only through the missing tail at the end.
  EXPECT_EQ(testing::readFile(dir / "USERLIST.BBS"), old) << "the open changed the file";
  for (int number = 1; number <= 3; ++number) {
    writeRecord(target, number, targetRecord(number, 'n'));
  }
  closeRecordFile(target);

  std::string expected = old;
  for (int number = 1; number <= 3; ++number) {
    // The replaced piece and the new one have the same length, so the later records and the tail
    // stay at their offsets in the expected text.
    expected.replace(static_cast<std::size_t>(number - 1) * targetSize, targetSize,
                     targetRecord(number, 'n'));
  }
  EXPECT_EQ(testing::readFile(dir / "USERLIST.BBS"), expected);
}

// The file has to be there after the open alone, before any record is written: a run that finds no
// users still leaves an empty list.
TEST_F(RecordFiles, AMissingTargetIsCreatedEmptyAtTheOpen) {
  RecordFile& target = openRecordFile(path("USERLIST.BBS"), targetSize);
  ASSERT_TRUE(std::filesystem::exists(dir / "USERLIST.BBS"));
  EXPECT_EQ(std::filesystem::file_size(dir / "USERLIST.BBS"), 0U);
  EXPECT_EQ(target.access, FileAccess::readWrite);
  writeRecord(target, 1, targetRecord(1, 'n'));
  EXPECT_EQ(testing::readFile(dir / "USERLIST.BBS"), targetRecord(1, 'n'))
      << "the record must be on the file when the write returns";
}

// A missing source is no error. The open makes an empty file, and the very first read gives the
// end.
TEST_F(RecordFiles, ASourceMissingAtTheOpenIsCreatedEmptyAndEndsAtOnce) {
  RecordFile& source = openRecordFile(path("USER.DAT"), slotSize);
  EXPECT_TRUE(readAllPrefixes(source).empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "USER.DAT"));
}

// The name is typed with backslashes and capitals, while the folder and the file are stored in
// small letters. The lookup has to match both parts; a match of the last part alone would miss the
// folder.
TEST_F(RecordFiles, AListInOtherLetterCaseIsUpdatedInPlaceAndNoSecondOneMade) {
  std::filesystem::create_directory(dir / "simplex");
  testing::writeFile(dir / "simplex" / "userlist.bbs", targetRecord(1, 'o') + targetRecord(2, 'o'));
  enterDirectory();
  ASSERT_TRUE(fileExists("SIMPLEX\\USERLIST.BBS"));
  RecordFile& target = openRecordFile("SIMPLEX\\USERLIST.BBS", targetSize);
  EXPECT_EQ(target.name, "SIMPLEX\\USERLIST.BBS") << "reports show the name as typed";
  writeRecord(target, 1, targetRecord(1, 'n'));
  closeRecordFile(target);
  EXPECT_EQ(testing::readFile(dir / "simplex" / "userlist.bbs"),
            targetRecord(1, 'n') + targetRecord(2, 'o'));
  // One entry in each directory proves that no second SIMPLEX folder and no second list were made
  // beside the ones in small letters.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "simplex"), {}), 1);
}

TEST_F(RecordFiles, ARecordWrittenPastTheEndLeavesZerosBeforeIt) {
  RecordFile& target = openRecordFile(path("USERLIST.BBS"), targetSize);
  // Record 3 starts at byte 304 of an empty file, so the write goes past the end, and the 304
  // bytes before it must read as zeros and not as leftovers of some buffer.
  writeRecord(target, 3, targetRecord(3, 'n'));
  EXPECT_EQ(testing::readFile(dir / "USERLIST.BBS"),
            std::string(2 * targetSize, '\0') + targetRecord(3, 'n'));
}

TEST_F(RecordFiles, ASourceWithTheReadOnlyAttributeIsOpenedReadOnlyAndReadNormally) {
  testing::writeFile(dir / "USER.DAT", slot(1) + slot(2));
  // Without the write permission the first attempt, for reading and writing, is refused, and the
  // open settles for the second, for reading alone.
  std::filesystem::permissions(dir / "USER.DAT", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  RecordFile& source = openRecordFile(path("USER.DAT"), slotSize);
  EXPECT_EQ(source.access, FileAccess::readOnly);
  EXPECT_EQ(readAllPrefixes(source), (std::vector<std::string>{prefixOf(1), prefixOf(2)}));
}

TEST_F(RecordFiles, AFileOnlyReadIsOpenedForReadingAndAListIsHeldAgainstOtherWriters) {
  testing::writeFile(dir / "USER.DAT", slot(1));
  // The test host records each call and still opens real files. It must be declared before the
  // scope that puts it in place, so that it outlives that scope.
  TestHost host;
  platform::ScopedHost scoped(host);
  RecordFile& source = openRecordFile(path("USER.DAT"), slotSize, RecordFileUse::reading);
  RecordFile& target = openRecordFile(path("USERLIST.BBS"), targetSize, RecordFileUse::updating);

  EXPECT_EQ(source.access, FileAccess::readOnly);
  // Asks the system itself how the descriptor was opened, so the check does not rest on the access
  // field that the record file keeps.
  EXPECT_EQ(::fcntl(static_cast<int>(source.handle.value), F_GETFL) & O_ACCMODE, O_RDONLY);
  // Just one open of a present file is recorded although two files are opened: the missing list
  // goes straight to the creating call, with no try to open it first.
  const auto opens = host.callsOf(CallKind::openPresent);
  ASSERT_EQ(opens.size(), 1U);
  EXPECT_EQ(opens[0].access, FileAccess::readOnly);
  EXPECT_EQ(opens[0].sharing, platform::FileSharing::anyone);
  const auto creates = host.callsOf(CallKind::createNew);
  ASSERT_EQ(creates.size(), 1U);
  EXPECT_EQ(creates[0].access, FileAccess::readWrite);
  // A list being updated shuts out other writers from the moment it is created, while the source,
  // which is only read, is shared with anyone.
  EXPECT_EQ(creates[0].sharing, platform::FileSharing::noOtherWriter);
  EXPECT_EQ(target.access, FileAccess::readWrite);
}

TEST_F(RecordFiles, NamesLoseTheBlanksAroundThemAndKeepThoseInside) {
  testing::writeFile(dir / "MY USER.DAT", slot(1));
  // Blanks stand on both sides of the whole path and one stands inside the file name. The
  // existence test and the open must trim alike, or a file reported as present would then be
  // opened under another name.
  const std::string typed = "  " + path("MY USER.DAT") + "   ";
  EXPECT_TRUE(fileExists(typed));
  RecordFile& source = openRecordFile(typed, slotSize);
  EXPECT_EQ(source.name, path("MY USER.DAT"));
  EXPECT_EQ(readAllPrefixes(source).size(), 1U);
  // A name with its trailing blanks kept would have been missing and so created as a new, empty
  // file.
  EXPECT_FALSE(std::filesystem::exists(dir / "MY USER.DAT   "));
}

TEST(PreparedNames, LoseOnlyTheBlanksBeforeAndAfter) {
  EXPECT_EQ(preparedName(" C:\\OPUS\\USER.DAT  "), "C:\\OPUS\\USER.DAT");
  // Only the space character counts as a blank here; a tab is part of the name.
  EXPECT_EQ(preparedName("\tUSER.DAT\t"), "\tUSER.DAT\t");
  EXPECT_EQ(preparedName("    "), "");
  EXPECT_EQ(preparedName(""), "");
  // The name is 201 characters long and must come out uncut, losing just the two blanks after it.
  const std::string longName = std::string(100, 'd') + "\\" + std::string(100, 'f');
  EXPECT_EQ(preparedName(longName + "  "), longName) << "a long name is used whole";
}

TEST(DeviceNames, AreTheBareNamesWithAnyExtensionInAnyLetterCase) {
  // A bare device name matches alone or with one extension, and the extension may be empty, as in
  // "lpt1.".
  for (const char* name : {"CON", "PRN", "AUX", "NUL", "COM1", "LPT1", "PRN.DAT", "nul", "Con.txt",
                           "lpt1.", "Aux.Dat"}) {
    EXPECT_TRUE(isDeviceName(name)) << name;
  }
  // Each of these misses by one thing: a folder before the name, a second extension, a further
  // letter or digit, a blank before it, or a dot in front. The blank is not trimmed here, so a
  // caller has to prepare the name first.
  for (const char* name : {"C:\\OPUS\\NUL.DAT", ".\\CON", "opus/PRN.DAT", "NULL", "PRN.DAT.BAK",
                           "COM2", "CONS", " NUL", "", ".NUL", "NUL X"}) {
    EXPECT_FALSE(isDeviceName(name)) << name;
  }
}

// The names of no device on any host the program runs on; USER.DAT is the name the program
// itself asks for.
TEST(DeviceNames, UserErrAndLineAreOrdinaryNames) {
  for (const char* name : {"USER", "USER.DAT", "User.Dat", "ERR", "ERR.LOG", "LINE", "line.dat"}) {
    EXPECT_FALSE(isDeviceName(name)) << name;
  }
}

TEST_F(RecordFiles, ExistenceCountsFilesDirectoriesAndDeviceNames) {
  testing::writeFile(dir / "USER.DAT", "");
  // With no permissions left the file cannot be opened by an ordinary user, so the existence test
  // has to ask about the name and not try an open.
  std::filesystem::permissions(dir / "USER.DAT", std::filesystem::perms::none);
  std::filesystem::create_directory(dir / "opus");
  EXPECT_TRUE(fileExists(path("USER.DAT"))) << "whatever its attributes";
  EXPECT_TRUE(fileExists(path("opus")));
  // A folder is found with a backslash at its end as well.
  EXPECT_TRUE(fileExists(path("opus") + "\\"));
  EXPECT_FALSE(fileExists(path("NOTHERE.DAT")));
  EXPECT_FALSE(fileExists(path("NODIR") + "\\USER.DAT"));
  // An empty name and one of blanks only are the same once prepared, and neither may stand for the
  // current folder.
  EXPECT_FALSE(fileExists(""));
  EXPECT_FALSE(fileExists("      "));
  // A name handed on as a C string would end at the zero byte and find USER.DAT. The name has to
  // be judged in its full length, and so is not present.
  EXPECT_FALSE(fileExists(path("USER.DAT") + std::string(1, '\0') + "X"));
  enterDirectory();
  // No files of these names were made; the answer comes from the name alone.
  for (const char* device : {"PRN.DAT", "nul", "Con.txt", "LPT1"}) {
    EXPECT_TRUE(fileExists(device)) << device << ", present or not, is a device";
  }
  // Asking about a device must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "nul"));
  EXPECT_TRUE(fileExists("USER.DAT")) << "present here";
  EXPECT_FALSE(fileExists("ERR.LOG")) << "no device, and not here";
}

TEST_F(RecordFiles, BareNamesThatAreNoDeviceOpenAsFilesHere) {
  enterDirectory();
  testing::writeFile(dir / "USER.DAT", slot(1));
  RecordFile& source = openRecordFile("USER.DAT", slotSize);
  // ERR.LOG is not there yet, so this open creates it; USER.DAT is opened as it stands. Two files
  // are open at once, each with its own record length.
  RecordFile& log = openRecordFile("ERR.LOG", targetSize);
  EXPECT_EQ(readAllPrefixes(source), std::vector<std::string>{prefixOf(1)});
  writeRecord(log, 1, targetRecord(1, 'n'));
  closeRecordFile(source);
  closeRecordFile(log);
  EXPECT_EQ(testing::readFile(dir / "ERR.LOG"), targetRecord(1, 'n'));
}

// The further names Windows keeps for its devices are ordinary files on a POSIX host.
TEST_F(RecordFiles, TheDeviceNamesOfWindowsAloneAreOrdinaryFilesHere) {
  enterDirectory();
  for (const char* name : {"COM2", "lpt9.dat", "COM0", "CONIN$", "CONOUT$.TXT", "COM\u00b2"}) {
    SCOPED_TRACE(name);
    // False before the open and true after it: the name is looked for as a file, and the open made
    // that file.
    EXPECT_FALSE(fileExists(name));
    RecordFile& file = openRecordFile(name, targetSize);
    writeRecord(file, 1, targetRecord(1, 'w'));
    closeRecordFile(file);
    EXPECT_TRUE(fileExists(name));
    EXPECT_EQ(testing::readFile(dir / name), targetRecord(1, 'w'));
  }
}

// Working through both files in order, a read of a whole slot leaves the source at the start of
// the next one, so no positioning call is needed. A read of only the 240 wanted bytes would need
// one for every record.
TEST_F(RecordFiles, InSequenceEachRecordIsOneReadAndOneWriteAndNoPositioningCall) {
  testing::writeFile(dir / "USER.DAT", slot(1) + slot(2) + slot(3));
  TestHost host;
  platform::ScopedHost scoped(host);
  RecordFile& source = openRecordFile(path("USER.DAT"), slotSize);
  RecordFile& target = openRecordFile(path("USERLIST.BBS"), targetSize);
  // Copied while the files are open, because the recorded calls are looked up by handle after both
  // files are closed.
  const HostHandle sourceHandle = source.handle;
  const HostHandle targetHandle = target.handle;

  std::array<char, prefixSize> prefix{};
  std::int32_t number = 1;
  for (; readRecord(source, number, prefix); ++number) {
    // The first byte of the prefix becomes the filling of the target record, which ties each write
    // to the read just before it.
    writeRecord(target, number, targetRecord(number, prefix[0]));
  }
  EXPECT_EQ(number, 4);
  closeRecordFile(source);
  closeRecordFile(target);

  const auto reads = host.callsOf(CallKind::read, sourceHandle);
  // Three slots take four reads; the fourth finds the end of the file.
  ASSERT_EQ(reads.size(), 4U);
  for (const auto& read : reads) {
    // The full slot is asked for each time, though the caller's buffer holds just the 240-byte
    // prefix.
    EXPECT_EQ(read.size, slotSize);
  }
  const auto writes = host.callsOf(CallKind::write, targetHandle);
  ASSERT_EQ(writes.size(), 3U);
  for (const auto& write : writes) {
    EXPECT_EQ(write.size, targetSize);
  }
  EXPECT_TRUE(host.callsOf(CallKind::seekFromStart).empty());
  EXPECT_TRUE(host.callsOf(CallKind::seekRelative).empty());
}

// A record of 2500 bytes is moved as 1024 + 1024 + 452. The second record must start with a full
// piece again, so pieces do not run across the border between two records.
TEST_F(RecordFiles, RecordsLongerThanTheBufferMoveInPiecesOfItsSize) {
  constexpr std::int32_t length = 2500;
  std::string first(length, 'a');
  std::string second(length, 'b');
  // The two marks lie on either side of the border at byte 2500, so a shift by a single byte shows
  // in both records.
  first.back() = second.front() = 'x';
  TestHost host;
  platform::ScopedHost scoped(host);
  RecordFile& file = openRecordFile(path("LONG.DAT"), length);
  writeRecord(file, 1, first);
  writeRecord(file, 2, second);
  std::vector<std::size_t> pieces;
  for (const auto& write : host.callsOf(CallKind::write, file.handle)) {
    pieces.push_back(write.size);
  }
  EXPECT_EQ(pieces, (std::vector<std::size_t>{1024, 1024, 452, 1024, 1024, 452}));

  std::string record(length, '?');
  // Read in reverse order, so the first read has to go to its place at byte 2500 and not follow on
  // from the last write. Record 3 would start at byte 5000, where the file ends.
  ASSERT_TRUE(readRecord(file, 2, record));
  EXPECT_EQ(record, second);
  ASSERT_TRUE(readRecord(file, 1, record));
  EXPECT_EQ(record, first);
  EXPECT_FALSE(readRecord(file, 3, record));
}

// Each open takes the first free place. A, B and C fill three places, closing B frees the second,
// and D goes into it; so the files are closed as A, D, C and not in the order of their opens.
TEST_F(RecordFiles, TheEndOfTheProgramClosesEveryOpenFileInTheOrderOfThePlaces) {
  TestHost host;
  platform::ScopedHost scoped(host);
  const HostHandle first = openRecordFile(path("A"), 10).handle;
  RecordFile& second = openRecordFile(path("B"), 10);
  const HostHandle third = openRecordFile(path("C"), 10).handle;
  closeRecordFile(second);
  const HostHandle fourth = openRecordFile(path("D"), 10).handle;
  // Drops the recorded close of B. The system may give B's descriptor number to D, so the calls
  // from before could not be told apart by handle.
  host.calls.clear();

  setUpIoLayer();
  // In the tests the end of the program is an exception, so the test can go on and look at what
  // was closed on the way out.
  EXPECT_THROW(endProgram(exitStatusSuccess), testing::ProgramExit);
  std::vector<HostHandle> closed;
  for (const auto& close : host.callsOf(CallKind::close)) {
    closed.push_back(close.handle);
  }
  EXPECT_EQ(closed, (std::vector<HostHandle>{first, fourth, third}));
  // An ordinary end writes no report, even with files still open.
  EXPECT_EQ(host.error, "");
  for (const char* name : {"A", "B", "C", "D"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << "closing keeps " << name;
  }
}

// Runs the operation, which must end the program, and gives the report it wrote.
std::string reportOf(TestHost& host, const std::function<void()>& operation) {
  try {
    operation();
    // Reached only if the operation came back; the failure is noted without stopping, and the
    // report is then compared as well.
    ADD_FAILURE() << "the operation returned";
  } catch (const testing::ProgramExit& exit) {
    EXPECT_EQ(exit.status, exitStatusFailure);
  }
  // The text gathers over the host's lifetime, so a caller that uses one host for several
  // operations must clear it in between.
  return host.error;
}

// Gives every open attempt the same cause and notes the access each one asked for.
class RefusingHost : public TestHost {
 public:
  // The refusal is fixed for the host's life. Only the two opening calls are replaced; the name
  // lookup still runs in the base class and is recorded there.
  explicit RefusingHost(HostCause refusal) : refusal_(refusal) {}
  platform::OpenResult openPresent(const platform::HostName&, FileAccess access,
                                   platform::FileSharing) override {
    attempts.push_back(access);
    return {HostHandle{}, refusal_};
  }
  platform::OpenResult createNew(const platform::HostName&, FileAccess access,
                                 platform::FileSharing) override {
    attempts.push_back(access);
    return {HostHandle{}, refusal_};
  }
  // Attempts on present files and on files to be created go into the same list, in the order made,
  // so one expected list serves for both.
  std::vector<FileAccess> attempts;

 private:
  HostCause refusal_;
};

struct OpenCause {
  HostCause cause;
  const char* report;
};

// A list is opened as the design has it; a file that is only read, for reading alone.
const std::vector<std::pair<RecordFileUse, std::vector<FileAccess>>> useAttempts = {
    {RecordFileUse::updating, {FileAccess::readWrite, FileAccess::readOnly, FileAccess::writeOnly}},
    {RecordFileUse::reading, {FileAccess::readOnly}},
};

// The letter-case lookup reads a folder per component; every attempt of one open, and the
// creation of a missing file, take the one lookup.
TEST_F(RecordFiles, AnOpenLooksTheNameUpOnceForAllItsAttempts) {
  std::filesystem::create_directory(dir / "opus");
  testing::writeFile(dir / "opus" / "user.dat", slot(1));
  enterDirectory();
  // The first name exists in other letter case and the second does not exist, which takes the open
  // once through the opening calls and once through the creating ones.
  for (const char* name : {"OPUS\\USER.DAT", "OPUS\\NEW.BBS"}) {
    SCOPED_TRACE(name);
    RefusingHost refusing(HostCause::noPermission);
    platform::ScopedHost scoped(refusing);
    EXPECT_EQ(reportOf(refusing, [name] { openRecordFile(name, slotSize); }),
              "\r\nrun-time error F6414: OPEN(" + std::string(name) + ")\r\n\r\n");
    // With the default use an open tries three kinds of access before it gives up.
    EXPECT_EQ(refusing.attempts.size(), 3U);
    const auto lookups = refusing.callsOf(testing::CallKind::resolveName);
    ASSERT_EQ(lookups.size(), 1U);
    // The lookup is given the name as typed, and the answer it finds serves all three attempts.
    EXPECT_EQ(lookups.front().name, name);
  }
}

// Windows keeps more names for its devices than the six every host refuses (COM2, CONOUT$, ...);
// its host says so, and the name is never opened. Its report shows the name as a device name
// shows, without the extension.
TEST_F(RecordFiles, ANameTheHostKeepsForADeviceIsPresentAndNeverOpened) {
  enterDirectory();
  struct Device {
    const char* name;
    const char* shown;
  };
  // Only the extension of the last part is dropped in the report: opus\CONOUT$.DAT loses .DAT,
  // while the dot in the folder name dir.d stays.
  for (const Device device : {Device{"COM2", "COM2"}, Device{"opus\\CONOUT$.DAT", "opus\\CONOUT$"},
                              Device{"dir.d\\LPT9", "dir.d\\LPT9"}}) {
    SCOPED_TRACE(device.name);
    TestHost host;
    host.deviceNames = {device.name};
    platform::ScopedHost scoped(host);
    EXPECT_TRUE(fileExists(device.name));
    for (const RecordFileUse use : {RecordFileUse::reading, RecordFileUse::updating}) {
      // The same host serves both uses, so the report of the first must go before the second is
      // compared.
      host.error.clear();
      EXPECT_EQ(reportOf(host, [&] { openRecordFile(device.name, slotSize, use); }),
                "\r\nrun-time error F6202: OPEN(" + std::string(device.shown) + ")\r\n\r\n");
    }
    EXPECT_TRUE(host.callsOf(CallKind::openPresent).empty());
    EXPECT_TRUE(host.callsOf(CallKind::createNew).empty());
  }
  // Nothing may be made on the way to the refusal, neither a file nor the folder named before it.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The host spells a name by where it came from (on Windows, the code page of its origin); the
// existence test and the open hand it on.
TEST_F(RecordFiles, TheHostIsToldWhereEachNameCameFrom) {
  testing::writeFile(dir / "USER.DAT", slot(1));
  enterDirectory();
  for (const platform::NameOrigin origin :
       {platform::NameOrigin::redirected, platform::NameOrigin::typed,
        platform::NameOrigin::commandLine}) {
    TestHost host;
    platform::ScopedHost scoped(host);
    EXPECT_TRUE(fileExists("USER.DAT", origin));
    // Closed at once, so the file is not left open under a host that ends with this round.
    closeRecordFile(openRecordFile("USER.DAT", slotSize, RecordFileUse::reading, origin));
    const auto lookups = host.callsOf(CallKind::resolveName);
    // One lookup comes from the existence test and one from the open, and both must carry the
    // origin they were given.
    ASSERT_EQ(lookups.size(), 2U);
    EXPECT_EQ(lookups[0].origin, origin);
    EXPECT_EQ(lookups[1].origin, origin);
  }
}

TEST_F(RecordFiles, TheCauseOfTheLastOpenAttemptDecidesTheCode) {
  const std::vector<OpenCause> cases = {
      {HostCause::notFound, "\r\nrun-time error F6416: OPEN(X)\r\n\r\n"},
      {HostCause::folderNotFound, "\r\nrun-time error F6416: OPEN(X)\r\n\r\n"},
      {HostCause::notAFolder, "\r\nrun-time error F6416: OPEN(X)\r\n\r\n"},
      {HostCause::linkLeadsNowhere, "\r\nrun-time error F6416: OPEN(X)\r\n\r\n"},
      {HostCause::isFolder, "\r\nrun-time error F6414: OPEN(X)\r\n\r\n"},
      {HostCause::readOnlyFile, "\r\nrun-time error F6414: OPEN(X)\r\n\r\n"},
      {HostCause::readOnlyMedium, "\r\nrun-time error F6414: OPEN(X)\r\n\r\n"},
      {HostCause::noPermission, "\r\nrun-time error F6414: OPEN(X)\r\n\r\n"},
      {HostCause::fileBusy, "\r\nrun-time error F6414: OPEN(X)\r\n\r\n"},
      {HostCause::badHandle, "\r\nrun-time error F6414: OPEN(X)\r\n\r\n"},
      {HostCause::exists, "\r\nrun-time error F6415: OPEN(X)\r\n\r\n"},
      {HostCause::noHandle, "\r\nrun-time error F6417: OPEN(X)\r\n\r\n"},
      {HostCause::linkLoop, "\r\nrun-time error F6412: OPEN(X)\r\n\r\n"},
      {HostCause::nameTooLong, "\r\nrun-time error F6412: OPEN(X)\r\n\r\n"},
      {HostCause::invalidName, "\r\nrun-time error F6412: OPEN(X)\r\n\r\n"},
      {HostCause::invalidRequest, "\r\nrun-time error F6412: OPEN(X)\r\n\r\n"},
      {HostCause::noMemory, "\r\nrun-time error F6700: OPEN(X)\r\n\r\n"},
      {HostCause::notAFile, "\r\nrun-time error F6202: OPEN(X)\r\n\r\n"},
      {HostCause::heldByAnotherRun, "\r\nrun-time error F6413: OPEN(X)\r\n\r\n"},
      // Left open by the design: these are reported as access denied.
      {HostCause::mediumFull, "\r\nrun-time error F6414: OPEN(X)\r\n\r\n"},
      {HostCause::quotaExceeded, "\r\nrun-time error F6414: OPEN(X)\r\n\r\n"},
      {HostCause::fileTooLarge, "\r\nrun-time error F6414: OPEN(X)\r\n\r\n"},
      {HostCause::ioError, "\r\nrun-time error F6414: OPEN(X)\r\n\r\n"},
      {HostCause::other, "\r\nrun-time error F6414: OPEN(X)\r\n\r\n"},
  };
  // Each cause is tried with the file present and missing and with both uses, which makes four
  // runs whose report may depend on nothing but the cause.
  for (const OpenCause& refusal : cases) {
    SCOPED_TRACE(refusal.report);
    for (const bool present : {true, false}) {
      if (present) {
        testing::writeFile(dir / "X", "");
      } else {
        std::filesystem::remove(dir / "X");
      }
      enterDirectory();
      for (const auto& useAndAttempts : useAttempts) {
        const RecordFileUse use = useAndAttempts.first;
        // A fresh host for each run, since the list of attempts and the report would otherwise
        // grow from run to run.
        RefusingHost host(refusal.cause);
        platform::ScopedHost scoped(host);
        EXPECT_EQ(reportOf(host, [use] { openRecordFile("X", slotSize, use); }), refusal.report);
        // No cause cuts the series short: an update asks for all three kinds of access even after
        // a cause such as a name that is too long, and a file for reading gets a single attempt.
        EXPECT_EQ(host.attempts, useAndAttempts.second);
      }
    }
  }
}

// The result holds the bytes stored and the cause, and is what the host answers to every write of
// the case.
struct WriteCause {
  platform::Transfer result;
  const char* report;
};

TEST_F(RecordFiles, AWriteThatStoresLessThanTheRecordEndsTheProgramByItsCause) {
  // Success is judged by the count of bytes: a write that stores 0 of 152 bytes and names no cause
  // is still a failure. The cause only chooses the code, F6421 where writing is denied and F6422
  // otherwise.
  const std::vector<WriteCause> cases = {
      {{0, HostCause::mediumFull}, "\r\nrun-time error F6422: WRITE(T)\r\n\r\n"},
      {{100, HostCause::mediumFull}, "\r\nrun-time error F6422: WRITE(T)\r\n\r\n"},
      {{0, HostCause::quotaExceeded}, "\r\nrun-time error F6422: WRITE(T)\r\n\r\n"},
      {{0, HostCause::fileTooLarge}, "\r\nrun-time error F6422: WRITE(T)\r\n\r\n"},
      {{0, HostCause::none}, "\r\nrun-time error F6422: WRITE(T)\r\n\r\n"},
      {{0, HostCause::noPermission}, "\r\nrun-time error F6421: WRITE(T)\r\n\r\n"},
      {{0, HostCause::readOnlyMedium}, "\r\nrun-time error F6421: WRITE(T)\r\n\r\n"},
      {{0, HostCause::readOnlyFile}, "\r\nrun-time error F6421: WRITE(T)\r\n\r\n"},
      {{0, HostCause::isFolder}, "\r\nrun-time error F6421: WRITE(T)\r\n\r\n"},
      {{0, HostCause::fileBusy}, "\r\nrun-time error F6421: WRITE(T)\r\n\r\n"},
      // A list opened read-only, for its read-only attribute, gives the host's bad handle.
      {{0, HostCause::badHandle}, "\r\nrun-time error F6421: WRITE(T)\r\n\r\n"},
      // Left open by the design: reported as a write that could not store the record.
      {{0, HostCause::ioError}, "\r\nrun-time error F6422: WRITE(T)\r\n\r\n"},
      {{0, HostCause::other}, "\r\nrun-time error F6422: WRITE(T)\r\n\r\n"},
      {{51, HostCause::invalidRequest}, "\r\nrun-time error F6422: WRITE(T)\r\n\r\n"},
  };
  enterDirectory();
  for (const WriteCause& failure : cases) {
    SCOPED_TRACE(failure.report);
    TestHost host;
    platform::ScopedHost scoped(host);
    // The hook answers in place of the real write, so nothing reaches the file. It refers to the
    // case of the current round, which outlives the host.
    host.fileWriteHook = [&failure](HostHandle, std::span<const char>) { return failure.result; };
    RecordFile& target = openRecordFile("T", targetSize);
    EXPECT_EQ(reportOf(host, [&target] { writeRecord(target, 1, targetRecord(1, 'n')); }),
              failure.report);
    // The failed write leaves the file open. It is closed here, while this round's host is still
    // in place, so that the next round opens T afresh.
    closeAllRecordFiles();
  }
}

// The list must never end in part of a record. Where the part stored cannot be taken back, the
// report is followed by a line that says what the list ends with.
TEST_F(RecordFiles, ATornRecordThatCannotBeTakenBackIsToldAfterTheReport) {
  // Two whole records make 304 bytes. A torn third one leaves 404, and the cut-back has to return
  // the list to 304, the last border between records.
  const std::string old = targetRecord(1, 'o') + targetRecord(2, 'o');
  enterDirectory();
  for (const bool cutBackFails : {false, true}) {
    SCOPED_TRACE(cutBackFails ? "the cut-back fails" : "the cut-back works");
    // Each round starts from the same two records, since the round before may have left part of a
    // third.
    testing::writeFile(dir / "T", old);
    TestHost host;
    platform::ScopedHost scoped(host);
    if (cutBackFails) {
      // From here on each try to shorten the file fails, so the 100 stored bytes have to stay.
      host.failing[CallKind::truncateTo] = {HostCause::ioError, EIO};
    }
    // Record 3 goes past the end, and the medium takes 100 of its bytes.
    host.fileWriteHook = [](HostHandle handle,
                            std::span<const char> bytes) -> std::optional<platform::Transfer> {
      // The write goes to the system's host and not through the test host, which would call this
      // hook again. The 100 bytes are really stored, so the test can look at the torn file itself.
      const platform::Transfer stored = platform::systemHost().write(handle, bytes.first(100));
      return platform::Transfer{stored.bytes, HostCause::mediumFull, ENOSPC};
    };
    RecordFile& target = openRecordFile("T", targetSize);
    const std::string report =
        reportOf(host, [&target] { writeRecord(target, 3, targetRecord(3, 'n')); });
    // Closed before the file is read back, so what is compared is the list as the program leaves
    // it.
    closeAllRecordFiles();
    const std::string written = testing::readFile(dir / "T");
    std::string expected = "\r\nrun-time error F6422: WRITE(T)\r\n\r\n";
    if (cutBackFails) {
      expected +=
          "migral: the list could not be cut back: T ends with 100 bytes of record 3, which a "
          "reader of whole records must not take\r\n";
      EXPECT_EQ(written, old + targetRecord(3, 'n').substr(0, 100));
    } else {
      EXPECT_EQ(written, old);
    }
    EXPECT_EQ(report, expected);
    // The give-back of the room past the end tries the cut-back once more, before the report.
    EXPECT_EQ(host.callsOf(CallKind::truncateTo).size(), cutBackFails ? 2U : 1U);
  }
}

// A record number is 32 bits: a source with a slot past the last of them cannot be converted
// whole, and ends with a read error once the records before it are read.
TEST_F(RecordFiles, ASlotPastTheLastRecordNumberIsAReadError) {
  enterDirectory();
  for (const bool slotThere : {false, true}) {
    SCOPED_TRACE(slotThere ? "the source holds the slot" : "the source ends before it");
    // A source of two tebibytes, all holes but for what the last slots hold: the last slot that
    // a record number can name is whole, and the one after it has its prefix only where the case
    // says so.
    testing::writeFile(dir / "S", "");
    std::error_code error;
    // The product is made in 64 bits or more, as (2^31 - 1) * 1024 does not fit in 32. The file
    // ends 1024 bytes short of 2 TiB, or 240 bytes after that point when the further slot has its
    // prefix.
    std::filesystem::resize_file(
        dir / "S", std::uintmax_t{lastRecordNumber} * slotSize + (slotThere ? prefixSize : 0),
        error);
    if (error) {
      // Some file systems cannot hold a file of this length; that says nothing about the reader,
      // so the test is skipped and not failed.
      GTEST_SKIP() << "no sparse file of 2 TiB can be made here: " << error.message();
    }
    TestHost host;
    platform::ScopedHost scoped(host);
    RecordFile& source = openRecordFile("S", slotSize, RecordFileUse::reading);
    std::array<char, prefixSize> prefix{};
    // The caller's order matters: the last slot is read first, and the check for a slot after it
    // goes on from where that read left the file.
    ASSERT_TRUE(readRecord(source, lastRecordNumber, prefix));
    if (slotThere) {
      EXPECT_EQ(reportOf(host, [&] { refuseRecordPastTheLastNumber(source, prefix); }),
                "\r\nrun-time error F6500: READ(S)\r\n\r\n");
    } else {
      // Called directly, because it must return here; an end of the program would come out as an
      // exception and fail the test.
      refuseRecordPastTheLastNumber(source, prefix);
      EXPECT_EQ(host.error, "");
    }
    // The file ends for the reads where it ended at its open: past the last slot there is
    // nothing to read unless the slot after it is there.
    EXPECT_EQ(host.callsOf(CallKind::read, source.handle).size(), slotThere ? 2U : 1U);
    // The slot after the last number follows it, with no positioning call between; a short
    // one leaves the file at its slot's end after it, as every short last slot does.
    std::vector<std::int64_t> seeks;
    for (const auto& seek : host.callsOf(CallKind::seekFromStart, source.handle)) {
      seeks.push_back(seek.offset);
    }
    // The last slot starts at (2^31 - 2) * 1024, and the only positioning call for it is the one
    // that goes there from the start of the file.
    std::vector<std::int64_t> expectedSeeks = {std::int64_t{lastRecordNumber - 1} * slotSize};
    if (slotThere) {
      // The further slot holds 240 of its 1024 bytes, so the file is moved to that slot's end at
      // 2^31 * 1024. The addition is made in 64 bits because the last number plus one overflows
      // 32.
      expectedSeeks.push_back((std::int64_t{lastRecordNumber} + 1) * slotSize);
    }
    EXPECT_EQ(seeks, expectedSeeks);
    closeAllRecordFiles();
  }
  std::filesystem::remove(dir / "S");
}

TEST_F(RecordFiles, EveryReadFailureIsAReadError) {
  testing::writeFile(dir / "S", slot(1));
  enterDirectory();
  for (const HostCause cause :
       {HostCause::other, HostCause::ioError, HostCause::badHandle, HostCause::invalidRequest}) {
    TestHost host;
    platform::ScopedHost scoped(host);
    // No bytes together with a cause must not pass for the end of the file, or a source that
    // cannot be read would give a list that is short without a word.
    host.fileReadHook = [cause](HostHandle, std::span<char>) {
      return platform::Transfer{0, cause};
    };
    RecordFile& source = openRecordFile("S", slotSize);
    std::array<char, prefixSize> prefix{};
    EXPECT_EQ(reportOf(host, [&] { readRecord(source, 1, prefix); }),
              "\r\nrun-time error F6500: READ(S)\r\n\r\n");
    closeAllRecordFiles();
  }
}

// A host that lets a file be opened for writing only, as a DOS file system may.
class WriteOnlyHost : public TestHost {
 public:
  platform::OpenResult openPresent(const platform::HostName& name, FileAccess access,
                                   platform::FileSharing sharing) override {
    // Refuses the first two attempts of an open for updating, so that the third, for writing only,
    // is the one that succeeds.
    if (access != FileAccess::writeOnly) {
      return {HostHandle{}, HostCause::noPermission};
    }
    return TestHost::openPresent(name, access, sharing);
  }
};

// The open itself succeeds without read access, and the failure comes as a read error only when a
// record is asked for.
TEST_F(RecordFiles, AFileOpenedWriteOnlyFailsAtItsFirstRead) {
  testing::writeFile(dir / "S", slot(1));
  enterDirectory();
  WriteOnlyHost host;
  platform::ScopedHost scoped(host);
  RecordFile& source = openRecordFile("S", slotSize);
  EXPECT_EQ(source.access, FileAccess::writeOnly);
  std::array<char, prefixSize> prefix{};
  EXPECT_EQ(reportOf(host, [&] { readRecord(source, 1, prefix); }),
            "\r\nrun-time error F6500: READ(S)\r\n\r\n");
}

// Holes cost no disk, so a source of more than 2 GiB costs only its few written slots.
TEST_F(RecordFiles, OffsetsPastTwoGibibytesReachTheRightPlace) {
  constexpr std::int32_t lastSlot = 2'097'152 + 3;  // past (2^31 - 1) / 1024 slots
  {
    // The stream lives in its own block so that it is closed, and its bytes are in the file,
    // before the record file opens it.
    std::ofstream source(dir / "USER.DAT", std::ios::binary);
    // The cast comes before the product: (2,097,155 - 2) * 1024 is 2,147,484,672, which is 1024
    // past what 32 signed bits can tell apart from a negative number.
    source.seekp(static_cast<std::streamoff>(lastSlot - 2) * 1024);
    // The last slot has 500 bytes, enough for its prefix, so it is delivered like a whole one.
    const std::string tail = slot(lastSlot - 1) + slot(lastSlot, 500);
    source.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    ASSERT_TRUE(source.good()) << "no sparse file of more than 2 GiB can be made here";
  }
  RecordFile& source = openRecordFile(path("USER.DAT"), slotSize);
  std::array<char, prefixSize> prefix{};
  ASSERT_TRUE(readRecord(source, lastSlot - 1, prefix));
  EXPECT_EQ(text(prefix), prefixOf(lastSlot - 1));
  ASSERT_TRUE(readRecord(source, lastSlot, prefix));
  EXPECT_EQ(text(prefix), prefixOf(lastSlot));
  EXPECT_FALSE(readRecord(source, lastSlot + 1, prefix));
  // A step back over more than 2 GiB to a slot that was never written; a hole reads as zeros.
  ASSERT_TRUE(readRecord(source, 1, prefix));
  EXPECT_EQ(text(prefix), std::string(prefixSize, '\0'));

  constexpr std::int32_t farRecord = 14'200'000;  // (n - 1) x 152 is past 2^31
  // (14,200,000 - 1) * 152 is 2,158,399,848, so an offset kept in 32 signed bits would be wrong
  // here. The list has room for this record and nine more, and its length must therefore stay as
  // it is.
  constexpr std::uintmax_t farOffset = std::uintmax_t{farRecord - 1} * targetSize;
  constexpr std::uintmax_t targetLength = farOffset + 10 * targetSize;
  testing::writeFile(dir / "USERLIST.BBS", "");
  std::filesystem::resize_file(dir / "USERLIST.BBS", targetLength);
  RecordFile& target = openRecordFile(path("USERLIST.BBS"), targetSize);
  writeRecord(target, farRecord, targetRecord(farRecord, 'n'));
  closeRecordFile(target);
  EXPECT_EQ(std::filesystem::file_size(dir / "USERLIST.BBS"), targetLength);
  std::ifstream written(dir / "USERLIST.BBS", std::ios::binary);
  // Starts one record early and reads three, so the zeros on both sides show that the write
  // touched neither neighbour.
  written.seekg(static_cast<std::streamoff>(farOffset - targetSize));
  std::string around(3 * targetSize, '?');
  written.read(around.data(), static_cast<std::streamsize>(around.size()));
  EXPECT_EQ(around, std::string(targetSize, '\0') + targetRecord(farRecord, 'n') +
                        std::string(targetSize, '\0'));
}

}  // namespace
}  // namespace migral::io
