/*
 * Builds shell scripts as strings: each of the three public generators walks the options of a
 * CommandLineTable, then its operands, and appends the shell's own syntax for them. The helpers
 * above them turn one entry into a fragment (a value's completion, a case pattern, a quoted
 * description) and share no state, so the generators can run in any order. Names and value words
 * go through plain, which throws on what could split or expand, while free text such as
 * descriptions is escaped instead. The bash and fish scripts count the operands before the cursor
 * themselves; the zsh script leaves that to _arguments.
 */
#include "completion/shell_completion.hpp"

#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/terminal_display.hpp"

namespace migral::completion {

namespace {

// Takes views, so literals, strings and temporaries mix in one call; they need to live only until
// the call returns.
std::string concatenated(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text += part;
  }
  return text;
}

// What a name or a word may hold to be one word in every shell, unquoted or quoted.
constexpr std::string_view plainCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.,+/";

// Checks a word and hands the same view back, so that it can wrap a name right where the name is
// used. The "=" is not among the plain characters: "--format" passes, "--format=csv" throws, as
// does an empty word, which would vanish from a list separated by blanks.
std::string_view plain(std::string_view word) {
  if (word.empty() || word.find_first_not_of(plainCharacters) != std::string_view::npos) {
    throw std::invalid_argument(concatenated({"a shell cannot take '", word, "' as one word"}));
  }
  return word;
}

// The parts one after the other, each as `shown` gives it, `between` between each two.
template <typename Shown>
std::string joined(std::span<const std::string_view> parts, std::string_view between, Shown shown) {
  std::string text;
  for (const std::string_view part : parts) {
    // The separator depends on the text so far, not on the position: parts that come out empty at
    // the start leave no separator behind, while an empty part further on still gets one.
    if (!text.empty()) {
      text += between;
    }
    text += shown(part);
  }
  return text;
}

// Words that a shell splits at its blanks.
std::string blankSeparated(std::span<const std::string_view> words) {
  return joined(words, " ", plain);
}

// The option's description in --help, on one line.
std::string description(const OptionEntry& option) {
  return joined(option.help, " ", [](std::string_view line) { return line; });
}

// Between single quotes for fish, where a backslash escapes a quote and itself.
std::string fishQuoted(std::string_view text) {
  // For example, it's becomes 'it\'s'. Other characters, "$" and "(" among them, stay as they are,
  // since fish expands nothing between single quotes.
  std::string quoted = "'";
  for (const char character : text) {
    if (character == '\'' || character == '\\') {
      quoted += '\\';
    }
    quoted += character;
  }
  quoted += '\'';
  return quoted;
}

// The spellings of an option that a shell completes: "--show-opus", "-h". The DOS spelling "/?"
// is none of them: a shell takes its "?" for a pattern and its "/" for the start of a path.
std::vector<std::string_view> spellings(const OptionEntry& option) {
  // The long name comes first, and an entry without a short name yields one spelling. The views
  // point into the table's own text, not into the returned vector.
  std::vector<std::string_view> names;
  for (const std::string_view name : {option.longName, option.shortName}) {
    if (!name.empty()) {
      names.push_back(plain(name));
    }
  }
  return names;
}

// The options that take their value in the next argument when it is not after "=".
std::vector<const OptionEntry*> valueInNextArgument(const CommandLineTable& table) {
  // The pointers are to the table's entries, so they hold only while the array behind
  // table.options does. An option with OptionValue::optionalAfterEquals is left out: the word
  // after a bare --backup is not its value, and counting it as one would put the operand count off
  // by one.
  std::vector<const OptionEntry*> options;
  for (const OptionEntry& option : table.options) {
    if (option.value == OptionValue::required) {
      options.push_back(&option);
    }
  }
  return options;
}

// Their long spellings: an argument that is one of them alone takes the next argument for its
// value.
std::vector<std::string_view> longNamesWithValueInNextArgument(const CommandLineTable& table) {
  std::vector<std::string_view> names;
  for (const OptionEntry* const option : valueInNextArgument(table)) {
    if (!option->longName.empty()) {
      names.push_back(plain(option->longName));
    }
  }
  return names;
}

// The letters of the short options that take a value ("S" of "-S SUFFIX"), which end a bundle of
// short options as getopt reads it.
std::string valueLetters(const CommandLineTable& table) {
  std::string letters;
  for (const OptionEntry* const option : valueInNextArgument(table)) {
    // Only a dash and one letter can stand in a bundle; the size test also keeps the index below
    // within the name when there is no short spelling. Without such options the result is empty,
    // and the scripts' tests then match no letter.
    if (option->shortName.size() == 2) {
      letters += plain(option->shortName)[1];
    }
  }
  return letters;
}

// bash: what compgen is asked for each kind of value, the typed part given as "$2" and what goes
// before each completion as "$3" (the option and its "=", where they are one word).
std::string bashValueCompletion(const OptionEntry& option) {
  // Each result is one command for an arm of the script's case. The ":" does nothing, so COMPREPLY
  // stays empty as _migral set it. The prefix matters where "--format=c" is a single word: compgen
  // matches against "c" alone, and -P puts "--format=" back before each match so that readline
  // replaces the whole word.
  switch (option.completion) {
    case ValueCompletion::none:
      return ":";
    case ValueCompletion::file:
      return "_migral_reply -f -P \"$3\" -- \"$2\"";
    case ValueCompletion::folder:
      return "_migral_reply -d -P \"$3\" -- \"$2\"";
    case ValueCompletion::words:
      return concatenated({"_migral_reply -W ",
                           platform::singleQuoted(blankSeparated(option.words)),
                           " -P \"$3\" -- \"$2\""});
  }
  return ":";
}

std::string bashOperandCompletion(ValueCompletion completion) {
  switch (completion) {
    case ValueCompletion::file:
      return "_migral_reply -f -- \"$word\"";
    case ValueCompletion::folder:
      return "_migral_reply -d -- \"$word\"";
    // An operand entry carries no list of words, so there is nothing to offer for that kind.
    case ValueCompletion::none:
    case ValueCompletion::words:
      break;
  }
  return ":";
}

std::string casePattern(std::span<const std::string_view> names) {
  // Gives '--suffix' | '-S' for two names. The quotes make the shell compare each name literally.
  // An empty list gives an empty pattern, which a caller must not put before a ")".
  return joined(names, " | ", platform::singleQuoted);
}

// zsh: the action of _arguments for a value or an operand.
std::string zshAction(ValueCompletion completion, std::span<const std::string_view> words) {
  switch (completion) {
    case ValueCompletion::none:
      // A lone blank is an action to _arguments: it shows the message but offers no matches, as
      // fits a value that the user makes up.
      return " ";
    case ValueCompletion::file:
      return "_files";
    case ValueCompletion::folder:
      return "_files -/";
    case ValueCompletion::words:
      return concatenated({"(", blankSeparated(words), ")"});
  }
  return " ";
}

// zsh: a description in _arguments' brackets, or a message between its colons.
std::string zshEscaped(std::string_view text) {
  std::string escaped;
  for (const char character : text) {
    // An unescaped "]" would end the description early and an unescaped ":" would end the message,
    // so that the rest would be read as the next field. "a:b" becomes "a\:b".
    if (character == '\\' || character == '[' || character == ']' || character == ':') {
      escaped += '\\';
    }
    escaped += character;
  }
  return escaped;
}

// fish: the arguments of complete for an option's value.
std::string fishValue(const OptionEntry& option) {
  // In fish -r says that a value is needed, -F offers files even though the script turns them off
  // for the command, and -x is -r together with no files. The parenthesised command stays in
  // single quotes so that it runs at completion time, not when the script is loaded.
  switch (option.completion) {
    case ValueCompletion::none:
      return " -x";
    case ValueCompletion::file:
      return " -r -F";
    case ValueCompletion::folder:
      return " -x -a '(__fish_complete_directories)'";
    case ValueCompletion::words:
      return concatenated({" -x -a ", fishQuoted(blankSeparated(option.words))});
  }
  return " -x";
}

std::string fishOperand(ValueCompletion completion) {
  switch (completion) {
    case ValueCompletion::file:
      return " -F";
    case ValueCompletion::folder:
      return " -x -a '(__fish_complete_directories (commandline -ct))'";
    case ValueCompletion::none:
    case ValueCompletion::words:
      break;
  }
  return " -x";
}

}  // namespace

