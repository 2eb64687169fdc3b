// The replies given as operands and the replies pasted in quotes, on the real program: each run
// against the run it must equal byte for byte (standard output, standard error, exit status and
// the list it leaves), in a folder of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;

std::string hostLineEnd() {
  return programIsWindowsBuild() ? "\r\n" : "\n";
}

const std::vector<OpusUser> users = {{.userName = "SAM SYSOP", .levelCode = 255},
                                     {.userName = "GUEST", .levelCode = 20}};

// The same files in every folder: the OPUS file under three names, one of them "-" and one
// beginning with "-", and the SIMPLEX folder; names that hold quotes come with the runs.
void furnish(const fs::path& dir) {
  fs::create_directory(dir / "opus");
  fs::create_directory(dir / "simplex");
  for (const char* const name : {"opus/USER.DAT", "-", "-USER.DAT"}) {
    writeFile(dir / name, opusFile(users));
  }
}

struct Run {
  std::vector<std::string> arguments{};
  std::string input{};
  InputKind inputKind = InputKind::pipe;
};

struct Outcome {
  ProcessResult process;
  std::optional<std::string> list;  // the list's bytes, when there is one
};

// A run in a folder of its own, furnished afresh; the list is looked for in the given folder.
Outcome runIn(const Run& run, const fs::path& listFolder = "simplex") {
  TempDir dir;
  furnish(dir.path());
  writeFile(dir / "'quoted.dat'", opusFile(users));
  fs::create_directory(dir / "'listed'");
  fs::create_directory(dir / "quoted.dat");
  // Names as a shell escapes them, and a name that its escaped form names as it stands.
  fs::create_directories(dir / "my bbs/opus files");
  fs::create_directory(dir / "dir");
  for (const char* const name :
       {"my bbs/opus files/USER.DAT", "it's (1).DAT", "dir/ x.dat", "dir x.dat"}) {
    writeFile(dir / name, opusFile(users));
  }
  ProcessOptions options;
  options.input = run.input;
  options.inputKind = run.inputKind;
  options.workingDirectory = dir.path();
  options.extraArguments = run.arguments;
  Outcome outcome{.process = runMigral(options), .list = std::nullopt};
  EXPECT_FALSE(outcome.process.timedOut);
  if (const fs::path list = dir.path() / listFolder / "USERLIST.BBS"; fs::exists(list)) {
    outcome.list = readFile(list);
  }
  return outcome;
}

void expectSame(const Outcome& tried, const Outcome& expected, const std::string& shown) {
  EXPECT_EQ(tried.process.output, expected.process.output) << shown;
  EXPECT_EQ(tried.process.error, expected.process.error) << shown;
  EXPECT_EQ(tried.process.exitStatus, expected.process.exitStatus) << shown;
  EXPECT_EQ(tried.list, expected.list) << shown;
}

std::string shownArguments(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) {
    shown += " '" + argument + "'";
  }
  return shown;
}

struct SameRun {
  Run tried;
  Run expected;
  // Not empty: the argument refused instead, as an unknown option is refused.
  std::string refused{};
};

TEST(Operands, EachTakesThePlaceOfItsReplyAsOnAPipe) {
  const std::string tooLong(4097, 'x');
  const SameRun cases[] = {
      {{.arguments = {"opus/USER.DAT", "simplex"}}, {.input = "opus/USER.DAT\nsimplex\n"}},
      // Operands take no input: standard input is not read, even when it holds replies.
      {{.arguments = {"opus/USER.DAT", "simplex"}, .input = "other\nreplies\n"},
       {.input = "opus/USER.DAT\nsimplex\n"}},
      // One operand, the second reply from a pipe or a file.
      {{.arguments = {"opus\\USER.DAT"}, .input = "simplex\n"},
       {.input = "opus\\USER.DAT\nsimplex\n"}},
      {{.arguments = {"opus\\USER.DAT"}, .input = "simplex\r\n", .inputKind = InputKind::file},
       {.input = "opus\\USER.DAT\r\nsimplex\r\n"}},
      // With none to give the second reply, the input ends there as on a pipe.
      {{.arguments = {"opus/USER.DAT"}}, {.input = "opus/USER.DAT\n"}},
      // The reply rules: blanks around a name, an empty directory, a missing source, the limit.
      {{.arguments = {"  opus/USER.DAT  ", ""}}, {.input = "  opus/USER.DAT  \n\n"}},
      {{.arguments = {"opus/NOTHERE.DAT", "simplex"}}, {.input = "opus/NOTHERE.DAT\nsimplex\n"}},
      {{.arguments = {tooLong, "simplex"}}, {.input = tooLong + "\nsimplex\n"}},
      {{.arguments = {"opus/USER.DAT", tooLong}}, {.input = "opus/USER.DAT\n" + tooLong + "\n"}},
      // Names that look like options: after "--", and "-" alone.
      {{.arguments = {"--", "-USER.DAT", "simplex"}}, {.input = "-USER.DAT\nsimplex\n"}},
      {{.arguments = {"-", "simplex"}}, {.input = "-\nsimplex\n"}},
      {{.arguments = {"--", "-", "--"}}, {.input = "-\n--\n"}},
      // Options anywhere before "--": one after an operand decides.
      {{.arguments = {"opus/USER.DAT", "simplex", "--version"}}, {.arguments = {"--version"}}},
      {{.arguments = {"opus/USER.DAT", "-h"}}, {.arguments = {"--help"}}},
      // What no reply can hold, and a third operand, are refused like an unknown option.
      {{.arguments = {"opus/USER.DAT\nsimplex"}}, {}, "opus/USER.DAT\nsimplex"},
      {{.arguments = {"opus/USER.DAT\r", "simplex"}}, {}, "opus/USER.DAT\r"},
      {{.arguments = {"opus/USER.DAT", "simplex\x1a"}}, {}, "simplex\x1a"},
      {{.arguments = {"opus/USER.DAT", "simplex", "more"}}, {}, "more"},
      {{.arguments = {"--", "-", "-", "-"}}, {}, "-"},
  };
  for (const SameRun& same : cases) {
    const std::string shown = shownArguments(same.tried.arguments);
    Outcome expected;
    if (same.refused.empty()) {
      expected = runIn(same.expected);
    } else {
      expected.process.error = refusalText(same.refused, hostLineEnd());
      expected.process.exitStatus = exitStatusUsageError;
    }
    expectSame(runIn(same.tried), expected, shown);
  }
}

