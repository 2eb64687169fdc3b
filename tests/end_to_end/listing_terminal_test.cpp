// The view of a user file as a person at a terminal gets it, from the real program on a
// pseudo-terminal: a table fitted to the terminal's width, a pager for a table taller than the
// window (a stand-in that records what it was given), an interrupt while the pager runs, and
// the hints on standard error: a file of the other kind, a name typed a letter wrong.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;

// Whatever the test's own environment holds, the program's is as each case sets it.
const std::vector<std::string> plainEnvironment = {"COLUMNS", "MIGRAL_PAGER",     "PAGER", "LESS",
                                                   "LC_ALL",  "LC_CTYPE=C.UTF-8", "LANG"};

std::vector<std::string> environmentWith(const std::vector<std::string>& settings) {
  std::vector<std::string> environment = plainEnvironment;
  environment.insert(environment.end(), settings.begin(), settings.end());
  return environment;
}

const std::vector<OpusUser> widthUsers = {
    {.userName = "SAM SYSOP",
     .copyText1 = "BOSTON, MA",
     .copyText2 = "617-555-0101",
     .copyText3 = "LETMEIN",
     .copyWord1 = 1,
     .levelCode = 255,
     .flagWord = 0x0080,
     .copyLong1 = 1986},
    {.userName = "GUEST", .levelCode = 10},
    {},
};

// Every column of the table of widthUsers: the columns end at 6 (record), 17 (name), 29, 36, 47,
// 54 (flags), 66 (copy_text1), 80 (copy_text2), 92, 104, 116, 128 and so on.
const std::vector<std::string> everyColumn = {
    "record  name       level_code  level  flag_byte  flags  copy_text1  copy_text2    "
    "copy_text3  copy_word1  copy_word2  copy_long1  copy_long2  copy_byte  copy_word3  empty",
    "     1  SAM SYSOP         255    255        128      9  BOSTON, MA  617-555-0101  "
    "LETMEIN              1           0        1986           0          0           0  false",
    "     2  GUEST              10     10          0      8                            "
    "                     0           0           0           0          0           0  false",
    "     3                      0     10          0      8                            "
    "                     0           0           0           0          0           0  true",
};

// The table with the columns that end by the given place: each line cut there, without the
// blanks that the cut leaves at its end, and the count of records after them.
std::string tableUpTo(std::size_t end) {
  std::string table;
  for (const std::string& line : everyColumn) {
    std::string cut = line.substr(0, end);
    cut.erase(cut.find_last_not_of(' ') + 1);
    table += cut + "\n";
  }
  return table + "3 records, 1 empty\n";
}

struct OnTerminal {
  TerminalResult result;
  std::string error;
};

class ListingOnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programIsWindowsBuild()) {
      GTEST_SKIP() << "POSIX host only: a pseudo-terminal is a POSIX device, and the Windows "
                      "build has no pager";
    }
  }

  TerminalResult show(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& settings, unsigned short columns,
                      unsigned short rows, bool errorOnTerminal = false) {
    std::vector<std::string> command = migralCommand();
    command.insert(command.end(), arguments.begin(), arguments.end());
    TerminalResult result = runOnTerminal({.command = command,
                                           .workingDirectory = dir.path(),
                                           .errorOnTerminal = errorOnTerminal,
                                           .environment = environmentWith(settings),
                                           .windowColumns = columns,
                                           .windowRows = rows},
                                          "");
    EXPECT_FALSE(result.end.timedOut);
    return result;
  }

  // A pager that keeps what it was given and how it was started, beside itself.
  fs::path standInPager(const std::string& name = "pager") {
    const fs::path pager = dir / name;
    writeFile(pager,
              "#!/bin/sh\n"
              "printf 'LESS=%s arguments=%s\\n' \"${LESS-unset}\" \"$*\" > \"$0.started\"\n"
              "cat > \"$0.given\"\n"
              "printf 'the pager has ended\\n'\n");
    fs::permissions(pager, fs::perms::owner_all);
    return pager;
  }

  TempDir dir;
};

