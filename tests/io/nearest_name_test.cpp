#include "io/nearest_name.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/user_records.hpp"

namespace migral::io {
namespace {

namespace fs = std::filesystem;

TEST(LettersApart, CountsInsertedDeletedChangedAndSwappedLettersIgnoringCase) {
  struct Case {
    std::u32string_view first;
    std::u32string_view second;
    std::size_t apart;
  };
  const Case cases[] = {
      {U"USER.DAT", U"user.dat", 0},
      {U"USER.DAT", U"USRE.DAT", 1},
      {U"USER.DAT", U"USR.DAT", 1},
      {U"USER.DAT", U"USERS.DAT", 1},
      {U"USER.DAT", U"UZER.DAT", 1},
      {U"USER.DAT", U"SUER.DTA", 2},
      {U"USER.DAT", U"USER", 3},
      {U"USER.DAT", U"OTHER.BBS", 3},
      {U"", U"AB", 2},
      {U"AB", U"", 2},
      {U"ABC", U"CBA", 2},
      // A letter beyond ASCII is one character, and only A to Z are alike in either case.
      {U"M\u00dcLLER.DAT", U"MULLER.DAT", 1},
      {U"M\u00fcller.DAT", U"M\u00dcLLER.DAT", 1},
      {U"[A]", U"{a}", 2},
  };
  for (const Case& names : cases) {
    EXPECT_EQ(lettersApart(names.first, names.second, 2), names.apart)
        << names.first.size() << " " << names.second.size();
  }
}

class NearestName : public ::testing::Test {
 protected:
  NearestName() {
    fs::create_directories(dir / "opus/USER.DAX");
    fs::create_directories(dir / "opus/REPORTS");
    fs::create_directories(dir / "my bbs");
    fs::create_directories(dir / "data/opus");
    fs::create_directories(dir / "simplex");
    for (const char* name :
         {"opus/USER.DAU", "opus/USER.DAT", "opus/USERS.BAK", "opus/readme.txt", "opus/REPORT.TXT",
          "opus/AB", "my bbs/USER.DAT", "data/opus/USER.DAT", "opsuu", "drive:USER.DAT"}) {
      testing::writeFile(dir / name, "");
    }
    previous = fs::current_path();
    fs::current_path(dir.path());
  }
  ~NearestName() override { fs::current_path(previous); }

  testing::TempDir dir;
  fs::path previous;
};

struct Mended {
  std::string typed;
  std::optional<std::string> nearest;
};

void expectMended(std::optional<std::string> (*mend)(std::string_view, platform::NameOrigin),
                  const std::vector<Mended>& cases) {
  for (const Mended& name : cases) {
    EXPECT_EQ(mend(name.typed, platform::NameOrigin::redirected), name.nearest) << name.typed;
  }
}

TEST_F(NearestName, IsTheFileThatATypoASwappedPairOrAMissingLetterMeant) {
  expectMended(
      nearestPresentName,
      {
          {"opus\\USER.DAR", "opus\\USER.DAT"},
          {"opus/UESR.DAT", "opus/USER.DAT"},
          {"opus\\USR.DAT", "opus\\USER.DAT"},
          {"  opus\\user.dta  ", "opus\\USER.DAT"},
          // Two letters apart is near still, three are not.
          {"opus\\UZER.DAZ", "opus\\USER.DAT"},
          {"opus\\UZER.DZZ", std::nullopt},
          // A part that is there stays as typed; the host finds it in either case.
          {"OPUS\\USRE.DAT", "OPUS\\USER.DAT"},
          // Of names equally near, the first in byte order; a folder is no file to convert.
          {"opus\\USER.DAY", "opus\\USER.DAT"},
          {"opus\\REPORTZ", std::nullopt},
          {"opus\\REDME.TXT", "opus\\readme.txt"},
          {"opus\\NOTHING.LIKE", std::nullopt},
          // A name that ends in a separator names no file.
          {"opus\\", std::nullopt},
          {"opsu\\", std::nullopt},
          {"nodir\\USER.DAR", std::nullopt},
          {"", std::nullopt},
          {"opus\\USER.DAT", std::nullopt},
          // On POSIX a colon is a letter of the name, not the end of a drive.
          {"drive:USRE.DAT", "drive:USER.DAT"},
      });
}

TEST_F(NearestName, MendsEveryFolderOnTheWayWithAFolderOfItsOwn) {
  expectMended(nearestPresentName,
               {
                   {"opsu\\USER.DAT", "opus\\USER.DAT"},
                   {"opsu/USRE.DAT", "opus/USER.DAT"},
                   {"my bsb/USER.DAT", "my bbs/USER.DAT"},
                   {"dtaa/opsu\\USER.DAT", "data/opus\\USER.DAT"},
                   {"./opsu/../opsu/USER.DAT", "./opus/../opus/USER.DAT"},
                   {(dir / "opsu/USER.DAT").string(), (dir / "opus/USER.DAT").string()},
                   // Every part must find its near entry.
                   {"opsu\\NOTHING.LIKE", std::nullopt},
                   {"nodir\\opus\\USER.DAT", std::nullopt},
               });
}

// A new list is not there yet: only the folders on its way are mended.
TEST_F(NearestName, OfAListMendsItsFoldersAndKeepsItsOwnName) {
  expectMended(nearestPresentFolders, {
                                          {"simplx\\USERLIST.BBS", "simplex\\USERLIST.BBS"},
                                          {"dtaa/opsu\\USERLIST.BBS", "data/opus\\USERLIST.BBS"},
                                          {"simplex\\USERLIST.BBS", std::nullopt},
                                          {"nowhere\\USERLIST.BBS", std::nullopt},
                                      });
}

}  // namespace
}  // namespace migral::io
