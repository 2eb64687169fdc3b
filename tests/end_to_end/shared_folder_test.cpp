// The whole program in a folder that another user may write: nobody (65534) owns it and plants
// symbolic links in it where the list or the user file is looked for. A link is followed only
// when it belongs to the user who runs the program or to root; every other link is refused at
// its open, and the file it names is never written or read.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/second_user.hpp"
#include "support/temp_dir.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A user who is neither nobody nor root, and owns nothing here.
constexpr uid_t thirdUser = 65533;

// Who runs the program: the test's own user (root, where the links can be made at all), or
// nobody, the owner of the shared folder.
enum class RunAs : std::uint8_t { testUser, nobody };

struct Link {
  const char* path;    // in the test's folder
  const char* target;  // as the link holds it
  uid_t owner;
};

struct PlantedLinks {
  const char* name;
  RunAs runAs;
  std::vector<Link> links;
  const char* source;  // the two answers
  const char* folder;
  std::string report;         // the report on standard error; empty where the run converts
  const char* convertedInto;  // where the run converts: the file that then holds the list
};

void PrintTo(const PlantedLinks& planted, std::ostream* stream) {
  *stream << planted.name;
}

// Files only root may read or write, which a link of another user names.
const std::string secret(1000, 's');
const std::vector<OpusUser> secretUsers = numberedUsers(4, "SECRET ");

class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programIsWindowsBuild()) {
      GTEST_SKIP() << "POSIX host only: symbolic links of other users; Windows follows reparse "
                      "points as before";
    }
    if (const std::string why = whyNoFilesOfAnotherUser(); !why.empty()) {
      GTEST_SKIP() << why;
    }
    fs::create_directory(dir / "opus");
    writeFile(dir / "opus/USER.DAT", opusFile(users));
    fs::create_directory(dir / "shared");
    giveTo(nobody, dir / "shared");
    for (const char* name : {"secret", "secret.dat"}) {
      writeFile(dir / name, name == std::string("secret") ? secret : opusFile(secretUsers));
      fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
    }
  }

  // The files only root may read are as they were, and nothing was created beside them.
  void expectSecretsUnchanged() {
    EXPECT_EQ(readFile(dir / "secret"), secret);
    EXPECT_EQ(readFile(dir / "secret.dat"), opusFile(secretUsers));
    EXPECT_FALSE(fs::exists(dir / "missing"));
  }

  std::vector<std::string> command(RunAs runAs) {
    return runAs == RunAs::nobody ? migralAsNobody(dir.path()) : migralCommand();
  }

  // Runs the command with the answers on standard input; gives what standard error got.
  ExitResult run(const std::vector<std::string>& command, std::string_view answers,
                 std::string& error) {
    writeFile(dir / "answers", answers);
    const int input = ::open((dir / "answers").c_str(), O_RDONLY | O_CLOEXEC);
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int errorFile =
        ::open((dir / "error").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ChildProcess child(command, {input, nothing, errorFile}, {.workingDirectory = dir.path()});
    ::close(input);
    ::close(nothing);
    ::close(errorFile);
    const ExitResult end = child.wait(deadlineIn(60s));
    error = readFile(dir / "error");
    return end;
  }

  TempDir dir;
  const std::vector<OpusUser> users = numberedUsers(3);
};

class LinksInASharedFolder : public SharedFolder,
                             public ::testing::WithParamInterface<PlantedLinks> {};

TEST_P(LinksInASharedFolder, AreFollowedOnlyWhenTheyAreTheUsersOwnOrRoots) {
  const PlantedLinks& planted = GetParam();
  if (planted.runAs == RunAs::nobody) {
    if (const std::string why = whyNoMigralAsNobody(); !why.empty()) {
      GTEST_SKIP() << why;
    }
  }
  // The set-up checked nobody alone; a link may be of a third user, whom a user namespace may
  // not map.
  for (const Link& link : planted.links) {
    if (const std::string why = whyNoFilesOfAnotherUser(link.owner); !why.empty()) {
      GTEST_SKIP() << why;
    }
  }
  for (const Link& link : planted.links) {
    makeLinkOf(link.owner, link.target, dir / link.path);
  }
  // An empty list of the test user's own, and one of nobody's in nobody's folder, for the links
  // that lead there.
  writeFile(dir / "list.bbs", "");
  writeFile(dir / "shared/own.bbs", "");
  giveTo(nobody, dir / "shared/own.bbs");

  std::string error;
  const ExitResult end =
      run(command(planted.runAs), replies(planted.source, planted.folder), error);

  if (planted.report.empty()) {
    EXPECT_EQ(error, "");
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(readFile(dir / planted.convertedInto), simplexFile(users));
  } else {
    EXPECT_EQ(error, planted.report);
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_EQ(readFile(dir / "shared/own.bbs"), "");
    EXPECT_FALSE(fs::exists(dir / "USERLIST.BBS"));
  }
  expectSecretsUnchanged();
}