CommandLineTable programTable() {
  // Both members are views; the operands' array is a constant with static storage, so the table
  // may be returned and copied freely.
  return {commandLineOptions(), commandLineOperands};
}

std::string bashCompletion(const CommandLineTable& table) {
  // _migral_value is left open at its case, and the loop below writes the arms. An option without
  // a value gets no arm, so asking for its value offers nothing.
  std::string text =
      "# bash completion for migral, made by its build from the program's table of options: the\n"
      "# options, the values they take, file names for the OPUS file and folder names for the\n"
      "# SIMPLEX directory. It needs complete and compgen alone, not the bash-completion package:\n"
      "# source it (from ~/.bashrc, say), or let bash-completion load it from its folder.\n"
      "\n"
      "# Gives COMPREPLY compgen's lines, each one whole whatever blanks or patterns it holds.\n"
      "_migral_reply() {\n"
      "  local line\n"
      "  COMPREPLY=()\n"
      "  while IFS= read -r line; do\n"
      "    COMPREPLY+=(\"$line\")\n"
      "  done < <(compgen \"$@\")\n"
      "}\n"
      "\n"
      "# Completes the value $2 of the option $1, each completion after $3.\n"
      "_migral_value() {\n"
      "  case $1 in\n";
  for (const OptionEntry& option : table.options) {
    // A value only after "=" is the long spelling's alone.
    if (option.value == OptionValue::optionalAfterEquals) {
      text += concatenated({"  ", platform::singleQuoted(plain(option.longName)), ") ",
                            bashValueCompletion(option), " ;;\n"});
    } else if (option.value == OptionValue::required) {
      // Both spellings are needed in the pattern: the script passes on a long name as it was
      // typed, but a short one as rebuilt from the end of a bundle, such as "-S" from "-nS".
      text += concatenated(
          {"  ", casePattern(spellings(option)), ") ", bashValueCompletion(option), " ;;\n"});
    }
  }
  // Long names only: short ones may be bundled, so the script finds them letter by letter instead
  // of comparing whole words.
  const std::vector<std::string_view> valueOptions = longNamesWithValueInNextArgument(table);
  std::vector<std::string_view> optionWords;
  for (const OptionEntry& option : table.options) {
    const std::vector<std::string_view> names = spellings(option);
    optionWords.insert(optionWords.end(), names.begin(), names.end());
  }
  // The tests for "=" come first and return, because such a word is a value whatever the operand
  // count. For "migral --format=c" bash usually sees the words migral, --format, = and c, so the
  // cursor is at index 3 and the option two words back. In the loop, an "=" skips the word after
  // it as well, so that neither is counted as an operand.
  text +=
      "  esac\n"
      "}\n"
      "\n"
      "_migral() {\n"
      "  local word=${COMP_WORDS[COMP_CWORD]} before=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "  local at argument letters pending='' options=1 operands=0\n"
      "  COMPREPLY=()\n"
      "  # The value after the \"=\" of a long option: bash takes the \"=\" for a word of its "
      "own,\n"
      "  # unless COMP_WORDBREAKS lacks it.\n"
      "  if [[ $word == = ]]; then\n"
      "    _migral_value \"$before\" '' ''\n"
      "    return\n"
      "  elif [[ $before == = ]] && ((COMP_CWORD >= 3)); then\n"
      "    _migral_value \"${COMP_WORDS[COMP_CWORD - 2]}\" \"$word\" ''\n"
      "    return\n"
      "  elif [[ $word == --*=* ]]; then\n"
      "    _migral_value \"${word%%=*}\" \"${word#*=}\" \"${word%%=*}=\"\n"
      "    return\n"
      "  fi\n"
      "  # The words before this one, read as the program reads them: options, the values of "
      "those\n"
      "  # that take theirs in the next word, the end of the options, and the operands, whose "
      "count\n"
      "  # says which operand this word is.\n"
      "  for ((at = 1; at < COMP_CWORD; at++)); do\n"
      "    argument=${COMP_WORDS[at]}\n"
      "    if [[ -n $pending ]]; then\n"
      "      pending=''\n"
      "    elif ((!options)); then\n"
      "      operands=$((operands + 1))\n"
      "    elif [[ $argument == -- ]]; then\n"
      "      options=0\n"
      "    elif [[ $argument == = ]]; then\n"
      "      at=$((at + 1))\n"
      "    elif [[ $argument == --?* ]]; then\n"
      "      case $argument in\n";
  // With no names the arm would begin with a bare ")", a syntax error in bash, whereas a case
  // without arms is valid. The arm looks one word ahead: if an "=" follows, the value belongs to
  // it and nothing is left pending.
  if (!valueOptions.empty()) {
    text += concatenated({"      ", casePattern(valueOptions),
                          ") [[ ${COMP_WORDS[at + 1]} == = ]] || pending=$argument ;;\n"});
  }
  // With "S" as the only value letter, "-nS" passes over n, finds S as the last letter and sets
  // pending to "-S"; "-Sx" stops at S with its value already given. A lone "-" matches neither
  // option pattern and counts as an operand. After the loop a pending value wins over everything
  // else, and a word that begins with "-" is offered options only if no "--" came before.
  text +=
      "      esac\n"
      "    elif [[ $argument == -?* ]]; then\n"
      "      # Short options share an argument as getopt's do; one that takes a value ends them,\n"
      "      # with its value in the rest of the argument or, where nothing is left, the next.\n"
      "      letters=${argument#-}\n"
      "      while [[ -n $letters ]]; do\n"
      "        if [[ " +
      platform::singleQuoted(valueLetters(table)) +
      " == *\"${letters:0:1}\"* ]]; then\n"
      "          [[ ${#letters} == 1 ]] && pending=-$letters\n"
      "          break\n"
      "        fi\n"
      "        letters=${letters:1}\n"
      "      done\n"
      "    else\n"
      "      operands=$((operands + 1))\n"
      "    fi\n"
      "  done\n"
      "  if [[ -n $pending ]]; then\n"
      "    _migral_value \"$pending\" \"$word\" ''\n"
      "  elif ((options)) && [[ $word == -* ]]; then\n"
      "    _migral_reply -W " +
      platform::singleQuoted(blankSeparated(optionWords)) +
      " -- \"$word\"\n"
      "  else\n"
      "    case $operands in\n";
  // Counted from 0, since the script compares with the number of operands already typed. A count
  // past the table matches no arm and offers nothing.
  for (std::size_t index = 0; index < table.operands.size(); ++index) {
    text += concatenated({"    ", std::to_string(index), ") ",
                          bashOperandCompletion(table.operands[index].completion), " ;;\n"});
  }
  text +=
      "    esac\n"
      "  fi\n"
      "}\n"
      "\n"
      "# As file names: a folder's name ends with \"/\", and readline quotes what needs it.\n"
      "complete -o filenames -F _migral migral\n";
  return text;
}

