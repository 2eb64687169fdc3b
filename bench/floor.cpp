// The floors the benchmark measures migral against: the system calls a conversion cannot do
// without, and nothing else.
//
// The four-call floor makes, per user, one read of a 1024-byte slot, one write of the 152-byte
// record and the progress line's two writes (its CR LF, then its 59 shown bytes). The two-call
// floor reads the source in blocks of 64 KiB and makes, per user, one write of the record and one
// write of the line with the CR LF in front of it (61 bytes). Both make the calls of a run that
// put the list safely on the disk: the list's lock, the room reserved for the whole list, and the
// flush to the medium before the end, with the folder's for a new list.
//
//   floor 4|2 SOURCE TARGET [--no-flush]
//
// --no-flush leaves the flushes out, so that the benchmark can tell what they cost.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr long slotSize = 1024;
constexpr long prefixSize = 240;
constexpr long blockSize = 64 * 1024;

std::array<char, 152> record{};
std::array<char, 61> line{};

void convertFourCalls(int source, int target) {
  std::array<char, slotSize> slot{};
  while (::read(source, slot.data(), slot.size()) >= prefixSize) {
    ::write(target, record.data(), record.size());
    ::write(STDOUT_FILENO, "\r\n", 2);
    ::write(STDOUT_FILENO, line.data() + 2, line.size() - 2);
  }
}

// Every whole slot of a block, and at the end a last one that holds at least its prefix.
void convertTwoCalls(int source, int target) {
  static std::array<char, blockSize> block{};
  long filled = 0;
  while (true) {
    const long got = ::read(source, block.data() + filled, block.size() - filled);
    if (got <= 0) {
      if (filled >= prefixSize) {
        ::write(target, record.data(), record.size());
        ::write(STDOUT_FILENO, line.data(), line.size());
      }
      return;
    }
    filled += got;
    long at = 0;
    for (; filled - at >= slotSize; at += slotSize) {
      ::write(target, record.data(), record.size());
      ::write(STDOUT_FILENO, line.data(), line.size());
    }
    std::memmove(block.data(), block.data() + at, static_cast<std::size_t>(filled - at));
    filled -= at;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool flush = argc != 5 || std::strcmp(argv[4], "--no-flush") != 0;
  const bool twoCalls = argc >= 2 && std::strcmp(argv[1], "2") == 0;
  const bool fourCalls = argc >= 2 && std::strcmp(argv[1], "4") == 0;
  if ((argc != 4 && !(argc == 5 && !flush)) || !(twoCalls || fourCalls)) {
    std::fprintf(stderr, "usage: floor 4|2 SOURCE TARGET [--no-flush]\n");
    return 2;
  }
  const int source = ::open(argv[2], O_RDONLY);
  const bool created = ::access(argv[3], F_OK) != 0;
  const int target = ::open(argv[3], O_RDWR | O_CREAT, 0644);
  struct stat status {};
  if (source < 0 || target < 0 || ::fstat(source, &status) != 0) {
    std::perror("open");
    return 1;
  }
  ::flock(target, LOCK_EX | LOCK_NB);
  const off_t slots = status.st_size / slotSize + (status.st_size % slotSize >= prefixSize ? 1 : 0);
  if (slots > 0) {
#if defined(__linux__)
    ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, slots * 152);
#endif
  }
  line.fill(' ');
  line[0] = '\r';
  line[1] = '\n';
  if (twoCalls) {
    convertTwoCalls(source, target);
  } else {
    convertFourCalls(source, target);
  }
  if (flush) {
    ::fdatasync(target);
    if (created) {
      // The target's folder, cut from its name in place: the floor uses no C++ library.
      char* const slash = std::strrchr(argv[3], '/');
      const char* folder = ".";
      if (slash != nullptr) {
        *slash = '\0';
        folder = argv[3];
      }
      const int directory = ::open(folder, O_RDONLY | O_DIRECTORY);
      ::fsync(directory);
      ::close(directory);
    }
  }
  return ::close(target) == 0 ? 0 : 1;
}
