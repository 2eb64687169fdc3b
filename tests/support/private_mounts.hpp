#pragma once

// A shell script run with a mount table of its own (unshare --mount): what it mounts, such as a
// small tmpfs that fills, is seen by it and the program it starts only, and goes when they end.

#include <filesystem>
#include <string>

#include "support/child_process.hpp"

namespace migral::testing {

// The status by which a script says that it could not make its mounts.
inline constexpr int cannotMakeTheMounts = 77;

// Runs the script with sh in the directory, its standard streams on the null device and "$0" the
// program the tests start. Where unshare cannot make the table, the script does not run at all;
// the files it leaves tell that it did.
ExitResult runWithMountsOfItsOwn(const std::string& script, const std::filesystem::path& directory);

}  // namespace migral::testing
