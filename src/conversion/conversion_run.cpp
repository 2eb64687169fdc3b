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
#include "io/interrupt_report.hpp"
#include "io/nearest_name.hpp"
#include "io/record_file.hpp"
#include "io/text_field.hpp"
#include "version.hpp"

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

void showBannerAndAskForTheSource(io::TextField& sourceName) {
  console::writeLine({" MIGRAL version "sv, programVersion});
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

// A name pasted from a file manager comes in quotes (Explorer's "Copy as path", the drag and drop
// of many terminals). Only a name that is not there as it stands, quotes and all, loses them,
// so that a name that really holds them still works.
io::TextField pastedName(const io::TextField& reply,
                         bool (*present)(std::string_view, platform::NameOrigin)) {
  const std::string_view name = io::preparedName(reply.text());
  const bool quoted = name.size() >= 2 &&
                      pasteQuotes.find(name.front()) != std::string_view::npos &&
                      name.back() == name.front();
  if (!quoted || present(name, reply.origin())) {
    return reply;
  }
  return io::TextField::atLeast(nameFieldWidth, name.substr(1, name.size() - 2), reply.origin());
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
// writer before its progress line. Gives the number of users converted.
template <typename RecordWriter>
std::int32_t convertEveryUser(io::RecordFile& source, RecordWriter writeListRecord) {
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
    writeListRecord(recordNumber, record.bytes());
    progress.show(recordNumber,
                  prefix.subspan<sourceLayout::userNameOffset, sourceLayout::userNameWidth>(),
                  record.level());
    // No record number is left for a user past this one.
    if (recordNumber == io::lastRecordNumber) {
      SourceRecordBytes pastTheLast{};
      io::refuseRecordPastTheLastNumber(source, pastTheLast);
      return recordNumber;
    }
  }
}

// On a terminal, a name typed a letter or two wrong gets the name that is there.
void showNearestName(const io::TextField& sourceName) {
  if (!console::outputOnTerminal()) {
    return;
  }
  if (const auto nearest = io::nearestPresentName(sourceName.text())) {
    console::writeLine({" Did you mean:    "sv, console::LineItem::typedText(io::TextField::atLeast(
                                                    nameFieldWidth, *nearest))});
  }
}

// On a terminal, the last line says what the list holds now.
void showSummary(const io::TextField& targetName, const ListAtTheEnd& list) {
  if (!console::outputOnTerminal()) {
    return;
  }
  const RunSummary summary = runSummary(list);
  console::writeLine({std::string_view(summary.beforeName),
                      console::LineItem::typedText(io::preparedName(targetName.text())),
                      std::string_view(summary.afterName)});
}

// On a terminal, the line after "Creating SIMPLEX:" names the backup of the list.
void showBackup(const std::string& backupName) {
  if (console::outputOnTerminal()) {
    console::writeLine(
        {" Copied the old list to "sv, console::LineItem::typedText(backupName), " first."sv});
  }
}

// The dry run's last line, on every standard output: it has no bytes of the original's to keep,
// and a script may want to read what a run would do.
void showDryRunSummary(const io::TextField& targetName, const ListAtTheEnd& list,
                       const std::optional<std::string>& backupName) {
  const RunSummary summary = dryRunSummary(list, backupName.has_value());
  const console::LineItem listName =
      console::LineItem::typedText(io::preparedName(targetName.text()));
  if (backupName) {
    console::writeLine(
        {std::string_view(summary.beforeName), listName, std::string_view(summary.afterName),
         console::LineItem::typedText(*backupName), std::string_view(summary.afterBackupName)});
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
    showNearestName(sourceName);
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
  io::reportRecordsWrittenTo(targetName.text());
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
  // An interrupt tells how many records the list holds: records 1 to recordNumber, once this one
  // is written.
  convertEveryUser(source, [&target](std::int32_t recordNumber, const TargetRecordBytes& bytes) {
    io::beginListRecord();
    io::writeRecord(target, recordNumber, bytes);
    io::endListRecord(recordNumber);
  });
  io::closeRecordFile(source);
  list.onTheMediumUnconfirmed = !io::closeRecordFile(target);
  list.usersConverted = io::recordsWrittenToList().value_or(io::ListRecords{}).written;
  showSummary(targetName, list);
  return RunOutcome::converted;
}

}  // namespace migral::conversion
