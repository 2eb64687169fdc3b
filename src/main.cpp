// MIGRAL: converts an OPUS 1.1x user file into a SIMPLEX 1.0x user list. Everything the
// conversion needs comes from the operator's two replies; the command line only asks for help or
// the version.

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
