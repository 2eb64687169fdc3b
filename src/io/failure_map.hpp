#pragma once

// What the program does when a host call fails: which failure code ends it, or whether it goes
// on. One table, by the operation, the channel the bytes were going to or coming from, and the
// cause the host gave (platform/host.hpp); each host has its own table from its system errors to
// those causes.

#include <cstdint>

#include "io/failure_report.hpp"
#include "platform/host.hpp"

namespace migral::io {

enum class Channel : std::uint8_t {
  recordFile,      // a record file: its open, a record read or written, the list made durable
  listLock,        // the lock that holds a list against other writers, taken at its open
  roomForList,     // the room reserved for a list's records before the first of them
  listFlush,       // the flush of a list to the medium, before its close
  listFolder,      // the folder of a list the run created, flushed so that the name is kept
  consoleText,     // the text of an output line or a prompt, on standard output
  consoleLineEnd,  // the CR LF that ends a line, on standard output
  consoleInput,    // a reply, read from standard input
};

struct FailureOutcome {
  bool ignored = false;  // the program goes on as if the call had succeeded
  FailureCode code{};    // otherwise: the failure that ends it

  friend bool operator==(const FailureOutcome&, const FailureOutcome&) = default;
};

// For a write, HostCause::none is a write that stored less than asked and gave no cause.
FailureOutcome outcomeOf(IoOperation operation, Channel channel, platform::HostCause cause);

// Ends the program with the failure the table gives, unless the table says to go on.
void failIoFor(IoOperation operation, Channel channel, std::string_view name,
               platform::HostError error);

// Every failure of a record file, or of a file named as one, ends the program; the table gives
// the code.
[[noreturn]] void failRecordFile(IoOperation operation, std::string_view name,
                                 platform::HostError error);

}  // namespace migral::io
