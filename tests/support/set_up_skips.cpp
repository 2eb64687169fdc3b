/*
 * Walks the folders of PATH in order and returns an empty string at the first one that holds the
 * tool as something this process may execute.
 */
#include "support/set_up_skips.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace migral::testing {

std::string whyNoTool(std::string_view tool, std::string_view package) {
  const char* const searched = std::getenv("PATH");
  std::string_view path = searched != nullptr ? searched : "";
  while (!path.empty()) {
    const std::size_t end = path.find(':');
    const std::string_view folder = path.substr(0, end);
    // An empty entry means the current directory: /usr/bin::/bin tries /usr/bin, then ".", then
    // /bin.
    const std::filesystem::path program =
        std::filesystem::path(folder.empty() ? "." : folder) / tool;
    if (::access(program.c_str(), X_OK) == 0) {
      return {};
    }
    path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
  }
  return std::string(noTool) + std::string(tool) + " is not installed here (it comes with " +
         std::string(package) + ")";
}

}  // namespace migral::testing
