// The floor the benchmark measures migral against: the system calls the conversion cannot do
// without, per user, and nothing else. One read of a 1024-byte slot, one write of the 152-byte
// record, and the progress line's two writes (its CR LF, then its 59 shown bytes).

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor SOURCE TARGET\n");
    return 2;
  }
  const int source = ::open(argv[1], O_RDONLY);
  const int target = ::open(argv[2], O_RDWR | O_CREAT, 0644);
  if (source < 0 || target < 0) {
    std::perror("open");
    return 1;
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
  return 0;
}
