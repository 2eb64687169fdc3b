#pragma once

// The copy of a list's bytes for its backup, the cheapest exact way the system has: a clone that
// shares the list's blocks (Linux's FICLONE, on Btrfs and XFS), copy_file_range, which the kernel
// or the file system carries out without the program, and reads and writes where neither can.
// Linux declares the first two only with the GNU extensions of its C library, so they live apart
// from the rest of the POSIX host. Neither file's position moves.

#include <cstdint>

namespace migral::platform::posix_copy {

// Makes the copy a clone of the original; 0, or the system's error number (ENOTSUP where the
// system has no such call).
int cloneFile(int original, int copy);

struct Copied {
  int error = 0;               // 0 once every byte is copied
  bool readingFailed = false;  // the error is the original's, not the copy's
};

// Copies the original's first `length` bytes into the copy, at the same offsets.
Copied copyBytes(int original, int copy, std::uint64_t length);

}  // namespace migral::platform::posix_copy
