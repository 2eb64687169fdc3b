// Whole dry runs in this process over the test host: what they ask of the host (nothing that
// changes a file), a medium without the room a run would need, and an interrupt, whose line says
// that no file was changed.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/test_host.hpp"
#include "support/user_records.hpp"

namespace migral::conversion {
namespace {

namespace fs = std::filesystem;
using platform::HostCause;
using platform::HostHandle;
using platform::Transfer;
using testing::CallKind;
using testing::RunEnd;
using testing::TempDir;
using testing::TestHost;

class DryRunOverTheHost : public ::testing::Test {
 protected:
  DryRunOverTheHost() {
    testing::writeFile(dir / "USER.DAT", testing::opusFile(users));
    fs::create_directory(dir / "simplex");
  }

  RunEnd run(const std::vector<std::string_view>& arguments) {
    return testing::runConversionOver(host, dir / "USER.DAT", dir / "simplex", arguments);
  }

  fs::path list() const { return dir / "simplex" / "USERLIST.BBS"; }
  std::string listName() const { return (dir / "simplex").string() + "\\USERLIST.BBS"; }

  const std::vector<testing::OpusUser> users = testing::numberedUsers(3);
  TempDir dir;
  TestHost host;
};

// The list is opened for reading alone, and nothing that would change a file is asked for.
TEST_F(DryRunOverTheHost, AsksTheHostForNothingThatChangesAFile) {
  const std::string old(20 * 152, 'o');
  testing::writeFile(list(), old);

  const RunEnd end = run({"--dry-run", "--backup=numbered"});

  EXPECT_EQ(end.status, 0) << end.error;
  for (const CallKind changing :
       {CallKind::createNew, CallKind::reserveRoom, CallKind::giveBackRoom, CallKind::truncateTo,
        CallKind::flushToDisk, CallKind::flushFolderOf, CallKind::lockAgainstWriters,
        CallKind::writeAt, CallKind::createCopyFile, CallKind::renameFile, CallKind::removeFile,
        CallKind::keepListForInterrupt}) {
    EXPECT_TRUE(host.callsOf(changing).empty()) << "call " << static_cast<int>(changing);
  }
  const auto opens = host.callsOf(CallKind::openPresent);
  ASSERT_EQ(opens.size(), 2U);
  EXPECT_EQ(opens[1].access, platform::FileAccess::readOnly);
  EXPECT_TRUE(host.callsOf(CallKind::write, opens[1].handle).empty());
  EXPECT_EQ(testing::readFile(list()), old);
}

// The run's room check, and its report, before any progress line.
TEST_F(DryRunOverTheHost, MeetsAMediumWithoutRoomForTheListAsTheRunWould) {
  host.freeRoom = 100;
  const RunEnd end = run({"-n"});
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.error, "\r\nrun-time error F6422: WRITE(" + listName() + ")\r\n\r\n");
  EXPECT_EQ(end.output.find("USER 1"), std::string::npos);
  EXPECT_FALSE(fs::exists(list()));
}

TEST_F(DryRunOverTheHost, IsInterruptedWithTheLineThatNoFileWasChanged) {
  testing::writeFile(list(), std::string(20 * 152, 'o'));
  host.outputWriteHook = [this](std::span<const char> bytes) -> std::optional<Transfer> {
    if (std::string_view(bytes.data(), bytes.size()).find(" 2 USER 2 ") != std::string::npos) {
      host.interruptHandler(platform::HostInterrupt{2});
    }
    return std::nullopt;
  };
  const RunEnd end = run({"-n"});
  EXPECT_EQ(end.interrupt, 2);
  EXPECT_EQ(end.error, "\r\nmigral: interrupted; no file was changed\r\n");
}

// A list the run may write but not read is looked at without an open: the room it holds on the
// medium counts all the same, as the run counts it, so that a dry run refuses no run that would
// convert.
TEST(DryRunOfAListThatCannotBeRead, CountsTheRoomTheListHoldsAsTheRunDoes) {
  class ListOnlyWritten : public TestHost {
   public:
    platform::OpenResult openPresent(const platform::HostName& name, platform::FileAccess access,
                                     platform::FileSharing sharing) override {
      if (name.path.ends_with("USERLIST.BBS") && access != platform::FileAccess::writeOnly) {
        return {HostHandle{}, HostCause::noPermission};
      }
      return TestHost::openPresent(name, access, sharing);
    }
  };
  TempDir dir;
  testing::writeFile(dir / "USER.DAT", testing::opusFile(testing::numberedUsers(3)));
  fs::create_directory(dir / "simplex");
  testing::writeFile(dir / "simplex" / "USERLIST.BBS", std::string(10 * 152, 'o'));
  // The dry run first: the run changes the list.
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "run");
    ListOnlyWritten host;
    // The medium is full; the list holds the room of every record already.
    host.freeRoom = 0;
    const RunEnd end = testing::runConversionOver(
        host, dir / "USER.DAT", dir / "simplex",
        dryRun ? std::vector<std::string_view>{"-n"} : std::vector<std::string_view>{});
    EXPECT_EQ(end.status, 0) << end.error;
  }
}

}  // namespace
}  // namespace migral::conversion
