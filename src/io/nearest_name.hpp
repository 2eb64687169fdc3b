#pragma once

// A name typed a letter or two wrong: the file that is there under the nearest name, so that the
// operator sees what was probably meant.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace migral::io {

// The most letters two names may differ by and still be near.
inline constexpr std::size_t nearestNameLetters = 2;

// How many letters, inserted, deleted, changed or two neighbours swapped, turn the one name into
// the other, letter case ignored; any count above the limit is given as limit + 1.
std::size_t lettersApart(std::string_view first, std::string_view second, std::size_t limit);

// For a name that is not present: in the folder it points into, the file whose name is nearest
// to its last part, as the folder part was typed followed by that file's name. Of names equally
// near, the first in byte order. None when that folder cannot be read, or no file's name is near.
std::optional<std::string> nearestPresentName(std::string_view typedName);

}  // namespace migral::io
