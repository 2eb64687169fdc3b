// The whole program, started as a process over real files: the dialogue byte for byte, the user
// list it leaves behind, the failure reports and the exit status.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fat_volume.hpp"
#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view lineEnd = "\r\n";

std::string progressLine(int recordNumber, std::string_view userName, int level) {
  char shown[128];
  std::snprintf(shown, sizeof shown, "%11d %s%11d", recordNumber, padded(userName, 36).c_str(),
                level);
  return shown;
}

// What standard output holds when the replies come from a file: the line after each prompt
// continues the prompt's line, its line-control blank shown.
std::string dialogueFromFile() {
  std::string shown;
  shown += bannerAndSourceQuestion;
  shown += "  Do NOT append \\USERLIST.BBS, I will do this for you.";
  shown += "\r\n I expect something as:  C:\\SIMPLEX {ENTER}.";
  shown += "\r\n Enter SIMPLEX User PATHspec: ";
  shown += " ";
  return shown;
}

std::string processingLines(std::string_view sourceName, std::string_view targetName) {
  std::string shown;
  shown += "\r\n Processing  OPUS: " + padded(sourceName);
  shown += "\r\n Creating SIMPLEX: " + padded(targetName);
  return shown;
}

std::vector<OpusUser> threeUsers() {
  return {
      {.userName = "JOHN DOE",
       .copyText1 = "SOMEWHERE, SOMEPLACE",
       .copyText2 = "555-1234",
       .copyText3 = "PASSWORD",
       .copyWord1 = 0x1234,
       .levelCode = 48,
       .flagWord = 0x00A8,
       .copyWord2 = 7,
       .copyLong1 = 0x01020304,
       .copyLong2 = 99,
       .copyByte = 3,
       .copyWord3 = 12,
       .unusedFill = 'x'},
      {.userName = "JANE ROE", .levelCode = 255, .flagWord = 0xFF00},
      {.userName = std::string(36, 'Z'),
       .copyText1 = std::string(36, 'Q'),
       .levelCode = 190,
       .flagWord = 0x0010},
  };
}

std::string progressLines(const std::vector<OpusUser>& users) {
  std::string shown;
  int recordNumber = 0;
  for (const auto& user : users) {
    ++recordNumber;
    shown += "\r\n" + progressLine(recordNumber, user.userName, convertedUser(user).level);
  }
  return shown;
}

std::string failureReport(std::string_view code, std::string_view operation,
                          std::string_view name) {
  return "\r\nrun-time error " + std::string(code) + ": " + std::string(operation) + "(" +
         std::string(name) + ")\r\n\r\n";
}

class ConversionRun : public ::testing::Test {
 protected:
  ConversionRun() {
    fs::create_directory(dir / "opus");
    fs::create_directory(dir / "simplex");
  }

  ProcessResult run(std::string_view sourceReply, std::string_view targetReply) {
    ProcessOptions options;
    options.input = replies(sourceReply, targetReply);
    options.workingDirectory = dir.path();
    ProcessResult result = runMigral(options);
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  TempDir dir;
};

TEST_F(ConversionRun, ConvertsEveryUserIntoANewListAndShowsAProgressLineForEach) {
  const auto users = threeUsers();
  writeFile(dir / "opus/USER.DAT", opusFile(users));

  const ProcessResult result = run("opus\\USER.DAT", "simplex");

  EXPECT_EQ(result.output, dialogueFromFile() +
                               processingLines("opus\\USER.DAT", "simplex\\USERLIST.BBS") +
                               progressLines(users) + std::string(lineEnd));
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.exitStatus, 0);
  const std::string list = readFile(dir / "simplex/USERLIST.BBS");
  EXPECT_EQ(list.size(), 456u);
  EXPECT_EQ(list, simplexFile(users));
}

