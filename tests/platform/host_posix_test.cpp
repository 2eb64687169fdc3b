// How the POSIX host maps the program's DOS-style names and file rules onto the file system.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "support/fat_volume.hpp"
#include "support/temp_dir.hpp"

namespace migral::platform {
namespace {

using testing::FatVolume;
using testing::TempDir;

// The loops over this list check a rule for each way of opening, since a refusal that holds for
// writing need not hold for reading.
constexpr std::array<FileAccess, 3> everyAccess = {FileAccess::readWrite, FileAccess::readOnly,
                                                   FileAccess::writeOnly};

// A name as the operator types it: "\" between the components, below the test's directory.
std::string dosName(const TempDir& dir, std::string_view relative) {
  // With a directory /t and the relative name "opus\new" the result is /t\opus\new. The
  // directory's own path keeps its slashes, so the names handed to the host mix both separators.
  return dir.path().string() + "\\" + std::string(relative);
}

// The whole content of a file opened through the host, read from its start.
std::string contentOf(HostHandle handle) {
  std::string content;
  std::array<char, 256> buffer{};
  while (true) {
    // Only the byte count is looked at: zero ends the loop, and a short read is appended and
    // followed by another. The append takes got.bytes, not the whole buffer, because the buffer
    // still holds bytes of the round before.
    const Transfer got = systemHost().read(handle, buffer);
    if (got.bytes == 0) {
      return content;
    }
    content.append(buffer.data(), got.bytes);
  }
}

// Opens a present file read-only and gives its content; "" marks a failed open.
std::string readThroughHost(const std::string& name) {
  const OpenResult opened = systemHost().openPresent(systemHost().resolveName(name),
                                                     FileAccess::readOnly, FileSharing::anyone);
  // An empty file gives "" as well, so a caller can tell success from failure only by expecting
  // content that is not empty.
  if (!opened.opened()) {
    return "";
  }
  std::string content = contentOf(opened.handle);
  systemHost().close(opened.handle);
  return content;
}

std::vector<std::string> entriesOf(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order. Sorting by bytes puts capitals before small letters,
  // so expected lists have to be written that way: "Opus" before "simplex".
  std::sort(names.begin(), names.end());
  return names;
}

class PosixHost : public ::testing::Test {
 protected:
  Host& host = systemHost();
  TempDir dir;
};

TEST_F(PosixHost, BackslashesSeparateTheComponentsOfAName) {
  std::filesystem::create_directories(dir / "opus" / "data");
  testing::writeFile(dir / "opus" / "data" / "users", "the users");
  EXPECT_TRUE(host.isPresent(dosName(dir, "opus\\data\\users")));
  // A separator at the end is accepted after a directory. After a file it makes the name absent,
  // as the test of other letter case checks.
  EXPECT_TRUE(host.isPresent(dosName(dir, "opus\\data\\")));
  EXPECT_EQ(readThroughHost(dosName(dir, "opus\\data\\users")), "the users");
  const OpenResult created = host.createNew(host.resolveName(dosName(dir, "opus\\new")),
                                            FileAccess::readWrite, FileSharing::anyone);
  ASSERT_TRUE(created.opened());
  host.close(created.handle);
  // The new entry has to be found inside opus. Had the backslashes been taken as ordinary
  // characters, the file would have landed elsewhere under one long name.
  EXPECT_EQ(entriesOf(dir / "opus"), (std::vector<std::string>{"data", "new"}));
}

TEST_F(PosixHost, ANameNotPresentAsTypedFindsItsEntriesInOtherLetterCase) {
  std::filesystem::create_directories(dir / "data");
  testing::writeFile(dir / "data" / "user.dat", "lower");
  // Both components need the lookup here: DATA has to find data before USER.DAT can be searched
  // for inside it.
  EXPECT_TRUE(host.isPresent(dosName(dir, "DATA\\USER.DAT")));
  EXPECT_TRUE(host.isPresent(dosName(dir, "Data")));
  EXPECT_EQ(readThroughHost(dosName(dir, "DATA\\USER.DAT")), "lower");
  EXPECT_FALSE(host.isPresent(dosName(dir, "DATA\\USER.DAX")));
  // The separator at the end asks for a folder, and user.dat is a file, so the match by letter
  // case must not make it present.
  EXPECT_FALSE(host.isPresent(dosName(dir, "DATA\\USER.DAT\\")));
  // Only the letters A to Z have a case.
  testing::writeFile(dir / "data" / "\xE9t\xE9", "accented");
  // The bytes C9 and E9 differ by 20 hex, just as "A" and "a" do. A comparison that ignored that
  // bit, or followed a Latin-1 locale, would wrongly find the file.
  EXPECT_FALSE(host.isPresent(dosName(dir, "DATA\\\xC9T\xC9")));
}

TEST_F(PosixHost, OnlyTheLettersAToZHaveACaseToTheVeryEndsOfTheAlphabet) {
  std::filesystem::create_directories(dir / "OPUZ");
  // The names OPUZ and A.DAT hold the first and the last letter, so a range test that leaves out
  // either end fails on them.
  testing::writeFile(dir / "OPUZ" / "A.DAT", "in opuz");
  // The characters beside the two alphabets differ from each other by the same bit as the
  // letters do, and are no letters.
  std::filesystem::create_directories(dir / "upper");
  std::filesystem::create_directories(dir / "lower");
  // "@" is 40 hex and "`" is 60, "[" is 5B and "{" is 7B. Each folder holds one character of each
  // pair and is asked for the other, so a hit can come only from folding a character that is no
  // letter.
  for (const char* name : {"@", "["}) {
    testing::writeFile(dir / "upper" / name, name);
  }
  for (const char* name : {"`", "{"}) {
    testing::writeFile(dir / "lower" / name, name);
  }
  struct Lookup {
    const char* typed;
    bool present;
  };
  for (const Lookup lookup :
       {Lookup{"opuz\\a.dat", true}, Lookup{"Opuz\\A.dat", true}, Lookup{"upper\\`", false},
        Lookup{"upper\\{", false}, Lookup{"lower\\@", false}, Lookup{"lower\\[", false}}) {
    EXPECT_EQ(host.isPresent(dosName(dir, lookup.typed)), lookup.present) << lookup.typed;
  }
  EXPECT_EQ(readThroughHost(dosName(dir, "opuz\\a.dat")), "in opuz");
}

TEST_F(PosixHost, OfSeveralMatchesTheFirstInByteOrderIsTakenAndAnExactOneBeforeAll) {
  // Each file contains its own name, so the content read back tells which of the three was opened.
  // The three can stand side by side only where the file system itself respects letter case.
  for (const char* name : {"user.DAT", "User.dat", "USER.dat"}) {
    testing::writeFile(dir / name, name);
  }
  // No entry is spelt "User.Dat", so byte order decides: "USER.dat" comes before "User.dat"
  // because "S" is 53 hex and "s" is 73, and "user.DAT" comes last.
  EXPECT_EQ(readThroughHost(dosName(dir, "User.Dat")), "USER.dat");
  EXPECT_EQ(readThroughHost(dosName(dir, "user.dat")), "USER.dat");
  // This entry exists exactly as typed, so it wins although "USER.dat" sorts before it.
  EXPECT_EQ(readThroughHost(dosName(dir, "User.dat")), "User.dat");
  EXPECT_EQ(readThroughHost(dosName(dir, "user.DAT")), "user.DAT");
}

TEST_F(PosixHost, ACreatedFileFindsItsDirectoriesInOtherCaseAndKeepsItsOwnNameAsTyped) {
  std::filesystem::create_directories(dir / "bbs" / "simplex");
  // This name differs from the one to be created only in letter case but lies one folder higher. A
  // search that matched the last component at the wrong level would stop here.
  testing::writeFile(dir / "bbs" / "userlist.bbs", "beside, not on the way");
  const OpenResult created =
      host.createNew(host.resolveName(dosName(dir, "BBS\\SIMPLEX\\UserList.BBS")),
                     FileAccess::readWrite, FileSharing::anyone);
  ASSERT_TRUE(created.opened());
  host.close(created.handle);
  // A single entry proves that "BBS" led to the existing folder and that no second one was made
  // beside it.
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"bbs"}));
  EXPECT_EQ(entriesOf(dir / "bbs"), (std::vector<std::string>{"simplex", "userlist.bbs"}));
  // Nothing in this folder matches the last component, so it keeps the typed capitals and is not
  // brought to the case of its neighbours.
  EXPECT_EQ(entriesOf(dir / "bbs" / "simplex"), (std::vector<std::string>{"UserList.BBS"}));
}

