#pragma once

// A small file system in memory, mounted through FUSE (tests/drivers/failing_volume.cpp), whose
// flush, fsync or folder fsync fails with a chosen error, as NFS, SMB or a full quota fail when a
// file is written back. It needs the program the build makes from libfuse3 (Debian libfuse3-dev)
// and a /dev/fuse to use; where one is missing the volume is not mounted and says why.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/child_process.hpp"

namespace migral::testing {

class FailingVolume {
 public:
  // Mounts the volume on the mount point, an empty directory it makes, holding the regular files
  // of the seed folder. The operation is "flush", "fsync", "fsyncdir" or "none".
  FailingVolume(const std::filesystem::path& mountPoint, const std::filesystem::path& seed,
                std::string_view operation, int error);
  ~FailingVolume();
  FailingVolume(const FailingVolume&) = delete;
  FailingVolume& operator=(const FailingVolume&) = delete;

  bool mounted() const { return unavailable_.empty(); }
  // Why the volume could not be mounted; empty once it is.
  const std::string& unavailable() const { return unavailable_; }

 private:
  std::filesystem::path mountPoint_;
  std::string unavailable_;
  std::optional<ChildProcess> volume_;
};

}  // namespace migral::testing
