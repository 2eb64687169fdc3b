#pragma once

// What a terminal of 80 columns shows for the bytes it was sent: enough of an xterm to follow a
// line editor's drawing (cursor movements, erasing, inserting and deleting characters, the wrap
// at the last column), so that a test sees the screen a person sees rather than the bytes.

#include <string>
#include <string_view>
#include <vector>

namespace migral::testing {

struct Screen {
  std::vector<std::string> lines;  // each line's characters, without trailing blanks
  // The control sequences met that this terminal does not know; a test expects none.
  std::vector<std::string> unknown;
};

inline constexpr std::size_t screenColumns = 80;

// UTF-8 characters take one column each, as every character of these tests does.
Screen screenOf(std::string_view sent);

}  // namespace migral::testing
