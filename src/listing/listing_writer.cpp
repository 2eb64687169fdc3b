#include "listing/listing_writer.hpp"

#include <array>
#include <charconv>

#include "platform/terminal_display.hpp"

namespace migral::listing {

std::unique_ptr<ListingWriter> makeListingWriter(
    ListingFormat format, std::span<const std::string_view> columns,
    std::optional<platform::TerminalEncoding> terminal) {
  switch (format) {
    case ListingFormat::table:
      return makeTableWriter(columns, terminal);
    case ListingFormat::csv:
      return makeCsvWriter(columns, terminal);
    case ListingFormat::jsonLines:
      return makeJsonLinesWriter(columns, terminal);
  }
  return makeCsvWriter(columns, terminal);
}

std::string_view trimmedField(std::string_view bytes) {
  const std::size_t last = bytes.find_last_not_of(std::string_view(" \0", 2));
  return bytes.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

void appendCellText(std::string& out, const Cell& cell,
                    std::optional<platform::TerminalEncoding> terminal, char zeroShownAs) {
  if (const auto* const number = std::get_if<std::uint32_t>(&cell)) {
    appendNumber(out, *number);
    return;
  }
  if (const auto* const truth = std::get_if<bool>(&cell)) {
    out += *truth ? "true" : "false";
    return;
  }
  for (const char byte : trimmedField(std::get<FieldText>(cell).bytes)) {
    const std::string_view character(&byte, 1);
    if (byte == '\0') {
      out.push_back(zeroShownAs);
    } else if (terminal) {
      platform::appendDosText(out, character, *terminal);
    } else {
      platform::appendCodePage437(out, character);
    }
  }
}

void appendNumber(std::string& out, std::uint32_t number) {
  std::array<char, 10> digits{};
  const auto converted = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  out.append(digits.data(), converted.ptr);
}

}  // namespace migral::listing
