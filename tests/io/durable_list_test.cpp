// The list at the end of a run and before its first record: held against other writers, room
// reserved for every record, on the medium before the program ends with status 0. Each host call
// is made to fail through the test host, over a whole run in this process on real files.

#include <gtest/gtest.h>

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
using platform::HostError;
using testing::CallKind;
using testing::TempDir;
using testing::TestHost;

const std::vector<testing::OpusUser> users = {
    {.userName = "SAM SYSOP", .levelCode = 255},
    {.userName = "GUEST", .levelCode = 10},
    {.userName = "NORA NETMAIL", .levelCode = 60},
};

// A list of two records from before the run.
const std::string oldList(2 * 152, 'o');

// One whole run over the host, its replies naming the source and the folder of the list.
testing::RunEnd runOver(TestHost& host, const TempDir& dir) {
  return testing::runConversionOver(host, dir / "USER.DAT", dir / "simplex");
}

std::string writeReport(std::string_view code, const TempDir& dir) {
  return "\r\nrun-time error " + std::string(code) + ": WRITE(" + (dir / "simplex").string() +
         "\\USERLIST.BBS)\r\n\r\n";
}

struct ListFault {
  const char* name;
  CallKind call;
  HostError error;
  bool listThere;         // a list from before the run is there
  std::string_view code;  // the failure, or empty where the run converts
  bool progressLines;     // the progress lines are shown before the failure
};

void PrintTo(const ListFault& fault, std::ostream* stream) {
  *stream << fault.name;
}

class ListFaults : public ::testing::TestWithParam<ListFault> {};

TEST_P(ListFaults, EndTheRunAsTheFailureMapSays) {
  const ListFault& fault = GetParam();
  TempDir dir;
  testing::writeFile(dir / "USER.DAT", testing::opusFile(users));
  fs::create_directory(dir / "simplex");
  const fs::path list = dir / "simplex" / "USERLIST.BBS";
  if (fault.listThere) {
    testing::writeFile(list, oldList);
  }
  TestHost host;
  host.failing[fault.call] = fault.error;

  const testing::RunEnd end = runOver(host, dir);

  const bool converts = fault.code.empty();
  EXPECT_EQ(end.status, converts ? 0 : 1);
  EXPECT_EQ(end.error, converts ? "" : writeReport(fault.code, dir));
  const bool shown = end.output.find("SAM SYSOP") != std::string::npos;
  EXPECT_EQ(shown, fault.progressLines) << end.output;
  if (fault.progressLines) {
    EXPECT_EQ(testing::readFile(list), testing::simplexFile(users));
  } else {
    EXPECT_EQ(testing::readFile(list), fault.listThere ? oldList : "") << "the list was changed";
  }
}

constexpr HostError ioError{HostCause::ioError, EIO};
constexpr HostError noPermission{HostCause::noPermission, EACCES};

