// Writes an OPUS user file of a given number of slots for the benchmark. Only every sixteenth
// slot gets a user of its own; the others stay holes, which read as all-zero users, so even a
// file past 2 GiB costs little disk.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long long slotSize = 1024;
constexpr std::size_t prefixSize = 240;
constexpr long long slotsPerUser = 16;

std::array<char, prefixSize> userPrefix(long long number) {
  std::array<char, prefixSize> prefix{};
  prefix.fill(' ');
  const std::string name = "USER NUMBER " + std::to_string(number);
  std::memcpy(prefix.data(), name.data(), name.size());
  prefix[138] = static_cast<char>(number % 256);  // the level code
  prefix[146] = static_cast<char>(number % 256);  // the flag byte
  return prefix;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_source FILE SLOTS\n");
    return 2;
  }
  const long long slots = std::atoll(argv[2]);
  const int file = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0 || ::ftruncate(file, slots * slotSize) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  for (long long slot = 0; slot < slots; ++slot) {
    if (slot % slotsPerUser == 0 || slot == slots - 1) {
      const auto prefix = userPrefix(slot + 1);
      if (::pwrite(file, prefix.data(), prefix.size(), slot * slotSize) !=
          static_cast<ssize_t>(prefix.size())) {
        std::perror(argv[1]);
        return 1;
      }
    }
  }
  return ::close(file) == 0 ? 0 : 1;
}
