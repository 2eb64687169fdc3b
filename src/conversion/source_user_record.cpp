/*
 * Turns the raw prefix of an OPUS slot into named fields: texts become views into the buffer,
 * numbers are assembled from their little-endian bytes.
 */
#include "conversion/source_user_record.hpp"

#include "conversion/little_endian.hpp"

namespace migral::conversion {

using namespace sourceLayout;

namespace {

// Nothing is copied or trimmed, so the view is good only while the buffer lives and is unchanged.
// A field past the prefix fails to compile.
template <std::size_t offset, std::size_t width>
std::string_view textAt(const SourceRecordBytes& bytes) {
  static_assert(offset + width <= sourcePrefixSize, "the field lies outside the record");
  return std::string_view(bytes.data() + offset, width);
}

}  // namespace

SourceUserRecord decodeSourceUserRecord(const SourceRecordBytes& bytes) {
  // The initializers must keep the order of the struct's members. Bytes 0x34 0x12 at offset 136
  // give copyWord1 the value 0x1234.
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
