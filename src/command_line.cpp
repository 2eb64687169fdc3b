#include "command_line.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "version.hpp"

namespace migral {

namespace {

struct Option {
  std::string_view spelling;
  CommandLineAction action;
};

constexpr std::array<Option, 4> options = {{
    {"--help", CommandLineAction::showHelp},
    {"-h", CommandLineAction::showHelp},
    {"/?", CommandLineAction::showHelp},
    {"--version", CommandLineAction::showVersion},
}};

// At most 79 columns, so that no line wraps on an 80-column screen.
constexpr auto helpLines = std::to_array<std::string_view>({
    "Usage: migral [OPUS-FILE [SIMPLEX-DIRECTORY]]",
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
    "Exit status:",
    "  0   every user was converted",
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

// Before it options, after it operands only.
constexpr std::string_view endOfOptions = "--";

// What no reply can hold: a line end would end it, Ctrl-Z would end the input.
constexpr std::string_view notInAReply = "\r\n\x1a";

constexpr std::string_view refusalStart = "migral: unknown argument '";
constexpr std::string_view refusalEnd = "'; 'migral --help' shows the usage";

bool isControlCharacter(char character) {
  const auto code = static_cast<unsigned char>(character);
  return code < 0x20 || code == 0x7F;
}

// "-" alone names the file "-", as for the GNU tools it names standard input; "/?" is the DOS
// spelling of the question for help.
bool looksLikeOption(std::string_view argument) {
  return (argument.size() > 1 && argument.front() == '-') || argument == "/?";
}

const Option* findOption(std::string_view argument) {
  const auto* const option =
      std::find_if(options.begin(), options.end(),
                   [argument](const Option& known) { return known.spelling == argument; });
  return option == options.end() ? nullptr : option;
}

CommandLine refused(std::string_view argument) {
  CommandLine refusal;
  refusal.action = CommandLineAction::refuseArgument;
  refusal.offendingArgument = argument;
  return refusal;
}

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments) {
  CommandLine commandLine;
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    if (!optionsEnded && argument == endOfOptions) {
      optionsEnded = true;
    } else if (!optionsEnded && looksLikeOption(argument)) {
      const Option* const option = findOption(argument);
      if (option == nullptr) {
        return refused(argument);
      }
      if (commandLine.action == CommandLineAction::runDialogue) {
        commandLine.action = option->action;
      }
    } else if (commandLine.operands.size() == mostOperands ||
               argument.find_first_of(notInAReply) != std::string_view::npos) {
      return refused(argument);
    } else {
      commandLine.operands.push_back(argument);
    }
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

std::string refusalText(std::string_view argument, std::string_view lineEnd) {
  std::string text(refusalStart);
  std::transform(argument.begin(), argument.end(), std::back_inserter(text),
                 [](char character) { return isControlCharacter(character) ? '?' : character; });
  text += refusalEnd;
  text += lineEnd;
  return text;
}

}  // namespace migral
