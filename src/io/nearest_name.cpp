#include "io/nearest_name.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

#include "io/record_file.hpp"
#include "platform/host.hpp"
#include "platform/letter_case.hpp"

namespace migral::io {

namespace {

using platform::foldedLetter;

// Where the folder part of a name ends: behind its last separator, or behind a drive's colon.
constexpr std::string_view folderEnds = "\\/:";

bool sameLetter(char first, char second) {
  return foldedLetter(first) == foldedLetter(second);
}

}  // namespace

// The optimal string alignment distance, row by row: each row holds, for every beginning of the
// second name, the letters apart from one more letter of the first.
std::size_t lettersApart(std::string_view first, std::string_view second, std::size_t limit) {
  const std::size_t beyond = limit + 1;
  const std::size_t longer = std::max(first.size(), second.size());
  if (longer - std::min(first.size(), second.size()) > limit) {
    return beyond;
  }
  std::vector<std::size_t> twoBack(second.size() + 1);
  std::vector<std::size_t> last(second.size() + 1);
  std::vector<std::size_t> current(second.size() + 1);
  std::iota(last.begin(), last.end(), std::size_t{0});
  for (std::size_t row = 1; row <= first.size(); ++row) {
    current[0] = row;
    for (std::size_t column = 1; column <= second.size(); ++column) {
      const std::size_t changed = sameLetter(first[row - 1], second[column - 1]) ? 0 : 1;
      std::size_t apart =
          std::min({last[column] + 1, current[column - 1] + 1, last[column - 1] + changed});
      if (row > 1 && column > 1 && sameLetter(first[row - 1], second[column - 2]) &&
          sameLetter(first[row - 2], second[column - 1])) {
        apart = std::min(apart, twoBack[column - 2] + 1);
      }
      current[column] = apart;
    }
    std::swap(twoBack, last);
    std::swap(last, current);
  }
  return std::min(last[second.size()], beyond);
}

std::optional<std::string> nearestPresentName(std::string_view typedName) {
  const std::string_view name = preparedName(typedName);
  const std::size_t folderEnd = name.find_last_of(folderEnds);
  const std::size_t lastStart = folderEnd == std::string_view::npos ? 0 : folderEnd + 1;
  const std::string_view folder = name.substr(0, lastStart);
  const std::string_view lastPart = name.substr(lastStart);
  if (lastPart.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> nearest;
  std::size_t nearestApart = nearestNameLetters + 1;
  // The source is a file: a folder of a near name would only be refused when it is opened.
  for (const platform::FolderEntry& entry : platform::host().listFolder(folder)) {
    if (entry.isFolder || platform::sameIgnoringCase(entry.name, lastPart)) {
      continue;
    }
    const std::size_t apart = lettersApart(lastPart, entry.name, nearestNameLetters);
    if (apart < nearestApart || (apart == nearestApart && nearest && entry.name < *nearest)) {
      nearest = entry.name;
      nearestApart = apart;
    }
  }
  if (!nearest) {
    return std::nullopt;
  }
  return std::string(folder) + *nearest;
}

}  // namespace migral::io