std::string zshCompletion(const CommandLineTable& table) {
  // -s lets single-letter options share a word, and -S stops reading options after "--", which
  // matches the parser's rules. The command is left without a line end, because each specification
  // brings its own continuation before it.
  std::string text =
      "#compdef migral\n"
      "# zsh completion for migral, made by its build from the program's table of options: the\n"
      "# options, the values they take, file names for the OPUS file and folder names for the\n"
      "# SIMPLEX directory. zsh finds it in a folder of $fpath once compinit has run.\n"
      "\n"
      "_arguments -s -S";
  for (const OptionEntry& option : table.options) {
    const std::string explanation = concatenated({"[", zshEscaped(description(option)), "]"});
    const std::string value = zshEscaped(option.valueName);
    const std::string action = zshAction(option.completion, option.words);
    // Each spelling gets a specification of its own, as the marks for where the value stands
    // differ between long and short names.
    for (const std::string_view name : spellings(option)) {
      const bool isLong = name.starts_with("--");
      std::string argument(name);
      switch (option.value) {
        case OptionValue::none:
          argument += explanation;
          break;
        // A required value named SUFFIX with nothing to offer gives "--suffix=[...]:SUFFIX: " for
        // the long name and "-S+[...]:SUFFIX: " for the short one.
        case OptionValue::required:
          // "=": after "=" or in the next word; "+": in the rest of the word or in the next.
          argument += concatenated({isLong ? "=" : "+", explanation, ":", value, ":", action});
          break;
        // "=-" demands the value in the same word after "=", and the doubled colon makes it
        // optional.
        case OptionValue::optionalAfterEquals:
          // Only the long spelling takes the value, and only after "=": "-b" is the option alone.
          argument +=
              isLong ? concatenated({"=-", explanation, "::", value, ":", action}) : explanation;
          break;
      }
      text += concatenated({" \\\n  ", platform::singleQuoted(argument)});
    }
  }
  // _arguments numbers operands from 1, so the program's own table gives "1:OPUS-FILE:_files" and
  // "2:SIMPLEX-DIRECTORY:_files -/".
  for (std::size_t index = 0; index < table.operands.size(); ++index) {
    const OperandEntry& operand = table.operands[index];
    text += concatenated({" \\\n  ", platform::singleQuoted(concatenated(
                                         {std::to_string(index + 1), ":", zshEscaped(operand.name),
                                          ":", zshAction(operand.completion, {})}))});
  }
  text += "\n";
  return text;
}

