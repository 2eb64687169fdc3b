// The whole program on a real pseudo-terminal, as an operator meets it: what the terminal is
// sent for names from a hostile user file and for names typed with odd keys, what a shell on the
// same terminal reads after the program, and an interrupt by the interrupt key.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::size_t nameColumns = 36;

// The environments that name the terminal's character set: the first of LC_ALL, LC_CTYPE and
// LANG that is set decides.
const std::vector<std::string> utf8Locale = {"LC_ALL", "LC_CTYPE=de_DE.utf8", "LANG=C"};
const std::vector<std::string> cLocale = {"LC_ALL", "LC_CTYPE", "LANG=C"};

// The columns a UTF-8 text takes on the terminal: one a character, as for every character here.
std::size_t columns(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) {
    count += (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U ? 1 : 0;
  }
  return count;
}

// A progress line as the terminal gets it: the name as it is to be shown, then the blanks that
// fill its field of 36 bytes.
std::string progressLine(int recordNumber, std::string_view shownName, std::size_t nameBytes,
                         int level) {
  char number[16];
  char levelField[16];
  std::snprintf(number, sizeof number, "%11d ", recordNumber);
  std::snprintf(levelField, sizeof levelField, "%11d", level);
  return "\r\n" + std::string(number) + std::string(shownName) +
         std::string(nameColumns - nameBytes, ' ') + levelField;
}

// A user name of the hostile file, what a UTF-8 terminal is to show for it (code page 437) and
// what a terminal of a single-byte locale is to show.
struct HostileName {
  std::string bytes;
  std::string onUtf8;
  std::string onSingleByte;
};

const std::vector<HostileName> hostileNames = {
    {"SYSOP ADMIN\rEVIL", "SYSOP ADMIN♪EVIL", "SYSOP ADMIN?EVIL"},
    {"\x1b]0;title\x07TITLE", "←]0;title•TITLE", "?]0;title?TITLE"},
    {"\x1b[2JCLEAR", "←[2JCLEAR", "?[2JCLEAR"},
    {"\x1b[6nQUERY", "←[6nQUERY", "?[6nQUERY"},
    {"\x1b[8mHIDDEN", "←[8mHIDDEN", "?[8mHIDDEN"},
    {"BACK\b\b\b\bSPACE", "BACK◘◘◘◘SPACE", "BACK????SPACE"},
    {"\x8fSA M\x81LLER \xc9\xcd\xbb", "ÅSA MüLLER ╔═╗", "?SA M?LLER \xc9\xcd\xbb"},
    {"C1 \x9b"
     "31m \x85 NEL",
     "C1 ¢31m à NEL", "C1 ?31m ? NEL"},
    {"\0NUL \x7f DEL\tTAB\nLF\x1a"s, " NUL ⌂ DEL○TAB◙LF→", " NUL ? DEL?TAB?LF?"},
};

constexpr std::uint8_t levelCode = 100;

std::string hostileSource() {
  std::string bytes;
  for (const HostileName& name : hostileNames) {
    bytes += opusSlot({.userName = name.bytes, .levelCode = levelCode});
  }
  return bytes;
}

std::string progressLines(std::string HostileName::*shown) {
  std::string lines;
  int recordNumber = 0;
  for (const HostileName& name : hostileNames) {
    lines +=
        progressLine(++recordNumber, name.*shown, name.bytes.size(), convertedLevel(levelCode));
  }
  return lines;
}

// No byte of what the terminal got may act on it, but for the program's own CR LF.
::testing::AssertionResult actsOnlyWithLineEnds(std::string_view shown, bool c1IsControl) {
  for (std::size_t at = 0; at < shown.size(); ++at) {
    const auto byte = static_cast<unsigned char>(shown[at]);
    const bool lineEnd = (byte == '\r' && at + 1 < shown.size() && shown[at + 1] == '\n') ||
                         (byte == '\n' && at > 0 && shown[at - 1] == '\r');
    const bool control =
        byte < 0x20 || byte == 0x7F || (c1IsControl && byte >= 0x80 && byte < 0xA0);
    if (control && !lineEnd) {
      return ::testing::AssertionFailure() << "byte " << static_cast<int>(byte) << " at " << at;
    }
  }
  return ::testing::AssertionSuccess();
}

