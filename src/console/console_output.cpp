/*
 * Turns output lines into records, keeps track of whether a line is still open, and sends the
 * bytes to the standard handles. A record goes through beginRecord, which first settles what
 * becomes of the line before it; its text then goes out through writeToStandardOutput, where
 * checkText judges the result. The flags lineOpen_ and continueLine_ carry the state from one
 * record to the next, and beforeReply and afterReply adjust them around a reply.
 */
#include "console/console_output.hpp"

#include "console/console_input.hpp"
#include "io/failure_map.hpp"
#include "io/failure_report.hpp"
#include "io/interrupt_report.hpp"
#include "platform/host.hpp"
#include "platform/terminal_display.hpp"

namespace migral::console {

namespace {

// The longest record the program's own lines make: the line-control blank and 79 columns.
constexpr std::size_t usualRecordLength = 80;

std::optional<ConsoleOutput> programOutput;

platform::HostHandle standardOutput() {
  return platform::host().standardHandle(platform::StandardStream::output);
}

// The field has a fixed width, so 42 is added as nine blanks and two digits.
void appendNumber(std::string& record, std::int32_t number) {
  const NumberField field = numberField(number);
  record.append(field.data(), field.size());
}

// A line end that does not get through changes nothing the program could act on.
void checkLineEnd(std::string_view sent, platform::Transfer put) {
  if (put.bytes < sent.size()) {
    io::failIoFor(io::IoOperation::write, io::Channel::consoleLineEnd, io::consoleName,
                  put.error());
  }
}

void checkText(std::string_view text, platform::Transfer put) {
  // Part of the text went out, and the host gave no cause for the rest: a shortfall, which
  // loses console output only.
  if (put.bytes == text.size() || (put.bytes > 0 && put.cause == platform::HostCause::none)) {
    // Of a ten-byte text, four bytes sent with no cause pass here; none sent, or four with a
    // cause, go on to failIoFor. An empty text passes, since 0 equals its size.
    return;
  }
  io::failIoFor(io::IoOperation::write, io::Channel::consoleText, io::consoleName, put.error());
}

}  // namespace

LineItem::LineItem(std::int32_t number) : number_(number) {}

LineItem::LineItem(std::string_view text) : text_(text) {}

LineItem::LineItem(const char* text) : text_(text) {}

LineItem::LineItem(std::string_view text, TextKind kind) : text_(text), kind_(kind) {}

LineItem LineItem::dosText(std::string_view text) {
  return {text, TextKind::dos};
}

LineItem LineItem::typedText(const io::TextField& field) {
  return typedText(field.text());
}

LineItem LineItem::typedText(std::string_view text) {
  return {text, TextKind::typed};
}

LineItem LineItem::pastableName(std::string_view name) {
  return {name, TextKind::pastable};
}

void LineItem::appendTo(std::string& record,
                        std::optional<platform::TerminalEncoding> terminal) const {
  if (number_) {
    appendNumber(record, *number_);
  } else if (kind_ == TextKind::pastable) {
    // Tested before the case without a terminal, so a file or a pipe gets the pastable form too,
    // not the raw text.
    const std::string pasted = platform::pastableName(text_);
    if (terminal) {
      platform::appendTypedText(record, pasted, *terminal);
    } else {
      record += pasted;
    }
  } else if (!terminal || kind_ == TextKind::own) {
    record.append(text_);
  } else if (kind_ == TextKind::dos) {
    platform::appendDosText(record, text_, *terminal);
  } else {
    platform::appendTypedText(record, text_, *terminal);
  }
}

ConsoleOutput::ConsoleOutput() {
  platform::Host& host = platform::host();
  sharedConsole_ = host.isCharacterDevice(host.standardHandle(platform::StandardStream::input)) &&
                   host.isCharacterDevice(standardOutput());
  terminal_ = host.standardTerminals().output;
  record_.reserve(usualRecordLength);
}

void ConsoleOutput::writeLine(std::initializer_list<LineItem> items) {
  // Assigning restarts the record but keeps its capacity. With no items the record is this blank
  // alone, so its text is empty and at most a line end goes out.
  record_.assign(1, io::blank);
  for (const LineItem& item : items) {
    item.appendTo(record_, terminal_);
  }
  putRecord(record_);
}

void ConsoleOutput::putRecord(std::string_view record) {
  writeText(beginRecord(record));
}

// The result is a view into the caller's record and lives no longer than that. With "one" open,
// the record " two" sends CR LF and gives "two"; behind a prompt it sends nothing and gives "
// two".
std::string_view ConsoleOutput::beginRecord(std::string_view record) {
  if (continueLine_) {
    // Behind a prompt whose reply did not end the line: the line-control blank is shown too.
    continueLine_ = false;
    lineOpen_ = true;
    return record;
  }
  if (lineOpen_) {
    writeLineEnd();
  }
  lineOpen_ = true;
  // An empty record has no control character to drop, and substr(1) on it would throw.
  return record.substr(record.empty() ? 0 : 1);
}

void ConsoleOutput::beforeReply() {
  if (sharedConsole_ && lineOpen_) {
    // Behind an ordinary line the reply starts on a line of its own; behind a prompt it stays on
    // the prompt's line. Without a shared console both flags are left alone, so the next record
    // continues the prompt's line.
    if (!continueLine_) {
      writeLineEnd();
    }
    continueLine_ = false;
  }
}

void ConsoleOutput::afterReply() {
  // The reply was typed and echoed on this screen, and its Enter already ended the line.
  if (sharedConsole_) {
    lineOpen_ = false;
  }
}

void ConsoleOutput::finish() {
  if (lineOpen_) {
    writeLineEnd();
    // Cleared so that a second call writes no second line end.
    lineOpen_ = false;
  }
}

void ConsoleOutput::writeText(std::string_view text) {
  if (!text.empty()) {
    writeToStandardOutput(text);
  }
}

void ConsoleOutput::writeLineEnd() {
  const bool held = io::beginConsoleWrite();
  checkLineEnd(lineEnd, platform::host().write(standardOutput(), lineEnd));
  io::endConsoleWrite(held);
}

void writeToStandardOutput(std::string_view text) {
  // The value given here goes back to endConsoleWrite only after checkText has judged the write,
  // so a failure met there is handled between the two calls.
  const bool held = io::beginConsoleWrite();
  checkText(text, platform::host().write(standardOutput(), text));
  io::endConsoleWrite(held);
}

bool writeToStandardOutputWhileRead(std::string_view text) {
  const bool held = io::beginConsoleWrite();
  const platform::Transfer put = platform::host().write(standardOutput(), text);
  // Sorted out before checkText, which would pass this cause on to failIoFor. Both outcomes still
  // reach endConsoleWrite.
  const bool read = put.cause != platform::HostCause::readerGone;
  if (read) {
    checkText(text, put);
  }
  io::endConsoleWrite(held);
  return read;
}

void writeToStandardError(std::string_view text) {
  platform::Host& host = platform::host();
  const bool held = io::beginConsoleWrite();
  host.write(host.standardHandle(platform::StandardStream::error), text);
  io::endConsoleWrite(held);
}

void continueLineEndAndText(std::string_view text, platform::Transfer put) {
  if (put.bytes < lineEnd.size()) {
    // With one byte out, the rest is the LF alone, and no byte of the text has gone yet.
    const std::string_view rest = lineEnd.substr(put.bytes);
    checkLineEnd(rest, platform::host().write(standardOutput(), rest));
    writeToStandardOutput(text);
    return;
  }
  // The count covers both parts, so the line end's two bytes come off: four bytes out with the
  // text "abc" means two of its three were sent.
  const platform::Transfer textPut{
      .bytes = put.bytes - lineEnd.size(), .cause = put.cause, .systemError = put.systemError};
  checkText(text, textPut);
}

ConsoleOutput& programConsoleOutput() {
  if (!programOutput) {
    // The constructor asks the current host about its handles, so the host must be in place before
    // the first use.
    programOutput.emplace();
  }
  return *programOutput;
}

void writeLine(std::initializer_list<LineItem> items) {
  programConsoleOutput().writeLine(items);
}

bool outputOnTerminal() {
  return programConsoleOutput().onTerminal();
}

void setUpConsole(std::span<const std::string_view> givenReplies) {
  // Comes first because the input channel takes its reference from programConsoleOutput.
  programOutput.emplace();
  setUpConsoleInput(givenReplies);
}

void finishConsole() {
  // First the modes, in which the line end is written as it is.
  platform::host().restoreTerminalModes();
  // Where no channel was set up, this makes one with no line open, and nothing is written.
  programConsoleOutput().finish();
}

}  // namespace migral::console
