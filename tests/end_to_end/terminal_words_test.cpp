// What a person at a terminal is told beyond the DOS program's own texts: a plain line after a
// failure report, a closing line that says what the list holds, and the name a typo probably
// meant. Files and pipes get none of it, byte for byte as before.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/private_mounts.hpp"
#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/second_user.hpp"
#include "support/set_up_skips.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;

// Makes users whose content follows from their place: number 3 is "USER 3" with level code 3, so a
// progress line can be worked out from the record number alone. The level code is a single byte,
// so counts above 255 would wrap around. A count of 0 gives no users, which the NoUser case relies
// on.
std::vector<OpusUser> numberedUsers(int count) {
  std::vector<OpusUser> users;
  for (int number = 1; number <= count; ++number) {
    users.push_back({.userName = "USER " + std::to_string(number),
                     .levelCode = static_cast<std::uint8_t>(number)});
  }
  return users;
}

// Builds the line the program is to show for one record, from the CR LF that starts it to the
// level that ends it. The line end after it is left out, for the next line brings its own.
std::string progressLine(int recordNumber, const OpusUser& user) {
  char shown[128];
  // The text takes 61 bytes: 2 for CR LF, 11 for the number, 1 blank, 36 for the name and 11 for
  // the level. Wider fields must still fit the buffer, or snprintf would cut the line short
  // without a word.
  std::snprintf(shown, sizeof shown, "\r\n%11d %s%11d", recordNumber,
                padded(user.userName, 36).c_str(), convertedUser(user).level);
  return shown;
}

// Where the program's standard error goes besides the terminal that has its input and output.
enum class ErrorTo { terminal, file };

// Gives each test a directory of its own with a valid source of five users and an empty simplex
// folder. A test changes only what its case is about and then calls run, which carries out one
// whole dialogue.
class WordsOnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    MIGRAL_SKIP_ON_WINDOWS_BUILD("a pseudo-terminal is a POSIX device");
    fs::create_directory(dir / "opus");
    fs::create_directory(dir / "simplex");
    // A test that needs another source either writes over this file, as the summary tests do, or
    // puts its own beside it, as MANY.DAT.
    writeFile(dir / "opus/USER.DAT", opusFile(users));
  }

  // The program on a terminal, the keys typed ahead; standard error on the terminal too, or in
  // a file, which the result's error then holds.
  TerminalResult run(std::string_view keys, ErrorTo errorTo = ErrorTo::terminal,
                     std::vector<std::string> command = migralCommand()) {
    // The file lies in the test's own directory, so a second run in the same test uses the same
    // path again.
    const fs::path errorFile = dir / "error";
    TerminalResult result =
        runOnTerminal({.command = std::move(command),
                       .workingDirectory = dir.path(),
                       .errorOnTerminal = errorTo == ErrorTo::terminal,
                       .errorFile = errorTo == ErrorTo::file ? errorFile : fs::path()},
                      keys);
    // A check that does not end the function, for GoogleTest's ASSERT macros return without a
    // value and cannot stand in a function that returns a result.
    EXPECT_FALSE(result.end.timedOut);
    if (errorTo == ErrorTo::file) {
      // Standard error went past the terminal into the file, so its bytes are put into the result
      // here. The tests can then compare result.error without knowing where it was collected.
      result.error = readFile(errorFile);
    }
    return result;
  }

  TempDir dir;
  // The same list that SetUp writes to opus/USER.DAT. It is initialised with the fixture, before
  // SetUp runs.
  const std::vector<OpusUser> users = numberedUsers(5);
};

// What the case needs beyond files it prepares.
enum class Surroundings {
  plain,
  listHeld,    // another process holds the list as a second run of the program would
  fullMedium,  // simplex/ is a small tmpfs, in a mount namespace of the run's own
};

// One way for a run to fail with exit status 1, and the two texts expected of it. The report goes
// to the terminal and to a file alike; plainLine goes to the terminal only. The surroundings come
// last and have a default, so that a case names them only if it needs them.
struct FailureCase {
  const char* name;
  std::string keys;
  // Runs once, before both runs of the case, with the test's directory. An empty function means
  // that the files of SetUp are enough.
  std::function<void(const TempDir&)> prepare;
  std::string report;
  // May hold more than one line: ListFolderTypedWrong has a CR LF inside, before its "Did you
  // mean" line.
  std::string plainLine;  // without its CR LF
  Surroundings surroundings = Surroundings::plain;
};

