#pragma once

// The SIMPLEX user list: fixed records with no header, record n holding the user of OPUS slot n.

#include <array>
#include <cstddef>
#include <cstdint>

namespace migral::conversion {

inline constexpr std::size_t targetRecordSize = 152;
using TargetRecordBytes = std::array<char, targetRecordSize>;

inline constexpr std::size_t targetUserNameWidth = 41;
inline constexpr std::size_t targetCopyText2Width = 16;
inline constexpr std::size_t targetCopyText1Width = 31;
inline constexpr std::size_t targetBlankTextWidth = 15;
inline constexpr std::size_t targetCopyText3Width = 15;

// Where the fields lie in the record. They are packed without gaps; the record's bytes that no
// field here covers are always zero.
namespace targetLayout {
inline constexpr std::size_t userNameOffset = 0;
inline constexpr std::size_t copyText2Offset = 41;
inline constexpr std::size_t copyText1Offset = 57;
inline constexpr std::size_t blankTextOffset = 88;
inline constexpr std::size_t copyText3Offset = 103;
inline constexpr std::size_t levelOffset = 118;
inline constexpr std::size_t copyByteOffset = 119;
inline constexpr std::size_t copyWord3Offset = 120;
inline constexpr std::size_t flagsOffset = 122;
inline constexpr std::size_t copyWord1Offset = 130;
inline constexpr std::size_t copyWord2Offset = 132;
inline constexpr std::size_t copyLong1Offset = 136;
inline constexpr std::size_t copyLong2Offset = 142;
}  // namespace targetLayout

// The fields in the order of the record. The text fields are blank-padded, with no terminator.
// The record's remaining fields are always zero and have no member.
struct TargetUserRecord {
  std::array<char, targetUserNameWidth> userName;
  std::array<char, targetCopyText2Width> copyText2;
  std::array<char, targetCopyText1Width> copyText1;
  std::array<char, targetBlankTextWidth> blankText;
  std::array<char, targetCopyText3Width> copyText3;
  std::uint8_t level;
  std::uint8_t copyByte;
  std::uint16_t copyWord3;
  std::uint16_t flags;
  std::uint16_t copyWord1;
  std::uint16_t copyWord2;
  std::uint32_t copyLong1;
  std::uint32_t copyLong2;
};

// Writes every byte of the record, the always-zero fields included, so nothing of what the
// buffer held before survives.
void encodeTargetUserRecord(const TargetUserRecord& record, TargetRecordBytes& bytes);

// The named fields of a record as a list holds it; every byte pattern is a record, and the
// always-zero fields are not looked at.
TargetUserRecord decodeTargetUserRecord(const TargetRecordBytes& bytes);

}  // namespace migral::conversion