TEST_F(ConversionRun, OnAConsoleTheLineAfterEachReplyStandsRightBelowIt) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a pseudo-terminal is a POSIX device");
  const auto users = threeUsers();
  writeFile(dir / "opus/USER.DAT", opusFile(users));
  Terminal terminal({.command = migralCommand(), .workingDirectory = dir.path()});

  ASSERT_TRUE(terminal.waitFor("Enter complete OPUS User filespec: "));
  terminal.type("opus\\USER.DAT\n");
  ASSERT_TRUE(terminal.waitFor("Enter SIMPLEX User PATHspec: "));
  terminal.type("simplex\n");
  const TerminalResult result = terminal.finish();

  // The echoed Enter ends each reply's line on the screen, so no line end comes before the line
  // after a reply, and the line with no items after the second reply shows as an empty line.
  std::string expected;
  expected += bannerAndSourceQuestion;
  expected += " Do NOT append \\USERLIST.BBS, I will do this for you.";
  expected += "\r\n I expect something as:  C:\\SIMPLEX {ENTER}.";
  expected += "\r\n Enter SIMPLEX User PATHspec: ";
  expected += processingLines("opus\\USER.DAT", "simplex\\USERLIST.BBS");
  expected += progressLines(users);
  // The closing line is for the person at the terminal alone.
  expected += "\r\n Converted 3 users into simplex/USERLIST.BBS, a new list.";
  expected += lineEnd;
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.end.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), simplexFile(users));
}

TEST_F(ConversionRun, TakesASlotTooShortForItsRecordAsTheEndOfTheFile) {
  auto users = threeUsers();
  writeFile(dir / "opus/USER.DAT",
            opusSlot(users[0]) + opusSlot(users[1]) + opusSlot(users[2], 239));

  const ProcessResult result = run("opus/USER.DAT", "simplex");

  users.pop_back();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.output.ends_with(progressLines(users) + std::string(lineEnd)));
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), simplexFile(users));
}

TEST_F(ConversionRun, AnEmptySourceCreatesAnEmptyListAndLeavesAnExistingOneAlone) {
  writeFile(dir / "opus/USER.DAT", "");

  ProcessResult result = run("opus/USER.DAT", "simplex");
  EXPECT_EQ(result.output, dialogueFromFile() +
                               processingLines("opus/USER.DAT", "simplex\\USERLIST.BBS") +
                               std::string(lineEnd));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), "");

  writeFile(dir / "simplex/USERLIST.BBS", "an older list");
  result = run("opus/USER.DAT", "simplex");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), "an older list");
}

TEST_F(ConversionRun, KeepsTheRecordsOfALongerListPastTheLastUserConverted) {
  const auto users = threeUsers();
  writeFile(dir / "opus/USER.DAT", opusFile({users[0]}));
  const std::string older = std::string(152, 'a') + std::string(152, 'b') + "tail";
  writeFile(dir / "simplex/USERLIST.BBS", older);

  const ProcessResult result = run("opus/USER.DAT", "simplex");

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), simplexFile({users[0]}) + older.substr(152));
}

// The file systems of macOS and Windows usually ignore letter case themselves: names typed in
// another case meet the files that are there, and no name changes.
TEST_F(ConversionRun, OnACaseInsensitiveVolumeUpdatesTheListThatIsThereInAnotherCase) {
  if (programIsWindowsBuild()) {
    GTEST_SKIP() << "wine loses what a program writes to a file on a FUSE volume once it has "
                    "asked for the handle's type (GetFileType), which the Windows host does";
  }
  const FatVolume volume(dir / "volume");
  if (!volume.mounted()) {
    GTEST_SKIP() << volume.unavailable() << " (for a case-insensitive file system)";
  }
  const auto users = threeUsers();
  fs::create_directories(dir / "volume/opus");
  fs::create_directories(dir / "volume/simplex");
  writeFile(dir / "volume/opus/user.dat", opusFile(users));
  writeFile(dir / "volume/simplex/userlist.bbs", std::string(4 * 152, 'o'));

  const ProcessResult result = run("VOLUME\\OPUS\\USER.DAT", "Volume\\Simplex");

  EXPECT_EQ(result.output,
            dialogueFromFile() +
                processingLines("VOLUME\\OPUS\\USER.DAT", "Volume\\Simplex\\USERLIST.BBS") +
                progressLines(users) + std::string(lineEnd));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "volume/simplex/userlist.bbs"),
            simplexFile(users) + std::string(152, 'o'));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "volume/simplex")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"userlist.bbs"});
}

