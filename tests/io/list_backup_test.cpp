// The backup of a list: its name by the control and the folder's entries, as GNU cp and mv name
// theirs, and a copy that cannot be made, which leaves no file and the list as it was. The copy
// itself runs over a test host, on real files.

#include "io/list_backup.hpp"

#include <sys/stat.h>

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
using platform::FolderEntry;
using platform::HostCause;
using platform::HostError;
using testing::CallKind;
using testing::TempDir;
using testing::TestHost;

TEST(BackupControls, AreGnusWordsAndTheirUnambiguousAbbreviations) {
  struct Case {
    std::string_view word;
    std::optional<BackupControl> control;
  };
  const Case cases[] = {
      {"none", BackupControl::none},
      {"off", BackupControl::none},
      {"numbered", BackupControl::numbered},
      {"t", BackupControl::numbered},
      {"existing", BackupControl::existing},
      {"nil", BackupControl::existing},
      {"simple", BackupControl::simple},
      {"never", BackupControl::simple},
      {"nu", BackupControl::numbered},
      {"no", BackupControl::none},
      {"ne", BackupControl::simple},
      {"ni", BackupControl::existing},
      {"e", BackupControl::existing},
      {"s", BackupControl::simple},
      {"o", BackupControl::none},
      {"simp", BackupControl::simple},
      // "n" begins words of four controls; nothing begins with "x"; no other letter case.
      {"n", std::nullopt},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"Numbered", std::nullopt},
      {"numbered2", std::nullopt},
  };
  for (const Case& tried : cases) {
    EXPECT_EQ(backupControlNamed(tried.word), tried.control) << "'" << tried.word << "'";
  }
}

TEST(BackupSuffixes, AreTakenAsGivenUnlessTheyCannotEndAName) {
  EXPECT_EQ(backupSuffix(".bak"), ".bak");
  EXPECT_EQ(backupSuffix("~"), "~");
  EXPECT_EQ(backupSuffix(""), "~");
  EXPECT_EQ(backupSuffix("old/"), "~");
  EXPECT_EQ(backupSuffix("\\old"), "~");
}

TEST(BackupNames, FollowTheControlAndTheNumbersInTheFolder) {
  struct Case {
    const char* label;
    BackupControl control;
    std::vector<std::string> entries;
    std::optional<std::string> tail;
  };
  const std::vector<std::string> noBackups = {"USERLIST.BBS", "USER.DAT", "USERLIST.BBS~"};
  // Only "NAME.~N~" of this list with a number without leading zeros counts, letter case ignored.
  const std::vector<std::string> numbers = {
      "USERLIST.BBS",      "USERLIST.BBS.~1~",   "userlist.bbs.~7~",
      "USERLIST.BBS.~07~", "USERLIST.BBS.~12a~", "USERLIST.BBS.~99",
      "OTHER.BBS.~40~",    "USERLIST.BBS.~~",    "USERLIST.BBSX.~50~"};
  const Case cases[] = {
      {"None", BackupControl::none, numbers, std::nullopt},
      {"SimpleWithNumbersThere", BackupControl::simple, numbers, "~"},
      {"FirstNumbered", BackupControl::numbered, noBackups, ".~1~"},
      {"NextNumbered", BackupControl::numbered, numbers, ".~8~"},
      {"ExistingWithoutNumbers", BackupControl::existing, noBackups, "~"},
      {"ExistingWithNumbers", BackupControl::existing, numbers, ".~8~"},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.label);
    std::vector<FolderEntry> entries;
    for (const std::string& name : tried.entries) {
      entries.push_back({name, false});
    }
    EXPECT_EQ(backupTail("simplex\\USERLIST.BBS",
                         BackupRequest{.control = tried.control, .suffix = "~"}, entries),
              tried.tail);
  }
}