// The record number, the name, the level and the flags always show, then as many further
// columns, in their order, as fit whole; the width is COLUMNS where that is a positive number,
// else the window's, else 80. --columns gives exactly the columns it names.
TEST_F(ListingOnATerminal, TheTableFitsTheTerminalsWidth) {
  writeFile(dir / "USER.DAT", opusFile(widthUsers));
  struct Case {
    unsigned short windowColumns;
    std::vector<std::string> settings;
    std::vector<std::string> arguments;
    std::string table;
  };
  const std::vector<std::string> plain = {"--show-opus", "USER.DAT"};
  const auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), plain.begin(), plain.end());
    return more;
  };
  const Case cases[] = {
      {40, {}, plain, tableUpTo(54)},
      {79, {}, plain, tableUpTo(66)},
      {80, {}, plain, tableUpTo(80)},
      {120, {}, plain, tableUpTo(116)},
      {300, {}, plain, tableUpTo(std::string::npos)},
      // COLUMNS goes before the window, where it is a positive number.
      {80, {"COLUMNS=120"}, plain, tableUpTo(116)},
      {120, {"COLUMNS=40"}, plain, tableUpTo(54)},
      {120, {"COLUMNS=0"}, plain, tableUpTo(116)},
      {120, {"COLUMNS=-80"}, plain, tableUpTo(116)},
      {120, {"COLUMNS=80x"}, plain, tableUpTo(116)},
      {120, {"COLUMNS="}, plain, tableUpTo(116)},
      {120, {"COLUMNS=99999999999999999999999"}, plain, tableUpTo(116)},
      // A window that does not tell its width: 80 columns.
      {0, {}, plain, tableUpTo(80)},
      // The columns named, in the order named, whatever the width.
      {40,
       {},
       with({"--columns=copy_text1,record,empty"}),
       "copy_text1  record  empty\n"
       "BOSTON, MA       1  false\n"
       "                 2  false\n"
       "                 3  true\n"
       "3 records, 1 empty\n"},
      {300, {}, with({"--columns", "name"}), "name\nSAM SYSOP\nGUEST\n\n3 records, 1 empty\n"},
      {40, {}, with({"--columns=all"}), tableUpTo(std::string::npos)},
  };
  for (const Case& tried : cases) {
    std::string shown = std::to_string(tried.windowColumns) + " columns";
    for (const std::string& setting : tried.settings) {
      shown += ", " + setting;
    }
    for (const std::string& argument : tried.arguments) {
      shown += " " + argument;
    }
    const TerminalResult result = show(tried.arguments, tried.settings, tried.windowColumns, 50);
    EXPECT_EQ(result.end.exitStatus, 0) << shown << "\n" << result.error;
    EXPECT_EQ(result.output, tried.table) << shown;
    EXPECT_EQ(result.error, "") << shown;
  }
}

// A SIMPLEX list keeps its level and flags in view too.
TEST_F(ListingOnATerminal, ASimplexListKeepsItsLevelAndFlagsWhateverTheWidth) {
  writeFile(dir / "USERLIST.BBS",
            simplexRecord(
                {.userName = "SAM SYSOP", .copyText2 = "617-555-0101", .level = 255, .flags = 9}));
  const TerminalResult narrow = show({"--show-simplex", "USERLIST.BBS"}, {}, 20, 50);
  EXPECT_EQ(narrow.output,
            "record  name       level  flags\n"
            "     1  SAM SYSOP    255      9\n"
            "1 record, 0 empty\n");
  const TerminalResult wider = show({"--show-simplex", "USERLIST.BBS"}, {}, 45, 50);
  EXPECT_EQ(wider.output,
            "record  name       level  flags  copy_text2\n"
            "     1  SAM SYSOP    255      9  617-555-0101\n"
            "1 record, 0 empty\n");
}

