// Failures of record files, each made for real and run in a child process with the system's
// own host, so that the report on standard error and the exit status are the program's.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/failure_report.hpp"
#include "io/record_file.hpp"
#include "program.hpp"
#include "support/process.hpp"
#include "support/second_user.hpp"
#include "support/set_up_skips.hpp"
#include "support/temp_dir.hpp"

namespace migral::io {
namespace {

using testing::report;
using testing::TempDir;

constexpr int cannotSetUp = 77;
constexpr std::int32_t slotSize = 1024;
constexpr std::int32_t targetSize = 152;

struct ChildEnd {
  std::string error;    // what the child wrote to standard error
  int exitStatus = -1;  // -1 when a signal ended it
};

// Ends a child whose fault could not be made, with the reason for the test to show: the set-up
// that the machine refused, and the call that failed.
[[noreturn]] void cannotMake(std::string_view setUp, const std::string& call) {
  const std::string line = std::string(setUp) + call + ": " + std::strerror(errno);
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(cannotSetUp);
}

// The status of a child that could not catch its standard error or enter its directory: no set-up
// that a machine refuses, but a fault of the test's own, which fails it.
constexpr int childCannotStart = 78;

// Ends a child that could not start its body, with the call that failed on standard error, which
// is the test's own when the catching failed.
[[noreturn]] void cannotStart(const std::string& call) {
  const std::string line =
      "the child could not start: " + call + ": " + std::strerror(errno) + "\n";
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(childCannotStart);
}

// Runs the body in a child process in the directory, its standard error caught in a file.
ChildEnd inChild(const std::filesystem::path& directory, const std::function<void()>& body) {
  TempDir capture;
  const std::filesystem::path errorFile = capture / "error";
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return {};
  }
  if (child == 0) {
    const int error = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (error < 0) {
      cannotStart("open " + errorFile.string());
    }
    if (::dup2(error, STDERR_FILENO) < 0) {
      cannotStart("dup2 of " + errorFile.string() + " to standard error");
    }
    ::close(error);
    if (::chdir(directory.c_str()) != 0) {
      cannotStart("chdir " + directory.string());
    }
    body();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string error = std::filesystem::exists(errorFile) ? testing::readFile(errorFile) : "";
  if (exitStatus == childCannotStart) {
    ADD_FAILURE() << (error.empty() ? "the child could not catch its standard error: the line "
                                      "above on the test's own says why"
                                    : error);
  }
  return {error, exitStatus};
}

// The program's own frame around the operations: the I/O end step closes what they leave open.
ChildEnd runProgramPart(const std::filesystem::path& directory,
                        const std::function<void()>& operations) {
  return inChild(directory, [&operations] {
    setUpIoLayer();
    operations();
  });
}

void openAll(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    openRecordFile(name, slotSize);
  }
}

// The child ended as the program does after a failure: this report alone, exit status 1.
::testing::AssertionResult endsWithReport(const ChildEnd& end, const std::string& expected) {
  if (end.error == expected && end.exitStatus == 1) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "exit status " << end.exitStatus << " and standard error "
         << ::testing::PrintToString(end.error) << ", where status 1 and "
         << ::testing::PrintToString(expected) << " were due";
}

bool faultCannotBeMade(const ChildEnd& end) {
  return end.exitStatus == cannotSetUp;
}

class RecordFileFailures : public ::testing::Test {
 protected:
  // Runs the operations as the program would, in the test's directory.
  ChildEnd run(const std::function<void()>& operations) const {
    return runProgramPart(dir.path(), operations);
  }