// Not on a terminal: a script that reads the output gets the user file's bytes exactly, in a
// UTF-8 locale as well.
TEST(NotOnATerminal, FilesAndPipesGetEveryByteOfTheNamesAsItIs) {
  TempDir dir;
  fs::create_directory(dir / "opus");
  fs::create_directory(dir / "simplex");
  writeFile(dir / "opus/USER.DAT", hostileSource());
  ProcessOptions options;
  options.input = "opus\\USER.DAT\r\nsimplex\r\n";
  options.workingDirectory = dir.path();
  options.outputFile = dir / "shown";
  options.environment = utf8Locale;

  EXPECT_EQ(runMigral(options).exitStatus, 0);
  EXPECT_TRUE(readFile(dir / "shown").ends_with(progressLines(&HostileName::bytes) + "\r\n"));
  options.outputFile.clear();
  options.inputKind = InputKind::pipe;
  EXPECT_TRUE(runMigral(options).output.ends_with(progressLines(&HostileName::bytes) + "\r\n"));
}

class OnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    MIGRAL_SKIP_ON_WINDOWS_BUILD("a pseudo-terminal is a POSIX device");
    fs::create_directory(dir / "opus");
    fs::create_directory(dir / "simplex");
  }

  // The program on a terminal with the replies typed ahead.
  TerminalResult run(const std::string& replies, const std::vector<std::string>& environment,
                     bool errorOnTerminal = false) {
    TerminalResult result = runOnTerminal({.command = migralCommand(),
                                           .workingDirectory = dir.path(),
                                           .errorOnTerminal = errorOnTerminal,
                                           .environment = environment},
                                          replies);
    EXPECT_FALSE(result.end.timedOut);
    return result;
  }

  TempDir dir;
};

struct DisplayLocale {
  const char* name;
  std::vector<std::string> environment;
  std::string HostileName::*shown;
  bool c1IsControl;
};

void PrintTo(const DisplayLocale& locale, std::ostream* stream) {
  *stream << locale.name;
}

class UserNamesOnATerminal : public OnATerminal,
                             public ::testing::WithParamInterface<DisplayLocale> {};

