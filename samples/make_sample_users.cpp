// Writes the sample OPUS user file that the README's "Try it" converts: five users with distinct
// names, levels and flags, each in a slot of 1024 bytes as OPUS keeps them, the bytes the
// conversion does not use left zero.
//
//   make_sample_users FILE

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <string_view>

#include "conversion/little_endian.hpp"
#include "conversion/source_user_record.hpp"
#include "io/text_field.hpp"

namespace {

using migral::conversion::sourceSlotSize;
using migral::conversion::storeLittleEndian;
using Slot = std::array<char, sourceSlotSize>;

// Where the used fields of the record lie in a slot.
constexpr std::size_t userNameOffset = 0;
constexpr std::size_t userNameWidth = 36;
constexpr std::size_t copyText1Offset = 36;
constexpr std::size_t copyText1Width = 36;
constexpr std::size_t copyText2Offset = 72;
constexpr std::size_t copyText2Width = 16;
constexpr std::size_t copyText3Offset = 88;
constexpr std::size_t copyText3Width = 16;
constexpr std::size_t copyWord1Offset = 136;
constexpr std::size_t levelCodeOffset = 138;
constexpr std::size_t flagWordOffset = 146;
constexpr std::size_t copyLong1Offset = 160;

struct SampleUser {
  std::string_view userName;
  std::string_view copyText1;
  std::string_view copyText2;
  std::string_view copyText3;
  std::uint16_t copyWord1;
  std::uint8_t levelCode;
  std::uint16_t flagWord;
  std::uint32_t copyLong1;
};

// The levels cover the ladder's kinds: the top codes, a code kept as it is, codes in steps of the
// ladder and the lowest; the flag bytes set each of the four flags that the conversion carries.
constexpr auto sampleUsers = std::to_array<SampleUser>({
    {"SAM SYSOP", "BOSTON, MA", "617-555-0101", "LETMEIN", 1, 255, 0x0080, 1986},
    {"COLIN COSYSOP", "PORTLAND, OR", "503-555-0102", "OPENSESAME", 2, 190, 0x0010, 1987},
    {"NORA NETMAIL", "AUSTIN, TX", "512-555-0103", "ECHOMAIL", 3, 100, 0x0028, 1988},
    {"FRED FILEBASE", "DULUTH, MN", "218-555-0104", "ZMODEM", 4, 48, 0x0008, 1989},
    {"GUEST", "", "", "", 5, 10, 0x0000, 0},
});

void putText(Slot& slot, std::size_t offset, std::size_t width, std::string_view text) {
  migral::io::fitText(std::span<char>(slot).subspan(offset, width), text);
}

Slot slotOf(const SampleUser& user) {
  Slot slot{};
  putText(slot, userNameOffset, userNameWidth, user.userName);
  putText(slot, copyText1Offset, copyText1Width, user.copyText1);
  putText(slot, copyText2Offset, copyText2Width, user.copyText2);
  putText(slot, copyText3Offset, copyText3Width, user.copyText3);
  storeLittleEndian<copyWord1Offset>(slot, user.copyWord1);
  storeLittleEndian<levelCodeOffset>(slot, user.levelCode);
  storeLittleEndian<flagWordOffset>(slot, user.flagWord);
  storeLittleEndian<copyLong1Offset>(slot, user.copyLong1);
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
  for (const SampleUser& user : sampleUsers) {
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