  TempDir dir;
};

TEST_F(RecordFileFailures, DeviceNamesNeverOpenWhetherOrNotSuchAFileIsThere) {
  struct Device {
    const char* typed;
    const char* shown;
  };
  for (const Device device :
       {Device{"PRN.DAT", "PRN"}, Device{"nul", "nul"}, Device{"Con.txt", "Con"},
        Device{"LPT1", "LPT1"}, Device{" AUX.DAT  ", "AUX"}}) {
    for (const bool present : {false, true}) {
      SCOPED_TRACE(std::string(device.typed) + (present ? " present" : " absent"));
      const std::string fileName(preparedName(device.typed));
      if (present) {
        testing::writeFile(dir / fileName, "data");
      }
      EXPECT_TRUE(endsWithReport(run([&] { openAll({device.typed}); }),
                                 report("F6202: OPEN", device.shown)));
      if (present) {
        EXPECT_EQ(testing::readFile(dir / fileName), "data");
      } else {
        EXPECT_FALSE(std::filesystem::exists(dir / fileName)) << "the open created a file";
      }
      std::filesystem::remove(dir / fileName);
    }
  }
}

TEST_F(RecordFileFailures, TheSameNameInOtherLetterCaseIsOpenAlready) {
  std::filesystem::create_directory(dir / "data");
  testing::writeFile(dir / "data" / "user.dat", "data");
  EXPECT_TRUE(endsWithReport(run([] {
                               openAll({"data\\user.dat", "DATA\\USER.DAT"});
                             }),
                             report("F6413: OPEN", "DATA\\USER.DAT")));
}

TEST_F(RecordFileFailures, TheSameFileUnderAnotherNameIsOpenAlready) {
  std::filesystem::create_directory(dir / "OUT");
  testing::writeFile(dir / "OUT" / "USERLIST.BBS", "the list");
  std::filesystem::create_symlink("USERLIST.BBS", dir / "OUT" / "LINK.BBS");
  EXPECT_TRUE(endsWithReport(run([] {
                               openAll({"OUT\\.\\USERLIST.BBS", "OUT\\USERLIST.BBS"});
                             }),
                             report("F6413: OPEN", "OUT\\USERLIST.BBS")));
  EXPECT_TRUE(endsWithReport(run([] {
                               openAll({"OUT\\USERLIST.BBS", "out\\link.bbs  "});
                             }),
                             report("F6413: OPEN", "out\\link.bbs")));
  EXPECT_EQ(testing::readFile(dir / "OUT" / "USERLIST.BBS"), "the list");
}

TEST_F(RecordFileFailures, AnOpenThatTheHostRefusesIsReportedWithTheNameAsTyped) {
  std::filesystem::create_directory(dir / "opus");
  testing::writeFile(dir / "USER.TXT", "a file, not a directory");
  struct Refusal {
    std::string typed;
    std::string report;
  };
  const std::string longComponent(300, 'L');
  const std::string withNul = std::string("US") + '\0' + "R.DAT";
  const std::vector<Refusal> cases = {
      {"opus", report("F6414: OPEN", "opus")},
      {"opus\\", report("F6414: OPEN", "opus\\")},
      {"OPUS", report("F6414: OPEN", "OPUS")},
      {"NODIR\\USERLIST.BBS", report("F6416: OPEN", "NODIR\\USERLIST.BBS")},
      {"USER.TXT\\USERLIST.BBS", report("F6416: OPEN", "USER.TXT\\USERLIST.BBS")},
      {"opus\\" + longComponent, report("F6412: OPEN", "opus\\" + longComponent)},
      {withNul, report("F6412: OPEN", withNul)},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.typed);
    EXPECT_TRUE(endsWithReport(run([&] { openAll({refusal.typed}); }), refusal.report));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "NODIR"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "opus")) << "a refused open left something behind";
}

TEST_F(RecordFileFailures, ALinkThatLeadsNowhereIsNotAFileToCreate) {
  std::filesystem::create_symlink("MISSING.BBS", dir / "DANGLING.BBS");
  std::filesystem::create_symlink("NODIR/USERLIST.BBS", dir / "INTONODIR.BBS");
  std::filesystem::create_symlink("LOOP.BBS", dir / "LOOP.BBS");
  testing::writeFile(dir / "REAL.BBS", "real");
  std::filesystem::create_symlink("REAL.BBS", dir / "LINK.BBS");
  struct Case {
    std::string typed;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"DANGLING.BBS", report("F6416: OPEN", "DANGLING.BBS")},
      {"intonodir.bbs", report("F6416: OPEN", "intonodir.bbs")},
      {"LOOP.BBS", report("F6412: OPEN", "LOOP.BBS")},
  };
  for (const Case& link : cases) {
    SCOPED_TRACE(link.typed);
    EXPECT_TRUE(endsWithReport(run([&] { openAll({link.typed}); }), link.report));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "MISSING.BBS"));
  EXPECT_FALSE(std::filesystem::exists(dir / "NODIR"));
  // A link to a file leads to that file, as before.
  const ChildEnd linked = run([] {
    RecordFile& list = openRecordFile("LINK.BBS", 4);
    writeRecord(list, 1, std::string_view("list"));
  });
  EXPECT_EQ(linked.exitStatus, 0) << linked.error;
  EXPECT_EQ(testing::readFile(dir / "REAL.BBS"), "list");
}

