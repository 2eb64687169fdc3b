#include "conversion/target_user_record.hpp"

#include <algorithm>

#include "conversion/little_endian.hpp"

namespace migral::conversion {
namespace {

// The fields are packed without gaps. Those without a name here are always zero: the buffer is
// cleared before the named ones go in.
constexpr std::size_t userNameOffset = 0;
constexpr std::size_t copyText2Offset = 41;
constexpr std::size_t copyText1Offset = 57;
constexpr std::size_t blankTextOffset = 88;
constexpr std::size_t copyText3Offset = 103;
constexpr std::size_t levelOffset = 118;
constexpr std::size_t copyByteOffset = 119;
constexpr std::size_t copyWord3Offset = 120;
constexpr std::size_t flagsOffset = 122;
constexpr std::size_t copyWord1Offset = 130;
constexpr std::size_t copyWord2Offset = 132;
constexpr std::size_t copyLong1Offset = 136;
constexpr std::size_t copyLong2Offset = 142;

template <std::size_t offset, std::size_t width>
void storeText(TargetRecordBytes& bytes, const std::array<char, width>& text) {
  static_assert(offset + width <= targetRecordSize, "the field lies outside the record");
  std::copy(text.begin(), text.end(), bytes.begin() + offset);
}

}  // namespace

void encodeTargetUserRecord(const TargetUserRecord& record, TargetRecordBytes& bytes) {
  bytes.fill('\0');
  storeText<userNameOffset>(bytes, record.userName);
  storeText<copyText2Offset>(bytes, record.copyText2);
  storeText<copyText1Offset>(bytes, record.copyText1);
  storeText<blankTextOffset>(bytes, record.blankText);
  storeText<copyText3Offset>(bytes, record.copyText3);
  storeLittleEndian<levelOffset>(bytes, record.level);
  storeLittleEndian<copyByteOffset>(bytes, record.copyByte);
  storeLittleEndian<copyWord3Offset>(bytes, record.copyWord3);
  storeLittleEndian<flagsOffset>(bytes, record.flags);
  storeLittleEndian<copyWord1Offset>(bytes, record.copyWord1);
  storeLittleEndian<copyWord2Offset>(bytes, record.copyWord2);
  storeLittleEndian<copyLong1Offset>(bytes, record.copyLong1);
  storeLittleEndian<copyLong2Offset>(bytes, record.copyLong2);
}

}  // namespace migral::conversion
