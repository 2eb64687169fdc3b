#pragma once

// Shell scripts run with a mount table of their own (unshare --mount, its mounts private): what
// they mount, such as a small tmpfs that fills, is seen by them and the programs they start only,
// and goes when they end.

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace migral::testing {

// The status by which a script says that it could not make its mounts.
inline constexpr int cannotMakeTheMounts = 77;

// Why no mount table of a script's own can be made here, as a skip gives it; empty where one
// can. A plain chroot refuses one: its root is no mount point, so its mounts cannot be made
// private. So does a container without CAP_SYS_ADMIN.
std::string whyNoMountTableOfItsOwn();

// The command that runs the script with sh in a mount table of its own, with the arguments after
// it ("$0" the first).
std::vector<std::string> withMountsOfItsOwn(const std::string& script,
                                            const std::vector<std::string>& arguments);

// Whether a file system is mounted on the mount point: it shows another device than the folder it
// is in. A FUSE program may end well without having mounted anything.
bool mountedOn(const std::filesystem::path& mountPoint);

// Runs the script with sh in the directory, its standard streams on the null device and "$0" the
// program the tests start.
ExitResult runWithMountsOfItsOwn(const std::string& script, const std::filesystem::path& directory);

}  // namespace migral::testing
