#pragma once

// What a test says when it skips because the machine will not make a set-up it needs: the
// set-up's name, then why. A plain chroot or a container refuses some of these; a run there lists
// its skips by these names and takes no other (.ci/plain-chroot).

#include <string_view>

namespace migral::testing {

inline constexpr std::string_view noMountTable = "no mount table of its own: ";
inline constexpr std::string_view noMount = "no mount: ";
inline constexpr std::string_view noFuseVolume = "no FUSE volume: ";
inline constexpr std::string_view noSecondUser = "no second user: ";

}  // namespace migral::testing