INSTANTIATE_TEST_SUITE_P(
    EachHostCall, ListFaults,
    ::testing::Values(
        // A file system without locks, as some network volumes are: the run goes on unlocked.
        ListFault{"LockNotAvailable", CallKind::lockAgainstWriters,
                  HostError{HostCause::other, ENOLCK}, false, "", true},
        ListFault{"NoRoomForANewList", CallKind::reserveRoom,
                  HostError{HostCause::mediumFull, ENOSPC}, false, "F6422", false},
        ListFault{"NoRoomForAnOldList", CallKind::reserveRoom,
                  HostError{HostCause::mediumFull, ENOSPC}, true, "F6422", false},
        ListFault{"QuotaUsedUp", CallKind::reserveRoom, HostError{HostCause::quotaExceeded, EDQUOT},
                  true, "F6422", false},
        ListFault{"NoReservationOnThisFileSystem", CallKind::reserveRoom,
                  HostError{HostCause::notSupported, EOPNOTSUPP}, true, "", true},
        ListFault{"NoReservationOfThisKind", CallKind::reserveRoom,
                  HostError{HostCause::invalidRequest, EINVAL}, false, "", true},
        ListFault{"NoReservationThroughAReadOnlyOpen", CallKind::reserveRoom,
                  HostError{HostCause::badHandle, EBADF}, true, "", true},
        ListFault{"FlushFails", CallKind::flushToDisk, ioError, true, "F6422", true},
        // A file system that offers no flush (some FUSE and network volumes): every record is
        // written, and left to the system.
        ListFault{"FlushNotOffered", CallKind::flushToDisk,
                  HostError{HostCause::notSupported, EOPNOTSUPP}, true, "", true},
        ListFault{"FlushNotImplemented", CallKind::flushToDisk,
                  HostError{HostCause::notSupported, ENOSYS}, false, "", true},
        ListFault{"FlushNotTakenForThisFile", CallKind::flushToDisk,
                  HostError{HostCause::invalidRequest, EINVAL}, true, "", true},
        ListFault{"FlushFullMedium", CallKind::flushToDisk,
                  HostError{HostCause::mediumFull, ENOSPC}, true, "F6422", true},
        ListFault{"FlushRefused", CallKind::flushToDisk, noPermission, true, "F6421", true},
        ListFault{"CloseFails", CallKind::close, ioError, true, "F6422", true},
        ListFault{"CloseRefused", CallKind::close, noPermission, false, "F6421", true},
        ListFault{"FolderFlushFailsForANewList", CallKind::flushFolderOf, ioError, false, "F6422",
                  true},
        // A list that was there has its name already; its folder is not flushed.
        ListFault{"FolderFlushFailsForAnOldList", CallKind::flushFolderOf, ioError, true, "", true},
        // A write-only drop folder, and a file system that cannot flush a folder.
        ListFault{"FolderMayNotBeRead", CallKind::flushFolderOf, noPermission, false, "", true},
        ListFault{"FolderCannotBeFlushed", CallKind::flushFolderOf,
                  HostError{HostCause::invalidRequest, EINVAL}, false, "", true}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The room free on the medium is asked for before any is taken: a list that cannot fit takes
// none, and a list that holds its room already needs none.
struct FreeRoom {
  const char* name;
  std::optional<std::string> listBefore;  // written, so that it holds its blocks
  bool sparse;                            // the list before is all holes, as long as three records
  std::uint64_t freeRoom;
  std::int64_t needed;  // what the run asks the medium for; -1: nothing
  bool converts;
};

void PrintTo(const FreeRoom& room, std::ostream* stream) {
  *stream << room.name;
}

class RoomOnTheMedium : public ::testing::TestWithParam<FreeRoom> {};

TEST_P(RoomOnTheMedium, IsAskedForBeforeAnyIsTaken) {
  const FreeRoom& room = GetParam();
  TempDir dir;
  testing::writeFile(dir / "USER.DAT", testing::opusFile(users));
  fs::create_directory(dir / "simplex");
  const fs::path list = dir / "simplex" / "USERLIST.BBS";
  if (room.listBefore) {
    testing::writeFile(list, *room.listBefore);
  } else if (room.sparse) {
    testing::writeFile(list, "");
    fs::resize_file(list, 3 * 152);
  }
  const std::string before = fs::exists(list) ? testing::readFile(list) : "";
  TestHost host;
  host.freeRoom = room.freeRoom;

  const testing::RunEnd end = runOver(host, dir);

  const auto asked = host.callsOf(CallKind::roomFor);
  if (room.needed < 0) {
    EXPECT_TRUE(asked.empty());
  } else {
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(static_cast<std::int64_t>(asked.front().size), room.needed);
  }
  if (room.converts) {
    EXPECT_EQ(end.status, 0) << end.error;
    EXPECT_EQ(testing::readFile(list), testing::simplexFile(users));
    return;
  }
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.error, writeReport("F6422", dir));
  EXPECT_TRUE(host.callsOf(CallKind::reserveRoom).empty()) << "room was taken";
  EXPECT_EQ(testing::readFile(list), before);
}

INSTANTIATE_TEST_SUITE_P(
    EachList, RoomOnTheMedium,
    ::testing::Values(
        FreeRoom{"NewListThatFits", std::nullopt, false, 3 * 152, 3 * 152, true},
        FreeRoom{"NewListOneByteShort", std::nullopt, false, 3 * 152 - 1, 3 * 152, false},
        FreeRoom{"OldListThatHoldsItsRoom", std::string(3 * 152, 'o'), false, 0, -1, true},
        FreeRoom{"ShorterOldListHoldsAPartOfIt", std::string(152, 'o'), false, 0, -1, true},
        FreeRoom{"SparseOldListNeedsItsHoles", std::nullopt, true, 3 * 152 - 1, 3 * 152, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The lock held by another run is F6413 on OPEN, not a write failure.
TEST(ListLock, HeldByAnotherRunRefusesTheListAtItsOpen) {
  TempDir dir;
  testing::writeFile(dir / "USER.DAT", testing::opusFile(users));
  fs::create_directory(dir / "simplex");
  testing::writeFile(dir / "simplex" / "USERLIST.BBS", oldList);
  TestHost host;
  host.failing[CallKind::lockAgainstWriters] = {HostCause::heldByAnotherRun, EWOULDBLOCK};
  const testing::RunEnd end = runOver(host, dir);
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.error, "\r\nrun-time error F6413: OPEN(" + (dir / "simplex").string() +
                           "\\USERLIST.BBS)\r\n\r\n");
  EXPECT_TRUE(host.callsOf(CallKind::reserveRoom).empty());
}

// The calls a run makes for its list, in their order: none of them per user.
TEST(ListOnTheMedium, ARunReservesOnceBeforeTheFirstRecordAndFlushesOnceBeforeTheClose) {
  TempDir dir;
  // The last slot holds only the first 240 bytes of its user: it counts, as the run reads it.
  testing::writeFile(dir / "USER.DAT",
                     testing::opusFile(users) + testing::opusSlot({.userName = "LAST"}, 240));
  fs::create_directory(dir / "simplex");
  TestHost host;
  const testing::RunEnd end = runOver(host, dir);
  ASSERT_EQ(end.status, 0) << end.error;

  const auto creates = host.callsOf(CallKind::createNew);
  ASSERT_EQ(creates.size(), 1U);
  const platform::HostHandle list = creates.front().handle;
  std::vector<CallKind> listCalls;
  for (const testing::HostCall& call : host.calls) {
    if (call.handle == list && call.kind != CallKind::write) {
      listCalls.push_back(call.kind);
    } else if (call.handle == list && (listCalls.empty() || listCalls.back() != CallKind::write)) {
      listCalls.push_back(CallKind::write);  // one entry for the records in a row
    } else if (call.kind == CallKind::flushFolderOf) {
      listCalls.push_back(call.kind);
    }
  }
  // The list's room is looked at before the reservation, and again before the flush, for room
  // to give back past its end.
  EXPECT_EQ(listCalls,
            (std::vector<CallKind>{
                CallKind::createNew, CallKind::lockAgainstWriters, CallKind::keepListForInterrupt,
                CallKind::storageOf, CallKind::reserveRoom, CallKind::write, CallKind::storageOf,
                CallKind::flushToDisk, CallKind::flushFolderOf, CallKind::close}));
  const auto reservations = host.callsOf(CallKind::reserveRoom);
  ASSERT_EQ(reservations.size(), 1U);
  EXPECT_EQ(reservations.front().offset, 4 * 152);
  EXPECT_EQ(host.callsOf(CallKind::write, list).size(), 4U);
  const auto folderFlushes = host.callsOf(CallKind::flushFolderOf);
  ASSERT_EQ(folderFlushes.size(), 1U);
  EXPECT_EQ(folderFlushes.front().name, (dir / "simplex" / "USERLIST.BBS").string())
      << "the folder is found from the name the open looked up";
  EXPECT_TRUE(host.callsOf(CallKind::giveBackRoom).empty()) << "every reserved record was written";
}

TEST(ListOnTheMedium, AnEmptySourceReservesNothing) {
  TempDir dir;
  testing::writeFile(dir / "USER.DAT", testing::opusSlot({.userName = "SHORT"}, 239));
  fs::create_directory(dir / "simplex");
  TestHost host;
  const testing::RunEnd end = runOver(host, dir);
  EXPECT_EQ(end.status, 0) << end.error;
  EXPECT_TRUE(host.callsOf(CallKind::reserveRoom).empty());
  EXPECT_EQ(testing::readFile(dir / "simplex" / "USERLIST.BBS"), "");
}

// Room reserved for records that a failure kept from being written is given back by the end of
// the program; the records written stay.
TEST(ListOnTheMedium, RoomForRecordsNeverWrittenIsGivenBackAfterAFailure) {
  TempDir dir;
  // Room for more blocks than the two records written take.
  testing::writeFile(dir / "USER.DAT", testing::opusFile(testing::numberedUsers(100)));
  fs::create_directory(dir / "simplex");
  TestHost host;
  int sourceReads = 0;
  host.fileReadHook = [&](platform::HostHandle handle,
                          std::span<char>) -> std::optional<platform::Transfer> {
    const auto opens = host.callsOf(CallKind::openPresent);
    if (opens.empty() || handle != opens.front().handle || ++sourceReads < 3) {
      return std::nullopt;
    }
    return platform::Transfer{0, HostCause::ioError, EIO};
  };
  const testing::RunEnd end = runOver(host, dir);
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.error,
            "\r\nrun-time error F6500: READ(" + (dir / "USER.DAT").string() + ")\r\n\r\n");
  const auto givenBack = host.callsOf(CallKind::giveBackRoom);
  ASSERT_EQ(givenBack.size(), 1U);
  EXPECT_EQ(givenBack.front().offset, 2 * 152);
  EXPECT_TRUE(host.callsOf(CallKind::flushToDisk).empty())
      << "after a failure report the end of the program reports nothing more";
  EXPECT_EQ(testing::readFile(dir / "simplex" / "USERLIST.BBS").size(), 2U * 152);
}

// Only a person at a terminal is told that the file system could not confirm the records.
TEST(ListOnTheMedium, AFlushTheFileSystemDoesNotOfferIsToldInTheClosingLine) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "on a terminal" : "on a file");
    TempDir dir;
    testing::writeFile(dir / "USER.DAT", testing::opusFile(users));
    fs::create_directory(dir / "simplex");
    TestHost host;
    host.outputIsTerminal = terminal;
    host.failing[CallKind::flushToDisk] = {HostCause::notSupported, EOPNOTSUPP};

    const testing::RunEnd end = runOver(host, dir);

    const std::string closing = " Converted 3 users into " +
                                (dir / "simplex" / "USERLIST.BBS").string() +
                                ", a new list. Its file system could not confirm that the records "
                                "are on the medium.";
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.error, "");
    EXPECT_EQ(end.output.ends_with(closing + "\r\n"), terminal) << end.output;
    EXPECT_EQ(testing::readFile(dir / "simplex" / "USERLIST.BBS"), testing::simplexFile(users));
  }
}

// A person at the terminal is told that the records may be lost, not that they are all there.
TEST(ListOnTheMedium, AFailedFlushSaysTheRecordsMayNotBeOnTheMedium) {
  TempDir dir;
  testing::writeFile(dir / "USER.DAT", testing::opusFile(users));
  fs::create_directory(dir / "simplex");
  TestHost host;
  host.errorIsTerminal = true;
  host.failing[CallKind::flushToDisk] = ioError;

  const testing::RunEnd end = runOver(host, dir);

  const std::string list = (dir / "simplex/USERLIST.BBS").string();
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.error.substr(0, writeReport("F6422", dir).size()), writeReport("F6422", dir));
  EXPECT_NE(end.error.find("; records 1 to 3 were handed to the system for " + list +
                           ", but the medium may not hold them; convert again once the cause "
                           "is mended.\r\n"),
            std::string::npos)
      << end.error;
}

}  // namespace
}  // namespace migral::io
