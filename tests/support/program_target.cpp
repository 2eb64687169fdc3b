/*
 * Reads MIGRAL_TARGET at each call; unset, or anything but exactly windows, gives false.
 */
#include "support/program_target.hpp"

#include <cstdlib>
#include <string_view>

namespace migral::testing {

bool programIsWindowsBuild() {
  const char* setting = std::getenv("MIGRAL_TARGET");
  return setting != nullptr && std::string_view(setting) == "windows";
}

}  // namespace migral::testing