TEST_F(ConversionRun, AMissingSourceIsToldWithItsNameAndNothingIsCreated) {
  struct Case {
    std::string sourceReply;
    std::string shownName;
  };
  const Case cases[] = {
      {"opus/NOUSER.DAT", "opus/NOUSER.DAT"},
      {"", ""},
      {"   ", "   "},
  };
  for (const Case& missing : cases) {
    const ProcessResult result = run(missing.sourceReply, "simplex");
    EXPECT_EQ(result.output, dialogueFromFile() +
                                 "\r\n I couldn't find: " + padded(missing.shownName) +
                                 "\r\n Run me again and get it right this time!\r\n")
        << missing.sourceReply;
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_FALSE(fs::exists(dir / "simplex/USERLIST.BBS"));
  }
}

TEST_F(ConversionRun, ComposesTheListNameFromTheDirectoryReplyAsTyped) {
  const auto users = threeUsers();
  writeFile(dir / "opus/USER.DAT", opusFile(users));
  const std::string longDirectory = "simplex/a-directory-name-of-thirty-one";
  fs::create_directories(dir / longDirectory);
  struct Case {
    std::string targetReply;
    std::string shownName;
    fs::path listPath;
  };
  const Case cases[] = {
      {"", "USERLIST.BBS", "USERLIST.BBS"},
      {"simplex\\", "simplex\\\\USERLIST.BBS", "simplex/USERLIST.BBS"},
      {" simplex  ", " simplex\\USERLIST.BBS", "simplex/USERLIST.BBS"},
      {longDirectory, longDirectory + "\\USERLIST.BBS", longDirectory + "/USERLIST.BBS"},
  };
  for (const Case& target : cases) {
    const ProcessResult result = run("opus/USER.DAT", target.targetReply);
    EXPECT_EQ(result.exitStatus, 0) << target.targetReply;
    EXPECT_NE(result.output.find("\r\n Creating SIMPLEX: " + padded(target.shownName) + "\r\n"),
              std::string::npos)
        << target.targetReply << "\n"
        << result.output;
    EXPECT_EQ(readFile(dir.path() / target.listPath), simplexFile(users)) << target.targetReply;
    fs::remove(dir.path() / target.listPath);
  }
}

TEST_F(ConversionRun, AppendsTheListNameEvenToAReplyThatAlreadyEndsInIt) {
  writeFile(dir / "opus/USER.DAT", opusFile(threeUsers()));

  const ProcessResult result = run("opus/USER.DAT", "simplex\\USERLIST.BBS");

  EXPECT_EQ(result.error, failureReport("F6416", "OPEN", "simplex\\USERLIST.BBS\\USERLIST.BBS"));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_FALSE(fs::exists(dir / "simplex/USERLIST.BBS"));
}

TEST_F(ConversionRun, AMissingTargetDirectoryIsReportedAndLeavesTheSourceAlone) {
  const std::string source = opusFile(threeUsers());
  writeFile(dir / "opus/USER.DAT", source);

  const ProcessResult result = run("opus/USER.DAT", "NODIR");

  EXPECT_EQ(result.error, failureReport("F6416", "OPEN", "NODIR\\USERLIST.BBS"));
  // The "Creating" line was still open: the end of the program gives it its line end.
  EXPECT_EQ(result.output, dialogueFromFile() +
                               processingLines("opus/USER.DAT", "NODIR\\USERLIST.BBS") +
                               std::string(lineEnd));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(readFile(dir / "opus/USER.DAT"), source);
  EXPECT_FALSE(fs::exists(dir / "NODIR"));
}

