// Whole runs in this process over the test host, with a fault in the middle of the users: a read
// that fails inside a block of the source, standard output that fills within a progress line, an
// interrupt while a record or a line is written. Each ends where the user it met ends, with the
// list holding exactly the records before it, or up to it, as the failure says.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/test_host.hpp"
#include "support/user_records.hpp"

namespace migral::conversion {
namespace {

namespace fs = std::filesystem;
using platform::HostCause;
using platform::HostHandle;
using platform::Transfer;
using testing::CallKind;
using testing::RunEnd;
using testing::TempDir;
using testing::TestHost;

class ConversionFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeFile(dir / "USER.DAT", testing::opusFile(users));
    fs::create_directory(dir / "simplex");
    host.hookedReadLimit = std::nullopt;
  }

  RunEnd run() { return testing::runConversionOver(host, dir / "USER.DAT", dir / "simplex"); }

  std::string list() const { return testing::readFile(dir / "simplex" / "USERLIST.BBS"); }

  std::string listOf(std::size_t records) const {
    return testing::simplexFile(
        {users.begin(), users.begin() + static_cast<std::ptrdiff_t>(records)});
  }

  std::string listName() const { return (dir / "simplex").string() + "\\USERLIST.BBS"; }

  bool isList(HostHandle handle) const {
    const auto creates = host.callsOf(CallKind::createNew);
    return !creates.empty() && creates.front().handle == handle;
  }

  // Where the progress line of the user begins on standard output (its CR LF), in a whole run.
  std::size_t lineStart(std::size_t user) {
    TestHost whole;
    testing::runConversionOver(whole, dir / "USER.DAT", dir / "simplex");
    std::size_t at = whole.output.find("\r\n          1 USER 1");
    for (std::size_t line = 1; line < user; ++line) {
      at += 61;
    }
    return at;
  }

  const std::vector<testing::OpusUser> users = testing::numberedUsers(150);
  TempDir dir;
  TestHost host;
};

// The source cannot be read from inside the prefix of slot 70, in the middle of the second block:
// the block's read stops there, slot 70 is read again alone, and that fails as it always did.
TEST_F(ConversionFaults, AReadThatFailsInsideABlockEndsTheRunAfterTheRecordsBeforeTheSlot) {
  constexpr std::int64_t unreadable = 69 * 1024 + 100;
  host.fileReadHook = [this](HostHandle handle, std::span<char> buffer) -> std::optional<Transfer> {
    if (isList(handle)) {
      return std::nullopt;
    }
    const std::int64_t at = ::lseek(static_cast<int>(handle.value), 0, SEEK_CUR);
    if (at >= unreadable && at < unreadable + 16) {
      return Transfer{0, HostCause::ioError, EIO};
    }
    if (at < unreadable && at + static_cast<std::int64_t>(buffer.size()) > unreadable) {
      return platform::systemHost().read(handle,
                                         buffer.first(static_cast<std::size_t>(unreadable - at)));
    }
    return std::nullopt;
  };
  const RunEnd end = run();
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.error,
            "\r\nrun-time error F6500: READ(" + (dir / "USER.DAT").string() + ")\r\n\r\n");
  EXPECT_EQ(list(), listOf(69));
  EXPECT_NE(end.output.find(" 69 USER 69 "), std::string::npos);
  EXPECT_EQ(end.output.find(" 70 USER 70 "), std::string::npos);
}

// Standard output that has room for a few more bytes when the fifth user's line comes, and then
// none: within its CR LF, right behind it, within its text. The fifth record is in the list, as
// it is written before its line; no record after it.
TEST_F(ConversionFaults, StandardOutputThatFillsWithinALineEndsTheRunAtThatLine) {
  const std::size_t fifthLine = lineStart(5);
  for (const std::size_t room : {0U, 1U, 2U, 3U, 40U}) {
    SCOPED_TRACE(::testing::Message() << room << " bytes of the line fit");
    host = TestHost{};
    host.hookedReadLimit = std::nullopt;
    fs::remove(dir / "simplex" / "USERLIST.BBS");
    std::size_t left = fifthLine + room;
    host.outputWriteHook = [&left](std::span<const char> bytes) -> std::optional<Transfer> {
      if (bytes.size() <= left) {
        left -= bytes.size();
        return std::nullopt;
      }
      const std::size_t stored = left;
      left = 0;
      return Transfer{stored, HostCause::mediumFull, ENOSPC};
    };
    const RunEnd end = run();
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.error, "\r\nrun-time error F6422: WRITE(CON)\r\n\r\n");
    EXPECT_EQ(end.output.size(), fifthLine + room);
    EXPECT_EQ(list(), listOf(5));
  }
}