// A file the program only reads is opened for reading alone: one it may not read fails at its
// open, before the list is opened, created or changed.
TEST_F(RecordFileFailures, ASourceThatMayNotBeReadFailsAtItsOpen) {
  testing::writeFile(dir / "OPUS.DAT", "a user file that may only be written");
  std::filesystem::permissions(dir / "OPUS.DAT", std::filesystem::perms::owner_write);
  // Root reads whatever the mode says; the run then goes on as somebody else.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const ChildEnd end = run([] {
    if (::geteuid() == 0 && !testing::becomeNobody()) {
      cannotMake(testing::noSecondUser, "becoming nobody");
    }
    openRecordFile("OPUS.DAT", slotSize, RecordFileUse::reading);
    openRecordFile("USERLIST.BBS", targetSize);
  });
  if (faultCannotBeMade(end)) {
    GTEST_SKIP() << end.error;
  }
  EXPECT_TRUE(endsWithReport(end, report("F6414: OPEN", "OPUS.DAT")));
  EXPECT_FALSE(std::filesystem::exists(dir / "USERLIST.BBS"));
}

TEST_F(RecordFileFailures, TheLimitsOfTheLayerAreReported) {
  EXPECT_TRUE(endsWithReport(run([] { openRecordFile(" R0 ", 0); }), report("F6315: OPEN", "R0")));
  EXPECT_TRUE(endsWithReport(run([] { openRecordFile("R", 65531); }), report("F6315: OPEN", "R")));
  EXPECT_TRUE(endsWithReport(run([] {
                               RecordFile& file = openRecordFile("R", 65530);
                               std::string record(65530, 'r');
                               writeRecord(file, 1, record);
                               readRecord(file, 1, record);
                               readRecord(file, 0, record);
                             }),
                             report("F6311: READ", "R")));
  EXPECT_EQ(testing::readFile(dir / "R"), std::string(65530, 'r'));
  EXPECT_TRUE(endsWithReport(run([] {
                               RecordFile& file = openRecordFile("W", 1);
                               writeRecord(file, 1, std::string_view("w"));
                               writeRecord(file, 0, std::string_view("w"));
                             }),
                             report("F6311: WRITE", "W")));
  EXPECT_EQ(testing::readFile(dir / "W"), "w");
  EXPECT_TRUE(endsWithReport(run([] {
                               for (int number = 1; number <= 21; ++number) {
                                 openRecordFile("F" + std::to_string(number), 1);
                               }
                             }),
                             report("F6418: OPEN", "F21")));
}

TEST_F(RecordFileFailures, ATargetWithTheReadOnlyAttributeFailsAtItsFirstWriteUnchanged) {
  const std::string old(3 * targetSize, 'o');
  testing::writeFile(dir / "USERLIST.BBS", old);
  std::filesystem::permissions(dir / "USERLIST.BBS",
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  EXPECT_TRUE(endsWithReport(run([] {
                               RecordFile& target = openRecordFile("USERLIST.BBS", targetSize);
                               writeRecord(target, 1, std::string(targetSize, 'n'));
                             }),
                             report("F6421: WRITE", "USERLIST.BBS")));
  EXPECT_EQ(testing::readFile(dir / "USERLIST.BBS"), old);
}

TEST_F(RecordFileFailures, NoFreeHandleIsReported) {
  testing::writeFile(dir / "OPUS.DAT", "");
  const ChildEnd end = run([] {
    // Every handle below the limit is taken, so the open finds none.
    const int lowestFree = ::dup(STDERR_FILENO);
    ::close(lowestFree);
    const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      cannotMake("no lower limit on open files: ", "setrlimit");
    }
    openAll({"OPUS.DAT"});
  });
  if (faultCannotBeMade(end)) {
    GTEST_SKIP() << end.error;
  }
  EXPECT_TRUE(endsWithReport(end, report("F6417: OPEN", "OPUS.DAT")));
}