void PrintTo(const FailureCase& failure, std::ostream* stream) {
  *stream << failure.name;
}

// The list held against writers, for the test's life.
class HeldList {
 public:
  // Creates an empty list if there is none, as in the ListHeldByAnotherRun case. The descriptor is
  // closed on exec, so a program started by the test does not inherit it. A flock lock belongs to
  // one opening of the file, so the program's own opening of the list conflicts with this one.
  explicit HeldList(const fs::path& path)
      : descriptor_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    // The lock is asked for without waiting: if something else holds the list, the test stops with
    // an exception instead of hanging.
    if (descriptor_ < 0 || ::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
      throw std::runtime_error("cannot hold " + path.string());
    }
  }
  // Closing the descriptor gives up the lock, so the object must outlive each run that is to find
  // the list held.
  ~HeldList() { ::close(descriptor_); }
  // A copy would close the same descriptor number a second time, by when it could belong to
  // another file.
  HeldList(const HeldList&) = delete;
  HeldList& operator=(const HeldList&) = delete;

 private:
  int descriptor_;
};

class FailureOnATerminal : public WordsOnATerminal,
                           public ::testing::WithParamInterface<FailureCase> {
 protected:
  // The command, in a mount namespace with a tmpfs of one page on simplex/ where the case asks
  // for it; what the list held there is copied out before the namespace goes.
  std::vector<std::string> command(const FailureCase& failure) {
    // The other cases need no namespace and run the program directly; a held list is set up by the
    // test itself.
    if (failure.surroundings != Surroundings::fullMedium) {
      return migralCommand();
    }
    // The program is "$0", the word handed over after the script. Its exit status is saved before
    // cp, which would replace it, and becomes the script's own. A failed mount ends the script
    // before the program starts. The copy goes to list.out, outside the tmpfs, because what lies
    // on the tmpfs is gone with the namespace.
    const std::string script =
        "mount -t tmpfs -o size=4k tmpfs simplex || exit 77; \"$0\"; status=$?; "
        "cp simplex/USERLIST.BBS list.out; exit $status";
    return withMountsOfItsOwn(script, {migralCommand().front()});
  }
};

// Runs the same failure twice in the same directory, first with standard error on the terminal and
// then in a file. The case is prepared only once, so the second run meets whatever the first one
// left behind.
TEST_P(FailureOnATerminal, FollowsTheReportWithAPlainLineThatAFileNeverGets) {
  const FailureCase& failure = GetParam();
  const bool fullMedium = failure.surroundings == Surroundings::fullMedium;
  if (fullMedium) {
    // Asked before anything is set up, so that a system that cannot give a mount table of its own
    // skips the case instead of failing it.
    if (const std::string why = whyNoMountTableOfItsOwn(); !why.empty()) {
      GTEST_SKIP() << why;
    }
  }
  // Lives to the end of the test, so the lock covers both runs. It is empty in the cases that hold
  // no list.
  std::optional<HeldList> held;
  if (failure.surroundings == Surroundings::listHeld) {
    held.emplace(dir / "simplex/USERLIST.BBS");
  }
  if (failure.prepare) {
    failure.prepare(dir);
  }
  // 40 records of 152 bytes make a list of 6080 bytes, more than the 4096 of the tmpfs. The five
  // users of USER.DAT would need only 760 and fit.
  writeFile(dir / "opus/MANY.DAT", opusFile(numberedUsers(40)));

  const TerminalResult onTerminal = run(failure.keys, ErrorTo::terminal, command(failure));
  // The mount itself can still be refused after the first question was answered well. That says
  // nothing about the program, so the case is skipped.
  if (fullMedium && onTerminal.end.exitStatus == cannotMakeTheMounts) {
    GTEST_SKIP() << noMount << "a tmpfs of 4 KiB cannot be mounted in a mount table of its own";
  }
  const std::string& plainLine = failure.plainLine;
  if (fullMedium) {
    // The room for the whole list was not there: not one record was written.
    EXPECT_EQ(readFile(dir / "list.out"), "");
  }

  EXPECT_EQ(onTerminal.end.exitStatus, 1);
  // The report, its empty line, the plain line, and the line end the console still owed.
  EXPECT_TRUE(onTerminal.output.ends_with(failure.report + plainLine + "\r\n\r\n"))
      << onTerminal.output;

  const TerminalResult toAFile = run(failure.keys, ErrorTo::file, command(failure));
  EXPECT_EQ(toAFile.end.exitStatus, 1);
  EXPECT_EQ(toAFile.error, failure.report);
  // With standard error in a file, the plain line must not turn up on the terminal's side either.
  // The search finds it by its first words, so each plainLine has to begin with them.
  EXPECT_EQ(toAFile.output.find("migral: could not"), std::string::npos) << toAFile.output;
}

