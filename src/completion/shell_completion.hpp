#pragma once

// The completion of migral's command line for bash, zsh and fish, made from the table of options
// that the parser and --help are made from, so that every option the program takes is completed
// and none that it does not: the options' spellings, the values of those whose values are words,
// file or folder names where a value or an operand names one. The build writes the three files
// that the packages install; the tests make them from tables of their own as well.

#include <span>
#include <string>
#include <string_view>

#include "command_line.hpp"

namespace migral::completion {

struct CommandLineTable {
  std::span<const OptionEntry> options;
  std::span<const OperandEntry> operands;
};

// The program's own table.
CommandLineTable programTable();

// Each file's text. An option name or a value word that a shell could take for more than a word
// (a blank, a quote, a character of a pattern) is refused with std::invalid_argument, so that the
// build stops instead of writing a completion that breaks.
std::string bashCompletion(const CommandLineTable& table);
std::string zshCompletion(const CommandLineTable& table);
std::string fishCompletion(const CommandLineTable& table);

// The names the packages install them by: bash and fish look a command's completion up by the
// command's name, zsh by "_" and the name.
inline constexpr std::string_view bashFileName = "migral";
inline constexpr std::string_view zshFileName = "_migral";
inline constexpr std::string_view fishFileName = "migral.fish";

}  // namespace migral::completion
