// MIGRAL: converts an OPUS 1.1x user file into a SIMPLEX 1.0x user list. Everything the
// conversion needs comes from the operator's two replies; the command line only asks for help or
// the version.

#include <span>
#include <string_view>
#include <vector>

#include "program.hpp"

int main(int argc, char** argv) {
  const std::span<char*> words(argv, static_cast<std::size_t>(argc));
  // The first word is the program's own name, when the system gives one at all.
  const std::vector<std::string_view> arguments(words.begin() + (words.empty() ? 0 : 1),
                                                words.end());
  migral::runProgram(arguments);
}