// A table taller than the window goes to the pager: MIGRAL_PAGER, else PAGER, else less, with
// LESS=FRX where LESS is not set. Executed directly, or through the shell where the command holds
// its characters; an empty command or cat is no pager, and a pager that cannot be started leaves
// the table to be printed directly. A table that fits, --no-pager and standard output that is no
// terminal have no pager.
TEST_F(ListingOnATerminal, ATableTallerThanTheWindowGoesThroughThePager) {
  // 20 records: a table of 22 lines, with the prompt after it 23.
  writeFile(dir / "USER.DAT", opusFile(numberedUsers(20)));
  const fs::path pager = standInPager();
  const std::string direct = "MIGRAL_PAGER=" + pager.string();
  struct Case {
    std::string what;
    std::vector<std::string> settings;
    unsigned short rows;
    std::vector<std::string> more;
    std::string started;  // how the pager was started; empty: it was not
  };
  const Case cases[] = {
      {"a table taller than the window", {direct}, 22, {}, "LESS=FRX arguments="},
      {"a table taller through PAGER", {"PAGER=" + pager.string()}, 22, {}, "LESS=FRX arguments="},
      {"MIGRAL_PAGER before PAGER",
       {direct, "PAGER=/nowhere/pager"},
       22,
       {},
       "LESS=FRX arguments="},
      {"a command with arguments, run by the shell",
       {"MIGRAL_PAGER=" + pager.string() + " -R 'two words'"},
       22,
       {},
       "LESS=FRX arguments=-R two words"},
      {"LESS as the person set it", {direct, "LESS=-S"}, 22, {}, "LESS=-S arguments="},
      {"LESS set empty", {direct, "LESS="}, 22, {}, "LESS= arguments="},
      {"a table and its prompt that fit the window", {direct}, 23, {}, ""},
      {"a window that does not tell its height", {direct}, 0, {}, ""},
      {"--no-pager", {direct}, 10, {"--no-pager"}, ""},
      {"an empty MIGRAL_PAGER", {"MIGRAL_PAGER=", "PAGER=" + pager.string()}, 10, {}, ""},
      {"cat", {"MIGRAL_PAGER=cat"}, 10, {}, ""},
      {"a pager that cannot be started", {"MIGRAL_PAGER=/nowhere/pager"}, 10, {}, ""},
      {"a pager that the shell cannot find", {"MIGRAL_PAGER=/nowhere/pager -R"}, 10, {}, ""},
      {"CSV, which has no pager", {direct}, 10, {"--format=csv"}, ""},
  };
  for (const Case& tried : cases) {
    fs::remove(dir / "pager.started");
    fs::remove(dir / "pager.given");
    std::vector<std::string> arguments = {"--show-opus", "USER.DAT"};
    arguments.insert(arguments.end(), tried.more.begin(), tried.more.end());
    const TerminalResult result = show(arguments, tried.settings, 80, tried.rows);
    EXPECT_EQ(result.end.exitStatus, 0) << tried.what << "\n" << result.error;
    const bool csv = !tried.more.empty() && tried.more.front() == "--format=csv";
    if (tried.started.empty()) {
      EXPECT_FALSE(fs::exists(dir / "pager.started")) << tried.what;
      EXPECT_EQ(result.output.find(csv ? "record,name" : "record  name"), 0U)
          << tried.what << ": the listing is not on the terminal\n"
          << result.output;
      EXPECT_NE(result.output.find("USER 20"), std::string::npos) << tried.what << "\n"
                                                                  << result.output;
      continue;
    }
    EXPECT_EQ(readFile(dir / "pager.started"), tried.started + "\n") << tried.what;
    const std::string given = readFile(dir / "pager.given");
    EXPECT_EQ(given.find("record  name"), 0U) << tried.what << "\n" << given;
    EXPECT_TRUE(given.ends_with("\n20 records, 0 empty\n")) << tried.what << "\n" << given;
    EXPECT_EQ(result.output, "the pager has ended\n") << tried.what;
  }
  // Off a terminal there is never a pager.
  ProcessOptions options;
  options.workingDirectory = dir.path();
  options.extraArguments = {"--show-opus", "USER.DAT", "--format=table"};
  options.environment = environmentWith({direct});
  fs::remove(dir / "pager.started");
  const ProcessResult piped = runMigral(options);
  EXPECT_EQ(piped.exitStatus, 0) << piped.error;
  EXPECT_TRUE(piped.output.ends_with("\n20 records, 0 empty\n"));
  EXPECT_FALSE(fs::exists(dir / "pager.started"));
}

