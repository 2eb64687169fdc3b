#include "support/fat_volume.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "support/child_process.hpp"
#include "support/private_mounts.hpp"
#include "support/set_up_skips.hpp"

namespace migral::testing {

namespace {

// Runs a tool with no input and its output discarded; gives its exit status, 127 when it is
// not installed.
int runTool(const std::vector<std::string>& command) {
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ChildProcess tool(command, {nothing, nothing, nothing});
  ::close(nothing);
  const ExitResult end = tool.wait(deadlineIn(std::chrono::seconds(30)));
  return end.exitStatus;
}

std::string whyNot(const std::string& tool, int status, const std::string& cause) {
  return status == 127 ? tool + " is not installed"
                       : tool + " failed with status " + std::to_string(status) + cause;
}

}  // namespace

FatVolume::FatVolume(const std::filesystem::path& mountPoint) : mountPoint_(mountPoint) {
  std::filesystem::create_directory(mountPoint_);
  const std::string image = mountPoint_.string() + ".img";
  // 1 MiB, a FAT12 volume: no larger than a test needs.
  if (const int status = runTool({"mkfs.vfat", "-C", image, "1024"}); status != 0) {
    unavailable_ = whyNot("mkfs.vfat (dosfstools)", status, "");
    return;
  }
  // fusefat mounts an image read-only unless told "rw+".
  if (const int status = runTool({"fusefat", "-o", "rw+", image, mountPoint_.string()});
      status != 0) {
    unavailable_ = whyNot("fusefat", status, " (is there a /dev/fuse to use?)");
    if (status != 127) {
      unavailable_.insert(0, noFuseVolume);
    }
    return;
  }
  // fusefat ends well where fusermount could not mount the volume (no CAP_SYS_ADMIN, as in a
  // container); the tests would then run on the folder of the mount point instead.
  if (!mountedOn(mountPoint_)) {
    unavailable_ = std::string(noFuseVolume) + "fusefat mounted nothing (may this process mount?)";
  }
}

// fusermount3 comes with FUSE 3, where fusermount may be missing.
FatVolume::~FatVolume() {
  if (mounted() && runTool({"fusermount", "-u", "-z", mountPoint_.string()}) == 127) {
    runTool({"fusermount3", "-u", "-z", mountPoint_.string()});
  }
}

}  // namespace migral::testing