// A folder's name takes at most 255 bytes on a POSIX host and 255 UTF-16 units on Windows; a
// longer one is refused as invalid, not taken for a folder that is not there.
TEST_F(ConversionRun, AFolderNameLongerThanTheSystemTakesIsRefusedAsInvalid) {
  const auto users = threeUsers();
  writeFile(dir / "opus/USER.DAT", opusFile(users));
  const std::string longest(255, 'L');
  fs::create_directory(dir / longest);

  const ProcessResult fits = run("opus/USER.DAT", longest);
  const ProcessResult tooLong = run("opus/USER.DAT", longest + "L");

  EXPECT_EQ(fits.error, "");
  EXPECT_EQ(fits.exitStatus, 0);
  EXPECT_EQ(readFile(dir / longest / "USERLIST.BBS"), simplexFile(users));
  EXPECT_EQ(tooLong.error, failureReport("F6412", "OPEN", longest + "L\\USERLIST.BBS"));
  EXPECT_EQ(tooLong.exitStatus, 1);
}

TEST_F(ConversionRun, RefusesADeviceNameAsTheSourceWhetherOrNotSuchAFileExists) {
  for (const bool filePresent : {false, true}) {
    if (filePresent) {
      writeFile(dir / "PRN.DAT", opusFile(threeUsers()));
    }
    const ProcessResult result = run("PRN.DAT", "simplex");
    EXPECT_EQ(result.error, failureReport("F6202", "OPEN", "PRN")) << filePresent;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(fs::exists(dir / "simplex/USERLIST.BBS"));
  }
}

// The answer the program's own example suggests, given in the OPUS directory.
TEST_F(ConversionRun, ConvertsTheBareNameUserDatInTheCurrentDirectory) {
  const auto users = threeUsers();
  writeFile(dir / "USER.DAT", opusFile(users));

  const ProcessResult result = run("USER.DAT", "simplex");

  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, dialogueFromFile() +
                               processingLines("USER.DAT", "simplex\\USERLIST.BBS") +
                               progressLines(users) + std::string(lineEnd));
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), simplexFile(users));
}

// Cut at the longest reply, each of these would name a file that exists: the source without
// its last letters, or the directory of a list that would be overwritten.
TEST_F(ConversionRun, AReplyLongerThanTheLongestEndsTheProgramBeforeAnythingIsOpened) {
  const std::string source = opusFile(threeUsers());
  writeFile(dir / "opus/USER.DAT", source);
  writeFile(dir / "simplex/USERLIST.BBS", "an older list");
  constexpr std::size_t longestReply = 4096;
  const auto leftAligned = [&](std::string_view name) {
    return std::string(longestReply - name.size(), ' ') + std::string(name);
  };
  const std::string sourceCutShort = leftAligned("opus/USER.DAT") + ".missing";
  const std::string directoryCutShort = leftAligned("simplex") + "/a/path/that/does/not/exist";
  for (const InputKind kind : {InputKind::file, InputKind::pipe}) {
    for (const auto& [sourceReply, targetReply] :
         {std::pair{sourceCutShort, std::string("simplex")},
          std::pair{std::string("opus/USER.DAT"), directoryCutShort}}) {
      SCOPED_TRACE(kind == InputKind::file ? "from a file" : "from a pipe");
      ProcessOptions options;
      options.input = replies(sourceReply, targetReply);
      options.inputKind = kind;
      options.workingDirectory = dir.path();

      const ProcessResult result = runMigral(options);

      EXPECT_EQ(result.error, failureReport("F6407", "READ", "CON"));
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.output.find("Processing"), std::string::npos);
      EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), "an older list");
      EXPECT_EQ(readFile(dir / "opus/USER.DAT"), source);
    }
  }
}

TEST_F(ConversionRun, RefusesToWriteTheListOverTheSourceItReads) {
  const std::string source = opusFile(threeUsers());
  writeFile(dir / "simplex/USERLIST.BBS", source);

  const ProcessResult result = run("SIMPLEX\\userlist.bbs", "simplex");

  EXPECT_EQ(result.error, failureReport("F6413", "OPEN", "simplex\\USERLIST.BBS"));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), source);
}

