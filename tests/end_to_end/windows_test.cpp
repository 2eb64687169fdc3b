// What only a Windows build of the program can show, started as a process (under wine on a POSIX
// test machine): the read-only attribute as Windows' own attrib sets it, names with a drive letter,
// a directory reply that ends in a backslash, the code page of each source of a name, the names
// Windows keeps for its devices, and the console window that a program has to itself.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;

// The cases here are about names and attributes; two users show that the whole file converts.
const OpusUser firstUser{.userName = "SYSOP", .copyText1 = "HOME BOARD", .levelCode = 100};
const OpusUser secondUser{
    .userName = "GUEST", .levelCode = 10, .flagWord = 0x0101, .unusedFill = 'u'};

const std::string sourceBytes = opusSlot(firstUser) + opusSlot(secondUser);
const std::string listBytes =
    simplexRecord(convertedUser(firstUser)) + simplexRecord(convertedUser(secondUser));

// The name under which a Windows program reaches a file of this machine: wine shows the root of
// the POSIX file system as drive Z.
std::string driveName(const fs::path& path) {
  std::string name = "Z:" + fs::absolute(path).string();
  for (char& character : name) {
    if (character == '/') {
      character = '\\';
    }
  }
  return name;
}

// The words in front of the program in its command (wine, say) start Windows' own tools as well.
std::string windowsTool(std::string_view tool) {
  std::vector<std::string> words = migralCommand();
  words.pop_back();
  std::string command;
  for (const std::string& word : words) {
    command += "'" + word + "' ";
  }
  return command + std::string(tool);
}

// Sets the read-only attribute with Windows' attrib and gives what attrib then lists for the file.
// attrib ends with status 0 even for a name it cannot find, so only the listing tells.
std::string setReadOnlyAttribute(const fs::path& path) {
  const std::string name = "'" + driveName(path) + "'";
  const std::string command = windowsTool("attrib") + " +r " + name + " </dev/null && " +
                              windowsTool("attrib") + " " + name + " </dev/null";
  std::string listing;
  if (FILE* pipe = popen(command.c_str(), "r"); pipe != nullptr) {
    char buffer[512];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      listing.append(buffer, got);
    }
    pclose(pipe);
  }
  return listing;
}

// attrib lists the attribute letters in front of the name.
bool listsReadOnly(std::string_view listing, const fs::path& path) {
  const std::size_t name = listing.find(driveName(path));
  return name != std::string_view::npos &&
         listing.substr(0, name).find('R') != std::string_view::npos;
}

class WindowsBuild : public ::testing::Test {
 protected:
  WindowsBuild() {
    fs::create_directory(dir / "opus");
    fs::create_directory(dir / "simplex");
    writeFile(dir / "opus/USER.DAT", sourceBytes);
  }

  ProcessResult run(std::string_view sourceReply, std::string_view targetReply) {
    ProcessOptions options;
    options.input = std::string(sourceReply) + "\r\n" + std::string(targetReply) + "\r\n";
    options.workingDirectory = dir.path();
    ProcessResult result = runMigral(options);
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  TempDir dir;
};

// Names show in fields of 32 characters at least.
std::string shown(std::string_view name) {
  std::string field(name);
  if (field.size() < 32) {
    field.resize(32, ' ');
  }
  return field;
}

// The two lines that show the names in use, each ended by the line after it.
std::string namesShown(std::string_view sourceName, std::string_view targetName) {
  return "\r\n Processing  OPUS: " + shown(sourceName) +
         "\r\n Creating SIMPLEX: " + shown(targetName) + "\r\n";
}

TEST_F(WindowsBuild, AListWithTheReadOnlyAttributeIsReportedAtTheFirstWriteAndStaysUnchanged) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the read-only attribute is set with Windows' attrib");
  const fs::path list = dir / "simplex/USERLIST.BBS";
  writeFile(list, "read-only list");
  const std::string listing = setReadOnlyAttribute(list);
  ASSERT_TRUE(listsReadOnly(listing, list)) << listing;

  const ProcessResult result = run("opus\\USER.DAT", "simplex");

  EXPECT_EQ(result.error, "\r\nrun-time error F6421: WRITE(simplex\\USERLIST.BBS)\r\n\r\n");
  // The open succeeded, read-only; nothing was converted, so no progress line follows.
  EXPECT_TRUE(result.output.ends_with(namesShown("opus\\USER.DAT", "simplex\\USERLIST.BBS")))
      << result.output;
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(readFile(list), "read-only list");
}