std::string fishCompletion(const CommandLineTable& table) {
  const std::vector<std::string_view> valueOptions = longNamesWithValueInNextArgument(table);
  // fish keeps "--format=csv" as one word, which equals no name in the contains list, so no "="
  // needs handling here. commandline -opc gives the words before the cursor's, and the first, the
  // command itself, is dropped before counting. A word that is a pending value is no operand, so
  // the function fails for it whatever its number.
  std::string text =
      "# fish completion for migral, made by its build from the program's table of options: the\n"
      "# options, the values they take, file names for the OPUS file and folder names for the\n"
      "# SIMPLEX directory. fish loads it from a folder of $fish_complete_path.\n"
      "\n"
      "# Whether the word being completed is operand number $argv[1]. The words before it are "
      "read\n"
      "# as the program reads them: options, the values of those that take theirs in the next "
      "word,\n"
      "# the end of the options, and the operands.\n"
      "function __migral_is_operand\n"
      "    set -l operands 0\n"
      "    set -l options 1\n"
      "    set -l pending 0\n"
      "    set -l words (commandline -opc)\n"
      "    set -e words[1]\n"
      "    for argument in $words\n"
      "        if test $pending = 1\n"
      "            set pending 0\n"
      "        else if test $options = 0\n"
      "            set operands (math $operands + 1)\n"
      "        else if test \"$argument\" = --\n"
      "            set options 0\n"
      "        else if string match -q -- '--?*' $argument\n"
      "            contains -- $argument " +
      blankSeparated(valueOptions) +
      "; and set pending 1\n"
      "        else if string match -q -- '-?*' $argument\n"
      "            # Short options share an argument as getopt's do; one that takes a value ends "
      "them.\n"
      "            set -l letters (string sub -s 2 -- $argument)\n"
      "            while test -n \"$letters\"\n"
      "                if string match -q -- '*'(string sub -l 1 -- $letters)'*' " +
      fishQuoted(valueLetters(table)) +
      "\n"
      "                    test (string length -- $letters) = 1; and set pending 1\n"
      "                    break\n"
      "                end\n"
      "                set letters (string sub -s 2 -- $letters)\n"
      "            end\n"
      "        else\n"
      "            set operands (math $operands + 1)\n"
      "        end\n"
      "    end\n"
      "    test $pending = 0; and test (math $operands + 1) = $argv[1]; or return 1\n"
      "    # Before the end of the options, a word that begins with \"-\" is an option.\n"
      "    test $options = 0; or not string match -q -- '-*' (commandline -ct)\n"
      "end\n"
      "\n"
      "# File names only where an operand or a value names a file.\n"
      "complete -c migral -f\n";
  for (const OptionEntry& option : table.options) {
    // Ends the line, so it has to be the last piece of a complete command.
    const std::string described = concatenated({" -d ", fishQuoted(description(option)), "\n"});
    std::string line = "complete -c migral";
    if (!option.shortName.empty()) {
      // A value that only the long spelling takes after "=" is none of the short one's.
      if (option.value == OptionValue::optionalAfterEquals) {
        // This is a whole command of its own, and line stays untouched for the long spelling: such
        // an option takes two commands, the others one. fish wants the bare letter, so "-b" is cut
        // to "b".
        text += concatenated({line, " -s ", plain(option.shortName).substr(1), described});
      } else {
        line += concatenated({" -s ", plain(option.shortName).substr(1)});
      }
    }
    // An entry needs a long name here, since plain throws on an empty one. The two dashes are cut
    // off, as -l takes the name alone.
    line += concatenated({" -l ", plain(option.longName).substr(2)});
    switch (option.value) {
      case OptionValue::none:
        break;
      case OptionValue::required:
        line += fishValue(option);
        break;
      case OptionValue::optionalAfterEquals:
        // Without -r fish offers these only after "=", where the program takes them.
        if (option.completion == ValueCompletion::words) {
          line += concatenated({" -a ", fishQuoted(blankSeparated(option.words))});
        }
        break;
    }
    text += line + described;
  }
  for (std::size_t index = 0; index < table.operands.size(); ++index) {
    // The condition runs at each completion, so an operand's files or folders appear only when the
    // cursor is at that operand, counted from 1 as the function expects.
    text += concatenated({"complete -c migral -n '__migral_is_operand ", std::to_string(index + 1),
                          "'", fishOperand(table.operands[index].completion), " -d ",
                          fishQuoted(table.operands[index].name), "\n"});
  }
  return text;
}

}  // namespace migral::completion
