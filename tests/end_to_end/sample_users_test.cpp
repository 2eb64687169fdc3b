// The sample user file that the build makes converts by the README's first quick-start line as
// its "Try it" shows it, byte for byte but for the line ends (CR LF from the program, LF in the
// README), and both files of the sample show their five users with the levels and flags.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view tryItHeading = "\n## Try it\n";
constexpr std::string_view quickStartRun =
    "&& build/src/migral build/samples/opus/USER.DAT build/samples/simplex\n";
constexpr std::string_view showCommand = "../src/migral --show-simplex simplex/USERLIST.BBS";
constexpr std::string_view fence = "```\n";

// The README's "Try it" section, up to the next heading of its level.
std::string tryItSection(const std::string& readme) {
  const std::size_t start = readme.find(tryItHeading);
  if (start == std::string::npos) {
    return {};
  }
  const std::size_t end = readme.find("\n## ", start + tryItHeading.size());
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The text of the section's fenced block of that number, from 0.
std::string shownOutput(const std::string& section, int block = 0) {
  std::size_t close = 0;
  for (int passed = 0;; ++passed) {
    const std::size_t open = section.find(fence, close);
    close = open == std::string::npos ? open : section.find(fence, open + fence.size());
    if (close == std::string::npos) {
      return {};
    }
    if (passed == block) {
      return section.substr(open + fence.size(), close - open - fence.size());
    }
    close += fence.size();
  }
}

std::string withLineFeedsOnly(std::string text) {
  std::string lines;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) {
      lines += text[at];
    }
  }
  return lines;
}

// All but the block's last line, which the README shows as a terminal's alone.
std::string withoutLastLine(const std::string& shown) {
  const std::size_t lastLine = shown.rfind('\n', shown.size() < 2 ? 0 : shown.size() - 2);
  return lastLine == std::string::npos ? std::string() : shown.substr(0, lastLine + 1);
}

class SampleRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string readme = readFile(MIGRAL_README);
    ASSERT_NE(readme.find(quickStartRun), std::string::npos)
        << "the README's quick start no longer runs " << quickStartRun;
    shown = shownOutput(tryItSection(readme));
    ASSERT_FALSE(shown.empty()) << "the README's \"Try it\" shows no output";
    fs::create_directories(dir / "build/samples/opus");
    fs::create_directory(dir / "build/samples/simplex");
    fs::copy_file(MIGRAL_SAMPLE_USERS, dir / "build/samples/opus/USER.DAT");
  }

  TempDir dir;
  std::string shown;
};

TEST_F(SampleRun, ConvertsAsTheReadmeShowsToAPipe) {
  ProcessOptions options;
  options.extraArguments = {"build/samples/opus/USER.DAT", "build/samples/simplex"};
  options.workingDirectory = dir.path();
  const ProcessResult result = runMigral(options);

  EXPECT_EQ(result.exitStatus, 0) << result.error;
  EXPECT_EQ(withLineFeedsOnly(result.output), withoutLastLine(shown));
  EXPECT_EQ(fs::file_size(dir / "build/samples/simplex/USERLIST.BBS"), 5u * 152u);
}

TEST_F(SampleRun, ConvertsAsTheReadmeShowsOnATerminal) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a pseudo-terminal is a POSIX device");
  std::vector<std::string> command = migralCommand();
  command.insert(command.end(), {"build/samples/opus/USER.DAT", "build/samples/simplex"});
  const TerminalResult result =
      runOnTerminal({.command = std::move(command), .workingDirectory = dir.path()}, "");

  EXPECT_FALSE(result.end.timedOut);
  EXPECT_EQ(result.end.exitStatus, 0) << result.error;
  EXPECT_EQ(withLineFeedsOnly(result.output), shown);
  EXPECT_EQ(fs::file_size(dir / "build/samples/simplex/USERLIST.BBS"), 5u * 152u);
}

ProcessResult runIn(const TempDir& dir, const std::vector<std::string>& arguments,
                    const std::string& input = {}) {
  ProcessOptions options;
  options.input = input;
  options.inputKind = InputKind::pipe;
  options.workingDirectory = dir.path();
  options.extraArguments = arguments;
  return runMigral(options);
}

