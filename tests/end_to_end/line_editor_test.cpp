// The line editor on a real pseudo-terminal, as an operator types at it: the keys that edit a
// name, Tab completing one, the bytes of a name as typed, what the screen shows, the terminal's
// modes after every kind of end, and the plain read where no editor can work.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/screen.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::string_view sourcePrompt = " Enter complete OPUS User filespec: ";
constexpr std::string_view directoryPrompt = " Enter SIMPLEX User PATHspec: ";

const std::vector<std::string> utf8Terminal = {"TERM=xterm", "LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"};
const std::vector<std::string> cTerminal = {"TERM=xterm", "LC_ALL", "LC_CTYPE", "LANG=C"};

const std::vector<OpusUser> users = {{.userName = "SAM SYSOP", .levelCode = 255}};

// The modes of the terminal as stty prints them, before and after the command, on lines of
// their own: the command runs between them in a shell, as from a login, which an interrupt of
// the command does not end.
std::vector<std::string> betweenModes(const std::vector<std::string>& command) {
  std::vector<std::string> words = {"/bin/sh", "-c", "trap : INT; stty -g; \"$@\"; stty -g", "sh"};
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

// Whether the terminal's modes at the end, which stty prints last, are those it printed first,
// each ended by LF alone (the terminal's output processing is off). After an interrupt the
// program's open line gets no line end, so the modes follow it on its line.
::testing::AssertionResult sameModesAfter(const std::string& output) {
  const std::string before = output.substr(0, output.find('\n') + 1);
  if (before.size() < 2 || !output.ends_with(before) || output.size() == before.size()) {
    return ::testing::AssertionFailure() << "modes at the start and end differ:\n" << output;
  }
  return ::testing::AssertionSuccess();
}

class LineEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    MIGRAL_SKIP_ON_WINDOWS_BUILD("the line editor is that of a POSIX terminal");
    for (const char* const folder : {"opus", "simplex", "my folder", "~", "home"}) {
      fs::create_directory(dir / folder);
    }
    for (const char* const file : {"opus/USER.DAT", "my folder/USER.DAT", "~/USER.DAT"}) {
      writeFile(dir / file, opusFile(users));
    }
    // Were "~" the home folder, "~/us" would complete to this.
    writeFile(dir / "home/usual.dat", opusFile(users));
  }

  // The program with each line of keys typed once its prompt is on the screen.
  TerminalResult type(const std::vector<std::string>& lines,
                      const std::vector<std::string>& environment = utf8Terminal,
                      std::vector<std::string> command = {}) {
    std::vector<std::string> fullEnvironment = environment;
    fullEnvironment.push_back("HOME=" + (dir / "home").string());
    Terminal terminal({.command = command.empty() ? migralCommand() : command,
                       .workingDirectory = dir.path(),
                       .environment = fullEnvironment});
    const std::string_view prompts[] = {sourcePrompt, directoryPrompt};
    for (std::size_t index = 0; index < lines.size(); ++index) {
      EXPECT_TRUE(terminal.waitFor(prompts[index])) << terminal.output();
      terminal.type(lines[index]);
    }
    TerminalResult result = terminal.finish();
    EXPECT_FALSE(result.end.timedOut);
    return result;
  }

  TempDir dir;
};

// The screen has no line the prompt was drawn over, and shows each prompt with its reply.
void expectScreenWith(const TerminalResult& result, const std::vector<std::string>& lines) {
  const Screen screen = screenOf(result.output);
  EXPECT_TRUE(screen.unknown.empty()) << screen.unknown.front();
  for (std::string line : lines) {
    line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_NE(std::find(screen.lines.begin(), screen.lines.end(), line), screen.lines.end())
        << line << "\nin:\n"
        << result.output;
  }
}

struct EditedName {
  const char* name;
  std::string keys;
  std::string reply;
};

void PrintTo(const EditedName& edited, std::ostream* stream) {
  *stream << edited.name;
}

class EditingKeys : public LineEditor, public ::testing::WithParamInterface<EditedName> {};

TEST_P(EditingKeys, GiveTheReplyAsEdited) {
  const EditedName& edited = GetParam();

  const TerminalResult result = type({edited.keys + "\n", "simplex\n"});

  EXPECT_EQ(result.end.exitStatus, 0) << result.output << result.error;
  EXPECT_NE(result.output.find("\r\n" + processingLine(edited.reply) + "\r\n"), std::string::npos)
      << result.output;
  expectScreenWith(
      result, {std::string(sourcePrompt) + edited.reply, std::string(directoryPrompt) + "simplex",
               processingLine(edited.reply)});
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), simplexFile(users));
}