TEST_F(ConversionRun, AReadOnlyListIsReportedAtTheFirstWriteAndStaysUnchanged) {
  writeFile(dir / "opus/USER.DAT", opusFile(threeUsers()));
  writeFile(dir / "simplex/USERLIST.BBS", "read-only list");
  fs::permissions(dir / "simplex/USERLIST.BBS",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  const ProcessResult result = run("opus/USER.DAT", "simplex");

  EXPECT_EQ(result.error, failureReport("F6421", "WRITE", "simplex\\USERLIST.BBS"));
  EXPECT_EQ(result.output, dialogueFromFile() +
                               processingLines("opus/USER.DAT", "simplex\\USERLIST.BBS") +
                               std::string(lineEnd));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), "read-only list");
}

TEST_F(ConversionRun, HoldsAndShowsNamesLongerThanThirtyTwoCharactersWhole) {
  const std::string sourceDirectory = "opus/a-long-directory-name-for-the-opus-files";
  fs::create_directories(dir / sourceDirectory);
  const auto users = threeUsers();
  writeFile(dir / sourceDirectory / "USER.DAT", opusFile(users));
  const std::string sourceName = sourceDirectory + "\\USER.DAT";
  const std::string targetDirectory = "simplex/and-another-one-for-the-simplex-list";
  fs::create_directories(dir / targetDirectory);

  const ProcessResult result = run(sourceName, targetDirectory);

  EXPECT_EQ(result.exitStatus, 0) << result.error;
  EXPECT_EQ(result.output, dialogueFromFile() +
                               processingLines(sourceName, targetDirectory + "\\USERLIST.BBS") +
                               progressLines(users) + std::string(lineEnd));
  EXPECT_EQ(readFile(dir / targetDirectory / "USERLIST.BBS"), simplexFile(users));
}

// The number the interrupt line gives for the records written, or -1 when the line is not the
// one for the list.
long long recordsOnTheInterruptLine(const std::string& error, std::string_view listName) {
  const std::string start =
      "\r\nmigral: interrupted; records written to " + std::string(listName) + ": ";
  const std::string end = ", the records after them are as they were\r\n";
  if (!error.starts_with(start) || !error.ends_with(end) ||
      error.size() <= start.size() + end.size()) {
    return -1;
  }
  const std::string count = error.substr(start.size(), error.size() - start.size() - end.size());
  if (count.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::stoll(count);
}

// The progress lines standard output holds whole.
std::size_t progressLinesShown(std::string_view output) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = output.find("\r\n", at)) != std::string::npos; at += 2) {
    const std::string_view rest = output.substr(at + 2);
    if (rest.size() >= 59 && rest.substr(12, 5) == "USER ") {
      ++count;
    }
  }
  return count;
}

// A Windows program ended by the interrupt key ends with STATUS_CONTROL_C_EXIT, of which a POSIX
// parent sees the low byte.
constexpr int windowsInterruptStatus = 0xC000013A & 0xFF;

// Whether the program ended as the signal ends a program that does not catch it.
::testing::AssertionResult endedBy(const ProcessResult& result, int signal) {
  const bool ended = programIsWindowsBuild() ? result.exitStatus == windowsInterruptStatus
                                             : result.signal == signal;
  if (ended) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "exit status " << result.exitStatus << ", signal "
                                       << result.signal << "; the run ended before the signal?";
}

TEST_F(ConversionRun, AnInterruptDuringTheDialogueSaysThatNoFileWasChanged) {
  ProcessOptions options;
  options.input = "opus/USER.DAT\r\n";
  options.inputKind = InputKind::pipe;
  options.inputStaysOpen = true;
  options.workingDirectory = dir.path();
  options.interruptWhen = [](std::string_view output) {
    return output.ends_with("Enter SIMPLEX User PATHspec: ");
  };

  const ProcessResult result = runMigral(options);

  EXPECT_TRUE(endedBy(result, SIGINT));
  EXPECT_EQ(result.error, "\r\nmigral: interrupted; no file was changed\r\n");
  EXPECT_TRUE(fs::is_empty(dir / "simplex"));
}

