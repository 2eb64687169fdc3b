/*
 * Measures text without its trailing blanks and fills fixed-width fields; the text constructor,
 * atLeast and assign all end in fitText, so padding and cutting follow one rule.
 */
#include "io/text_field.hpp"

#include <algorithm>

namespace migral::io {

std::size_t trimmedLength(std::string_view text) {
  const std::size_t last = text.find_last_not_of(blank);
  // For "ab" and two blanks the last non-blank is at 1, giving 2.
  return last == std::string_view::npos ? 0 : last + 1;
}

void fitText(std::span<char> destination, std::string_view text) {
  const std::size_t copied = std::min(destination.size(), text.size());
  std::copy_n(text.begin(), copied, destination.begin());
  std::fill(destination.begin() + static_cast<std::ptrdiff_t>(copied), destination.end(), blank);
}

TextField::TextField(std::size_t width) : characters_(width, blank) {}

TextField::TextField(std::size_t width, std::string_view text) : characters_(width, blank) {
  assign(text);
}

TextField TextField::atLeast(std::size_t width, std::string_view text,
                             platform::NameOrigin origin) {
  // Taking the larger size keeps fitText from cutting: 12 characters at width 8 make a field of
  // 12.
  TextField field(std::max(width, text.size()), text);
  field.origin_ = origin;
  return field;
}

void TextField::assign(std::string_view text) {
  fitText(characters_, text);
}

}  // namespace migral::io
