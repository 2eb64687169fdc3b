#pragma once

// What a test says when it skips because the machine will not make a set-up it needs: the
// set-up's name, then why. A plain chroot or a container refuses some of these; a run there lists
// its skips by these names and takes no other (.ci/plain-chroot).

#include <string>
#include <string_view>

namespace migral::testing {

inline constexpr std::string_view noMountTable = "no mount table of its own: ";
inline constexpr std::string_view noMount = "no mount: ";
inline constexpr std::string_view noFuseVolume = "no FUSE volume: ";
inline constexpr std::string_view noSecondUser = "no second user: ";

// A tool that a set-up runs and the machine lacks is no set-up the machine refuses: the tests'
// prerequisites install it (tools/prerequisites.sh), so a case that lacks one skips by a name of
// its own, which the chroot does not take.
inline constexpr std::string_view noTool = "no tool: ";

// Why the tool cannot be run here, as a skip gives it: no folder of the search path holds it;
// empty where one does.
std::string whyNoTool(std::string_view tool, std::string_view package);

}  // namespace migral::testing