TEST_P(UserNamesOnATerminal, ShowEachByteAsOneCharacterThatDoesNotActOnTheTerminal) {
  const DisplayLocale& locale = GetParam();
  writeFile(dir / "opus/USER.DAT", hostileSource());

  const TerminalResult result = run("opus\\USER.DAT\nsimplex\n", locale.environment);

  EXPECT_EQ(result.end.exitStatus, 0);
  // One column per byte: the level column stays where it is on every line. The closing line
  // for the person at the terminal follows them.
  EXPECT_TRUE(result.output.ends_with(progressLines(locale.shown) + "\r\n Converted " +
                                      std::to_string(hostileNames.size()) +
                                      " users into simplex/USERLIST.BBS, a new list.\r\n"))
      << result.output;
  EXPECT_TRUE(actsOnlyWithLineEnds(result.output, locale.c1IsControl));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, UserNamesOnATerminal,
    ::testing::Values(DisplayLocale{"Utf8", utf8Locale, &HostileName::onUtf8, false},
                      DisplayLocale{"SingleByte", cLocale, &HostileName::onSingleByte, true}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(HostileNames, EachShowsInAsManyColumnsAsItHasBytes) {
  for (const HostileName& name : hostileNames) {
    EXPECT_EQ(columns(name.onUtf8), name.bytes.size()) << name.onUtf8;
    EXPECT_EQ(name.onSingleByte.size(), name.bytes.size()) << name.onSingleByte;
  }
}

struct TypedName {
  const char* name;
  std::string typed;
  std::vector<std::string> environment;
  std::string shown;
};

void PrintTo(const TypedName& typed, std::ostream* stream) {
  *stream << typed.name;
}

class TypedNameOnATerminal : public OnATerminal, public ::testing::WithParamInterface<TypedName> {};

// A source that is not there shows its name as typed, on the line that says so.
TEST_P(TypedNameOnATerminal, ShowsAsTypedButForItsControls) {
  const TypedName& name = GetParam();

  const TerminalResult result = run(name.typed + "\nsimplex\n", name.environment);

  EXPECT_EQ(result.end.exitStatus, 2);
  EXPECT_NE(result.output.find("\r\n I couldn't find: " + name.shown + "\r\n"), std::string::npos)
      << result.output;
  EXPECT_TRUE(actsOnlyWithLineEnds(result.output, name.environment == cLocale));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedNameOnATerminal,
    ::testing::Values(
        // An arrow key gives ESC [ D, which shown as it is would move the cursor back.
        TypedName{"ArrowKey", "opus\\USER\x1b[D.DAT", utf8Locale,
                  "opus\\USER?[D.DAT" + std::string(16, ' ')},
        TypedName{"Utf8Letters", "opus\\Müller.DAT", utf8Locale,
                  "opus\\Müller.DAT" + std::string(16, ' ')},
        TypedName{"Utf8C1ControlAndBytesOfNoCharacter", "opus\\\xc2\x9b\xff\xc3.DAT", utf8Locale,
                  "opus\\????.DAT" + std::string(19, ' ')},
        TypedName{"ControlsOfASingleByteLocale", "opus\\\x1b\x9b\xc9.DAT", cLocale,
                  "opus\\??\xc9.DAT" + std::string(20, ' ')}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(OnATerminal, ShowsTypedNamesOnTheProcessingLinesAndInAReportOnTheTerminal) {
  writeFile(dir / "opus/Müller.DAT", hostileSource());

  const TerminalResult result = run("opus\\Müller.DAT\nsimplex\x1b[2J\n", utf8Locale, true);

  EXPECT_EQ(result.end.exitStatus, 1);
  EXPECT_NE(
      result.output.find("\r\n Processing  OPUS: opus\\Müller.DAT" + std::string(16, ' ') +
                         "\r\n Creating SIMPLEX: simplex?[2J\\USERLIST.BBS" + std::string(8, ' ')),
      std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("\r\nrun-time error F6416: OPEN(simplex?[2J\\USERLIST.BBS)\r\n\r\n"),
            std::string::npos)
      << result.output;
  EXPECT_TRUE(actsOnlyWithLineEnds(result.output, false));
}

TEST_F(OnATerminal, AnArgumentRefusedOnTheTerminalHasNoControlThatActsOnIt) {
  std::vector<std::string> command = migralCommand();
  command.push_back(
      "--\xc2\x9b"
      "2J\xff");
  const TerminalResult result =
      runOnTerminal({.command = command, .errorOnTerminal = true, .environment = utf8Locale}, "");

  EXPECT_EQ(result.end.exitStatus, 64);
  EXPECT_NE(result.output.find("migral: unknown argument '--??2J?'"), std::string::npos)
      << result.output;
}

TEST_F(OnATerminal, AReportToAPipeShowsTheNameAsTyped) {
  writeFile(dir / "opus/USER.DAT", hostileSource());

  const TerminalResult result = run("opus\\USER.DAT\nsimplex\x1b[2J\n", utf8Locale);

  EXPECT_EQ(result.error, "\r\nrun-time error F6416: OPEN(simplex\x1b[2J\\USERLIST.BBS)\r\n\r\n");
  EXPECT_EQ(result.end.exitStatus, 1);
}

// The shell started the program and reads its next command from the same terminal.
TEST_F(OnATerminal, AfterALineTooLongNothingTypedForTheProgramReachesTheShell) {
  const std::vector<std::string> command = {"/bin/sh", "-c",
                                            "\"$@\"; read line; printf '[%s]' \"$line\"", "sh"};
  std::vector<std::string> words = command;
  for (const std::string& word : migralCommand()) {
    words.push_back(word);
  }
  Terminal terminal({.command = words, .workingDirectory = dir.path(), .errorOnTerminal = true});
  // Typed in one go, before the program reads: the terminal gives it 132 bytes of the line.
  terminal.type(std::string(140, 'A') + "\necho TAIL\n");
  ASSERT_TRUE(terminal.waitFor("run-time error F6407: READ(CON)\r\n\r\n")) << terminal.output();
  // Now the shell reads its line: what the program left of the typing would come first.
  terminal.type("\n");
  const TerminalResult result = terminal.finish();

  EXPECT_TRUE(result.output.ends_with("[]")) << result.output;
  EXPECT_EQ(result.output.find("TAIL"), std::string::npos) << result.output;
  EXPECT_EQ(result.end.exitStatus, 0) << "the shell's own status";
}

TEST_F(OnATerminal, TheInterruptKeyDuringTheDialogueSaysThatNoFileWasChanged) {
  Terminal terminal({.command = migralCommand(), .workingDirectory = dir.path()});
  ASSERT_TRUE(terminal.waitFor("Enter complete OPUS User filespec: ")) << terminal.output();
  terminal.type("\x03");  // Ctrl-C, which the terminal turns into SIGINT
  const TerminalResult result = terminal.finish();

  EXPECT_EQ(result.error, "\r\nmigral: interrupted; no file was changed\r\n");
  EXPECT_EQ(result.end.signal, SIGINT);
  EXPECT_TRUE(fs::is_empty(dir / "simplex"));
}

// The bytes at the edges of the control ranges: the last C0 control, the last and the first C1
// control, the zero byte and DEL.
const std::string edgeBytes =
    "A\x1f"
    "B\x9f"
    "C\0"
    "D\x7f"
    "E\x80"
    "F"s;

// Whether any byte of what the terminal got would act on it, or (in UTF-8) is no part of a
// character, but for the program's own CR LF: in UTF-8 every character is decoded, and the C1
// controls U+0080-U+009F act as well as C0 and DEL.
::testing::AssertionResult reachesTheTerminalRaw(std::string_view shown, bool utf8) {
  for (std::size_t at = 0; at < shown.size();) {
    const auto byte = static_cast<unsigned char>(shown[at]);
    const bool lineEnd = shown.substr(at).starts_with("\r\n");
    std::size_t length = 1;
    unsigned codePoint = byte;
    if (utf8 && byte >= 0x80) {
      length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
      if (length == 0 || at + length > shown.size()) {
        return ::testing::AssertionSuccess() << "a byte of no character at " << at;
      }
      codePoint = byte & (0xFFU >> (length + 1));
      for (std::size_t next = 1; next < length; ++next) {
        const auto continuation = static_cast<unsigned char>(shown[at + next]);
        if ((continuation & 0xC0U) != 0x80U) {
          return ::testing::AssertionSuccess() << "a broken character at " << at;
        }
        codePoint = (codePoint << 6U) | (continuation & 0x3FU);
      }
    }
    const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
    if (control && !lineEnd) {
      return ::testing::AssertionSuccess() << "the control " << codePoint << " at " << at;
    }
    at += lineEnd ? 2 : length;
  }
  return ::testing::AssertionFailure() << "no byte acts on the terminal";
}

struct EdgeLocale {
  const char* name;
  std::vector<std::string> environment;
  bool utf8;
};

void PrintTo(const EdgeLocale& locale, std::ostream* stream) {
  *stream << locale.name;
}

class EdgeBytesOnATerminal : public OnATerminal,
                             public ::testing::WithParamInterface<EdgeLocale> {};

TEST_P(EdgeBytesOnATerminal, NeverReachItRawInAUserName) {
  writeFile(dir / "opus/USER.DAT", opusSlot({.userName = edgeBytes, .levelCode = levelCode}));

  const TerminalResult result = run("opus\\USER.DAT\nsimplex\n", GetParam().environment);

  EXPECT_EQ(result.end.exitStatus, 0);
  EXPECT_NE(result.output.find("          1 A"), std::string::npos) << result.output;
  EXPECT_FALSE(reachesTheTerminalRaw(result.output, GetParam().utf8));
}

// A line editor would take these bytes typed at the terminal as keys; from a pipe they reach the
// reply as they are, and the terminal shows them on the lines that name the file.
TEST_P(EdgeBytesOnATerminal, NeverReachItRawInANameFromAPipe) {
  writeFile(dir / "replies", "opus\\" + edgeBytes + ".DAT\nsimplex\n");
  std::vector<std::string> command = {"/bin/sh", "-c", "cat replies | \"$@\"", "sh"};
  for (const std::string& word : migralCommand()) {
    command.push_back(word);
  }

  const TerminalResult result = runOnTerminal({.command = command,
                                               .workingDirectory = dir.path(),
                                               .errorOnTerminal = true,
                                               .environment = GetParam().environment},
                                              "");

  EXPECT_EQ(result.end.exitStatus, 2);
  EXPECT_NE(result.output.find(" I couldn't find: opus\\A"), std::string::npos) << result.output;
  EXPECT_FALSE(reachesTheTerminalRaw(result.output, GetParam().utf8));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, EdgeBytesOnATerminal,
    ::testing::Values(EdgeLocale{"Utf8", utf8Locale, true}, EdgeLocale{"C", cLocale, false},
                      EdgeLocale{"Iso8859", {"LC_ALL=de_DE.ISO-8859-1"}, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace migral::testing
