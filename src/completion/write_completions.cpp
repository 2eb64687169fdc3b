// Writes the shells' completions of migral's command line, made from its table of options, into
// a folder, as the build does for the packages:
//
//   migral_write_completions FOLDER
//
// gives FOLDER/migral (bash), FOLDER/_migral (zsh) and FOLDER/migral.fish.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "completion/shell_completion.hpp"

namespace {

void writeFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    throw std::runtime_error("could not write " + file.string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> words(argv, static_cast<std::size_t>(argc));
  if (words.size() != 2) {
    std::fputs("usage: migral_write_completions FOLDER\n", stderr);
    return 2;
  }
  try {
    namespace completion = migral::completion;
    const std::filesystem::path folder = words[1];
    const completion::CommandLineTable table = completion::programTable();
    writeFile(folder / completion::bashFileName, completion::bashCompletion(table));
    writeFile(folder / completion::zshFileName, completion::zshCompletion(table));
    writeFile(folder / completion::fishFileName, completion::fishCompletion(table));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "migral_write_completions: %s\n", failure.what());
    return 1;
  }
  return 0;
}