// On a terminal the question that no operand answers is asked as without operands, and the
// one an operand answers shows as it does with its reply on a pipe.
TEST(Operands, WithOneOnATerminalTheSecondQuestionIsAskedThere) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a pseudo-terminal is a POSIX device");
  TempDir dir;
  furnish(dir.path());
  std::vector<std::string> command = migralCommand();
  command.emplace_back("opus/USER.DAT");
  Terminal terminal({.command = command, .workingDirectory = dir.path()});
  ASSERT_TRUE(terminal.waitFor(" Enter SIMPLEX User PATHspec: ")) << terminal.output();
  terminal.type("simplex\n");
  const TerminalResult result = terminal.finish();

  EXPECT_NE(result.output.find(" Enter complete OPUS User filespec:   Do NOT append"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find(" Enter SIMPLEX User PATHspec: \r\n Processing  OPUS: "),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.end.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "simplex/USERLIST.BBS"), simplexFile(users));
}

// A name in quotes, as a file manager pastes it, is used without them, unless a name with the
// quotes is there; what the lines show is the name used.
TEST(QuotedReplies, AreUsedWithoutTheQuotesUnlessTheQuotedNameIsThere) {
  struct Case {
    std::string source;
    std::string directory;
    // The replies as they are used.
    std::string usedSource;
    std::string usedDirectory;
  };
  // Windows names hold no double quote, so the names that really hold quotes have single ones.
  const Case cases[] = {
      {"\"opus/USER.DAT\"", "\"simplex\"", "opus/USER.DAT", "simplex"},
      {"'opus/USER.DAT'", "'simplex'", "opus/USER.DAT", "simplex"},
      {"  \"opus\\USER.DAT\"  ", " 'simplex' ", "opus\\USER.DAT", "simplex"},
      {"\"opus/NOTHERE.DAT\"", "simplex", "opus/NOTHERE.DAT", "simplex"},
      {"\"\"", "simplex", "", "simplex"},
      // Only one pair of matching quotes, around the whole name.
      {"\"opus/USER.DAT'", "simplex", "\"opus/USER.DAT'", "simplex"},
      // Names that hold the quotes: a file, and a folder for the directory.
      {"'quoted.dat'", "'listed'", "'quoted.dat'", "'listed'"},
      // A directory whose quoted name is there, but as a file, loses its quotes.
      {"opus/USER.DAT", "'quoted.dat'", "opus/USER.DAT", "quoted.dat"},
  };
  for (const Case& tried : cases) {
    const std::string shown = tried.source + " " + tried.directory;
    const fs::path listFolder = tried.usedDirectory;
    const Outcome expected =
        runIn({.input = tried.usedSource + "\n" + tried.usedDirectory + "\n"}, listFolder);
    expectSame(runIn({.input = tried.source + "\n" + tried.directory + "\n"}, listFolder), expected,
               shown);
    expectSame(runIn({.arguments = {tried.source, tried.directory}}, listFolder), expected,
               shown + " as operands");
  }
}

TEST(QuotedReplies, LoseOnlyOnePairOfQuotes) {
  const Outcome outcome = runIn({.input = "\"\"opus/USER.DAT\"\"\nsimplex\n"});
  EXPECT_NE(outcome.process.output.find("\r\n I couldn't find: \"opus/USER.DAT\"      "),
            std::string::npos)
      << outcome.process.output;
  EXPECT_EQ(outcome.process.exitStatus, 2);
}

