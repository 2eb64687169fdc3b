#include "command_line.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>

#include "listing/column_choice.hpp"
#include "listing/user_columns.hpp"
#include "version.hpp"

namespace migral {

namespace {

struct FormatName {
  std::string_view name;
  listing::ListingFormat format;
};

constexpr std::array<FormatName, 3> formatNames = {{
    {"table", listing::ListingFormat::table},
    {"csv", listing::ListingFormat::csv},
    {"jsonl", listing::ListingFormat::jsonLines},
}};

// The values of --format, as a shell offers them.
constexpr auto formatWords = [] {
  std::array<std::string_view, formatNames.size()> words{};
  std::transform(formatNames.begin(), formatNames.end(), words.begin(),
                 [](const FormatName& format) { return format.name; });
  return words;
}();

// What a shell offers for --columns: the columns of both files, each name once, and the word for
// every column.
constexpr bool isOpusColumn(std::string_view name) {
  return std::find(listing::opusColumnNames.begin(), listing::opusColumnNames.end(), name) !=
         listing::opusColumnNames.end();
}

constexpr auto columnWords = [] {
  constexpr std::size_t simplexOnly = static_cast<std::size_t>(
      std::count_if(listing::simplexColumnNames.begin(), listing::simplexColumnNames.end(),
                    [](std::string_view name) { return !isOpusColumn(name); }));
  std::array<std::string_view, listing::opusColumnNames.size() + simplexOnly + 1> words{};
  auto* end =
      std::copy(listing::opusColumnNames.begin(), listing::opusColumnNames.end(), words.begin());
  end = std::copy_if(listing::simplexColumnNames.begin(), listing::simplexColumnNames.end(), end,
                     [](std::string_view name) { return !isOpusColumn(name); });
  *end = listing::everyColumn;
  return words;
}();

using namespace std::string_view_literals;

constexpr std::array helpHelp = {"show this help, then end"sv};
constexpr std::array versionHelp = {"show the version, then end"sv};
constexpr std::array showOpusHelp = {"show every user of an OPUS user file"sv};
constexpr std::array showSimplexHelp = {"show every user of a SIMPLEX list"sv};
constexpr std::array formatHelp = {"with --show-opus or --show-simplex: table, csv"sv,
                                   "or jsonl (JSON Lines)"sv};
constexpr std::array columnsHelp = {"the columns to show, in every format: their"sv,
                                    "names as in the CSV header, separated by"sv,
                                    "commas, or all"sv};
constexpr std::array noPagerHelp = {"print a table taller than the terminal's window"sv,
                                    "directly, without a pager"sv};
constexpr std::array backupHelp = {"copy USERLIST.BBS, where it is there, beside it"sv,
                                   "before its first record is written; CONTROL is"sv,
                                   "numbered (USERLIST.BBS.~1~, ~2~, ...), simple"sv,
                                   "(USERLIST.BBS~), existing (numbered where such"sv,
                                   "backups are there, else simple) or none; without"sv,
                                   "one, VERSION_CONTROL says, else existing"sv};
constexpr std::array suffixHelp = {"the end of a simple backup's name, in place of"sv,
                                   "SIMPLE_BACKUP_SUFFIX or ~; asks for a backup"sv};
constexpr std::array dryRunHelp = {"show what a run would do, with its dialogue,"sv,
                                   "progress lines and failures, and change no file"sv};

// The words of --backup=CONTROL, as a shell offers them.
constexpr std::array backupControlWords = {"none"sv,     "off"sv, "numbered"sv, "t"sv,
                                           "existing"sv, "nil"sv, "simple"sv,   "never"sv};

constexpr auto options = std::to_array<OptionEntry>({
    {.option = Option::help,
     .longName = "--help",
     .shortName = "-h",
     .otherName = "/?",
     .help = helpHelp},
    {.option = Option::version, .longName = "--version", .help = versionHelp},
    {.option = Option::showOpus,
     .longName = "--show-opus",
     .value = OptionValue::required,
     .valueName = "FILE",
     .completion = ValueCompletion::file,
     .help = showOpusHelp},
    {.option = Option::showSimplex,
     .longName = "--show-simplex",
     .value = OptionValue::required,
     .valueName = "FILE",
     .completion = ValueCompletion::file,
     .help = showSimplexHelp},
    {.option = Option::format,
     .longName = "--format",
     .value = OptionValue::required,
     .valueName = "FORMAT",
     .completion = ValueCompletion::words,
     .words = formatWords,
     .help = formatHelp},
    {.option = Option::columns,
     .longName = "--columns",
     .value = OptionValue::required,
     .valueName = "LIST",
     .completion = ValueCompletion::words,
     .words = columnWords,
     .help = columnsHelp},
    {.option = Option::noPager, .longName = "--no-pager", .help = noPagerHelp},
    {.option = Option::backup,
     .longName = "--backup",
     .shortName = "-b",
     .value = OptionValue::optionalAfterEquals,
     .valueName = "CONTROL",
     .completion = ValueCompletion::words,
     .words = backupControlWords,
     .help = backupHelp},
    {.option = Option::suffix,
     .longName = "--suffix",
     .shortName = "-S",
     .value = OptionValue::required,
     .valueName = "SUFFIX",
     .help = suffixHelp},
    {.option = Option::dryRun, .longName = "--dry-run", .shortName = "-n", .help = dryRunHelp},
});

// At most 79 columns, so that no line wraps on an 80-column screen. The option lines of the table
// come between the two parts.
constexpr auto helpLines = std::to_array<std::string_view>({
    "Usage: migral [OPTION]... [OPUS-FILE [SIMPLEX-DIRECTORY]]",
    "  or:  migral --show-opus FILE [--format=FORMAT] [--columns=LIST] [--no-pager]",
    "  or:  migral --show-simplex FILE [--format=FORMAT] [--columns=LIST]",
    "                [--no-pager]",
    "  or:  migral --help | -h | /?",
    "  or:  migral --version",
    "",
    "Converts the user file of an OPUS 1.1x bulletin-board system into the user",
    "list of a SIMPLEX 1.0x system, USERLIST.BBS, and shows one line per user.",
    "It asks two questions, and each answer is typed on the question's line and",
    "ended with Enter:",
    "",
    "  Enter complete OPUS User filespec:  the OPUS user file,",
    "                                      for example C:\\OPUS\\USER.DAT",
    "  Enter SIMPLEX User PATHspec:        the SIMPLEX directory, for example",
    "                                      C:\\SIMPLEX; USERLIST.BBS is added to it,",
    "                                      and an empty answer means the current one",
    "",
    "The answers can also be given as arguments, or come from a file or a pipe,",
    "one a line; these two commands do the same:",
    "  migral opus/USER.DAT simplex",
    "  printf 'opus/USER.DAT\\nsimplex\\n' | migral",
    "An answer that no argument gives is asked for. After -- every argument is an",
    "answer, also one that begins with -.",
    "",
    "Records already in USERLIST.BBS are overwritten in place, one by one, and",
    "those after the last user stay; no file is ever emptied or deleted, and the",
    "list is never renamed. --backup copies it beside it first; --dry-run shows",
    "what a run would do and changes nothing:",
    "  migral -n opus/USER.DAT simplex",
    "  migral --backup=numbered opus/USER.DAT simplex",
    "",
    "--show-opus FILE and --show-simplex FILE show every user of an OPUS user file",
    "or a SIMPLEX list, with the levels and flags, and change nothing: as a table",
    "on a terminal, as CSV elsewhere, or as --format=table, csv or jsonl (JSON",
    "Lines) says. On a terminal the table shows as many columns as fit its width,",
    "and one taller than the window goes through the pager that MIGRAL_PAGER or",
    "PAGER names, else less. For example:",
    "  migral --show-opus opus/USER.DAT",
    "  migral --show-simplex simplex/USERLIST.BBS --format=jsonl",
    "  migral --show-opus opus/USER.DAT --columns=record,name,copy_text1,empty",
    "",
});

constexpr auto helpLinesAfterOptions = std::to_array<std::string_view>({
    "",
    "Exit status:",
    "  0   every user was converted, or shown",
    "  1   a failure report was written to standard error",
    "  2   the OPUS file was not found; nothing was converted",
    "  64  the command line was not understood",
    "",
    "Each failure code of a report, such as run-time error F6416: OPEN(name), is",
    "explained in the manual under DIAGNOSTICS and in the README under \"Failure",
    "reports\"; at a terminal a plain line after the report tells what happened.",
    "",
    "The manual: man migral (on Windows, migral.txt beside migral.exe)",
    "The README: /usr/share/doc/migral/README.md from the .deb or the .rpm,",
    "  share/doc/migral/ in the .tar.gz, beside migral.exe on Windows",
});

// The lines of --version after the name and version, as the GNU tools word them.
constexpr std::string_view licenceLine = "License: MIT";
constexpr std::string_view freeSoftwareLine =
    "This is free software: you are free to change and redistribute it.";
constexpr std::string_view warrantyLine = "There is NO WARRANTY, to the extent permitted by law.";

// The words around the argument, by the reason of the refusal.
struct RefusalWords {
  std::string_view before;
  std::string_view after;
};

// Indexed by Refusal.
constexpr std::array<RefusalWords, 12> refusalWords = {{
    {"unknown argument '", "'"},
    {"option '", "' needs a value"},
    {"'", "': one file at a time"},
    {"unknown format '", "' (table, csv or jsonl)"},
    {"'", "' goes with --show-opus or --show-simplex"},
    {"'", "' names no column"},
    {"unknown column '", "'"},
    {"column '", "' is named twice"},
    {"'", "' goes with --show-opus or --show-simplex"},
    {"unknown backup control '", "' (none, numbered, existing or simple)"},
    {"VERSION_CONTROL='", "' names no backup control (none, numbered, existing or simple)"},
    {"'", "' goes with a conversion, not with --show-opus or --show-simplex"},
}};

bool refusesColumns(Refusal refusal) {
  return refusal == Refusal::emptyColumnList || refusal == Refusal::unknownColumn ||
         refusal == Refusal::repeatedColumn || refusal == Refusal::columnsWithoutListing;
}

// "the columns of --show-opus: record, name, ..., empty"
void appendColumnNames(std::string& text, listing::UserFile file) {
  text += file == listing::UserFile::opus ? "the columns of --show-opus: "
                                          : "the columns of --show-simplex: ";
  const std::span<const std::string_view> names = listing::columnNames(file);
  for (std::size_t column = 0; column < names.size(); ++column) {
    text += column == 0 ? "" : ", ";
    text += names[column];
  }
}

constexpr std::string_view refusalStart = "migral: ";
constexpr std::string_view refusalEnd = "; 'migral --help' shows the usage";

// Only a long option takes its value after "=".
constexpr std::string_view longOptionStart = "--";
constexpr std::string_view shortOptionStart = "-";

// Before it options, after it operands only.
constexpr std::string_view endOfOptions = "--";

// What no reply can hold: a line end would end it, Ctrl-Z would end the input.
constexpr std::string_view notInAReply = "\r\n\x1a";

bool isControlCharacter(char character) {
  const auto code = static_cast<unsigned char>(character);
  return code < 0x20 || code == 0x7F;
}

// "-" alone names the file "-", as for the GNU tools it names standard input; "/?" is the DOS
// spelling of the question for help.
bool looksLikeOption(std::string_view argument) {
  return (argument.size() > 1 && argument.front() == '-') || argument == "/?";
}

// The option of a long spelling ("--show-opus") or of the DOS one ("/?").
const OptionEntry* optionNamed(std::string_view spelling) {
  const auto* const option =
      std::find_if(options.begin(), options.end(), [spelling](const OptionEntry& known) {
        return known.longName == spelling ||
               (!known.otherName.empty() && known.otherName == spelling);
      });
  return option == options.end() ? nullptr : option;
}

// The option of a short spelling's letter ('h' of "-h").
const OptionEntry* optionOfLetter(char letter) {
  const auto* const option =
      std::find_if(options.begin(), options.end(), [letter](const OptionEntry& known) {
        return known.shortName.size() == 2 && known.shortName[1] == letter;
      });
  return option == options.end() ? nullptr : option;
}

const FormatName* formatNamed(std::string_view name) {
  const auto* const format =
      std::find_if(formatNames.begin(), formatNames.end(),
                   [name](const FormatName& known) { return known.name == name; });
  return format == formatNames.end() ? nullptr : format;
}

CommandLine refused(std::string_view argument, Refusal refusal) {
  CommandLine commandLine;
  commandLine.action = CommandLineAction::refuseArgument;
  commandLine.offendingArgument = argument;
  commandLine.refusal = refusal;
  return commandLine;
}

// Among options alone, the first decides.
void takeAction(CommandLine& commandLine, CommandLineAction action) {
  if (commandLine.action == CommandLineAction::runDialogue) {
    commandLine.action = action;
  }
}

// A name of blanks alone names no file.
bool isBlank(std::string_view name) {
  return name.find_first_not_of(' ') == std::string_view::npos;
}

// Where --help's option lines begin, and where their descriptions begin.
constexpr std::size_t optionIndent = 2;
constexpr std::size_t descriptionColumn = 28;

// An option's spellings as --help shows them: "-h, --help, /?", "    --format=FORMAT"; the long
// ones line up whether or not there is a short one.
std::string optionSpellings(const OptionEntry& option) {
  std::string text = option.shortName.empty() ? "    " : std::string(option.shortName) + ", ";
  text += option.longName;
  switch (option.value) {
    case OptionValue::none:
      break;
    case OptionValue::required:
      text += "=";
      text += option.valueName;
      break;
    case OptionValue::optionalAfterEquals:
      text += "[=";
      text += option.valueName;
      text += "]";
      break;
  }
  if (!option.otherName.empty()) {
    text += ", ";
    text += option.otherName;
  }
  return text;
}

// What the options read so far ask for.
struct OptionsRead {
  CommandLine commandLine;
  bool listingAsked = false;
  std::string_view formatArgument;   // the argument that named the format
  std::string_view noPagerArgument;  // --no-pager, where it was given
  std::string_view columnsArgument;  // the argument that gave the columns
  std::optional<std::string_view> columnList;
  // A backup is asked for: by --backup, -b or a suffix, its control word where one is given.
  bool backupAsked = false;
  std::optional<std::string_view> backupControl;
  std::optional<std::string_view> suffix;
  // The first argument that asked for a backup or a dry run, which a listing does not take.
  std::string_view conversionArgument;
};

// Takes one option, with its value where it has one. False when the option cannot be taken: the
// command line is then its refusal.
bool takeOption(OptionsRead& read, const OptionEntry& option, std::optional<std::string_view> value,
                std::string_view argument) {
  CommandLine& commandLine = read.commandLine;
  const auto refuse = [&](std::string_view offending, Refusal refusal) {
    commandLine = refused(offending, refusal);
    return false;
  };
  switch (option.option) {
    case Option::help:
      takeAction(commandLine, CommandLineAction::showHelp);
      return true;
    case Option::version:
      takeAction(commandLine, CommandLineAction::showVersion);
      return true;
    case Option::showOpus:
    case Option::showSimplex:
      if (read.listingAsked) {
        return refuse(argument, Refusal::secondListing);
      }
      if (isBlank(value.value_or(""))) {
        return refuse(argument, Refusal::missingValue);
      }
      read.listingAsked = true;
      commandLine.listing.file =
          option.option == Option::showOpus ? listing::UserFile::opus : listing::UserFile::simplex;
      commandLine.listing.fileName = *value;
      takeAction(commandLine, CommandLineAction::showUsers);
      return true;
    case Option::format:
      if (const FormatName* const format = formatNamed(value.value_or(""))) {
        commandLine.listing.format = format->format;
        read.formatArgument = argument;
        return true;
      }
      return refuse(value.value_or(""), Refusal::unknownFormat);
    case Option::columns:
      read.columnList = value.value_or("");
      read.columnsArgument = argument;
      return true;
    case Option::noPager:
      commandLine.listing.pager = false;
      read.noPagerArgument = argument;
      return true;
    case Option::backup:
      if (value && !io::backupControlNamed(*value)) {
        return refuse(*value, Refusal::unknownBackupControl);
      }
      read.backupAsked = true;
      read.backupControl = value;
      break;
    case Option::suffix:
      read.backupAsked = true;
      read.suffix = value;
      break;
    case Option::dryRun:
      commandLine.dryRun = true;
      break;
  }
  if (read.conversionArgument.empty()) {
    read.conversionArgument = argument;
  }
  return true;
}

// The columns named are read once the file to be shown is known, wherever its option stands.
// False when they cannot be taken: the command line is then its refusal.
bool takeColumns(OptionsRead& read) {
  CommandLine& commandLine = read.commandLine;
  const listing::UserFile file = commandLine.listing.file;
  const auto refuse = [&](std::string_view offending, Refusal refusal) {
    commandLine = refused(offending, refusal);
    commandLine.listing.file = file;
    return false;
  };
  if (!read.columnList) {
    return true;
  }
  if (!read.listingAsked) {
    return refuse(read.columnsArgument, Refusal::columnsWithoutListing);
  }
  listing::ColumnList chosen = listing::readColumnList(file, *read.columnList);
  switch (chosen.fault) {
    case listing::ColumnListFault::none:
      commandLine.listing.columns = std::move(chosen.columns);
      return true;
    case listing::ColumnListFault::emptyList:
      return refuse(read.columnsArgument, Refusal::emptyColumnList);
    case listing::ColumnListFault::unknownName:
      return refuse(chosen.name, Refusal::unknownColumn);
    case listing::ColumnListFault::repeatedName:
      return refuse(chosen.name, Refusal::repeatedColumn);
  }
  return true;
}

// The backup the options ask for, as GNU cp and mv make it: the control given, else
// VERSION_CONTROL's, else existing; the suffix given, else SIMPLE_BACKUP_SUFFIX's, else "~".
// Where VERSION_CONTROL names no control, the command line is its refusal.
void takeBackup(OptionsRead& read, const BackupDefaults& defaults) {
  if (!read.backupAsked) {
    return;
  }
  CommandLine& commandLine = read.commandLine;
  const bool fromTheEnvironment =
      !read.backupControl && defaults.versionControl && !defaults.versionControl->empty();
  const std::string_view word = read.backupControl.value_or(
      fromTheEnvironment ? std::string_view(*defaults.versionControl) : "existing"sv);
  const std::optional<io::BackupControl> control = io::backupControlNamed(word);
  if (!control) {
    commandLine = refused(word, Refusal::unknownVersionControl);
    return;
  }
  commandLine.backup.control = *control;
  const std::string suffix =
      read.suffix ? std::string(*read.suffix)
                  : defaults.simpleBackupSuffix.value_or(std::string(io::defaultBackupSuffix));
  commandLine.backup.suffix = io::backupSuffix(suffix);
}

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments,
                            const BackupDefaults& defaults) {
  OptionsRead read;
  bool optionsEnded = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    if (!optionsEnded && argument == endOfOptions) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || !looksLikeOption(argument)) {
      if (read.commandLine.operands.size() == mostOperands ||
          argument.find_first_of(notInAReply) != std::string_view::npos) {
        return refused(argument, Refusal::unknownArgument);
      }
      read.commandLine.operands.push_back(argument);
      continue;
    }
    if (argument.starts_with(longOptionStart) || !argument.starts_with(shortOptionStart)) {
      const std::size_t equals =
          argument.starts_with(longOptionStart) ? argument.find('=') : std::string_view::npos;
      const OptionEntry* const option = optionNamed(argument.substr(0, equals));
      if (option == nullptr ||
          (equals != std::string_view::npos && option->value == OptionValue::none)) {
        return refused(argument, Refusal::unknownArgument);
      }
      std::optional<std::string_view> value;
      if (equals != std::string_view::npos) {
        value = argument.substr(equals + 1);
      } else if (option->value == OptionValue::required) {
        if (at + 1 == arguments.size()) {
          return refused(argument, Refusal::missingValue);
        }
        value = arguments[++at];
      }
      if (!takeOption(read, *option, value, argument)) {
        return read.commandLine;
      }
      continue;
    }
    // Short options, as getopt reads them: several may share one argument ("-bn"), and one that
    // takes a value has it in the rest of the argument ("-S.old") or in the next one.
    for (std::size_t letter = 1; letter < argument.size(); ++letter) {
      const OptionEntry* const option = optionOfLetter(argument[letter]);
      if (option == nullptr) {
        return refused(argument, Refusal::unknownArgument);
      }
      std::optional<std::string_view> value;
      if (option->value == OptionValue::required) {
        if (letter + 1 < argument.size()) {
          value = argument.substr(letter + 1);
        } else if (at + 1 == arguments.size()) {
          return refused(argument, Refusal::missingValue);
        } else {
          value = arguments[++at];
        }
        letter = argument.size();
      }
      if (!takeOption(read, *option, value, argument)) {
        return read.commandLine;
      }
    }
  }
  CommandLine& commandLine = read.commandLine;
  if (commandLine.listing.format && !read.listingAsked) {
    return refused(read.formatArgument, Refusal::formatWithoutListing);
  }
  if (!read.noPagerArgument.empty() && !read.listingAsked) {
    return refused(read.noPagerArgument, Refusal::formatWithoutListing);
  }
  if (!takeColumns(read)) {
    return read.commandLine;
  }
  // The view of a file shows the one file named: an operand beside it is a mistake. Beside a
  // question for help or the version the operands, replies to a dialogue that does not run,
  // are of no use.
  if (commandLine.action == CommandLineAction::showUsers && !commandLine.operands.empty()) {
    return refused(commandLine.operands.front(), Refusal::unknownArgument);
  }
  // A listing changes nothing: a backup or a dry run beside it is a mistake.
  if (commandLine.action == CommandLineAction::showUsers && !read.conversionArgument.empty()) {
    return refused(read.conversionArgument, Refusal::conversionOptionWithListing);
  }
  if (commandLine.action != CommandLineAction::runDialogue) {
    commandLine.operands.clear();
    return std::move(commandLine);
  }
  takeBackup(read, defaults);
  return std::move(commandLine);
}

