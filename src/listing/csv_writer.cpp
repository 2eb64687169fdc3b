// CSV for spreadsheets and scripts, after RFC 4180.

#include "listing/listing_writer.hpp"

namespace migral::listing {

namespace {

constexpr std::string_view csvLineEnd = "\r\n";

// A field that holds one of these is quoted, and a quote in it doubled.
constexpr std::string_view quotedWhenHeld = ",\"\r\n";

// A zero byte as U+2400 (the symbol for null), a character that no other byte of code page 437
// shows as, so that it reads back apart from a blank; on a terminal a blank, as everywhere there.
constexpr std::string_view zeroInAFile = "\xE2\x90\x80";
constexpr std::string_view zeroOnATerminal = " ";

void appendField(std::string& out, std::string_view text) {
  if (text.find_first_of(quotedWhenHeld) == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char character : text) {
    if (character == '"') {
      out += '"';
    }
    out += character;
  }
  out += '"';
}

class CsvWriter final : public ListingWriter {
 public:
  CsvWriter(std::span<const std::string_view> columns,
            std::optional<platform::TerminalEncoding> terminal)
      : ListingWriter(columns, terminal) {}

  void begin(std::string& out) override {
    for (std::size_t column = 0; column < columns().size(); ++column) {
      if (column > 0) {
        out += ',';
      }
      appendField(out, columns()[column]);
    }
    out += csvLineEnd;
  }

  void row(std::span<const Cell> row, std::string& out) override {
    for (std::size_t column = 0; column < row.size(); ++column) {
      if (column > 0) {
        out += ',';
      }
      shown_.clear();
      appendCellText(shown_, row[column], terminal(), terminal() ? zeroOnATerminal : zeroInAFile);
      appendField(out, shown_);
    }
    out += csvLineEnd;
  }

 private:
  std::string shown_;
};

}  // namespace

std::unique_ptr<ListingWriter> makeCsvWriter(std::span<const std::string_view> columns,
                                             std::optional<platform::TerminalEncoding> terminal) {
  return std::make_unique<CsvWriter>(columns, terminal);
}

}  // namespace migral::listing
