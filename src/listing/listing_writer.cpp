/*
 * Turns cells into the bytes that the writers append to their output. appendCellText chooses by
 * the type a cell holds: numbers and truth values are written directly, while a text is first
 * trimmed by fieldText and then converted by appendText. Trimming only narrows a view of the
 * caller's bytes, so nothing is copied until the append.
 */
#include "listing/listing_writer.hpp"

#include <array>
#include <charconv>

#include "platform/terminal_display.hpp"

namespace migral::listing {

namespace {

constexpr std::string_view blank = " ";
// The length is given because a view made from the literal alone would stop before the zero byte.
constexpr std::string_view blankAndZero = std::string_view(" \0", 2);

std::string_view withoutTrailing(std::string_view bytes, std::string_view padding) {
  const std::size_t last = bytes.find_last_not_of(padding);
  return bytes.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace

// "AB", a zero byte and a blank keep three bytes here, but two in tableText.
std::string_view fieldText(std::string_view bytes) {
  if (withoutTrailing(bytes, blankAndZero).empty()) {
    return {};
  }
  return withoutTrailing(bytes, blank);
}

std::string_view tableText(std::string_view bytes) {
  return withoutTrailing(bytes, blankAndZero);
}

void appendText(std::string& out, std::string_view bytes,
                std::optional<platform::TerminalEncoding> terminal, std::string_view zeroShownAs) {
  // Each pass converts the run before the next zero byte; the last takes what remains, perhaps
  // nothing.
  while (true) {
    const std::size_t zero = bytes.find('\0');
    const std::string_view characters = bytes.substr(0, zero);
    if (terminal) {
      platform::appendDosText(out, characters, *terminal);
    } else {
      platform::appendCodePage437(out, characters);
    }
    if (zero == std::string_view::npos) {
      return;
    }
    out += zeroShownAs;
    bytes.remove_prefix(zero + 1);
  }
}

void appendCellText(std::string& out, const Cell& cell,
                    std::optional<platform::TerminalEncoding> terminal,
                    std::string_view zeroShownAs) {
  if (const auto* const number = std::get_if<std::uint32_t>(&cell)) {
    appendNumber(out, *number);
    return;
  }
  if (const auto* const truth = std::get_if<bool>(&cell)) {
    out += *truth ? "true" : "false";
    return;
  }
  appendText(out, fieldText(std::get<FieldText>(cell).bytes), terminal, zeroShownAs);
}

void appendNumber(std::string& out, std::uint32_t number) {
  // Ten digits hold the largest value, 4294967295, so the conversion cannot run out of room.
  std::array<char, 10> digits{};
  const auto converted = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  out.append(digits.data(), converted.ptr);
}

}  // namespace migral::listing
