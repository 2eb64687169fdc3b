#include "command_line.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "version.hpp"

namespace migral {

namespace {

enum class Option : std::uint8_t { help, version, showOpus, showSimplex, format };

struct OptionSpelling {
  std::string_view spelling;
  Option option;
  bool takesValue = false;
};

constexpr std::array<OptionSpelling, 7> options = {{
    {"--help", Option::help},
    {"-h", Option::help},
    {"/?", Option::help},
    {"--version", Option::version},
    {"--show-opus", Option::showOpus, true},
    {"--show-simplex", Option::showSimplex, true},
    {"--format", Option::format, true},
}};

struct FormatName {
  std::string_view name;
  listing::ListingFormat format;
};

constexpr std::array<FormatName, 3> formatNames = {{
    {"table", listing::ListingFormat::table},
    {"csv", listing::ListingFormat::csv},
    {"jsonl", listing::ListingFormat::jsonLines},
}};

// At most 79 columns, so that no line wraps on an 80-column screen.
constexpr auto helpLines = std::to_array<std::string_view>({
    "Usage: migral [OPUS-FILE [SIMPLEX-DIRECTORY]]",
    "  or:  migral --show-opus FILE [--format=table|csv|jsonl]",
    "  or:  migral --show-simplex FILE [--format=table|csv|jsonl]",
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
    "Records already in USERLIST.BBS are overwritten in place, one by one; no file",
    "is ever emptied, deleted or renamed.",
    "",
    "--show-opus FILE and --show-simplex FILE show every user of an OPUS user file",
    "or a SIMPLEX list, with the levels and flags, and change nothing: as a table",
    "on a terminal, as CSV elsewhere, or as --format=table, csv or jsonl (JSON",
    "Lines) says. For example:",
    "  migral --show-opus opus/USER.DAT",
    "  migral --show-simplex simplex/USERLIST.BBS --format=jsonl",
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
    "The README: /usr/share/doc/migral/README.md from the .deb, share/doc/migral/",
    "  in the .tar.gz, beside migral.exe on Windows",
});

// The words around the argument, by the reason of the refusal.
struct RefusalWords {
  std::string_view before;
  std::string_view after;
};

// Indexed by Refusal.
constexpr std::array<RefusalWords, 5> refusalWords = {{
    {"unknown argument '", "'"},
    {"option '", "' needs a value"},
    {"'", "': one file at a time"},
    {"unknown format '", "' (table, csv or jsonl)"},
    {"'", "' goes with --show-opus or --show-simplex"},
}};

constexpr std::string_view refusalStart = "migral: ";
constexpr std::string_view refusalEnd = "; 'migral --help' shows the usage";

// Only a long option takes its value after "=".
constexpr std::string_view longOptionStart = "--";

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

const OptionSpelling* optionSpelled(std::string_view spelling) {
  const auto* const option =
      std::find_if(options.begin(), options.end(),
                   [spelling](const OptionSpelling& known) { return known.spelling == spelling; });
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

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments) {
  CommandLine commandLine;
  bool listingAsked = false;
  bool optionsEnded = false;
  std::string_view formatArgument;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    if (!optionsEnded && argument == endOfOptions) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || !looksLikeOption(argument)) {
      if (commandLine.operands.size() == mostOperands ||
          argument.find_first_of(notInAReply) != std::string_view::npos) {
        return refused(argument, Refusal::unknownArgument);
      }
      commandLine.operands.push_back(argument);
      continue;
    }
    const std::size_t equals =
        argument.starts_with(longOptionStart) ? argument.find('=') : std::string_view::npos;
    const OptionSpelling* const option = optionSpelled(argument.substr(0, equals));
    if (option == nullptr || (equals != std::string_view::npos && !option->takesValue)) {
      return refused(argument, Refusal::unknownArgument);
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (option->takesValue) {
      if (at + 1 == arguments.size()) {
        return refused(argument, Refusal::missingValue);
      }
      value = arguments[++at];
    }
    switch (option->option) {
      case Option::help:
        takeAction(commandLine, CommandLineAction::showHelp);
        break;
      case Option::version:
        takeAction(commandLine, CommandLineAction::showVersion);
        break;
      case Option::showOpus:
      case Option::showSimplex:
        if (listingAsked) {
          return refused(argument, Refusal::secondListing);
        }
        if (isBlank(value)) {
          return refused(argument, Refusal::missingValue);
        }
        listingAsked = true;
        commandLine.listing.file = option->option == Option::showOpus ? listing::UserFile::opus
                                                                      : listing::UserFile::simplex;
        commandLine.listing.fileName = value;
        takeAction(commandLine, CommandLineAction::showUsers);
        break;
      case Option::format:
        if (const FormatName* const format = formatNamed(value)) {
          commandLine.listing.format = format->format;
          formatArgument = argument;
          break;
        }
        return refused(value, Refusal::unknownFormat);
    }
  }
  if (commandLine.listing.format && !listingAsked) {
    return refused(formatArgument, Refusal::formatWithoutListing);
  }
  // The view of a file shows the one file named: an operand beside it is a mistake. Beside a
  // question for help or the version the operands, replies to a dialogue that does not run,
  // are of no use.
  if (commandLine.action == CommandLineAction::showUsers && !commandLine.operands.empty()) {
    return refused(commandLine.operands.front(), Refusal::unknownArgument);
  }
  if (commandLine.action != CommandLineAction::runDialogue) {
    commandLine.operands.clear();
  }
  return commandLine;
}

std::string helpText(std::string_view lineEnd) {
  std::string text;
  for (const std::string_view line : helpLines) {
    text += line;
    text += lineEnd;
  }
  return text;
}

std::string versionText(std::string_view lineEnd) {
  std::string text = "migral ";
  text += programVersion;
  text += lineEnd;
  return text;
}

std::string refusalText(std::string_view argument, std::string_view lineEnd, Refusal refusal) {
  const RefusalWords& words = refusalWords[static_cast<std::size_t>(refusal)];
  std::string text(refusalStart);
  text += words.before;
  std::transform(argument.begin(), argument.end(), std::back_inserter(text),
                 [](char character) { return isControlCharacter(character) ? '?' : character; });
  text += words.after;
  text += refusalEnd;
  text += lineEnd;
  return text;
}

}  // namespace migral