// The interrupt line counts the records in the list, whether the interrupt comes while a record
// is written (it takes effect once the record is whole) or while a line is.
TEST_F(ConversionFaults, AnInterruptCountsTheRecordsTheListHolds) {
  constexpr int interruptKey = 2;
  for (const bool duringTheRecord : {true, false}) {
    SCOPED_TRACE(duringTheRecord ? "while record 90 is written" : "while line 90 is written");
    host = TestHost{};
    host.hookedReadLimit = std::nullopt;
    fs::remove(dir / "simplex" / "USERLIST.BBS");
    int recordWrites = 0;
    host.fileWriteHook = [&](HostHandle handle, std::span<const char>) -> std::optional<Transfer> {
      if (duringTheRecord && isList(handle) && ++recordWrites == 90) {
        host.interruptHandler(platform::HostInterrupt{interruptKey});
      }
      return std::nullopt;
    };
    host.outputWriteHook = [&](std::span<const char> bytes) -> std::optional<Transfer> {
      if (!duringTheRecord && std::string_view(bytes.data(), bytes.size()).find(" 90 USER 90 ") !=
                                  std::string_view::npos) {
        host.interruptHandler(platform::HostInterrupt{interruptKey});
      }
      return std::nullopt;
    };
    const RunEnd end = run();
    EXPECT_EQ(end.interrupt, interruptKey);
    EXPECT_EQ(end.error, "\r\nmigral: interrupted; records written to " + listName() +
                             ": 90, the records after them are as they were\r\n");
    EXPECT_EQ(list(), listOf(90));
  }
}

// Where the host answers an interrupt on a thread of its own (Windows), the program's thread may
// be writing to the console when the answer comes. Here the answer comes during one console write
// of the program's, on a thread of its own, and that write goes on only once the answer has done
// what it does: the race at its widest. Whichever write it meets, each in turn, of a run to a
// terminal and of one to a file, no byte of the program's follows the interrupt's line, and the
// line counts the records that the list holds and that the lines showed.
TEST_F(ConversionFaults, AnInterruptAnsweredBesideTheProgramIsTheLastThingOnTheConsole) {
  constexpr int interruptKey = 2;
  const std::string lineStart = "\r\nmigral: interrupted; ";
  const std::string countStart = lineStart + "records written to " + listName() + ": ";
  for (const bool onTerminal : {true, false}) {
    for (int met = 1;; ++met) {
      SCOPED_TRACE(::testing::Message()
                   << (onTerminal ? "a terminal" : "a file") << ", write " << met);
      fs::remove(dir / "simplex" / "USERLIST.BBS");
      host = TestHost{};
      host.hookedReadLimit = std::nullopt;
      host.answersBesideTheProgram = true;
      host.outputIsTerminal = onTerminal;
      std::string console;  // what both streams took, in the order they took it
      int writes = 0;
      host.outputWriteHook = [&](std::span<const char> bytes) -> std::optional<Transfer> {
        if (++writes == met) {
          std::thread answer([this] {
            try {
              host.interruptHandler(platform::HostInterrupt{interruptKey});
            } catch (const testing::ProgramInterrupted&) {
              // The end of the process, which only the answer's thread would have met.
            }
          });
          answer.join();
        }
        console.append(bytes.data(), bytes.size());
        return std::nullopt;
      };
      host.afterErrorWrite = [&console](std::string_view bytes) { console += bytes; };
      RunEnd end;
      try {
        end = run();
      } catch (const testing::ProgramAwaitingEnd&) {
        ADD_FAILURE() << "the program's thread met an answer that had begun to end the program";
      }
      if (writes < met) {
        EXPECT_EQ(end.status, 0) << "a whole run, which no answer met";
        break;
      }
      const std::size_t line = console.find(lineStart);
      if (end.status) {
        // The answer met the program's own end, to which it adds nothing.
        EXPECT_EQ(line, std::string::npos) << console.substr(line);
        continue;
      }
      EXPECT_EQ(end.interrupt, interruptKey);
      ASSERT_NE(line, std::string::npos);
      EXPECT_TRUE(console.ends_with(" were\r\n") || console.ends_with("no file was changed\r\n"))
          << "something after the interrupt's line: " << console.substr(line);
      EXPECT_EQ(console.find(lineStart, line + 1), std::string::npos) << "a second line";
      std::size_t linesShown = 0;
      for (std::size_t at = 0; (at = console.find(" USER ", at)) < line; ++at) {
        ++linesShown;
      }
      if (console.compare(line, countStart.size(), countStart) != 0) {
        EXPECT_FALSE(fs::exists(dir / "simplex" / "USERLIST.BBS"))
            << "the list, before it was named";
        continue;
      }
      const std::size_t counted = std::stoul(console.substr(line + countStart.size()));
      EXPECT_EQ(counted, linesShown);
      EXPECT_EQ(list(), listOf(counted));
    }
  }
}

}  // namespace
}  // namespace migral::conversion
