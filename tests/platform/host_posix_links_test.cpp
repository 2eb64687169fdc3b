// The symbolic links the POSIX host follows at the end of a name: those of the user and of root,
// as far as Linux follows links in one name; a link of anybody else ends the way.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "io/failure_report.hpp"
#include "io/record_file.hpp"
#include "platform/host.hpp"
#include "program.hpp"
#include "support/second_user.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"

namespace migral::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The content of the file the name leads to, read through the host; the cause where the open
// failed.
struct Opened {
  std::string content{};
  HostError error{};
};

Opened openThroughHost(const fs::path& path) {
  Host& host = systemHost();
  const OpenResult opened =
      host.openPresent(host.resolveName(path.string()), FileAccess::readOnly, FileSharing::anyone);
  if (!opened.opened()) {
    return {.error = opened.error()};
  }
  std::string content;
  std::array<char, 256> buffer{};
  for (Transfer got = host.read(opened.handle, buffer); got.bytes > 0;
       got = host.read(opened.handle, buffer)) {
    content.append(buffer.data(), got.bytes);
  }
  host.close(opened.handle);
  return {.content = content};
}

// A file, a link of another user to it (PLANTED) and one to nothing (NOWHERE); why they cannot
// be made where they cannot.
std::string plantLinksOfAnotherUser(const fs::path& dir) {
  if (std::string why = testing::whyNoFilesOfAnotherUser(); !why.empty()) {
    return why;
  }
  testing::writeFile(dir / "FILE", "the file");
  testing::makeLinkOf(testing::nobody, "FILE", dir / "PLANTED");
  testing::makeLinkOf(testing::nobody, "MISSING", dir / "NOWHERE");
  return {};
}

class PosixLinks : public ::testing::Test {
 protected:
  TempDir dir;
};

// Linux follows 40 links in one name and takes one more for a loop; so does the host at the end
// of a name.
TEST_F(PosixLinks, AChainOfTheUsersOwnLinksIsFollowedAsFarAsLinuxFollowsOne) {
  testing::writeFile(dir / "FILE", "the file");
  constexpr int mostLinks = 40;
  fs::create_symlink("FILE", dir / "L1");
  for (int link = 2; link <= mostLinks + 1; ++link) {
    fs::create_symlink("L" + std::to_string(link - 1), dir / ("L" + std::to_string(link)));
  }
  EXPECT_EQ(openThroughHost(dir / "L40").content, "the file");
  EXPECT_TRUE(systemHost().isPresent((dir / "L40").string()));

  EXPECT_EQ(openThroughHost(dir / "L41").error.cause, HostCause::linkLoop);
  EXPECT_FALSE(systemHost().isPresent((dir / "L41").string()));
}

TEST_F(PosixLinks, EachTargetIsTakenFromTheFolderOfItsOwnLink) {
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b" / "c");
  testing::writeFile(dir / "b" / "FILE", "in b");
  fs::create_symlink("../b/NEXT", dir / "a" / "FIRST");
  fs::create_symlink("FILE", dir / "b" / "NEXT");
  fs::create_symlink(dir / "b" / "FILE", dir / "a" / "ABSOLUTE");
  fs::create_symlink("../b/", dir / "a" / "FOLDER");
  fs::create_symlink("c/../FILE", dir / "b" / "DOTTED");

  EXPECT_EQ(openThroughHost(dir / "a" / "FIRST").content, "in b");
  EXPECT_EQ(openThroughHost(dir / "a" / "ABSOLUTE").content, "in b");
  EXPECT_EQ(openThroughHost(dir / "b" / "DOTTED").content, "in b");
  EXPECT_EQ(openThroughHost(dir / "a" / "FOLDER").error.cause, HostCause::isFolder);
  EXPECT_TRUE(systemHost().resolveName((dir / "a" / "FOLDER").string()).folder);
}

