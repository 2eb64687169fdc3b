#include "support/failing_volume.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/private_mounts.hpp"
#include "support/set_up_skips.hpp"
#include "support/temp_dir.hpp"

namespace migral::testing {

namespace {

using namespace std::chrono_literals;

// Empty where the build found no libfuse3 to make the volume's program with.
constexpr std::string_view volumeProgram = MIGRAL_FAILING_VOLUME;

// Runs a tool with no input and its output discarded; gives its exit status, 127 when it is not
// installed.
int runTool(const std::vector<std::string>& command) {
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ChildProcess tool(command, {nothing, nothing, nothing});
  ::close(nothing);
  return tool.wait(deadlineIn(30s)).exitStatus;
}

}  // namespace

FailingVolume::FailingVolume(const std::filesystem::path& mountPoint,
                             const std::filesystem::path& seed, std::string_view operation,
                             int error)
    : mountPoint_(mountPoint) {
  if (volumeProgram.empty()) {
    unavailable_ = "the FUSE test volume was not built: libfuse3 (Debian libfuse3-dev) is missing";
    return;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    unavailable_ = std::string(noFuseVolume) + "there is no /dev/fuse to use";
    return;
  }
  std::filesystem::create_directory(mountPoint_);
  const std::filesystem::path errorFile = mountPoint_.string() + ".log";
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const int log = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  volume_.emplace(
      std::vector<std::string>{std::string(volumeProgram), seed.string(), std::string(operation),
                               std::to_string(error), mountPoint_.string()},
      std::array<int, 3>{nothing, nothing, log});
  ::close(nothing);
  ::close(log);
  const Deadline deadline = deadlineIn(60s);
  while (!mountedOn(mountPoint_)) {
    if (volume_->ended() || std::chrono::steady_clock::now() > deadline) {
      unavailable_ = std::string(noFuseVolume) +
                     "the FUSE test volume could not be mounted: " + readFile(errorFile);
      volume_.reset();
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
}

// The volume's program ends once its volume is unmounted; fusermount3 comes with FUSE 3, and
// root can unmount without it.
FailingVolume::~FailingVolume() {
  if (!volume_) {
    return;
  }
  if (runTool({"fusermount3", "-u", "-z", mountPoint_.string()}) != 0) {
    runTool({"umount", "-l", mountPoint_.string()});
  }
  volume_->wait(deadlineIn(60s));
}

}  // namespace migral::testing
