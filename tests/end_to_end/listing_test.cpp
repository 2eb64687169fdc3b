// The read-only view of the two user files, as the real program shows them: every format for a
// small fixture whose names break formats and terminals, CSV and JSON Lines read back by
// Python's own csv and json modules; the table in a file and on a terminal; a file whose end is
// no whole record; the names that are refused. No case may write or create a file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/child_process.hpp"
#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::size_t opusNameWidth = 36;
constexpr std::size_t simplexNameWidth = 41;

const std::vector<std::string> utf8Locale = {"LC_ALL", "LC_CTYPE=de_DE.utf8", "LANG=C"};
const std::vector<std::string> cLocale = {"LC_ALL", "LC_CTYPE", "LANG=C"};

std::string hostLineEnd() {
  return programIsWindowsBuild() ? "\r\n" : "\n";
}

// The lowest and highest level codes, a blank slot and one of zero bytes, and names that break
// a format or a terminal: padded with zero bytes, with an escape sequence and bytes above 7F,
// with a comma, quotes and a line end, with a zero byte inside. The bytes the conversion never
// uses hold 0xFF in the last slot, and show nowhere.
const std::vector<OpusUser> opusUsers = {
    {.userName = "SAM SYSOP",
     .copyText1 = "BOSTON, MA",
     .copyText2 = "617-555-0101",
     .copyText3 = "LETMEIN",
     .copyWord1 = 1,
     .levelCode = 0,
     .flagWord = 0x0080,
     .copyWord2 = 2,
     .copyLong1 = 4000000000,
     .copyLong2 = 3,
     .copyByte = 4,
     .copyWord3 = 65535},
    {},
    {.userName = "ZERO PADDED"s + std::string(25, '\0'), .levelCode = 255, .flagWord = 0xFF08},
    {.userName = "\x1b[2J M\x81LLER \xc9\xcd\xbb", .levelCode = 178, .flagWord = 0x0038},
    {.userName = "DOE, \"JD\"\r\nJR", .copyText1 = "SAY \"HI\", \"BYE\"", .levelCode = 33},
    {.userName = "A\0B"s, .levelCode = 161},
    {.userName = std::string(opusNameWidth, '\0'), .unusedFill = '\xff'},
};

const std::vector<SimplexUser> simplexUsers = {
    {.userName = "SAM SYSOP",
     .copyText2 = "617-555-0101",
     .copyText1 = "BOSTON, MA",
     .copyText3 = "LETMEIN",
     .level = 0,
     .copyByte = 4,
     .copyWord3 = 65535,
     .flags = 0x0009,
     .copyWord1 = 1,
     .copyWord2 = 2,
     .copyLong1 = 4000000000,
     .copyLong2 = 3},
    {},
    {.userName = "ZERO PADDED"s + std::string(30, '\0'), .level = 255, .flags = 0xFFFF},
    {.userName = "\x1b[2J M\x81LLER \xc9\xcd\xbb", .level = 178},
    {.userName = "DOE, \"JD\"\r\nJR", .blankText = "NOT BLANK", .level = 10},
    {.userName = "A\0B"s, .level = 100},
};

std::string opusFixture() {
  return opusFile(opusUsers);
}

std::string simplexList(const std::vector<SimplexUser>& users) {
  std::string bytes;
  for (const SimplexUser& user : users) {
    bytes += simplexRecord(user);
  }
  return bytes;
}

std::string simplexFixture() {
  return simplexList(simplexUsers);
}

bool isEmptyName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char byte) { return byte == ' ' || byte == 0; });
}

// The cells of the expected records as the reader takes them: numbers in decimal, true or
// false, a text field as "x" and the hex of its bytes, padded as the file holds it.
std::string textCell(std::string text, std::size_t width) {
  text.resize(width, ' ');
  std::string cell = "x";
  for (const char byte : text) {
    constexpr std::string_view digits = "0123456789abcdef";
    cell += digits[static_cast<unsigned char>(byte) >> 4U];
    cell += digits[static_cast<unsigned char>(byte) & 0x0FU];
  }
  return cell;
}

