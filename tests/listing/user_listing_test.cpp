// The view of a user file over the test host, where it stands in for what a real system cannot
// give a test: a file of two thousand million records, a pager that fails or is quit, a medium
// that fills and an interrupt while the pager runs.

#include "listing/user_listing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "io/program_end.hpp"
#include "io/record_file.hpp"
#include "program.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"
#include "support/user_records.hpp"

namespace migral::listing {
namespace {

using platform::HostCause;
using platform::HostHandle;
using platform::Transfer;
using testing::CallKind;
using testing::RunEnd;
using testing::runProgramOver;
using testing::TestHost;

// The place of the first call of the kind among the host's calls, and of the first write to
// standard error.
std::size_t firstCall(const TestHost& host, CallKind kind,
                      std::optional<HostHandle> handle = std::nullopt) {
  const auto found = std::find_if(host.calls.begin(), host.calls.end(), [&](const auto& call) {
    return call.kind == kind && (!handle || call.handle == *handle);
  });
  return static_cast<std::size_t>(found - host.calls.begin());
}

// A person at a terminal of 80 columns and 10 lines, with a pager that starts.
void atATerminalWithAPager(TestHost& host) {
  host.outputIsTerminal = true;
  host.errorIsTerminal = true;
  host.window = {.columns = 80, .rows = 10};
  host.pagerStarts = true;
}

class UserListing : public ::testing::Test {
 protected:
  UserListing() {
    std::vector<testing::OpusUser> users;
    for (int number = 1; number <= 20; ++number) {
      users.push_back({.userName = "USER " + std::to_string(number)});
    }
    // The file ends in part of a slot, which a listing read to its end tells of.
    testing::writeFile(source, testing::opusFile(users) + std::string(100, 'x'));
  }