TEST_F(PosixHost, NamesAreTakenLiterally) {
  testing::writeFile(dir / "A.BBS", "a");
  testing::writeFile(dir / "~", "tilde");
  testing::writeFile(dir / "$HOME", "dollar");
  // A.BBS would match both this pattern and the next, so expansion of wildcards would show as a
  // present file.
  EXPECT_FALSE(host.isPresent(dosName(dir, "*.BBS")));
  EXPECT_FALSE(host.isPresent(dosName(dir, "?.BBS")));
  EXPECT_EQ(readThroughHost(dosName(dir, "~")), "tilde");
  // The file $HOME is found through the lookup of letter case. The dollar sign has no meaning of
  // its own and no environment variable is put in.
  EXPECT_EQ(readThroughHost(dosName(dir, "$home")), "dollar");
}

TEST_F(PosixHost, AFileWithoutItsOwnerWriteBitHasTheReadOnlyAttributeForEveryone) {
  // The first round takes away only the owner's bit, so write bits left to group or others must
  // not count. The second round takes away all three.
  for (const auto removed :
       {std::filesystem::perms::owner_write, std::filesystem::perms::owner_write |
                                                 std::filesystem::perms::group_write |
                                                 std::filesystem::perms::others_write}) {
    // The file of the round before is read-only and could not simply be written again by an
    // ordinary user, so it is removed first. In the first round there is nothing to remove, which
    // is no error.
    std::filesystem::remove(dir / "USERLIST.BBS");
    testing::writeFile(dir / "USERLIST.BBS", "old");
    std::filesystem::permissions(dir / "USERLIST.BBS", removed,
                                 std::filesystem::perm_options::remove);
    const std::string name = dosName(dir, "USERLIST.BBS");
    // The superuser may open such a file for writing, so the refusal expected here cannot rest on
    // the kernel alone: the permission bits themselves have to be looked at.
    EXPECT_EQ(
        host.openPresent(host.resolveName(name), FileAccess::readWrite, FileSharing::anyone).cause,
        HostCause::readOnlyFile);
    EXPECT_EQ(
        host.openPresent(host.resolveName(name), FileAccess::writeOnly, FileSharing::anyone).cause,
        HostCause::readOnlyFile);
    const OpenResult reading =
        host.openPresent(host.resolveName(name), FileAccess::readOnly, FileSharing::anyone);
    ASSERT_TRUE(reading.opened());
    // The open for reading succeeds, and the refusal comes with the write, as a handle that does
    // not allow it. The content is compared afterwards to show that nothing got through.
    EXPECT_EQ(host.write(reading.handle, std::string_view("new")).cause, HostCause::badHandle);
    host.close(reading.handle);
    EXPECT_EQ(testing::readFile(dir / "USERLIST.BBS"), "old");
  }
}