// A list opened read-only is not written, so it is not flushed either: Windows refuses to flush a
// handle that may not write, and the run has nothing to put on the disk.
TEST_F(WindowsBuild, AListWithTheReadOnlyAttributeAndNoUserToConvertEndsWithStatusZero) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the read-only attribute is set with Windows' attrib");
  writeFile(dir / "opus/EMPTY.DAT", "");
  const fs::path list = dir / "simplex/USERLIST.BBS";
  writeFile(list, "read-only list");
  const std::string listing = setReadOnlyAttribute(list);
  ASSERT_TRUE(listsReadOnly(listing, list)) << listing;

  const ProcessResult result = run("opus\\EMPTY.DAT", "simplex");

  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(list), "read-only list");
}

TEST_F(WindowsBuild, ASourceWithTheReadOnlyAttributeIsReadNormally) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the read-only attribute is set with Windows' attrib");
  const fs::path source = dir / "opus/USER.DAT";
  const std::string listing = setReadOnlyAttribute(source);
  ASSERT_TRUE(listsReadOnly(listing, source)) << listing;

  const ProcessResult result = run("opus\\USER.DAT", "simplex");

  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), listBytes);
  EXPECT_EQ(readFile(source), sourceBytes);
}

TEST_F(WindowsBuild, ConvertsWithNamesThatBeginWithADriveLetter) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("drive letters are Windows names");
  const std::string source = driveName(dir / "opus/USER.DAT");
  const std::string target = driveName(dir / "simplex");
  std::string lowerCaseSource = source;
  lowerCaseSource[0] = 'z';
  struct Case {
    std::string sourceReply;
    std::string targetReply;
    std::string targetName;
    fs::path list;
  };
  const Case cases[] = {
      {source, "simplex", "simplex\\USERLIST.BBS", dir / "simplex/USERLIST.BBS"},
      {"opus\\USER.DAT", target, target + "\\USERLIST.BBS", dir / "simplex/USERLIST.BBS"},
      {lowerCaseSource, "", "USERLIST.BBS", dir / "USERLIST.BBS"},
  };
  for (const Case& names : cases) {
    const ProcessResult result = run(names.sourceReply, names.targetReply);

    EXPECT_NE(result.output.find(namesShown(names.sourceReply, names.targetName)),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.error, "") << names.sourceReply;
    EXPECT_EQ(result.exitStatus, 0) << names.sourceReply;
    EXPECT_EQ(readFile(names.list), listBytes) << names.sourceReply;
    EXPECT_EQ(readFile(dir / "opus/USER.DAT"), sourceBytes);
    fs::remove(names.list);
  }
}

TEST_F(WindowsBuild, ADirectoryReplyEndingInABackslashGivesTwoBackslashesAndWorks) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("drive letters are Windows names");
  const std::string source = driveName(dir / "opus/USER.DAT");
  const std::string directory = driveName(dir / "simplex") + "\\";

  const ProcessResult result = run(source, directory);

  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.output.find(namesShown(source, directory + "\\USERLIST.BBS")), std::string::npos)
      << result.output;
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), listBytes);
}

// Wine reads the Unix names of files, its command line and the keys of a terminal in the locale's
// character set.
const std::vector<std::string> utf8Locale = {"LC_ALL=C.UTF-8"};

