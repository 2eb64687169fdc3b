#pragma once

// A name typed a letter or two wrong: the name of the file that is there, each part that is
// missing replaced by the nearest entry of its folder, so that the operator sees what was
// probably meant. A folder typed wrong is mended as a file typed wrong is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/name_origin.hpp"

namespace migral::io {

// The most letters two names may differ by and still be near.
inline constexpr std::size_t nearestNameLetters = 2;

// How many letters, inserted, deleted, changed or two neighbours swapped, turn the one name into
// the other, letter case ignored; any count above the limit is given as limit + 1.
std::size_t lettersApart(std::u32string_view first, std::u32string_view second, std::size_t limit);

// For a name of a file that is not present: the whole name mended, part by part from its first.
// A part that is there (in either letter case, as the lookup of a name finds it) stays as typed;
// a missing one takes the name of its folder's entry that is nearest to it, a folder for a
// folder and a file for the last part; of entries equally near, the first in byte order. The
// separators stay as typed. None when a part has no near entry, when its folder cannot be read,
// or when the name ends in a separator and names no file. Names beyond ASCII are compared
// letter by letter in the characters of the origin, and on Windows only entries that the
// origin's code page can spell are offered.
std::optional<std::string> nearestPresentName(
    std::string_view typedName, platform::NameOrigin origin = platform::NameOrigin::redirected);

// For a name of a file to be created in a folder that is not present: the name with the folders
// on its way mended as above, its last part as typed, since that file need not be there yet.
// None when no folder needed mending, or one could not be.
std::optional<std::string> nearestPresentFolders(
    std::string_view typedName, platform::NameOrigin origin = platform::NameOrigin::redirected);

}  // namespace migral::io
