#pragma once

// Where a name the program was given came from. A POSIX host takes a name as its bytes, wherever
// they came from. Windows names files in UTF-16, and the bytes of a name are characters of a code
// page that depends on where they came from; the host converts them by it, so that the name opens
// the file the operator sees, while the program shows the bytes as it got them.

#include <cstdint>

namespace migral::platform {

enum class NameOrigin : std::uint8_t {
  // A reply from a pipe or a file, and the names the program makes itself: the OEM code page,
  // as DOS read its names.
  redirected,
  // A reply typed at the console: the console's input code page (chcp sets it).
  typed,
  // An operand of the command line: UTF-8, which the Windows host makes of the wide command line.
  commandLine,
};

}  // namespace migral::platform
