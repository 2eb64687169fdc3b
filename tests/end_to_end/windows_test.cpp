// What only a Windows build of the program can show, started as a process (under wine on a POSIX
// test machine): the read-only attribute as Windows' own attrib sets it, names with a drive letter,
// and a directory reply that ends in a backslash, all passed to Windows as typed.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;

// The cases here are about names and attributes; two users show that the whole file converts.
const OpusUser firstUser{.userName = "SYSOP", .copyText1 = "HOME BOARD", .levelCode = 100};
const OpusUser secondUser{
    .userName = "GUEST", .levelCode = 10, .flagWord = 0x0101, .unusedFill = 'u'};

const std::string sourceBytes = opusSlot(firstUser) + opusSlot(secondUser);
const std::string listBytes =
    simplexRecord(convertedUser(firstUser)) + simplexRecord(convertedUser(secondUser));

// The name under which a Windows program reaches a file of this machine: wine shows the root of
// the POSIX file system as drive Z.
std::string driveName(const fs::path& path) {
  std::string name = "Z:" + fs::absolute(path).string();
  for (char& character : name) {
    if (character == '/') {
      character = '\\';
    }
  }
  return name;
}

// The words in front of the program in its command (wine, say) start Windows' own tools as well.
std::string windowsTool(std::string_view tool) {
  std::vector<std::string> words = migralCommand();
  words.pop_back();
  std::string command;
  for (const std::string& word : words) {
    command += "'" + word + "' ";
  }
  return command + std::string(tool);
}

// Sets the read-only attribute with Windows' attrib and gives what attrib then lists for the file.
// attrib ends with status 0 even for a name it cannot find, so only the listing tells.
std::string setReadOnlyAttribute(const fs::path& path) {
  const std::string name = "'" + driveName(path) + "'";
  const std::string command = windowsTool("attrib") + " +r " + name + " </dev/null && " +
                              windowsTool("attrib") + " " + name + " </dev/null";
  std::string listing;
  if (FILE* pipe = popen(command.c_str(), "r"); pipe != nullptr) {
    char buffer[512];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      listing.append(buffer, got);
    }
    pclose(pipe);
  }
  return listing;
}

// attrib lists the attribute letters in front of the name.
bool listsReadOnly(std::string_view listing, const fs::path& path) {
  const std::size_t name = listing.find(driveName(path));
  return name != std::string_view::npos &&
         listing.substr(0, name).find('R') != std::string_view::npos;
}

class WindowsBuild : public ::testing::Test {
 protected:
  WindowsBuild() {
    fs::create_directory(dir / "opus");
    fs::create_directory(dir / "simplex");
    writeFile(dir / "opus/USER.DAT", sourceBytes);
  }

  ProcessResult run(std::string_view sourceReply, std::string_view targetReply) {
    ProcessOptions options;
    options.input = std::string(sourceReply) + "\r\n" + std::string(targetReply) + "\r\n";
    options.workingDirectory = dir.path();
    ProcessResult result = runMigral(options);
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  TempDir dir;
};

// Names show in fields of 32 characters at least.
std::string shown(std::string_view name) {
  std::string field(name);
  if (field.size() < 32) {
    field.resize(32, ' ');
  }
  return field;
}

// The two lines that show the names in use, each ended by the line after it.
std::string namesShown(std::string_view sourceName, std::string_view targetName) {
  return "\r\n Processing  OPUS: " + shown(sourceName) +
         "\r\n Creating SIMPLEX: " + shown(targetName) + "\r\n";
}

TEST_F(WindowsBuild, AListWithTheReadOnlyAttributeIsReportedAtTheFirstWriteAndStaysUnchanged) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the read-only attribute is set with Windows' attrib");
  const fs::path list = dir / "simplex/USERLIST.BBS";
  writeFile(list, "read-only list");
  const std::string listing = setReadOnlyAttribute(list);
  ASSERT_TRUE(listsReadOnly(listing, list)) << listing;

  const ProcessResult result = run("opus\\USER.DAT", "simplex");

  EXPECT_EQ(result.error, "\r\nrun-time error F6421: WRITE(simplex\\USERLIST.BBS)\r\n\r\n");
  // The open succeeded, read-only; nothing was converted, so no progress line follows.
  EXPECT_TRUE(result.output.ends_with(namesShown("opus\\USER.DAT", "simplex\\USERLIST.BBS")))
      << result.output;
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(readFile(list), "read-only list");
}

// A list opened read-only is not written, so it is not flushed either: Windows refuses to flush a
// handle that may not write, and the run has nothing to put on the disk.
TEST_F(WindowsBuild, AListWithTheReadOnlyAttributeAndNoUserToConvertEndsWithStatusZero) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the read-only attribute is set with Windows' attrib");
  writeFile(dir / "opus/EMPTY.DAT", "");
  const fs::path list = dir / "simplex/USERLIST.BBS";
  writeFile(list, "read-only list");
  const std::string listing = setReadOnlyAttribute(list);
  ASSERT_TRUE(listsReadOnly(listing, list)) << listing;

  const ProcessResult result = run("opus\\EMPTY.DAT", "simplex");

  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(list), "read-only list");
}

TEST_F(WindowsBuild, ASourceWithTheReadOnlyAttributeIsReadNormally) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("the read-only attribute is set with Windows' attrib");
  const fs::path source = dir / "opus/USER.DAT";
  const std::string listing = setReadOnlyAttribute(source);
  ASSERT_TRUE(listsReadOnly(listing, source)) << listing;

  const ProcessResult result = run("opus\\USER.DAT", "simplex");

  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), listBytes);
  EXPECT_EQ(readFile(source), sourceBytes);
}

TEST_F(WindowsBuild, ConvertsWithNamesThatBeginWithADriveLetter) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("drive letters are Windows names");
  const std::string source = driveName(dir / "opus/USER.DAT");
  const std::string target = driveName(dir / "simplex");
  std::string lowerCaseSource = source;
  lowerCaseSource[0] = 'z';
  struct Case {
    std::string sourceReply;
    std::string targetReply;
    std::string targetName;
    fs::path list;
  };
  const Case cases[] = {
      {source, "simplex", "simplex\\USERLIST.BBS", dir / "simplex/USERLIST.BBS"},
      {"opus\\USER.DAT", target, target + "\\USERLIST.BBS", dir / "simplex/USERLIST.BBS"},
      {lowerCaseSource, "", "USERLIST.BBS", dir / "USERLIST.BBS"},
  };
  for (const Case& names : cases) {
    const ProcessResult result = run(names.sourceReply, names.targetReply);

    EXPECT_NE(result.output.find(namesShown(names.sourceReply, names.targetName)),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.error, "") << names.sourceReply;
    EXPECT_EQ(result.exitStatus, 0) << names.sourceReply;
    EXPECT_EQ(readFile(names.list), listBytes) << names.sourceReply;
    EXPECT_EQ(readFile(dir / "opus/USER.DAT"), sourceBytes);
    fs::remove(names.list);
  }
}

TEST_F(WindowsBuild, ADirectoryReplyEndingInABackslashGivesTwoBackslashesAndWorks) {
  MIGRAL_SKIP_UNLESS_WINDOWS_BUILD("drive letters are Windows names");
  const std::string source = driveName(dir / "opus/USER.DAT");
  const std::string directory = driveName(dir / "simplex") + "\\";

  const ProcessResult result = run(source, directory);

  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.output.find(namesShown(source, directory + "\\USERLIST.BBS")), std::string::npos)
      << result.output;
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), listBytes);
}

}  // namespace
}  // namespace migral::testing