std::string truthCell(bool truth) {
  return truth ? "true" : "false";
}

using ExpectedRow = std::vector<std::string>;

const ExpectedRow opusColumns = {"record",     "name",       "level_code", "level",
                                 "flag_byte",  "flags",      "copy_text1", "copy_text2",
                                 "copy_text3", "copy_word1", "copy_word2", "copy_long1",
                                 "copy_long2", "copy_byte",  "copy_word3", "empty"};

const ExpectedRow simplexColumns = {"record",     "name",       "level",      "flags",
                                    "copy_text2", "copy_text1", "blank_text", "copy_text3",
                                    "copy_byte",  "copy_word3", "copy_word1", "copy_word2",
                                    "copy_long1", "copy_long2", "empty"};

std::vector<ExpectedRow> expectedOpusRows(const std::vector<OpusUser>& users = opusUsers) {
  std::vector<ExpectedRow> rows = {opusColumns};
  int record = 0;
  for (const OpusUser& user : users) {
    rows.push_back({std::to_string(++record), textCell(user.userName, opusNameWidth),
                    std::to_string(user.levelCode), std::to_string(convertedLevel(user.levelCode)),
                    std::to_string(user.flagWord & 0xFFU),
                    std::to_string(convertedFlags(user.flagWord)), textCell(user.copyText1, 36),
                    textCell(user.copyText2, 16), textCell(user.copyText3, 16),
                    std::to_string(user.copyWord1), std::to_string(user.copyWord2),
                    std::to_string(user.copyLong1), std::to_string(user.copyLong2),
                    std::to_string(user.copyByte), std::to_string(user.copyWord3),
                    truthCell(isEmptyName(user.userName))});
  }
  return rows;
}

std::vector<ExpectedRow> expectedSimplexRows(const std::vector<SimplexUser>& users = simplexUsers) {
  std::vector<ExpectedRow> rows = {simplexColumns};
  int record = 0;
  for (const SimplexUser& user : users) {
    rows.push_back({std::to_string(++record), textCell(user.userName, simplexNameWidth),
                    std::to_string(user.level), std::to_string(user.flags),
                    textCell(user.copyText2, 16), textCell(user.copyText1, 31),
                    textCell(user.blankText, 15), textCell(user.copyText3, 15),
                    std::to_string(user.copyByte), std::to_string(user.copyWord3),
                    std::to_string(user.copyWord1), std::to_string(user.copyWord2),
                    std::to_string(user.copyLong1), std::to_string(user.copyLong2),
                    truthCell(isEmptyName(user.userName))});
  }
  return rows;
}

void writeExpected(const fs::path& path, const std::vector<ExpectedRow>& rows) {
  std::string text;
  for (const ExpectedRow& row : rows) {
    for (std::size_t cell = 0; cell < row.size(); ++cell) {
      text += (cell > 0 ? "\t" : "") + row[cell];
    }
    text += '\n';
  }
  writeFile(path, text);
}

// The table as a person sees it, for the fixture: in UTF-8 each byte of a name one character of
// code page 437, a zero byte inside a blank.
const std::string opusTable =
    "record  name             level_code  level  flag_byte  flags  copy_text1       copy_text2    "
    "copy_text3  copy_word1  copy_word2  copy_long1  copy_long2  copy_byte  copy_word3  empty\n"
    "     1  SAM SYSOP                 0     10        128      9  BOSTON, MA       617-555-0101  "
    "LETMEIN              1           2  4000000000           3          4       65535  false\n"
    "     2                            0     10          0      8                                  "
    "                    0           0           0           0          0           0  true\n"
    "     3  ZERO PADDED             255    255          8      0                                  "
    "                    0           0           0           0          0           0  false\n"
    "     4  ←[2J MüLLER ╔═╗         178    178         56      6                                  "
    "                    0           0           0           0          0           0  false\n"
    "     5  DOE, \"JD\"♪◙JR            33     20          0      8  SAY \"HI\", \"BYE\"           "
    "                          0           0           0           0          0           0  "
    "false\n"
    "     6  A B                     161    100          0      8                                  "
    "                    0           0           0           0          0           0  false\n"
    "     7                            0     10          0      8                                  "
    "                    0           0           0           0          0           0  true\n"
    "7 records, 2 empty\n";

