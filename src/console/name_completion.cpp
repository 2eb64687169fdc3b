#include "console/name_completion.hpp"

#include <algorithm>

#include "io/text_field.hpp"
#include "platform/host.hpp"
#include "platform/letter_case.hpp"

namespace migral::console {

namespace {

constexpr std::string_view separators = "\\/";
// Behind a folder where the name has no separator yet to follow: the host's own.
constexpr char usualSeparator = '/';

bool startsIgnoringCase(std::string_view name, std::string_view start) {
  return name.size() >= start.size() &&
         platform::sameIgnoringCase(name.substr(0, start.size()), start);
}

// The length of the start that every name shares, letter case ignored.
std::size_t sharedStart(const std::vector<platform::FolderEntry>& entries) {
  std::size_t shared = entries.front().name.size();
  for (const platform::FolderEntry& entry : entries) {
    std::size_t same = 0;
    while (same < shared && same < entry.name.size() &&
           platform::foldedLetter(entry.name[same]) ==
               platform::foldedLetter(entries.front().name[same])) {
      ++same;
    }
    shared = same;
  }
  return shared;
}

}  // namespace

NameCompletion completeName(std::string_view typed) {
  // Blanks in front of a reply are no part of the name.
  const std::size_t nameStart = std::min(typed.find_first_not_of(io::blank), typed.size());
  const std::string_view name = typed.substr(nameStart);
  const std::size_t lastSeparator = name.find_last_of(separators);
  const std::size_t partStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  const std::string_view folder = name.substr(0, partStart);
  const std::string_view part = name.substr(partStart);
  const char separator =
      lastSeparator == std::string_view::npos ? usualSeparator : name[lastSeparator];

  std::vector<platform::FolderEntry> fitting =
      platform::host().listFolder(folder, platform::NameOrigin::typed);
  // Hidden names, as the shells hide them, unless the part asks for one.
  const bool hiddenWanted = part.starts_with('.');
  std::erase_if(fitting, [part, hiddenWanted](const platform::FolderEntry& entry) {
    return !startsIgnoringCase(entry.name, part) || (entry.name.starts_with('.') && !hiddenWanted);
  });
  NameCompletion completion;
  completion.replacedLength = part.size();
  if (fitting.empty()) {
    return completion;
  }
  std::sort(fitting.begin(), fitting.end(),
            [](const auto& one, const auto& other) { return one.name < other.name; });
  if (fitting.size() == 1) {
    completion.replacement = fitting.front().name;
    if (fitting.front().isFolder) {
      completion.replacement += separator;
    }
    return completion;
  }
  const std::size_t shared = sharedStart(fitting);
  if (shared > part.size()) {
    completion.replacement = fitting.front().name.substr(0, shared);
    return completion;
  }
  for (const platform::FolderEntry& entry : fitting) {
    completion.candidates.push_back(entry.isFolder ? entry.name + separator : entry.name);
  }
  return completion;
}

}  // namespace migral::console
