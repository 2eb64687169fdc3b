/*
 * The tests check the plain sentence that tells a person what failed, why, and what the files hold
 * now. The first ones pass FailureFacts straight to failureWords and look at one part of the line
 * at a time: the cause, the system's own error text, and the account of the records. The later
 * ones go through failIo on a test host, where the line follows the fixed report on a terminal and
 * the record count comes from the calls made around each record. The last test runs whole
 * conversions on real files and compares standard error in full.
 */
#include "io/failure_words.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "io/failure_report.hpp"
#include "io/interrupt_report.hpp"
#include "io/program_end.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"
#include "support/user_records.hpp"

namespace migral::io {
namespace {

using platform::HostCause;

// The loop over the causes ends here, so other has to stay the last enumerator for a new cause to
// be covered.
constexpr auto lastHostCause = static_cast<int>(HostCause::other);

// The words a failure of a record write gives for the cause, between "because " and the part
// that tells what is left.
std::string causeOf(const std::string& line) {
  // Ten is the length of ", because ", so the result starts at the first word of the cause. The
  // line must hold that phrase, and the cause must not contain "; ", or it would be cut short
  // there.
  const std::size_t start = line.find(", because ") + 10;
  return line.substr(start, line.find("; ", start) - start);
}

// A person can only act on a cause the line tells apart: each has words of its own.
TEST(FailureWords, GiveEveryCauseOfTheHostWordsOfItsOwn) {
  // insert reports false for words already present, so two causes that share a wording fail at the
  // second one.
  std::set<std::string> seen;
  // The count starts at 1 to leave out HostCause::none, which stands for a failure without a cause
  // from the host.
  for (int cause = 1; cause <= lastHostCause; ++cause) {
    // Code, operation and name are the same in each round, so a difference in the words can come
    // from the cause alone.
    const std::string line = failureWords({.code = FailureCode::noRoom,
                                           .operation = IoOperation::write,
                                           .shownName = "simplex\\USERLIST.BBS",
                                           .error = {static_cast<HostCause>(cause), 0}});
    EXPECT_TRUE(seen.insert(causeOf(line)).second) << "cause " << cause << ": " << line;
    // The general wording would pass the check for duplicates once, so it is ruled out separately,
    // for HostCause::other too.
    EXPECT_NE(causeOf(line), "of a failure the system did not explain") << "cause " << cause;
  }
}

// Failures that no host call gave are told by their code.
TEST(FailureWords, GiveTheFailuresWithoutAHostCauseWordsOfTheirOwn) {
  const FailureCode codes[] = {FailureCode::deviceName,
                               FailureCode::nameAlreadyOpen,
                               FailureCode::lineTooLong,
                               FailureCode::endOfInput,
                               FailureCode::noRoom,
                               FailureCode::readError,
                               FailureCode::tooManyOpenFiles,
                               FailureCode::noMemory,
                               FailureCode::recordLengthOutOfRange,
                               FailureCode::recordNumberBelowOne};
  std::set<std::string> seen;
  for (const FailureCode code : codes) {
    // No error is given here, which leaves the code as the one thing that can select the words.
    const std::string line =
        failureWords({.code = code, .operation = IoOperation::open, .shownName = "X"});
    EXPECT_TRUE(seen.insert(causeOf(line)).second) << line;
  }
}

TEST(FailureWords, NameTheHostsOwnErrorWhereItHelps) {
  // The error text is handed over ready to show, and the words put it in parentheses right after
  // the cause.
  const FailureFacts full{.code = FailureCode::noRoom,
                          .operation = IoOperation::write,
                          .shownName = "simplex\\USERLIST.BBS",
                          .error = {HostCause::mediumFull, 28},
                          .shownSystemError = "ENOSPC: No space left on device"};
  EXPECT_NE(failureWords(full).find("the medium is full (ENOSPC: No space left on device); "),
            std::string::npos)
      << failureWords(full);
  // Another run's lock gives the host's "try again", which would only mislead.
  FailureFacts held = full;
  // The copy is turned into the facts of a refused lock. The system text is still filled in, so
  // its absence from the line shows that failureWords drops it for this cause.
  held.code = FailureCode::nameAlreadyOpen;
  held.operation = IoOperation::open;
  held.error = {HostCause::heldByAnotherRun, 11};
  held.shownSystemError = "EAGAIN: Resource temporarily unavailable";
  EXPECT_EQ(failureWords(held).find("EAGAIN"), std::string::npos) << failureWords(held);
}

TEST(FailureWords, TellWhatTheFilesHoldNow) {
  // One state of the list at the moment of failure, and the end of the line that must describe it.
  struct Case {
    // Empty when the failure came before the run had a list to name.
    std::optional<std::string_view> list;
    std::int32_t written;
    // Runs from the semicolon after the cause to the line end.
    std::string_view left;
    bool inDoubt = false;  // the failure came while the list was put on the medium
  };
  // The counts 0, 1 and 26 bring out the three forms: no record, "record 1" and "records 1 to 26".
  // Doubt changes the wording just where records were written; with a count of 0 there is nothing
  // to lose, and the last case expects the same words as the second.
  const Case cases[] = {
      {std::nullopt, 0, "; no file was changed.\r\n"},
      {"out\\USERLIST.BBS", 0,
       "; no record was written to out\\USERLIST.BBS, and no file was "
       "changed.\r\n"},
      {"out\\USERLIST.BBS", 1,
       "; record 1 was written to out\\USERLIST.BBS, and no other byte of "
       "it or of the OPUS file changed.\r\n"},
      {"out\\USERLIST.BBS", 26,
       "; records 1 to 26 were written to out\\USERLIST.BBS, and no other "
       "byte of it or of the OPUS file changed.\r\n"},
      {"out\\USERLIST.BBS", 1,
       "; record 1 was handed to the system for out\\USERLIST.BBS, but the medium may not hold "
       "it; convert again once the cause is mended.\r\n",
       true},
      {"out\\USERLIST.BBS", 26,
       "; records 1 to 26 were handed to the system for out\\USERLIST.BBS, but the medium may "
       "not hold them; convert again once the cause is mended.\r\n",
       true},
      {"out\\USERLIST.BBS", 0,
       "; no record was written to out\\USERLIST.BBS, and no file was "
       "changed.\r\n",
       true},
  };
  for (const Case& left : cases) {
    // Apart from the three list fields the facts stay the same, so the line up to the semicolon is
    // the same for all cases.
    const std::string line = failureWords({.code = FailureCode::readError,
                                           .operation = IoOperation::read,
                                           .shownName = "opus\\USER.DAT",
                                           .error = {HostCause::ioError, 0},
                                           .shownListName = left.list,
                                           .recordsWritten = left.written,
                                           .recordsInDoubt = left.inDoubt});
    // The whole line is compared. With no system text given, no parentheses may follow the cause.
    EXPECT_EQ(line,
              "migral: could not read opus\\USER.DAT, because the medium or the device "
              "failed" +
                  std::string(left.left));
  }
}

// The report goes out as ever; only a person at a terminal gets the line after it.
TEST(FailureWords, FollowTheUnchangedReportOnlyWhenStandardErrorIsATerminal) {
  const std::string report = "\r\nrun-time error F6501: READ(CON)\r\n\r\n";
  for (const bool onTerminal : {true, false}) {
    testing::TestHost host;
    host.errorIsTerminal = onTerminal;
    platform::ScopedHost scoped(host);
    catchInterrupts();
    // The report keeps the device name CON, while the plain line speaks of "your answer" for a
    // read from the console.
    EXPECT_THROW(failIo(FailureCode::endOfInput, IoOperation::read, consoleName),
                 testing::ProgramExit);
    EXPECT_EQ(host.error, onTerminal
                              ? report +
                                    "migral: could not read your answer, because the input ended "
                                    "before an answer was given; no file was changed.\r\n"
                              : report);
    EXPECT_EQ(host.output, "");
  }
}

// The I/O layer counts the list's records once, for the interrupt line and for these words.
TEST(FailureWords, CountTheRecordsOfTheListAsTheInterruptLineDoes) {
  testing::TestHost host;
  host.errorIsTerminal = true;
  platform::ScopedHost scoped(host);
  catchInterrupts();
  // The list is named before its first record. The blanks around the name are dropped in the plain
  // line, and its backslash becomes a slash.
  reportRecordsWrittenTo(" out\\USERLIST.BBS ");
  // Each record is bracketed by the two calls, and the second passes its number. After the third
  // round the count stands at 3, which the line shows as "records 1 to 3".
  for (std::int32_t record = 1; record <= 3; ++record) {
    beginListRecord();
    endListRecord(record);
  }
  // The error number is passed along with the cause here, and the text "ENOSPC: No space left on
  // device" in the line is derived from it.
  EXPECT_THROW(failIo(FailureCode::noRoom, IoOperation::write, "out\\USERLIST.BBS",
                      {HostCause::mediumFull, ENOSPC}),
               testing::ProgramExit);
  // The two parts show the name differently: the report as it was passed to failIo, the plain line
  // in the form with a slash.
  EXPECT_EQ(host.error,
            "\r\nrun-time error F6422: WRITE(out\\USERLIST.BBS)\r\n\r\nmigral: could not write "
            "out/USERLIST.BBS, because the medium is full (ENOSPC: No space left on device); "
            "records 1 to 3 were written to out/USERLIST.BBS, and no other byte of it or of "
            "the OPUS file changed.\r\n");
}

namespace fs = std::filesystem;

// A file of the list's name appears between the lookup that found none and the create.
class AppearingListHost : public testing::TestHost {
 public:
  platform::OpenResult createNew(const platform::HostName& name, platform::FileAccess access,
                                 platform::FileSharing sharing) override {
    // The file is put there directly, just ahead of the real create. That create then meets an
    // existing name and fails by itself, so the error is a genuine one from the system.
    testing::writeFile(name.path, "another program's list");
    return TestHost::createNew(name, access, sharing);
  }
};

// One fault to bring about in a run, and what standard error must hold after it.
struct RunFailure {
  const char* name;
  // Sets up the fault on a plain TestHost. Left empty, it selects AppearingListHost, which brings
  // its own fault.
  std::function<void(testing::TestHost&)> fault;
  std::string reportAndLine;  // "LIST" stands for the list's name as the report shows it, and
                              // "PASTED" for it as the plain line shows it
};

// Whole runs over the host, standard error a terminal: the report and the plain line, word for
// word, for failures that the host gives with its own error text or with no cause at all.
TEST(FailureWordsOfARun, AreWordForWordForFaultsWithAndWithoutTheHostsError) {
  const RunFailure failures[] = {
      {"read-only standard output",
       [](testing::TestHost& host) {
         // The first text for the console already fails, before the run has a list, so the
         // expected line names no list.
         host.outputWriteHook = [](std::span<const char>) {
           return std::optional<platform::Transfer>({0, HostCause::badHandle, EBADF});
         };
       },
       "\r\nrun-time error F6421: WRITE(CON)\r\n\r\nmigral: could not write to standard "
       "output, because standard output is open for reading only (EBADF: Bad file descriptor); no "
       "file was changed.\r\n"},
      {"a full medium with no cause from the host",
       [](testing::TestHost& host) {
         // Half of the bytes are taken and no cause is given: of a record of 152 bytes, 76. A
         // short write without a cause counts as a full medium, and the record it cut is not
         // counted as written.
         host.fileWriteHook = [](platform::HostHandle, std::span<const char> bytes) {
           return std::optional<platform::Transfer>({bytes.size() / 2, HostCause::none, 0});
         };
       },
       "\r\nrun-time error F6422: WRITE(LIST)\r\n\r\nmigral: could not write PASTED, because "
       "the medium is full; no record was written to PASTED, and no file was changed.\r\n"},
      {"a list that appeared before the create",
       {},
       "\r\nrun-time error F6415: OPEN(LIST)\r\n\r\nmigral: could not open PASTED, because a "
       "file of that name appeared while it was being created; no record was written to PASTED, "
       "and no file was changed.\r\n"},
  };
  for (const RunFailure& failure : failures) {
    testing::TempDir dir;
    testing::writeFile(dir / "USER.DAT", testing::opusFile(testing::numberedUsers(3)));
    fs::create_directory(dir / "simplex");
    AppearingListHost appearing;
    testing::TestHost plain;
    // Both hosts exist in each round, but one takes part. The reference lets the rest of the loop
    // treat them alike.
    testing::TestHost& host = failure.fault ? plain : appearing;
    host.errorIsTerminal = true;
    // Calling an empty std::function would throw, so the case without a fault skips this.
    if (failure.fault) {
      failure.fault(host);
    }

    const testing::RunEnd end = testing::runConversionOver(host, dir / "USER.DAT", dir / "simplex");

    std::string expected = failure.reportAndLine;
    // LIST has to be replaced first. The name put in for PASTED ends in USERLIST.BBS, and a later
    // pass for LIST would find those four letters and spoil it.
    for (const auto& [stand, name] :
         {std::pair{std::string_view("LIST"), (dir / "simplex").string() + "\\USERLIST.BBS"},
          std::pair{std::string_view("PASTED"), (dir / "simplex/USERLIST.BBS").string()}}) {
      // The search goes on behind the inserted name. That name contains LIST itself, so a search
      // from the same place would match it again and again without an end.
      for (std::size_t at = expected.find(stand); at != std::string::npos;
           at = expected.find(stand, at + name.size())) {
        expected.replace(at, stand.size(), name);
      }
    }
    // Both checks carry the name of the failure, since the loop runs all of them within one test.
    EXPECT_EQ(end.status, 1) << failure.name;
    EXPECT_EQ(end.error, expected) << failure.name;
  }
}

}  // namespace
}  // namespace migral::io