// Gives the calling process a mount table of its own: what it mounts is seen by it and its
// children only, and goes when they end.
void privateMountTable() {
#ifdef __linux__
  if (::unshare(CLONE_NEWNS) != 0) {
    cannotMake(testing::noMountTable, "unshare(CLONE_NEWNS)");
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    cannotMake(testing::noMountTable, "making the mounts private");
  }
#else
  errno = ENOSYS;
  cannotMake(testing::noMountTable, "a mount table of one's own is Linux's");
#endif
}

void mountSmallTmpfs(const std::filesystem::path& path) {
#ifdef __linux__
  if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=8k") != 0) {
    cannotMake(testing::noMount, "mounting a tmpfs");
  }
#else
  (void)path;
#endif
}

// The directory, seen through a read-only view of itself.
void mountReadOnly(const std::filesystem::path& path) {
#ifdef __linux__
  if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    cannotMake(testing::noMount, "mounting read-only");
  }
#else
  (void)path;
#endif
}

// The target's records, numbered, as the run would write them.
std::string targetRecord(int number) {
  std::string record(targetSize, static_cast<char>('a' + number % 26));
  record.replace(0, std::to_string(number).size(), std::to_string(number));
  return record;
}

// Writes numbered records into small\USERLIST.BBS, on a file system of two pages that the
// preparation may fill in part first. The small file system goes with the child that mounted it,
// so that child copies what the failed run left there to kept.bbs, where the test can see it.
ChildEnd writeOnASmallMedium(const TempDir& dir, int records,
                             const std::function<void()>& prepare = {}) {
  std::filesystem::create_directory(dir / "small");
  return inChild(dir.path(), [&] {
    privateMountTable();
    mountSmallTmpfs(dir / "small");
    if (prepare) {
      prepare();
    }
    const ChildEnd failed = runProgramPart(dir.path(), [records] {
      RecordFile& target = openRecordFile("small\\USERLIST.BBS", targetSize);
      for (int number = 1; number <= records; ++number) {
        writeRecord(target, number, targetRecord(number));
      }
    });
    std::filesystem::copy_file(dir / "small" / "USERLIST.BBS", dir / "kept.bbs");
    [[maybe_unused]] const ssize_t ignored =
        ::write(STDERR_FILENO, failed.error.data(), failed.error.size());
    ::_exit(failed.exitStatus);
  });
}

TEST_F(RecordFileFailures, AFullMediumKeepsTheRecordsWrittenBeforeIt) {
  const ChildEnd end = writeOnASmallMedium(dir, 1000);
  if (faultCannotBeMade(end)) {
    GTEST_SKIP() << end.error;
  }
  EXPECT_TRUE(endsWithReport(end, report("F6422: WRITE", "small\\USERLIST.BBS")));

  const std::string kept = testing::readFile(dir / "kept.bbs");
  EXPECT_EQ(kept.size() % targetSize, 0U) << "the list ends in part of a record";
  const std::size_t whole = kept.size() / targetSize;
  ASSERT_GT(whole, 0U);
  ASSERT_LT(whole, 1000U);
  for (std::size_t number = 1; number <= whole; ++number) {
    EXPECT_EQ(kept.substr((number - 1) * targetSize, targetSize),
              targetRecord(static_cast<int>(number)))
        << "record " << number;
  }
}

// Only what a failed write added is taken back: a list whose old end lies in the record that did
// not fit keeps its length, and that record gets its old bytes back, so that it is either as it
// was or new.
TEST_F(RecordFileFailures, AFullMediumNeverCutsTheListBelowItsLengthBeforeTheRun) {
  constexpr std::size_t page = 4096;
  const ChildEnd end = writeOnASmallMedium(dir, 100, [this] {
    // One page holds the old list, the other is taken: the medium is full at the list's end.
    testing::writeFile(dir / "small" / "USERLIST.BBS", std::string(page, 'o'));
    try {
      testing::writeFile(dir / "small" / "FILLER", std::string(2 * page, 'f'));
    } catch (const std::runtime_error&) {
      // The filler takes what is left of the medium; that it does not fit is the point.
    }
  });
  if (faultCannotBeMade(end)) {
    GTEST_SKIP() << end.error;
  }
  EXPECT_TRUE(endsWithReport(end, report("F6422: WRITE", "small\\USERLIST.BBS")));
  std::string expected;
  for (int number = 1; expected.size() + targetSize <= page; ++number) {
    expected += targetRecord(number);
  }
  expected.resize(page, 'o');
  EXPECT_EQ(testing::readFile(dir / "kept.bbs"), expected);
}