const std::string left = "\x1b[D";
const std::string right = "\x1b[C";
const std::string home = "\x1b[H";
const std::string end = "\x1b[F";
const std::string backspace = "\x7f";

INSTANTIATE_TEST_SUITE_P(
    Keys, EditingKeys,
    ::testing::Values(
        EditedName{"LeftInsertsInsideTheName", "opus/USER.DT" + left + "A", "opus/USER.DAT"},
        EditedName{"RightAndBackspaceInsideTheName",
                   "opuss/USER.DAT\x01" + right + right + right + right + right + backspace,
                   "opus/USER.DAT"},
        EditedName{"HomeAndEnd", "pus/USER.D" + home + "o" + end + "AT", "opus/USER.DAT"},
        EditedName{"CtrlAAndCtrlE", "USER.DA\x01opus/\x05T", "opus/USER.DAT"},
        EditedName{"CtrlUThrowsTheLineAway", "simplex/NOTHING\x15opus/USER.DAT", "opus/USER.DAT"},
        EditedName{"TabCompletesAFileIgnoringCase", "opus/us\t", "opus/USER.DAT"},
        EditedName{"TabCompletesAFolderWithABlankWithItsSeparator", "my\tus\t",
                   "my folder/USER.DAT"},
        EditedName{"TabCompletesAfterABackslash", "opus\\us\t", "opus\\USER.DAT"},
        EditedName{"TabCompletesAFolderThenAFile", "op\tus\t", "opus/USER.DAT"},
        EditedName{"TildeIsAFolderOfThatName", "~/us\t", "~/USER.DAT"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(LineEditor, TypedBytesReachTheReplyUnchanged) {
  struct Case {
    std::string name;  // as typed, and as the file is named
    std::vector<std::string> environment;
    // How the prompt's line shows it as typed: a letter as itself in a UTF-8 locale (every
    // system of today has C.UTF-8, and a static program finds it too), else by its code.
    std::vector<std::string> onTheScreen;
    std::size_t completedFrom;  // the bytes typed before Tab: "opus/M" and the next character
  };
  const Case cases[] = {
      {"opus/Müller.DAT", utf8Terminal, {"opus/Müller.DAT"s}, 8},
      // In a single-byte locale the editor shows a byte it cannot name by its code.
      {"opus/M\xfcller.DAT", cTerminal, {"opus/M\\U+DCFCller.DAT"s}, 7},
  };
  for (const Case& typed : cases) {
    writeFile(dir / typed.name, opusFile(users));

    const TerminalResult result = type({typed.name + "\n", "simplex\n"}, typed.environment);

    EXPECT_EQ(result.end.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find(processingLine(typed.name)), std::string::npos) << result.output;
    const Screen screen = screenOf(result.output);
    EXPECT_TRUE(std::any_of(typed.onTheScreen.begin(), typed.onTheScreen.end(),
                            [&screen](const std::string& shown) {
                              return std::find(screen.lines.begin(), screen.lines.end(),
                                               std::string(sourcePrompt) + shown) !=
                                     screen.lines.end();
                            }))
        << result.output;
    // Completed, a name beyond ASCII keeps its bytes too.
    const TerminalResult completed =
        type({typed.name.substr(0, typed.completedFrom) + "\t\n", "simplex\n"}, typed.environment);
    EXPECT_NE(completed.output.find(processingLine(typed.name)), std::string::npos)
        << completed.output;
  }
}

TEST_F(LineEditor, SeveralFittingNamesAreListedBelowTheLineAndThePromptDrawnAgain) {
  writeFile(dir / "opus/USER.BAK", opusFile(users));

  const TerminalResult result = type({"opus/us\t\tDAT\n", "simplex\n"});

  EXPECT_EQ(result.end.exitStatus, 0) << result.output;
  expectScreenWith(result, {std::string(sourcePrompt) + "opus/USER.", "USER.BAK  USER.DAT",
                            std::string(sourcePrompt) + "opus/USER.DAT"});
}

// Ctrl-A moves to the start of the reply, behind the prompt, also from a line that the terminal
// wraps; typing there never writes over the prompt.
TEST_F(LineEditor, CtrlAInALongLineStopsBehindThePrompt) {
  const std::string longName = "opus/" + std::string(100, 'x');

  const TerminalResult result = type({longName + "\x01" + "X\n", "simplex\n"});

  EXPECT_EQ(result.end.exitStatus, 2);
  const std::string reply = "X" + longName;
  const std::size_t firstLine = 80 - sourcePrompt.size();
  expectScreenWith(
      result, {std::string(sourcePrompt) + reply.substr(0, firstLine), reply.substr(firstLine)});
  EXPECT_NE(result.output.find(" I couldn't find: " + reply), std::string::npos) << result.output;
}

TEST_F(LineEditor, CtrlDOnAnEmptyLineEndsTheInput) {
  const TerminalResult result = type({"\x04"});

  EXPECT_EQ(result.error, "\r\nrun-time error F6501: READ(CON)\r\n\r\n");
  EXPECT_EQ(result.end.exitStatus, 1);
  // The editor shows the key, as a shell does; the end of the program ends the line.
  EXPECT_TRUE(result.output.ends_with(std::string(sourcePrompt.substr(1)) + "^D\r\n"))
      << result.output;
}

// The editor takes the line, not the console's 132-byte read: a terminal holds as long a reply
// as any input.
TEST_F(LineEditor, TakesRepliesUpToTheLongestOfAnyInput) {
  const std::string longest(4096, 'x');
  const TerminalResult taken = type({longest + "\n", "simplex\n"});
  EXPECT_EQ(taken.end.exitStatus, 2) << taken.error;
  EXPECT_NE(taken.output.find(" I couldn't find: " + longest + "\r\n"), std::string::npos);

  const TerminalResult refused = type({longest + "x\n"});
  EXPECT_EQ(refused.error, "\r\nrun-time error F6407: READ(CON)\r\n\r\n");
  EXPECT_EQ(refused.end.exitStatus, 1);
}

// What the editor adds to what the terminal is sent, for replies typed without editing keys:
// each reply as typed and one CR LF behind it, where the terminal's own echo showed them before.
// Each line still has exactly one line end.
TEST_F(LineEditor, SendsTheDialogueWithTheRepliesAndOneLineEndBehindEach) {
  const TerminalResult result = type({"opus/USER.DAT\n", "simplex\n"});

  std::string expected;
  expected += bannerAndSourceQuestion;
  expected += "opus/USER.DAT\r\n";
  expected += " Do NOT append \\USERLIST.BBS, I will do this for you.";
  expected += "\r\n I expect something as:  C:\\SIMPLEX {ENTER}.";
  expected += "\r\n Enter SIMPLEX User PATHspec: simplex\r\n";
  expected += "\r\n" + processingLine("opus/USER.DAT");
  expected += "\r\n Creating SIMPLEX: " + padded("simplex\\USERLIST.BBS");
  expected += "\r\n          1 SAM SYSOP                                   255";
  expected += "\r\n Converted 1 user into simplex/USERLIST.BBS, a new list.";
  expected += "\r\n";
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(result.end.exitStatus, 0);
}

TEST_F(LineEditor, GivesTheTerminalBackAsItFoundItAtEveryEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int exitStatus;
  };
  const Case cases[] = {
      {"converted", {"opus/USER.DAT\n", "simplex\n"}, 0},
      {"failure report", {"opus/USER.DAT\n", "nowhere\n"}, 1},
      {"end of input", {"\x04"}, 1},
  };
  for (const Case& ending : cases) {
    const TerminalResult result = type(ending.lines, utf8Terminal, betweenModes(migralCommand()));
    EXPECT_TRUE(sameModesAfter(result.output)) << ending.name;
    EXPECT_EQ(result.end.exitStatus, 0) << ending.name << ": the shell's own status";
  }
}

TEST_F(LineEditor, AnInterruptInTheMiddleOfALineGivesTheTerminalBackAndSaysSo) {
  std::vector<std::string> environment = utf8Terminal;
  environment.push_back("HOME=" + (dir / "home").string());
  Terminal terminal({.command = betweenModes(migralCommand()),
                     .workingDirectory = dir.path(),
                     .environment = environment});
  ASSERT_TRUE(terminal.waitFor(sourcePrompt)) << terminal.output();
  terminal.type("opus/US");
  ASSERT_TRUE(terminal.waitFor(std::string(sourcePrompt) + "opus/US")) << terminal.output();
  terminal.type("\x03");
  const TerminalResult result = terminal.finish();

  EXPECT_EQ(result.error, "\r\nmigral: interrupted; no file was changed\r\n");
  EXPECT_TRUE(sameModesAfter(result.output));
  EXPECT_TRUE(fs::is_empty(dir / "simplex"));
}

// A terminal that does not block gives EAGAIN while nothing is typed: the editor waits for the
// keys, as every read of the program does.
TEST_F(LineEditor, WaitsForKeysOnATerminalThatDoesNotBlock) {
  std::vector<std::string> environment = utf8Terminal;
  Terminal terminal({.command = migralCommand(),
                     .workingDirectory = dir.path(),
                     .environment = environment,
                     .nonBlocking = true});
  ASSERT_TRUE(terminal.waitFor(sourcePrompt)) << terminal.output();
  terminal.type("opus/USER.DAT\n");
  ASSERT_TRUE(terminal.waitFor(directoryPrompt)) << terminal.output();
  terminal.type("simplex\n");
  const TerminalResult result = terminal.finish();

  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.end.exitStatus, 0);
}

// The program as a job of a shell with job control, as a login shell runs it: once Ctrl-Z stops
// it, the rest of the script runs, and the script's fg continues it in the terminal's foreground.
// What the program writes is told apart from the shell's lines by the words the script echoes.
std::vector<std::string> asAJob(std::string_view afterTheStop,
                                std::string_view beforeTheProgram = "") {
  std::vector<std::string> words = {
      "/bin/sh", "-c",
      "set -m; " + std::string(beforeTheProgram) + " \"$@\"; " + std::string(afterTheStop), "sh"};
  const std::vector<std::string> program = migralCommand();
  words.insert(words.end(), program.begin(), program.end());
  return words;
}

class JobControl : public LineEditor {
 protected:
  void SetUp() override {
    LineEditor::SetUp();
    if (IsSkipped()) {
      return;
    }
    environment = utf8Terminal;
    environment.push_back("HOME=" + (dir / "home").string());
  }

  // The text at the end of the output from `from` on, once a line end follows it.
  std::string nextLine(Terminal& terminal, std::size_t from) {
    EXPECT_TRUE(terminal.waitFor("\n", from)) << terminal.output();
    const std::string& output = terminal.output();
    return output.substr(from, output.find('\n', from) - from);
  }

  // The rest of the dialogue once the source's reply is whole on the screen: Enter, and the
  // list's folder.
  TerminalResult finishTheDialogue(Terminal& terminal, std::size_t from) {
    terminal.type("\n");
    EXPECT_TRUE(terminal.waitFor(directoryPrompt, from)) << terminal.output();
    terminal.type("simplex\n");
    TerminalResult result = terminal.finish();
    EXPECT_FALSE(result.end.timedOut);
    return result;
  }

  std::vector<std::string> environment;
};

// Stopped at a prompt, the program gives the terminal back in the modes it found it in; continued,
// it takes the editor's modes again (keys are edited as they are typed, not at Enter) and draws
// the prompt and the line on a line of their own, the cursor where it was.
TEST_F(JobControl, CtrlZAtAPromptGivesTheTerminalBackAndFgDrawsTheLineAgain) {
  Terminal terminal({.command = asAJob("echo stopped; stty -g; fg >/dev/null", "stty -g;"),
                     .workingDirectory = dir.path(),
                     .environment = environment});
  ASSERT_TRUE(terminal.waitFor(sourcePrompt)) << terminal.output();
  const std::string modesAtTheStart = nextLine(terminal, 0);
  terminal.type("opus/USER.DT" + left);
  ASSERT_TRUE(terminal.waitFor(std::string(sourcePrompt) + "opus/USER.DT")) << terminal.output();

  terminal.type("\x1a");
  ASSERT_TRUE(terminal.waitFor("stopped\n")) << terminal.output();
  const std::size_t stopped = terminal.output().find("stopped\n") + 8;
  EXPECT_EQ(nextLine(terminal, stopped), modesAtTheStart);
  ASSERT_TRUE(terminal.waitFor(std::string(sourcePrompt) + "opus/USER.DT", stopped))
      << terminal.output();
  const std::size_t drawnAgain = terminal.output().size();
  terminal.type("A");
  ASSERT_TRUE(terminal.waitFor("AT", drawnAgain)) << terminal.output();
  const TerminalResult result = finishTheDialogue(terminal, drawnAgain);

  EXPECT_EQ(result.end.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find(processingLine("opus/USER.DAT")), std::string::npos)
      << result.output;
  expectScreenWith(result, {std::string(sourcePrompt) + "opus/USER.DAT"});
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), simplexFile(users));
}

