// The whole program on a real pseudo-terminal, as an operator meets it: what a shell on the same
// terminal reads after the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal.hpp"

namespace migral::testing {
namespace {

namespace fs = std::filesystem;

class OnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    MIGRAL_SKIP_ON_WINDOWS_BUILD("a pseudo-terminal is a POSIX device");
    fs::create_directory(dir / "opus");
    fs::create_directory(dir / "simplex");
  }

  TempDir dir;
};

// The shell started the program and reads its next command from the same terminal.
TEST_F(OnATerminal, AfterALineTooLongNothingTypedForTheProgramReachesTheShell) {
  const std::vector<std::string> command = {"/bin/sh", "-c",
                                            "\"$@\"; read line; printf '[%s]' \"$line\"", "sh"};
  std::vector<std::string> words = command;
  for (const std::string& word : migralCommand()) {
    words.push_back(word);
  }
  Terminal terminal({.command = words, .workingDirectory = dir.path(), .errorOnTerminal = true});
  // Typed in one go, before the program reads: the terminal gives it 132 bytes of the line.
  terminal.type(std::string(140, 'A') + "\necho TAIL\n");
  ASSERT_TRUE(terminal.waitFor("run-time error F6407: READ(CON)\r\n\r\n")) << terminal.output();
  // Now the shell reads its line: what the program left of the typing would come first.
  terminal.type("\n");
  const TerminalResult result = terminal.finish();

  EXPECT_TRUE(result.output.ends_with("[]")) << result.output;
  EXPECT_EQ(result.output.find("TAIL"), std::string::npos) << result.output;
  EXPECT_EQ(result.end.exitStatus, 0) << "the shell's own status";
}

}  // namespace
}  // namespace migral::testing