// The two replies of the dialogue in the order they are asked for, source first, each ended by the
// Enter key. The same text serves as typed keys and as the input of a pipe.
std::string keys(std::string_view source, std::string_view target) {
  return std::string(source) + "\n" + std::string(target) + "\n";
}

// The name of a case becomes the end of its test's name, so it must be unique and hold only
// letters and digits. AnswerTooLong types 140 letters against a limit of 132 bytes. InputEnded
// types Ctrl-D on an empty line, which the terminal turns into the end of the input.
INSTANTIATE_TEST_SUITE_P(
    EachCause, FailureOnATerminal,
    ::testing::Values(
        FailureCase{"ReadOnlyList", keys("opus\\USER.DAT", "simplex"),
                    [](const TempDir& dir) {
                      writeFile(dir / "simplex/USERLIST.BBS", "read-only list");
                      // Takes only the write permissions away and leaves the others as they are,
                      // so the list can still be read.
                      fs::permissions(
                          dir / "simplex/USERLIST.BBS",
                          fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                          fs::perm_options::remove);
                    },
                    report("F6421: WRITE", "simplex\\USERLIST.BBS"),
                    "migral: could not write simplex/USERLIST.BBS, because the file is "
                    "read-only; no record was written to simplex/USERLIST.BBS, and no file was "
                    "changed."},
        FailureCase{"MissingFolder",
                    keys("opus\\USER.DAT", "nodir"),
                    {},
                    report("F6416: OPEN", "nodir\\USERLIST.BBS"),
                    "migral: could not open nodir/USERLIST.BBS, because a folder in its name "
                    "does not exist (ENOENT: No such file or directory); no record was written "
                    "to nodir/USERLIST.BBS, and no file was changed."},
        FailureCase{"ListFolderTypedWrong",
                    keys("opus\\USER.DAT", "simplx"),
                    {},
                    report("F6416: OPEN", "simplx\\USERLIST.BBS"),
                    "migral: could not open simplx/USERLIST.BBS, because a folder in its name "
                    "does not exist (ENOENT: No such file or directory); no record was written "
                    "to simplx/USERLIST.BBS, and no file was changed.\r\n"
                    "Did you mean:    simplex/USERLIST.BBS"},
        FailureCase{"ListGivenAsItsFolder", keys("opus\\USER.DAT", "simplex\\USERLIST.BBS"),
                    [](const TempDir& dir) { writeFile(dir / "simplex/USERLIST.BBS", "a list"); },
                    report("F6416: OPEN", "simplex\\USERLIST.BBS\\USERLIST.BBS"),
                    "migral: could not open simplex/USERLIST.BBS/USERLIST.BBS, because "
                    "simplex/USERLIST.BBS is a file, not a folder (ENOTDIR: Not a directory); no "
                    "record was written to simplex/USERLIST.BBS/USERLIST.BBS, and no file was "
                    "changed; give the folder that holds the file, simplex, as the SIMPLEX "
                    "directory."},
        FailureCase{"ListHereGivenAsItsFolder", keys("opus\\USER.DAT", "USERLIST.BBS"),
                    [](const TempDir& dir) { writeFile(dir / "USERLIST.BBS", "a list"); },
                    report("F6416: OPEN", "USERLIST.BBS\\USERLIST.BBS"),
                    "migral: could not open USERLIST.BBS/USERLIST.BBS, because USERLIST.BBS is a "
                    "file, not a folder (ENOTDIR: Not a directory); no record was written to "
                    "USERLIST.BBS/USERLIST.BBS, and no file was changed; give an empty answer as "
                    "the SIMPLEX directory, for the current folder holds the file."},
        FailureCase{
            "DanglingLinkAsTheList", keys("opus\\USER.DAT", "simplex"),
            [](const TempDir& dir) { fs::create_symlink("nowhere", dir / "simplex/USERLIST.BBS"); },
            report("F6416: OPEN", "simplex\\USERLIST.BBS"),
            "migral: could not open simplex/USERLIST.BBS, because it is a symbolic link "
            "to a file that is not there; no record was written to simplex/USERLIST.BBS, "
            "and no file was changed."},
        FailureCase{"SourceNamedCon",
                    keys("CON", "simplex"),
                    {},
                    report("F6202: OPEN", "CON"),
                    "migral: could not open CON, because CON, PRN, AUX, NUL, COM1 and LPT1 name "
                    "devices, never files, whatever their extension; no file was changed."},
        FailureCase{"SourceIsAFolder",
                    keys("opus", "simplex"),
                    {},
                    report("F6414: OPEN", "opus"),
                    "migral: could not open opus, because it is a folder, not a file; no file "
                    "was changed."},
        FailureCase{"ListHeldByAnotherRun",
                    keys("opus\\USER.DAT", "simplex"),
                    {},
                    report("F6413: OPEN", "simplex\\USERLIST.BBS"),
                    "migral: could not open simplex/USERLIST.BBS, because another run of "
                    "migral, or another program, is writing it; no record was written to "
                    "simplex/USERLIST.BBS, and no file was changed.",
                    Surroundings::listHeld},
        FailureCase{"FullMedium",
                    keys("opus\\MANY.DAT", "simplex"),
                    {},
                    report("F6422: WRITE", "simplex\\USERLIST.BBS"),
                    "migral: could not write simplex/USERLIST.BBS, because the medium is full "
                    "(ENOSPC: No space left on device); no record was written to "
                    "simplex/USERLIST.BBS, and no file was changed.",
                    Surroundings::fullMedium},
        FailureCase{"AnswerTooLong",
                    std::string(140, 'A') + "\n",
                    {},
                    report("F6407: READ", "CON"),
                    "migral: could not read your answer, because it is too long: no answer may "
                    "pass 4096 characters, and a line typed at a terminal without the line "
                    "editor must fit the console's 132 bytes, its Enter included; no file was "
                    "changed."},
        FailureCase{"InputEnded",
                    "\x04",
                    {},
                    report("F6501: READ", "CON"),
                    "migral: could not read your answer, because the input ended before an "
                    "answer was given; no file was changed."}),
    [](const auto& tested) { return std::string(tested.param.name); });

