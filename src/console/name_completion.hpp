#pragma once

// Tab at a prompt: the name typed so far completed from the folder it names, by the program's own
// name rules. "\" and "/" both separate folders, letter case is ignored as the lookup of a name
// ignores it, a folder is completed with a separator and a file with nothing after it, and "~"
// or a blank is a character like any other: nothing is expanded, quoted or escaped.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace migral::console {

struct NameCompletion {
  // The last bytes typed before the cursor that the completion replaces: the part of the name
  // after its last separator.
  std::size_t replacedLength = 0;
  // What takes their place; empty when no name can be completed any further.
  std::string replacement;
  // When several names fit and none can be completed further: those names, each folder with its
  // separator, in byte order.
  std::vector<std::string> candidates;
};

// The completion of the reply typed before the cursor, from the host's listing of its folder.
NameCompletion completeName(std::string_view typed);

}  // namespace migral::console
