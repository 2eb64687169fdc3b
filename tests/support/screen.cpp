/*
 * Plays the bytes sent to an 80-column terminal onto a grid of cells and gives the text that is
 * left on it. Plain characters go through put, sequences that begin with ESC through escape, which
 * returns the bytes after them. Sequences it does not handle are collected in unknown_ instead of
 * drawn. All bytes must come in one feed, since a sequence cut short at the end is not continued
 * by the next.
 */
#include "support/screen.hpp"

#include <algorithm>
#include <cstdlib>

namespace migral::testing {

namespace {

// A cell holds one character: its bytes in UTF-8.
using Row = std::vector<std::string>;

class Terminal80 {
 public:
  void feed(std::string_view sent) {
    while (!sent.empty()) {
      const char byte = sent.front();
      if (byte == '\x1b') {
        sent = escape(sent);
        continue;
      }
      sent.remove_prefix(1);
      switch (byte) {
        case '\r':
          column_ = 0;
          wrapPending_ = false;
          break;
        case '\n':
          down();
          break;
        case '\b':
          column_ = column_ > 0 ? column_ - 1 : 0;
          wrapPending_ = false;
          break;
        case '\0':
        case '\a':
          break;
        default:
          put(byte, sent);
      }
    }
  }

  Screen screen() const {
    Screen shown{.lines = {}, .unknown = unknown_};
    for (const Row& row : rows_) {
      std::string line;
      for (const std::string& cell : row) {
        line += cell;
      }
      // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
      // line is erased.
      line.erase(line.find_last_not_of(' ') + 1);
      shown.lines.push_back(line);
    }
    while (!shown.lines.empty() && shown.lines.back().empty()) {
      shown.lines.pop_back();
    }
    return shown;
  }

 private:
  Row& row() {
    if (rows_.size() <= line_) {
      rows_.resize(line_ + 1, Row(screenColumns, " "));
    }
    return rows_[line_];
  }

  // The column stays: after "ab", a bare LF puts the next character at column 2 of the row below.
  void down() {
    ++line_;
    row();
    wrapPending_ = false;
  }

  // The byte begins a UTF-8 character whose other bytes follow in sent.
  void put(char byte, std::string_view& sent) {
    std::string character(1, byte);
    // Bytes of the form 10xxxxxx continue a character, so C3 A9 lands in one cell. After an ASCII
    // byte none is taken.
    while (!sent.empty() && (static_cast<unsigned char>(sent.front()) & 0xC0U) == 0x80U &&
           (static_cast<unsigned char>(byte) & 0x80U) != 0) {
      character += sent.front();
      sent.remove_prefix(1);
    }
    // The 80th character leaves the cursor in the last column and only the next one moves to a new
    // row, so 80 characters followed by CR LF leave no blank line.
    if (wrapPending_) {
      column_ = 0;
      down();
    }
    // Taken after down(), which may enlarge rows_ and so move the rows in memory.
    Row& cells = row();
    if (inserting_) {
      cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(column_), " ");
      cells.resize(screenColumns);
    }
    cells[column_] = character;
    if (column_ + 1 == screenColumns) {
      wrapPending_ = true;
    } else {
      ++column_;
    }
  }

  // Control sequences: ESC [ parameters final.
  std::string_view escape(std::string_view sent) {
    if (sent.size() < 2 || sent[1] != '[') {
      unknown_.emplace_back(sent.substr(0, 2));
      return sent.substr(std::min<std::size_t>(2, sent.size()));
    }
    std::size_t end = 2;
    // A byte from 0x40 to 0x7E ends the sequence: for ESC [ 1 2 G, end is 4, the parameters are
    // "12" and the rest starts at 5.
    while (end < sent.size() && (sent[end] < 0x40 || sent[end] > 0x7E)) {
      ++end;
    }
    if (end == sent.size()) {
      unknown_.emplace_back(sent);
      return {};
    }
    const std::string parameters(sent.substr(2, end - 2));
    const char final = sent[end];
    // No parameter counts as 1; of several, atoi reads the first alone.
    const std::size_t count =
        parameters.empty() ? 1 : static_cast<std::size_t>(std::atoi(parameters.c_str()));
    wrapPending_ = false;
    Row& cells = row();
    switch (final) {
      case 'A':
        line_ = line_ >= count ? line_ - count : 0;
        break;
      case 'B':
        line_ += count;
        row();
        break;
      case 'C':
        column_ = std::min(column_ + count, screenColumns - 1);
        break;
      case 'D':
        column_ = column_ >= count ? column_ - count : 0;
        break;
      case 'G':
        // Columns are sent counted from 1: 12 gives column_ 11, and 200 gives 79.
        column_ = std::min(count, screenColumns) - 1;
        break;
      case 'K':
        std::fill(cells.begin() + static_cast<std::ptrdiff_t>(column_), cells.end(), " ");
        break;
      case 'J':
        std::fill(cells.begin() + static_cast<std::ptrdiff_t>(column_), cells.end(), " ");
        rows_.resize(line_ + 1);
        break;
      case '@':
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(column_), count, " ");
        cells.resize(screenColumns);
        break;
      case 'P':
        // At column 78 a count of 5 is cut to the 2 cells left; the row is then filled up to 80
        // again.
        cells.erase(
            cells.begin() + static_cast<std::ptrdiff_t>(column_),
            cells.begin() + static_cast<std::ptrdiff_t>(std::min(column_ + count, screenColumns)));
        cells.resize(screenColumns, " ");
        break;
      case 'h':
      case 'l':
        if (parameters == "4") {
          inserting_ = final == 'h';
        } else {
          unknown_.emplace_back(sent.substr(0, end + 1));
        }
        break;
      case 'm':
        break;
      default:
        unknown_.emplace_back(sent.substr(0, end + 1));
    }
    return sent.substr(end + 1);
  }

  std::vector<Row> rows_;
  std::size_t line_ = 0;
  std::size_t column_ = 0;
  bool wrapPending_ = false;
  bool inserting_ = false;
  std::vector<std::string> unknown_;
};

}  // namespace

Screen screenOf(std::string_view sent) {
  Terminal80 terminal;
  terminal.feed(sent);
  return terminal.screen();
}

}  // namespace migral::testing
