#include "conversion/source_user_record.hpp"

#include "conversion/little_endian.hpp"

namespace migral::conversion {
namespace {

// The prefix holds 34 fields packed without gaps; these are the ones the conversion uses. The
// others are read with the prefix and left alone.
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
constexpr std::size_t copyWord2Offset = 156;
constexpr std::size_t copyLong1Offset = 160;
constexpr std::size_t copyLong2Offset = 164;
constexpr std::size_t copyByteOffset = 173;
constexpr std::size_t copyWord3Offset = 174;

template <std::size_t offset, std::size_t width>
std::string_view textAt(const SourceRecordBytes& bytes) {
  static_assert(offset + width <= sourcePrefixSize, "the field lies outside the record");
  return std::string_view(bytes.data() + offset, width);
}

}  // namespace

SourceUserRecord decodeSourceUserRecord(const SourceRecordBytes& bytes) {
  return SourceUserRecord{
      .userName = textAt<userNameOffset, userNameWidth>(bytes),
      .copyText1 = textAt<copyText1Offset, copyText1Width>(bytes),
      .copyText2 = textAt<copyText2Offset, copyText2Width>(bytes),
      .copyText3 = textAt<copyText3Offset, copyText3Width>(bytes),
      .copyWord1 = loadLittleEndian<std::uint16_t, copyWord1Offset>(bytes),
      .levelCode = loadLittleEndian<std::uint8_t, levelCodeOffset>(bytes),
      .flagWord = loadLittleEndian<std::uint16_t, flagWordOffset>(bytes),
      .copyWord2 = loadLittleEndian<std::uint16_t, copyWord2Offset>(bytes),
      .copyLong1 = loadLittleEndian<std::uint32_t, copyLong1Offset>(bytes),
      .copyLong2 = loadLittleEndian<std::uint32_t, copyLong2Offset>(bytes),
      .copyByte = loadLittleEndian<std::uint8_t, copyByteOffset>(bytes),
      .copyWord3 = loadLittleEndian<std::uint16_t, copyWord3Offset>(bytes),
  };
}

}  // namespace migral::conversion