// Where a link of another user leads, the program never goes: not to its file, not to create one.
TEST_F(PosixLinks, ALinkOfAnotherUserIsThereButIsNeitherOpenedNorCreatedThrough) {
  if (const std::string why = plantLinksOfAnotherUser(dir.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  Host& host = systemHost();

  EXPECT_TRUE(host.isPresent((dir / "PLANTED").string()));
  EXPECT_TRUE(host.isPresent((dir / "NOWHERE").string()));
  for (const FileAccess access : {FileAccess::readWrite, FileAccess::readOnly}) {
    const OpenResult opened =
        host.openPresent(host.resolveName((dir / "PLANTED").string()), access, FileSharing::anyone);
    EXPECT_EQ(opened.cause, HostCause::otherUsersLink);
    EXPECT_EQ(opened.linkOwner, testing::nobody);
  }
  const OpenResult created = host.createNew(host.resolveName((dir / "NOWHERE").string()),
                                            FileAccess::readWrite, FileSharing::anyone);
  EXPECT_EQ(created.cause, HostCause::otherUsersLink);
  EXPECT_EQ(created.linkOwner, testing::nobody);
  EXPECT_FALSE(fs::exists(dir / "MISSING"));
  EXPECT_EQ(testing::readFile(dir / "FILE"), "the file");
}

// A dry run's checks refuse a link of another user as the opens do, and never look at the file
// it leads to.
TEST_F(PosixLinks, ALinkOfAnotherUserIsRefusedByTheDryRunsChecksAsByTheOpens) {
  if (const std::string why = plantLinksOfAnotherUser(dir.path()); !why.empty()) {
    GTEST_SKIP() << why;
  }
  Host& host = systemHost();

  const WriteCheck written = host.checkWriteAccess(host.resolveName((dir / "PLANTED").string()));
  EXPECT_EQ(written.refusal.cause, HostCause::otherUsersLink);
  EXPECT_EQ(written.refusal.linkOwner, testing::nobody);
  const HostError created = host.checkCreate(host.resolveName((dir / "NOWHERE").string()));
  EXPECT_EQ(created.cause, HostCause::otherUsersLink);
  EXPECT_EQ(created.linkOwner, testing::nobody);
}

// A drop folder may be searched and written but not read: the host looks at the link in it all
// the same, and follows it when it is the user's own. Root reads every folder, so the look is
// made as nobody, in a child process.
TEST_F(PosixLinks, AnOwnLinkInAFolderThatMayNotBeReadIsFollowed) {
  if (::geteuid() == 0) {
    std::string why = testing::whyNoFilesOfAnotherUser();
    if (why.empty()) {
      why = testing::whyNoRunAsNobody();
    }
    if (!why.empty()) {
      GTEST_SKIP() << why;
    }
  }
  fs::create_directories(dir / "drop");
  testing::writeFile(dir / "drop" / "FILE", "dropped");
  fs::create_symlink("FILE", dir / "drop" / "LINK");
  fs::permissions(dir.path(), fs::perms::all);
  if (::geteuid() == 0) {
    for (const char* name : {"drop", "drop/FILE", "drop/LINK"}) {
      testing::giveTo(testing::nobody, dir / name);
    }
  }
  fs::permissions(dir / "drop", fs::perms::owner_write | fs::perms::owner_exec);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && !testing::becomeNobody()) {
      ::_exit(2);
    }
    ::_exit(openThroughHost(dir / "drop" / "LINK").content == "dropped" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Another process may put a link in place of the list after the program has looked the name up
// and before it opens it; the test host stands in for that process. The open is refused, and a
// person at the terminal is told whose link it is.
TEST_F(PosixLinks, AListThatBecomesALinkOfAnotherUserBeforeItsOpenIsRefused) {
  if (const std::string why = testing::whyNoFilesOfAnotherUser(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string secret(1000, 's');
  testing::writeFile(dir / "secret", secret);
  fs::permissions(dir / "secret", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(dir / "shared");
  testing::giveTo(testing::nobody, dir / "shared");
  testing::writeFile(dir / "shared" / "USERLIST.BBS", "the list");
  const std::string list = (dir / "shared" / "USERLIST.BBS").string();
  testing::TestHost host;
  host.errorIsTerminal = true;
  host.beforeOpen = [&](const HostName& name) {
    ASSERT_TRUE(name.present);
    testing::makeLinkOf(testing::nobody, dir / "secret", dir / "shared" / "PLANTED");
    fs::rename(dir / "shared" / "PLANTED", list);
  };
  ScopedHost scoped(host);
  setUpIoLayer();

  EXPECT_THROW(io::openRecordFile(list, 152), testing::ProgramExit);

  EXPECT_EQ(host.error,
            io::failureReport(io::FailureCode::accessDenied, io::IoOperation::open, list) +
                "migral: could not open " + list +
                ", because it is, or leads through, a symbolic link of another "
                "user: only your own links and root's are followed (the link "
                "belongs to user 65534); no file was changed.\r\n");
  EXPECT_EQ(testing::readFile(dir / "secret"), secret);
}

}  // namespace
}  // namespace migral::platform