// Wine gives a program started on a terminal a console there, which reads keys as a Windows console
// does: Enter is CR, so the terminal's own turning of CR into LF is switched off first. Started
// so, the program is the only process of its console, as when started from Explorer.
std::vector<std::string> onWineConsole(std::string_view shellCommand,
                                       const std::vector<std::string>& command) {
  std::vector<std::string> words = {"sh", "-c", "stty -icrnl && " + std::string(shellCommand),
                                    "sh"};
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

// What the console shows: wine's console draws on the terminal with escape sequences, of which
// the cursor's moves to the right stand for blanks.
std::string screenText(std::string_view drawn) {
  std::string text;
  for (std::size_t at = 0; at < drawn.size();) {
    if (drawn[at] != '\x1b' || at + 1 == drawn.size()) {
      text += drawn[at++];
    } else if (drawn[at + 1] == ']') {
      const std::size_t bell = drawn.find('\a', at);
      at = bell == std::string_view::npos ? drawn.size() : bell + 1;
    } else if (drawn[at + 1] == '[') {
      std::size_t end = at + 2;
      while (end < drawn.size() && std::isalpha(static_cast<unsigned char>(drawn[end])) == 0) {
        ++end;
      }
      const std::string parameters(drawn.substr(at + 2, end - at - 2));
      if (end < drawn.size() && drawn[end] == 'C') {
        text.append(parameters.empty() ? 1 : std::stoul(parameters), ' ');
      }
      at = end + 1;
    } else {
      at += 2;
    }
  }
  return text;
}

// The console's input code page is the one chcp sets; a name typed in it opens the file of that
// name, whatever the code page. Started by cmd, the program shares its console.
TEST_F(WindowsBuild, ANameTypedAtTheConsoleIsReadInTheConsolesCodePage) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the console's code page is Windows'");
  writeFile(dir / "opus/M\u00fcller.DAT", sourceBytes);
  std::vector<std::string> wine = migralCommand();
  const std::string program = driveName(wine.back());
  wine.pop_back();
  for (const char* codePage : {"437", "850", "1252", "65001"}) {
    SCOPED_TRACE(codePage);
    fs::remove(dir / "simplex/USERLIST.BBS");
    std::vector<std::string> command = wine;
    command.insert(command.end(),
                   {"cmd", "/c", "chcp " + std::string(codePage) + " >nul & " + program});
    Terminal terminal({.command = onWineConsole("exec \"$@\"", command),
                       .workingDirectory = dir.path(),
                       .environment = utf8Locale});
    ASSERT_TRUE(terminal.waitFor("filespec:")) << terminal.output();
    terminal.type("opus\\M\u00fcller.DAT\r");
    ASSERT_TRUE(terminal.waitFor("PATHspec:")) << terminal.output();
    terminal.type("simplex\r");
    const TerminalResult result = terminal.finish();

    EXPECT_EQ(result.end.exitStatus, 0) << screenText(result.output);
    const fs::path list = dir / "simplex/USERLIST.BBS";
    EXPECT_TRUE(fs::exists(list) && readFile(list) == listBytes) << "the list";
  }
}

// "Did you mean:" lists the folder with the wide calls, compares the names letter by letter, and
// offers only a name that the console's code page can show, so that it can be typed back there.
TEST_F(WindowsBuild, TheNearestNameIsOneTheConsolesCodePageCanShow) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the console's code page is Windows'");
  writeFile(dir / "opus/M\u00fcller.DAT", sourceBytes);
  writeFile(dir / "opus/NAME\u4e2d.DAT", sourceBytes);
  std::vector<std::string> wine = migralCommand();
  const std::string program = driveName(wine.back());
  wine.pop_back();
  struct Case {
    const char* codePage;
    std::string typed;
    std::string meant;  // empty: none
  };
  const Case cases[] = {
      {"850", "opus\\M\u00fcler.DAT", "opus\\M\u00fcller.DAT"},
      {"65001", "opus\\M\u00fcler.DAT", "opus\\M\u00fcller.DAT"},
      // Code page 850 has no character for U+4E2D, the last letter of the name.
      {"850", "opus\\NAMEX.DAT", ""},
      {"65001", "opus\\NAMEX.DAT", "opus\\NAME\u4e2d.DAT"},
      {"850", "opsu\\M\u00fcler.DAT", "opus\\M\u00fcller.DAT"},
  };
  for (const Case& typo : cases) {
    SCOPED_TRACE(std::string(typo.codePage) + " " + typo.typed);
    std::vector<std::string> command = wine;
    command.insert(command.end(),
                   {"cmd", "/c", "chcp " + std::string(typo.codePage) + " >nul & " + program});
    Terminal terminal({.command = onWineConsole("exec \"$@\"", command),
                       .workingDirectory = dir.path(),
                       .environment = utf8Locale});
    ASSERT_TRUE(terminal.waitFor("filespec:")) << terminal.output();
    terminal.type(typo.typed + "\r");
    ASSERT_TRUE(terminal.waitFor("PATHspec:")) << terminal.output();
    terminal.type("simplex\r");
    const TerminalResult result = terminal.finish();

    const std::string screen = screenText(result.output);
    EXPECT_EQ(result.end.exitStatus, 2) << screen;
    EXPECT_NE(screen.find("Run me again and get it right this time!"), std::string::npos) << screen;
    const std::size_t meant = screen.find("Did you mean:");
    if (typo.meant.empty()) {
      EXPECT_EQ(meant, std::string::npos) << screen;
    } else {
      EXPECT_NE(screen.find("Did you mean:    " + typo.meant), std::string::npos) << screen;
    }
  }
}