// Room reserved for records that were never written, because the source shrank or a failure
// ended the run, is given back before the program ends: the medium keeps no more blocks for the
// list than its records take.
TEST_F(RecordFileFailures, RoomReservedPastTheRecordsWrittenIsGivenBack) {
  std::filesystem::create_directory(dir / "medium");
  for (const bool failureEndsTheRun : {false, true}) {
    SCOPED_TRACE(failureEndsTheRun ? "a failure ends the run" : "the source shrank");
    testing::writeFile(dir / "USER.DAT", std::string(100 * slotSize, 's'));
    const ChildEnd end = inChild(dir.path(), [&] {
      privateMountTable();
      if (::mount("tmpfs", (dir / "medium").c_str(), "tmpfs", 0, "size=64k") != 0) {
        cannotMake(testing::noMount, "mounting a tmpfs");
      }
      const ChildEnd run = runProgramPart(dir.path(), [failureEndsTheRun] {
        RecordFile& source = openRecordFile("USER.DAT", slotSize, RecordFileUse::reading);
        RecordFile& target = openRecordFile("medium\\USERLIST.BBS", targetSize);
        reserveRecords(target, recordsAtTheOpen(source, 240));
        std::filesystem::resize_file("USER.DAT", 2 * slotSize);
        std::string slot(240, '?');
        for (int number = 1; readRecord(source, number, slot); ++number) {
          writeRecord(target, number, targetRecord(number));
        }
        if (failureEndsTheRun) {
          failIo(FailureCode::readError, IoOperation::read, "USER.DAT");
        }
        closeRecordFile(source);
        closeRecordFile(target);
      });
      struct stat status {};
      ::stat((dir / "medium" / "USERLIST.BBS").c_str(), &status);
      const std::string blocks = std::to_string(status.st_size) + " bytes in " +
                                 std::to_string(status.st_blocks) + " blocks";
      [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, blocks.data(), blocks.size());
      ::_exit(run.exitStatus);
    });
    if (faultCannotBeMade(end)) {
      GTEST_SKIP() << end.error;
    }
    EXPECT_EQ(end.exitStatus, failureEndsTheRun ? 1 : 0);
    // One page of the tmpfs, 4096 bytes in blocks of 512, holds the two records.
    EXPECT_TRUE(end.error.ends_with("304 bytes in 8 blocks")) << end.error;
  }
}

TEST_F(RecordFileFailures, OnAReadOnlyMediumANewTargetIsRefusedAndAnOldOneStaysUnchanged) {
  std::filesystem::create_directory(dir / "ro");
  const std::string old(2 * targetSize, 'o');
  testing::writeFile(dir / "ro" / "OLD.BBS", old);
  const ChildEnd fresh = run([this] {
    privateMountTable();
    mountReadOnly(dir / "ro");
    openAll({"ro\\USERLIST.BBS"});
  });
  if (faultCannotBeMade(fresh)) {
    GTEST_SKIP() << fresh.error;
  }
  EXPECT_TRUE(endsWithReport(fresh, report("F6414: OPEN", "ro\\USERLIST.BBS")));
  EXPECT_FALSE(std::filesystem::exists(dir / "ro" / "USERLIST.BBS"));

  const ChildEnd existing = run([this] {
    privateMountTable();
    mountReadOnly(dir / "ro");
    RecordFile& target = openRecordFile("RO\\OLD.BBS", targetSize);
    writeRecord(target, 1, targetRecord(1));
  });
  EXPECT_TRUE(endsWithReport(existing, report("F6421: WRITE", "RO\\OLD.BBS")));
  EXPECT_EQ(testing::readFile(dir / "ro" / "OLD.BBS"), old);
}

}  // namespace
}  // namespace migral::io
