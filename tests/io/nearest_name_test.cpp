#include "io/nearest_name.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"
#include "support/user_records.hpp"

namespace migral::io {
namespace {

namespace fs = std::filesystem;

TEST(LettersApart, CountsInsertedDeletedChangedAndSwappedLettersIgnoringCase) {
  struct Case {
    std::string_view first;
    std::string_view second;
    std::size_t apart;
  };
  const Case cases[] = {
      {"USER.DAT", "user.dat", 0},
      {"USER.DAT", "USRE.DAT", 1},
      {"USER.DAT", "USR.DAT", 1},
      {"USER.DAT", "USERS.DAT", 1},
      {"USER.DAT", "UZER.DAT", 1},
      {"USER.DAT", "SUER.DTA", 2},
      {"USER.DAT", "USER", 3},
      {"USER.DAT", "OTHER.BBS", 3},
      {"", "AB", 2},
      {"AB", "", 2},
      {"ABC", "CBA", 2},
  };
  for (const Case& names : cases) {
    EXPECT_EQ(lettersApart(names.first, names.second, 2), names.apart)
        << names.first << " " << names.second;
  }
}

class NearestName : public ::testing::Test {
 protected:
  NearestName() {
    fs::create_directory(dir / "opus");
    for (const char* name : {"USER.DAU", "USER.DAT", "USERS.BAK", "readme.txt"}) {
      testing::writeFile(dir / "opus" / name, "");
    }
    fs::create_directory(dir / "opus/USER.DAX");
    previous = fs::current_path();
    fs::current_path(dir.path());
  }
  ~NearestName() override { fs::current_path(previous); }

  testing::TempDir dir;
  fs::path previous;
};

TEST_F(NearestName, IsTheFileThatATypoASwappedPairOrAMissingLetterMeant) {
  struct Case {
    std::string_view typed;
    std::optional<std::string> nearest;
  };
  const Case cases[] = {
      {"opus\\USER.DAR", "opus\\USER.DAT"},
      {"opus/UESR.DAT", "opus/USER.DAT"},
      {"opus\\USR.DAT", "opus\\USER.DAT"},
      {"  opus\\user.dta  ", "opus\\USER.DAT"},
      // The folder part stays as typed; the host finds it in either case.
      {"OPUS\\USRE.DAT", "OPUS\\USER.DAT"},
      // Of names equally near, the first in byte order; a folder is no file to convert.
      {"opus\\USER.DAY", "opus\\USER.DAT"},
      {"opus\\REDME.TXT", "opus\\readme.txt"},
      {"opus\\NOTHING.LIKE", std::nullopt},
      {"opus\\", std::nullopt},
      {"nodir\\USER.DAR", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& name : cases) {
    EXPECT_EQ(nearestPresentName(name.typed), name.nearest) << name.typed;
  }
}

}  // namespace
}  // namespace migral::io