// Wine now and then fails by itself when an interrupt meets the end of a process: it says "wine
// client error" and ends the thread that met it (which may be the one answering the interrupt,
// so that the process then waits without end), or ends the process with status 1 and nothing
// said. Such a run shows nothing of the program.
bool wineFailedItself(const ProcessResult& result) {
  return programIsWindowsBuild() && (result.error.find("wine client error") != std::string::npos ||
                                     (result.exitStatus == 1 && result.error.empty()));
}

// An interrupt that comes as the program ends by itself, with a failure report or after its last
// line, races that end; where the host answers it on a thread of its own (Windows), both could
// write and either status could win. Whichever end began first ends the program, with its
// message and its status alone. Each run is timed by the output alone, so the runs fall on
// either side of the race.
TEST_F(ConversionRun, AnInterruptAtTheEndEndsTheProgramOnceWithOneMessage) {
  writeFile(dir / "opus/USER.DAT", opusFile(threeUsers()));
  struct OwnEnd {
    const char* name;
    std::string targetReply;
    std::string lastOutput;  // the interrupt is sent once standard output holds this
    int exitStatus;
    std::string error;
    std::string listName;
  };
  const OwnEnd ends[] = {
      {"a failure report", "NODIR", "Creating SIMPLEX: ", 1,
       failureReport("F6416", "OPEN", "NODIR\\USERLIST.BBS"), "NODIR\\USERLIST.BBS"},
      {"the normal end", "simplex", progressLine(3, std::string(36, 'Z'), 0).substr(0, 24), 0, "",
       "simplex\\USERLIST.BBS"},
  };
  constexpr int runs = 30;
  for (const OwnEnd& end : ends) {
    int interrupted = 0;
    int wineFailures = 0;
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE(std::string(end.name) + ", run " + std::to_string(run + 1));
      fs::remove(dir / "simplex/USERLIST.BBS");
      ProcessOptions options;
      options.input = replies("opus/USER.DAT", end.targetReply);
      options.workingDirectory = dir.path();
      options.interruptWhen = [&end](std::string_view output) {
        return output.find(end.lastOutput) != std::string::npos;
      };
      const ProcessResult result = runMigral(options);

      if (wineFailedItself(result)) {
        ++wineFailures;
        continue;
      }
      ASSERT_FALSE(result.timedOut);
      if (result.exitStatus == end.exitStatus && result.signal == 0) {
        EXPECT_EQ(result.error, end.error) << "the program's own end, and more";
      } else {
        ++interrupted;
        EXPECT_TRUE(endedBy(result, SIGINT)) << ::testing::PrintToString(result.error);
        EXPECT_TRUE(result.error == "\r\nmigral: interrupted; no file was changed\r\n" ||
                    recordsOnTheInterruptLine(result.error, end.listName) >= 0)
            << "the interrupt's end, and more: " << ::testing::PrintToString(result.error);
      }
    }
    std::printf("%s: %d of %d runs ended by the interrupt", end.name, interrupted, runs);
    if (programIsWindowsBuild()) {
      std::printf(", %d by a failure of wine's own", wineFailures);
    }
    std::printf("\n");
  }
}

// A run long enough to be interrupted in the middle, over a list as long as the source's.
class LongRun : public ConversionRun {
 protected:
  static constexpr int userCount = 200000;
  static constexpr std::size_t recordSize = 152;

  static void SetUpTestSuite() {
    for (int index = 0; index < userCount; ++index) {
      OpusUser user{.userName = "USER " + std::to_string(index + 1),
                    .levelCode = static_cast<std::uint8_t>(index % 256),
                    .flagWord = static_cast<std::uint16_t>(index)};
      source += opusSlot(user);
      users.push_back(std::move(user));
    }
    oldList.assign(userCount * recordSize, 'o');
  }

