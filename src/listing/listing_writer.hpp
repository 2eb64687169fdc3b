#pragma once

// The formats of a listing, each a small writer behind one interface: it is given the column
// names once, then one row of cells a record, and appends its bytes to the output it is handed.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "listing/listing_request.hpp"
#include "platform/host.hpp"

namespace migral::listing {

// A text field of a user record: its bytes as the file holds them, padding included.
struct FieldText {
  std::string_view bytes;
};

// One value of a row: a number, a text field, or a yes or no. A cell views the record it came
// from and lives no longer than the row it is written in.
using Cell = std::variant<std::uint32_t, FieldText, bool>;

struct ListingCounts {
  std::uint32_t records = 0;
  std::uint32_t empty = 0;
};

// Two columns of a table stand this far apart.
inline constexpr std::string_view columnGap = "  ";

// A column of a table: as wide as its widest cell or its name, and a number column keeps its
// cells to the right, every other column to the left.
struct TableColumn {
  std::size_t width = 0;
  bool rightAligned = false;
};

class ListingWriter {
 public:
  // The column names live as long as the writer. Texts go to a terminal, when standard output
  // is one, in its encoding by the terminal display rules; to a file or a pipe as the format
  // has them.
  ListingWriter(std::span<const std::string_view> columns,
                std::optional<platform::TerminalEncoding> terminal)
      : columns_(columns), terminal_(terminal) {}
  virtual ~ListingWriter() = default;
  ListingWriter(const ListingWriter&) = delete;
  ListingWriter& operator=(const ListingWriter&) = delete;

  // Before the first row and after the last: a header, a count.
  virtual void begin(std::string& /*out*/) {}
  virtual void row(std::span<const Cell> row, std::string& out) = 0;
  virtual void end(const ListingCounts& /*counts*/, std::string& /*out*/) {}

 protected:
  std::span<const std::string_view> columns() const { return columns_; }
  std::optional<platform::TerminalEncoding> terminal() const { return terminal_; }

 private:
  std::span<const std::string_view> columns_;
  std::optional<platform::TerminalEncoding> terminal_;
};

// Aligned columns of the given widths under a header, and a last line with the count of records
// and of empty ones; the host's line ends. Text in UTF-8 but for a terminal.
std::unique_ptr<ListingWriter> makeTableWriter(std::span<const std::string_view> columns,
                                               std::vector<TableColumn> widths,
                                               std::optional<platform::TerminalEncoding> terminal);
// Widens the columns, where they are narrower, to the cells of the row, which has a cell for
// each of them; a column of numbers keeps to the right.
void measureTableRow(std::span<TableColumn> columns, std::span<const Cell> row);
// RFC 4180: a header row, CR LF line ends, fields quoted where they need it; UTF-8 without a
// byte-order mark but for a terminal.
std::unique_ptr<ListingWriter> makeCsvWriter(std::span<const std::string_view> columns,
                                             std::optional<platform::TerminalEncoding> terminal);
// One JSON object a line, LF line ends, numbers as numbers and yes or no as true or false; UTF-8
// but for a terminal.
std::unique_ptr<ListingWriter> makeJsonLinesWriter(
    std::span<const std::string_view> columns, std::optional<platform::TerminalEncoding> terminal);

// The text of a field: nothing when it holds only blanks and zero bytes, as an unused slot does;
// otherwise its bytes without the blanks at its end, which pad it. A zero byte elsewhere, even
// at the end, is text.
std::string_view fieldText(std::string_view bytes);

// The text of a field in a table, where a zero byte shows as a blank: blanks and zero bytes at
// its end both pad it.
std::string_view tableText(std::string_view bytes);

// Appends the bytes of a text, each as one character: on a terminal as the terminal display
// rules show a DOS text, elsewhere as the UTF-8 of its code page 437 character, so that every
// byte but the zero byte can be told back from its character; a zero byte as zeroShownAs.
void appendText(std::string& out, std::string_view bytes,
                std::optional<platform::TerminalEncoding> terminal, std::string_view zeroShownAs);

// Appends the cell: a number in decimal digits, a yes or no as true or false, a text field as
// its fieldText by appendText.
void appendCellText(std::string& out, const Cell& cell,
                    std::optional<platform::TerminalEncoding> terminal,
                    std::string_view zeroShownAs);

void appendNumber(std::string& out, std::uint32_t number);

}  // namespace migral::listing