// Continued in the background (bg), the program must not draw over the shell's lines, nor read
// the keys meant for the shell: it draws its line once it has the terminal again (fg).
TEST_F(JobControl, ContinuedInTheBackgroundWaitsForTheForegroundToDrawTheLine) {
  Terminal terminal(
      {.command =
           asAJob("echo stopped; bg >/dev/null; echo in the background; read shell; fg >/dev/null"),
       .workingDirectory = dir.path(),
       .environment = environment});
  ASSERT_TRUE(terminal.waitFor(sourcePrompt)) << terminal.output();
  terminal.type("opus/US");
  ASSERT_TRUE(terminal.waitFor(std::string(sourcePrompt) + "opus/US")) << terminal.output();

  terminal.type("\x1a");
  ASSERT_TRUE(terminal.waitFor("in the background\n")) << terminal.output();
  const std::size_t stopped = terminal.output().find("stopped\n");
  terminal.type("for the shell\n");
  ASSERT_TRUE(terminal.waitFor(std::string(sourcePrompt) + "opus/US", stopped))
      << terminal.output();
  const std::size_t drawnAgain = terminal.output().size();
  terminal.type("ER.DAT");
  ASSERT_TRUE(terminal.waitFor("ER.DAT", drawnAgain)) << terminal.output();
  const TerminalResult result = finishTheDialogue(terminal, drawnAgain);

  EXPECT_EQ(result.end.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find(processingLine("opus/USER.DAT")), std::string::npos)
      << result.output;
  const std::string afterTheStop = result.output.substr(stopped);
  std::size_t drawings = 0;
  for (std::size_t at = afterTheStop.find(sourcePrompt); at != std::string::npos;
       at = afterTheStop.find(sourcePrompt, at + 1)) {
    ++drawings;
  }
  EXPECT_EQ(drawings, 1U) << result.output;
  expectScreenWith(result, {std::string(sourcePrompt) + "opus/USER.DAT"});
}

