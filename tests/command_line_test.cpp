/*
 * Feeds lists of arguments to readCommandLine and checks the CommandLine that comes back: the
 * action, the argument blamed and why, the operands, the listing, the backup and the dry run. The
 * larger tests are tables, one row for each argument list with the fields it must give, and a loop
 * that runs the rows and names the failing one by its arguments. The backup's environment defaults
 * are handed in as a value, so no row depends on the environment of the test run. One test walks
 * the parser's own option table instead, and the last two check the help and the refusal as
 * finished text. The tests share no state and can run in any order.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace migral {
namespace {

// A refusal outranks an action that an earlier option has already decided: "--version -x -y" is
// refused and shows no version. Of two bad arguments the first is the one named, "-x" in that row.
TEST(CommandLine, TellsWhatTheArgumentsAskFor) {
  struct Case {
    std::vector<std::string_view> arguments;
    CommandLineAction action;
    std::string_view offendingArgument;
    // A row that leaves this out still checks something: the operands must then be empty. So
    // "--help USER.DAT" must drop its operand, and the refused "a b c" must hand back none of the
    // three.
    std::vector<std::string_view> operands = {};
  };
  using enum CommandLineAction;
  const Case cases[] = {
      {{}, runDialogue, ""},
      {{"--help"}, showHelp, ""},
      {{"-h"}, showHelp, ""},
      {{"/?"}, showHelp, ""},
      {{"--version"}, showVersion, ""},
      // Among options the first decides, and operands beside an option go unused.
      {{"--version", "--help"}, showVersion, ""},
      {{"-h", "--version"}, showHelp, ""},
      {{"--help", "USER.DAT"}, showHelp, ""},
      {{"USER.DAT", "simplex", "--version"}, showVersion, ""},
      // Operands: the replies, in the order of the questions.
      {{"USER.DAT"}, runDialogue, "", {"USER.DAT"}},
      {{"opus/USER.DAT", "simplex"}, runDialogue, "", {"opus/USER.DAT", "simplex"}},
      {{""}, runDialogue, "", {""}},
      {{" C:\\OPUS\\USER.DAT ", ""}, runDialogue, "", {" C:\\OPUS\\USER.DAT ", ""}},
      // "-" alone is a name; after "--" everything is, a second "--" too.
      {{"-"}, runDialogue, "", {"-"}},
      {{"--", "-h", "--"}, runDialogue, "", {"-h", "--"}},
      {{"--", "--version"}, runDialogue, "", {"--version"}},
      {{"--"}, runDialogue, ""},
      {{"/h"}, runDialogue, "", {"/h"}},
      // What no reply can hold, and a third operand, are refused wherever they stand.
      {{"a", "b", "c"}, refuseArgument, "c"},
      {{"--help", "a", "b", "c"}, refuseArgument, "c"},
      {{"--", "a", "b", "-c"}, refuseArgument, "-c"},
      {{"opus\nUSER.DAT"}, refuseArgument, "opus\nUSER.DAT"},
      {{"USER.DAT\r"}, refuseArgument, "USER.DAT\r"},
      {{"--", "USER.DAT\x1a"}, refuseArgument, "USER.DAT\x1a"},
      // An unknown option is refused, so a typo never goes unnoticed.
      {{"--version", "-x", "-y"}, refuseArgument, "-x"},
      {{"USER.DAT", "--frob"}, refuseArgument, "--frob"},
      // Only the exact spellings: no abbreviation, no other case, no value.
      {{"--vers"}, refuseArgument, "--vers"},
      {{"--HELP"}, refuseArgument, "--HELP"},
      {{"-H"}, refuseArgument, "-H"},
      {{"--help=all"}, refuseArgument, "--help=all"},
      {{"-?"}, refuseArgument, "-?"},
  };
  for (const Case& tried : cases) {
    std::string shown;
    // The quotes keep an empty argument and blanks at the ends visible in the message: the row
    // with " C:\OPUS\USER.DAT " and "" ends in ''. The row without arguments gives an empty
    // message.
    for (const std::string_view argument : tried.arguments) {
      shown += " '" + std::string(argument) + "'";
    }
    const CommandLine commandLine = readCommandLine(tried.arguments);
    EXPECT_EQ(commandLine.action, tried.action) << shown;
    EXPECT_EQ(commandLine.offendingArgument, tried.offendingArgument) << shown;
    EXPECT_EQ(commandLine.operands, tried.operands) << shown;
  }
}

TEST(CommandLine, ReadsWhichFileToShowAndInWhichFormat) {
  using listing::ListingFormat;
  using listing::UserFile;
  struct Case {
    std::vector<std::string_view> arguments;
    UserFile file;
    std::string_view fileName;
    // Without --format the parser leaves this unset and chooses no format itself, so a listing can
    // still tell "not asked for" from a named format.
    std::optional<ListingFormat> format;
  };
  // A long option is parted at its first "=" only: "--show-opus==x" gives the file name "=x", and
  // an "=" in a separate value, as in "a=b", stays part of the name.
  const Case cases[] = {
      {{"--show-opus", "USER.DAT"}, UserFile::opus, "USER.DAT", std::nullopt},
      {{"--show-opus=C:\\OPUS\\USER.DAT"}, UserFile::opus, "C:\\OPUS\\USER.DAT", std::nullopt},
      {{"--show-simplex", "USERLIST.BBS", "--format=table"},
       UserFile::simplex,
       "USERLIST.BBS",
       ListingFormat::table},
      {{"--format", "csv", "--show-simplex", "L"}, UserFile::simplex, "L", ListingFormat::csv},
      {{"--show-opus", "U", "--format=jsonl"}, UserFile::opus, "U", ListingFormat::jsonLines},
      // The value is the next argument whatever it looks like; "=" only parts a long option.
      {{"--show-opus", "--help"}, UserFile::opus, "--help", std::nullopt},
      {{"--show-opus", "a=b"}, UserFile::opus, "a=b", std::nullopt},
      {{"--show-opus==x"}, UserFile::opus, "=x", std::nullopt},
      // The last format named counts.
      {{"--show-opus", "U", "--format=csv", "--format=jsonl"},
       UserFile::opus,
       "U",
       ListingFormat::jsonLines},
  };
  // The messages take front() of the arguments, which is undefined for an empty list, so a row of
  // this table needs at least one argument.
  for (const Case& tried : cases) {
    const CommandLine commandLine = readCommandLine(tried.arguments);
    EXPECT_EQ(commandLine.action, CommandLineAction::showUsers) << tried.arguments.front();
    EXPECT_EQ(commandLine.listing.file, tried.file) << tried.arguments.front();
    EXPECT_EQ(commandLine.listing.fileName, tried.fileName) << tried.arguments.front();
    EXPECT_EQ(commandLine.listing.format, tried.format) << tried.arguments.front();
  }
}

TEST(CommandLine, RefusesAListingItCannotTakeAsItRefusesAnUnknownArgument) {
  struct Case {
    std::vector<std::string_view> arguments;
    // What is blamed depends on the fault. A missing value or an empty column list blames the
    // option as it was written, "--show-opus=" with its "=" included. A bad value blames only the
    // piece that is wrong: "xml" out of "--format=xml", "nmae" out of "--columns=name,nmae", and
    // the empty text after the comma of "--columns=name,".
    std::string_view offendingArgument;
    Refusal refusal;
  };
  using enum Refusal;
  // The order of the checks shows in these rows. "--format" alone lacks its value, and that is
  // reported before the lack of a listing. A format without a listing is refused even behind
  // --help, which would otherwise decide. Column names are checked against the file shown, so
  // "blank_text" is unknown to the OPUS file though the SIMPLEX file has it, and "all" counts only
  // when it is the whole list.
  const Case cases[] = {
      {{"--show-opus"}, "--show-opus", missingValue},
      {{"--format"}, "--format", missingValue},
      {{"--show-opus="}, "--show-opus=", missingValue},
      {{"--show-simplex", "   "}, "--show-simplex", missingValue},
      {{"--show-opus", "U", "--show-simplex", "L"}, "--show-simplex", secondListing},
      {{"--show-opus", "U", "--show-opus=V"}, "--show-opus=V", secondListing},
      {{"--show-opus", "U", "--format=xml"}, "xml", unknownFormat},
      {{"--show-opus", "U", "--format=CSV"}, "CSV", unknownFormat},
      {{"--show-opus", "U", "--format="}, "", unknownFormat},
      {{"--format=csv"}, "--format=csv", formatWithoutListing},
      {{"--help", "--format", "csv"}, "--format", formatWithoutListing},
      {{"--no-pager"}, "--no-pager", formatWithoutListing},
      {{"--show-opus", "U", "--no-pager=yes"}, "--no-pager=yes", unknownArgument},
      {{"--columns=name"}, "--columns=name", columnsWithoutListing},
      {{"--columns"}, "--columns", missingValue},
      {{"--show-opus", "U", "--columns="}, "--columns=", emptyColumnList},
      {{"--show-opus", "U", "--columns", ""}, "--columns", emptyColumnList},
      {{"--show-opus", "U", "--columns=name,nmae"}, "nmae", unknownColumn},
      {{"--show-opus", "U", "--columns=name,"}, "", unknownColumn},
      {{"--show-opus", "U", "--columns=Name"}, "Name", unknownColumn},
      {{"--show-opus", "U", "--columns=blank_text"}, "blank_text", unknownColumn},
      {{"--show-opus", "U", "--columns=name,all"}, "all", unknownColumn},
      {{"--columns=flags,name,flags", "--show-simplex", "L"}, "flags", repeatedColumn},
      {{"--show-opus", "U", "--help=x"}, "--help=x", unknownArgument},
      {{"--show-opus", "U", "extra"}, "extra", unknownArgument},
      {{"--show-op", "U"}, "--show-op", unknownArgument},
      {{"-show-opus=U"}, "-show-opus=U", unknownArgument},
  };
  // Several rows begin with the same --show-opus, so the message names the last argument. As with
  // front(), the list must not be empty.
  for (const Case& tried : cases) {
    const CommandLine commandLine = readCommandLine(tried.arguments);
    EXPECT_EQ(commandLine.action, CommandLineAction::refuseArgument) << tried.arguments.back();
    EXPECT_EQ(commandLine.offendingArgument, tried.offendingArgument) << tried.arguments.back();
    EXPECT_EQ(commandLine.refusal, tried.refusal) << tried.arguments.back();
  }
}

// The columns are read by the file to be shown, wherever --show-opus or --show-simplex stands.
TEST(CommandLine, ReadsTheColumnsAndThePagerOfAListing) {
  struct Case {
    std::vector<std::string_view> arguments;
    // The indices of the columns in the order they were asked for, not sorted: "name,record" gives
    // 1, 0. The outer braces of a row make the optional and the inner ones the vector, so {{6}} is
    // a list of the one index 6. Without --columns it stays unset, whereas "all" is written out as
    // every index, 0 to 14 for the SIMPLEX file.
    std::optional<std::vector<std::size_t>> columns;
    bool pager = true;
  };
  const Case cases[] = {
      {{"--show-opus", "U"}, std::nullopt},
      {{"--show-opus", "U", "--columns=name,record"}, {{1, 0}}},
      {{"--columns", "empty,level_code", "--show-opus", "U"}, {{15, 2}}},
      {{"--columns=blank_text", "--show-simplex", "L"}, {{6}}},
      {{"--show-simplex", "L", "--columns=all"},
       {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}},
      // The last list named counts.
      {{"--show-opus", "U", "--columns=empty", "--columns=name"}, {{1}}},
      {{"--show-opus", "U", "--no-pager"}, std::nullopt, false},
      {{"--no-pager", "--show-simplex", "L", "--columns=flags"}, {{3}}, false},
  };
  for (const Case& tried : cases) {
    const CommandLine commandLine = readCommandLine(tried.arguments);
    EXPECT_EQ(commandLine.action, CommandLineAction::showUsers) << tried.arguments.back();
    EXPECT_EQ(commandLine.listing.columns, tried.columns) << tried.arguments.back();
    EXPECT_EQ(commandLine.listing.pager, tried.pager) << tried.arguments.back();
  }
}

TEST(CommandLine, AmongOptionsAloneTheFirstDecidesAListingToo) {
  const std::vector<std::string_view> helpFirst = {"--help", "--show-opus", "U"};
  EXPECT_EQ(readCommandLine(helpFirst).action, CommandLineAction::showHelp);
  // The later --version is passed over, not refused. An operand behind a listing has no such luck:
  // "--show-opus U extra" is refused in the table above.
  const std::vector<std::string_view> listingFirst = {"--show-opus", "U", "--version"};
  EXPECT_EQ(readCommandLine(listingFirst).action, CommandLineAction::showUsers);
}

// The table is the parser's: every spelling it lists is taken, and each value is taken as the
// table says, in the next argument or after "=".
TEST(CommandLine, TakesEverySpellingOfTheOptionTable) {
  for (const OptionEntry& option : commandLineOptions()) {
    std::vector<std::vector<std::string>> spelt;
    // An option has up to three spellings; an empty one means that it lacks that spelling.
    for (const std::string_view name : {option.longName, option.shortName, option.otherName}) {
      if (name.empty()) {
        continue;
      }
      // An option that takes one of a fixed set of words would refuse "USER.DAT", so its first
      // word is used. Where the table lists no words the value is free, and a file name serves for
      // a suffix too.
      const std::string value = option.words.empty() ? "USER.DAT" : std::string(option.words[0]);
      std::vector<std::string> arguments = {std::string(name)};
      // Only a required value is added; an option that can do without one is tried bare.
      // --show-opus thus yields two lists, "--show-opus=USER.DAT" and "--show-opus" with
      // "USER.DAT" after it.
      if (option.value == OptionValue::required) {
        arguments.push_back(value);
        // A short option takes an attached value without "=", as "-S.bak" does in the next test,
        // so the joined form is built for long spellings only.
        if (name.starts_with("--")) {
          spelt.push_back({std::string(name) + "=" + value});
        }
      }
      spelt.push_back(arguments);
    }
    // Each list is taken by value because the listing may be appended to it below.
    for (std::vector<std::string> arguments : spelt) {
      // A format, the columns and --no-pager go with a listing.
      if (option.option == Option::format || option.option == Option::columns ||
          option.option == Option::noPager) {
        // The listing added is one of the OPUS file, so the first word the table gives for the
        // columns has to be one that this file accepts.
        arguments.insert(arguments.end(), {"--show-opus", "USER.DAT"});
      }
      // The views point into the strings of arguments, so they are made only after the insertion,
      // which may move those strings.
      const std::vector<std::string_view> words(arguments.begin(), arguments.end());
      const CommandLine commandLine = readCommandLine(words);
      // Only acceptance is checked here; what each option leads to is left to the other tests. The
      // reason is printed as a number because a scoped enumeration has no stream output of its
      // own.
      EXPECT_NE(commandLine.action, CommandLineAction::refuseArgument)
          << arguments.front() << " refused as " << static_cast<int>(commandLine.refusal);
    }
  }
}

TEST(CommandLine, ReadsTheBackupAndTheDryRunAsGnuCpAndMvDo) {
  using io::BackupControl::existing;
  using io::BackupControl::numbered;
  using io::BackupControl::simple;
  constexpr io::BackupControl noBackup = io::BackupControl::none;
  struct Case {
    std::vector<std::string_view> arguments;
    BackupDefaults defaults;
    io::BackupControl control;
    // The suffix expected when none is given or the one given cannot be used: an empty one, or one
    // with a folder separator such as "a/b" or "old\", falls back to "~". Such a -S still asks for
    // a backup, hence "existing" in its rows.
    std::string suffix = "~";
    bool dryRun = false;
  };
  // Stands for an environment in which neither variable is set.
  const BackupDefaults unset;
  // The control comes from the option's own value, else from VERSION_CONTROL, else it is
  // "existing". A later -b starts this over: after "--backup=numbered" it gives "existing", not
  // "numbered". A value may be shortened as long as it stays unambiguous, so "nu" is "numbered". A
  // suffix does not overrule an explicit "none".
  const Case cases[] = {
      {{}, unset, noBackup},
      {{"-b"}, unset, existing},
      {{"--backup"}, unset, existing},
      {{"--backup=numbered"}, unset, numbered},
      {{"--backup=t"}, unset, numbered},
      {{"--backup=nil"}, unset, existing},
      {{"--backup=never"}, unset, simple},
      {{"--backup=off"}, unset, noBackup},
      {{"--backup=nu"}, unset, numbered},
      // VERSION_CONTROL stands in for a control not given; empty, it is not set.
      {{"-b"}, {.versionControl = "numbered"}, numbered},
      {{"--backup"}, {.versionControl = "t"}, numbered},
      {{"--backup=simple"}, {.versionControl = "numbered"}, simple},
      {{"-b"}, {.versionControl = ""}, existing},
      {{}, {.versionControl = "numbered"}, noBackup},
      // A suffix asks for a backup; SIMPLE_BACKUP_SUFFIX stands in for one not given.
      {{"-S", ".bak"}, unset, existing, ".bak"},
      {{"-S.bak"}, unset, existing, ".bak"},
      {{"--suffix=.old", "--backup=simple"}, unset, simple, ".old"},
      {{"-b"}, {.simpleBackupSuffix = ".orig"}, existing, ".orig"},
      {{"-b", "-S", ".x"}, {.simpleBackupSuffix = ".orig"}, existing, ".x"},
      {{"-S", ""}, unset, existing, "~"},
      {{"-S", "a/b"}, unset, existing, "~"},
      {{"-b"}, {.simpleBackupSuffix = "old\\"}, existing, "~"},
      // Of the backup's options the last counts.
      {{"--backup=numbered", "-b"}, unset, existing},
      {{"--backup=none", "-S", ".x"}, unset, noBackup, ".x"},
      {{"-n"}, unset, noBackup, "~", true},
      {{"--dry-run", "USER.DAT"}, unset, noBackup, "~", true},
      {{"-bn", "USER.DAT"}, unset, existing, "~", true},
  };
  for (const Case& tried : cases) {
    std::string shown;
    for (const std::string_view argument : tried.arguments) {
      shown += " '" + std::string(argument) + "'";
    }
    const CommandLine commandLine = readCommandLine(tried.arguments, tried.defaults);
    EXPECT_EQ(commandLine.action, CommandLineAction::runDialogue) << shown;
    EXPECT_EQ(commandLine.backup.control, tried.control) << shown;
    // Without a backup the suffix has no use, so it is compared only where one is to be made.
    if (tried.control != noBackup) {
      EXPECT_EQ(commandLine.backup.suffix, tried.suffix) << shown;
    }
    EXPECT_EQ(commandLine.dryRun, tried.dryRun) << shown;
  }
}

TEST(CommandLine, RefusesABackupControlThatNamesNone) {
  struct Case {
    std::vector<std::string_view> arguments;
    BackupDefaults defaults;
    // For a bad control this is the value alone. It need not come from the arguments: with "-b"
    // and VERSION_CONTROL set to "bogus" it is "bogus", and the refusal tells which of the two
    // sources it came from.
    std::string_view offendingArgument;
    Refusal refusal;
  };
  using enum Refusal;
  // A suffix alone asks for a backup and so has VERSION_CONTROL read too: "-S ~" is refused over
  // the variable's "n". A bad letter in a group such as "-bx" blames the whole argument.
  const Case cases[] = {
      {{"--backup=x"}, {}, "x", unknownBackupControl},
      // "n" begins none, nil, never and numbered.
      {{"--backup=n"}, {}, "n", unknownBackupControl},
      {{"--backup="}, {}, "", unknownBackupControl},
      {{"--help", "--backup=x"}, {}, "x", unknownBackupControl},
      {{"-b"}, {.versionControl = "bogus"}, "bogus", unknownVersionControl},
      {{"-S", "~"}, {.versionControl = "n"}, "n", unknownVersionControl},
      {{"-S"}, {}, "-S", missingValue},
      {{"--dry-run=x"}, {}, "--dry-run=x", unknownArgument},
      {{"-bx"}, {}, "-bx", unknownArgument},
      // A listing changes nothing: neither a backup nor a dry run goes with it.
      {{"--dry-run", "--show-opus", "U"}, {}, "--dry-run", conversionOptionWithListing},
      {{"--show-simplex", "L", "-b"}, {}, "-b", conversionOptionWithListing},
  };
  for (const Case& tried : cases) {
    const CommandLine commandLine = readCommandLine(tried.arguments, tried.defaults);
    EXPECT_EQ(commandLine.action, CommandLineAction::refuseArgument) << tried.arguments.front();
    EXPECT_EQ(commandLine.offendingArgument, tried.offendingArgument) << tried.arguments.front();
    EXPECT_EQ(commandLine.refusal, tried.refusal) << tried.arguments.front();
  }
  // VERSION_CONTROL is read only for a backup that takes it.
  const std::vector<std::string_view> help = {"--help", "-b"};
  // With --help first no backup is made, so the bogus variable does no harm. A bad value in the
  // arguments themselves is refused even then, as the row "--help --backup=x" shows.
  EXPECT_EQ(readCommandLine(help, {.versionControl = "bogus"}).action, CommandLineAction::showHelp);
  const std::vector<std::string_view> given = {"--backup=simple"};
  // The option brings its own control, so the variable is never needed and its bad value goes
  // unnoticed.
  EXPECT_EQ(readCommandLine(given, {.versionControl = "bogus"}).action,
            CommandLineAction::runDialogue);
}

TEST(CommandLine, ReadsShortOptionsAsGetoptDoes) {
  const std::vector<std::string_view> twice = {"-hh"};
  EXPECT_EQ(readCommandLine(twice).action, CommandLineAction::showHelp);
  // The "h" is known and would show the help, but the unknown "z" refuses the argument as a whole,
  // and it is named whole, not as "z".
  const std::vector<std::string_view> unknownLetter = {"-hz"};
  const CommandLine refused = readCommandLine(unknownLetter);
  EXPECT_EQ(refused.action, CommandLineAction::refuseArgument);
  EXPECT_EQ(refused.offendingArgument, "-hz");
}

TEST(CommandLine, EveryLineOfTheHelpFitsAnEightyColumnScreen) {
  // With "\r\n" as the line end, each "\r" would count as a character of its line below.
  const std::string help = helpText("\n");
  // The loop measures only lines that end in "\n"; a last line without one would slip through
  // unmeasured, so the test stops here if there is one.
  ASSERT_TRUE(help.ends_with("\n"));
  std::size_t lineStart = 0;
  for (std::size_t end = 0; (end = help.find('\n', lineStart)) != std::string::npos;
       lineStart = end + 1) {
    // The length leaves out the line end: 79 characters pass and 80 fail, which keeps the last
    // column free, where some screens wrap at once and would show an empty line.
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
  // The reason picks the wording, and with it the list of values that would have been taken. Left
  // out, as in the calls above, it means an unknown argument.
  EXPECT_EQ(
      refusalText("x\ty", "\n", Refusal::unknownFormat),
      "migral: unknown format 'x?y' (table, csv or jsonl); 'migral --help' shows the usage\n");
  EXPECT_EQ(refusalText("n", "\n", Refusal::unknownBackupControl),
            "migral: unknown backup control 'n' (none, numbered, existing or simple); 'migral "
            "--help' shows the usage\n");
  // The value came from the environment, so the text names the variable; the user would look for
  // "bogus" among the arguments in vain.
  EXPECT_EQ(refusalText("bogus", "\n", Refusal::unknownVersionControl),
            "migral: VERSION_CONTROL='bogus' names no backup control (none, numbered, existing or "
            "simple); 'migral --help' shows the usage\n");
}

}  // namespace
}  // namespace migral