  testing::TempDir dir;
  std::string source = (dir / "USER.DAT").string();
};

// The table goes to the pager, which gets all of it, and is waited for before the line on the
// bytes left over; a pager's command that its shell did not find leaves the table to be printed
// again, directly.
TEST_F(UserListing, ThePagerGetsTheTableAndIsWaitedForBeforeStandardError) {
  for (const bool found : {true, false}) {
    SCOPED_TRACE(found ? "the pager's command was found" : "the pager's command was not found");
    TestHost host;
    atATerminalWithAPager(host);
    host.pagerFound = found;
    host.environment = {{"PAGER", "less -S"}};
    const RunEnd end = runProgramOver(host, {"--show-opus", source});
    EXPECT_EQ(end.status, 0);
    ASSERT_EQ(host.pagersStarted.size(), 1U);
    EXPECT_EQ(host.pagersStarted[0].command, "less -S");
    EXPECT_TRUE(host.pagersStarted[0].throughShell);
    EXPECT_EQ(host.pagersStarted[0].defaults,
              (decltype(host.pagersStarted[0].defaults){{"LESS", "FRX"}}));
    EXPECT_TRUE(host.pagerInput.starts_with("record  name"));
    EXPECT_TRUE(host.pagerInput.ends_with("\n20 records, 0 empty\n"));
    EXPECT_EQ(host.output, found ? "" : host.pagerInput);
    EXPECT_LT(firstCall(host, CallKind::endPager),
              firstCall(host, CallKind::write, TestHost::errorHandle));
    EXPECT_EQ(host.error, "migral: " + source +
                              ": 100 bytes at the end are less than a record and are not shown\n");
  }
}

// What ends the program while the pager runs waits for the pager first, so that its lines on
// standard error come after it: a failure report, an interrupt. A pager that was quit ends the
// listing as a success, with nothing more said.
TEST_F(UserListing, WhatEndsTheProgramWhileThePagerRunsComesAfterThePager) {
  struct Case {
    std::string what;
    std::function<std::optional<Transfer>(TestHost&)> write;
    RunEnd end;
    std::string error;
  };
  const Case cases[] = {
      {"a full medium",
       [](TestHost&) {
         return Transfer{0, HostCause::mediumFull};
       },
       {.status = 1},
       "\r\nrun-time error F6422: WRITE(CON)\r\n\r\n"},
      {"an interrupt",
       [](TestHost& host) {
         host.interruptHandler(platform::HostInterrupt{2});
         return std::optional<Transfer>();
       },
       {.interrupt = 2},
       "\r\nmigral: interrupted; no file was changed\r\n"},
      {"a pager that was quit",
       [](TestHost&) {
         return Transfer{0, HostCause::readerGone};
       },
       {.status = 0},
       ""},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.what);
    TestHost host;
    atATerminalWithAPager(host);
    // Standard error is no terminal: the report alone, without its plain line.
    host.errorIsTerminal = false;
    host.outputWriteHook = [&](std::span<const char>) { return tried.write(host); };
    const RunEnd end = runProgramOver(host, {"--show-opus", source});
    EXPECT_EQ(end.status, tried.end.status);
    EXPECT_EQ(end.interrupt, tried.end.interrupt);
    EXPECT_EQ(host.error, tried.error);
    EXPECT_FALSE(host.pagerRunning) << "the pager was left running";
    if (!tried.error.empty()) {
      EXPECT_LT(firstCall(host, CallKind::endPager),
                firstCall(host, CallKind::write, TestHost::errorHandle));
    }
  }
}

// The host stands in for a file of record numbers up to the last: from where the listing begins
// on, blank slots up to its end. The file itself is made that long, all holes, since a file that
// is only read ends for its reads where it ended at its open; false where no such file can be
// made here.
bool standInForAFileOfTheLastRecords(TestHost& host, const std::string& name,
                                     std::int64_t fileEnd) {
  std::error_code error;
  std::filesystem::resize_file(name, static_cast<std::uintmax_t>(fileEnd), error);
  if (error) {
    return false;
  }
  auto position = std::make_shared<std::int64_t>(0);
  auto seeksSeen = std::make_shared<std::size_t>(0);
  host.fileReadHook = [&host, position, seeksSeen, fileEnd](HostHandle handle,
                                                            std::span<char> buffer) {
    const std::vector<testing::HostCall> seeks = host.callsOf(CallKind::seekFromStart, handle);
    if (seeks.size() != *seeksSeen) {
      *seeksSeen = seeks.size();
      *position = seeks.back().offset;
    }
    const auto bytes = static_cast<std::size_t>(
        std::clamp<std::int64_t>(fileEnd - *position, 0, static_cast<std::int64_t>(buffer.size())));
    std::fill_n(buffer.begin(), bytes, ' ');
    *position += static_cast<std::int64_t>(bytes);
    return std::optional(Transfer{bytes, HostCause::none});
  };
  return true;
}

// Record numbers are 32 bits wide, as the conversion's: the listing shows every record up to
// the last number, and a file that holds one more ends with a read error after them.
TEST_F(UserListing, ARecordPastTheLastRecordNumberIsAReadErrorOnceTheRecordsBeforeItAreShown) {
  constexpr std::int32_t last = io::lastRecordNumber;
  constexpr std::int64_t slot = 1024;
  for (const bool oneMore : {false, true}) {
    for (const ListingFormat format : {ListingFormat::csv, ListingFormat::table}) {
      SCOPED_TRACE(std::string(oneMore ? "a slot past the last number" : "no slot past it") +
                   (format == ListingFormat::csv ? ", CSV" : ", the table"));
      TestHost host;
      if (!standInForAFileOfTheLastRecords(host, source,
                                           (std::int64_t{last} + (oneMore ? 1 : 0)) * slot)) {
        GTEST_SKIP() << "no sparse file of 2 TiB can be made here";
      }
      std::optional<int> status;
      {
        platform::ScopedHost scoped(host);
        try {
          setUpIoLayer();
          showUsersFrom(
              {.file = UserFile::opus, .fileName = source, .format = format, .columns = {{0, 15}}},
              last - 2);
          io::endProgram(io::exitStatusSuccess);
        } catch (const testing::ProgramExit& exit) {
          status = exit.status;
        }
      }
      const std::string rows = format == ListingFormat::csv ? "record,empty\r\n"
                                                              "2147483645,true\r\n"
                                                              "2147483646,true\r\n"
                                                              "2147483647,true\r\n"
                                                            : "    record  empty\n"
                                                              "2147483645  true\n"
                                                              "2147483646  true\n"
                                                              "2147483647  true\n"
                                                              "3 records, 3 empty\n";
      EXPECT_EQ(host.output, rows);
      EXPECT_EQ(status, oneMore ? 1 : 0);
      EXPECT_EQ(host.error,
                oneMore ? "\r\nrun-time error F6500: READ(" + source + ")\r\n\r\n" : "");
    }
  }
}

}  // namespace
}  // namespace migral::listing
