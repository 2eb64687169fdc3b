// The whole program on media that fail it late: a file system whose write-back fails (a FUSE
// volume of the tests' own), a drop folder that may be written but not read, and a medium too
// small for the whole list (a tmpfs in a private mount table). Status 0 must mean that the list
// is on the medium, and a list that does not fit must be left as it was.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.hpp"
#include "support/failing_volume.hpp"
#include "support/private_mounts.hpp"
#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/second_user.hpp"
#include "support/set_up_skips.hpp"
#include "support/temp_dir.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The volume fails one operation with one error; the run must end as the failure map has it.
struct WriteBack {
  const char* name;
  const char* operation;
  int error;
  bool listThere;
  std::string_view code;  // empty where the run converts
};

void PrintTo(const WriteBack& writeBack, std::ostream* stream) {
  *stream << writeBack.name;
}

class FailingWriteBack : public ::testing::TestWithParam<WriteBack> {};

TEST_P(FailingWriteBack, NeverEndsWithStatusZeroUnlessTheListIsOnTheMedium) {
  if (programIsWindowsBuild()) {
    GTEST_SKIP() << "wine loses what a program writes to a file on a FUSE volume once it has "
                    "closed it";
  }
  const WriteBack& writeBack = GetParam();
  TempDir dir;
  const auto users = numberedUsers(3);
  writeFile(dir / "USER.DAT", opusFile(users));
  fs::create_directory(dir / "seed");
  if (writeBack.listThere) {
    writeFile(dir / "seed" / "USERLIST.BBS", oldList(5));
  }
  FailingVolume volume(dir / "volume", dir / "seed", writeBack.operation, writeBack.error);
  if (!volume.mounted()) {
    GTEST_SKIP() << volume.unavailable();
  }

  const ProcessResult result =
      runMigral({.input = replies("USER.DAT", "volume"), .workingDirectory = dir.path()});

  ASSERT_FALSE(result.timedOut);
  if (writeBack.code.empty()) {
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.error, "");
  } else {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.error,
              report(std::string(writeBack.code) + ": WRITE", "volume\\USERLIST.BBS"));
  }
  // Every record was handed over: what the volume lost, the program cannot know of but by the
  // failure it gave.
  std::string expected = simplexFile(users);
  if (writeBack.listThere) {
    expected += oldList(5).substr(expected.size());
  }
  EXPECT_EQ(readFile(dir / "volume" / "USERLIST.BBS"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    EachWriteBack, FailingWriteBack,
    ::testing::Values(WriteBack{"NothingFails", "none", 0, false, ""},
                      WriteBack{"CloseFailsAsOnNfs", "flush", EIO, true, "F6422"},
                      WriteBack{"CloseFailsForANewList", "flush", EIO, false, "F6422"},
                      WriteBack{"CloseRefused", "flush", EACCES, true, "F6421"},
                      WriteBack{"QuotaFullAtTheClose", "flush", EDQUOT, true, "F6422"},
                      WriteBack{"FlushFails", "fsync", EIO, true, "F6422"},
                      // A volume that does not take the flush: the records stay with the system.
                      WriteBack{"FlushNotTaken", "fsync", EINVAL, true, ""},
                      WriteBack{"FlushNotOffered", "fsync", EOPNOTSUPP, false, ""},
                      WriteBack{"FolderFlushFailsForANewList", "fsyncdir", EIO, false, "F6422"},
                      // A list that was there keeps its name whatever becomes of the folder.
                      WriteBack{"FolderFlushFailsForAnOldList", "fsyncdir", EIO, true, ""},
                      WriteBack{"FolderCannotBeFlushed", "fsyncdir", EINVAL, false, ""}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A drop folder: others may put files into it, but not list it, so it cannot be opened to be
// flushed. The list is created there all the same.
TEST(DropFolder, AListIsCreatedInAFolderThatMayBeWrittenButNotRead) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("permission bits of a POSIX host");
  TempDir dir;
  const auto users = numberedUsers(2);
  writeFile(dir / "USER.DAT", opusFile(users));
  fs::create_directory(dir / "drop");
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir / "USER.DAT",
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir / "drop", fs::perms::all & ~(fs::perms::group_read | fs::perms::others_read |
                                                   fs::perms::owner_read));
  // Root reads any folder; the run goes on as nobody then.
  std::vector<std::string> command = migralCommand();
  if (::geteuid() == 0) {
    if (const std::string why = whyNoMigralAsNobody(); !why.empty()) {
      GTEST_SKIP() << why;
    }
    command = migralAsNobody(dir.path());
  }
  writeFile(dir / "replies", replies("USER.DAT", "drop"));
  const int input = ::open((dir / "replies").c_str(), O_RDONLY | O_CLOEXEC);
  const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int error = ::open((dir / "error").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ChildProcess run(command, {input, nothing, error}, {.workingDirectory = dir.path()});
  ::close(input);
  ::close(nothing);
  ::close(error);
  const ExitResult end = run.wait(deadlineIn(60s));

  EXPECT_EQ(readFile(dir / "error"), "");
  EXPECT_EQ(end.exitStatus, 0);
  fs::permissions(dir / "drop", fs::perms::owner_read, fs::perm_options::add);
  EXPECT_EQ(readFile(dir / "drop" / "USERLIST.BBS"), simplexFile(users));
}

// A medium of two pages (8 KiB) in a mount table of the run's own, prepared by the shell words
// given, with what the run left copied out before the table goes.
struct SmallMedium {
  const char* name;
  std::string prepare;     // shell words run on the medium before the program
  std::string listBefore;  // what the list holds before the run, where there is one
  int users;
  bool fits;
};

void PrintTo(const SmallMedium& medium, std::ostream* stream) {
  *stream << medium.name;
}

class TooSmallAMedium : public ::testing::TestWithParam<SmallMedium> {};

TEST_P(TooSmallAMedium, IsFoundBeforeTheFirstRecordAndLeavesTheListAsItWas) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a small file system in a private mount table of Linux");
  if (const std::string why = whyNoMountTableOfItsOwn(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const SmallMedium& medium = GetParam();
  TempDir dir;
  const auto users = numberedUsers(medium.users);
  writeFile(dir / "USER.DAT", opusFile(users));
  writeFile(dir / "replies", replies("USER.DAT", "small"));
  writeFile(dir / "old.bbs", oldList(10));
  fs::create_directory(dir / "small");
  const ExitResult end = runWithMountsOfItsOwn(
      "mount -t tmpfs -o size=8k tmpfs small || exit 77; cd small && { " + medium.prepare +
          "; } && cd .. || exit 77; "
          "if [ -e small/USERLIST.BBS ]; then stat -c '%s %b' small/USERLIST.BBS >before; fi; "
          "\"$0\" <replies >out 2>error; status=$?; "
          "stat -c '%s %b' small/USERLIST.BBS >after 2>/dev/null; "
          "cp small/USERLIST.BBS kept.bbs 2>/dev/null; exit $status",
      dir.path());
  if (end.exitStatus == cannotMakeTheMounts) {
    GTEST_SKIP() << noMount << "a tmpfs of 8 KiB cannot be mounted in a mount table of its own";
  }

  const std::string output = readFile(dir / "out");
  if (medium.fits) {
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(readFile(dir / "error"), "");
    EXPECT_EQ(readFile(dir / "kept.bbs"), simplexFile(users));
    EXPECT_NE(output.find("USER " + std::to_string(medium.users)), std::string::npos);
    return;
  }
  EXPECT_EQ(end.exitStatus, 1);
  EXPECT_EQ(readFile(dir / "error"), report("F6422: WRITE", "small\\USERLIST.BBS"));
  EXPECT_EQ(output.find("USER 1"), std::string::npos) << "a progress line was shown";
  // A new list was created empty at its open; nothing more.
  const std::string before = fs::exists(dir / "before") ? readFile(dir / "before") : "0 0\n";
  EXPECT_EQ(readFile(dir / "after"), before) << "the list's length or its blocks changed";
  EXPECT_EQ(readFile(dir / "kept.bbs"), medium.listBefore) << "a record was written";
}

INSTANTIATE_TEST_SUITE_P(
    EachList, TooSmallAMedium,
    ::testing::Values(SmallMedium{"NewListThatDoesNotFit", "true", "", 100, false},
                      SmallMedium{"OldListThatDoesNotFit", "cp ../old.bbs USERLIST.BBS",
                                  oldList(10), 100, false},
                      // Sixty records of holes: written in place, one of them would be torn.
                      SmallMedium{"SparseListThatDoesNotFit", "truncate -s 9120 USERLIST.BBS",
                                  std::string(60 * recordSize, '\0'), 60, false},
                      SmallMedium{"NewListThatFits", "true", "", 50, true},
                      SmallMedium{"SparseListThatFits", "truncate -s 6080 USERLIST.BBS",
                                  std::string(40 * recordSize, '\0'), 40, true}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A medium far too small for the list, with standard error in a file on it, as a log on the same
// disk is: the run finds that the list does not fit before it takes any room, so the report still
// finds room on the medium, and so do the other programs there. ext4 keeps what a reservation
// that fails part way took, tmpfs does not; both media are mounted in a private mount table.
struct ReportOnTheMedium {
  const char* name;
  std::string mount;  // shell words that mount the medium on "small"
  // The tool that makes the medium, and the package it comes with; none for one the mount makes.
  const char* maker = nullptr;
  const char* package = nullptr;
};

void PrintTo(const ReportOnTheMedium& medium, std::ostream* stream) {
  *stream << medium.name;
}

class FullMediumReport : public ::testing::TestWithParam<ReportOnTheMedium> {};

TEST_P(FullMediumReport, ReachesAStandardErrorOnTheSameMedium) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a small file system in a private mount table of Linux");
  if (const std::string why = whyNoMountTableOfItsOwn(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (GetParam().maker != nullptr) {
    if (const std::string why = whyNoTool(GetParam().maker, GetParam().package); !why.empty()) {
      GTEST_SKIP() << why;
    }
  }
  TempDir dir;
  writeFile(dir / "USER.DAT", opusFile(numberedUsers(100000)));
  writeFile(dir / "replies", replies("USER.DAT", "small"));
  fs::create_directory(dir / "small");
  const ExitResult end = runWithMountsOfItsOwn(
      "{ " + GetParam().mount +
          "; } >/dev/null 2>&1 || exit 77; "
          "\"$0\" <replies >out 2>small/error; status=$?; "
          "cp small/error error; stat -c '%s %b' small/USERLIST.BBS >after; exit $status",
      dir.path());
  if (end.exitStatus == cannotMakeTheMounts) {
    GTEST_SKIP() << noMount << "a small " << GetParam().name
                 << " cannot be mounted in a mount table of its own";
  }

  EXPECT_EQ(end.exitStatus, 1);
  EXPECT_EQ(readFile(dir / "error"), report("F6422: WRITE", "small\\USERLIST.BBS"));
  EXPECT_EQ(readFile(dir / "after"), "0 0\n") << "the new list took room";
  EXPECT_EQ(readFile(dir / "out").find("USER 1"), std::string::npos) << "a progress line";
}

INSTANTIATE_TEST_SUITE_P(
    EachMedium, FullMediumReport,
    ::testing::Values(ReportOnTheMedium{"Ext4OnALoopDevice",
                                        "truncate -s 4M small.img && mkfs.ext4 -q -F small.img && "
                                        "mount -o loop small.img small",
                                        "mkfs.ext4", "e2fsprogs"},
                      ReportOnTheMedium{"Tmpfs", "mount -t tmpfs -o size=64k tmpfs small"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The backup's copy is counted against the room free on the medium: a list that fits where its
// copy does not gets none, no file of it is left, and the list is as it was.
TEST(BackupMedium, TooSmallForTheCopyLeavesNoFileAndTheListAsItWas) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a small file system in a private mount table of Linux");
  if (const std::string why = whyNoMountTableOfItsOwn(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  TempDir dir;
  writeFile(dir / "USER.DAT", opusFile(numberedUsers(10)));
  writeFile(dir / "replies", replies("USER.DAT", "small"));
  writeFile(dir / "old.bbs", oldList(260));
  fs::create_directory(dir / "small");
  const ExitResult end = runWithMountsOfItsOwn(
      "mount -t tmpfs -o size=64k tmpfs small || exit 77; "
      "cp old.bbs small/USERLIST.BBS || exit 77; "
      "\"$0\" --backup=simple <replies >out 2>error; status=$?; "
      "ls -A small >left; cp small/USERLIST.BBS kept.bbs; exit $status",
      dir.path());
  if (end.exitStatus == cannotMakeTheMounts) {
    GTEST_SKIP() << noMount << "a tmpfs of 64 KiB cannot be mounted in a mount table of its own";
  }
  EXPECT_EQ(end.exitStatus, 1);
  EXPECT_EQ(readFile(dir / "error"), report("F6422: WRITE", "small\\USERLIST.BBS~"));
  EXPECT_EQ(readFile(dir / "left"), "USERLIST.BBS\n");
  EXPECT_TRUE(readFile(dir / "kept.bbs") == oldList(260)) << "the list was changed";
}

// On a file system that clones (Btrfs on a loop device), the backup shares the list's blocks:
// it takes no room of its own, however long the list.
TEST(BackupMedium, IsACloneWhereTheFileSystemMakesOne) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a Btrfs volume on a loop device of Linux");
  if (const std::string why = whyNoMountTableOfItsOwn(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // The volume's maker, and filefrag, which shows the extents' flags.
  for (const auto& [tool, package] :
       {std::pair{"mkfs.btrfs", "btrfs-progs"}, std::pair{"filefrag", "e2fsprogs"}}) {
    if (const std::string why = whyNoTool(tool, package); !why.empty()) {
      GTEST_SKIP() << why;
    }
  }
  TempDir dir;
  writeFile(dir / "USER.DAT", opusFile(numberedUsers(3)));
  writeFile(dir / "replies", replies("USER.DAT", "small"));
  fs::create_directory(dir / "small");
  const ExitResult end = runWithMountsOfItsOwn(
      "{ truncate -s 300M volume.img && mkfs.btrfs -q volume.img && "
      "mount -o loop volume.img small && "
      "head -c 100000000 /dev/zero | tr '\\0' o >small/USERLIST.BBS && sync; } "
      ">/dev/null 2>&1 || exit 77; "
      "\"$0\" --backup=simple <replies >out 2>error; status=$?; sync; "
      "filefrag -v small/USERLIST.BBS~ >extents 2>&1; "
      "stat -c %s small/USERLIST.BBS~ >size; tr -d o <small/USERLIST.BBS~ | wc -c >others; "
      "exit $status",
      dir.path());
  if (end.exitStatus == cannotMakeTheMounts) {
    GTEST_SKIP() << noMount
                 << "a Btrfs volume on a loop device cannot be made and mounted in a mount table "
                    "of its own (a loop device is needed)";
  }
  EXPECT_EQ(end.exitStatus, 0) << readFile(dir / "error");
  EXPECT_EQ(readFile(dir / "size"), "100000000\n");
  EXPECT_EQ(readFile(dir / "others"), "0\n") << "the backup holds other bytes than the list's";
  const std::string extents = readFile(dir / "extents");
  EXPECT_NE(extents.find("shared"), std::string::npos) << extents;
}

}  // namespace
}  // namespace migral::testing
