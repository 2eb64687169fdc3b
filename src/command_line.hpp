#pragma once

// The command line: migral [SOURCE [DIRECTORY]]; the options users type out of habit, after the
// GNU conventions: --help (also -h and /?) and --version; the backup of a list that is there
// (--backup, -b, --suffix, -S, as GNU cp and mv take them) and the dry run (--dry-run, -n); and
// the read-only view of a user file, --show-opus FILE or --show-simplex FILE with --format=FORMAT,
// --columns=LIST and --no-pager. Each operand takes the place of that reply of the dialogue, as if
// it had come on a pipe; the replies that no operand gives are asked for as without operands.
// Options may stand anywhere before "--"; after it every argument is an operand, so that a name
// may begin with "-". "-" alone is the file named "-".
//
// One table, commandLineOptions(), holds every option: the parser reads by it, --help's option
// lines are made from it, and so are the shells' completions, so that none of them can name an
// option the others do not know.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/list_backup.hpp"
#include "listing/listing_request.hpp"

namespace migral {

// sysexits' EX_USAGE: the command was used wrongly.
inline constexpr int exitStatusUsageError = 64;

enum class Option : std::uint8_t {
  help,
  version,
  showOpus,
  showSimplex,
  format,
  columns,
  noPager,
  backup,
  suffix,
  dryRun,
};

// Whether an option takes a value, and where.
enum class OptionValue : std::uint8_t {
  none,
  // In the next argument, after "=" (--format=csv), or for a short option in the rest of its
  // argument (-Sx).
  required,
  // Only after "=": --backup alone is the option without a value.
  optionalAfterEquals,
};

// What a shell offers when the value, or an operand, is being completed.
enum class ValueCompletion : std::uint8_t { none, file, folder, words };

struct OptionEntry {
  Option option{};
  std::string_view longName{};   // "--show-opus"
  std::string_view shortName{};  // "-h", or empty; short options bundle as getopt's do ("-bn")
  std::string_view otherName{};  // "/?", the DOS spelling of the question for help, or empty
  OptionValue value = OptionValue::none;
  std::string_view valueName{};  // how --help names the value: FILE, FORMAT
  ValueCompletion completion = ValueCompletion::none;
  std::span<const std::string_view> words{};  // for ValueCompletion::words: every value taken
  // Its description in --help, one line a string; each fits beside the option's spellings.
  std::span<const std::string_view> help{};
};

// Every option, in the order --help lists them.
std::span<const OptionEntry> commandLineOptions();

enum class CommandLineAction : std::uint8_t {
  runDialogue,
  showHelp,
  showVersion,
  showUsers,
  refuseArgument,
};

// The dialogue's replies that operands can give: the OPUS file, then the SIMPLEX directory.
inline constexpr std::size_t mostOperands = 2;

// Each operand as the usage names it, and what a shell completes for it.
struct OperandEntry {
  std::string_view name{};
  ValueCompletion completion = ValueCompletion::none;
};

inline constexpr std::array<OperandEntry, mostOperands> commandLineOperands = {{
    {"OPUS-FILE", ValueCompletion::file},
    {"SIMPLEX-DIRECTORY", ValueCompletion::folder},
}};

// Why an argument is refused; each has its own words.
enum class Refusal : std::uint8_t {
  unknownArgument,
  missingValue,          // an option that takes a value is the last argument
  secondListing,         // --show-opus or --show-simplex once more
  unknownFormat,         // a --format that names no format
  formatWithoutListing,  // --format or --no-pager, but no --show-opus or --show-simplex
  // --columns: a list that names no column, a name that is no column's, one named twice, and
  // --columns without a listing. The refusal names the columns there are.
  emptyColumnList,
  unknownColumn,
  repeatedColumn,
  columnsWithoutListing,
  unknownBackupControl,         // a --backup=CONTROL that names no control, or more than one
  unknownVersionControl,        // the same of VERSION_CONTROL, where a backup takes it
  conversionOptionWithListing,  // a backup or a dry run beside --show-opus or --show-simplex
};

// The environment's defaults for a backup, as GNU cp and mv take them: VERSION_CONTROL for -b and a
// --backup without a value, SIMPLE_BACKUP_SUFFIX for the suffix; nothing where one is not set.
struct BackupDefaults {
  std::optional<std::string> versionControl{};
  std::optional<std::string> simpleBackupSuffix{};
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::runDialogue;
  // For refuseArgument: the first argument that is not one of the options, or the one that
  // cannot be taken, and why.
  std::string_view offendingArgument;
  Refusal refusal = Refusal::unknownArgument;
  // For showUsers.
  listing::ListingRequest listing;
  // For runDialogue: whether a backup of the list is made first, and how it is named.
  io::BackupRequest backup;
  // For runDialogue: a run that says what it would do and changes no file.
  bool dryRun = false;
  // For runDialogue: the replies the operands give, in the order of the questions.
  std::vector<std::string_view> operands;
};

// What the arguments (the program's own name not among them) ask for. An unknown option, an
// operand that no reply could hold (a line end, or Ctrl-Z, which ends the input) and an operand
// past the second are refused, wherever they stand, so that a mistyped command never does
// something else; otherwise the first option decides, and without one the dialogue runs. An
// option that takes a value has it in the next argument or after "=" ("--show-opus FILE",
// "--show-opus=FILE"); a short one also in the rest of its argument. Only the exact spellings
// count: no abbreviation of a long option, no other letter case. Of the backup's options the
// last counts; the defaults are read only for a backup that takes them. The command line views
// the arguments, and a refusal of VERSION_CONTROL the defaults: they are to outlive it.
CommandLine readCommandLine(std::span<const std::string_view> arguments,
                            const BackupDefaults& defaults = {});

// The texts, each line ended with the given line end.
std::string helpText(std::string_view lineEnd);
std::string versionText(std::string_view lineEnd);
// One line whatever the argument holds: its control characters show as "?". A refusal of
// --columns names the columns of the file to be shown.
std::string refusalText(std::string_view argument, std::string_view lineEnd,
                        Refusal refusal = Refusal::unknownArgument,
                        listing::UserFile file = listing::UserFile::opus);

}  // namespace migral
