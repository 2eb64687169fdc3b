#include "command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace migral {
namespace {

TEST(CommandLine, TellsWhatTheArgumentsAskFor) {
  struct Case {
    std::vector<std::string_view> arguments;
    CommandLineAction action;
    std::string_view offendingArgument;
  };
  using enum CommandLineAction;
  const Case cases[] = {
      {{}, runDialogue, ""},
      {{"--help"}, showHelp, ""},
      {{"-h"}, showHelp, ""},
      {{"/?"}, showHelp, ""},
      {{"--version"}, showVersion, ""},
      // Among options alone the first decides.
      {{"--version", "--help"}, showVersion, ""},
      {{"-h", "--version"}, showHelp, ""},
      // Anything else is refused wherever it stands, so a typo never goes unnoticed.
      {{"USER.DAT"}, refuseArgument, "USER.DAT"},
      {{"--help", "extra"}, refuseArgument, "extra"},
      {{"--version", "-x", "-y"}, refuseArgument, "-x"},
      {{""}, refuseArgument, ""},
      // Only the exact spellings: no abbreviation, no other case, no value.
      {{"--vers"}, refuseArgument, "--vers"},
      {{"--HELP"}, refuseArgument, "--HELP"},
      {{"-H"}, refuseArgument, "-H"},
      {{"--help=all"}, refuseArgument, "--help=all"},
      {{"/h"}, refuseArgument, "/h"},
      {{"-?"}, refuseArgument, "-?"},
      {{"--"}, refuseArgument, "--"},
      {{"-"}, refuseArgument, "-"},
  };
  for (const Case& tried : cases) {
    std::string shown;
    for (const std::string_view argument : tried.arguments) {
      shown += " '" + std::string(argument) + "'";
    }
    const CommandLine commandLine = readCommandLine(tried.arguments);
    EXPECT_EQ(commandLine.action, tried.action) << shown;
    EXPECT_EQ(commandLine.offendingArgument, tried.offendingArgument) << shown;
  }
}

TEST(CommandLine, EveryLineOfTheHelpFitsAnEightyColumnScreen) {
  const std::string help = helpText("\n");
  ASSERT_TRUE(help.ends_with("\n"));
  std::size_t lineStart = 0;
  for (std::size_t end = 0; (end = help.find('\n', lineStart)) != std::string::npos;
       lineStart = end + 1) {
    EXPECT_LE(end - lineStart, 79u) << help.substr(lineStart, end - lineStart);
  }
}

TEST(CommandLine, TheRefusalIsOneLineWhateverTheArgumentHolds) {
  EXPECT_EQ(refusalText("--frob", "\n"),
            "migral: unknown argument '--frob'; 'migral --help' shows the usage\n");
  // A line end or an escape sequence in the argument would break the line or drive the terminal.
  EXPECT_EQ(refusalText("a\nb\r\x1b]0;x\x07\x7f"
                        "\xc3\xa9",
                        "\r\n"),
            "migral: unknown argument 'a?b??]0;x??\xc3\xa9'; 'migral --help' shows the usage\r\n");
}

}  // namespace
}  // namespace migral
