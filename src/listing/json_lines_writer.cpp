// JSON Lines for scripts: one object a record, its members named as the columns.

#include <array>

#include "listing/listing_writer.hpp"

namespace migral::listing {

namespace {

constexpr char jsonLineEnd = '\n';

// A zero byte in a text is the character U+0000, which a JSON string carries as \u0000.
constexpr std::string_view zeroByte = std::string_view("\0", 1);

constexpr std::array<char, 16> hexDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                            '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

// Bytes of 0x80 and above pass through unchanged, so a character of several bytes in UTF-8 stays
// whole.
void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char character : text) {
    // Where char is signed, a byte such as 0xE9 would be negative, pass the test for below 0x20
    // and index outside hexDigits.
    const auto code = static_cast<unsigned char>(character);
    if (character == '"' || character == '\\') {
      out += '\\';
      out += character;
    } else if (code < 0x20) {
      out += "\\u00";
      out += hexDigits[code >> 4U];
      out += hexDigits[code & 0x0FU];
    } else {
      out += character;
    }
  }
  out += '"';
}

class JsonLinesWriter final : public ListingWriter {
 public:
  JsonLinesWriter(std::span<const std::string_view> columns,
                  std::optional<platform::TerminalEncoding> terminal)
      : ListingWriter(columns, terminal) {}

  // Cells and names pair by position, so a row may hold no more cells than there are columns. With
  // begin and end left empty, a listing without records writes nothing.
  void row(std::span<const Cell> row, std::string& out) override {
    out += '{';
    for (std::size_t column = 0; column < row.size(); ++column) {
      if (column > 0) {
        out += ',';
      }
      appendJsonString(out, columns()[column]);
      out += ':';
      if (std::holds_alternative<FieldText>(row[column])) {
        shown_.clear();
        appendCellText(shown_, row[column], terminal(), zeroByte);
        appendJsonString(out, shown_);
      } else {
        appendCellText(out, row[column], terminal(), zeroByte);
      }
    }
    out += '}';
    out += jsonLineEnd;
  }

 private:
  std::string shown_;
};

}  // namespace

std::unique_ptr<ListingWriter> makeJsonLinesWriter(
    std::span<const std::string_view> columns, std::optional<platform::TerminalEncoding> terminal) {
  return std::make_unique<JsonLinesWriter>(columns, terminal);
}

}  // namespace migral::listing
