#pragma once

// The command line. The conversion needs no arguments: everything comes from the operator's two
// replies. It understands the options users type out of habit, after the GNU conventions:
// --help (also -h and /?) and --version; and the read-only view of a user file, --show-opus FILE
// or --show-simplex FILE with --format=FORMAT. With no argument the dialogue runs.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "listing/listing_request.hpp"

namespace migral {

// sysexits' EX_USAGE: the command was used wrongly.
inline constexpr int exitStatusUsageError = 64;

enum class CommandLineAction : std::uint8_t {
  runDialogue,
  showHelp,
  showVersion,
  showUsers,
  refuseArgument,
};

// Why an argument is refused; each has its own words.
enum class Refusal : std::uint8_t {
  unknownArgument,
  missingValue,   // an option that takes a value is the last argument
  secondListing,  // --show-opus or --show-simplex once more
  unknownFormat,  // a --format that names no format
  formatWithoutListing,
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::runDialogue;
  // For refuseArgument: the first argument that is not one of the options, or the one that
  // cannot be taken, and why.
  std::string_view offendingArgument;
  Refusal refusal = Refusal::unknownArgument;
  // For showUsers.
  listing::ListingRequest listing;
};

// What the arguments (the program's own name not among them) ask for. Any argument that is not
// an option is refused, wherever it stands, so that a mistyped command never does something
// else; among options alone, the first decides. An option that takes a value has it in the
// next argument or after "=" ("--show-opus FILE", "--show-opus=FILE").
CommandLine readCommandLine(std::span<const std::string_view> arguments);

// The texts, each line ended with the given line end.
std::string helpText(std::string_view lineEnd);
std::string versionText(std::string_view lineEnd);
// One line whatever the argument holds: its control characters show as "?".
std::string refusalText(std::string_view argument, std::string_view lineEnd,
                        Refusal refusal = Refusal::unknownArgument);

}  // namespace migral
