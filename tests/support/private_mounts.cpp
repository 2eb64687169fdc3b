/*
 * Builds and runs shell scripts under unshare, and tells whether that works here and whether a
 * folder is a mount point. The probe and the script runs share one command prefix, so a probe that
 * succeeds has tried the same unshare options as the scripts use.
 */
#include "support/private_mounts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "support/process.hpp"
#include "support/set_up_skips.hpp"
#include "support/temp_dir.hpp"

namespace migral::testing {

namespace {

using namespace std::chrono_literals;

// Never --propagation unchanged: the mounts of the script would show in the mount table of the
// machine, and stay there should the script not unmount them.
const std::vector<std::string> unshareMounts = {"unshare", "--mount", "--propagation", "private"};

}  // namespace

// Runs "true" behind the prefix and keeps its error output in a scratch file, so the reason given
// is the tool's own message.
std::string whyNoMountTableOfItsOwn() {
  const TempDir scratch;
  std::vector<std::string> command = unshareMounts;
  command.emplace_back("true");
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const int error =
      ::open((scratch / "error").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ChildProcess child(command, {nothing, nothing, error});
  ::close(nothing);
  ::close(error);
  const ExitResult end = child.wait(deadlineIn(60s));
  if (end.exitStatus == 0) {
    return {};
  }
  std::string why = readFile(scratch / "error");
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) {
    why.pop_back();
  }
  // Where unshare is not installed the child ends with 127 and writes nothing, so the reason
  // becomes "unshare --mount failed with status 127".
  if (why.empty()) {
    why = "unshare --mount failed with status " + std::to_string(end.exitStatus);
  }
  return std::string(noMountTable) + why;
}

std::vector<std::string> withMountsOfItsOwn(const std::string& script,
                                            const std::vector<std::string>& arguments) {
  std::vector<std::string> command = unshareMounts;
  // sh takes the first word after the script as "$0", so with arguments {"a", "b"} the script sees
  // b as "$1".
  command.insert(command.end(), {"sh", "-c", script});
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// A failed stat gives false. The path needs a folder part and no slash at its end: "vol" has an
// empty parent_path, and "/tmp/vol/" would be compared with itself.
bool mountedOn(const std::filesystem::path& mountPoint) {
  struct stat point {};
  struct stat parent {};
  return ::stat(mountPoint.c_str(), &point) == 0 &&
         ::stat(mountPoint.parent_path().c_str(), &parent) == 0 && point.st_dev != parent.st_dev;
}

ExitResult runWithMountsOfItsOwn(const std::string& script,
                                 const std::filesystem::path& directory) {
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // Only the first word of the command is passed on, as "$0".
  ChildProcess child(withMountsOfItsOwn(script, {migralCommand().front()}),
                     {nothing, nothing, nothing}, {.workingDirectory = directory});
  ::close(nothing);
  return child.wait(deadlineIn(60s));
}

}  // namespace migral::testing
