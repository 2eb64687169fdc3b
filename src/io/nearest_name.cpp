#include "io/nearest_name.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "io/record_file.hpp"
#include "platform/host.hpp"
#include "platform/letter_case.hpp"
#include "platform/name_spelling.hpp"

namespace migral::io {

namespace {

using platform::NameOrigin;

bool sameLetter(char32_t first, char32_t second) {
  return platform::foldedLetter(first) == platform::foldedLetter(second);
}

// What a part of a name is to name: the parts before the last name folders, the last a file.
enum class PartKind : std::uint8_t { folder, file };

bool isThere(const std::string& name, PartKind kind, NameOrigin origin) {
  const platform::HostName found = platform::host().resolveName(name, origin);
  return found.present && found.folder == (kind == PartKind::folder);
}

// The entry of the folder nearest to the part, of the kind; none within the limit.
std::optional<std::string> nearestEntry(const std::string& folder, std::string_view part,
                                        PartKind kind, NameOrigin origin) {
  platform::Host& host = platform::host();
  const std::u32string typed = host.nameCharacters(part, origin);
  // Bytes that are no characters of the origin's code page name nothing to be near to.
  if (typed.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> nearest;
  std::size_t nearestApart = nearestNameLetters + 1;
  for (const platform::FolderEntry& entry : host.listFolder(folder, origin)) {
    if (entry.isFolder != (kind == PartKind::folder)) {
      continue;
    }
    const std::size_t apart =
        lettersApart(typed, host.nameCharacters(entry.name, origin), nearestNameLetters);
    if (apart < nearestApart || (apart == nearestApart && nearest && entry.name < *nearest)) {
      nearest = entry.name;
      nearestApart = apart;
    }
  }
  return nearest;
}

// A part of a name, and what ends it: a separator, on Windows a drive's colon, or nothing for
// the last part.
struct NamePart {
  std::string_view text;
  std::string_view end;
};

std::vector<NamePart> partsOf(std::string_view name) {
  std::vector<NamePart> parts;
  while (true) {
    const std::size_t end = name.find_first_of(platform::folderPartEnds);
    if (end == std::string_view::npos) {
      parts.push_back({name, {}});
      return parts;
    }
    parts.push_back({name.substr(0, end), name.substr(end, 1)});
    name.remove_prefix(end + 1);
  }
}

// Part by part from the first: a part that is there stays, a missing one takes its folder's
// nearest entry, and each keeps what ended it. A drive is never looked for, and nor is an empty
// part (before the root, or between two separators in a row).
std::optional<std::string> mendedName(std::string_view typedName, NameOrigin origin,
                                      bool lastPartMended) {
  const std::vector<NamePart> parts = partsOf(preparedName(typedName));
  if (lastPartMended && parts.back().text.empty()) {
    return std::nullopt;
  }
  std::string mended;
  bool changed = false;
  for (const NamePart& part : parts) {
    const bool last = part.end.empty();
    const PartKind kind = last ? PartKind::file : PartKind::folder;
    const bool kept = (last && !lastPartMended) || part.text.empty() || part.end == ":" ||
                      isThere(mended + std::string(part.text), kind, origin);
    if (kept) {
      mended += part.text;
    } else if (const std::optional<std::string> nearest =
                   nearestEntry(mended, part.text, kind, origin)) {
      mended += *nearest;
      changed = true;
    } else {
      return std::nullopt;
    }
    mended += part.end;
  }
  if (!changed) {
    return std::nullopt;
  }
  return mended;
}

}  // namespace

// The optimal string alignment distance, row by row: each row holds, for every beginning of the
// second name, the letters apart from one more letter of the first.
std::size_t lettersApart(std::u32string_view first, std::u32string_view second, std::size_t limit) {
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

std::optional<std::string> nearestPresentName(std::string_view typedName, NameOrigin origin) {
  return mendedName(typedName, origin, true);
}

std::optional<std::string> nearestPresentFolders(std::string_view typedName, NameOrigin origin) {
  return mendedName(typedName, origin, false);
}

}  // namespace migral::io
