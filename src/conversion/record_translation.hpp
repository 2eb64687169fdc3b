#pragma once

// The translation of one OPUS user into the SIMPLEX user stored under the same record number.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "conversion/little_endian.hpp"
#include "conversion/source_user_record.hpp"
#include "conversion/target_user_record.hpp"

namespace migral::conversion {

// A pure function of the source record: nothing carries over from one user to the next, and no
// record is refused.
TargetUserRecord translateUserRecord(const SourceUserRecord& source);

namespace translation {

// A field of the slot that goes into the record as it stands: its first bytes, as many as the
// narrower of the two fields holds. Fitting a text gives that too, with blanks after it where the
// target is wider.
struct FieldCopy {
  std::size_t sourceOffset;
  std::size_t targetOffset;
  std::size_t width;
};

inline constexpr std::size_t userNameCopied =
    std::min(sourceLayout::userNameWidth, targetUserNameWidth);

inline constexpr auto fieldCopies = std::to_array<FieldCopy>({
    {sourceLayout::userNameOffset, targetLayout::userNameOffset, userNameCopied},
    {sourceLayout::copyText2Offset, targetLayout::copyText2Offset,
     std::min(sourceLayout::copyText2Width, targetCopyText2Width)},
    {sourceLayout::copyText1Offset, targetLayout::copyText1Offset,
     std::min(sourceLayout::copyText1Width, targetCopyText1Width)},
    {sourceLayout::copyText3Offset, targetLayout::copyText3Offset,
     std::min(sourceLayout::copyText3Width, targetCopyText3Width)},
    {sourceLayout::copyByteOffset, targetLayout::copyByteOffset, sizeof(std::uint8_t)},
    {sourceLayout::copyWord3Offset, targetLayout::copyWord3Offset, sizeof(std::uint16_t)},
    {sourceLayout::copyWord1Offset, targetLayout::copyWord1Offset, sizeof(std::uint16_t)},
    {sourceLayout::copyWord2Offset, targetLayout::copyWord2Offset, sizeof(std::uint16_t)},
    {sourceLayout::copyLong1Offset, targetLayout::copyLong1Offset, sizeof(std::uint32_t)},
    {sourceLayout::copyLong2Offset, targetLayout::copyLong2Offset, sizeof(std::uint32_t)},
});

// The level ladder and the flag rules for every value of their byte, worked out by the compiler
// from the rules (record_translation.cpp), so that a user costs one look-up for each.
extern const std::array<std::uint8_t, 256> levelForCode;
extern const std::array<std::uint16_t, 256> flagsForByte;

// Each copy with its offsets and width as constants, so that each is a few moves.
template <std::size_t... copy>
void copyFields(std::span<const char, sourcePrefixSize> source, TargetRecordBytes& target,
                std::index_sequence<copy...>) {
  (std::memcpy(target.data() + fieldCopies[copy].targetOffset,
               source.data() + fieldCopies[copy].sourceOffset, fieldCopies[copy].width),
   ...);
}

}  // namespace translation

// The same translation from the slot's bytes straight into the record's, as the run makes it for
// every user. The bytes that are the same for every user (blanks and zeros) are laid down once,
// when the record is made; each translation writes every other byte.
class TranslatedRecord {
 public:
  TranslatedRecord();

  void translate(std::span<const char, sourcePrefixSize> source) {
    translation::copyFields(source, bytes_,
                            std::make_index_sequence<translation::fieldCopies.size()>());
    const auto byteAt = [&source](std::size_t offset) {
      return static_cast<std::uint8_t>(source[offset]);
    };
    bytes_[targetLayout::levelOffset] =
        static_cast<char>(translation::levelForCode[byteAt(sourceLayout::levelCodeOffset)]);
    storeLittleEndian<targetLayout::flagsOffset>(
        bytes_, translation::flagsForByte[byteAt(sourceLayout::flagWordOffset)]);
  }

  const TargetRecordBytes& bytes() const { return bytes_; }
  std::uint8_t level() const {
    return static_cast<std::uint8_t>(bytes_[targetLayout::levelOffset]);
  }

 private:
  TargetRecordBytes bytes_{};
};

std::uint8_t translateLevel(std::uint8_t levelCode);

// Only the low byte of the word holds flags that SIMPLEX knows; the high byte is ignored.
std::uint16_t translateFlags(std::uint16_t flagWord);

}  // namespace migral::conversion
