#include "console/name_completion.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace migral::console {
namespace {

namespace fs = std::filesystem;

// Names in the current folder of the test, as Tab completes them from there.
class TabCompletion : public ::testing::Test {
 protected:
  TabCompletion() : previous(fs::current_path()) {
    fs::create_directories(dir / "opus/subdir");
    fs::create_directories(dir / "sorted");
    fs::create_directories(dir / "shared");
    for (const char* const file :
         {"opus/USER.DAT", "opus/user.bak", "opus/.hidden", "sorted/Zeta", "sorted/alpha",
          "sorted/Beta", "sorted/_under", "shared/x[1].dat", "shared/x{1}.dat"}) {
      testing::writeFile(dir / file, "");
    }
    fs::current_path(dir.path());
  }
  ~TabCompletion() override { fs::current_path(previous); }

  testing::TempDir dir;
  fs::path previous;
};

TEST_F(TabCompletion, FollowsTheNameRulesOfTheProgram) {
  struct Case {
    std::string typed;
    std::size_t replacedLength;
    std::string replacement;
    std::vector<std::string> candidates;
  };
  const Case cases[] = {
      // A folder gets the separator typed before it, and without one the host's own.
      {"opus\\s", 1, "subdir\\", {}},
      {"opus/s", 1, "subdir/", {}},
      {"op", 2, "opus/", {}},
      // Blanks in front of the reply are no part of the name.
      {"  opus/USER.D", 6, "USER.DAT", {}},
      {"  op", 2, "opus/", {}},
      // The start that several names share, letter case ignored where the names differ in it.
      {"opus/u", 1, "USER.", {}},
      // Only letters are alike in either case: [ and { are two characters.
      {"shared/x", 1, "", {"x[1].dat", "x{1}.dat"}},
      // Candidates in byte order, each folder with its separator, hidden names left out...
      {"opus/", 0, "", {"USER.DAT", "subdir/", "user.bak"}},
      {"opus\\", 0, "", {"USER.DAT", "subdir\\", "user.bak"}},
      {"sorted/", 0, "", {"Beta", "Zeta", "_under", "alpha"}},
      // ...unless the part typed asks for one.
      {"opus/.", 1, ".hidden", {}},
      {"nodir/x", 1, "", {}},
  };
  for (const Case& tab : cases) {
    const NameCompletion completion = completeName(tab.typed);
    EXPECT_EQ(completion.replacedLength, tab.replacedLength) << tab.typed;
    EXPECT_EQ(completion.replacement, tab.replacement) << tab.typed;
    EXPECT_EQ(completion.candidates, tab.candidates) << tab.typed;
  }
}

}  // namespace
}  // namespace migral::console
