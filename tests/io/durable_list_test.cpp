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
  EXPECT_EQ(listCalls,
            (std::vector<CallKind>{CallKind::createNew, CallKind::lockAgainstWriters,
                                   CallKind::reserveRoom, CallKind::write, CallKind::flushToDisk,
                                   CallKind::flushFolderOf, CallKind::close}));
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
  testing::writeFile(dir / "USER.DAT", testing::opusFile(users));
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