// Replies from a pipe or a file are read in the OEM code page, as DOS read its names: 81 is the
// u with diaeresis of code page 437.
TEST_F(WindowsBuild, ANameFromAPipeIsReadInTheOemCodePage) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the OEM code page is Windows'");
  writeFile(dir / "opus/M\u00fcller.DAT", sourceBytes);
  ProcessOptions options{.input = "opus\\M\x81ller.DAT\r\nsimplex\r\n",
                         .inputKind = InputKind::pipe,
                         .workingDirectory = dir.path(),
                         .environment = utf8Locale};

  const ProcessResult result = runMigral(options);

  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.output.find(namesShown("opus\\M\x81ller.DAT", "simplex\\USERLIST.BBS")),
            std::string::npos)
      << "the name shows as it came";
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), listBytes);
}

// The arguments come from the wide command line, in UTF-8: an argument holds every character,
// those the ANSI code page lacks too. A refused one shows so on standard error.
TEST_F(WindowsBuild, TheArgumentsAreTakenFromTheWideCommandLineInUtf8) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the wide command line is Windows'");
  const std::string argument = "--\u03a9\u00e9\u4e2d";
  const ProcessResult result = runMigral({.extraArguments = {argument}, .environment = utf8Locale});

  EXPECT_EQ(result.exitStatus, 64);
  EXPECT_EQ(result.error,
            "migral: unknown argument '" + argument + "'; 'migral --help' shows the usage\r\n");
}

// An operand comes from the wide command line, so that it names any file the system holds, with
// characters that no code page of the console or of ANSI has; it shows in UTF-8.
TEST_F(WindowsBuild, AnOperandNamesAnyFileTheSystemHolds) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the wide command line is Windows'");
  const std::string source = "opus\\M\u00fcller \u4e2d\u6587.DAT";
  writeFile(dir / "opus/M\u00fcller \u4e2d\u6587.DAT", sourceBytes);

  const ProcessResult result = runMigral({.workingDirectory = dir.path(),
                                          .extraArguments = {source, "simplex"},
                                          .environment = utf8Locale});

  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.output.find(namesShown(source, "simplex\\USERLIST.BBS")), std::string::npos)
      << result.output;
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), listBytes);
}

// A part of a name is at most 255 UTF-16 units long on the file systems of Windows; a longer one
// is an invalid name (F6412), as it is on a POSIX host, and never a folder that is not there, as
// wine would give it. The count is of UTF-16 units: a character beyond the 16-bit ones takes two.
TEST_F(WindowsBuild, ANamePartLongerThanWindowsTakesIsAnInvalidName) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the names of Windows are counted in UTF-16 units");
  std::string clefs;
  for (int clef = 0; clef < 128; ++clef) {
    clefs += "\U0001D11E";
  }
  for (const std::string& folder : {"C:\\" + std::string(300, 'L'), clefs}) {
    const ProcessResult result = runMigral({.workingDirectory = dir.path(),
                                            .extraArguments = {"opus\\USER.DAT", folder},
                                            .environment = utf8Locale});

    EXPECT_EQ(result.error, "\r\nrun-time error F6412: OPEN(" + folder + "\\USERLIST.BBS)\r\n\r\n");
    EXPECT_EQ(result.exitStatus, 1);
  }
}

