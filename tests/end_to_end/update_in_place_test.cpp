// The whole program over a list that is there: its backup by every control and suffix, as GNU cp
// and mv make theirs, and the dry run, which meets what the run would meet and changes nothing,
// the tree of files byte for byte and time for time as it was.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/second_user.hpp"
#include "support/temp_dir.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;

// What each entry of a folder is, by its name.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    contents[entry.path().filename().string()] = readFile(entry.path());
  }
  return contents;
}

class UpdateInPlace : public ::testing::Test {
 protected:
  UpdateInPlace() {
    writeFile(dir / "USER.DAT", opusFile(users));
    fs::create_directory(dir / "simplex");
  }

  ProcessResult run(const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {}) {
    ProcessOptions options;
    options.input = replies("USER.DAT", "simplex");
    options.workingDirectory = dir.path();
    options.extraArguments = arguments;
    // The backup's defaults are the test's alone.
    options.environment = {"VERSION_CONTROL", "SIMPLE_BACKUP_SUFFIX"};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    ProcessResult result = runMigral(options);
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  fs::path list() const { return dir / "simplex" / "USERLIST.BBS"; }

  const std::vector<OpusUser> users = numberedUsers(3);
  TempDir dir;
};

// Each control and suffix, given or from the environment, over a list of ten old records; runs
// after the first find the list the first left. What the folder then holds: the list, and each
// backup with the list it was made of.
struct BackupCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;      // "NAME=value"
  std::map<std::string, std::string> there;  // other files in the list's folder before
  std::optional<std::string> listBefore;
  int runs;
  std::map<std::string, std::string> backups;  // "OLD": the list before, "RUN1": after run 1
};

void PrintTo(const BackupCase& backup, std::ostream* stream) {
  *stream << backup.name;
}

class Backups : public UpdateInPlace, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(Backups, AreNamedAndMadeAsGnuCpAndMvMakeThem) {
  const BackupCase& backup = GetParam();
  for (const auto& [name, content] : backup.there) {
    writeFile(dir / "simplex" / name, content);
  }
  if (backup.listBefore) {
    writeFile(list(), *backup.listBefore);
  }
  std::string afterFirstRun;
  for (int runNumber = 1; runNumber <= backup.runs; ++runNumber) {
    const ProcessResult result = run(backup.arguments, backup.environment);
    ASSERT_EQ(result.exitStatus, 0) << result.error;
    EXPECT_EQ(result.error, "");
    if (runNumber == 1) {
      afterFirstRun = readFile(list());
    }
  }

  std::map<std::string, std::string> expected = backup.there;
  std::string converted = simplexFile(users);
  if (backup.listBefore && backup.listBefore->size() > converted.size()) {
    converted += backup.listBefore->substr(converted.size());
  }
  expected["USERLIST.BBS"] = converted;
  for (const auto& [name, made] : backup.backups) {
    expected[name] = made == "OLD" ? backup.listBefore.value_or("") : afterFirstRun;
  }
  EXPECT_EQ(folderContents(dir / "simplex"), expected);
}

const std::string tenOld = oldList(10);

