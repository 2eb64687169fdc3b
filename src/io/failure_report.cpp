#include "io/failure_report.hpp"

#include <array>
#include <optional>

#include "io/failure_words.hpp"
#include "io/interrupt_report.hpp"
#include "io/program_end.hpp"
#include "platform/host.hpp"
#include "platform/terminal_display.hpp"

namespace migral::io {

namespace {

constexpr std::string_view lineEnd = "\r\n";

// Indexed by IoOperation.
constexpr std::array<std::string_view, 3> operationWords = {": OPEN(", ": READ(", ": WRITE("};

// The plain line for a person at the terminal, with what the I/O layer knows of the list.
std::string wordsAtTheTerminal(FailureCode code, IoOperation operation, std::string_view shownName,
                               platform::HostError error) {
  const std::string systemError =
      error.systemError != 0
          ? shownOnStandardError(platform::host().systemErrorText(error.systemError))
          : std::string();
  const std::optional<ListRecords> list = recordsWrittenToList();
  const std::string shownList = list ? shownOnStandardError(list->listName) : std::string();
  const FailureFacts facts{
      .code = code,
      .operation = operation,
      .shownName = shownName,
      .error = error,
      .shownSystemError = systemError,
      .shownListName = list ? std::optional<std::string_view>(shownList) : std::nullopt,
      .recordsWritten = list ? list->written : 0,
      .recordsInDoubt = list && list->onTheMediumInDoubt,
  };
  return failureWords(facts);
}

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
            platform::HostError error) {
  failIoWithNote(code, operation, name, error, {});
}

void failIoWithNote(FailureCode code, IoOperation operation, std::string_view name,
                    platform::HostError error, std::string_view note) {
  // An interrupt that comes from now on adds nothing to the report.
  beginOwnEnd();
  platform::Host& host = platform::host();
  // A pager that shows a listing has the terminal until it has ended; the report follows it.
  host.endPager();
  const platform::HostHandle standardError = host.standardHandle(platform::StandardStream::error);
  const std::string shownName = shownOnStandardError(name);
  // A report that cannot be written still ends the program with its status.
  host.write(standardError, failureReport(code, operation, shownName));
  if (!note.empty()) {
    // The note says in words what the files hold, for a person as for a script.
    host.write(standardError, std::string(note) + std::string(lineEnd));
  } else if (host.standardTerminals().error) {
    host.write(standardError, wordsAtTheTerminal(code, operation, shownName, error));
  }
  endProgram(exitStatusFailure);
}

}  // namespace migral::io
