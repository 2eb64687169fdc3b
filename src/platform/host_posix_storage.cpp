// The calls of Linux and macOS for reserving room and for flushing to the medium. Linux declares
// fallocate only with the GNU extensions of its C library, so this file is compiled with them.

#if defined(__linux__) && !defined(_GNU_SOURCE)
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): the C library's own switch
#endif

#include "platform/host_posix_storage.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace migral::platform::posix_storage {

namespace {

// Runs the call again while a signal breaks it off; gives 0 or the error it failed with.
template <typename Call>
int retriedOnInterrupt(Call call) {
  int result = -1;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result == -1 ? errno : 0;
}

int fullSync(int descriptor, bool dataOnly) {
#if defined(__APPLE__)
  // fsync on macOS hands the bytes to the drive, which may hold them in its cache; F_FULLFSYNC
  // has the drive write them. A file system that does not take it (network volumes, some FUSE
  // ones) gets what fsync can do.
  static_cast<void>(dataOnly);
  const int full = retriedOnInterrupt([descriptor] { return ::fcntl(descriptor, F_FULLFSYNC); });
  if (full != ENOTSUP && full != EINVAL && full != ENOTTY) {
    return full;
  }
  return retriedOnInterrupt([descriptor] { return ::fsync(descriptor); });
#elif defined(__linux__)
  // A list's length is all of its metadata that a reader needs; fdatasync writes that with the
  // bytes and spares the times.
  if (dataOnly) {
    return retriedOnInterrupt([descriptor] { return ::fdatasync(descriptor); });
  }
  return retriedOnInterrupt([descriptor] { return ::fsync(descriptor); });
#else
  static_cast<void>(dataOnly);
  return retriedOnInterrupt([descriptor] { return ::fsync(descriptor); });
#endif
}

}  // namespace

int reserveRoom(int descriptor, std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return EFBIG;
  }
#if defined(__linux__)
  // FALLOC_FL_KEEP_SIZE takes the blocks, holes inside the file among them, and leaves the
  // length as it is: a reader sees the same bytes as before.
  return retriedOnInterrupt([descriptor, length] {
    return ::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length));
  });
#elif defined(__APPLE__)
  // F_PREALLOCATE adds blocks behind those the file has, as many as asked; it never changes the
  // length.
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    return errno;
  }
  constexpr std::uint64_t blockUnit = 512;  // st_blocks counts in these
  const auto allocated = static_cast<std::uint64_t>(status.st_blocks) * blockUnit;
  if (allocated >= length) {
    return 0;
  }
  fstore_t store{};
  store.fst_flags = F_ALLOCATEALL;
  store.fst_posmode = F_PEOFPOSMODE;
  store.fst_offset = 0;
  store.fst_length = static_cast<off_t>(length - allocated);
  return retriedOnInterrupt(
      [descriptor, &store] { return ::fcntl(descriptor, F_PREALLOCATE, &store); });
#else
  static_cast<void>(descriptor);
  return ENOTSUP;
#endif
}

int flushFile(int descriptor) {
  return fullSync(descriptor, true);
}

int flushFolder(int descriptor) {
  return fullSync(descriptor, false);
}

}  // namespace migral::platform::posix_storage