// A person reads standard error at the terminal after the pager has ended: the line on the
// bytes that are no whole record comes after what the pager shows.
TEST_F(ListingOnATerminal, LinesForStandardErrorComeAfterThePagerHasEnded) {
  writeFile(dir / "USER.DAT", opusFile(numberedUsers(20)) + std::string(100, 'x'));
  const fs::path pager = standInPager();
  const TerminalResult result =
      show({"--show-opus", "USER.DAT"}, {"MIGRAL_PAGER=" + pager.string()}, 80, 10, true);
  EXPECT_EQ(result.end.exitStatus, 0);
  EXPECT_EQ(result.output,
            "the pager has ended\n"
            "migral: USER.DAT: 100 bytes at the end are less than a record and are not shown\n");
}

// The interrupt key while the pager runs: the program closes the pipe, waits for the pager, and
// only then writes its line and ends as the signal asks. The pager, which takes its time over
// the table, reads a line from the terminal before it reads the table, so that the program is
// still writing when the signal comes.
TEST_F(ListingOnATerminal, AnInterruptWhileThePagerRunsWaitsForThePagerBeforeItsLine) {
  writeFile(dir / "USER.DAT", opusFile(numberedUsers(5000)));
  const fs::path pager = dir / "slow-pager";
  writeFile(pager,
            "#!/bin/sh\n"
            "trap '' INT\n"
            "printf 'the pager waits\\n'\n"
            "read line < /dev/tty\n"
            "cat > \"$0.given\"\n"
            "printf 'the pager has ended\\n'\n");
  fs::permissions(pager, fs::perms::owner_all);
  std::vector<std::string> command = migralCommand();
  command.insert(command.end(), {"--show-opus", "USER.DAT"});
  Terminal terminal({.command = command,
                     .workingDirectory = dir.path(),
                     .errorOnTerminal = true,
                     .environment = environmentWith({"MIGRAL_PAGER=" + pager.string()}),
                     .windowColumns = 80,
                     .windowRows = 24});
  ASSERT_TRUE(terminal.waitFor("the pager waits\n")) << terminal.output();
  terminal.sendSignal(SIGINT);
  terminal.type("\n");
  const TerminalResult result = terminal.finish();
  EXPECT_EQ(result.end.signal, SIGINT) << result.output;
  EXPECT_EQ(result.output,
            "the pager waits\n"
            "the pager has ended\n"
            "\r\nmigral: interrupted; no file was changed\r\n");
  // What the pipe held when it was closed: the start of the table, not all of it.
  const std::string given = readFile(dir / "slow-pager.given");
  EXPECT_TRUE(given.empty() || given.starts_with("record  name")) << given.substr(0, 200);
  EXPECT_FALSE(given.ends_with("5000 records, 0 empty\n")) << "the table was written whole";
}

