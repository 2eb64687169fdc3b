#pragma once

// How a table reaches a person at a terminal, as git and man bring their output: fitted to the
// terminal's width, and through a pager where it is taller than the window.

#include <cstddef>

#include "platform/host.hpp"

namespace migral::listing {

// The width a table at the terminal is fitted to: COLUMNS when it is a positive number, else
// the window's width, else 80.
std::size_t terminalWidth(platform::WindowSize window);

// Whether a table of so many lines of the width is taller than the window, the line of the
// prompt after it counted: a line wider than the window takes several. Never where the window
// does not tell its height.
bool tallerThanWindow(std::size_t lines, std::size_t lineWidth, platform::WindowSize window);

// Starts the pager the person chose: MIGRAL_PAGER, else PAGER, else less, with LESS=FRX where
// LESS is not set, so that less quits at once where the table fits after all and leaves the
// screen as it was. As git runs it: through the shell where the command holds the shell's
// characters, else as a program's name. An empty command, or cat, is no pager. False where no
// pager was started: the table is printed directly then.
bool startChosenPager();

}  // namespace migral::listing