  static void TearDownTestSuite() {
    users.clear();
    source.clear();
    oldList.clear();
  }

  // The run of the users in the folder, which gets the signal once it has shown the line of
  // user 1000.
  ProcessOptions interruptedAfterUser1000(int signal) const {
    ProcessOptions options;
    options.input = replies("opus/USER.DAT", "simplex");
    options.workingDirectory = dir.path();
    options.interruptWhen = [](std::string_view output) {
      return output.find(progressLine(1000, "USER 1000", 0).substr(0, 21)) != std::string::npos;
    };
    options.interruptSignal = signal;
    return options;
  }

  static inline std::vector<OpusUser> users;
  static inline std::string source;
  static inline std::string oldList;
};

// The name of each interrupting signal's case.
std::string nameOfTheSignal(const ::testing::TestParamInfo<int>& tested) {
  switch (tested.param) {
    case SIGINT:
      return "Interrupt";
    case SIGTERM:
      return "Terminate";
    default:
      return "HangUp";
  }
}

class InterruptedRun : public LongRun, public ::testing::WithParamInterface<int> {};

TEST_P(InterruptedRun, TellsHowManyRecordsTheListHoldsAndEndsAsTheSignalWould) {
  const int signal = GetParam();
  if (signal != SIGINT) {
    // Wine ends itself on these; their like on Windows, the closing of the console, comes as a
    // console event that wine does not send.
    MIGRAL_SKIP_ON_WINDOWS_BUILD("wine ends itself on SIGTERM and SIGHUP");
  }
  writeFile(dir / "opus/USER.DAT", source);
  writeFile(dir / "simplex/USERLIST.BBS", oldList);
  const ProcessOptions options = interruptedAfterUser1000(signal);

  const ProcessResult result = runMigral(options);

  ASSERT_TRUE(endedBy(result, signal));
  const long long written = recordsOnTheInterruptLine(result.error, "simplex\\USERLIST.BBS");
  ASSERT_GE(written, 0) << result.error;
  // Every progress line shown stands for a record already handed to the file system; the
  // record the interrupt came after may not have its line yet.
  const std::size_t reported = progressLinesShown(result.output);
  ASSERT_GE(reported, 1000u);
  ASSERT_LT(written, userCount);
  const auto records = static_cast<std::size_t>(written);
  ASSERT_GE(records, reported);
  ASSERT_LE(records, reported + 1);
  const std::string list = readFile(dir / "simplex/USERLIST.BBS");
  ASSERT_EQ(list.size(), oldList.size());
  for (std::size_t index = 0; index < records; ++index) {
    ASSERT_EQ(list.substr(index * recordSize, recordSize),
              simplexRecord(convertedUser(users[index])))
        << "record " << index + 1;
  }
  EXPECT_TRUE(list.substr(records * recordSize) == oldList.substr(records * recordSize))
      << "a record after the last one counted was changed";
}

INSTANTIATE_TEST_SUITE_P(EverySignal, InterruptedRun, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         nameOfTheSignal);

// Whether a file holds room on its medium past its end: more blocks than its length takes.
bool holdsRoomPastItsEnd(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    return false;
  }
  const auto block = static_cast<std::uintmax_t>(status.st_blksize);
  const auto whole = (static_cast<std::uintmax_t>(status.st_size) + block - 1) / block * block;
  return static_cast<std::uintmax_t>(status.st_blocks) * 512 > whole;
}

// Whether the folder's file system keeps room reserved past a file's end, and counts it among the
// file's blocks, as ext4, XFS, Btrfs and tmpfs do: a probe gets a mebibyte past its end. Where it
// does not, no run can leave room there to give back.
bool keepsRoomPastAnEnd(const fs::path& folder) {
#ifdef __linux__
  const fs::path probe = folder / "probe";
  const int descriptor = ::open(probe.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    return false;
  }
  constexpr off_t probeRoom = 1 << 20;
  const bool kept =
      ::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, probeRoom) == 0 && holdsRoomPastItsEnd(probe);
  ::close(descriptor);
  fs::remove(probe);
  return kept;