const std::string simplexTable =
    "record  name             level  flags  copy_text2    copy_text1  blank_text  copy_text3  "
    "copy_byte  copy_word3  copy_word1  copy_word2  copy_long1  copy_long2  empty\n"
    "     1  SAM SYSOP            0      9  617-555-0101  BOSTON, MA              LETMEIN          "
    "   4       65535           1           2  4000000000           3  false\n"
    "     2                       0      0                                                         "
    "   0           0           0           0           0           0  true\n"
    "     3  ZERO PADDED        255  65535                                                         "
    "   0           0           0           0           0           0  false\n"
    "     4  ←[2J MüLLER ╔═╗    178      0                                                         "
    "   0           0           0           0           0           0  false\n"
    "     5  DOE, \"JD\"♪◙JR       10      0                            NOT BLANK                  "
    "     0           0           0           0           0           0  false\n"
    "     6  A B                100      0                                                         "
    "   0           0           0           0           0           0  false\n"
    "6 records, 1 empty\n";

std::string withHostLineEnds(const std::string& text) {
  if (!programIsWindowsBuild()) {
    return text;
  }
  std::string converted;
  for (const char character : text) {
    converted += character == '\n' ? "\r\n" : std::string(1, character);
  }
  return converted;
}

// The python3 that PATH finds, as a script of the sysop's would be run.
bool pythonIsThere() {
  const char* const path = std::getenv("PATH");
  std::string_view folders = path == nullptr ? "" : path;
  while (!folders.empty()) {
    const std::size_t end = std::min(folders.find(':'), folders.size());
    const fs::path candidate = fs::path(folders.substr(0, end)) / "python3";
    if (::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    folders.remove_prefix(std::min(end + 1, folders.size()));
  }
  return false;
}

struct ReadBack {
  int exitStatus = -1;
  std::string said;
};

ReadBack readBackWithPython(const std::string& format, const fs::path& expected,
                            const fs::path& listing, const fs::path& saidFile) {
  const int said = ::open(saidFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ExitResult end;
  {
    ChildProcess python(
        {"python3", MIGRAL_LISTING_READ_BACK, format, expected.string(), listing.string()},
        {nothing, said, said});
    ::close(said);
    ::close(nothing);
    end = python.wait(deadlineIn(std::chrono::seconds(60)));
  }
  return {end.exitStatus, readFile(saidFile)};
}

class ShowUsers : public ::testing::Test {
 protected:
  ProcessResult show(const std::vector<std::string>& arguments, const fs::path& outputFile = {}) {
    ProcessOptions options;
    options.workingDirectory = dir.path();
    options.extraArguments = arguments;
    options.outputFile = outputFile;
    ProcessResult result = runMigral(options);
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  std::set<fs::path> entries() const {
    std::set<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      found.insert(entry.path());
    }
    return found;
  }

  TempDir dir;
};

// Each format of each file, as a script or a person gets it; the CSV and JSON Lines read back by
// Python's modules and compared field by field with the fixture's bytes.
TEST_F(ShowUsers, EveryFormatShowsEveryFieldOfEveryRecordOfBothFiles) {
  writeFile(dir / "OPUS.DAT", opusFixture());
  writeFile(dir / "USERLIST.BBS", simplexFixture());
  writeExpected(dir / "opus.expected", expectedOpusRows());
  writeExpected(dir / "simplex.expected", expectedSimplexRows());
  const bool python = pythonIsThere();
  struct Case {
    std::vector<std::string> arguments;
    std::string readAs;  // csv, jsonl, or the table it has to be
    std::string expected;
  };
  const Case cases[] = {
      // A file is no terminal: CSV unless the format is named.
      {{"--show-opus", "OPUS.DAT"}, "csv", "opus.expected"},
      {{"--show-opus=OPUS.DAT", "--format=csv"}, "csv", "opus.expected"},
      {{"--format", "jsonl", "--show-opus", "OPUS.DAT"}, "jsonl", "opus.expected"},
      {{"--show-opus", "OPUS.DAT", "--format=table"}, withHostLineEnds(opusTable), ""},
      {{"--show-simplex", "USERLIST.BBS"}, "csv", "simplex.expected"},
      {{"--show-simplex", "USERLIST.BBS", "--format=jsonl"}, "jsonl", "simplex.expected"},
      {{"--show-simplex", "USERLIST.BBS", "--format=table"}, withHostLineEnds(simplexTable), ""},
  };
  const std::set<fs::path> before = entries();
  for (const Case& tried : cases) {
    std::string shown;
    for (const std::string& argument : tried.arguments) {
      shown += " " + argument;
    }
    const ProcessResult result = show(tried.arguments, dir / "listing");
    EXPECT_EQ(result.exitStatus, 0) << shown << "\n" << result.error;
    EXPECT_EQ(result.error, "") << shown;
    std::filesystem::rename(dir / "listing", dir / "listing.shown");
    if (tried.expected.empty()) {
      EXPECT_EQ(readFile(dir / "listing.shown"), tried.readAs) << shown;
    } else if (python) {
      const ReadBack back = readBackWithPython(tried.readAs, dir / tried.expected,
                                               dir / "listing.shown", dir / "said");
      EXPECT_EQ(back.exitStatus, 0) << shown << "\n" << back.said;
      EXPECT_EQ(back.said, "") << shown;
      fs::remove(dir / "said");
    }
    fs::remove(dir / "listing.shown");
  }
  EXPECT_EQ(entries(), before) << "a listing wrote or created a file";
  EXPECT_EQ(readFile(dir / "OPUS.DAT"), opusFixture());
  EXPECT_EQ(readFile(dir / "USERLIST.BBS"), simplexFixture());
  if (!python) {
    GTEST_SKIP() << "python3 is not installed (tools/prerequisites.sh tests installs it), so the "
                    "CSV and JSON Lines were not read back";
  }
}

// Whole records are shown; an OPUS slot counts from the 240 bytes of its record on. The bytes
// after them are told of on standard error, and the listing still succeeds.
TEST_F(ShowUsers, AFileThatEndsInPartOfARecordShowsItsWholeRecordsAndTellsWhatIsLeftOver) {
  const std::string lineEnd = hostLineEnd();
  const OpusUser opusUser{.userName = "SAM SYSOP", .levelCode = 100};
  const std::string simplexUser = simplexRecord({.userName = "SAM SYSOP", .level = 60});
  struct Case {
    std::string option;
    std::string bytes;
    std::size_t records;
    std::string error;
  };
  const Case cases[] = {
      {"--show-opus", opusFile({opusUser, opusUser}) + opusSlot(opusUser, 239), 2,
       "migral: USERS: 239 bytes at the end are less than a record and are not shown" + lineEnd},
      {"--show-opus", opusFile({opusUser, opusUser}) + opusSlot(opusUser, 240), 3, ""},
      {"--show-opus", opusFile({opusUser}) + opusSlot(opusUser, 1000), 2, ""},
      {"--show-opus", opusSlot(opusUser, 1), 0,
       "migral: USERS: 1 byte at the end is less than a record and is not shown" + lineEnd},
      {"--show-opus", "", 0, ""},
      {"--show-simplex", simplexUser + simplexUser + simplexUser + simplexUser.substr(0, 100), 3,
       "migral: USERS: 100 bytes at the end are less than a record and are not shown" + lineEnd},
      {"--show-simplex", simplexUser + simplexUser.substr(0, 151), 1,
       "migral: USERS: 151 bytes at the end are less than a record and are not shown" + lineEnd},
      {"--show-simplex", simplexUser + simplexUser, 2, ""},
  };
  for (const Case& tried : cases) {
    const std::string shown = tried.option + " of " + std::to_string(tried.bytes.size());
    writeFile(dir / "USERS", tried.bytes);
    const ProcessResult result = show({tried.option, "USERS"});
    EXPECT_EQ(result.exitStatus, 0) << shown;
    EXPECT_EQ(result.error, tried.error) << shown;
    // The header and a line a record, each ended with CR LF.
    const auto lines =
        static_cast<std::size_t>(std::count(result.output.begin(), result.output.end(), '\n'));
    EXPECT_EQ(lines, tried.records + 1) << shown;
    EXPECT_EQ(readFile(dir / "USERS"), tried.bytes) << shown;
  }
}

// What is no regular file is refused as the conversion refuses it, a missing file as its open
// reports it; nothing is shown, and nothing is created.
TEST_F(ShowUsers, ADeviceAFifoAFolderOrAMissingFileIsRefusedWithItsReport) {
  fs::create_directory(dir / "folder");
  const bool posixHost = !programIsWindowsBuild();
  if (posixHost) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  }
  struct Case {
    std::string name;
    std::string report;
    bool posixOnly = false;
  };
  const Case cases[] = {
      {"NUL", "F6202: OPEN(NUL)"},
      {"con.txt", "F6202: OPEN(con)"},
      {"/dev/zero", "F6202: OPEN(/dev/zero)", true},
      {"fifo", "F6202: OPEN(fifo)", true},
      {"folder", "F6414: OPEN(folder)"},
      {"MISSING.DAT", "F6416: OPEN(MISSING.DAT)"},
      {"nowhere\\MISSING.DAT", "F6416: OPEN(nowhere\\MISSING.DAT)"},
  };
  const std::set<fs::path> before = entries();
  for (const Case& tried : cases) {
    if (tried.posixOnly && !posixHost) {
      continue;
    }
    for (const std::string option : {"--show-opus", "--show-simplex"}) {
      const ProcessResult result = show({option, tried.name});
      EXPECT_EQ(result.exitStatus, 1) << option << " " << tried.name;
      EXPECT_EQ(result.error, "\r\nrun-time error " + tried.report + "\r\n\r\n")
          << option << " " << tried.name;
      EXPECT_EQ(result.output, "") << option << " " << tried.name;
    }
  }
  EXPECT_EQ(entries(), before) << "a refused listing created a file";
}

// A name the conversion printed works as it stands: blanks around it, "\" as a separator, and
// letters in another case than the file system holds them.
TEST_F(ShowUsers, TakesTheFileNameAsTheConversionTakesAReply) {
  fs::create_directory(dir / "simplex");
  writeFile(dir / "simplex/userlist.bbs", simplexFixture());
  const ProcessResult result =
      show({"--show-simplex", "  SIMPLEX\\USERLIST.BBS  ", "--format=table"});
  EXPECT_EQ(result.exitStatus, 0) << result.error;
  EXPECT_EQ(result.output, withHostLineEnds(simplexTable));
}

// The table is the default on a terminal, and no byte of a name acts on it: in UTF-8 every byte
// shows as its code page 437 character; in a single-byte locale the bytes that would act show
// as "?". CSV and JSON Lines asked for on a terminal obey the same rule.
TEST_F(ShowUsers, OnATerminalTheTableIsTheDefaultAndNoByteOfANameActsOnIt) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a pseudo-terminal is a POSIX device");
  writeFile(dir / "OPUS.DAT", opusFixture());
  const auto onTerminal = [this](const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment) {
    std::vector<std::string> command = migralCommand();
    command.insert(command.end(), arguments.begin(), arguments.end());
    const TerminalResult result = runOnTerminal(
        {.command = command, .workingDirectory = dir.path(), .environment = environment}, "");
    EXPECT_EQ(result.end.exitStatus, 0) << result.error;
    return result.output;
  };

  const auto wide = [](std::vector<std::string> environment) {
    environment.insert(environment.end(), {"COLUMNS=300", "MIGRAL_PAGER", "PAGER"});
    return environment;
  };
  EXPECT_EQ(onTerminal({"--show-opus", "OPUS.DAT"}, wide(utf8Locale)), opusTable);

  const std::string singleByte = onTerminal({"--show-opus", "OPUS.DAT"}, wide(cLocale));
  EXPECT_NE(singleByte.find("\n     4  ?[2J M?LLER \xc9\xcd\xbb         178"), std::string::npos)
      << singleByte;
  EXPECT_NE(singleByte.find("\n     5  DOE, \"JD\"??JR"), std::string::npos) << singleByte;
  EXPECT_NE(singleByte.find("\n     6  A B "), std::string::npos) << singleByte;
  for (const std::string format : {"--format=table", "--format=csv", "--format=jsonl"}) {
    const std::string shown = onTerminal({"--show-opus", "OPUS.DAT", format}, wide(cLocale));
    for (std::size_t at = 0; at < shown.size(); ++at) {
      const auto byte = static_cast<unsigned char>(shown[at]);
      const bool lineEnd =
          byte == '\n' || (byte == '\r' && at + 1 < shown.size() && shown[at + 1] == '\n');
      EXPECT_TRUE(lineEnd || (byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte >= 0xA0)))
          << format << ": byte " << static_cast<int>(byte) << " at " << at;
    }
  }
}

