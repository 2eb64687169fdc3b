#include "conversion/conversion_run.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/console_input.hpp"
#include "console/console_output.hpp"
#include "console/progress_line.hpp"
#include "conversion/record_translation.hpp"
#include "conversion/run_summary.hpp"
#include "conversion/source_user_record.hpp"
#include "conversion/target_user_record.hpp"
#include "io/failure_words.hpp"
#include "io/interrupt_report.hpp"
#include "io/nearest_name.hpp"
#include "io/record_file.hpp"
#include "io/text_field.hpp"
#include "platform/name_spelling.hpp"

namespace migral::conversion {

namespace {

using namespace std::string_view_literals;

// Names show in fields of at least this width; a longer name is held and shown whole.
constexpr std::size_t nameFieldWidth = 32;

constexpr auto sourceRecordLength = static_cast<std::int32_t>(sourceSlotSize);
constexpr auto targetRecordLength = static_cast<std::int32_t>(targetRecordSize);

constexpr std::string_view userListInDirectory = "\\USERLIST.BBS"sv;
constexpr std::string_view userListHere = "USERLIST.BBS"sv;

constexpr std::string_view pasteQuotes = "\"'"sv;

// The banner is the original's dialogue, whose bytes scripts and logs expect: it names the
// version of the program reproduced and stays as it is when the package's version moves on.
constexpr std::string_view banner = " MIGRAL version 1.01"sv;

void showBannerAndAskForTheSource(io::TextField& sourceName) {
  console::writeLine({banner});
  console::writeLine({" Convert OPUS 1.1x user file to SIMPLEX 1.0x"sv});
  console::writeLine({" "sv});
  console::writeLine();
  console::writeLine({" I expect something as:  C:\\OPUS\\USER.DAT {ENTER}."sv});
  console::showPrompt("  Enter complete OPUS User filespec: "sv);
  console::readReply(sourceName);
}

void askForTheTargetDirectory(io::TextField& targetName) {
  console::writeLine({" Do NOT append \\USERLIST.BBS, I will do this for you."sv});
  console::writeLine({" I expect something as:  C:\\SIMPLEX {ENTER}."sv});
  console::showPrompt("  Enter SIMPLEX User PATHspec: "sv);
  console::readReply(targetName);
}

// A name as a shell writes it for a command (its Tab, the drag and drop of many terminals), with
// each escaping backslash taken away: one before a blank or a shell character. Any other
// backslash stays, a separator of folders as ever: opus\USER.DAT escapes nothing.
std::string withoutShellEscapes(std::string_view name) {
  std::string unescaped;
  for (std::size_t at = 0; at < name.size(); ++at) {
    const bool escape = name[at] == '\\' && at + 1 < name.size() &&
                        (name[at + 1] == io::blank ||
                         platform::shellCharacters.find(name[at + 1]) != std::string_view::npos);
    if (escape) {
      ++at;
    }
    unescaped.push_back(name[at]);
  }
  return unescaped;
}

// A name pasted from a file manager comes in quotes (Explorer's "Copy as path", the drag and drop
// of many terminals), or on POSIX escaped as a shell writes it. Only a name that is not there as
// it stands, quotes and backslashes and all, is read so, so that a name that really holds them
// still works: the first of the forms as typed, without the quotes, and without the escapes
// that is there is used. A quoted name of which no form is there loses its quotes all the same.
io::TextField pastedName(const io::TextField& reply,
                         bool (*present)(std::string_view, platform::NameOrigin)) {
  const std::string_view name = io::preparedName(reply.text());
  const bool quoted = name.size() >= 2 &&
                      pasteQuotes.find(name.front()) != std::string_view::npos &&
                      name.back() == name.front();
  const std::string unescaped = platform::shellsEscapeNames ? withoutShellEscapes(name) : "";
  const bool escaped = platform::shellsEscapeNames && unescaped != name;
  if ((!quoted && !escaped) || present(name, reply.origin())) {
    return reply;
  }
  const auto asUsed = [&reply](std::string_view used) {
    return io::TextField::atLeast(nameFieldWidth, used, reply.origin());
  };
  const std::string_view unquoted = quoted ? name.substr(1, name.size() - 2) : name;
  if (quoted && present(unquoted, reply.origin())) {
    return asUsed(unquoted);
  }
  if (escaped && present(unescaped, reply.origin())) {
    return asUsed(unescaped);
  }
  return quoted ? asUsed(unquoted) : reply;
}

// The directory is used exactly as typed: the only separator added is the one in front of the
// list's name, and a blank reply means the current directory. The name comes from where the
// directory came from.
io::TextField userListName(const io::TextField& directory) {
  if (directory.trimmedLength() == 0) {
    return io::TextField::atLeast(nameFieldWidth, userListHere, directory.origin());
  }
  std::string composed(directory.trimmed());
  composed += userListInDirectory;
  return io::TextField::atLeast(nameFieldWidth, composed, directory.origin());
}

// Each slot is translated where the read left it, straight into the record, which goes to the
// writer before its progress line. An interrupt tells how many records the list holds: records 1
// to recordNumber, once this one is written. Where an interrupt waits for the console writes, the
// user's line is written under the record's state, so that no line follows the interrupt's and
// no write of a line adds a state of its own; the loop is made for each way, so that a user costs
// no test of which. Gives the number of users converted.
template <bool lineWithItsRecord, typename RecordWriter>
std::int32_t convertUsers(io::RecordFile& source, RecordWriter& writeListRecord) {
  TranslatedRecord record;
  console::ProgressLines progress;
  for (std::int32_t recordNumber = 1;; ++recordNumber) {
    const std::span<const char> slot =
        io::readRecordInOrder(source, recordNumber, sourcePrefixSize);
    if (slot.empty()) {
      return recordNumber - 1;
    }
    const auto prefix = slot.first<sourcePrefixSize>();
    record.translate(prefix);
    io::beginListRecord();
    writeListRecord(recordNumber, record.bytes());
    if constexpr (!lineWithItsRecord) {
      io::endListRecord(recordNumber);
    }
    progress.show(recordNumber,
                  prefix.subspan<sourceLayout::userNameOffset, sourceLayout::userNameWidth>(),
                  record.level());
    if constexpr (lineWithItsRecord) {
      io::endListRecord(recordNumber);
    }
    // No record number is left for a user past this one.
    if (recordNumber == io::lastRecordNumber) {
      SourceRecordBytes pastTheLast{};
      io::refuseRecordPastTheLastNumber(source, pastTheLast);
      return recordNumber;
    }
  }
}

template <typename RecordWriter>
std::int32_t convertEveryUser(io::RecordFile& source, RecordWriter writeListRecord) {
  if (io::interruptsWaitForConsoleWrites()) {
    return convertUsers<true>(source, writeListRecord);
  }
  return convertUsers<false>(source, writeListRecord);
}

// A source that the system could not look for (a folder on its way that may not be searched, a
// failing medium) may be there all the same: the line says why it was not found.
bool showLookupFailure(const io::TextField& sourceName) {
  const platform::HostError failure = io::lookupFailure(sourceName.text(), sourceName.origin());
  if (failure.cause == platform::HostCause::none) {
    return false;
  }
  std::string cause = " It may be there: the system could not look for it, because ";
  cause += io::lookupFailureWords(failure.cause);
  if (failure.systemError == 0) {
    cause += '.';
    console::writeLine({std::string_view(cause)});
    return true;
  }
  cause += " (";
  const std::string systemError = platform::host().systemErrorText(failure.systemError);
  console::writeLine({std::string_view(cause), console::LineItem::typedText(systemError), ")."sv});
  return true;
}

// On a terminal, the source not found gets a line more: why the system could not look for it,
// or else the name that is there for a name typed a letter or two wrong.
void showWhatWasMeant(const io::TextField& sourceName) {
  if (!console::outputOnTerminal() || showLookupFailure(sourceName)) {
    return;
  }
  if (const auto nearest = io::nearestPresentName(sourceName.text(), sourceName.origin())) {
    console::writeLine({" Did you mean:    "sv, console::LineItem::pastableName(*nearest)});
  }
}

// On a terminal, the last line says what the list holds now.
void showSummary(const io::TextField& targetName, const ListAtTheEnd& list) {
  if (!console::outputOnTerminal()) {
    return;
  }
  const RunSummary summary = runSummary(list);
  console::writeLine({std::string_view(summary.beforeName),
                      console::LineItem::pastableName(io::preparedName(targetName.text())),
                      std::string_view(summary.afterName)});
}

// On a terminal, the line after "Creating SIMPLEX:" names the backup of the list.
void showBackup(const std::string& backupName) {
  if (console::outputOnTerminal()) {
    console::writeLine(
        {" Copied the old list to "sv, console::LineItem::pastableName(backupName), " first."sv});
  }
}

// The dry run's last line, on every standard output: it has no bytes of the original's to keep,
// and a script may want to read what a run would do.
void showDryRunSummary(const io::TextField& targetName, const ListAtTheEnd& list,
                       const std::optional<std::string>& backupName) {
  const RunSummary summary = dryRunSummary(list, backupName.has_value());
  const console::LineItem listName =
      console::LineItem::pastableName(io::preparedName(targetName.text()));
  if (backupName) {
    console::writeLine(
        {std::string_view(summary.beforeName), listName, std::string_view(summary.afterName),
         console::LineItem::pastableName(*backupName), std::string_view(summary.afterBackupName)});
  } else {
    console::writeLine(
        {std::string_view(summary.beforeName), listName, std::string_view(summary.afterName)});
  }
}

// What a run would do, with every failure it would meet before its first record: the list is
// looked at and never written, and the interrupt line says that no file was changed.
RunOutcome rehearseConversion(io::RecordFile& source, const io::TextField& targetName,
                              const io::BackupRequest& backup) {
  io::RecordFile& target = io::openRecordFile(targetName.text(), targetRecordLength,
                                              io::RecordFileUse::dryRun, targetName.origin());
  const std::int32_t records = io::recordsAtTheOpen(source, sourcePrefixSize);
  const std::optional<std::string> backupName = io::rehearseBackUpList(target, backup, records);
  io::rehearseReservation(target, records);
  ListAtTheEnd list{
      .created = target.created, .lengthBefore = target.length, .recordLength = targetRecordLength};
  list.usersConverted =
      convertEveryUser(source, [&target](std::int32_t recordNumber, const TargetRecordBytes&) {
        if (recordNumber == 1) {
          io::rehearseRecordWrite(target);
        }
      });
  io::closeRecordFile(source);
  io::closeRecordFile(target);
  showDryRunSummary(targetName, list, backupName);
  return RunOutcome::converted;
}

}  // namespace

RunOutcome runConversion(const RunRequest& request) {
  io::TextField sourceName(nameFieldWidth);
  io::TextField targetName(nameFieldWidth);

  showBannerAndAskForTheSource(sourceName);
  askForTheTargetDirectory(targetName);
  console::writeLine();

  sourceName = pastedName(sourceName, io::fileExists);
  if (!io::fileExists(sourceName.text(), sourceName.origin())) {
    console::writeLine({" I couldn't find: "sv, console::LineItem::typedText(sourceName)});
    console::writeLine({" Run me again and get it right this time!"sv});
    showWhatWasMeant(sourceName);
    return RunOutcome::sourceNotFound;
  }

  targetName = userListName(pastedName(targetName, io::folderExists));
  console::writeLine({" Processing  OPUS: "sv, console::LineItem::typedText(sourceName)});
  console::writeLine({" Creating SIMPLEX: "sv, console::LineItem::typedText(targetName)});

  io::RecordFile& source = io::openRecordFile(sourceName.text(), sourceRecordLength,
                                              io::RecordFileUse::reading, sourceName.origin());
  if (request.dryRun) {
    return rehearseConversion(source, targetName, request.backup);
  }
  io::reportRecordsWrittenTo(targetName.text(), targetName.origin());
  io::RecordFile& target = io::openRecordFile(targetName.text(), targetRecordLength,
                                              io::RecordFileUse::updating, targetName.origin());
  const std::int32_t records = io::recordsAtTheOpen(source, sourcePrefixSize);
  if (const std::optional<std::string> backupName =
          io::backUpList(target, request.backup, records)) {
    showBackup(*backupName);
  }
  // A medium too small for the whole list is found before the first record, which leaves the
  // list as it was rather than part new and part old.
  io::reserveRecords(target, records);
  ListAtTheEnd list{
      .created = target.created, .lengthBefore = target.length, .recordLength = targetRecordLength};
  list.usersConverted = convertEveryUser(
      source, [&target](std::int32_t recordNumber, const TargetRecordBytes& bytes) {
        io::writeRecord(target, recordNumber, bytes);
      });
  io::closeRecordFile(source);
  list.onTheMediumUnconfirmed = !io::closeRecordFile(target);
  showSummary(targetName, list);
  return RunOutcome::converted;
}

}  // namespace migral::conversion