// A line of the dialogue, with the line breaks before and after it.
std::string onALine(std::string_view line) {
  return "\r\n" + std::string(line) + "\r\n";
}

struct UsedReply {
  std::string typed;
  std::string shown;  // on the line that names it
  int exitStatus;
};

// The reply as the source's, the list's folder simplex.
void expectUsed(const UsedReply& reply) {
  const Outcome outcome = runIn({.input = reply.typed + "\nsimplex\n"});
  EXPECT_NE(outcome.process.output.find(reply.shown), std::string::npos)
      << reply.typed << ": " << outcome.process.output;
  EXPECT_EQ(outcome.process.exitStatus, reply.exitStatus) << reply.typed;
  EXPECT_EQ(outcome.list.has_value(), reply.exitStatus == 0) << reply.typed;
}

// Each form of a pasted name on its own, as the lines show the one used and the status tells
// whether it was there.
TEST(QuotedReplies, AreUsedAsTheFirstFormThatIsThere) {
  const UsedReply cases[] = {
      {"\"opus/USER.DAT\"", onALine(processingLine("opus/USER.DAT")), 0},
      {"'opus/USER.DAT'", onALine(processingLine("opus/USER.DAT")), 0},
      // A file whose name holds the quotes is there as it stands.
      {"'quoted.dat'", onALine(processingLine("'quoted.dat'")), 0},
      // Quotes that do not match around the whole name are part of it.
      {"\"opus/USER.DAT'", onALine(notFoundLine("\"opus/USER.DAT'")), 2},
      {"'opus/USER.DAT", onALine(notFoundLine("'opus/USER.DAT")), 2},
  };
  for (const UsedReply& reply : cases) {
    expectUsed(reply);
  }
}

// As a shell's Tab or a terminal's drag and drop writes a name, each blank and shell character
// behind a backslash; every other backslash separates folders as ever.
TEST(EscapedReplies, AreUsedWithoutTheEscapesWhereOnlyThatFormIsThere) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("a backslash only separates folders on Windows");
  const UsedReply cases[] = {
      {"my\\ bbs/opus\\ files/USER.DAT", onALine(processingLine("my bbs/opus files/USER.DAT")), 0},
      {"it\\'s\\ \\(1\\).DAT", onALine(processingLine("it's (1).DAT")), 0},
      {"opus\\USER.DAT", onALine(processingLine("opus\\USER.DAT")), 0},
      // The name as it stands is there: dir/ x.dat, not dir x.dat.
      {"dir\\ x.dat", onALine(processingLine("dir\\ x.dat")), 0},
      {"no\\ such.dat", onALine(notFoundLine("no\\ such.dat")), 2},
  };
  for (const UsedReply& reply : cases) {
    expectUsed(reply);
  }
  // The list's folder is unescaped only into a folder that is there.
  const Outcome folder = runIn({.arguments = {"opus/USER.DAT", "my\\ bbs"}}, "my bbs");
  EXPECT_NE(folder.process.output.find("\r\n Creating SIMPLEX: my bbs\\USERLIST.BBS"),
            std::string::npos)
      << folder.process.output;
  EXPECT_EQ(folder.list, simplexFile(users));
  const Outcome file = runIn({.arguments = {"opus/USER.DAT", "it\\'s\\ \\(1\\).DAT"}});
  EXPECT_NE(file.process.output.find("\r\n Creating SIMPLEX: it\\'s\\ \\(1\\).DAT\\USERLIST.BBS"),
            std::string::npos)
      << file.process.output;
  EXPECT_EQ(file.process.exitStatus, 1);
}

// The edges of a reply's length: the longest an operand may be, and a piped line that fills the
// console's 132-byte read to its LF, after which the input ends.
TEST(ReplyLimits, HoldAtTheirEdges) {
  const std::string longest(4096, 'x');
  const Outcome taken = runIn({.arguments = {longest, "simplex"}});
  EXPECT_NE(taken.process.output.find(onALine(notFoundLine(longest))), std::string::npos);
  EXPECT_EQ(taken.process.exitStatus, 2);

  const Outcome refused = runIn({.arguments = {longest + "x", "simplex"}});
  EXPECT_EQ(refused.process.error, "\r\nrun-time error F6407: READ(CON)\r\n\r\n");
  EXPECT_EQ(refused.process.exitStatus, 1);

  for (const InputKind kind : {InputKind::pipe, InputKind::file}) {
    const Outcome ended = runIn({.input = std::string(131, 'x') + "\n", .inputKind = kind});
    EXPECT_EQ(ended.process.error, "\r\nrun-time error F6501: READ(CON)\r\n\r\n")
        << ended.process.output;
    EXPECT_EQ(ended.process.exitStatus, 1);
  }
}

}  // namespace
}  // namespace migral::testing
