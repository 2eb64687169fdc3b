// The clone and the copy of a list's bytes, with the calls of Linux beyond POSIX. Linux declares
// copy_file_range only with the GNU extensions of its C library, so this file is compiled with
// them.

#if defined(__linux__) && !defined(_GNU_SOURCE)
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): the C library's own switch
#endif

#include "platform/host_posix_copy.hpp"

#include <sys/ioctl.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

namespace migral::platform::posix_copy {

namespace {

// A piece as large as this moves as fast as a larger one, and takes little memory.
constexpr std::size_t readWritePiece = std::size_t{1} << 20U;

// One call of copy_file_range moves at most this much, as Linux takes it.
constexpr std::uint64_t largestRange = std::uint64_t{1} << 30U;

// Reads of the original and writes of the copy, both at offsets, from the offset on. A read that
// finds the end early has found a shorter original: what it holds is copied.
Copied copyByReadsAndWrites(int original, int copy, std::uint64_t from, std::uint64_t length) {
  if (from >= length) {
    return {};
  }
  std::vector<char> piece;
  try {
    piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(readWritePiece, length - from)));
  } catch (const std::bad_alloc&) {
    return {.error = ENOMEM, .readingFailed = false};
  }
  while (from < length) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - from));
    const ssize_t got = ::pread(original, piece.data(), wanted, static_cast<off_t>(from));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return {.error = errno, .readingFailed = true};
    }
    if (got == 0) {
      return {};
    }
    for (std::size_t done = 0; done < static_cast<std::size_t>(got);) {
      const ssize_t put = ::pwrite(copy, piece.data() + done, static_cast<std::size_t>(got) - done,
                                   static_cast<off_t>(from + done));
      if (put < 0 && errno == EINTR) {
        continue;
      }
      if (put <= 0) {
        return {.error = put < 0 ? errno : ENOSPC, .readingFailed = false};
      }
      done += static_cast<std::size_t>(put);
    }
    from += static_cast<std::uint64_t>(got);
  }
  return {};
}

}  // namespace

int cloneFile(int original, int copy) {
#if defined(__linux__) && defined(FICLONE)
  int result = -1;
  do {
    result = ::ioctl(copy, FICLONE, original);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
#else
  static_cast<void>(original);
  static_cast<void>(copy);
  return ENOTSUP;
#endif
}

// Where copy_file_range refuses, or stops for any cause, reads and writes take over from where it
// stopped: they also tell which of the two files failed, and why.
Copied copyBytes(int original, int copy, std::uint64_t length) {
  std::uint64_t done = 0;
#if defined(__linux__)
  while (done < length) {
    auto in = static_cast<off64_t>(done);
    auto out = static_cast<off64_t>(done);
    const ssize_t moved =
        ::copy_file_range(original, &in, copy, &out,
                          static_cast<std::size_t>(std::min(length - done, largestRange)), 0);
    if (moved < 0 && errno == EINTR) {
      continue;
    }
    if (moved <= 0) {
      break;
    }
    done += static_cast<std::uint64_t>(moved);
  }
#else
  static_cast<void>(largestRange);
#endif
  return copyByReadsAndWrites(original, copy, done, length);
}

}  // namespace migral::platform::posix_copy
