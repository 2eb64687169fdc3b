#pragma once

// A small FAT file system of the test's own, mounted through FUSE: it finds a name in any letter
// case and keeps each name as it was created, as the usual file systems of macOS and Windows do.
// It needs mkfs.vfat (dosfstools), fusefat and fusermount (FUSE), and a /dev/fuse to use;
// where one is missing the volume is not mounted and says why.

#include <filesystem>
#include <string>

namespace migral::testing {

class FatVolume {
 public:
  // Makes the mount point, an empty directory, and the volume's image beside it.
  explicit FatVolume(const std::filesystem::path& mountPoint);
  ~FatVolume();
  FatVolume(const FatVolume&) = delete;
  FatVolume& operator=(const FatVolume&) = delete;

  bool mounted() const { return unavailable_.empty(); }
  // Why the volume could not be mounted; empty once it is.
  const std::string& unavailable() const { return unavailable_; }

 private:
  std::filesystem::path mountPoint_;
  std::string unavailable_;
};

}  // namespace migral::testing
