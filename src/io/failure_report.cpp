#include "io/failure_report.hpp"

#include <array>
#include <optional>

#include "io/failure_words.hpp"
#include "io/interrupt_report.hpp"
#include "io/nearest_name.hpp"
#include "io/program_end.hpp"
#include "io/record_file.hpp"
#include "platform/host.hpp"
#include "platform/name_spelling.hpp"
#include "platform/terminal_display.hpp"

namespace migral::io {

namespace {

constexpr std::string_view lineEnd = "\r\n";

// A file a person asked to see, named before its open: the report of a failed open has only the
// name, not what the file was for.
struct FileToShow {
  std::string name;
  platform::NameOrigin origin;
};
std::optional<FileToShow> fileToShow;

// Indexed by IoOperation.
constexpr std::array<std::string_view, 3> operationWords = {": OPEN(", ": READ(", ": WRITE("};

// A file's name as the plain line shows it, to be pasted back; the console's stays "CON".
std::string shownToPaste(std::string_view name) {
  return name == consoleName ? std::string(name)
                             : shownOnStandardError(platform::pastableName(name));
}

// The folder part of a name: what comes before its last separator, "/" alone for a name in the
// root, and a drive with its colon; empty for a name in the current folder.
std::string_view folderPartOf(std::string_view name) {
  const std::size_t end = name.find_last_of(platform::folderPartEnds);
  if (end == std::string_view::npos) {
    return {};
  }
  return name.substr(0, end == 0 || name[end] == ':' ? end + 1 : end);
}

// The list's folder answered with the name of a file, as with the list itself: the file.
std::optional<std::string_view> fileGivenAsFolder(std::string_view name, platform::HostError error,
                                                  const std::optional<ListRecords>& list) {
  if (error.cause != platform::HostCause::notAFolder || !list || list->listName != name) {
    return std::nullopt;
  }
  const std::string_view folder = folderPartOf(name);
  const platform::HostName found = platform::host().resolveName(folder, list->origin);
  if (folder.empty() || !found.present || found.folder) {
    return std::nullopt;
  }
  return folder;
}

// The plain line for a person at the terminal, with what the I/O layer knows of the list.
std::string wordsAtTheTerminal(FailureCode code, IoOperation operation, std::string_view name,
                               platform::HostError error) {
  const std::string systemError =
      error.systemError != 0
          ? shownOnStandardError(platform::host().systemErrorText(error.systemError))
          : std::string();
  const std::string shownName = shownToPaste(name);
  const std::optional<ListRecords> list = recordsWrittenToList();
  const std::string shownList = list ? shownToPaste(list->listName) : std::string();
  const std::optional<std::string_view> givenFile = fileGivenAsFolder(name, error, list);
  const std::string shownGivenFile = givenFile ? shownToPaste(*givenFile) : std::string();
  const std::string_view holdingFolder = givenFile ? folderPartOf(*givenFile) : std::string_view();
  const std::string shownHoldingFolder =
      holdingFolder.empty() ? std::string() : shownToPaste(holdingFolder);
  const FailureFacts facts{
      .code = code,
      .operation = operation,
      .shownName = shownName,
      .error = error,
      .shownSystemError = systemError,
      .shownListName = list ? std::optional<std::string_view>(shownList) : std::nullopt,
      .recordsWritten = list ? list->written : 0,
      .recordsInDoubt = list && list->onTheMediumInDoubt,
      .shownFileGivenAsFolder =
          givenFile ? std::optional<std::string_view>(shownGivenFile) : std::nullopt,
      .shownHoldingFolder = shownHoldingFolder,
  };
  return failureWords(facts);
}

// A folder of the list's name typed wrong: the list's name with its folders as they are there.
std::string nearestListFoldersAtTheTerminal(FailureCode code, std::string_view name,
                                            platform::HostError error) {
  const std::optional<ListRecords> list = recordsWrittenToList();
  if (code != FailureCode::notFound || error.cause != platform::HostCause::folderNotFound ||
      !list || list->listName != name) {
    return {};
  }
  const std::optional<std::string> nearest = nearestPresentFolders(name, list->origin);
  if (!nearest) {
    return {};
  }
  return "Did you mean:    " + shownToPaste(*nearest) + std::string(lineEnd);
}

// The file to be shown typed a letter wrong: the name that is there.
std::string nameMeantAtTheTerminal(FailureCode code, IoOperation operation, std::string_view name) {
  if (code != FailureCode::notFound || operation != IoOperation::open || !fileToShow ||
      preparedName(fileToShow->name) != name) {
    return {};
  }
  const std::optional<std::string> nearest = nearestPresentName(name, fileToShow->origin);
  if (!nearest) {
    return {};
  }
  return "Did you mean: " + shownToPaste(*nearest) + std::string(lineEnd);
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

void offerNameMeantIfNotThere(std::string_view name, platform::NameOrigin origin) {
  fileToShow = FileToShow{.name = std::string(name), .origin = origin};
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
    host.write(standardError, wordsAtTheTerminal(code, operation, name, error) +
                                  nearestListFoldersAtTheTerminal(code, name, error) +
                                  nameMeantAtTheTerminal(code, operation, name));
  }
  endProgram(exitStatusFailure);
}

}  // namespace migral::io
