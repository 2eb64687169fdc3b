/*
 * Converts between the SIMPLEX record's fields and its 152 bytes, in both directions. Encoding
 * clears the buffer and then places each field at its offset; decoding reads the same offsets back
 * into a record that owns its texts. An encoded record therefore decodes to equal fields.
 */
#include "conversion/target_user_record.hpp"

#include <algorithm>

#include "conversion/little_endian.hpp"

namespace migral::conversion {
namespace {

using namespace targetLayout;

// The width comes from the member's array type, so changing that type changes how many bytes are
// written. The check guards the record's end, not the neighbouring field.
template <std::size_t offset, std::size_t width>
void storeText(TargetRecordBytes& bytes, const std::array<char, width>& text) {
  static_assert(offset + width <= targetRecordSize, "the field lies outside the record");
  std::copy(text.begin(), text.end(), bytes.begin() + offset);
}

// Returns a copy, blanks included, so the result does not depend on the buffer afterwards.
template <std::size_t offset, std::size_t width>
std::array<char, width> loadText(const TargetRecordBytes& bytes) {
  static_assert(offset + width <= targetRecordSize, "the field lies outside the record");
  std::array<char, width> text{};
  std::copy_n(bytes.begin() + offset, width, text.begin());
  return text;
}

}  // namespace

void encodeTargetUserRecord(const TargetUserRecord& record, TargetRecordBytes& bytes) {
  // Must come first: no store below reaches bytes 124 to 129, 134 to 135, 140 to 141 or 146 to
  // 151, which would otherwise keep their old contents.
  bytes.fill('\0');
  storeText<userNameOffset>(bytes, record.userName);
  storeText<copyText2Offset>(bytes, record.copyText2);
  storeText<copyText1Offset>(bytes, record.copyText1);
  storeText<blankTextOffset>(bytes, record.blankText);
  storeText<copyText3Offset>(bytes, record.copyText3);
  // For numbers the member's type sets the byte count: the 16-bit flags fill bytes 122 and 123,
  // and a wider type would spill into the zero bytes after them.
  storeLittleEndian<levelOffset>(bytes, record.level);
  storeLittleEndian<copyByteOffset>(bytes, record.copyByte);
  storeLittleEndian<copyWord3Offset>(bytes, record.copyWord3);
  storeLittleEndian<flagsOffset>(bytes, record.flags);
  storeLittleEndian<copyWord1Offset>(bytes, record.copyWord1);
  storeLittleEndian<copyWord2Offset>(bytes, record.copyWord2);
  storeLittleEndian<copyLong1Offset>(bytes, record.copyLong1);
  storeLittleEndian<copyLong2Offset>(bytes, record.copyLong2);
}

TargetUserRecord decodeTargetUserRecord(const TargetRecordBytes& bytes) {
  // Here the value types are spelled out, so they must match the members' widths used when
  // encoding.
  return TargetUserRecord{
      .userName = loadText<userNameOffset, targetUserNameWidth>(bytes),
      .copyText2 = loadText<copyText2Offset, targetCopyText2Width>(bytes),
      .copyText1 = loadText<copyText1Offset, targetCopyText1Width>(bytes),
      .blankText = loadText<blankTextOffset, targetBlankTextWidth>(bytes),
      .copyText3 = loadText<copyText3Offset, targetCopyText3Width>(bytes),
      .level = loadLittleEndian<std::uint8_t, levelOffset>(bytes),
      .copyByte = loadLittleEndian<std::uint8_t, copyByteOffset>(bytes),
      .copyWord3 = loadLittleEndian<std::uint16_t, copyWord3Offset>(bytes),
      .flags = loadLittleEndian<std::uint16_t, flagsOffset>(bytes),
      .copyWord1 = loadLittleEndian<std::uint16_t, copyWord1Offset>(bytes),
      .copyWord2 = loadLittleEndian<std::uint16_t, copyWord2Offset>(bytes),
      .copyLong1 = loadLittleEndian<std::uint32_t, copyLong1Offset>(bytes),
      .copyLong2 = loadLittleEndian<std::uint32_t, copyLong2Offset>(bytes),
  };
}

}  // namespace migral::conversion
