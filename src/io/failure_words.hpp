#pragma once

// The plain line that follows a failure report when a person reads standard error at a terminal:
// what could not be done, the likely cause, and what the files hold now. The report itself stays
// as terse as ever, for the scripts and logs that read it; files and pipes get no such line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/failure_report.hpp"
#include "platform/host.hpp"

namespace migral::io {

// What the line tells of one failure. Names and the host's words come as standard error is to
// show them.
struct FailureFacts {
  FailureCode code{};
  IoOperation operation{};
  std::string_view shownName{};
  platform::HostError error{};
  std::string_view shownSystemError{};  // the host's words for error.systemError, if it gave one
  // The list, once it is named, and the records of this run it holds.
  std::optional<std::string_view> shownListName{};
  std::int32_t recordsWritten = 0;
  // The failure came while the list was being put on the medium.
  bool recordsInDoubt = false;
  // The list's folder was answered with the name of a file that is there (its folder part is
  // that file): the file, and the folder that holds it, which is the answer that was meant (empty
  // for the current folder).
  std::optional<std::string_view> shownFileGivenAsFolder{};
  std::string_view shownHoldingFolder{};
};

// The line, in plain English, ended with CR LF.
std::string failureWords(const FailureFacts& facts);

// Why the host could not look for a name that it did not find, as the words follow "because".
std::string_view lookupFailureWords(platform::HostCause cause);

}  // namespace migral::io
