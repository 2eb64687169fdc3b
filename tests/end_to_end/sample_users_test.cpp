// The sample user file that the build makes converts by the README's first quick-start line as
// its "Try it" shows it, byte for byte but for the line ends (CR LF from the program, LF in the
// README).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view tryItHeading = "\n## Try it\n";
constexpr std::string_view quickStartRun =
    "&& build/src/migral build/samples/opus/USER.DAT build/samples/simplex\n";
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

// The text of the section's first fenced block.
std::string shownOutput(const std::string& section) {
  const std::size_t open = section.find(fence);
  const std::size_t close = section.find(fence, open + fence.size());
  if (open == std::string::npos || close == std::string::npos) {
    return {};
  }
  return section.substr(open + fence.size(), close - open - fence.size());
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

TEST(SampleUsers, ConvertAsTheReadmeShows) {
  const std::string readme = readFile(MIGRAL_README);
  ASSERT_NE(readme.find(quickStartRun), std::string::npos)
      << "the README's quick start no longer runs " << quickStartRun;
  const std::string section = tryItSection(readme);
  const std::string shown = shownOutput(section);
  ASSERT_FALSE(shown.empty()) << "the README's \"Try it\" shows no output";
  TempDir dir;
  fs::create_directories(dir / "build/samples/opus");
  fs::create_directory(dir / "build/samples/simplex");
  fs::copy_file(MIGRAL_SAMPLE_USERS, dir / "build/samples/opus/USER.DAT");

  ProcessOptions options;
  options.extraArguments = {"build/samples/opus/USER.DAT", "build/samples/simplex"};
  options.workingDirectory = dir.path();
  const ProcessResult result = runMigral(options);

  EXPECT_EQ(result.exitStatus, 0) << result.error;
  EXPECT_EQ(withLineFeedsOnly(result.output), shown);
  EXPECT_EQ(fs::file_size(dir / "build/samples/simplex/USERLIST.BBS"), 5u * 152u);
}

}  // namespace
}  // namespace migral::testing