TEST_F(PosixHost, ADirectoryIsNeverOpenedAsAFile) {
  std::filesystem::create_directory(dir / "opus");
  for (const char* name : {"opus", "opus\\", "OPUS"}) {
    // Read-only is the case that needs care: POSIX open() succeeds on a directory for reading and
    // refuses only the accesses that write, so the host has to check for a directory itself.
    for (const FileAccess access : everyAccess) {
      EXPECT_EQ(
          host.openPresent(host.resolveName(dosName(dir, name)), access, FileSharing::anyone).cause,
          HostCause::isFolder)
          << name << " access " << static_cast<int>(access);
    }
  }
}

TEST_F(PosixHost, ListsAFolderByTheProgramsNameRules) {
  std::filesystem::create_directories(dir / "opus" / "Data Files");
  testing::writeFile(dir / "opus" / "USER.DAT", "");
  // Gives the entries sorted, with "/" after a folder, so that one list of strings checks names
  // and kinds without relying on the order in which the host lists them.
  const auto listed = [&](std::string_view relative) {
    std::vector<std::string> shown;
    for (const platform::FolderEntry& entry :
         host.listFolder(dosName(dir, relative), platform::NameOrigin::redirected)) {
      shown.push_back(entry.name + (entry.isFolder ? "/" : ""));
    }
    std::sort(shown.begin(), shown.end());
    return shown;
  };
  const std::vector<std::string> opus = {"Data Files/", "USER.DAT"};
  EXPECT_EQ(listed("opus"), opus);
  EXPECT_EQ(listed("OPUS\\"), opus) << "letter case is looked up, and \\ separates folders";
  // The forward slash separates as well. The folder is present but empty and gives the same empty
  // list as a missing one or a file, so the list alone does not tell these apart.
  EXPECT_EQ(listed("opus/Data Files"), std::vector<std::string>{});
  EXPECT_EQ(listed("missing"), std::vector<std::string>{});
  EXPECT_EQ(listed("opus\\USER.DAT"), std::vector<std::string>{}) << "a file lists nothing";
}