std::span<const OptionEntry> commandLineOptions() {
  return options;
}

std::string helpText(std::string_view lineEnd) {
  std::string text;
  const auto addLine = [&](std::string_view line) {
    text += line;
    text += lineEnd;
  };
  std::for_each(helpLines.begin(), helpLines.end(), addLine);
  addLine("Options:");
  for (const OptionEntry& option : options) {
    std::string line(optionIndent, ' ');
    line += optionSpellings(option);
    for (const std::string_view description : option.help) {
      // Spellings that reach into the descriptions' column stand on a line of their own.
      if (line.size() + 1 >= descriptionColumn) {
        addLine(line);
        line.clear();
      }
      line.resize(descriptionColumn, ' ');
      line += description;
      addLine(line);
      line.clear();
    }
  }
  std::for_each(helpLinesAfterOptions.begin(), helpLinesAfterOptions.end(), addLine);
  return text;
}

std::string versionText(std::string_view lineEnd) {
  std::string text = "migral ";
  text += programVersion;
  text += lineEnd;
  for (const std::string_view line :
       {programCopyright, licenceLine, freeSoftwareLine, warrantyLine}) {
    text += line;
    text += lineEnd;
  }
  return text;
}

std::string refusalText(std::string_view argument, std::string_view lineEnd, Refusal refusal,
                        listing::UserFile file) {
  const RefusalWords& words = refusalWords[static_cast<std::size_t>(refusal)];
  std::string text(refusalStart);
  text += words.before;
  std::transform(argument.begin(), argument.end(), std::back_inserter(text),
                 [](char character) { return isControlCharacter(character) ? '?' : character; });
  text += words.after;
  if (refusesColumns(refusal)) {
    text += " (";
    if (refusal == Refusal::columnsWithoutListing) {
      appendColumnNames(text, listing::UserFile::opus);
      text += "; ";
      appendColumnNames(text, listing::UserFile::simplex);
    } else {
      appendColumnNames(text, file);
    }
    text += "; or ";
    text += listing::everyColumn;
    text += ")";
  }
  text += refusalEnd;
  text += lineEnd;
  return text;
}

}  // namespace migral
