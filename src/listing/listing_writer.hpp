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

  // A writer that lines its rows up by their widest cells sees every row once, through
  // measure, before it writes anything.
  virtual bool measuresFirst() const { return false; }
  virtual void measure(std::span<const Cell> /*row*/) {}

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

std::unique_ptr<ListingWriter> makeListingWriter(
    ListingFormat format, std::span<const std::string_view> columns,
    std::optional<platform::TerminalEncoding> terminal);

// Aligned columns under a header, and a last line with the count of records and of empty ones;
// the host's line ends. Text in UTF-8 but for a terminal.
std::unique_ptr<ListingWriter> makeTableWriter(std::span<const std::string_view> columns,
                                               std::optional<platform::TerminalEncoding> terminal);
// RFC 4180: a header row, CR LF line ends, fields quoted where they need it; UTF-8 without a
// byte-order mark but for a terminal.
std::unique_ptr<ListingWriter> makeCsvWriter(std::span<const std::string_view> columns,
                                             std::optional<platform::TerminalEncoding> terminal);
// One JSON object a line, LF line ends, numbers as numbers and yes or no as true or false; UTF-8
// but for a terminal.
std::unique_ptr<ListingWriter> makeJsonLinesWriter(
    std::span<const std::string_view> columns, std::optional<platform::TerminalEncoding> terminal);

// A text field without the blanks and zero bytes at its end, which only pad it.
std::string_view trimmedField(std::string_view bytes);

// Appends the cell as text: a number in decimal digits, a yes or no as true or false, a text
// field trimmed and each of its bytes as one character, on a terminal as the terminal display
// rules show a DOS text, elsewhere as the UTF-8 of its code page 437 character, so that every
// byte can be told back. A zero byte inside a text becomes zeroShownAs.
void appendCellText(std::string& out, const Cell& cell,
                    std::optional<platform::TerminalEncoding> terminal, char zeroShownAs);

void appendNumber(std::string& out, std::uint32_t number);

}  // namespace migral::listing
