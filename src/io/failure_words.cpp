#include "io/failure_words.hpp"

#include <algorithm>
#include <array>

namespace migral::io {

namespace {

using platform::HostCause;

// What the failed operation was about: a record file, or the console (standard input or
// output, shown as "CON").
enum class Subject : std::uint8_t { any, recordFile, console };

// Whether the host's own words for its error go into the line. They help where the cause is one
// the operator may look up or report; they only confuse where the program knows better what
// happened than the host's error says (EWOULDBLOCK for a list that another run holds).
enum class SystemError : std::uint8_t { left, named };

struct CauseWords {
  std::optional<HostCause> cause;   // none here: any cause
  std::optional<FailureCode> code;  // none here: any code
  Subject subject;
  SystemError systemError;
  std::string_view words;  // the cause, as it follows "because"
};

using enum SystemError;
constexpr std::nullopt_t anyCause = std::nullopt;
constexpr std::nullopt_t anyCode = std::nullopt;

// Read from the top: the first row that fits the failure gives its cause. The host's cause comes
// first, as it is the finest; a failure that no host call gave, or whose call gave no cause, is
// told by its code.
constexpr auto causeWords = std::to_array<CauseWords>({
    {HostCause::notFound, anyCode, Subject::any, named, "it is not there"},
    {HostCause::folderNotFound, anyCode, Subject::any, named,
     "a folder in its name does not exist"},
    {HostCause::notAFolder, anyCode, Subject::any, named,
     "a name in it that should be a folder is a file"},
    {HostCause::linkLeadsNowhere, anyCode, Subject::any, left,
     "it is a symbolic link to a file that is not there"},
    {HostCause::linkLoop, anyCode, Subject::any, named,
     "symbolic links in its name lead round in a loop"},
    {HostCause::otherUsersLink, anyCode, Subject::any, left,
     "it is, or leads through, a symbolic link of another user: only your own links and root's "
     "are followed"},
    {HostCause::isFolder, anyCode, Subject::any, left, "it is a folder, not a file"},
    {HostCause::readOnlyFile, anyCode, Subject::any, left, "the file is read-only"},
    {HostCause::readOnlyMedium, anyCode, Subject::any, named, "the medium it is on is read-only"},
    {HostCause::noPermission, anyCode, Subject::any, named, "you have no permission for it"},
    {HostCause::fileBusy, anyCode, Subject::any, named,
     "the system runs it as a program and lets nobody write it"},
    {HostCause::badHandle, anyCode, Subject::console, named,
     "standard output is open for reading only"},
    {HostCause::badHandle, anyCode, Subject::any, named, "it was opened for reading only"},
    {HostCause::exists, anyCode, Subject::any, left,
     "a file of that name appeared while it was being created"},
    {HostCause::noHandle, anyCode, Subject::any, named,
     "no file handle is free: too many files are open"},
    {HostCause::nameTooLong, anyCode, Subject::any, named,
     "the name, or a part of it, is longer than the system takes"},
    {HostCause::invalidName, anyCode, Subject::any, named,
     "the system cannot take the name (a zero byte, or characters it refuses)"},
    {HostCause::invalidRequest, anyCode, Subject::any, named,
     "the system did not take the request"},
    {HostCause::mediumFull, anyCode, Subject::any, named, "the medium is full"},
    {HostCause::quotaExceeded, anyCode, Subject::any, named,
     "your share of the medium, the disk quota, is used up"},
    {HostCause::fileTooLarge, anyCode, Subject::any, named,
     "the file would grow larger than the system allows"},
    {HostCause::noMemory, anyCode, Subject::any, named, "the system had no memory for it"},
    {HostCause::notAFile, anyCode, Subject::any, left,
     "it is a device, a FIFO or a socket, not a file that holds records"},
    {HostCause::noEnd, anyCode, Subject::any, left,
     "its length is 0 but it reads on without an end, as the files of /proc do, so it holds no "
     "records"},
    {HostCause::heldByAnotherRun, anyCode, Subject::any, left,
     "another run of migral, or another program, is writing it"},
    {HostCause::notSupported, anyCode, Subject::any, named,
     "the file system it is on does not offer what was asked of it"},
    {HostCause::ioError, anyCode, Subject::any, named, "the medium or the device failed"},
    {HostCause::readerGone, anyCode, Subject::any, named, "nobody reads the pipe any more"},
    {HostCause::other, anyCode, Subject::any, named, "the system reported an error"},

    {anyCause, FailureCode::deviceName, Subject::any, left,
     "CON, PRN, AUX, NUL, COM1 and LPT1 name devices, never files, whatever their extension"},
    {anyCause, FailureCode::nameAlreadyOpen, Subject::any, left,
     "the program has that file open already, as the OPUS file or as the file its output goes "
     "to"},
    {anyCause, FailureCode::lineTooLong, Subject::any, left,
     "it is too long: no answer may pass 4096 characters, and a line typed at a terminal "
     "without the line editor must fit the console's 132 bytes, its Enter included"},
    {anyCause, FailureCode::endOfInput, Subject::any, left,
     "the input ended before an answer was given"},
    {anyCause, FailureCode::noRoom, Subject::any, left, "the medium is full"},
    {anyCause, FailureCode::readError, Subject::any, left,
     "it holds a user past record number 2147483647, the last a list can number"},
    {anyCause, FailureCode::tooManyOpenFiles, Subject::any, left,
     "20 record files are open already"},
    {anyCause, FailureCode::recordLengthOutOfRange, Subject::any, left,
     "its record length is outside 1 to 65530"},
    {anyCause, FailureCode::recordNumberBelowOne, Subject::any, left,
     "the record number is below 1"},
    {anyCause, FailureCode::noMemory, Subject::any, left, "there was no memory for it"},
    {anyCause, anyCode, Subject::any, left, "of a failure the system did not explain"},
});

const CauseWords& wordsFor(const FailureFacts& facts, Subject subject) {
  const auto fits = [&](const CauseWords& row) {
    return (!row.cause || row.cause == facts.error.cause) &&
           (!row.code || row.code == facts.code) &&
           (row.subject == Subject::any || row.subject == subject);
  };
  // The last row fits every failure.
  return *std::find_if(causeWords.begin(), causeWords.end(), fits);
}

Subject subjectOf(const FailureFacts& facts) {
  return facts.operation != IoOperation::open && facts.shownName == consoleName
             ? Subject::console
             : Subject::recordFile;
}

void appendWhatFailed(std::string& line, const FailureFacts& facts, Subject subject) {
  if (subject == Subject::console) {
    line += facts.operation == IoOperation::read ? "read your answer" : "write to standard output";
    return;
  }
  switch (facts.operation) {
    case IoOperation::open:
      line += "open ";
      break;
    case IoOperation::read:
      line += "read ";
      break;
    case IoOperation::write:
      line += "write ";
      break;
  }
  line += facts.shownName;
}

// Every record of the run was handed to the host before its progress line, and a record that
// did not fit whole was taken back: the list holds records 1 to the count and nothing else new,
// and the OPUS file is only ever read.
void appendWhatIsLeft(std::string& line, const FailureFacts& facts) {
  if (!facts.shownListName) {
    line += "no file was changed";
    return;
  }
  const std::string_view list = *facts.shownListName;
  if (facts.recordsWritten == 0) {
    line += "no record was written to ";
    line += list;
    line += ", and no file was changed";
    return;
  }
  line += facts.recordsWritten == 1 ? "record 1"
                                    : "records 1 to " + std::to_string(facts.recordsWritten);
  if (facts.recordsInDoubt) {
    // Handed to the system, which did not say they are on the medium: any of them may be lost.
    line += facts.recordsWritten == 1 ? " was" : " were";
    line += " handed to the system for ";
    line += list;
    line += ", but the medium may not hold ";
    line += facts.recordsWritten == 1 ? "it" : "them";
    line += "; convert again once the cause is mended";
    return;
  }
  line += facts.recordsWritten == 1 ? " was written to " : " were written to ";
  line += list;
  line += ", and no other byte of it or of the OPUS file changed";
}

// The answer that was meant, where the list's folder was answered with the list itself.
void appendFolderToGive(std::string& line, const FailureFacts& facts) {
  if (facts.shownHoldingFolder.empty()) {
    line +=
        "; give an empty answer as the SIMPLEX directory, for the current folder holds the file";
    return;
  }
  line += "; give the folder that holds the file, ";
  line += facts.shownHoldingFolder;
  line += ", as the SIMPLEX directory";
}

}  // namespace

std::string failureWords(const FailureFacts& facts) {
  const Subject subject = subjectOf(facts);
  const CauseWords& cause = wordsFor(facts, subject);
  const bool fileGivenAsFolder =
      facts.shownFileGivenAsFolder && facts.error.cause == HostCause::notAFolder;
  std::string line = "migral: could not ";
  appendWhatFailed(line, facts, subject);
  line += ", because ";
  if (fileGivenAsFolder) {
    line += *facts.shownFileGivenAsFolder;
    line += " is a file, not a folder";
  } else {
    line += cause.words;
  }
  // By number: a program linked statically has no name service to look a user's name up in.
  if (facts.error.cause == HostCause::otherUsersLink) {
    line += " (the link belongs to user " + std::to_string(facts.error.linkOwner) + ")";
  }
  if (cause.systemError == named && facts.error.systemError != 0 &&
      !facts.shownSystemError.empty()) {
    line += " (";
    line += facts.shownSystemError;
    line += ")";
  }
  line += "; ";
  appendWhatIsLeft(line, facts);
  if (fileGivenAsFolder) {
    appendFolderToGive(line, facts);
  }
  line += ".\r\n";
  return line;
}

// A look that the system refused for want of permission was refused by a folder on the way: the
// name itself is not read to be looked up.
std::string_view lookupFailureWords(platform::HostCause cause) {
  if (cause == HostCause::noPermission) {
    return "a folder on its way may not be searched";
  }
  return wordsFor({.error = {.cause = cause}}, Subject::recordFile).words;
}

}  // namespace migral::io