// Numbered backups are counted among the entries of the list's own folder: the folder of a list
// at a root is the root, not the current folder, nor a drive's current folder.
TEST(BackupNumbers, AreCountedInTheListsOwnFolder) {
  TempDir dir;
  testing::writeFile(dir / "USERLIST.BBS", std::string(2 * 152, 'o'));
  // Every name leads to the one list here, so that a list at a root needs no file there.
  class OneListHost : public TestHost {
   public:
    std::string listPath;
    platform::HostName resolveName(std::string_view /*name*/,
                                   platform::NameOrigin origin) override {
      return TestHost::resolveName(listPath, origin);
    }
  } host;
  host.listPath = (dir / "USERLIST.BBS").string();
  struct Case {
    std::string_view listName;
    std::string_view folder;  // the folder listed
  };
  const Case cases[] = {
      {"simplex\\USERLIST.BBS", "simplex\\"},
      {"bbs/simplex\\USERLIST.BBS", "bbs/simplex\\"},
      {"C:\\USERLIST.BBS", "C:\\"},
      {"\\USERLIST.BBS", "\\"},
      {"/USERLIST.BBS", "/"},
      {"USERLIST.BBS", ""},
  };
  platform::ScopedHost scoped(host);
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.listName);
    host.calls.clear();
    RecordFile& list = openRecordFile(tried.listName, 152, RecordFileUse::dryRun);
    EXPECT_EQ(rehearseBackUpList(list, BackupRequest{.control = BackupControl::numbered}, 2),
              std::string(tried.listName) + ".~1~");
    closeRecordFile(list);
    std::vector<std::string> listed;
    for (const testing::HostCall& call : host.callsOf(CallKind::listFolder)) {
      listed.push_back(call.name);
    }
    EXPECT_EQ(listed, std::vector<std::string>{std::string(tried.folder)});
  }
}

// A host whose file system clones, unless the test makes its clone fail: the clone is made of
// the list's bytes here.
class CloningHost : public TestHost {
 public:
  explicit CloningHost(std::uint64_t listLength) : listLength_(listLength) {}

  platform::HostError cloneFile(platform::HostHandle original, platform::HostHandle copy) override {
    const HostError refused = TestHost::cloneFile(original, copy);
    if (failing.contains(CallKind::cloneFile)) {
      return refused;
    }
    platform::systemHost().copyFileBytes(original, copy, listLength_);
    return {};
  }

 private:
  std::uint64_t listLength_;
};

// A copy that cannot be made leaves no file of it and ends the run before any record, with the
// report a list of the backup's name would give; the list is as it was.
struct CopyFault {
  const char* name;
  CallKind call;
  HostError error;
  bool copyReadFails;  // with copyFileBytes: the list's side fails
  std::string report;  // LIST stands for the list's name
  // Cloned rather than copied; with roomFor, the room free on the medium.
  bool cloned = false;
  std::uint64_t freeRoom = 1000;
};

void PrintTo(const CopyFault& fault, std::ostream* stream) {
  *stream << fault.name;
}

class BackupThatCannotBeMade : public ::testing::TestWithParam<CopyFault> {};

