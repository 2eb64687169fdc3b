/*
 * Checks the byte layout of the target record in both directions. Encoding is compared with the
 * record that the test support builds from the same values, so the expected bytes do not come from
 * the encoder under test. Decoding then starts from encoded bytes and must return the same fields,
 * which means a failure of the first test also puts the second in doubt.
 */
#include "conversion/target_user_record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "support/user_records.hpp"

namespace migral::conversion {
namespace {

// Pads with blanks on the right, so an empty text gives a field of blanks only. The text must be
// no longer than width, because the copy goes by the text's length and not the array's.
template <std::size_t width>
std::array<char, width> field(std::string_view text) {
  std::array<char, width> bytes{};
  bytes.fill(' ');
  std::copy(text.begin(), text.end(), bytes.begin());
  return bytes;
}

// Takes the whole width, padding and zero bytes included, so a comparison covers every byte of the
// field.
template <std::size_t width>
std::string textOf(const std::array<char, width>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Every text distinct and filling its field, every number with its high bit set.
TargetUserRecord distinctRecord() {
  // blankText and copyText3 both get 15 characters, so only their different contents would reveal
  // that the two had been exchanged.
  return TargetUserRecord{
      .userName = field<targetUserNameWidth>("Charles Babbage, Difference Engine Number"),
      .copyText2 = field<targetCopyText2Width>("London, England."),
      .copyText1 = field<targetCopyText1Width>("abcdefghijklmnopqrstuvwxyz01234"),
      .blankText = field<targetBlankTextWidth>("fifteen-letters"),
      .copyText3 = field<targetCopyText3Width>("+1-800-555-0100"),
      .level = 0xB2,
      .copyByte = 0xC7,
      .copyWord3 = 0xFEDC,
      .flags = 0x8009,
      .copyWord1 = 0x81F2,
      .copyWord2 = 0x9ABC,
      .copyLong1 = 0x89ABCDEF,
      .copyLong2 = 0xF1E2D3C4,
  };
}

TEST(TargetUserRecord, LaysEveryFieldOutInItsPlaceAndZeroesTheRest) {
  const TargetUserRecord record = distinctRecord();
  // Whatever the buffer held before must not survive in the fields that are always zero.
  TargetRecordBytes bytes{};
  bytes.fill('\xFF');
  encodeTargetUserRecord(record, bytes);

  const testing::SimplexUser expected{
      .userName = textOf(record.userName),
      .copyText2 = textOf(record.copyText2),
      .copyText1 = textOf(record.copyText1),
      .blankText = textOf(record.blankText),
      .copyText3 = textOf(record.copyText3),
      .level = record.level,
      .copyByte = record.copyByte,
      .copyWord3 = record.copyWord3,
      .flags = record.flags,
      .copyWord1 = record.copyWord1,
      .copyWord2 = record.copyWord2,
      .copyLong1 = record.copyLong1,
      .copyLong2 = record.copyLong2,
  };
  // One comparison covers the whole record, the zeroed gaps as well as the fields.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), testing::simplexRecord(expected));
}

// A record whose always-zero bytes are all set gives back every field, and nothing of them.
TEST(TargetUserRecord, DecodesEveryFieldFromItsPlaceAndLooksAtNoOther) {
  const TargetUserRecord record = distinctRecord();
  TargetRecordBytes bytes{};
  encodeTargetUserRecord(record, bytes);
  // Both ends of each range are inclusive, hence the + 1 below: 6, 2, 2 and 6 bytes, 16 in all.
  // The fill has to follow the encoding, which sets these bytes to zero. A decoder that read a
  // number too wide or from a shifted place would then pick up 0xFF.
  for (const auto& [first, last] : {std::pair{124, 129}, {134, 135}, {140, 141}, {146, 151}}) {
    std::fill(bytes.begin() + first, bytes.begin() + last + 1, '\xFF');
  }
  const TargetUserRecord decoded = decodeTargetUserRecord(bytes);
  EXPECT_EQ(textOf(decoded.userName), textOf(record.userName));
  EXPECT_EQ(textOf(decoded.copyText2), textOf(record.copyText2));
  EXPECT_EQ(textOf(decoded.copyText1), textOf(record.copyText1));
  EXPECT_EQ(textOf(decoded.blankText), textOf(record.blankText));
  EXPECT_EQ(textOf(decoded.copyText3), textOf(record.copyText3));
  EXPECT_EQ(decoded.level, record.level);
  EXPECT_EQ(decoded.copyByte, record.copyByte);
  EXPECT_EQ(decoded.copyWord3, record.copyWord3);
  EXPECT_EQ(decoded.flags, record.flags);
  EXPECT_EQ(decoded.copyWord1, record.copyWord1);
  EXPECT_EQ(decoded.copyWord2, record.copyWord2);
  EXPECT_EQ(decoded.copyLong1, record.copyLong1);
  EXPECT_EQ(decoded.copyLong2, record.copyLong2);
}

}  // namespace
}  // namespace migral::conversion
