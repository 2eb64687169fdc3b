#pragma once

// The names Windows keeps for its devices in every folder: a file of such a name cannot be made,
// and opening one opens the device (a serial port, the printer, the console), which has effects
// of its own or waits without end. The Windows host never opens them as files.

#include <string_view>

namespace migral::platform {

// Whether Windows takes the name, in UTF-8, for a device: its last component (after the last
// "\", "/" or ":", trailing colons dropped), up to its first "." and without the blanks before
// that, is CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, COM or LPT with a superscript 1, 2 or
// 3, CONIN$ or CONOUT$, letter case ignored. So "C:\OPUS\com2.dat", "LPT1 ." and "CONOUT$" are.
bool isWindowsDeviceName(std::string_view name);

}  // namespace migral::platform
