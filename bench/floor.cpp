// The floor the benchmark measures migral against: the system calls the conversion cannot do
// without, and nothing else. Per user: one read of a 1024-byte slot, one write of the 152-byte
// record, and the progress line's two writes (its CR LF, then its 59 shown bytes). Per run: the
// list's lock, the room reserved for the whole list, and the flush to the medium before the end,
// with the folder's for a new list.
//
//   floor SOURCE TARGET [--no-flush]
//
// --no-flush leaves the flushes out, so that the benchmark can tell what they cost.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool flush = argc != 4 || std::strcmp(argv[3], "--no-flush") != 0;
  if (argc != 3 && !(argc == 4 && !flush)) {
    std::fprintf(stderr, "usage: floor SOURCE TARGET [--no-flush]\n");
    return 2;
  }
  const int source = ::open(argv[1], O_RDONLY);
  const bool created = ::access(argv[2], F_OK) != 0;
  const int target = ::open(argv[2], O_RDWR | O_CREAT, 0644);
  struct stat status {};
  if (source < 0 || target < 0 || ::fstat(source, &status) != 0) {
    std::perror("open");
    return 1;
  }
  ::flock(target, LOCK_EX | LOCK_NB);
  const off_t slots = status.st_size / 1024 + (status.st_size % 1024 >= 240 ? 1 : 0);
  if (slots > 0) {
#if defined(__linux__)
    ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, slots * 152);
#endif
  }
  std::array<char, 1024> slot{};
  std::array<char, 152> record{};
  std::array<char, 59> line{};
  line.fill(' ');
  while (::read(source, slot.data(), slot.size()) >= 240) {
    ::write(target, record.data(), record.size());
    ::write(STDOUT_FILENO, "\r\n", 2);
    ::write(STDOUT_FILENO, line.data(), line.size());
  }
  if (flush) {
    ::fdatasync(target);
    if (created) {
      // The target's folder, cut from its name in place: the floor uses no C++ library.
      char* const slash = std::strrchr(argv[2], '/');
      const char* folder = ".";
      if (slash != nullptr) {
        *slash = '\0';
        folder = argv[2];
      }
      const int directory = ::open(folder, O_RDONLY | O_DIRECTORY);
      ::fsync(directory);
      ::close(directory);
    }
  }
  return ::close(target) == 0 ? 0 : 1;
}
