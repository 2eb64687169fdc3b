#pragma once

// What the POSIX host does for a view that a person reads at a terminal: the size of the
// terminal's window, and the pager the view goes through when it is taller than that. Neither
// the window's size (TIOCGWINSZ) nor posix_spawn's search of the PATH is in every system's
// POSIX declarations, so they live apart from the rest of the POSIX host.

#include <span>
#include <string_view>

#include "platform/host.hpp"

namespace migral::platform::posix_pager {

WindowSize windowSize(int descriptor);

// As Host::startPager and Host::endPager.
bool startPager(std::string_view command, bool throughShell,
                std::span<const EnvironmentDefault> defaults);
bool endPager();

}  // namespace migral::platform::posix_pager