struct SummaryCase {
  const char* name;
  int users;
  // The bytes of the list before the run. The mark "-" keeps a list that is not there apart from
  // one that is there and empty.
  std::string oldList;  // "-": there is none
  std::string summary;
};

void PrintTo(const SummaryCase& summary, std::ostream* stream) {
  *stream << summary.name;
}

class SummaryOnATerminal : public WordsOnATerminal,
                           public ::testing::WithParamInterface<SummaryCase> {};

// Converts the same source into the same old list twice, on a terminal and through a pipe. Both
// outputs must hold the same last line; the summary may follow it on the terminal only.
TEST_P(SummaryOnATerminal, FollowsTheLastProgressLineAndAPipeNeverGetsIt) {
  const SummaryCase& summary = GetParam();
  const std::vector<OpusUser> converted = numberedUsers(summary.users);
  writeFile(dir / "opus/USER.DAT", opusFile(converted));
  if (summary.oldList != "-") {
    writeFile(dir / "simplex/USERLIST.BBS", summary.oldList);
  }
  // Without users there is no progress line, so the line that names the list is the last one
  // before the summary.
  std::string lastLine = "\r\n Creating SIMPLEX: " + padded("simplex\\USERLIST.BBS");
  // Calling back() on an empty vector is undefined, so the last user is looked up only if there is
  // one.
  if (!converted.empty()) {
    lastLine = progressLine(summary.users, converted.back());
  }

  const TerminalResult onTerminal = run(keys("opus\\USER.DAT", "simplex"));

  EXPECT_EQ(onTerminal.end.exitStatus, 0);
  EXPECT_TRUE(onTerminal.output.ends_with(lastLine + "\r\n" + summary.summary + "\r\n"))
      << onTerminal.output;

  // The first run has changed or created the list. It is put back as it was, or removed, so that
  // the pipe run starts from the same state as the terminal run.
  if (summary.oldList != "-") {
    writeFile(dir / "simplex/USERLIST.BBS", summary.oldList);
  } else {
    fs::remove(dir / "simplex/USERLIST.BBS");
  }
  const ProcessResult toAPipe = runMigral({.input = keys("opus\\USER.DAT", "simplex"),
                                           .inputKind = InputKind::pipe,
                                           .workingDirectory = dir.path()});
  EXPECT_EQ(toAPipe.exitStatus, 0);
  EXPECT_TRUE(toAPipe.output.ends_with(lastLine + "\r\n")) << toAPipe.output;
}

