#pragma once

// The console's output side. Every line goes out as an output record whose first character is
// a line-control blank that is never shown. The line end is not written behind a line's text
// but in front of the next record, before a reply, or when the program ends, so a line stays
// open until something else happens and a prompt keeps the operator's reply on its line.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/text_field.hpp"
#include "platform/host.hpp"

namespace migral::console {

// What ends a line, written in front of the next record.
inline constexpr std::string_view lineEnd = "\r\n";

// Integers stand right-aligned in fields of this many columns. The widest 32-bit value,
// -2147483648, fills one exactly, so integers always line up.
inline constexpr std::size_t numberColumns = 11;
using NumberField = std::array<char, numberColumns>;

// The integer as a line shows it: its decimal digits, "-" directly in front of a negative one,
// blanks in front of them.
constexpr NumberField numberField(std::int32_t number) {
  NumberField field{};
  field.fill(io::blank);
  const bool negative = number < 0;
  // The magnitude in 64 bits, where that of -2147483648 fits too.
  auto magnitude = static_cast<std::uint64_t>(negative ? -std::int64_t{number} : number);
  std::size_t at = field.size();
  do {
    field.at(--at) = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) {
    field.at(--at) = '-';
  }
  return field;
}

// Where a text of an output line comes from, which decides how a terminal is to show it.
enum class TextKind : std::uint8_t {
  own,    // the program's own text: shown as it is
  dos,    // a name from the user file, in the DOS screen's characters
  typed,  // a name the operator typed, in the terminal's own encoding
  // A file's name in a line for a person, which is to paste back into a shell as it is shown
  // (terminal_display.hpp): in the terminal's own encoding, as a typed name.
  pastable,
};

// An item of an output line: an integer (right-aligned in 11 columns) or a text shown whole.
// Files and pipes get every byte of a text as it is; a terminal gets names as
// terminal_display.hpp shows them. A text item refers to its characters; it lives for one
// output call.
class LineItem {
 public:
  LineItem(std::int32_t number);
  // The program's own texts.
  LineItem(std::string_view text);
  // Literals come as character arrays, which reach the text item only through this one.
  LineItem(const char* text);

  // Names: from the user file, and typed by the operator (or composed from what was typed).
  static LineItem dosText(std::string_view text);
  static LineItem typedText(const io::TextField& field);
  static LineItem typedText(std::string_view text);
  // A file the line tells a person of, named to be pasted back: the lines that only a terminal
  // gets name their files so.
  static LineItem pastableName(std::string_view name);

  // The terminal's encoding when standard output is a terminal, none otherwise.
  void appendTo(std::string& record, std::optional<platform::TerminalEncoding> terminal) const;

 private:
  LineItem(std::string_view text, TextKind kind);

  std::optional<std::int32_t> number_;
  std::string_view text_;
  TextKind kind_ = TextKind::own;
};

// Standard output as the program's one console output channel, with the line state that prompts
// and replies share with it.
class ConsoleOutput {
 public:
  // A channel over the current host with no line open. Input and output share the line state
  // only when both standard handles are character devices: only then does the operator's echoed
  // Enter end the line on the screen. Whether standard output is a terminal, and how it shows
  // bytes, is decided here too.
  ConsoleOutput();

  // Lays the items out into one record behind the line-control blank and puts it.
  void writeLine(std::initializer_list<LineItem> items = {});
  // Writes one record: its first character is the line-control character.
  void putRecord(std::string_view record);
  // Puts the record as putRecord does, but for its text, which is given back for whoever shows
  // it next: a line editor shows a prompt itself, so that it can draw it again.
  std::string_view beginRecord(std::string_view record);
  // The next record continues the current line (a prompt waits for its reply there).
  void setContinueLine() { continueLine_ = true; }
  // Whether a person reads standard output at a terminal: lines meant only for people go there,
  // and never into files or pipes, whose bytes scripts rely on.
  bool onTerminal() const { return terminal_.has_value(); }
  // Whether the next record begins behind the CR LF that ends the open line: putRecord then
  // writes that CR LF, then the record without its line-control character.
  bool nextRecordEndsALine() const { return lineOpen_ && !continueLine_; }

  void beforeReply();
  void afterReply();
  // Ends a line that is still open; the last use of the channel.
  void finish();

 private:
  void writeText(std::string_view text);
  void writeLineEnd();

  bool sharedConsole_;
  std::optional<platform::TerminalEncoding> terminal_;
  bool lineOpen_ = false;
  bool continueLine_ = false;
  // Every line is built here; its capacity stays, so lines after the first allocate nothing.
  std::string record_;
};

// The program's channel; set up by setUpConsole, or on its first use.
ConsoleOutput& programConsoleOutput();

// An output line on the program's channel; no items give an empty line.
void writeLine(std::initializer_list<LineItem> items = {});

// Whether the program's standard output is a terminal (ConsoleOutput::onTerminal).
bool outputOnTerminal();

// Sets up the program's console channels afresh over the current host: sharedConsole,
// inputIsDevice and the terminal's display are decided here from the standard handles, once for
// the run. The given replies are the dialogue's first ones, in the place of input.
void setUpConsole(std::span<const std::string_view> givenReplies = {});

// The console's half of the I/O end step: ends the open output line, and leaves the terminal as
// the program found it.
void finishConsole();

// Writes text to standard output as a console line is written: a full device or a refused write
// ends the program with its report; any other shortfall is ignored.
void writeToStandardOutput(std::string_view text);

// As writeToStandardOutput, for output that is of no use once nobody reads it: false, with the
// text lost, when the reader has gone (a pipe whose reader has ended, a pager that was quit),
// where writeToStandardOutput goes on as after any console output lost.
bool writeToStandardOutputWhileRead(std::string_view text);

// Writes text to standard error, whole lines that a person is to read beside the output: a write
// that fails loses only them, and the program goes on.
void writeToStandardError(std::string_view text);

// A line end and a line's text went out in one write, which stopped short with the result given:
// goes on from there as a line end in a write of its own and then the text would have. While the
// line end is not whole, the rest of it goes in a write of its own, whose failure is ignored as
// every line end's is, then the whole text; once it is whole, what the text lacks is judged as
// for a text.
void continueLineEndAndText(std::string_view text, platform::Transfer put);

}  // namespace migral::console