// A program started with the suspend key ignored (by a shell that ignores it, say) keeps it
// ignored: Ctrl-Z changes nothing at the prompt, and the line goes on.
TEST_F(JobControl, ASuspendKeyIgnoredAtTheStartStaysIgnored) {
  Terminal terminal({.command = asAJob("echo status $?", "trap '' TSTP;"),
                     .workingDirectory = dir.path(),
                     .environment = environment});
  ASSERT_TRUE(terminal.waitFor(sourcePrompt)) << terminal.output();
  terminal.type("opus/US");
  ASSERT_TRUE(terminal.waitFor(std::string(sourcePrompt) + "opus/US")) << terminal.output();
  terminal.type(
      "\x1a"
      "ER.DAT");
  ASSERT_TRUE(terminal.waitFor("ER.DAT")) << terminal.output();
  const TerminalResult result = finishTheDialogue(terminal, 0);

  EXPECT_NE(result.output.find("status 0\n"), std::string::npos) << result.output;
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), simplexFile(users));
}

// After the questions the program leaves Ctrl-Z to the system, which stops it; fg goes on with
// the conversion, in the terminal's own modes, with no prompt drawn again. (The terminal throws
// away the lines it held unread at the key, as at Ctrl-C; the list has every record.)
TEST_F(JobControl, CtrlZDuringTheConversionStopsItAndFgGoesOnWithNothingChanged) {
  // More progress lines than the terminal holds unread: the conversion waits for the test to
  // read them, and is stopped while it waits.
  const std::vector<OpusUser> many = numberedUsers(5000);
  writeFile(dir / "opus/MANY.DAT", opusFile(many));
  Terminal terminal(
      {.command =
           asAJob("status=$?; echo; echo status $status; stty -g; fg >/dev/null", "stty -g;"),
       .workingDirectory = dir.path(),
       .environment = environment});
  ASSERT_TRUE(terminal.waitFor(sourcePrompt)) << terminal.output();
  const std::string modesAtTheStart = nextLine(terminal, 0);
  terminal.type("opus/MANY.DAT\n");
  ASSERT_TRUE(terminal.waitFor(directoryPrompt)) << terminal.output();
  terminal.type("simplex\n");
  ASSERT_TRUE(terminal.waitFor("\r\n          1 USER 1 ")) << terminal.output();
  terminal.press('\x1a');
  const std::string stopped = "\nstatus " + std::to_string(128 + SIGTSTP) + "\n";
  ASSERT_TRUE(terminal.waitFor(stopped)) << terminal.output().substr(0, 2000);
  const std::size_t stop = terminal.output().find(stopped) + stopped.size();
  EXPECT_EQ(nextLine(terminal, stop), modesAtTheStart);
  const TerminalResult result = terminal.finish();

  EXPECT_EQ(result.end.exitStatus, 0) << result.error;
  const std::string afterTheStop = result.output.substr(stop);
  EXPECT_EQ(afterTheStop.find(sourcePrompt), std::string::npos);
  EXPECT_EQ(afterTheStop.find(directoryPrompt), std::string::npos);
  EXPECT_TRUE(
      afterTheStop.ends_with("\r\n Converted 5000 users into simplex/USERLIST.BBS, a "
                             "new list.\r\n"))
      << afterTheStop.substr(0, 2000);
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), simplexFile(many));
}

