#include "conversion/conversion_run.hpp"

#include <cstdint>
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

// Each slot is translated where the read left it, straight into the record. An interrupt tells
// how many records the list holds: records 1 to recordNumber, once this one is written. Where an
// interrupt waits for the console writes, the user's line is written under the record's state,
// so that no line follows the interrupt's and no write of a line adds a state of its own; the
// loop is made for each way, so that a user costs no test of which.
template <bool lineWithItsRecord>
void convertUsers(io::RecordFile& source, io::RecordFile& target) {
  TranslatedRecord record;
  console::ProgressLines progress;
  for (std::int32_t recordNumber = 1;; ++recordNumber) {
    const std::span<const char> slot =
        io::readRecordInOrder(source, recordNumber, sourcePrefixSize);
    if (slot.empty()) {
      return;
    }
    const auto prefix = slot.first<sourcePrefixSize>();
    record.translate(prefix);
    io::beginListRecord();
    io::writeRecord(target, recordNumber, record.bytes());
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
      return;
    }
  }
}

void convertEveryUser(io::RecordFile& source, io::RecordFile& target) {
  if (io::interruptsWaitForConsoleWrites()) {
    convertUsers<true>(source, target);
  } else {
    convertUsers<false>(source, target);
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

}  // namespace

RunOutcome runConversion() {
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
  io::reportRecordsWrittenTo(targetName.text());
  io::RecordFile& target = io::openRecordFile(targetName.text(), targetRecordLength,
                                              io::RecordFileUse::updating, targetName.origin());
  // A medium too small for the whole list is found before the first record, which leaves the
  // list as it was rather than part new and part old.
  io::reserveRecords(target, io::recordsAtTheOpen(source, sourcePrefixSize));
  ListAtTheEnd list{
      .created = target.created, .lengthBefore = target.length, .recordLength = targetRecordLength};
  convertEveryUser(source, target);
  io::closeRecordFile(source);
  io::closeRecordFile(target);
  list.usersConverted = io::recordsWrittenToList().value_or(io::ListRecords{}).written;
  showSummary(targetName, list);
  return RunOutcome::converted;
}

}  // namespace migral::conversion