TEST_P(BackupThatCannotBeMade, LeavesNoFileAndTheListAsItWas) {
  const CopyFault& fault = GetParam();
  TempDir dir;
  const auto users = testing::numberedUsers(3);
  testing::writeFile(dir / "USER.DAT", testing::opusFile(users));
  fs::create_directory(dir / "simplex");
  const fs::path list = dir / "simplex" / "USERLIST.BBS";
  const std::string old(10 * 152, 'o');
  testing::writeFile(list, old);
  CloningHost host{old.size()};
  host.environment = {{"VERSION_CONTROL", "simple"}};
  // Copied, not cloned, so that the copy can fail part way.
  if (!fault.cloned) {
    host.failing[CallKind::cloneFile] = {HostCause::notSupported, EOPNOTSUPP};
  }
  if (fault.call == CallKind::copyFileBytes) {
    host.copyFailsAfter = 500;
    host.copyFailure = {.error = fault.error, .readingFailed = fault.copyReadFails};
  } else if (fault.call == CallKind::roomFor) {
    host.freeRoom = fault.freeRoom;
  } else {
    host.failing[fault.call] = fault.error;
  }

  const testing::RunEnd end =
      testing::runConversionOver(host, dir / "USER.DAT", dir / "simplex", {"-b"});

  std::string report = fault.report;
  const std::string listName = (dir / "simplex").string() + "\\USERLIST.BBS";
  report.replace(report.find("LIST"), 4, listName);
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.error, "\r\nrun-time error " + report + "\r\n\r\n");
  EXPECT_EQ(testing::readFile(list), old);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir / "simplex")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"USERLIST.BBS"}) << "a file of the copy was left";
  EXPECT_TRUE(host.callsOf(CallKind::reserveRoom).empty()) << "room was reserved after all";
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, BackupThatCannotBeMade,
    ::testing::Values(
        CopyFault{"CopyCannotBeCreated", CallKind::createCopyFile,
                  HostError{HostCause::noPermission, EACCES}, false, "F6414: OPEN(LIST~)"},
        CopyFault{"NoRoomForTheCopy", CallKind::roomFor, HostError{}, false, "F6422: WRITE(LIST~)"},
        // The list holds room for every record, but each one written over the clone's blocks
        // needs a block of its own: 3 records take 456 bytes.
        CopyFault{"NoRoomForTheRecordsOverAClone", CallKind::roomFor, HostError{}, false,
                  "F6422: WRITE(LIST~)", true, 400},
        CopyFault{"MediumFillsDuringTheCopy", CallKind::copyFileBytes,
                  HostError{HostCause::mediumFull, ENOSPC}, false, "F6422: WRITE(LIST~)"},
        CopyFault{"ListCannotBeReadForTheCopy", CallKind::copyFileBytes,
                  HostError{HostCause::ioError, EIO}, true, "F6500: READ(LIST)"},
        CopyFault{"CopyCannotBePutOnTheMedium", CallKind::finishCopy,
                  HostError{HostCause::ioError, EIO}, false, "F6422: WRITE(LIST~)"},
        CopyFault{"CopyCannotBeRenamed", CallKind::renameFile,
                  HostError{HostCause::isFolder, EISDIR}, false, "F6414: OPEN(LIST~)"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// An interrupt while the copy is made removes it: a backup is whole or not there.
TEST(BackupInterrupted, LeavesNoCopyAndTheListAsItWas) {
  TempDir dir;
  testing::writeFile(dir / "USER.DAT", testing::opusFile(testing::numberedUsers(3)));
  fs::create_directory(dir / "simplex");
  const std::string old(10 * 152, 'o');
  testing::writeFile(dir / "simplex" / "USERLIST.BBS", old);

  class InterruptedCopy : public TestHost {
   public:
    platform::CopyOutcome copyFileBytes(platform::HostHandle original, platform::HostHandle copy,
                                        std::uint64_t length) override {
      TestHost::copyFileBytes(original, copy, length);
      interruptHandler(platform::HostInterrupt{2});
      return {};
    }
  } host;
  host.failing[CallKind::cloneFile] = {HostCause::notSupported, EOPNOTSUPP};
  const testing::RunEnd end =
      testing::runConversionOver(host, dir / "USER.DAT", dir / "simplex", {"--backup=numbered"});

  EXPECT_EQ(end.interrupt, 2);
  EXPECT_EQ(end.error, "\r\nmigral: interrupted; records written to " + (dir / "simplex").string() +
                           "\\USERLIST.BBS: 0, the records after them are as they were\r\n");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir / "simplex")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"USERLIST.BBS"});
  EXPECT_EQ(testing::readFile(dir / "simplex" / "USERLIST.BBS"), old);
}

// A clone takes no room of its own: the room is asked for the list's records alone, and no byte
// is copied.
TEST(BackupCloned, CopiesNoByteAndAsksNoRoomForTheCopy) {
  TempDir dir;
  const auto users = testing::numberedUsers(3);
  testing::writeFile(dir / "USER.DAT", testing::opusFile(users));
  fs::create_directory(dir / "simplex");
  const std::string old(10 * 152, 'o');
  testing::writeFile(dir / "simplex" / "USERLIST.BBS", old);

  CloningHost host{old.size()};
  const testing::RunEnd end =
      testing::runConversionOver(host, dir / "USER.DAT", dir / "simplex", {"--backup=simple"});

  ASSERT_EQ(end.status, 0) << end.error;
  EXPECT_TRUE(host.callsOf(CallKind::copyFileBytes).empty());
  bool overwrittenCounted = false;
  for (const testing::HostCall& asked : host.callsOf(CallKind::roomFor)) {
    EXPECT_LT(asked.size, old.size()) << "the copy was counted";
    overwrittenCounted = overwrittenCounted || asked.size >= 3 * 152;
  }
  EXPECT_TRUE(overwrittenCounted) << "the records written over the clone were not counted";
  EXPECT_EQ(testing::readFile(dir / "simplex" / "USERLIST.BBS~"), old);
  EXPECT_TRUE(host.callsOf(CallKind::listFolder).empty()) << "a simple backup's folder was listed";
}

