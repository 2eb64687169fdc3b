// MIGRAL: converts an OPUS 1.1x user file into a SIMPLEX 1.0x user list. Everything the
// conversion needs comes from the operator's two replies, typed, piped or given on the command
// line.

#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "program.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> words = migral::platform::programArguments(argc, argv);
  const std::vector<std::string_view> arguments(words.begin(), words.end());
  migral::runProgram(arguments);
}
