#pragma once

// What the POSIX host asks of the medium beyond POSIX itself: room reserved ahead of the writes,
// and flushes that reach the medium. Linux and macOS each have calls of their own for these, which
// a build with the declarations of POSIX alone does not see, so they live apart from the rest of
// the POSIX host. Each gives 0, or the system's error number.

#include <cstdint>

namespace migral::platform::posix_storage {

// Takes the room for the file's first `length` bytes without changing its length; ENOTSUP where
// the system has no such call.
int reserveRoom(int descriptor, std::uint64_t length);

// Flushes the file's bytes and its length to the medium.
int flushFile(int descriptor);

// Flushes a folder opened for reading, its entries among them.
int flushFolder(int descriptor);

}  // namespace migral::platform::posix_storage