// On a terminal one line after "Creating SIMPLEX:" names the backup; a file or a pipe gets the
// dialogue's bytes alone.
TEST(BackupMade, IsNamedOnATerminal) {
  TempDir dir;
  testing::writeFile(dir / "USER.DAT", testing::opusFile(testing::numberedUsers(3)));
  fs::create_directory(dir / "simplex");
  const fs::path list = dir / "simplex" / "USERLIST.BBS";
  const std::string listName = (dir / "simplex").string() + "\\USERLIST.BBS";
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "on a terminal" : "on a file");
    testing::writeFile(list, std::string(20 * 152, 'o'));
    fs::remove(dir / "simplex" / "USERLIST.BBS~");
    TestHost host;
    host.outputIsTerminal = terminal;
    const testing::RunEnd end =
        testing::runConversionOver(host, dir / "USER.DAT", dir / "simplex", {"--backup=simple"});
    ASSERT_EQ(end.status, 0) << end.error;
    const std::string creating = " Creating SIMPLEX: " + listName;
    const std::size_t at = end.output.find(creating);
    ASSERT_NE(at, std::string::npos);
    // Named as a person pastes it back: the "~" is quoted for the shells.
    const std::string backupLine = "\r\n Copied the old list to '" +
                                   (dir / "simplex" / "USERLIST.BBS~").string() +
                                   "' first.\r\n          1 USER 1";
    EXPECT_EQ(end.output.compare(at + creating.size(), backupLine.size(), backupLine) == 0,
              terminal)
        << end.output;
    EXPECT_TRUE(fs::exists(dir / "simplex" / "USERLIST.BBS~"));
  }
}

// Until the copy is whole it holds the list's bytes under a name of its own: a user the list's
// bits keep out must not open it meanwhile, whatever the process's file mask lets through.
TEST(BackupBeingMade, IsTheOwnersAloneWhileItIsPartial) {
  TempDir dir;
  testing::writeFile(dir / "USER.DAT", testing::opusFile(testing::numberedUsers(3)));
  fs::create_directory(dir / "simplex");
  const fs::path list = dir / "simplex" / "USERLIST.BBS";
  testing::writeFile(list, std::string(10 * 152, 'o'));
  fs::permissions(list, fs::perms::owner_read | fs::perms::owner_write);

  // The copy's bits as the file system has them, looked at as soon as it is made.
  class WatchedCopy : public TestHost {
   public:
    platform::OpenResult createCopyFile(const platform::HostName& name) override {
      platform::OpenResult created = TestHost::createCopyFile(name);
      struct stat status {};
      if (created.opened() && ::stat(name.path.c_str(), &status) == 0) {
        modes.push_back(status.st_mode & 07777);
      }
      return created;
    }
    std::vector<mode_t> modes;
  } host;
  const mode_t mask = ::umask(022);
  const testing::RunEnd end =
      testing::runConversionOver(host, dir / "USER.DAT", dir / "simplex", {"--backup=simple"});
  ::umask(mask);

  ASSERT_EQ(end.status, 0) << end.error;
  EXPECT_EQ(host.modes, std::vector<mode_t>{0600});
  EXPECT_EQ(fs::status(dir / "simplex" / "USERLIST.BBS~").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

// The numbers of the backups there are found among the entries of the list's folder, spelt as
// the list's name is (on Windows by its origin's code page): an entry spelt otherwise would match
// no name, and a backup numbered 1 again would take the place of the one there.
TEST(BackupNumbers, AreLookedUpAsTheListsNameIsSpelt) {
  for (const RecordFileUse use : {RecordFileUse::updating, RecordFileUse::dryRun}) {
    for (const platform::NameOrigin origin :
         {platform::NameOrigin::redirected, platform::NameOrigin::typed,
          platform::NameOrigin::commandLine}) {
      SCOPED_TRACE(static_cast<int>(origin));
      TempDir dir;
      testing::writeFile(dir / "USERLIST.BBS", std::string(10 * 152, 'o'));
      testing::writeFile(dir / "USERLIST.BBS.~1~", std::string(152, 'o'));
      TestHost host;
      platform::ScopedHost scoped(host);
      RecordFile& list = openRecordFile((dir / "USERLIST.BBS").string(), 152, use, origin);
      const BackupRequest request{.control = BackupControl::numbered};
      const std::optional<std::string> backup = use == RecordFileUse::updating
                                                    ? backUpList(list, request, 3)
                                                    : rehearseBackUpList(list, request, 3);
      closeRecordFile(list);
      EXPECT_EQ(backup, (dir / "USERLIST.BBS.~2~").string());
      const auto listings = host.callsOf(CallKind::listFolder);
      ASSERT_EQ(listings.size(), 1U);
      EXPECT_EQ(listings[0].origin, origin);
    }
  }
}

}  // namespace
}  // namespace migral::io