// Windows keeps these names for devices in every folder; opening one opens a serial port, a
// printer or the console. They are present, and never opened: the report shows the name as a
// device name shows.
TEST_F(WindowsBuild, TheNamesWindowsKeepsForDevicesAreNeverOpened) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("these are the device names of Windows");
  struct Device {
    std::string reply;
    std::string shown;
  };
  // In the OEM code page 437, FD is a superscript two.
  const Device devices[] = {
      {"COM2", "COM2"},
      {"com9.dat", "com9"},
      {"LPT2", "LPT2"},
      {"Lpt9.TXT", "Lpt9"},
      {"COM0", "COM0"},
      {"LPT0.", "LPT0"},
      {"COM\xfd", "COM\xfd"},
      {"LPT\xfd.DAT", "LPT\xfd"},
      {"CONIN$", "CONIN$"},
      {"CONOUT$", "CONOUT$"},
      {"conout$.log", "conout$"},
      {"COM2.", "COM2"},
      {"COM3 ", "COM3"},
      {"COM4  .DAT", "COM4  "},
      {"COM5:", "COM5:"},
      {"opus\\COM2.DAT", "opus\\COM2"},
      {"opus\\CONOUT$", "opus\\CONOUT$"},
      {"opus\\NUL.DAT", "opus\\NUL"},
      {"opus\\AUX", "opus\\AUX"},
  };
  for (const Device& device : devices) {
    SCOPED_TRACE(device.reply);
    const ProcessResult result = run(device.reply, "simplex");

    EXPECT_EQ(result.error, "\r\nrun-time error F6202: OPEN(" + device.shown + ")\r\n\r\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.output.find(" Processing  OPUS: "), std::string::npos)
        << "the existence test said no";
  }
  EXPECT_FALSE(fs::exists(dir / "simplex/USERLIST.BBS"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
      << "a file was made";
}

// Started from Explorer, the program has its console window to itself, and the window would close
// with the program. It asks for Enter after its last line or its failure report, and the window
// stays until then; an interrupt closes it at once. Wine, started from a terminal, gives the
// program a console of its own there, as Explorer does.
class WindowsBuildInAWindowOfItsOwn : public WindowsBuild {
 protected:
  void SetUp() override {
    MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("a console window of its own is Windows'");
    terminal.emplace(TerminalOptions{.command = onWineConsole("exec \"$@\"", migralCommand()),
                                     .workingDirectory = dir.path(),
                                     .environment = utf8Locale});
  }

  // Types the replies at the prompts; true once the program asks for Enter.
  bool answerAndWaitForThePrompt(std::string_view source, std::string_view target) {
    return terminal->waitFor("filespec:") && (terminal->type(std::string(source) + "\r"), true) &&
           terminal->waitFor("PATHspec:") && (terminal->type(std::string(target) + "\r"), true) &&
           terminal->waitFor(closingPrompt);
  }

  // The program is still there, a while after it asked.
  bool stillWaits() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return !terminal->ended();
  }

  static constexpr std::string_view closingPrompt = "Press Enter to close this window.";
  std::optional<Terminal> terminal;
};

TEST_F(WindowsBuildInAWindowOfItsOwn, StaysAfterTheLastLineUntilEnter) {
  ASSERT_TRUE(answerAndWaitForThePrompt("opus\\USER.DAT", "simplex")) << terminal->output();
  EXPECT_TRUE(stillWaits());
  terminal->type("\r");
  const TerminalResult result = terminal->finish();

  EXPECT_EQ(result.end.exitStatus, 0);
  const std::string shown = screenText(result.output);
  EXPECT_NE(shown.find("GUEST"), std::string::npos) << shown;
  EXPECT_LT(shown.find("GUEST"), shown.find(closingPrompt)) << shown;
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), listBytes);
}

TEST_F(WindowsBuildInAWindowOfItsOwn, StaysAfterAFailureReportUntilEnter) {
  ASSERT_TRUE(answerAndWaitForThePrompt("opus\\USER.DAT", "NODIR")) << terminal->output();
  EXPECT_TRUE(stillWaits());
  terminal->type("\r");
  const TerminalResult result = terminal->finish();

  EXPECT_EQ(result.end.exitStatus, 1);
  EXPECT_EQ(result.error, "\r\nrun-time error F6416: OPEN(NODIR\\USERLIST.BBS)\r\n\r\n");
}

TEST_F(WindowsBuildInAWindowOfItsOwn, ClosesAtOnceOnAnInterruptWithTheProgramsStatus) {
  ASSERT_TRUE(answerAndWaitForThePrompt("opus\\NOPE.DAT", "simplex")) << terminal->output();
  terminal->type("\x03");  // Ctrl-C
  const TerminalResult result = terminal->finish();

  EXPECT_FALSE(result.end.timedOut);
  EXPECT_EQ(result.end.exitStatus, 2) << "the status of the run, which had ended";
  EXPECT_EQ(result.error, "") << "no interrupt line: the run had ended";
}

// With its replies from a file, the program is run by something other than a person at the
// window: it never waits.
TEST_F(WindowsBuild, AProgramWhoseInputIsRedirectedNeverAsksForEnter) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("a console window of its own is Windows'");
  writeFile(dir / "replies", "opus\\USER.DAT\r\nsimplex\r\n");
  const TerminalResult result =
      runOnTerminal({.command = onWineConsole("exec \"$@\" <replies", migralCommand()),
                     .workingDirectory = dir.path(),
                     .timeout = std::chrono::seconds(30),
                     .environment = utf8Locale},
                    "");

  EXPECT_FALSE(result.end.timedOut);
  EXPECT_EQ(result.end.exitStatus, 0);
  EXPECT_EQ(screenText(result.output).find("Press Enter"), std::string::npos);
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), listBytes);
}

}  // namespace
}  // namespace migral::testing