TEST_F(PosixHost, ANameWithANulByteNamesNothing) {
  testing::writeFile(dir / "US", "cut short");
  // The zero byte is added as a character, because a string literal would end at it. Passed on as
  // a C string, the name would stop at "US", which is present, and the wrong file would be found.
  const std::string name = dosName(dir, std::string("US") + '\0' + "ER.DAT");
  EXPECT_FALSE(host.isPresent(name));
  EXPECT_EQ(
      host.openPresent(host.resolveName(name), FileAccess::readOnly, FileSharing::anyone).cause,
      HostCause::invalidName);
  EXPECT_EQ(
      host.createNew(host.resolveName(name), FileAccess::readWrite, FileSharing::anyone).cause,
      HostCause::invalidName);
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"US"}));
}

TEST_F(PosixHost, FailedOpensGiveTheirCauses) {
  testing::writeFile(dir / "FILE", "");
  struct Case {
    std::string relative;
    bool create;
    HostCause cause;
  };
  // "NODIR\NEW" lacks its folder, while "FILE\NEW" runs through a file where a folder is needed.
  // "file" meets FILE by the lookup of letter case, so creating it must fail instead of adding a
  // second entry. 300 letters exceed the 255 that common file systems allow for one component.
  const std::vector<Case> cases = {
      {"MISSING", false, HostCause::notFound},
      {"NODIR\\NEW", true, HostCause::folderNotFound},
      {"FILE\\NEW", true, HostCause::notAFolder},
      {"FILE", true, HostCause::exists},
      {"file", true, HostCause::exists},
      {std::string(300, 'N'), true, HostCause::nameTooLong},
  };
  for (const Case& failing : cases) {
    const std::string name = dosName(dir, failing.relative);
    const OpenResult result =
        failing.create
            ? host.createNew(host.resolveName(name), FileAccess::readWrite, FileSharing::anyone)
            : host.openPresent(host.resolveName(name), FileAccess::readWrite, FileSharing::anyone);
    EXPECT_EQ(result.cause, failing.cause) << failing.relative;
  }
}

