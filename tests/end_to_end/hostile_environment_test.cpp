// The whole program where its surroundings are odd or hostile: standard streams it was started
// without, devices, FIFOs and sockets where a user file belongs, a second run on the same list,
// console output redirected into a record file, a medium that fills. Nothing may be lost or mixed,
// and nothing may hang.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/private_mounts.hpp"
#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/set_up_skips.hpp"
#include "support/temp_dir.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void removeWriteBits(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

class HostileEnvironment : public ::testing::Test {
 protected:
  HostileEnvironment() {
    fs::create_directory(dir / "opus");
    fs::create_directory(dir / "simplex");
    writeFile(dir / "opus/USER.DAT", source);
  }

  ProcessResult run(ProcessOptions options) {
    options.workingDirectory = dir.path();
    ProcessResult result = runMigral(options);
    EXPECT_FALSE(result.timedOut) << "the program did not end";
    return result;
  }

  ProcessResult run(std::string_view sourceReply, std::string_view targetReply) {
    return run({.input = replies(sourceReply, targetReply)});
  }

  TempDir dir;
  const std::vector<OpusUser> users = numberedUsers(3);
  const std::string source = opusFile(users);
};

// A program started without a standard stream must not take a record file for it: the list
// opened in its place would receive the failure reports or the console's lines.
struct MissingStream {
  const char* name;
  int closedStream;
  std::string sourceReply;
  std::string targetReply;
  std::function<void(const TempDir&)> prepare;
  int exitStatus;
  std::string error;  // standard error, where it is there
  std::string list;   // what simplex/USERLIST.BBS holds afterwards; "-" for no such file
};

void PrintTo(const MissingStream& missing, std::ostream* stream) {
  *stream << missing.name;
}

class StartedWithoutAStream : public HostileEnvironment,
                              public ::testing::WithParamInterface<MissingStream> {};

TEST_P(StartedWithoutAStream, LeavesEveryFileAsItShouldBe) {
  const MissingStream& missing = GetParam();
  if (!canStartWithoutAStream()) {
    GTEST_SKIP() << "the starter beside migral.exe is not built (target "
                    "migral_start_without_handle)";
  }
  if (missing.prepare) {
    missing.prepare(dir);
  }
  const ProcessResult result = run({.input = replies(missing.sourceReply, missing.targetReply),
                                    .closedStream = missing.closedStream});

  EXPECT_EQ(result.exitStatus, missing.exitStatus);
  EXPECT_EQ(result.error, missing.error);
  EXPECT_EQ(readFile(dir / "opus/USER.DAT"), source) << "the source was written";
  if (missing.list == "-") {
    EXPECT_FALSE(fs::exists(dir / "simplex/USERLIST.BBS"));
  } else {
    EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), missing.list);
  }
  EXPECT_FALSE(fs::exists(dir / "NODIR"));
}