// The bytes of a text field in the test of every byte: they run on from record to record, so
// that over the records every byte value stands in every text field.
std::string runningBytes(std::size_t record, std::size_t width) {
  std::string bytes(width, ' ');
  for (std::size_t at = 0; at < width; ++at) {
    bytes[at] = static_cast<char>((record * width + at) % 256);
  }
  return bytes;
}

// The ends a text can have: zero bytes that end it are text, a field of blanks and zero bytes
// alone is empty, and blanks that come first stay.
const std::vector<std::string> endsOfTexts = {
    "AB\0\0"s, "A \0"s, "A\0 \0  "s, " \0 \0"s, std::string(15, '\0'), "  LEADING", "\0A"s,
};

// Every byte value in every text field of both files, and every end a text can have, read back
// by Python's csv and json modules: each byte is told back from its character.
TEST_F(ShowUsers, EveryByteOfEveryTextFieldIsToldBackInCsvAndJsonLines) {
  if (!pythonIsThere()) {
    GTEST_SKIP() << "python3 is not installed (tools/prerequisites.sh tests installs it)";
  }
  std::vector<OpusUser> opus;
  std::vector<SimplexUser> simplex;
  // The narrowest text field is 15 bytes wide: 18 records take each through all 256 values.
  for (std::size_t record = 0; record < 18; ++record) {
    opus.push_back({.userName = runningBytes(record, 36),
                    .copyText1 = runningBytes(record, 36),
                    .copyText2 = runningBytes(record, 16),
                    .copyText3 = runningBytes(record, 16)});
    simplex.push_back({.userName = runningBytes(record, 41),
                       .copyText2 = runningBytes(record, 16),
                       .copyText1 = runningBytes(record, 31),
                       .blankText = runningBytes(record, 15),
                       .copyText3 = runningBytes(record, 15)});
  }
  for (const std::string& text : endsOfTexts) {
    opus.push_back({.userName = text, .copyText1 = text, .copyText2 = text, .copyText3 = text});
    simplex.push_back({.userName = text,
                       .copyText2 = text,
                       .copyText1 = text,
                       .blankText = text,
                       .copyText3 = text});
  }
  writeFile(dir / "OPUS.DAT", opusFile(opus));
  writeFile(dir / "USERLIST.BBS", simplexList(simplex));
  writeExpected(dir / "opus.expected", expectedOpusRows(opus));
  writeExpected(dir / "simplex.expected", expectedSimplexRows(simplex));
  for (const std::string format : {"csv", "jsonl"}) {
    for (const auto& [option, file, expected] :
         {std::tuple{"--show-opus", "OPUS.DAT", "opus.expected"},
          std::tuple{"--show-simplex", "USERLIST.BBS", "simplex.expected"}}) {
      const ProcessResult result = show({option, file, "--format=" + format}, dir / "listing");
      EXPECT_EQ(result.exitStatus, 0) << result.error;
      const ReadBack back =
          readBackWithPython(format, dir / expected, dir / "listing", dir / "said");
      EXPECT_EQ(back.exitStatus, 0) << option << " as " << format << "\n" << back.said;
    }
  }
}

