#pragma once

// A second user of the machine, nobody (65534), for the cases of folders that others share: links
// and folders that belong to that user, and runs of the program as that user. Only a process with
// the right capabilities makes them (giving a file away takes CAP_CHOWN, becoming another user
// CAP_SETUID and CAP_SETGID); elsewhere the cases that need them skip, with the reason.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace migral::testing {

// The user and group that own nothing.
inline constexpr uid_t nobody = 65534;

// Why files of another user, nobody unless another is named, cannot be made here, as a skip gives
// it; empty where they can.
std::string whyNoFilesOfAnotherUser(uid_t user = nobody);

// Why nothing can run as nobody here, as a skip gives it; empty where it can.
std::string whyNoRunAsNobody();

// Makes this process nobody, user and group, with no groups besides; false, with errno, where the
// system refuses. A child process that is to act as nobody calls it before anything else.
bool becomeNobody();

// Gives the file, or the symbolic link itself, to the user, group and all.
void giveTo(uid_t user, const std::filesystem::path& path);

// A symbolic link at the path to the target, which belongs to the user.
void makeLinkOf(uid_t owner, const std::filesystem::path& target,
                const std::filesystem::path& link);

// The command that runs the program as nobody, with no groups: a copy of the program in the
// folder, which nobody may run wherever the build is, started through setpriv.
std::vector<std::string> migralAsNobody(const std::filesystem::path& folder);

// Why the command of migralAsNobody cannot run here, as a skip gives it: nothing can run as
// nobody, or setpriv is missing; empty where it can.
std::string whyNoMigralAsNobody();

}  // namespace migral::testing