// The mask of the process must not make a file the program has just created read-only to it.
TEST_F(PosixHost, ANewFileIsWritableWhateverTheFileMask) {
  // Under this mask a requested mode of 0666 becomes 0400, which lacks the owner's write bit. The
  // mask belongs to the whole process, so it is put back before the first assertion, which could
  // leave the test early.
  const mode_t previous = ::umask(0277);
  const OpenResult created = host.createNew(host.resolveName(dosName(dir, "NEW.BBS")),
                                            FileAccess::readWrite, FileSharing::anyone);
  ::umask(previous);
  ASSERT_TRUE(created.opened()) << static_cast<int>(created.cause);
  EXPECT_EQ(host.write(created.handle, std::string_view("new")).bytes, 3U);
  host.close(created.handle);
  EXPECT_EQ(testing::readFile(dir / "NEW.BBS"), "new");
}

TEST_F(PosixHost, AFileHeldAgainstOtherWritersRefusesThemAndLetsReadersIn) {
  testing::writeFile(dir / "USERLIST.BBS", "list");
  const std::string name = dosName(dir, "USERLIST.BBS");
  // Opening and locking are separate steps: the open is expected to succeed even on a held file,
  // and the refusal comes from the lock. The handle is therefore returned in either case, and the
  // caller has to close it.
  const auto openAndLock = [&](const platform::HostName& hostName, FileAccess access) {
    const OpenResult opened = hostName.present
                                  ? host.openPresent(hostName, access, FileSharing::noOtherWriter)
                                  : host.createNew(hostName, access, FileSharing::noOtherWriter);
    EXPECT_TRUE(opened.opened());
    return std::pair(opened.handle, host.lockAgainstWriters(opened.handle).cause);
  };
  const auto [holder, held] = openAndLock(host.resolveName(name), FileAccess::readWrite);
  EXPECT_EQ(held, HostCause::none);
  // The rival opens come from the same process and must still be refused, so the lock has to
  // belong to the opened file; classic fcntl record locks belong to the process and would let them
  // through. Read-only access is refused too when it asks for the lock.
  for (const FileAccess access : everyAccess) {
    const auto [other, refused] = openAndLock(host.resolveName(name), access);
    EXPECT_EQ(refused, HostCause::heldByAnotherRun) << "access " << static_cast<int>(access);
    // Closing a refused handle must not release the holder's lock; the next round would then be
    // let in and fail the test.
    host.close(other);
  }
  // This reader does not ask for the lock, and so it gets in while the holder is still open.
  const OpenResult reader =
      host.openPresent(host.resolveName(name), FileAccess::readOnly, FileSharing::anyone);
  EXPECT_TRUE(reader.opened());
  host.close(reader.handle);
  host.close(holder);
  const auto [next, nextHeld] = openAndLock(host.resolveName(name), FileAccess::readWrite);
  EXPECT_EQ(nextHeld, HostCause::none) << "the file stays held after its holder closed it";
  host.close(next);

  const auto [created, createdHeld] =
      openAndLock(host.resolveName(dosName(dir, "NEW.BBS")), FileAccess::readWrite);
  EXPECT_EQ(createdHeld, HostCause::none);
  // The name is resolved again because its present flag selects the call: the first time the file
  // was missing and was created, now it is there and is opened. A file is thus held from its
  // creation on.
  const auto [again, refused] =
      openAndLock(host.resolveName(dosName(dir, "NEW.BBS")), FileAccess::readWrite);
  EXPECT_EQ(refused, HostCause::heldByAnotherRun);
  host.close(again);
  host.close(created);
}