// Where a person reads standard error: a file of the other kind is named so, and a name typed a
// letter wrong gets the name that is there. The exit status stays what it is without them, and
// nowhere else does either line show.
TEST_F(ListingOnATerminal, HintsTellOfTheOtherKindOfFileAndOfTheNameMeant) {
  const std::string simplexList = simplexRecord({.userName = "SAM SYSOP"}) +
                                  simplexRecord({.userName = "GUEST"}) +
                                  simplexRecord({.userName = "NEW USER"});
  writeFile(dir / "USERLIST.BBS", simplexList);
  writeFile(dir / "U.DAT", opusFile(numberedUsers(2)));
  writeFile(dir / "OLD USERS.DAT", opusFile(numberedUsers(2)));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string hint;  // standard error at its end, after the table or the report
  };
  const Case cases[] = {
      {{"--show-opus", "USERLIST.BBS"},
       0,
       "migral: USERLIST.BBS is 456 bytes long, no whole number of 1024-byte OPUS slots but 3 "
       "152-byte SIMPLEX records: it may be a SIMPLEX list, which --show-simplex shows\n"},
      {{"--show-simplex", "U.DAT"},
       0,
       "migral: U.DAT: 72 bytes at the end are less than a record and are not shown\n"
       "migral: U.DAT is 2048 bytes long, no whole number of 152-byte SIMPLEX records but 2 "
       "1024-byte OPUS slots: it may be an OPUS user file, which --show-opus shows\n"},
      {{"--show-opus", "U.DTA"},
       1,
       "\r\nrun-time error F6416: OPEN(U.DTA)\r\n\r\n"
       "migral: could not open U.DTA, because it is not there (ENOENT: No such file or "
       "directory); no file was changed.\r\n"
       "Did you mean: U.DAT\r\n"},
      {{"--show-simplex", "userlist.bsb"},
       1,
       "\r\nrun-time error F6416: OPEN(userlist.bsb)\r\n\r\n"
       "migral: could not open userlist.bsb, because it is not there (ENOENT: No such file or "
       "directory); no file was changed.\r\n"
       "Did you mean: USERLIST.BBS\r\n"},
      // The name meant pastes back into the command as it is shown.
      {{"--show-opus", "old users.dta"},
       1,
       "\r\nrun-time error F6416: OPEN(old users.dta)\r\n\r\n"
       "migral: could not open 'old users.dta', because it is not there (ENOENT: No such file or "
       "directory); no file was changed.\r\n"
       "Did you mean: 'OLD USERS.DAT'\r\n"},
      // Nothing near: the report and its plain line alone.
      {{"--show-opus", "MISSING.DAT"},
       1,
       "\r\nrun-time error F6416: OPEN(MISSING.DAT)\r\n\r\n"
       "migral: could not open MISSING.DAT, because it is not there (ENOENT: No such file or "
       "directory); no file was changed.\r\n"},
  };
  for (const Case& tried : cases) {
    const std::string shown = tried.arguments.front() + " " + tried.arguments.back();
    const TerminalResult result = show(tried.arguments, {"MIGRAL_PAGER=cat"}, 80, 24, true);
    EXPECT_EQ(result.end.exitStatus, tried.status) << shown;
    EXPECT_TRUE(result.output.ends_with(tried.hint)) << shown << "\n" << result.output;
    // With standard error in a pipe, the same command says no more than a script expects.
    ProcessOptions options;
    options.workingDirectory = dir.path();
    options.extraArguments = tried.arguments;
    const ProcessResult piped = runMigral(options);
    EXPECT_EQ(piped.exitStatus, tried.status) << shown;
    EXPECT_EQ(piped.error.find("it may be"), std::string::npos) << shown << "\n" << piped.error;
    EXPECT_EQ(piped.error.find("Did you mean"), std::string::npos) << shown << "\n" << piped.error;
  }
}

// The Windows build fits the table to the console's window, as wine's console gives it the
// size of the terminal it runs on. Started by cmd, the program shares the console and ends at
// once; the console draws what it is given in its own way, so the names of the columns tell.
TEST(WindowsBuildListing, TheTableFitsTheConsolesWindow) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the console's window is Windows'");
  TempDir dir;
  writeFile(dir / "USER.DAT", opusFile(widthUsers));
  std::vector<std::string> wine = migralCommand();
  std::string program = "Z:" + fs::absolute(wine.back()).string();
  std::replace(program.begin(), program.end(), '/', '\\');
  wine.pop_back();
  std::vector<std::string> command = {"sh", "-c", "stty -icrnl && exec \"$@\"", "sh"};
  command.insert(command.end(), wine.begin(), wine.end());
  command.insert(command.end(), {"cmd", "/c", program, "--show-opus", "USER.DAT"});
  for (const auto& [columns, last, first] :
       {std::tuple{60, "flags", "copy_text1"}, std::tuple{100, "copy_text3", "copy_word1"}}) {
    const TerminalResult result =
        runOnTerminal({.command = command,
                       .workingDirectory = dir.path(),
                       .environment = environmentWith({}),
                       .windowColumns = static_cast<unsigned short>(columns),
                       .windowRows = 24},
                      "");
    EXPECT_EQ(result.end.exitStatus, 0) << columns << " columns";
    EXPECT_NE(result.output.find(last), std::string::npos) << columns << " columns\n"
                                                           << result.output;
    EXPECT_EQ(result.output.find(first), std::string::npos) << columns << " columns\n"
                                                            << result.output;
  }
}

}  // namespace
}  // namespace migral::testing