// The exact bytes each format gives a zero byte, padding, a backslash and quotes, for the
// columns asked for: U+2400 and U+0000 for a zero byte, nothing for a field of blanks and zero
// bytes, a blank in the table.
TEST_F(ShowUsers, EachFormatShowsZeroBytesPaddingBackslashesAndQuotesInItsOwnWay) {
  writeFile(dir / "USERLIST.BBS", simplexList({{.userName = "A\0B\0\0"s, .level = 1},
                                               {.userName = "\0\0 \0"s},
                                               {.userName = "C:\\BBS \"X\", 1", .level = 255},
                                               {.userName = "TRAILING   "}}));
  const std::string lineEnd = hostLineEnd();
  struct Case {
    std::string format;
    std::string expected;
  };
  const Case cases[] = {
      {"csv",
       "name,empty,level\r\n"
       "A\u2400B\u2400\u2400,false,1\r\n"
       ",true,0\r\n"
       "\"C:\\BBS \"\"X\"\", 1\",false,255\r\n"
       "TRAILING,false,0\r\n"},
      {"jsonl",
       "{\"name\":\"A\\u0000B\\u0000\\u0000\",\"empty\":false,\"level\":1}\n"
       "{\"name\":\"\",\"empty\":true,\"level\":0}\n"
       "{\"name\":\"C:\\\\BBS \\\"X\\\", 1\",\"empty\":false,\"level\":255}\n"
       "{\"name\":\"TRAILING\",\"empty\":false,\"level\":0}\n"},
      {"table", withHostLineEnds("name           empty  level\n"
                                 "A B            false      1\n"
                                 "               true       0\n"
                                 "C:\\BBS \"X\", 1  false    255\n"
                                 "TRAILING       false      0\n"
                                 "4 records, 1 empty\n")},
  };
  for (const Case& tried : cases) {
    const ProcessResult result = show({"--show-simplex", "USERLIST.BBS",
                                       "--columns=name,empty,level", "--format=" + tried.format});
    EXPECT_EQ(result.exitStatus, 0) << tried.format << "\n" << result.error;
    EXPECT_EQ(result.output, tried.expected) << tried.format;
  }
}

