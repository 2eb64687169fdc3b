#pragma once

// Which file an open handle leads to, as Windows tells it: the serial number of the volume and the
// file's identifier there. Two names lead to one file when both identities are known and equal.

#include <algorithm>
#include <array>
#include <cstdint>

namespace migral::platform {

struct FileIdentity {
  std::uint64_t volume = 0;
  // 128 bits, or the 64-bit file index of older systems in the first eight bytes, low byte first.
  std::array<std::uint8_t, 16> identifier{};

  // Some network servers give every file the identifier 0, and some volumes have no serial
  // number (wine gives 0 for most Unix file systems): such an identity tells one file from no
  // other, and never makes two files one.
  bool known() const {
    return volume != 0 && std::any_of(identifier.begin(), identifier.end(),
                                      [](std::uint8_t part) { return part != 0; });
  }

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

inline bool sameFileIdentity(const FileIdentity& first, const FileIdentity& second) {
  return first.known() && second.known() && first == second;
}

}  // namespace migral::platform