// The old lists are measured against the 760 bytes that 5 users take. Ten records leave records 6
// to 10 standing, 761 bytes leave a single byte, and three records, 456 bytes, are wholly
// overwritten.
INSTANTIATE_TEST_SUITE_P(
    EachList, SummaryOnATerminal,
    ::testing::Values(
        SummaryCase{"NewList", 5, "-", " Converted 5 users into simplex/USERLIST.BBS, a new list."},
        SummaryCase{"UpdatedLongerList", 5, std::string(10 * recordSize, 'o'),
                    " Converted 5 users into simplex/USERLIST.BBS; records 6 to 10 are from "
                    "before; delete the list first for a list of these 5 users only."},
        SummaryCase{"UpdatedListLongerByOneByte", 5, std::string(5 * recordSize + 1, 'o'),
                    " Converted 5 users into simplex/USERLIST.BBS; its last byte is from before, "
                    "for its length of 761 bytes is not a whole number of 152-byte records; "
                    "delete the list first for a list of these 5 users only."},
        SummaryCase{"UpdatedShorterList", 5, std::string(3 * recordSize, 'o'),
                    " Converted 5 users into simplex/USERLIST.BBS; nothing in it is from "
                    "before."},
        SummaryCase{"NoUser", 0, "-",
                    " Converted no user: the OPUS file holds none; simplex/USERLIST.BBS is a "
                    "new, empty list."}),
    [](const auto& tested) { return std::string(tested.param.name); });

struct NotFound {
  const char* name;
  std::string typed;
  // Compared with its leading blank. When it is empty, the output must end right after the "Run me
  // again" line.
  std::string lineAfter;  // the line after "Run me again...", without its CR LF; empty: none
};

void PrintTo(const NotFound& notFound, std::ostream* stream) {
  *stream << notFound.name;
}

class NotFoundOnATerminal : public WordsOnATerminal,
                            public ::testing::WithParamInterface<NotFound> {};

// All the names are tried among the same files, so a hint has to pick the right one from several.
// The reply for the list is typed ahead as well, yet no list may come of it.
TEST_P(NotFoundOnATerminal, FollowsTheLinesOfTheMissingSourceWithWhatWasMeantOrWhy) {
  const NotFound& notFound = GetParam();
  writeFile(dir / "opus/SYSOP.TXT", "");
  fs::create_directory(dir / "my bbs");
  writeFile(dir / "my bbs/USER.DAT", "");
  // The link's target is its own name, so following it never ends and the system gives up with
  // ELOOP.
  fs::create_directory_symlink("loop", dir / "loop");

  // Standard error goes to a file so that it can be checked apart from the output: a missing
  // source is told on the output alone.
  const TerminalResult result = run(keys(notFound.typed, "simplex"), ErrorTo::file);

  std::string expected = "\r\n I couldn't find: " + padded(notFound.typed) +
                         "\r\n Run me again and get it right this time!";
  if (!notFound.lineAfter.empty()) {
    expected += "\r\n" + notFound.lineAfter;
  }
  EXPECT_TRUE(result.output.ends_with(expected + "\r\n")) << result.output;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.end.exitStatus, 2);
  EXPECT_FALSE(fs::exists(dir / "simplex/USERLIST.BBS"));
}