// The count under a table, in the words for none, one and several.
TEST_F(ShowUsers, TheTableEndsWithTheCountOfRecordsAndOfEmptyOnes) {
  struct Case {
    std::vector<OpusUser> users;
    std::string table;
  };
  const Case cases[] = {
      {{}, "record  name\n0 records, 0 empty\n"},
      {{{.userName = "GUEST"}}, "record  name\n     1  GUEST\n1 record, 0 empty\n"},
      {{{.userName = "GUEST"}, {}, {.userName = "SAM"}},
       "record  name\n     1  GUEST\n     2\n     3  SAM\n3 records, 1 empty\n"},
      {{{}}, "record  name\n     1\n1 record, 1 empty\n"},
  };
  for (const Case& tried : cases) {
    writeFile(dir / "USER.DAT", opusFile(tried.users));
    const ProcessResult result =
        show({"--show-opus", "USER.DAT", "--format=table", "--columns=record,name"});
    EXPECT_EQ(result.exitStatus, 0) << result.error;
    EXPECT_EQ(result.output, withHostLineEnds(tried.table));
  }
}

// --columns gives the columns named, in the order named, in every format; "all" gives them all.
// A list the file cannot take is refused before anything is read, with the names there are.
TEST_F(ShowUsers, ColumnsAreShownAsNamedAndAListTheFileCannotTakeIsRefused) {
  writeFile(dir / "USERLIST.BBS", simplexFixture());
  const ProcessResult all = show({"--show-simplex", "USERLIST.BBS", "--columns=all"});
  const ProcessResult plain = show({"--show-simplex", "USERLIST.BBS"});
  EXPECT_EQ(all.output, plain.output);
  EXPECT_EQ(all.exitStatus, 0);

  const std::string simplexNames =
      "the columns of --show-simplex: record, name, level, flags, copy_text2, copy_text1, "
      "blank_text, copy_text3, copy_byte, copy_word3, copy_word1, copy_word2, copy_long1, "
      "copy_long2, empty";
  const std::string opusNames =
      "the columns of --show-opus: record, name, level_code, level, flag_byte, flags, "
      "copy_text1, copy_text2, copy_text3, copy_word1, copy_word2, copy_long1, copy_long2, "
      "copy_byte, copy_word3, empty";
  const std::string usage = "; or all); 'migral --help' shows the usage" + hostLineEnd();
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"--show-simplex", "USERLIST.BBS", "--columns=name,level_code"},
       "migral: unknown column 'level_code' (" + simplexNames + usage},
      {{"--columns=level,name,level", "--show-simplex", "USERLIST.BBS"},
       "migral: column 'level' is named twice (" + simplexNames + usage},
      {{"--show-simplex", "USERLIST.BBS", "--columns="},
       "migral: '--columns=' names no column (" + simplexNames + usage},
      {{"--show-opus", "USERLIST.BBS", "--columns=name,"},
       "migral: unknown column '' (" + opusNames + usage},
      {{"--columns=name"},
       "migral: '--columns=name' goes with --show-opus or --show-simplex (" + opusNames + "; " +
           simplexNames + usage},
      {{"--no-pager", "USER.DAT"},
       "migral: '--no-pager' goes with --show-opus or --show-simplex; 'migral --help' shows the "
       "usage" +
           hostLineEnd()},
  };
  for (const Case& tried : cases) {
    const ProcessResult result = show(tried.arguments);
    EXPECT_EQ(result.exitStatus, 64) << tried.arguments.front();
    EXPECT_EQ(result.output, "") << tried.arguments.front();
    EXPECT_EQ(result.error, tried.error) << tried.arguments.front();
  }
}

