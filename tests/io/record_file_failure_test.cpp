// Failures of record files, each made for real and run in a child process with the system's
// own host, so that the report on standard error and the exit status are the program's.

#include <fcntl.h>
#include <sys/resource.h>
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

#include "io/io_layer.hpp"
#include "io/record_file.hpp"
#include "support/temp_dir.hpp"

namespace migral::io {
namespace {

using testing::TempDir;

constexpr int cannotSetUp = 77;
constexpr std::int32_t slotSize = 1024;
constexpr std::int32_t targetSize = 152;

struct ChildEnd {
  std::string error;    // what the child wrote to standard error
  int exitStatus = -1;  // -1 when a signal ended it
};

// Ends a child whose fault could not be made, with the reason for the test to show.
[[noreturn]] void cannotMake(const std::string& reason) {
  const std::string line = reason + ": " + std::strerror(errno);
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(cannotSetUp);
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
    if (error < 0 || ::dup2(error, STDERR_FILENO) < 0 || ::chdir(directory.c_str()) != 0) {
      ::_exit(cannotSetUp);
    }
    ::close(error);
    body();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return {testing::readFile(errorFile), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The program's own frame around the operations: the I/O end step closes what they leave open.
ChildEnd runProgramPart(const std::filesystem::path& directory,
                        const std::function<void()>& operations) {
  return inChild(directory, [&operations] {
    setUpIoLayer();
    operations();
  });
}

std::string report(std::string_view codeAndOperation, std::string_view name) {
  return "\r\nrun-time error " + std::string(codeAndOperation) + "(" + std::string(name) +
         ")\r\n\r\n";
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
      cannotMake("setrlimit");
    }
    openAll({"OPUS.DAT"});
  });
  if (faultCannotBeMade(end)) {
    GTEST_SKIP() << "the fault cannot be made here: " << end.error;
  }
  EXPECT_TRUE(endsWithReport(end, report("F6417: OPEN", "OPUS.DAT")));
}

// Gives the calling process a mount table of its own: what it mounts is seen by it and its
// children only, and goes when they end.
void privateMountTable() {
#ifdef __linux__
  if (::unshare(CLONE_NEWNS) != 0) {
    cannotMake("unshare(CLONE_NEWNS)");
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    cannotMake("making the mounts private");
  }
#else
  errno = ENOSYS;
  cannotMake("private mount tables are Linux's");
#endif
}

void mountSmallTmpfs(const std::filesystem::path& path) {
#ifdef __linux__
  if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=8k") != 0) {
    cannotMake("mounting a tmpfs");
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
    cannotMake("mounting read-only");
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

TEST_F(RecordFileFailures, AFullMediumKeepsTheRecordsWrittenBeforeIt) {
  std::filesystem::create_directory(dir / "small");
  // The small file system goes with the child that mounted it, so that child copies what the
  // failed run left there to where the test can see it.
  const ChildEnd end = inChild(dir.path(), [this] {
    privateMountTable();
    mountSmallTmpfs(dir / "small");
    const ChildEnd failed = run([] {
      RecordFile& target = openRecordFile("small\\USERLIST.BBS", targetSize);
      for (int number = 1; number <= 1000; ++number) {
        writeRecord(target, number, targetRecord(number));
      }
    });
    std::filesystem::copy_file(dir / "small" / "USERLIST.BBS", dir / "kept.bbs");
    [[maybe_unused]] const ssize_t ignored =
        ::write(STDERR_FILENO, failed.error.data(), failed.error.size());
    ::_exit(failed.exitStatus);
  });
  if (faultCannotBeMade(end)) {
    GTEST_SKIP() << "the fault cannot be made here: " << end.error;
  }
  EXPECT_TRUE(endsWithReport(end, report("F6422: WRITE", "small\\USERLIST.BBS")));

  const std::string kept = testing::readFile(dir / "kept.bbs");
  const std::size_t whole = kept.size() / targetSize;
  ASSERT_GT(whole, 0U);
  ASSERT_LT(whole, 1000U);
  for (std::size_t number = 1; number <= whole; ++number) {
    EXPECT_EQ(kept.substr((number - 1) * targetSize, targetSize),
              targetRecord(static_cast<int>(number)))
        << "record " << number;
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
    GTEST_SKIP() << "the fault cannot be made here: " << fresh.error;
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
