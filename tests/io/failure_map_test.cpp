/*
 * The tests hold outcomeOf against a second, hand-written table of what each host cause leads to.
 * A row of everyCause gives one cause and its outcome on seven channels; expected turns a cell
 * into the FailureOutcome to compare with. The first test walks the rows and also checks the
 * channels whose answer is the same for each cause, and the second keeps the number of rows in
 * step with the HostCause enumeration. A change to the mapping therefore has to be made here as
 * well, or the test for that cause fails.
 */
#include "io/failure_map.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace migral::io {
namespace {

using platform::HostCause;

// What each cause gives on each channel, written out here apart from the program's table: the
// code a report shows, or nothing where the program goes on.
struct CauseOutcomes {
  // The rows below are filled by position, so the order of these fields is the order of the
  // columns.
  HostCause cause;
  // Each row has a code here: a failed open of a record file does not let the program go on.
  std::optional<FailureCode> open;
  // Each row has a code here too, F6421 where the target refuses writing and F6422 for the rest,
  // even for causes that the other write channels let pass.
  std::optional<FailureCode> recordWrite;
  // Text for the console is lost without a report for many causes, such as ioError, but a full
  // medium or a refused write still ends the run.
  std::optional<FailureCode> consoleText;
  std::optional<FailureCode> listLock;     // the lock on a list, at its open
  std::optional<FailureCode> roomForList;  // the room reserved before the first record
  std::optional<FailureCode> listFolder;   // the flush of the folder of a list the run made
  std::optional<FailureCode> listFlush;    // the flush of a list, before its close
};

// Short names that keep a row on one line. The digits are those the report prints, so a cell with
// F6416 stands for a run that ends with "run-time error F6416". goesOn becomes an empty optional
// in a cell.
constexpr auto F6202 = FailureCode::deviceName;
constexpr auto F6412 = FailureCode::invalidRequest;
constexpr auto F6413 = FailureCode::nameAlreadyOpen;
constexpr auto F6414 = FailureCode::accessDenied;
constexpr auto F6415 = FailureCode::fileAppeared;
constexpr auto F6416 = FailureCode::notFound;
constexpr auto F6417 = FailureCode::noFreeHandle;
constexpr auto F6421 = FailureCode::writeDenied;
constexpr auto F6422 = FailureCode::noRoom;
constexpr auto F6700 = FailureCode::noMemory;
constexpr std::nullopt_t goesOn = std::nullopt;

// Some columns differ by a single cause. heldByAnotherRun is the one failure of the lock that
// stops the run, and noPermission lets the flush of the folder pass but not the flush of the list
// itself.
const std::vector<CauseOutcomes> everyCause = {
    {HostCause::none, F6414, F6422, F6422, goesOn, goesOn, F6422, F6422},
    {HostCause::notFound, F6416, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::folderNotFound, F6416, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::notAFolder, F6416, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::linkLeadsNowhere, F6416, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::linkLoop, F6412, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::otherUsersLink, F6414, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::isFolder, F6414, F6421, F6421, goesOn, goesOn, F6422, F6421},
    {HostCause::readOnlyFile, F6414, F6421, F6421, goesOn, goesOn, F6422, F6421},
    {HostCause::readOnlyMedium, F6414, F6421, F6421, goesOn, goesOn, F6421, F6421},
    {HostCause::noPermission, F6414, F6421, F6421, goesOn, goesOn, goesOn, F6421},
    {HostCause::fileBusy, F6414, F6421, F6421, goesOn, goesOn, F6422, F6421},
    {HostCause::badHandle, F6414, F6421, F6421, goesOn, goesOn, F6421, F6421},
    {HostCause::exists, F6415, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::noHandle, F6417, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::nameTooLong, F6412, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::invalidName, F6412, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::invalidRequest, F6412, F6422, goesOn, goesOn, goesOn, goesOn, goesOn},
    {HostCause::mediumFull, F6414, F6422, F6422, goesOn, F6422, F6422, F6422},
    {HostCause::quotaExceeded, F6414, F6422, F6422, goesOn, F6422, F6422, F6422},
    {HostCause::fileTooLarge, F6414, F6422, F6422, goesOn, F6422, F6422, F6422},
    {HostCause::noMemory, F6700, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::notAFile, F6202, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::noEnd, F6202, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::heldByAnotherRun, F6413, F6422, goesOn, F6413, goesOn, F6422, F6422},
    {HostCause::notSupported, F6414, F6422, goesOn, goesOn, goesOn, goesOn, goesOn},
    {HostCause::ioError, F6414, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::readerGone, F6414, F6422, goesOn, goesOn, goesOn, F6422, F6422},
    {HostCause::other, F6414, F6422, goesOn, goesOn, goesOn, F6422, F6422},
};

// An empty cell becomes an ignored outcome whose code is left at its default; a filled one is not
// ignored and carries its code.
FailureOutcome expected(std::optional<FailureCode> code) {
  return code ? FailureOutcome{.ignored = false, .code = *code} : FailureOutcome{.ignored = true};
}

TEST(FailureMap, GivesEachCauseItsCodeOnEveryChannel) {
  for (const CauseOutcomes& row : everyCause) {
    // The trace shows the cause as its enumerator's number, which tells the failing row apart.
    SCOPED_TRACE(static_cast<int>(row.cause));
    EXPECT_EQ(outcomeOf(IoOperation::open, Channel::recordFile, row.cause), expected(row.open));
    EXPECT_EQ(outcomeOf(IoOperation::write, Channel::recordFile, row.cause),
              expected(row.recordWrite));
    EXPECT_EQ(outcomeOf(IoOperation::write, Channel::consoleText, row.cause),
              expected(row.consoleText));
    EXPECT_EQ(outcomeOf(IoOperation::open, Channel::listLock, row.cause), expected(row.listLock));
    EXPECT_EQ(outcomeOf(IoOperation::write, Channel::roomForList, row.cause),
              expected(row.roomForList));
    EXPECT_EQ(outcomeOf(IoOperation::write, Channel::listFolder, row.cause),
              expected(row.listFolder));
    EXPECT_EQ(outcomeOf(IoOperation::write, Channel::listFlush, row.cause),
              expected(row.listFlush));
    // Every read failure is a read error, of the source and of a reply alike; a line end that
    // does not get through is never one.
    EXPECT_EQ(outcomeOf(IoOperation::read, Channel::recordFile, row.cause),
              expected(FailureCode::readError));
    EXPECT_EQ(outcomeOf(IoOperation::read, Channel::consoleInput, row.cause),
              expected(FailureCode::readError));
    EXPECT_EQ(outcomeOf(IoOperation::write, Channel::consoleLineEnd, row.cause), expected(goesOn));
  }
}

TEST(FailureMap, CoversEveryCauseTheHostKnows) {
  // The sum needs other to stay the last enumerator, with the values running up from zero without
  // gaps: 29 rows go with other at 28.
  EXPECT_EQ(everyCause.size(), static_cast<std::size_t>(HostCause::other) + 1)
      << "a cause was added to the host without a row here";
}

}  // namespace
}  // namespace migral::io
