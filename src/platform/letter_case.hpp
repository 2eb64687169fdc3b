#pragma once

// DOS names ignore the case of the letters A to Z, and of nothing else: the record-file layer
// compares names by this rule, and a host whose file system knows letter case matches them by it.

#include <algorithm>
#include <string_view>

namespace migral::platform {

inline char foldedLetter(char character) {
  return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A')
                                              : character;
}

// A character of a name as the host's code page gives it, by the same rule.
inline char32_t foldedLetter(char32_t character) {
  return character >= U'a' && character <= U'z' ? character - U'a' + U'A' : character;
}

inline bool sameIgnoringCase(std::string_view first, std::string_view second) {
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [](char one, char other) { return foldedLetter(one) == foldedLetter(other); });
}

}  // namespace migral::platform
