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
  HostCause cause;
  std::optional<FailureCode> open;
  std::optional<FailureCode> recordWrite;
  std::optional<FailureCode> consoleText;
};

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

const std::vector<CauseOutcomes> everyCause = {
    {HostCause::none, F6414, F6422, F6422},
    {HostCause::notFound, F6416, F6422, goesOn},
    {HostCause::folderNotFound, F6416, F6422, goesOn},
    {HostCause::notAFolder, F6416, F6422, goesOn},
    {HostCause::linkLeadsNowhere, F6416, F6422, goesOn},
    {HostCause::linkLoop, F6412, F6422, goesOn},
    {HostCause::isFolder, F6414, F6421, F6421},
    {HostCause::readOnlyFile, F6414, F6421, F6421},
    {HostCause::readOnlyMedium, F6414, F6421, F6421},
    {HostCause::noPermission, F6414, F6421, F6421},
    {HostCause::fileBusy, F6414, F6421, F6421},
    {HostCause::badHandle, F6414, F6421, F6421},
    {HostCause::exists, F6415, F6422, goesOn},
    {HostCause::noHandle, F6417, F6422, goesOn},
    {HostCause::nameTooLong, F6412, F6422, goesOn},
    {HostCause::invalidName, F6412, F6422, goesOn},
    {HostCause::invalidRequest, F6412, F6422, goesOn},
    {HostCause::mediumFull, F6414, F6422, F6422},
    {HostCause::quotaExceeded, F6414, F6422, F6422},
    {HostCause::fileTooLarge, F6414, F6422, F6422},
    {HostCause::noMemory, F6700, F6422, goesOn},
    {HostCause::notAFile, F6202, F6422, goesOn},
    {HostCause::heldByAnotherRun, F6413, F6422, goesOn},
    {HostCause::ioError, F6414, F6422, goesOn},
    {HostCause::other, F6414, F6422, goesOn},
};

FailureOutcome expected(std::optional<FailureCode> code) {
  return code ? FailureOutcome{.ignored = false, .code = *code} : FailureOutcome{.ignored = true};
}

TEST(FailureMap, GivesEachCauseItsCodeOnEveryChannel) {
  for (const CauseOutcomes& row : everyCause) {
    SCOPED_TRACE(static_cast<int>(row.cause));
    EXPECT_EQ(outcomeOf(IoOperation::open, Channel::recordFile, row.cause), expected(row.open));
    EXPECT_EQ(outcomeOf(IoOperation::write, Channel::recordFile, row.cause),
              expected(row.recordWrite));
    EXPECT_EQ(outcomeOf(IoOperation::write, Channel::consoleText, row.cause),
              expected(row.consoleText));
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
  EXPECT_EQ(everyCause.size(), static_cast<std::size_t>(HostCause::other) + 1)
      << "a cause was added to the host without a row here";
}

}  // namespace
}  // namespace migral::io
