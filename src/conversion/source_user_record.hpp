#pragma once

// The OPUS user file: fixed slots, of which only a prefix holding the user's record is read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace migral::conversion {

inline constexpr std::size_t sourceSlotSize = 1024;
inline constexpr std::size_t sourcePrefixSize = 240;
using SourceRecordBytes = std::array<char, sourcePrefixSize>;

// Where the fields the conversion uses lie in the prefix. The prefix holds 34 fields packed
// without gaps; the others are read with the prefix and left alone.
namespace sourceLayout {
inline constexpr std::size_t userNameOffset = 0;
inline constexpr std::size_t userNameWidth = 36;
inline constexpr std::size_t copyText1Offset = 36;
inline constexpr std::size_t copyText1Width = 36;
inline constexpr std::size_t copyText2Offset = 72;
inline constexpr std::size_t copyText2Width = 16;
inline constexpr std::size_t copyText3Offset = 88;
inline constexpr std::size_t copyText3Width = 16;
inline constexpr std::size_t copyWord1Offset = 136;
inline constexpr std::size_t levelCodeOffset = 138;
inline constexpr std::size_t flagWordOffset = 146;
inline constexpr std::size_t copyWord2Offset = 156;
inline constexpr std::size_t copyLong1Offset = 160;
inline constexpr std::size_t copyLong2Offset = 164;
inline constexpr std::size_t copyByteOffset = 173;
inline constexpr std::size_t copyWord3Offset = 174;
}  // namespace sourceLayout

// The fields the conversion uses. The text fields are views into the decoded buffer, byte for
// byte with their full widths; a zero byte does not end them.
struct SourceUserRecord {
  std::string_view userName;
  std::string_view copyText1;
  std::string_view copyText2;
  std::string_view copyText3;
  std::uint16_t copyWord1;
  std::uint8_t levelCode;
  std::uint16_t flagWord;
  std::uint16_t copyWord2;
  std::uint32_t copyLong1;
  std::uint32_t copyLong2;
  std::uint8_t copyByte;
  std::uint16_t copyWord3;
};

// Every byte pattern is a valid record; nothing is checked.
SourceUserRecord decodeSourceUserRecord(const SourceRecordBytes& bytes);
// The record views the buffer, so a buffer that is gone at the end of the call is refused.
SourceUserRecord decodeSourceUserRecord(const SourceRecordBytes&& bytes) = delete;

}  // namespace migral::conversion
