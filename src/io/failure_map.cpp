#include "io/failure_map.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace migral::io {

namespace {

using platform::HostCause;
using enum IoOperation;
using enum Channel;

struct FailureRow {
  IoOperation operation;
  Channel channel;
  std::optional<HostCause> cause;  // none here: every cause without a row of its own above
  FailureOutcome outcome;
};

constexpr FailureOutcome endWith(FailureCode code) {
  return {.ignored = false, .code = code};
}

constexpr FailureOutcome goOn{.ignored = true};
constexpr std::nullopt_t anyOtherCause = std::nullopt;

// Read from the top: the first row of the operation and channel that names the cause decides,
// else the row for any other cause. The README's table of failure codes follows this one.
constexpr auto failureMap = std::to_array<FailureRow>({
    // Opening a record file, after every attempt failed: the last attempt's cause decides.
    {open, recordFile, HostCause::notFound, endWith(FailureCode::notFound)},
    {open, recordFile, HostCause::folderNotFound, endWith(FailureCode::notFound)},
    {open, recordFile, HostCause::notAFolder, endWith(FailureCode::notFound)},
    {open, recordFile, HostCause::linkLeadsNowhere, endWith(FailureCode::notFound)},
    {open, recordFile, HostCause::isFolder, endWith(FailureCode::accessDenied)},
    {open, recordFile, HostCause::readOnlyFile, endWith(FailureCode::accessDenied)},
    {open, recordFile, HostCause::readOnlyMedium, endWith(FailureCode::accessDenied)},
    {open, recordFile, HostCause::noPermission, endWith(FailureCode::accessDenied)},
    {open, recordFile, HostCause::fileBusy, endWith(FailureCode::accessDenied)},
    {open, recordFile, HostCause::badHandle, endWith(FailureCode::accessDenied)},
    // A link that somebody else may have put there, to a file the operator never named.
    {open, recordFile, HostCause::otherUsersLink, endWith(FailureCode::accessDenied)},
    {open, recordFile, HostCause::exists, endWith(FailureCode::fileAppeared)},
    {open, recordFile, HostCause::noHandle, endWith(FailureCode::noFreeHandle)},
    {open, recordFile, HostCause::linkLoop, endWith(FailureCode::invalidRequest)},
    {open, recordFile, HostCause::nameTooLong, endWith(FailureCode::invalidRequest)},
    {open, recordFile, HostCause::invalidName, endWith(FailureCode::invalidRequest)},
    {open, recordFile, HostCause::invalidRequest, endWith(FailureCode::invalidRequest)},
    {open, recordFile, HostCause::noMemory, endWith(FailureCode::noMemory)},
    // A device, a FIFO or a socket is refused as a device name is.
    {open, recordFile, HostCause::notAFile, endWith(FailureCode::deviceName)},
    // So is a file that has no end.
    {open, recordFile, HostCause::noEnd, endWith(FailureCode::deviceName)},
    // A list that another run holds, as a file that is open already.
    {open, recordFile, HostCause::heldByAnotherRun, endWith(FailureCode::nameAlreadyOpen)},
    // A full medium or folder, an I/O error, a device that is not ready: the system would not
    // give the program the file.
    {open, recordFile, anyOtherCause, endWith(FailureCode::accessDenied)},

    // Reading a record, or positioning for it, whatever the cause.
    {read, recordFile, anyOtherCause, endWith(FailureCode::readError)},

    // Writing a record, positioning for it, and making the list durable.
    {write, recordFile, HostCause::isFolder, endWith(FailureCode::writeDenied)},
    {write, recordFile, HostCause::readOnlyFile, endWith(FailureCode::writeDenied)},
    {write, recordFile, HostCause::readOnlyMedium, endWith(FailureCode::writeDenied)},
    {write, recordFile, HostCause::noPermission, endWith(FailureCode::writeDenied)},
    {write, recordFile, HostCause::fileBusy, endWith(FailureCode::writeDenied)},
    // A file opened read-only, because it has the read-only attribute.
    {write, recordFile, HostCause::badHandle, endWith(FailureCode::writeDenied)},
    {write, recordFile, HostCause::mediumFull, endWith(FailureCode::noRoom)},
    {write, recordFile, HostCause::quotaExceeded, endWith(FailureCode::noRoom)},
    {write, recordFile, HostCause::fileTooLarge, endWith(FailureCode::noRoom)},
    // Stored nothing, or part of the record, without a cause: no room.
    {write, recordFile, HostCause::none, endWith(FailureCode::noRoom)},
    // An I/O error, say: the record could not be stored, as on a full medium.
    {write, recordFile, anyOtherCause, endWith(FailureCode::noRoom)},

    // The lock on a list. Another run that holds it would interleave its records with ours; a
    // file system without locks (some network volumes) lets the run go on unlocked.
    {open, listLock, HostCause::heldByAnotherRun, endWith(FailureCode::nameAlreadyOpen)},
    {open, listLock, anyOtherCause, goOn},

    // The room for a list's records, taken before the first is written: without it, not one
    // record is written.
    {write, roomForList, HostCause::mediumFull, endWith(FailureCode::noRoom)},
    {write, roomForList, HostCause::quotaExceeded, endWith(FailureCode::noRoom)},
    {write, roomForList, HostCause::fileTooLarge, endWith(FailureCode::noRoom)},
    // A host or file system that cannot reserve, or a list opened read-only: the run goes on as
    // it would without, and a record that does not fit whole is still taken back.
    {write, roomForList, anyOtherCause, goOn},

    // The flush of a list, after its last record: a file system that does not offer one (some
    // FUSE and network volumes) leaves the records to the system, and the run goes on; any
    // other failure fails the run as a record write would.
    {write, listFlush, HostCause::invalidRequest, goOn},
    {write, listFlush, HostCause::notSupported, goOn},
    {write, listFlush, HostCause::isFolder, endWith(FailureCode::writeDenied)},
    {write, listFlush, HostCause::readOnlyFile, endWith(FailureCode::writeDenied)},
    {write, listFlush, HostCause::readOnlyMedium, endWith(FailureCode::writeDenied)},
    {write, listFlush, HostCause::noPermission, endWith(FailureCode::writeDenied)},
    {write, listFlush, HostCause::fileBusy, endWith(FailureCode::writeDenied)},
    {write, listFlush, HostCause::badHandle, endWith(FailureCode::writeDenied)},
    {write, listFlush, anyOtherCause, endWith(FailureCode::noRoom)},

    // The folder of a list the run created, flushed as well as it can be: a drop folder that may
    // be written but not read, or a file system that cannot flush a folder, is left as it is.
    {write, listFolder, HostCause::noPermission, goOn},
    {write, listFolder, HostCause::invalidRequest, goOn},
    {write, listFolder, HostCause::notSupported, goOn},
    {write, listFolder, HostCause::readOnlyMedium, endWith(FailureCode::writeDenied)},
    {write, listFolder, HostCause::badHandle, endWith(FailureCode::writeDenied)},
    // An I/O error, say: the list's name may be lost with the folder.
    {write, listFolder, anyOtherCause, endWith(FailureCode::noRoom)},

    // The text of an output line or a prompt.
    {write, consoleText, HostCause::mediumFull, endWith(FailureCode::noRoom)},
    {write, consoleText, HostCause::quotaExceeded, endWith(FailureCode::noRoom)},
    {write, consoleText, HostCause::fileTooLarge, endWith(FailureCode::noRoom)},
    // Stored nothing without a cause: a full device.
    {write, consoleText, HostCause::none, endWith(FailureCode::noRoom)},
    {write, consoleText, HostCause::isFolder, endWith(FailureCode::writeDenied)},
    {write, consoleText, HostCause::readOnlyFile, endWith(FailureCode::writeDenied)},
    {write, consoleText, HostCause::readOnlyMedium, endWith(FailureCode::writeDenied)},
    {write, consoleText, HostCause::noPermission, endWith(FailureCode::writeDenied)},
    {write, consoleText, HostCause::fileBusy, endWith(FailureCode::writeDenied)},
    // Standard output opened for reading only.
    {write, consoleText, HostCause::badHandle, endWith(FailureCode::writeDenied)},
    // A reader of a pipe that has gone away, among others: console output is lost, the
    // conversion matters more and goes on.
    {write, consoleText, anyOtherCause, goOn},

    // A line end that does not get through changes nothing the program could act on.
    {write, consoleLineEnd, anyOtherCause, goOn},

    // Reading a reply.
    {read, consoleInput, anyOtherCause, endWith(FailureCode::readError)},
});

}  // namespace

FailureOutcome outcomeOf(IoOperation operation, Channel channel, HostCause cause) {
  const auto matches = [&](const FailureRow& row, std::optional<HostCause> rowCause) {
    return row.operation == operation && row.channel == channel && row.cause == rowCause;
  };
  const auto* found = std::find_if(failureMap.begin(), failureMap.end(),
                                   [&](const FailureRow& row) { return matches(row, cause); });
  if (found == failureMap.end()) {
    found = std::find_if(failureMap.begin(), failureMap.end(),
                         [&](const FailureRow& row) { return matches(row, anyOtherCause); });
  }
  // Every operation and channel the program uses has its row for any other cause.
  return found == failureMap.end() ? goOn : found->outcome;
}

void failIoFor(IoOperation operation, Channel channel, std::string_view name,
               platform::HostError error) {
  const FailureOutcome outcome = outcomeOf(operation, channel, error.cause);
  if (!outcome.ignored) {
    failIo(outcome.code, operation, name, error);
  }
}

void failRecordFile(IoOperation operation, std::string_view name, platform::HostError error) {
  failIo(outcomeOf(operation, recordFile, error.cause).code, operation, name, error);
}

}  // namespace migral::io
