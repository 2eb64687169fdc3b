#include "io/failure_report.hpp"

#include <array>

#include "io/interrupt_report.hpp"
#include "io/program_end.hpp"
#include "platform/host.hpp"
#include "platform/terminal_display.hpp"

namespace migral::io {

namespace {

constexpr std::string_view lineEnd = "\r\n";

// Indexed by IoOperation.
constexpr std::array<std::string_view, 3> operationWords = {": OPEN(", ": READ(", ": WRITE("};

}  // namespace

std::string failureReport(FailureCode code, IoOperation operation, std::string_view name) {
  std::string report;
  // The report begins on a line of its own, even behind an open output line or prompt; where a
  // text would explain the failure, the report has an empty line.
  report += lineEnd;
  report += "run-time error F";
  report += std::to_string(static_cast<unsigned>(code));
  report += operationWords[static_cast<std::size_t>(operation)];
  report += name;
  report += ")";
  report += lineEnd;
  report += lineEnd;
  return report;
}

std::string shownOnStandardError(std::string_view name) {
  if (const auto terminal = platform::host().standardTerminals().error) {
    return platform::typedTextShown(name, *terminal);
  }
  return std::string(name);
}

void failIo(FailureCode code, IoOperation operation, std::string_view name,
            [[maybe_unused]] platform::HostError error) {
  // An interrupt that comes from now on adds nothing to the report.
  beginOwnEnd();
  platform::Host& host = platform::host();
  // A report that cannot be written still ends the program with its status.
  host.write(host.standardHandle(platform::StandardStream::error),
             failureReport(code, operation, shownOnStandardError(name)));
  endProgram(exitStatusFailure);
}

}  // namespace migral::io
