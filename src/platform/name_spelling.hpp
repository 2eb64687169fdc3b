#pragma once

// How the names of files are spelt on the host, beyond what the program's own rules make alike
// everywhere ("\" and "/" both separate folders): where the folder part of a name ends, and how
// the shells of the host write a name for a command.

#include <string_view>

namespace migral::platform {

// The characters besides the blank to which the POSIX shells give a meaning of their own in a
// word. A name that holds one is quoted to be pasted back, and a shell escapes each of them with
// a backslash where it writes a name for a command (its Tab, the drag and drop of a terminal).
inline constexpr std::string_view shellCharacters = "'\"\\()&;$!#*?[]|<>`{}~";

#if defined(_WIN32)
// A drive's colon ends the folder part too: "C:USER.DAT" is USER.DAT in drive C's current folder.
inline constexpr std::string_view folderPartEnds = "\\/:";
// A backslash only separates folders: the Command Prompt quotes a name, it never escapes one.
inline constexpr bool shellsEscapeNames = false;
#else
// A colon is a letter of a name like any other.
inline constexpr std::string_view folderPartEnds = "\\/";
// "my\ bbs/USER.DAT" is how a shell writes the name my bbs/USER.DAT.
inline constexpr bool shellsEscapeNames = true;
#endif

}  // namespace migral::platform
