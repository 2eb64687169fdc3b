// Writes the sample OPUS user file that the README's "Try it" converts: five users with distinct
// names, levels and flags, each in a slot of 1024 bytes as OPUS keeps them, the bytes the
// conversion does not use left zero. The slots are laid out from the program's own record layout.
//
//   make_sample_users FILE

#include <array>
#include <cstdio>
#include <fstream>
#include <span>
#include <string_view>

#include "conversion/little_endian.hpp"
#include "conversion/source_user_record.hpp"
#include "io/text_field.hpp"

namespace {

using namespace migral::conversion;
using Slot = std::array<char, sourceSlotSize>;

// The levels cover the ladder's kinds: the top codes, a code kept as it is, codes in steps of the
// ladder and the lowest; the flag bytes set each of the four flags that the conversion carries.
// Fields: userName, copyText1 to 3, copyWord1, levelCode, flagWord, copyWord2, copyLong1 and 2,
// copyByte, copyWord3.
constexpr auto sampleUsers = std::to_array<SourceUserRecord>({
    {"SAM SYSOP", "BOSTON, MA", "617-555-0101", "LETMEIN", 1, 255, 0x0080, 0, 1986, 0, 0, 0},
    {"COLIN COSYSOP", "PORTLAND, OR", "503-555-0102", "OPENSESAME", 2, 190, 0x0010, 0, 1987, 0, 0,
     0},
    {"NORA NETMAIL", "AUSTIN, TX", "512-555-0103", "ECHOMAIL", 3, 100, 0x0028, 0, 1988, 0, 0, 0},
    {"FRED FILEBASE", "DULUTH, MN", "218-555-0104", "ZMODEM", 4, 48, 0x0008, 0, 1989, 0, 0, 0},
    {"GUEST", "", "", "", 5, 10, 0x0000, 0, 0, 0, 0, 0},
});

void putText(Slot& slot, std::size_t offset, std::size_t width, std::string_view text) {
  migral::io::fitText(std::span<char>(slot).subspan(offset, width), text);
}

Slot slotOf(const SourceUserRecord& user) {
  using namespace sourceLayout;
  Slot slot{};
  putText(slot, userNameOffset, userNameWidth, user.userName);
  putText(slot, copyText1Offset, copyText1Width, user.copyText1);
  putText(slot, copyText2Offset, copyText2Width, user.copyText2);
  putText(slot, copyText3Offset, copyText3Width, user.copyText3);
  storeLittleEndian<copyWord1Offset>(slot, user.copyWord1);
  storeLittleEndian<levelCodeOffset>(slot, user.levelCode);
  storeLittleEndian<flagWordOffset>(slot, user.flagWord);
  storeLittleEndian<copyWord2Offset>(slot, user.copyWord2);
  storeLittleEndian<copyLong1Offset>(slot, user.copyLong1);
  storeLittleEndian<copyLong2Offset>(slot, user.copyLong2);
  storeLittleEndian<copyByteOffset>(slot, user.copyByte);
  storeLittleEndian<copyWord3Offset>(slot, user.copyWord3);
  return slot;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> words(argv, static_cast<std::size_t>(argc));
  if (words.size() != 2) {
    std::fputs("usage: make_sample_users FILE\n", stderr);
    return 2;
  }
  std::ofstream file(words[1], std::ios::binary | std::ios::trunc);
  for (const SourceUserRecord& user : sampleUsers) {
    const Slot slot = slotOf(user);
    file.write(slot.data(), static_cast<std::streamsize>(slot.size()));
  }
  file.close();
  if (!file) {
    std::perror(words[1]);
    return 1;
  }
  return 0;
}
