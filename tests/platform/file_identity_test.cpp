#include "platform/file_identity.hpp"

#include <gtest/gtest.h>

namespace migral::platform {
namespace {

FileIdentity identity(std::uint64_t volume, std::uint8_t first, std::uint8_t last = 0) {
  FileIdentity made{.volume = volume};
  made.identifier.front() = first;
  made.identifier.back() = last;
  return made;
}

TEST(FileIdentities, MakeTwoFilesOneOnlyWhenBothAreKnownAndAlike) {
  struct Case {
    FileIdentity first;
    FileIdentity second;
    bool same;
  };
  const Case cases[] = {
      {identity(7, 1), identity(7, 1), true},
      {identity(7, 0, 1), identity(7, 0, 1), true},
      {identity(7, 1), identity(8, 1), false},
      {identity(7, 1), identity(7, 2), false},
      // Alike in the 64-bit index, apart in the rest of the 128 bits, as on ReFS.
      {identity(7, 1, 1), identity(7, 1, 2), false},
      // An identifier of zeros, or a volume without a serial number, tells nothing.
      {identity(7, 0), identity(7, 0), false},
      {identity(0, 1), identity(0, 1), false},
      {identity(0, 0), identity(0, 0), false},
  };
  for (const Case& pair : cases) {
    EXPECT_EQ(sameFileIdentity(pair.first, pair.second), pair.same)
        << pair.first.volume << ":" << int{pair.first.identifier.front()} << " and "
        << pair.second.volume << ":" << int{pair.second.identifier.front()};
  }
}

}  // namespace
}  // namespace migral::platform