TEST_F(PosixHost, TheSameFileIsKnownUnderEveryNameThatLeadsToIt) {
  std::filesystem::create_directory(dir / "out");
  testing::writeFile(dir / "out" / "USERLIST.BBS", "list");
  testing::writeFile(dir / "out" / "OTHER.BBS", "other");
  // The target is relative to the folder of the link, so it leads to out/USERLIST.BBS.
  std::filesystem::create_symlink("USERLIST.BBS", dir / "out" / "LINK.BBS");
  // A hard link is a second name of equal standing with no target to follow, so comparing resolved
  // paths would miss it; the identity of the file itself has to be compared.
  std::filesystem::create_hard_link(dir / "out" / "USERLIST.BBS", dir / "HARD.BBS");
  const auto open = [&](std::string_view relative) {
    return host
        .openPresent(host.resolveName(dosName(dir, relative)), FileAccess::readOnly,
                     FileSharing::anyone)
        .handle;
  };
  const HostHandle list = open("out\\USERLIST.BBS");
  const std::vector<HostHandle> same = {open("out\\.\\USERLIST.BBS"), open("OUT\\LINK.BBS"),
                                        open("HARD.BBS"), open("out\\..\\out\\userlist.bbs")};
  const HostHandle other = open("out\\OTHER.BBS");
  for (const HostHandle handle : same) {
    EXPECT_TRUE(host.sameFile(list, handle));
    host.close(handle);
  }
  // The counter-check: without it, a comparison that always answered yes would pass.
  EXPECT_FALSE(host.sameFile(list, other));
  host.close(list);
  host.close(other);
}

// On a file system that ignores letter case itself, as macOS's and Windows' usually do, a name
// in any case is present as it stands: it meets the entry that is there, and no entry is renamed
// or made a second time.
class PosixHostOnACaseInsensitiveVolume : public PosixHost {
 protected:
  // A skip during set-up keeps the test body from running, so the bodies may take a mounted volume
  // for granted.
  void SetUp() override {
    if (!volume.mounted()) {
      GTEST_SKIP() << volume.unavailable() << " (for a case-insensitive file system)";
    }
  }

  // Built from dir, which as a member of the base class exists before the volume and is destroyed
  // after it.
  FatVolume volume{dir / "volume"};
};

TEST_F(PosixHostOnACaseInsensitiveVolume, FindsEveryNameInAnyCaseAndLeavesEveryNameAsItWas) {
  std::filesystem::create_directory(dir / "volume" / "Opus");
  testing::writeFile(dir / "volume" / "Opus" / "user.dat", "the users");
  std::filesystem::create_directory(dir / "volume" / "simplex");
  testing::writeFile(dir / "volume" / "simplex" / "userlist.bbs", "old list");

  for (const char* source : {"Opus\\user.dat", "OPUS\\USER.DAT", "opus\\User.Dat"}) {
    const std::string name = dosName(dir, std::string("volume\\") + source);
    EXPECT_TRUE(host.isPresent(name)) << source;
    EXPECT_EQ(readThroughHost(name), "the users") << source;
  }
  // "VOLUME" itself lies in the test's directory, outside the mounted volume, and may need the
  // host's own lookup. The components after it are matched by the volume.
  const std::string list = dosName(dir, "VOLUME\\SIMPLEX\\USERLIST.BBS");
  EXPECT_EQ(
      host.createNew(host.resolveName(list), FileAccess::readWrite, FileSharing::noOtherWriter)
          .cause,
      HostCause::exists);
  const OpenResult opened =
      host.openPresent(host.resolveName(list), FileAccess::readWrite, FileSharing::noOtherWriter);
  ASSERT_TRUE(opened.opened());
  EXPECT_EQ(host.write(opened.handle, std::string_view("new")).bytes, 3U);
  host.close(opened.handle);

  // Writing "new" over "old list" replaces the first three bytes and leaves " list". This shows
  // that opening a present file neither cuts it to nothing nor places the write at its end.
  EXPECT_EQ(testing::readFile(dir / "volume" / "simplex" / "userlist.bbs"), "new list");
  EXPECT_EQ(entriesOf(dir / "volume"), (std::vector<std::string>{"Opus", "simplex"}));
  EXPECT_EQ(entriesOf(dir / "volume" / "Opus"), (std::vector<std::string>{"user.dat"}));
  EXPECT_EQ(entriesOf(dir / "volume" / "simplex"), (std::vector<std::string>{"userlist.bbs"}));
}

