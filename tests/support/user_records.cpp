/*
 * Builds the bytes of user records in two fixed layouts and works out what converting one into the
 * other should give. An OpusUser is laid out by opusSlot, or goes through convertedUser to a
 * SimplexUser that simplexRecord lays out. The two file functions do this for a list and join the
 * results, so a test can feed in one and compare the program's result with the other. Text is
 * padded with spaces and numbers are stored low byte first.
 */
#include "support/user_records.hpp"

#include <gtest/gtest.h>

namespace migral::testing {
namespace {

// The result has exactly the given width: "Ann" in 5 becomes "Ann" and two spaces. Text that is
// too long fails the test but is still cut, so the fields after it keep their places.
std::string padded(const std::string& text, std::size_t width) {
  if (text.size() > width) {
    ADD_FAILURE() << "test text \"" << text << "\" is longer than its field of " << width;
  }
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

// Replaces as many bytes as it puts in, so the record's length and the later offsets do not move.
void putText(std::string& bytes, std::size_t offset, std::size_t width, const std::string& text) {
  bytes.replace(offset, width, padded(text, width));
}

// 0x1234 in 2 bytes is stored as 0x34, 0x12. Bytes of the value beyond the width are dropped. The
// width must not pass 4, the size of the value being shifted.
void putNumber(std::string& bytes, std::size_t offset, std::size_t width, std::uint32_t value) {
  for (std::size_t index = 0; index < width; ++index) {
    bytes[offset + index] = static_cast<char>((value >> (8 * index)) & 0xFFU);
  }
}

}  // namespace

std::uint8_t convertedLevel(std::uint8_t code) {
  struct Range {
    int first;
    int last;
    int level;  // -1: the code itself
  };
  // Both ends belong to their range, and the ranges cover 0 to 255 without gaps. So 33 gives 20,
  // 180 gives 180 and 208 gives 255.
  constexpr Range ranges[] = {
      {0, 32, 10},    {33, 48, 20},    {49, 64, 30},   {65, 80, 40},
      {81, 96, 50},   {97, 112, 60},   {113, 128, 70}, {129, 144, 80},
      {145, 160, 90}, {161, 177, 100}, {178, 207, -1}, {208, 255, 255},
  };
  for (const Range& range : ranges) {
    if (code >= range.first && code <= range.last) {
      return range.level < 0 ? code : static_cast<std::uint8_t>(range.level);
    }
  }
  // Reached only if a change to the table leaves a code uncovered.
  ADD_FAILURE() << "no level range for code " << int{code};
  return 0;
}

// Only the low byte counts. 0x0090 has 0x80 and 0x10 set, giving 0x0001 and 0x0002, and its clear
// 0x08 adds 0x0008, so the result is 0x000B.
std::uint16_t convertedFlags(std::uint16_t flagWord) {
  const unsigned flagByte = flagWord & 0xFFU;
  unsigned flags = 0;
  if ((flagByte & 0x80U) != 0) {
    flags |= 0x0001U;
  }
  if ((flagByte & 0x10U) != 0) {
    flags |= 0x0002U;
  }
  if ((flagByte & 0x20U) != 0) {
    flags |= 0x0004U;
  }
  // This bit is turned round: it is set when the source bit is clear, so a flag word of 0 gives
  // 0x0008.
  if ((flagByte & 0x08U) == 0) {
    flags |= 0x0008U;
  }
  return static_cast<std::uint16_t>(flags);
}

std::string opusSlot(const OpusUser& user, std::size_t length) {
  // Filled first, so the bytes between the fields keep the user's unusedFill.
  std::string bytes(1024, user.unusedFill);
  putText(bytes, 0, 36, user.userName);
  putText(bytes, 36, 36, user.copyText1);
  putText(bytes, 72, 16, user.copyText2);
  putText(bytes, 88, 16, user.copyText3);
  putNumber(bytes, 136, 2, user.copyWord1);
  putNumber(bytes, 138, 1, user.levelCode);
  putNumber(bytes, 146, 2, user.flagWord);
  putNumber(bytes, 156, 2, user.copyWord2);
  putNumber(bytes, 160, 4, user.copyLong1);
  putNumber(bytes, 164, 4, user.copyLong2);
  putNumber(bytes, 173, 1, user.copyByte);
  putNumber(bytes, 174, 2, user.copyWord3);
  // The fields are placed at full size first, so a short length cuts a finished slot and a longer
  // one adds more fill.
  bytes.resize(length, user.unusedFill);
  return bytes;
}

std::string simplexRecord(const SimplexUser& user) {
  // Bytes no field covers, such as 124 to 129, stay zero.
  std::string bytes(152, '\0');
  putText(bytes, 0, 41, user.userName);
  putText(bytes, 41, 16, user.copyText2);
  putText(bytes, 57, 31, user.copyText1);
  putText(bytes, 88, 15, user.blankText);
  putText(bytes, 103, 15, user.copyText3);
  putNumber(bytes, 118, 1, user.level);
  putNumber(bytes, 119, 1, user.copyByte);
  putNumber(bytes, 120, 2, user.copyWord3);
  putNumber(bytes, 122, 2, user.flags);
  putNumber(bytes, 130, 2, user.copyWord1);
  putNumber(bytes, 132, 2, user.copyWord2);
  putNumber(bytes, 136, 4, user.copyLong1);
  putNumber(bytes, 142, 4, user.copyLong2);
  return bytes;
}

SimplexUser convertedUser(const OpusUser& user) {
  return SimplexUser{
      .userName = padded(user.userName, 36),
      .copyText2 = padded(user.copyText2, 16),
      .copyText1 = padded(user.copyText1, 36).substr(0, 31),
      .blankText = "",
      .copyText3 = padded(user.copyText3, 16).substr(0, 15),
      .level = convertedLevel(user.levelCode),
      .copyByte = user.copyByte,
      .copyWord3 = user.copyWord3,
      .flags = convertedFlags(user.flagWord),
      .copyWord1 = user.copyWord1,
      .copyWord2 = user.copyWord2,
      .copyLong1 = user.copyLong1,
      .copyLong2 = user.copyLong2,
  };
}

std::string opusFile(const std::vector<OpusUser>& users) {
  std::string bytes;
  for (const auto& user : users) {
    bytes += opusSlot(user);
  }
  return bytes;
}

std::string simplexFile(const std::vector<OpusUser>& users) {
  std::string bytes;
  for (const auto& user : users) {
    bytes += simplexRecord(convertedUser(user));
  }
  return bytes;
}

// Numbers start at 1, and a count of 0 gives no users. The level code wraps at 256: user 36 gets
// 252 and user 37 gets 3.
std::vector<OpusUser> numberedUsers(int count, std::string_view prefix) {
  std::vector<OpusUser> users;
  for (int number = 1; number <= count; ++number) {
    users.push_back({.userName = std::string(prefix) + std::to_string(number),
                     .levelCode = static_cast<std::uint8_t>(number * 7),
                     .flagWord = static_cast<std::uint16_t>(number)});
  }
  return users;
}

}  // namespace migral::testing
