#include "conversion/source_user_record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/user_records.hpp"

namespace migral::conversion {
namespace {

using namespace std::string_literals;

SourceRecordBytes prefixOf(const std::string& slot) {
  SourceRecordBytes bytes{};
  std::copy_n(slot.begin(), bytes.size(), bytes.begin());
  return bytes;
}

TEST(SourceUserRecord, DecodesEveryUsedFieldFromItsPlace) {
  // High bits set in every number, so that a sign extension or a swapped byte shows.
  const testing::OpusUser user{
      .userName = "Ada Lovelace\0Byron"s,
      .copyText1 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
      .copyText2 = "555-0199 ext. 42",
      .copyText3 = "Analytical",
      .copyWord1 = 0x81F2,
      .levelCode = 0xE3,
      .flagWord = 0xA598,
      .copyWord2 = 0x9ABC,
      .copyLong1 = 0x89ABCDEF,
      .copyLong2 = 0xF1E2D3C4,
      .copyByte = 0xC7,
      .copyWord3 = 0xFEDC,
      .unusedFill = '\xEE',
  };
  const SourceRecordBytes bytes = prefixOf(testing::opusSlot(user));
  const SourceUserRecord record = decodeSourceUserRecord(bytes);

  // A zero byte in a text is kept with everything behind it, up to the field's full width.
  EXPECT_EQ(record.userName, "Ada Lovelace\0Byron"s + std::string(18, ' '));
  EXPECT_EQ(record.copyText1, user.copyText1);
  EXPECT_EQ(record.copyText2, user.copyText2);
  EXPECT_EQ(record.copyText3, "Analytical      ");
  EXPECT_EQ(record.copyWord1, 0x81F2);
  EXPECT_EQ(record.levelCode, 0xE3);
  EXPECT_EQ(record.flagWord, 0xA598);
  EXPECT_EQ(record.copyWord2, 0x9ABC);
  EXPECT_EQ(record.copyLong1, 0x89ABCDEFU);
  EXPECT_EQ(record.copyLong2, 0xF1E2D3C4U);
  EXPECT_EQ(record.copyByte, 0xC7);
  EXPECT_EQ(record.copyWord3, 0xFEDC);
}

}  // namespace
}  // namespace migral::conversion
