// The completions of migral's command line as each shell gives them: from the files the build
// made of the program's table of options, and from files made of a table of the tests' own,
// whose rows are of the kinds the program's table lacks so far (a value only after "=", short
// options with and without a value, a folder as a value). bash is asked by calling the function
// that its file names for migral, fish by complete -C, and zsh by typing the line and Tab at its
// line editor on a pseudo-terminal, through zpty. A shell that is not installed is skipped, with
// the reason.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line.hpp"
#include "completion/shell_completion.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Names = std::set<std::string>;

enum class Shell { bash, zsh, fish };

std::string shellName(Shell shell) {
  switch (shell) {
    case Shell::bash:
      return "bash";
    case Shell::zsh:
      return "zsh";
    case Shell::fish:
      return "fish";
  }
  return "";
}

std::string searchPath() {
  const char* const path = std::getenv("PATH");
  return path == nullptr ? "" : path;
}

// The shell's program as the search path finds it, or nothing.
fs::path installed(const std::string& program) {
  std::istringstream folders(searchPath());
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

// Runs the command to its end, its input empty, and gives what it wrote on standard output.
std::string run(const std::vector<std::string>& command,
                const std::vector<std::string>& environment, const fs::path& scratch) {
  const fs::path output = scratch / "output";
  const fs::path error = scratch / "error";
  const std::array<int, 3> streams = {
      ::open("/dev/null", O_RDONLY | O_CLOEXEC),
      ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644),
      ::open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  ExitResult end;
  {
    ChildProcess child(command, streams, {.environment = environment});
    for (const int descriptor : streams) {
      ::close(descriptor);
    }
    end = child.wait(deadlineIn(60s));
  }
  EXPECT_FALSE(end.timedOut) << command.back();
  EXPECT_EQ(end.exitStatus, 0) << command.back() << ": " << readFile(error);
  return readFile(output);
}

// Calls the function that the file names for migral with the words bash would make of the line:
// its COMP_WORDBREAKS takes the "=" of "--format=cs" for a word of its own.
constexpr std::string_view bashDriver = R"bash(source "$1"
cd "$2" || exit 3
shift 2
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
read -r -a how <<<"$(complete -p migral)"
for ((at = 0; at < ${#how[@]}; at++)); do
  [[ ${how[at]} == -F ]] && function=${how[at + 1]}
done
"$function" migral "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)bash";

// Starts an interactive zsh on a pseudo-terminal with the completion's folder in fpath, has it
// write each match that the completion adds between the bytes 01 and 02, types the line and Tab,
// and ends the shell once the completion is done.
constexpr std::string_view zshDriver = R"zsh(zmodload zsh/zpty || exit 3
zpty inner zsh -f -i
zpty -w inner "PROMPT='' RPROMPT='' PS2=''"
zpty -w inner "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w inner 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a matches
  builtin compadd -A matches "$@"
  (( $#matches )) && print -rn -- $'"'"'\1'"'"'${^matches}$'"'"'\2'"'"'
  builtin compadd "$@"
}'
zpty -w inner 'comppostfuncs=(exit)'
zpty -w inner "cd ${(q)2}"
zpty -w -n inner "$3"$'\t'
while zpty -r inner line; do print -rn -- "$line"; done
)zsh";

// A line to complete, and what the shell must offer for it.
struct Case {
  std::string line;
  Names offered;         // each of them is offered
  Names notOffered;      // none of them is
  bool exactly = false;  // and nothing but what is offered
};

Case exactly(std::string line, Names offered) {
  return {
      .line = std::move(line), .offered = std::move(offered), .notOffered = {}, .exactly = true};
}

Case offering(std::string line, Names offered, Names notOffered = {}) {
  return {.line = std::move(line),
          .offered = std::move(offered),
          .notOffered = std::move(notOffered),
          .exactly = false};
}

class ShellCompletion : public ::testing::TestWithParam<Shell> {
 protected:
  void SetUp() override {
    shell = installed(shellName(GetParam()));
    if (shell.empty()) {
      GTEST_SKIP() << shellName(GetParam()) << " is not installed";
    }
    fs::create_directories(work / "opus");
    fs::create_directories(work / "simplex");
    writeFile(work / "USER.DAT", "");
    writeFile(work / "OTHER.DAT", "");
    writeFile(dir / "drive.bash", bashDriver);
    writeFile(dir / "drive.zsh", zshDriver);
  }

  // What the shell offers for the line, its last word being completed: the names without a
  // folder's "/" and, where the last word is an option and its value, without "--option=".
  Names complete(const fs::path& completions, const std::string& line) {
    std::vector<std::string> command;
    std::vector<std::string> environment;
    switch (GetParam()) {
      case Shell::bash:
        command = {shell.string(),
                   "--norc",
                   "--noprofile",
                   (dir / "drive.bash").string(),
                   (completions / completion::bashFileName).string(),
                   work.string()};
        for (const std::string& word : bashWords(line)) {
          command.push_back(word);
        }
        break;
      case Shell::zsh:
        command = {shell.string(),       "-f",          (dir / "drive.zsh").string(),
                   completions.string(), work.string(), line};
        environment = {"TERM=xterm"};
        break;
      case Shell::fish:
        // fish loads a command's completion only for a command it finds.
        command = {shell.string(),
                   "--no-config",
                   "-c",
                   "set -g fish_complete_path $argv[1]; cd $argv[2]; complete -C $argv[3]",
                   completions.string(),
                   work.string(),
                   line};
        environment = {
            "XDG_CONFIG_HOME=" + (dir / "config").string(),
            "XDG_DATA_HOME=" + (dir / "data").string(),
            "PATH=" + fs::path(MIGRAL_BUILT_PROGRAM).parent_path().string() + ":" + searchPath()};
        break;
    }
    const std::string output = run(command, environment, dir.path());
    Names names;
    const std::string_view lastWord = std::string_view(line).substr(line.rfind(' ') + 1);
    const std::size_t equals = lastWord.starts_with("-") ? lastWord.find('=') : std::string::npos;
    const auto add = [&](std::string name) {
      if (equals != std::string::npos && name.starts_with(lastWord.substr(0, equals + 1))) {
        name.erase(0, equals + 1);
      }
      if (name.size() > 1 && name.ends_with('/')) {
        name.pop_back();
      }
      names.insert(name);
    };
    if (GetParam() == Shell::zsh) {
      for (std::size_t start = 0; (start = output.find('\x01', start)) != std::string::npos;) {
        const std::size_t end = output.find('\x02', start);
        add(output.substr(start + 1, end - start - 1));
        start = end;
      }
    } else {
      std::istringstream lines(output);
      for (std::string name; std::getline(lines, name);) {
        add(name.substr(0, name.find('\t')));
      }
    }
    return names;
  }

  // The words of the line as bash makes them with its COMP_WORDBREAKS, which holds "=".
  static std::vector<std::string> bashWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream split(line);
    for (std::string word; split >> word;) {
      const std::size_t equals = word.starts_with("-") ? word.find('=') : std::string::npos;
      if (equals == std::string::npos) {
        words.push_back(word);
        continue;
      }
      words.push_back(word.substr(0, equals));
      words.emplace_back("=");
      if (equals + 1 < word.size()) {
        words.push_back(word.substr(equals + 1));
      }
    }
    if (line.ends_with(' ')) {
      words.emplace_back();
    }
    return words;
  }

  void expectCompletions(const fs::path& completions, const std::vector<Case>& cases) {
    for (const Case& tried : cases) {
      const Names names = complete(completions, tried.line);
      if (tried.exactly) {
        EXPECT_EQ(names, tried.offered) << "'" << tried.line << "'";
        continue;
      }
      for (const std::string& name : tried.offered) {
        EXPECT_TRUE(names.contains(name)) << "'" << tried.line << "' lacks " << name;
      }
      for (const std::string& name : tried.notOffered) {
        EXPECT_FALSE(names.contains(name)) << "'" << tried.line << "' offers " << name;
      }
    }
  }

  fs::path shell;
  TempDir dir;
  fs::path work = dir / "work";
};

const Names files = {"USER.DAT", "OTHER.DAT"};
const Names folders = {"opus", "simplex"};
const Names filesAndFolders = {"USER.DAT", "OTHER.DAT", "opus", "simplex"};

Names wordsOf(const OptionEntry& option) {
  return {option.words.begin(), option.words.end()};
}

TEST_P(ShellCompletion, CompletesTheProgramsOptionsTheirValuesAndTheOperands) {
  std::vector<Case> cases = {
      exactly("migral --sh", {"--show-opus", "--show-simplex"}),
      offering("migral ", filesAndFolders),
      offering("migral USER.DAT ", folders, files),
      offering("migral USER.DAT simplex ", {}, filesAndFolders),
      offering("migral -- ", filesAndFolders),
      offering("migral -- -x ", folders, files),
  };
  // Every option of the table, each value of those whose values are words, and a file name
  // where a value names a file.
  Names longNames;
  for (const OptionEntry& option : commandLineOptions()) {
    longNames.insert(std::string(option.longName));
    const std::string spelling(option.longName);
    // fish offers an option whose value may follow it after "=" in both spellings, with and
    // without the "=".
    if (GetParam() == Shell::fish && option.value == OptionValue::optionalAfterEquals) {
      longNames.insert(spelling + "=");
    }
    if (option.completion == ValueCompletion::words) {
      cases.push_back(exactly("migral " + spelling + "=", wordsOf(option)));
      if (option.value == OptionValue::required) {
        cases.push_back(exactly("migral " + spelling + " ", wordsOf(option)));
        cases.push_back(exactly("migral --show-opus USER.DAT " + spelling + " ", wordsOf(option)));
      }
    }
    if (option.completion == ValueCompletion::file) {
      cases.push_back(offering("migral " + spelling + " ", {"USER.DAT"}));
    }
  }
  cases.push_back(exactly("migral --", longNames));
  expectCompletions(MIGRAL_COMPLETION_DIRECTORY, cases);
}

// Rows of every kind the table can hold, after options that the GNU tools have taught users; which
// option each row stands for is of no account to the completions.
constexpr std::array backupControls = {std::string_view("none"), std::string_view("simple"),
                                       std::string_view("numbered"), std::string_view("existing")};
constexpr std::array columnNames = {std::string_view("name"), std::string_view("level")};
constexpr auto fixtureOptions = std::to_array<OptionEntry>({
    {.option = Option::help, .longName = "--help", .shortName = "-h", .otherName = "/?"},
    {.option = Option::version,
     .longName = "--backup",
     .shortName = "-b",
     .value = OptionValue::optionalAfterEquals,
     .valueName = "CONTROL",
     .completion = ValueCompletion::words,
     .words = backupControls},
    {.option = Option::version,
     .longName = "--suffix",
     .shortName = "-S",
     .value = OptionValue::required,
     .valueName = "SUFFIX"},
    {.option = Option::version, .longName = "--dry-run", .shortName = "-n"},
    {.option = Option::format,
     .longName = "--columns",
     .value = OptionValue::required,
     .valueName = "LIST",
     .completion = ValueCompletion::words,
     .words = columnNames},
    {.option = Option::showOpus,
     .longName = "--into",
     .value = OptionValue::required,
     .valueName = "FOLDER",
     .completion = ValueCompletion::folder},
});

TEST_P(ShellCompletion, CompletesRowsOfEveryKindAndReadsTheWordsBeforeAsTheParserDoes) {
  const completion::CommandLineTable table = {fixtureOptions, commandLineOperands};
  TempDir completions;
  writeFile(completions / completion::bashFileName, completion::bashCompletion(table));
  writeFile(completions / completion::zshFileName, completion::zshCompletion(table));
  writeFile(completions / completion::fishFileName, completion::fishCompletion(table));
  const Names controls = {"none", "simple", "numbered", "existing"};
  expectCompletions(completions.path(),
                    {
                        exactly("migral --backup=", controls),
                        offering("migral --backup ", filesAndFolders, controls),
                        exactly("migral --columns=", {"name", "level"}),
                        exactly("migral --columns ", {"name", "level"}),
                        offering("migral --into ", folders, files),
                        offering("migral -S ", {}, filesAndFolders),
                        offering("migral -S .old ", filesAndFolders),
                        offering("migral --suffix .old USER.DAT ", folders, files),
                        offering("migral -bS .old USER.DAT ", folders, files),
                        offering("migral -S.old USER.DAT ", folders, files),
                        offering("migral -bn USER.DAT ", folders, files),
                        exactly("migral --dr", {"--dry-run"}),
                    });
}

INSTANTIATE_TEST_SUITE_P(EachShell, ShellCompletion,
                         ::testing::Values(Shell::bash, Shell::zsh, Shell::fish),
                         [](const ::testing::TestParamInfo<Shell>& shell) {
                           return shellName(shell.param);
                         });

// Where COMP_WORDBREAKS lacks "=", bash gives an option and its value as one word, and the
// completions must hold the option too.
TEST(BashCompletion, CompletesAValueTypedInOneWordWithItsOption) {
  const fs::path bash = installed("bash");
  ASSERT_FALSE(bash.empty()) << "bash, which every host of the tests has, is not found";
  TempDir dir;
  writeFile(dir / "drive.bash", bashDriver);
  const fs::path completion = fs::path(MIGRAL_COMPLETION_DIRECTORY) / completion::bashFileName;
  EXPECT_EQ(run({bash.string(), "--norc", "--noprofile", (dir / "drive.bash").string(),
                 completion.string(), dir.path().string(), "migral", "--format=cs"},
                {}, dir.path()),
            "--format=csv\n");
}

}  // namespace
}  // namespace migral::testing