TEST_F(PosixHostOnACaseInsensitiveVolume, ACreatedFileKeepsItsNameAsTyped) {
  std::filesystem::create_directory(dir / "volume" / "simplex");
  const OpenResult created =
      host.createNew(host.resolveName(dosName(dir, "volume\\SIMPLEX\\UserList.BBS")),
                     FileAccess::readWrite, FileSharing::noOtherWriter);
  ASSERT_TRUE(created.opened());
  host.close(created.handle);
  // "SIMPLEX" met the folder that was there, while the new file, which had nothing to meet, keeps
  // its typed capitals.
  EXPECT_EQ(entriesOf(dir / "volume"), (std::vector<std::string>{"simplex"}));
  EXPECT_EQ(entriesOf(dir / "volume" / "simplex"), (std::vector<std::string>{"UserList.BBS"}));
}

// The variables that may name the locale, as the test found them; put back when it is done.
class LocaleEnvironment : public ::testing::Test {
 protected:
  static constexpr std::array<const char*, 3> variables = {"LC_ALL", "LC_CTYPE", "LANG"};

  // A variable that is not set stays nullopt, apart from one set to "". The values are copied into
  // strings because a later setenv may invalidate the pointer from getenv.
  LocaleEnvironment() {
    for (std::size_t index = 0; index < variables.size(); ++index) {
      if (const char* value = std::getenv(variables[index])) {
        saved_[index] = value;
      }
    }
  }

  // Runs after a failed test too, so changed locale variables do not leak into the tests that
  // follow. Those that were missing at the start are removed again.
  ~LocaleEnvironment() override {
    for (std::size_t index = 0; index < variables.size(); ++index) {
      set(variables[index], saved_[index]);
    }
  }

  static void set(const char* variable, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(variable, value->c_str(), 1);
    } else {
      ::unsetenv(variable);
    }
  }

 private:
  // Entry i belongs to variables[i], so the two arrays must keep the same length and order.
  std::array<std::optional<std::string>, 3> saved_{};
};

TEST_F(LocaleEnvironment, TheFirstOfLcAllLcCtypeAndLangThatIsSetDecidesOnUtf8) {
  struct Case {
    std::optional<std::string> lcAll;
    std::optional<std::string> lcCtype;
    std::optional<std::string> lang;
    TerminalEncoding encoding;
  };
  const auto utf8 = TerminalEncoding::utf8;
  const auto singleByte = TerminalEncoding::singleByteIso;
  // The rows go from one variable to the precedence among them. With LC_CTYPE "C" and LANG
  // "en_US.UTF-8" the answer is single-byte, because LC_CTYPE is set and LANG is no longer asked.
  // The codeset is matched without regard to case or hyphen, and a modifier such as "@euro" does
  // not disturb it.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt, singleByte},
      {std::nullopt, std::nullopt, "en_US.UTF-8", utf8},
      {std::nullopt, std::nullopt, "de_DE.utf8", utf8},
      {std::nullopt, std::nullopt, "C.Utf-8@euro", utf8},
      {std::nullopt, std::nullopt, "de_DE.ISO-8859-1", singleByte},
      {std::nullopt, std::nullopt, "POSIX", singleByte},
      {std::nullopt, std::nullopt, "UTF-8", utf8},  // macOS names the codeset alone
      {std::nullopt, std::nullopt, "en_US", singleByte},
      {std::nullopt, std::nullopt, "en_US.UTF-16", singleByte},
      {std::nullopt, "C", "en_US.UTF-8", singleByte},
      {std::nullopt, "en_US.UTF-8", "C", utf8},
      {"C", "en_US.UTF-8", "en_US.UTF-8", singleByte},
      {"en_US.UTF-8", "C", "C", utf8},
      {"", "", "en_US.UTF-8", utf8},  // set but empty counts as not set
  };
  // Each round sets or removes all three variables, so nothing carries over from the round before
  // or from the environment of the test run.
  for (const Case& locale : cases) {
    set("LC_ALL", locale.lcAll);
    set("LC_CTYPE", locale.lcCtype);
    set("LANG", locale.lang);
    // The host has to look at the environment at each call; an answer kept from the first row
    // would fail the later ones.
    EXPECT_EQ(systemHost().terminalEncoding(), locale.encoding)
        << locale.lcAll.value_or("-") << " " << locale.lcCtype.value_or("-") << " "
        << locale.lang.value_or("-");
  }
}