// A reader that has gone ends the listing at once, as migral --show-opus USER.DAT | head -n 2
// wants it to: no more of the file is read, nothing is said on standard error, and the status
// is 0. The file ends in part of a record, which a listing read to its end would tell of.
TEST_F(ShowUsers, AReaderThatHasGoneEndsTheListingAtOnceWithNothingOnStandardError) {
  const fs::path source = dir / "USER.DAT";
  writeFile(source, opusFile({{.userName = "SAM SYSOP"}}));
  // 20,000 slots, most of them holes: far more than a pipe holds in every format.
  fs::resize_file(source, 20000 * 1024 + 100);
  for (const std::string format : {"csv", "jsonl", "table"}) {
    for (const bool readsFirst : {false, true}) {
      const std::string shown = format + (readsFirst ? ", a line read first" : ", never read");
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
      ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
      if (!readsFirst) {
        ::close(ends[0]);
      }
      const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      const int error =
          ::open((dir / "error").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      std::vector<std::string> command = migralCommand();
      command.insert(command.end(), {"--show-opus", "USER.DAT", "--format=" + format});
      ChildProcess migral(command, {nothing, ends[1], error},
                          {.workingDirectory = dir.path(), .environment = {}});
      ::close(ends[1]);
      ::close(nothing);
      ::close(error);
      if (readsFirst) {
        std::string firstLine;
        EXPECT_TRUE(readUntil(ends[0], firstLine, "\n", deadlineIn(std::chrono::seconds(60))));
        EXPECT_NE(firstLine.find("record"), std::string::npos) << shown;
        ::close(ends[0]);
      }
      const ExitResult end = migral.wait(deadlineIn(std::chrono::seconds(60)));
      EXPECT_EQ(end.exitStatus, 0) << shown;
      EXPECT_EQ(end.signal, 0) << shown;
      EXPECT_EQ(readFile(dir / "error"), "") << shown;
    }
  }
}

}  // namespace
}  // namespace migral::testing
