// The options of the real program, started as a process: what each prints, on which stream, with
// which exit status, and that none of them starts the dialogue or touches a file, operands beside
// them or not.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"
#include "support/user_records.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;

// Texts for the host's own tools end their lines as the host does.
std::string hostLineEnd() {
  // What counts is the build of the program under test, not the system the tests run on: a Windows
  // build run by wine on a POSIX host still ends its lines with CR LF.
  return programIsWindowsBuild() ? "\r\n" : "\n";
}

// Each test gets a new folder, but the runs within one test share it, so a file left by one run is
// still there for the next.
class CommandLineOptions : public ::testing::Test {
 protected:
  // Replies that would convert a real source, so that a dialogue started by mistake shows.
  CommandLineOptions() {
    fs::create_directory(dir / "opus");
    fs::create_directory(dir / "simplex");
    writeFile(dir / "opus/USER.DAT", opusSlot({.userName = "SYSOP", .levelCode = 100}));
  }

  // The replies go to standard input whatever the arguments are: a dialogue started by mistake
  // finds both answers and leaves a list behind, instead of failing for want of input.
  ProcessResult run(const std::vector<std::string>& arguments, const fs::path& outputFile = {}) {
    ProcessOptions options;
    options.input = "opus/USER.DAT\r\nsimplex\r\n";
    options.workingDirectory = dir.path();
    options.extraArguments = arguments;
    options.outputFile = outputFile;
    ProcessResult result = runMigral(options);
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the caller still
    // gets the result of a run that timed out.
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  TempDir dir;
};

TEST_F(CommandLineOptions, EachOptionAnswersOnItsStreamWithItsStatusAndRunsNoDialogue) {
  const std::string lineEnd = hostLineEnd();
  const std::string usageTail = "; 'migral --help' shows the usage" + lineEnd;
  // Closes the quote that a message opens before its last argument: "unknown argument '--frob"
  // becomes "unknown argument '--frob'; 'migral --help' shows the usage".
  const std::string refusalTail = "'" + usageTail;
  const std::string version =
      "migral 1.01" + lineEnd + "Copyright (c) 2026 The MIGRAL authors" + lineEnd + "License: MIT" +
      lineEnd + "This is free software: you are free to change and redistribute it." + lineEnd +
      "There is NO WARRANTY, to the extent permitted by law." + lineEnd;
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    std::string error;
    int exitStatus;
  };
  // The first of two answering options wins, and an operand after --help is ignored. Two operands
  // are accepted, so of "a", "b" and "c" only "c" is refused.
  const Case cases[] = {
      {{"--help"}, helpText(lineEnd), "", 0},
      {{"-h"}, helpText(lineEnd), "", 0},
      {{"/?"}, helpText(lineEnd), "", 0},
      {{"--version"}, version, "", 0},
      {{"--version", "--help"}, version, "", 0},
      {{"--frob"}, "", "migral: unknown argument '--frob" + refusalTail, 64},
      {{"--help", "simplex"}, helpText(lineEnd), "", 0},
      {{"a", "b", "c"}, "", "migral: unknown argument 'c" + refusalTail, 64},
      {{"--show-opus"}, "", "migral: option '--show-opus' needs a value" + usageTail, 64},
      {{"--show-opus", "opus/USER.DAT", "--show-simplex", "simplex/USERLIST.BBS"},
       "",
       "migral: '--show-simplex': one file at a time" + usageTail,
       64},
      {{"--format=csv"},
       "",
       "migral: '--format=csv' goes with --show-opus or --show-simplex" + usageTail,
       64},
      {{"--show-opus", "opus/USER.DAT", "--format=xml"},
       "",
       "migral: unknown format 'xml' (table, csv or jsonl)" + usageTail,
       64},
  };
  for (const Case& tried : cases) {
    // Needs at least one argument in each case, since front() of an empty vector is undefined.
    const std::string shown = tried.arguments.front();
    const ProcessResult result = run(tried.arguments);
    EXPECT_EQ(result.output, tried.output) << shown;
    EXPECT_EQ(result.error, tried.error) << shown;
    EXPECT_EQ(result.exitStatus, tried.exitStatus) << shown;
    EXPECT_FALSE(fs::exists(dir / "simplex/USERLIST.BBS")) << shown;
  }
}

TEST_F(CommandLineOptions, TheHelpNamesTheQuestionsAsTheDialogueAsksThem) {
  const ProcessResult dialogue = run({});
  const ProcessResult help = run({"--help"});
  // The dialogue must have run to its end before a missing prompt says anything about the wording.
  ASSERT_EQ(dialogue.exitStatus, 0) << dialogue.error;
  for (const std::string prompt :
       {"Enter complete OPUS User filespec:", "Enter SIMPLEX User PATHspec:"}) {
    EXPECT_NE(dialogue.output.find(prompt), std::string::npos) << prompt;
    EXPECT_NE(help.output.find(prompt), std::string::npos) << prompt;
  }
}

TEST_F(CommandLineOptions, AVersionThatCannotBeWrittenIsReported) {
  MIGRAL_SKIP_ON_WINDOWS_BUILD("/dev/full is a device of Linux");
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "this host has no /dev/full";
  }
  // The device opens normally and fails each write for lack of space, so the error comes from
  // writing the text.
  const ProcessResult result = run({"--version"}, "/dev/full");

  // The report has CR LF on this build too, unlike the option texts, which follow hostLineEnd().
  EXPECT_EQ(result.error, "\r\nrun-time error F6422: WRITE(CON)\r\n\r\n");
  EXPECT_EQ(result.exitStatus, 1);
}

}  // namespace
}  // namespace migral::testing