INSTANTIATE_TEST_SUITE_P(
    EachLink, LinksInASharedFolder,
    ::testing::Values(
        PlantedLinks{"TheListAsALinkOfAnotherUserToAFileOnlyRootMayWrite",
                     RunAs::testUser,
                     {{"shared/USERLIST.BBS", "../secret", nobody}},
                     "opus/USER.DAT",
                     "shared",
                     report("F6414: OPEN", "shared\\USERLIST.BBS"),
                     nullptr},
        PlantedLinks{"ALetterCaseVariantOfTheList",
                     RunAs::testUser,
                     {{"shared/userlist.bbs", "../secret", nobody}},
                     "opus/USER.DAT",
                     "SHARED",
                     report("F6414: OPEN", "SHARED\\USERLIST.BBS"),
                     nullptr},
        // The owner decides before where the link leads: nothing is created through it.
        PlantedLinks{"ALinkOfAnotherUserThatLeadsNowhere",
                     RunAs::testUser,
                     {{"shared/USERLIST.BBS", "../missing", nobody}},
                     "opus/USER.DAT",
                     "shared",
                     report("F6414: OPEN", "shared\\USERLIST.BBS"),
                     nullptr},
        PlantedLinks{"AnOwnLinkThatLeadsToALinkOfAnotherUser",
                     RunAs::testUser,
                     {{"shared/USERLIST.BBS", "../mine.bbs", 0},
                      {"mine.bbs", "shared/planted", 0},
                      {"shared/planted", "../secret", nobody}},
                     "opus/USER.DAT",
                     "shared",
                     report("F6414: OPEN", "shared\\USERLIST.BBS"),
                     nullptr},
        // The user file is only read, and would be copied into a list that others may read.
        PlantedLinks{"TheUserFileAsALinkOfAnotherUserToAFileOnlyRootMayRead",
                     RunAs::testUser,
                     {{"shared/USER.DAT", "../secret.dat", nobody}},
                     "shared/USER.DAT",
                     "",
                     report("F6414: OPEN", "shared/USER.DAT"),
                     nullptr},
        PlantedLinks{"ALinkOfRootIsFollowed",
                     RunAs::testUser,
                     {{"shared/USERLIST.BBS", "../list.bbs", 0}},
                     "opus/USER.DAT",
                     "shared",
                     "",
                     "list.bbs"},
        PlantedLinks{"ALinkOfTheUsersOwnIsFollowed",
                     RunAs::nobody,
                     {{"shared/USERLIST.BBS", "own.bbs", nobody}},
                     "opus/USER.DAT",
                     "shared",
                     "",
                     "shared/own.bbs"},
        PlantedLinks{"ALinkOfRootIsFollowedForEveryUser",
                     RunAs::nobody,
                     {{"shared/USERLIST.BBS", "own.bbs", 0}},
                     "opus/USER.DAT",
                     "shared",
                     "",
                     "shared/own.bbs"},
        PlantedLinks{"ALinkOfAThirdUserIsRefusedToEveryOtherUser",
                     RunAs::nobody,
                     {{"shared/USERLIST.BBS", "own.bbs", thirdUser}},
                     "opus/USER.DAT",
                     "shared",
                     report("F6414: OPEN", "shared\\USERLIST.BBS"),
                     nullptr}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The list is a file of the operator's when the dialogue begins; nobody puts a link to a file
// only root may write in its place while the second question waits for its answer.
TEST_F(SharedFolder, AListThatBecomesALinkOfAnotherUserDuringTheDialogueIsRefused) {
  const std::string oldList(2 * 152, 'o');
  writeFile(dir / "shared/USERLIST.BBS", oldList);
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  for (const int end : {input[0], input[1], output[0], output[1]}) {
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  const int errorFile =
      ::open((dir / "error").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ChildProcess child(migralCommand(), {input[0], output[1], errorFile},
                     {.workingDirectory = dir.path()});
  ::close(input[0]);
  ::close(output[1]);
  ::close(errorFile);

  const std::string first = "opus/USER.DAT\n";
  ASSERT_EQ(::write(input[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  std::string shown;
  ASSERT_TRUE(readUntil(output[0], shown, "Enter SIMPLEX User PATHspec: ", deadlineIn(60s)))
      << shown;
  makeLinkOf(nobody, "../secret", dir / "shared/planted");
  fs::rename(dir / "shared/planted", dir / "shared/USERLIST.BBS");
  const std::string second = "shared\n";
  ASSERT_EQ(::write(input[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
  ::close(input[1]);
  readUntil(output[0], shown, "", deadlineIn(60s));
  ::close(output[0]);
  const ExitResult end = child.wait(deadlineIn(60s));

  EXPECT_EQ(readFile(dir / "error"), report("F6414: OPEN", "shared\\USERLIST.BBS"));
  EXPECT_EQ(end.exitStatus, 1);
  expectSecretsUnchanged();
}

}  // namespace
}  // namespace migral::testing