#else
  static_cast<void>(folder);
  return false;
#endif
}

// Room reserved for the records a run did not write is given back by the end of an interrupt, as
// by every other end: a new list of 200,000 users has 30 MB reserved when the signal comes.
class InterruptedNewList : public LongRun, public ::testing::WithParamInterface<int> {};

TEST_P(InterruptedNewList, KeepsNoRoomPastTheRecordsWritten) {
  const int signal = GetParam();
  if (signal != SIGINT) {
    MIGRAL_SKIP_ON_WINDOWS_BUILD("wine ends itself on SIGTERM and SIGHUP");
  }
  writeFile(dir / "opus/USER.DAT", source);
  const ProcessOptions options = interruptedAfterUser1000(signal);

  const ProcessResult result = runMigral(options);

  ASSERT_TRUE(endedBy(result, signal));
  const long long written = recordsOnTheInterruptLine(result.error, "simplex\\USERLIST.BBS");
  ASSERT_GE(written, 1000) << result.error;
  ASSERT_LT(written, userCount);
  const fs::path list = dir / "simplex/USERLIST.BBS";
  EXPECT_EQ(fs::file_size(list), static_cast<std::uintmax_t>(written) * recordSize);
  EXPECT_FALSE(holdsRoomPastItsEnd(list)) << "the room reserved for the other users was kept";
}

INSTANTIATE_TEST_SUITE_P(EverySignal, InterruptedNewList,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP), nameOfTheSignal);

// A run killed outright leaves its reservation behind; the next run that ends well on that list
// gives it back, though it writes only a few records of it.
TEST_F(LongRun, ALaterRunGivesBackTheRoomAKilledRunLeft) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("wine does not let a POSIX parent kill the Windows program alone");
  writeFile(dir / "opus/USER.DAT", source);
  ASSERT_EQ(runMigral(interruptedAfterUser1000(SIGKILL)).signal, SIGKILL);
  const fs::path list = dir / "simplex/USERLIST.BBS";
  const bool roomPastAnEndIsKept = keepsRoomPastAnEnd(dir.path());
  if (roomPastAnEndIsKept) {
    ASSERT_TRUE(holdsRoomPastItsEnd(list)) << "the killed run left no room to give back";
  }
  const std::string leftByTheKill = readFile(list);

  const auto few = threeUsers();
  writeFile(dir / "opus/FEW.DAT", opusFile(few));
  const ProcessResult later = run("opus/FEW.DAT", "simplex");

  EXPECT_EQ(later.exitStatus, 0) << later.error;
  EXPECT_FALSE(holdsRoomPastItsEnd(list));
  EXPECT_TRUE(readFile(list) == simplexFile(few) + leftByTheKill.substr(simplexFile(few).size()))
      << "the list";
  if (!roomPastAnEndIsKept) {
    GTEST_SKIP() << "the test folder's file system keeps no room past a file's end, so the "
                    "killed run left none and its give-back cannot be seen; the list's content "
                    "was checked";
  }
}

// Started with hang-ups ignored, as nohup starts it, the program keeps them ignored.
TEST_F(LongRun, AHangUpThatWasIgnoredAtTheStartStaysIgnored) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a hang-up reaches the program as SIGHUP");
  writeFile(dir / "opus/USER.DAT", source);
  ProcessOptions options = interruptedAfterUser1000(SIGHUP);
  options.ignoredSignals = {SIGHUP};

  const ProcessResult result = runMigral(options);

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(progressLinesShown(result.output), static_cast<std::size_t>(userCount));
  EXPECT_TRUE(readFile(dir / "simplex/USERLIST.BBS") == simplexFile(users)) << "the list";
}

}  // namespace
}  // namespace migral::testing
