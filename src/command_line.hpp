#pragma once

// The command line. The program's work needs no arguments: everything comes from the operator's
// two replies. It understands only the options users type out of habit, after the GNU
// conventions: --help (also -h and /?) and --version. With no argument the dialogue runs.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace migral {

// sysexits' EX_USAGE: the command was used wrongly.
inline constexpr int exitStatusUsageError = 64;

enum class CommandLineAction : std::uint8_t { runDialogue, showHelp, showVersion, refuseArgument };

struct CommandLine {
  CommandLineAction action = CommandLineAction::runDialogue;
  // For refuseArgument: the first argument that is not one of the options.
  std::string_view offendingArgument;
};

// What the arguments (the program's own name not among them) ask for. Any argument that is not
// an option is refused, wherever it stands, so that a mistyped command never does something
// else; among options alone, the first decides.
CommandLine readCommandLine(std::span<const std::string_view> arguments);

// The texts, each line ended with the given line end.
std::string helpText(std::string_view lineEnd);
std::string versionText(std::string_view lineEnd);
// One line whatever the argument holds: its control characters show as "?".
std::string refusalText(std::string_view argument, std::string_view lineEnd);

}  // namespace migral