// A window of a new size gets the line drawn again in place, and the names Tab lists fill the
// new width.
TEST_F(JobControl, ANewWindowSizeDrawsTheLineAgainAndTabListsNamesToTheNewWidth) {
  fs::create_directory(dir / "many");
  std::vector<std::string> names;
  for (int number = 1; number <= 10; ++number) {
    names.push_back((number < 10 ? "NAME-0" : "NAME-") + std::to_string(number) + ".DAT");
    writeFile(dir / "many" / names.back(), "");
  }
  Terminal terminal(
      {.command = migralCommand(), .workingDirectory = dir.path(), .environment = environment});
  ASSERT_TRUE(terminal.waitFor(sourcePrompt)) << terminal.output();
  terminal.type("many/");
  ASSERT_TRUE(terminal.waitFor(std::string(sourcePrompt) + "many/")) << terminal.output();
  const std::size_t beforeTheResize = terminal.output().size();

  terminal.resize(120, 24);
  ASSERT_TRUE(terminal.waitFor(std::string(sourcePrompt) + "many/", beforeTheResize))
      << terminal.output();
  terminal.type("\t\t");
  // Nine names of 13 columns fit into 119 of the 120, six into 79 of 80. The editor's modes end
  // each row with CR LF.
  std::string firstRow;
  for (std::size_t index = 0; index < 9; ++index) {
    firstRow += names[index] + (index < 8 ? "  " : "\r\n");
  }
  EXPECT_TRUE(terminal.waitFor(firstRow, beforeTheResize)) << terminal.output();
  terminal.type("\x15opus/USER.DAT");
  ASSERT_TRUE(terminal.waitFor("opus/USER.DAT", beforeTheResize)) << terminal.output();
  const TerminalResult result = finishTheDialogue(terminal, beforeTheResize);

  EXPECT_EQ(result.end.exitStatus, 0) << result.output;
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), simplexFile(users));
}

// Without a terminal type the editor knows, the reply is read as from any device: keys are not
// edited (an arrow key stays in the reply), and nothing of an editor reaches the screen.
TEST_F(LineEditor, WithoutAKnownTerminalTypeRepliesAreReadAsBefore) {
  const std::vector<std::vector<std::string>> environments = {
      {"LANG=C.UTF-8"},
      {"TERM=", "LANG=C.UTF-8"},
      {"TERM=dumb", "LANG=C.UTF-8"},
      {"TERM=no-such-terminal", "LANG=C.UTF-8"}};
  for (const auto& environment : environments) {
    const TerminalResult result = type({"opus/USER" + left + ".DAT\n", "simplex\n"}, environment);

    EXPECT_EQ(result.error, "") << environment.front();
    EXPECT_EQ(result.end.exitStatus, 2) << environment.front();
    EXPECT_NE(
        result.output.find(std::string(sourcePrompt.substr(1)) + " Do NOT append \\USERLIST.BBS"),
        std::string::npos)
        << environment.front() << ": " << result.output;
    EXPECT_NE(result.output.find(" I couldn't find: opus/USER?[D.DAT"), std::string::npos)
        << environment.front() << ": " << result.output;
  }
}

}  // namespace
}  // namespace migral::testing
