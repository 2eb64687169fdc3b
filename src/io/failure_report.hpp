#pragma once

// Failure reports: every I/O failure of the program ends here, with a code, the operation that
// failed and the name of the file or "CON".

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.hpp"
#include "platform/name_origin.hpp"

namespace migral::io {

// Shown as the letter F and the four digits of the value.
enum class FailureCode : std::uint16_t {
  recordNumberBelowOne = 6311,
  recordLengthOutOfRange = 6315,
  deviceName = 6202,
  lineTooLong = 6407,
  invalidRequest = 6412,
  nameAlreadyOpen = 6413,
  accessDenied = 6414,
  fileAppeared = 6415,
  notFound = 6416,
  noFreeHandle = 6417,
  tooManyOpenFiles = 6418,
  writeDenied = 6421,
  noRoom = 6422,
  readError = 6500,
  endOfInput = 6501,
  noMemory = 6700,
};

enum class IoOperation : std::uint8_t { open, read, write };

// The name a report shows for standard input and standard output.
inline constexpr std::string_view consoleName = "CON";

// The exact bytes of a failure report, as they go to standard error.
std::string failureReport(FailureCode code, IoOperation operation, std::string_view name);

// A name the operator typed, or one composed from it, as standard error is to show it: as typed
// text on a terminal (terminal_display.hpp), every byte as it is elsewhere.
std::string shownOnStandardError(std::string_view name);

// The file of this name is to be shown to a person: should its open find it not there, the plain
// line at the terminal is followed by the name near it that is there (nearest_name.hpp).
void offerNameMeantIfNotThere(std::string_view name, platform::NameOrigin origin);

// Writes the report to standard error, its name shown as above, and ends the program with
// status 1. The host's error, where a host call failed, is its cause: when standard error is a
// terminal, a plain line after the report tells it (failure_words.hpp).
[[noreturn]] void failIo(FailureCode code, IoOperation operation, std::string_view name,
                         platform::HostError error = {});

// As failIo, with one more line behind the report, ended as the report's lines are: what the
// failure left in a file that whoever reads the file must know. It tells of the data, not of the
// screen, so it goes to standard error whatever that is, and takes the place of the plain line
// at a terminal, which would tell of the files otherwise.
[[noreturn]] void failIoWithNote(FailureCode code, IoOperation operation, std::string_view name,
                                 platform::HostError error, std::string_view note);

}  // namespace migral::io