INSTANTIATE_TEST_SUITE_P(
    EachStream, StartedWithoutAStream,
    ::testing::Values(
        MissingStream{"NoErrorAndNoTargetDirectory", 2, "opus/USER.DAT", "NODIR", {}, 1, "", "-"},
        MissingStream{"NoErrorAndAReadOnlyList", 2, "opus/USER.DAT", "simplex",
                      [](const TempDir& dir) {
                        writeFile(dir / "simplex/USERLIST.BBS", "read-only list");
                        removeWriteBits(dir / "simplex/USERLIST.BBS");
                      },
                      1, "", "read-only list"},
        MissingStream{
            "NoErrorAndTheSameFileTwice", 2, "opus/USER.DAT", "opus",
            [](const TempDir& dir) { fs::create_symlink("USER.DAT", dir / "opus/USERLIST.BBS"); },
            1, "", "-"},
        MissingStream{
            "NoOutput", 1, "opus/USER.DAT", "simplex", {}, 0, "", simplexFile(numberedUsers(3))},
        MissingStream{"NoInput", 0, "", "", {}, 1, report("F6501: READ", "CON"), "-"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Data without end, or an open that waits for a writer who never comes: neither is a user file.
struct NotAFile {
  const char* name;
  std::string sourceReply;
  std::string targetReply;
  std::function<void(const TempDir&)> prepare;
  std::string shownName;
};

void PrintTo(const NotAFile& notAFile, std::ostream* stream) {
  *stream << notAFile.name;
}

void makeFifo(const fs::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << std::strerror(errno);
}

// A socket stays on the file system after its listener has gone; opening it gives ENXIO.
void makeSocket(const fs::path& path) {
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0) << std::strerror(errno);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  ASSERT_LT(name.size(), sizeof address.sun_path);
  std::copy(name.begin(), name.end(), address.sun_path);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(listener);
}

class RecordFileKinds : public HostileEnvironment,
                        public ::testing::WithParamInterface<NotAFile> {};

TEST_P(RecordFileKinds, OnlyARegularFileIsOpenedAndNothingWaits) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("devices, FIFOs and sockets of a POSIX host");
  const NotAFile& notAFile = GetParam();
  if (notAFile.prepare) {
    notAFile.prepare(dir);
  }
  ProcessOptions options{.input = replies(notAFile.sourceReply, notAFile.targetReply)};
  // A run that converts a device or waits on a FIFO never ends by itself; the default timeout
  // ends it.
  const ProcessResult result = run(options);

  EXPECT_EQ(result.error, report("F6202: OPEN", notAFile.shownName));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(readFile(dir / "opus/USER.DAT"), source);
  if (notAFile.targetReply == "simplex") {
    EXPECT_FALSE(fs::exists(dir / "simplex/USERLIST.BBS"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, RecordFileKinds,
    ::testing::Values(
        NotAFile{"ZeroDeviceAsSource", "/dev/zero", "simplex", {}, "/dev/zero"},
        NotAFile{"RandomDeviceAsSource", "/dev/urandom", "simplex", {}, "/dev/urandom"},
        NotAFile{"FifoWithoutWriterAsSource", "opus/PIPE.DAT", "simplex",
                 [](const TempDir& dir) { makeFifo(dir / "opus/PIPE.DAT"); }, "opus/PIPE.DAT"},
        NotAFile{"SocketAsSource", "opus/SOCKET.DAT", "simplex",
                 [](const TempDir& dir) { makeSocket(dir / "opus/SOCKET.DAT"); },
                 "opus/SOCKET.DAT"},
        NotAFile{"FifoAsList", "opus/USER.DAT", "fifo",
                 [](const TempDir& dir) {
                   fs::create_directory(dir / "fifo");
                   makeFifo(dir / "fifo/USERLIST.BBS");
                 },
                 "fifo\\USERLIST.BBS"},
        NotAFile{"NullDeviceAsList", "opus/USER.DAT", "null",
                 [](const TempDir& dir) {
                   fs::create_directory(dir / "null");
                   fs::create_symlink("/dev/null", dir / "null/USERLIST.BBS");
                 },
                 "null\\USERLIST.BBS"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A regular file of length 0 that reads on all the same, as the files of /proc do: the program's
// own pagemap gives 256 GiB. Converted, it would fill the disk with a list; shown, it would never
// end. It is refused at its open as a device is.
TEST_F(HostileEnvironment, AFileOfLengthZeroThatReadsOnIsRefusedAsADeviceIs) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("the files of Linux's /proc");
  const fs::path endless = "/proc/self/pagemap";
  if (!fs::is_regular_file(endless) || fs::file_size(endless) != 0) {
    GTEST_SKIP() << "no " << endless << " of length 0 here";
  }
  ProcessOptions conversion{.input = replies(endless.string(), "simplex")};
  conversion.timeout = 20s;
  const ProcessResult converted = run(conversion);
  EXPECT_EQ(converted.error, report("F6202: OPEN", endless.string()));
  EXPECT_EQ(converted.exitStatus, 1);
  EXPECT_FALSE(fs::exists(dir / "simplex/USERLIST.BBS"));

  for (const std::string option : {"--show-opus", "--show-simplex"}) {
    SCOPED_TRACE(option);
    ProcessOptions shown{.extraArguments = {option, endless.string()}};
    shown.timeout = 20s;
    const ProcessResult listing = run(shown);
    EXPECT_EQ(listing.error, report("F6202: OPEN", endless.string()));
    EXPECT_EQ(listing.exitStatus, 1);
    EXPECT_EQ(listing.output, "");
  }
}

// A descriptor of this process that the child gets as one of its standard streams.
int openForChild(const fs::path& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    throw std::runtime_error("cannot open " + path.string());
  }
  return descriptor;
}

// DOS names ignore letter case: two names that differ in it alone are one name, even where the
// file system holds two files under them. The second open is refused, and neither file changes.
TEST_F(HostileEnvironment, TwoFilesWhoseNamesDifferInLetterCaseAloneAreOneName) {
  fs::create_directory(dir / "SIMPLEX");
  writeFile(dir / "simplex/userlist.bbs", source);
  const std::string oldList = simplexFile(numberedUsers(2, "OLD "));
  writeFile(dir / "SIMPLEX/USERLIST.BBS", oldList);

  const ProcessResult result = run("simplex\\userlist.bbs", "SIMPLEX");

  EXPECT_EQ(result.error, report("F6413: OPEN", "SIMPLEX\\USERLIST.BBS"));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(readFile(dir / "simplex/userlist.bbs"), source);
  EXPECT_EQ(readFile(dir / "SIMPLEX/USERLIST.BBS"), oldList);
}

// What the kernel says the process waits in; empty where it cannot be read.
std::string waitChannel(pid_t process) {
  std::error_code missing;
  const fs::path channel = "/proc/" + std::to_string(process) + "/wchan";
  return fs::exists(channel, missing) ? readFile(channel) : "";
}

// A writer that opens a FIFO waits there for a reader. The program refuses the FIFO without
// opening it at all, so the writer still waits afterwards: an open that reads, even one that
// does not wait itself, would let it go on to write into a file that nobody reads.
TEST_F(HostileEnvironment, AFifoWhoseWriterWaitsIsRefusedWithoutBeingOpened) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a FIFO of a POSIX host");
  makeFifo(dir / "opus/PIPE.DAT");
  const int nothing = openForChild("/dev/null", O_RDWR);
  ChildProcess writer({"/bin/sh", "-c", "exec 3>opus/PIPE.DAT"}, {nothing, nothing, nothing},
                      {.workingDirectory = dir.path()});
  ::close(nothing);
  const auto waitsInItsOpen = [&writer] {
    return waitChannel(writer.processId()) == "wait_for_partner";
  };
  const Deadline started = deadlineIn(60s);
  while (!waitsInItsOpen() && std::chrono::steady_clock::now() < started) {
    std::this_thread::sleep_for(10ms);
  }
  if (!waitsInItsOpen()) {
    GTEST_SKIP() << "the kernel does not say where the writer waits (/proc/PID/wchan)";
  }

  const ProcessResult result = run("opus/PIPE.DAT", "simplex");

  EXPECT_EQ(result.error, report("F6202: OPEN", "opus/PIPE.DAT"));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_FALSE(writer.ended().has_value()) << "the writer got a reader";
  EXPECT_TRUE(waitsInItsOpen());
  // A reader of this test's own lets the writer go.
  const int reader = ::open((dir / "opus/PIPE.DAT").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_EQ(writer.wait(deadlineIn(60s)).exitStatus, 0);
  ::close(reader);
}

TEST_F(HostileEnvironment, ASecondRunIntoAListInUseIsRefusedAndTheFirstFinishesWhole) {
  const auto firstUsers = numberedUsers(3000, "FIRST ");
  writeFile(dir / "opus/FIRST.DAT", opusFile(firstUsers));
  writeFile(dir / "replies", replies("opus/FIRST.DAT", "simplex"));
  // The first run's console output goes into a pipe that nobody reads yet: once the pipe is
  // full, the run waits in the middle of the list, holding it.
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  ::fcntl(output[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(output[1], F_SETFD, FD_CLOEXEC);
  const int input = openForChild(dir / "replies", O_RDONLY);
  const int error = openForChild(dir / "first-error", O_WRONLY | O_CREAT | O_TRUNC);
  ChildProcess first(migralCommand(), {input, output[1], error}, {.workingDirectory = dir.path()});
  ::close(input);
  ::close(error);
  ::close(output[1]);
  const auto listSize = [this] {
    std::error_code missing;
    const auto size = fs::file_size(dir / "simplex/USERLIST.BBS", missing);
    return missing ? 0 : size;
  };
  const Deadline started = deadlineIn(60s);
  while (listSize() < 100 * 152 && std::chrono::steady_clock::now() < started) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(listSize(), 100U * 152) << "the first run did not get going";

  const ProcessResult second = run("opus/USER.DAT", "simplex");

  EXPECT_EQ(second.error, report("F6413: OPEN", "simplex\\USERLIST.BBS"));
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.output.find("USER 1"), std::string::npos) << "the second run converted";
  // A dry run finds the list held as the run does, with the least hold the host has.
  const ProcessResult rehearsed =
      run({.input = replies("opus/USER.DAT", "simplex"), .extraArguments = {"--dry-run"}});
  EXPECT_EQ(rehearsed.error, second.error);
  EXPECT_EQ(rehearsed.exitStatus, 1);
  EXPECT_EQ(rehearsed.output, second.output);
  std::string firstOutput;
  readUntil(output[0], firstOutput, "", deadlineIn(120s));
  ::close(output[0]);
  EXPECT_EQ(first.wait(deadlineIn(60s)).exitStatus, 0);
  EXPECT_EQ(readFile(dir / "first-error"), "");
  EXPECT_TRUE(readFile(dir / "simplex/USERLIST.BBS") == simplexFile(firstUsers))
      << "the list holds records of both runs";
}

// The shell's ">>" puts console output into a record file before the program has even asked for
// its names; the program must not go on to read its own lines as a user, or to write its records
// into a file that its console output also goes to.
struct RedirectedInto {
  const char* name;
  int stream;  // 1 or 2
  const char* file;
  std::string shownName;
};

void PrintTo(const RedirectedInto& redirected, std::ostream* stream) {
  *stream << redirected.name;
}

class ConsoleOutputIntoARecordFile : public HostileEnvironment,
                                     public ::testing::WithParamInterface<RedirectedInto> {};

TEST_P(ConsoleOutputIntoARecordFile, IsRefusedAtTheOpenOfThatFile) {
  if (programIsWindowsBuild()) {
    GTEST_SKIP() << "wine cannot tell which file a standard handle that a POSIX process handed "
                    "down leads to";
  }
  const RedirectedInto& redirected = GetParam();
  const std::string oldList = simplexFile(numberedUsers(5, "OLD "));
  writeFile(dir / "simplex/USERLIST.BBS", oldList);
  const fs::path file = dir / redirected.file;
  const std::string before = readFile(file);
  ProcessOptions options{.input = replies("opus/USER.DAT", "simplex"), .appendToFiles = true};
  (redirected.stream == 1 ? options.outputFile : options.errorFile) = file;

  const ProcessResult result = run(options);

  const std::string expectedReport = report("F6413: OPEN", redirected.shownName);
  EXPECT_EQ(result.exitStatus, 1);
  const std::string after = readFile(file);
  ASSERT_GE(after.size(), before.size());
  EXPECT_TRUE(after.starts_with(before)) << "a record of the file was changed";
  if (redirected.stream == 2) {
    EXPECT_EQ(after.substr(before.size()), expectedReport);
  } else {
    EXPECT_EQ(result.error, expectedReport);
    EXPECT_TRUE(after.substr(before.size()).starts_with(" MIGRAL version"));
  }
  const fs::path other =
      dir / (file.filename() == "USER.DAT" ? "simplex/USERLIST.BBS" : "opus/USER.DAT");
  EXPECT_EQ(readFile(other), file.filename() == "USER.DAT" ? oldList : source);
}

INSTANTIATE_TEST_SUITE_P(
    EachStreamAndFile, ConsoleOutputIntoARecordFile,
    ::testing::Values(
        RedirectedInto{"OutputIntoTheList", 1, "simplex/USERLIST.BBS", "simplex\\USERLIST.BBS"},
        RedirectedInto{"OutputIntoTheSource", 1, "opus/USER.DAT", "opus/USER.DAT"},
        RedirectedInto{"ErrorIntoTheList", 2, "simplex/USERLIST.BBS", "simplex\\USERLIST.BBS"},
        RedirectedInto{"ErrorIntoTheSource", 2, "opus/USER.DAT", "opus/USER.DAT"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A file's number is unique on its file system only: two small file systems number their first
// files alike. A source and a list on two of them, with the same number, are two files, and the
// run converts. A Windows build runs under wine with a server of its own in the mount table,
// over a copy of its prefix that the table drops.
TEST_F(HostileEnvironment, FilesOfTheSameNumberOnTwoFileSystemsAreTwoFiles) {
  if (const std::string why = whyNoMountTableOfItsOwn(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  writeFile(dir / "replies", replies("source/USER.DAT", "list"));
  fs::create_directory(dir / "source");
  fs::create_directory(dir / "list");
  fs::create_directory(dir / "wine");
  constexpr int notTheSameNumber = 78;
  constexpr int noWinePrefixOverlay = 79;
  const std::string wineServerOfItsOwn =
      "prefix=${WINEPREFIX:-$HOME/.wine}; mount -t tmpfs tmpfs wine && mkdir wine/upper "
      "wine/work && mount -t overlay overlay -o "
      "lowerdir=\"$prefix\",upperdir=wine/upper,workdir=wine/work \"$prefix\" || exit 79; ";
  const std::string script =
      "mount -t tmpfs tmpfs source && mount -t tmpfs tmpfs list || exit 77; " +
      std::string(programIsWindowsBuild() ? wineServerOfItsOwn : "") +
      "cp opus/USER.DAT source/USER.DAT && : >list/USERLIST.BBS || exit 77; "
      "[ \"$(stat -c %i source/USER.DAT)\" = \"$(stat -c %i list/USERLIST.BBS)\" ] || exit 78; "
      "\"$@\" <replies >out 2>error; status=$?; cp list/USERLIST.BBS converted; " +
      std::string(programIsWindowsBuild() ? "wineserver -k; " : "") + "exit $status";
  std::vector<std::string> arguments = {"sh"};
  for (const std::string& word : migralCommand()) {
    arguments.push_back(word);
  }
  const std::vector<std::string> command = withMountsOfItsOwn(script, arguments);
  const int nothing = openForChild("/dev/null", O_RDWR);
  ChildProcess child(command, {nothing, nothing, nothing}, {.workingDirectory = dir.path()});
  ::close(nothing);
  const ExitResult end = child.wait(deadlineIn(60s));
  if (end.exitStatus == cannotMakeTheMounts) {
    GTEST_SKIP() << noMount << "two tmpfs cannot be mounted in a mount table of their own";
  }
  if (end.exitStatus == noWinePrefixOverlay) {
    GTEST_SKIP() << noMount
                 << "an overlay over a copy of the wine prefix, on a tmpfs, cannot be mounted in "
                    "a mount table of its own";
  }
  if (end.exitStatus == notTheSameNumber) {
    GTEST_SKIP() << "the two tmpfs gave their first files different numbers";
  }

  EXPECT_EQ(readFile(dir / "error"), "");
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "converted"), simplexFile(users));
}

// What /dev/full cannot show: a medium that takes part of a progress line and then no more.
TEST_F(HostileEnvironment, AMediumThatFillsInAProgressLineEndsTheRunAtThatLine) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a small file system in a private mount table of Linux");
  if (const std::string why = whyNoMountTableOfItsOwn(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const auto many = numberedUsers(200);
  writeFile(dir / "opus/MANY.DAT", opusFile(many));
  writeFile(dir / "replies", replies("opus/MANY.DAT", "simplex"));
  fs::create_directory(dir / "small");
  // The output goes to a file system of one page in a mount table of the run's own; what it
  // held is copied out before that table goes.
  const ExitResult end = runWithMountsOfItsOwn(
      "mount -t tmpfs -o size=4k tmpfs small || exit 77; \"$0\" <replies >small/out 2>error; "
      "status=$?; cp small/out out; exit $status",
      dir.path());
  if (end.exitStatus == cannotMakeTheMounts) {
    GTEST_SKIP() << noMount << "a tmpfs of 4 KiB cannot be mounted in a mount table of its own";
  }

  const std::string output = readFile(dir / "out");
  ASSERT_EQ(output.size(), 4096U) << "the medium did not fill";
  // The progress lines begun on the medium; the last of them is cut off within its text.
  const std::size_t firstLine = output.find("\r\n          1 USER 1");
  ASSERT_NE(firstLine, std::string::npos);
  std::size_t lines = 0;
  std::size_t lastLine = 0;
  for (std::size_t at = firstLine; (at = output.find("\r\n", at)) != std::string::npos; at += 2) {
    ++lines;
    lastLine = at;
  }
  ASSERT_GT(output.size() - lastLine, 2U) << "the medium filled at a line end, not in a line";
  ASSERT_LT(output.size() - lastLine, 61U);
  EXPECT_EQ(end.exitStatus, 1);
  EXPECT_EQ(readFile(dir / "error"), report("F6422: WRITE", "CON"));
  // The record of the cut line was written before its line; no record after it.
  std::vector<OpusUser> converted(many.begin(), many.begin() + static_cast<std::ptrdiff_t>(lines));
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), simplexFile(converted));
}

}  // namespace
}  // namespace migral::testing