INSTANTIATE_TEST_SUITE_P(
    EachControl, Backups,
    ::testing::Values(
        BackupCase{"NoneAskedFor", {}, {}, {}, tenOld, 1, {}},
        BackupCase{"None", {"--backup=none"}, {}, {}, tenOld, 1, {}},
        BackupCase{"Simple", {"--backup=simple"}, {}, {}, tenOld, 1, {{"USERLIST.BBS~", "OLD"}}},
        BackupCase{"SimpleReplacesTheOneThere",
                   {"--backup=never"},
                   {},
                   {{"USERLIST.BBS~", "an older backup"}},
                   tenOld,
                   1,
                   {{"USERLIST.BBS~", "OLD"}}},
        BackupCase{"SimpleWithASuffix",
                   {"--backup=simple", "--suffix=.bak"},
                   {},
                   {},
                   tenOld,
                   1,
                   {{"USERLIST.BBS.bak", "OLD"}}},
        BackupCase{"ASuffixAloneAsksForOne",
                   {"-S", ".orig"},
                   {},
                   {},
                   tenOld,
                   1,
                   {{"USERLIST.BBS.orig", "OLD"}}},
        BackupCase{"ASuffixThatNamesAFolderIsTheTilde",
                   {"-S", "sub/x"},
                   {},
                   {},
                   tenOld,
                   1,
                   {{"USERLIST.BBS~", "OLD"}}},
        BackupCase{"NumberedTwice",
                   {"--backup=numbered"},
                   {},
                   {},
                   tenOld,
                   2,
                   {{"USERLIST.BBS.~1~", "OLD"}, {"USERLIST.BBS.~2~", "RUN1"}}},
        BackupCase{"NumberedAfterTheHighestThere",
                   {"--backup=t"},
                   {},
                   {{"USERLIST.BBS.~4~", "backup 4"}, {"USERLIST.BBS.~04~", "not one"}},
                   tenOld,
                   1,
                   {{"USERLIST.BBS.~5~", "OLD"}}},
        BackupCase{
            "ExistingWithoutNumberedOnes", {"-b"}, {}, {}, tenOld, 1, {{"USERLIST.BBS~", "OLD"}}},
        BackupCase{"ExistingWithNumberedOnes",
                   {"--backup"},
                   {},
                   {{"USERLIST.BBS.~2~", "backup 2"}},
                   tenOld,
                   1,
                   {{"USERLIST.BBS.~3~", "OLD"}}},
        BackupCase{"VersionControl",
                   {"-b"},
                   {"VERSION_CONTROL=numbered"},
                   {},
                   tenOld,
                   1,
                   {{"USERLIST.BBS.~1~", "OLD"}}},
        BackupCase{"VersionControlWithoutABackupAskedFor",
                   {},
                   {"VERSION_CONTROL=numbered"},
                   {},
                   tenOld,
                   1,
                   {}},
        BackupCase{"SimpleBackupSuffix",
                   {"--backup=simple"},
                   {"SIMPLE_BACKUP_SUFFIX=.sav"},
                   {},
                   tenOld,
                   1,
                   {{"USERLIST.BBS.sav", "OLD"}}},
        BackupCase{"NoListBefore", {"--backup=numbered"}, {}, {}, std::nullopt, 1, {}},
        BackupCase{"AnEmptyListBefore", {"--backup=numbered"}, {}, {}, std::string(), 1, {}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The backup has the list's permission bits and modification time, as the list had them.
TEST_F(UpdateInPlace, ABackupKeepsTheListsPermissionsAndModificationTime) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("the permission bits of a POSIX host");
  writeFile(list(), oldList(10));
  fs::permissions(list(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto modified = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  fs::last_write_time(list(), modified);

  const ProcessResult result = run({"--backup=simple"});

  ASSERT_EQ(result.exitStatus, 0) << result.error;
  const fs::path backup = dir / "simplex" / "USERLIST.BBS~";
  EXPECT_EQ(fs::status(backup).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::last_write_time(backup), modified);
}

// A bad control, given or from VERSION_CONTROL, is a usage error, and nothing runs.
TEST_F(UpdateInPlace, ABackupControlThatNamesNoneIsAUsageError) {
  writeFile(list(), oldList(10));
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string error;
  };
  const std::string lineEnd = programIsWindowsBuild() ? "\r\n" : "\n";
  const Case cases[] = {
      {{"--backup=sometimes"},
       {},
       "migral: unknown backup control 'sometimes' (none, numbered, existing or simple); 'migral "
       "--help' shows the usage"},
      {{"-b"},
       {"VERSION_CONTROL=sometimes"},
       "migral: VERSION_CONTROL='sometimes' names no backup control (none, numbered, existing or "
       "simple); 'migral --help' shows the usage"},
  };
  for (const Case& tried : cases) {
    const ProcessResult result = run(tried.arguments, tried.environment);
    EXPECT_EQ(result.exitStatus, 64);
    EXPECT_EQ(result.error, tried.error + lineEnd);
    EXPECT_EQ(result.output, "");
  }
  EXPECT_EQ(folderContents(dir / "simplex"),
            (std::map<std::string, std::string>{{"USERLIST.BBS", oldList(10)}}));
}

// Everything a dry run could change, of every entry under the folder: kind, bits, length, bytes
// and times. The access time is left out: the dry run reads the OPUS file, as a run does.
struct EntryState {
  fs::file_type type;
  mode_t mode;
  std::string bytes;
  std::int64_t modified;
  std::int64_t changed;
  friend bool operator==(const EntryState&, const EntryState&) = default;
};

void PrintTo(const EntryState& state, std::ostream* stream) {
  *stream << "mode " << std::oct << state.mode << std::dec << ", " << state.bytes.size()
          << " bytes, modified " << state.modified << ", changed " << state.changed;
}

std::map<std::string, EntryState> treeOf(const fs::path& root) {
  std::map<std::string, EntryState> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    std::error_code noFile;
    const auto nanoseconds = [](const timespec& time) {
      return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
    };
    // Lexically: a link is an entry under its own name, not under its target's.
    tree[entry.path().lexically_relative(root).string()] = {
        .type = entry.symlink_status().type(),
        .mode = status.st_mode,
        // A link into a loop leads to no file, and to no bytes.
        .bytes = entry.is_regular_file(noFile) ? readFile(entry.path()) : "",
        .modified = nanoseconds(status.st_mtim),
        .changed = nanoseconds(status.st_ctim),
    };
  }
  return tree;
}

// A dry run over each kind of list: the same dialogue, progress lines and failure reports as the
// run, with its own last line where the run would convert, and the tree as it was.
struct DryRunCase {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void(const fs::path& folder)> prepare;
  std::string targetReply;
  // Where the run converts; {list} stands for the list's name, as a person pastes it back.
  std::string lastLine;
  // What the case needs beyond the program: a POSIX host's locks and permission bits, or files of
  // another user.
  bool posixHostOnly = false;
  bool needsAnotherUser = false;
  // Another run holds the list that the case prepares, with the lock every run takes.
  bool listHeld = false;
};

void PrintTo(const DryRunCase& dryRun, std::ostream* stream) {
  *stream << dryRun.name;
}

// The last line of a dry run over a list of 20 old records, backed up as its second numbered
// backup.
constexpr std::string_view backedUpLongerList =
    " Would convert 3 users into {list}; would copy it to {backup} first; records 4 to 20 would "
    "stay from before; delete the list first for a list of these 3 users only.";

// A list of 20 old records and its first numbered backup, and a link at the name the copy of its
// second is made under first.
std::function<void(const fs::path& folder)> withALinkAtThePartialName(
    void (*plant)(const fs::path& link)) {
  return [plant](const fs::path& folder) {
    writeFile(folder / "USERLIST.BBS", oldList(20));
    writeFile(folder / "USERLIST.BBS.~1~", oldList(2));
    plant(folder / "USERLIST.BBS.~2~.partial");
  };
}

class DryRun : public UpdateInPlace, public ::testing::WithParamInterface<DryRunCase> {};

TEST_P(DryRun, DoesAllButTheChangeAndLeavesTheTreeAsItWas) {
  const DryRunCase& dryRun = GetParam();
  if (dryRun.posixHostOnly) {
    MIGRAL_SKIP_ON_WINDOWS_BUILD("the locks, the permission bits and the links of a POSIX host");
  }
  if (const std::string why = dryRun.needsAnotherUser ? whyNoFilesOfAnotherUser() : "";
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (dryRun.prepare) {
    dryRun.prepare(dir / "simplex");
  }
  int holder = -1;
  if (dryRun.listHeld) {
    ASSERT_TRUE(fs::exists(list())) << "the case holds a list it did not prepare";
    holder = ::open(list().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  }
  const auto tree = treeOf(dir.path());
  ProcessOptions options;
  options.input = replies("USER.DAT", dryRun.targetReply);
  options.workingDirectory = dir.path();
  options.extraArguments = dryRun.arguments;
  options.extraArguments.insert(options.extraArguments.begin(), "--dry-run");
  const ProcessResult rehearsed = runMigral(options);
  const auto treeAfterTheDryRun = treeOf(dir.path());

  // The run itself, for its dialogue and its failure.
  options.extraArguments.erase(options.extraArguments.begin());
  const ProcessResult real = runMigral(options);
  if (holder >= 0) {
    ::close(holder);
  }

  EXPECT_EQ(treeAfterTheDryRun, tree) << "the dry run changed the tree";
  EXPECT_EQ(rehearsed.error, real.error);
  EXPECT_EQ(rehearsed.exitStatus, real.exitStatus);
  if (dryRun.lastLine.empty()) {
    EXPECT_NE(real.exitStatus, 0);
    EXPECT_EQ(rehearsed.output, real.output);
    return;
  }
  std::string lastLine = dryRun.lastLine;
  // Named as a person pastes it back into the host's shell.
  const std::string listName =
      dryRun.targetReply + (programIsWindowsBuild() ? "\\USERLIST.BBS" : "/USERLIST.BBS");
  for (std::size_t at = lastLine.find("{list}"); at != std::string::npos;
       at = lastLine.find("{list}", at + listName.size())) {
    lastLine.replace(at, 6, listName);
  }
  // In quotes: "~" means something to the shells of both hosts.
  const std::string backupName =
      programIsWindowsBuild() ? "\"" + listName + ".~2~\"" : "'" + listName + ".~2~'";
  if (const std::size_t at = lastLine.find("{backup}"); at != std::string::npos) {
    lastLine.replace(at, 8, backupName);
  }
  EXPECT_EQ(real.exitStatus, 0) << real.error;
  EXPECT_EQ(rehearsed.output, real.output + lastLine + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    EachList, DryRun,
    ::testing::Values(
        DryRunCase{
            "ANewList", {}, {}, "simplex", " Would convert 3 users into {list}, a new list."},
        DryRunCase{"AListInANewFolder", {}, {}, "new", ""},
        DryRunCase{"ALongerList",
                   {},
                   [](const fs::path& folder) { writeFile(folder / "USERLIST.BBS", oldList(20)); },
                   "simplex",
                   " Would convert 3 users into {list}; records 4 to 20 would stay from before; "
                   "delete the list first for a list of these 3 users only."},
        DryRunCase{"ALongerListBackedUp",
                   {"--backup=numbered"},
                   [](const fs::path& folder) {
                     writeFile(folder / "USERLIST.BBS", oldList(20));
                     writeFile(folder / "USERLIST.BBS.~1~", oldList(2));
                   },
                   "simplex",
                   std::string(backedUpLongerList)},
        DryRunCase{"AReadOnlyList",
                   {},
                   [](const fs::path& folder) {
                     writeFile(folder / "USERLIST.BBS", oldList(20));
                     fs::permissions(folder / "USERLIST.BBS",
                                     fs::perms::owner_read | fs::perms::group_read);
                   },
                   "simplex",
                   "",
                   true},
        DryRunCase{"AListHeldByAnotherRun",
                   {},
                   [](const fs::path& folder) { writeFile(folder / "USERLIST.BBS", oldList(20)); },
                   "simplex",
                   "",
                   true,
                   false,
                   true},
        // A link of another user is never followed, by the run or by its dry run.
        DryRunCase{"AListThatIsALinkOfAnotherUser",
                   {},
                   [](const fs::path& folder) {
                     writeFile(folder / "OTHER.BBS", oldList(20));
                     makeLinkOf(nobody, "OTHER.BBS", folder / "USERLIST.BBS");
                   },
                   "simplex",
                   "",
                   true,
                   true},
        // A link that no file is at the end of, in place of the copy's first name, takes the
        // name all the same: the run's copy goes under the next one, and so does the dry run's.
        DryRunCase{"APartialNameThatIsALinkToNothing",
                   {"--backup=numbered"},
                   withALinkAtThePartialName([](const fs::path& link) {
                     fs::create_symlink("NOWHERE", link);
                   }),
                   "simplex",
                   std::string(backedUpLongerList),
                   true},
        DryRunCase{"APartialNameThatIsALinkIntoALoop",
                   {"--backup=numbered"},
                   withALinkAtThePartialName([](const fs::path& link) {
                     fs::create_symlink(link.filename(), link);
                   }),
                   "simplex",
                   std::string(backedUpLongerList),
                   true},
        DryRunCase{"APartialNameThatIsALinkOfAnotherUserToNothing",
                   {"--backup=numbered"},
                   withALinkAtThePartialName([](const fs::path& link) {
                     makeLinkOf(nobody, "NOWHERE", link);
                   }),
                   "simplex",
                   std::string(backedUpLongerList),
                   true,
                   true},
        // The backup's name fits in a part of a name and the copy's first name does not: both
        // runs fail at the copy.
        DryRunCase{"APartialNameTooLongForItsPart",
                   {"--backup=simple", "-S" + std::string(240, 'S')},
                   [](const fs::path& folder) { writeFile(folder / "USERLIST.BBS", oldList(20)); },
                   "simplex",
                   ""}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace migral::testing