// The hints are written with "/" even where "\" was typed, and a name with a blank stands in
// quotes. UnrelatedName and FolderAlone expect no hint: one is too far from the files there, the
// other names no file.
INSTANTIATE_TEST_SUITE_P(
    EachName, NotFoundOnATerminal,
    ::testing::Values(
        NotFound{"Typo", "opus\\USER.DAR", " Did you mean:    opus/USER.DAT"},
        NotFound{"SwappedPair", "opus\\UESR.DAT", " Did you mean:    opus/USER.DAT"},
        NotFound{"MissingLetter", "opus/USR.DAT", " Did you mean:    opus/USER.DAT"},
        NotFound{"UnrelatedName", "opus\\OTHER.BBS", ""},
        NotFound{"FolderTypedWrong", "opsu\\USER.DAT", " Did you mean:    opus/USER.DAT"},
        NotFound{"FolderAndFileTypedWrong", "opsu\\USRE.DAT", " Did you mean:    opus/USER.DAT"},
        NotFound{"NameWithABlank", "my bsb\\USRE.DAT", " Did you mean:    'my bbs/USER.DAT'"},
        NotFound{"FolderAlone", "opsu\\", ""},
        // The system could not look: the name may be there all the same.
        NotFound{"LinksInALoop", "loop/USER.DAT",
                 " It may be there: the system could not look for it, because symbolic links in "
                 "its name lead round in a loop (ELOOP: Too many levels of symbolic links)."}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Root searches every folder; another user may not search one of mode 000, so whether the source
// is in it cannot be told.
TEST_F(WordsOnATerminal, ASourceInAFolderThatMayNotBeSearchedMayBeThereAndTheLineSaysSo) {
  fs::create_directory(dir / "locked");
  writeFile(dir / "locked/USER.DAT", opusFile(users));
  // Done after the source is written, for an ordinary owner could no longer put a file into the
  // folder.
  fs::permissions(dir / "locked", fs::perms::none);
  // The other user must be able to get through the test's directory, so that locked/ is the folder
  // that stops the search and not the one above it.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  std::vector<std::string> command = migralCommand();
  if (::geteuid() == 0) {
    if (const std::string why = whyNoMigralAsNobody(); !why.empty()) {
      // The skip leaves the test before the line that gives the permissions back after the run, so
      // it is done here too.
      fs::permissions(dir / "locked", fs::perms::owner_all);
      GTEST_SKIP() << why;
    }
    command = migralAsNobody(dir.path());
  }
  // Both names are given as arguments, added after whatever words start the program, so nothing
  // has to be typed.
  command.insert(command.end(), {"locked/USER.DAT", "simplex"});

  const TerminalResult result = run("", ErrorTo::file, command);
  // Given back before the checks, whatever their outcome, because an ordinary owner cannot clear
  // out a folder without permissions when the test's directory is removed.
  fs::permissions(dir / "locked", fs::perms::owner_all);

  EXPECT_TRUE(result.output.ends_with(
      "\r\n Run me again and get it right this time!\r\n It may be there: the system could not "
      "look for it, because a folder on its way may not be searched (EACCES: Permission "
      "denied).\r\n"))
      << result.output;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.end.exitStatus, 2);
}

// Scripts read the two lines alone, as ever.
TEST(NotFoundNotOnATerminal, IsFollowedByNoLineInAFileOrAPipe) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a link that loops is a POSIX link");
  TempDir dir;
  fs::create_directory(dir / "opus");
  writeFile(dir / "opus/USER.DAT", "");
  fs::create_directory_symlink("loop", dir / "loop");
  // A mistyped file, a mistyped folder and a name the system cannot look up: each would get a
  // further line on a terminal. Each is tried with input from a file and from a pipe, six runs in
  // all, and the output must end with the second of the two lines.
  for (const char* const typed : {"opus\\USER.DAR", "opsu\\USER.DAT", "loop\\USER.DAT"}) {
    for (const InputKind kind : {InputKind::file, InputKind::pipe}) {
      const ProcessResult result = runMigral({.input = std::string(typed) + "\nsimplex\n",
                                              .inputKind = kind,
                                              .workingDirectory = dir.path()});
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_EQ(result.error, "");
      EXPECT_TRUE(result.output.ends_with(" Run me again and get it right this time!\r\n"))
          << result.output;
    }
  }
}

}  // namespace
}  // namespace migral::testing