// A pseudo-terminal's two sides; the other side is what the program sees as its terminal.
struct PseudoTerminal {
  PseudoTerminal() {
    controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The other side can be opened only after grantpt and unlockpt. A constructor cannot use the
    // fatal assertions, so a failure leaves terminal at -1 and the tests check for that.
    if (controller >= 0 && ::grantpt(controller) == 0 && ::unlockpt(controller) == 0) {
      // Without O_NONBLOCK, reading a terminal with no input would wait instead of returning -1.
      // O_NOCTTY keeps it from becoming the controlling terminal of the test process.
      terminal = ::open(::ptsname(controller), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
  }
  ~PseudoTerminal() {
    ::close(terminal);
    ::close(controller);
  }
  // Each object owns its two descriptors; a copy would close them a second time.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int controller = -1;
  int terminal = -1;
};

bool readable(int descriptor) {
  pollfd watched{descriptor, POLLIN, 0};
  // Input may take a moment to pass through the terminal, so this waits up to five seconds. A
  // timeout gives 0 and an error -1, and both count as not readable.
  return ::poll(&watched, 1, 5000) == 1;
}

TEST_F(PosixHost, OnlyATerminalIsATerminalNotEveryCharacterDevice) {
  const PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0) << "no pseudo-terminal";
  EXPECT_TRUE(host.isTerminal(HostHandle{pty.terminal}));
  // The null device is a character device but no terminal, so a check of the device type alone
  // would give the wrong answer.
  const int null = ::open("/dev/null", O_RDWR);
  EXPECT_TRUE(host.isCharacterDevice(HostHandle{null}));
  EXPECT_FALSE(host.isTerminal(HostHandle{null}));
  ::close(null);
  testing::writeFile(dir / "file", "");
  const int file = ::open((dir / "file").c_str(), O_RDONLY);
  EXPECT_FALSE(host.isTerminal(HostHandle{file}));
  ::close(file);
}

TEST_F(PosixHost, DiscardsWhatWasTypedAtATerminalAndNothingElsewhere) {
  const PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0) << "no pseudo-terminal";
  // What the controller writes arrives as if typed. The newline matters: a terminal in its usual
  // line mode hands over input only once a line is complete.
  ASSERT_EQ(::write(pty.controller, "echo TAIL\n", 10), 10);
  // Waiting comes before discarding; otherwise the line could arrive after the discard and be
  // found by the read below.
  ASSERT_TRUE(readable(pty.terminal)) << "the typed line did not arrive";
  host.discardTypedInput(HostHandle{pty.terminal});
  char buffer[32];
  EXPECT_EQ(::read(pty.terminal, buffer, sizeof buffer), -1) << "a typed line was left";

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "kept", 4), 4);
  // A pipe stands for redirected input, whose bytes are data and must survive the call.
  host.discardTypedInput(HostHandle{ends[0]});
  // The write end is still open, so if the four bytes had been taken this read would block rather
  // than return 0.
  EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), 4);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace migral::platform