// The table as a terminal of 80 columns and 24 lines shows it, with no COLUMNS and no pager.
std::string onATerminalOfEightyColumns(const TempDir& dir,
                                       const std::vector<std::string>& arguments) {
  std::vector<std::string> command = migralCommand();
  command.insert(command.end(), arguments.begin(), arguments.end());
  const TerminalResult result =
      runOnTerminal({.command = command,
                     .workingDirectory = dir.path(),
                     .environment = {"COLUMNS", "MIGRAL_PAGER=cat", "LC_ALL", "LC_CTYPE=C.UTF-8"},
                     .windowColumns = 80,
                     .windowRows = 24},
                    "");
  EXPECT_EQ(result.end.exitStatus, 0) << result.error;
  return result.output;
}

// The OPUS file before the conversion and the list after it. The README shows the table that a
// terminal of 80 columns gets by default.
TEST(SampleUsers, BothFilesShowTheFiveUsersWithTheirLevelsAndFlags) {
  const std::string section = tryItSection(readFile(MIGRAL_README));
  ASSERT_NE(section.find(showCommand), std::string::npos)
      << "the README's \"Try it\" no longer runs " << showCommand;
  const std::string shown = shownOutput(section, 1);
  ASSERT_FALSE(shown.empty()) << "the README's \"Try it\" shows no listing";
  TempDir dir;
  fs::create_directory(dir / "opus");
  fs::create_directory(dir / "simplex");
  fs::copy_file(MIGRAL_SAMPLE_USERS, dir / "opus/USER.DAT");

  const ProcessResult opus = runIn(dir, {"--show-opus", "opus/USER.DAT", "--format=jsonl"});
  EXPECT_EQ(opus.exitStatus, 0) << opus.error;
  EXPECT_EQ(opus.error, "");
  const std::string opusUsers[] = {
      R"({"record":1,"name":"SAM SYSOP","level_code":255,"level":255,"flag_byte":128,"flags":9,)",
      R"({"record":2,"name":"COLIN COSYSOP","level_code":190,"level":190,"flag_byte":16,"flags":10,)",
      R"({"record":3,"name":"NORA NETMAIL","level_code":100,"level":60,"flag_byte":40,"flags":4,)",
      R"({"record":4,"name":"FRED FILEBASE","level_code":48,"level":20,"flag_byte":8,"flags":0,)",
      R"({"record":5,"name":"GUEST","level_code":10,"level":10,"flag_byte":0,"flags":8,)",
  };
  std::size_t line = 0;
  for (const std::string& user : opusUsers) {
    EXPECT_EQ(opus.output.compare(line, user.size(), user), 0) << user << "\n" << opus.output;
    line = opus.output.find('\n', line) + 1;
  }
  EXPECT_EQ(line, opus.output.size()) << opus.output;

  const ProcessResult conversion = runIn(dir, {}, "opus/USER.DAT\nsimplex\n");
  ASSERT_EQ(conversion.exitStatus, 0) << conversion.error;
  const ProcessResult simplex =
      runIn(dir, {"--show-simplex", "simplex/USERLIST.BBS", "--format=table"});
  EXPECT_EQ(simplex.exitStatus, 0) << simplex.error;
  EXPECT_EQ(simplex.error, "");
  EXPECT_EQ(withLineFeedsOnly(simplex.output).find("record  name           level  flags"), 0U);
  // A pseudo-terminal is a POSIX device; off a terminal the table has every column.
  if (!programIsWindowsBuild()) {
    EXPECT_EQ(onATerminalOfEightyColumns(dir, {"--show-simplex", "simplex/USERLIST.BBS"}), shown);
    const std::string readme = readFile(MIGRAL_README);
    const std::size_t opusTable = readme.find("On a terminal of 80 columns, the sample OPUS file");
    ASSERT_NE(opusTable, std::string::npos) << "the README shows no OPUS table of 80 columns";
    EXPECT_EQ(onATerminalOfEightyColumns(dir, {"--show-opus", "opus/USER.DAT"}),
              shownOutput(readme.substr(opusTable)));
  }
}

}  // namespace
}  // namespace migral::testing
