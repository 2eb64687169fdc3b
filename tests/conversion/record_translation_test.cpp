#include "conversion/record_translation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "support/user_records.hpp"

namespace migral::conversion {
namespace {

using namespace std::string_literals;

// The road of one user through the program: the slot's prefix decoded, translated, encoded.
std::string convertSlot(std::string_view slot) {
  SourceRecordBytes source{};
  std::copy_n(slot.begin(), source.size(), source.begin());
  TargetRecordBytes target{};
  encodeTargetUserRecord(translateUserRecord(decodeSourceUserRecord(source)), target);
  return std::string(target.begin(), target.end());
}

template <std::size_t width>
std::string textOf(const std::array<char, width>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(TranslateLevel, FollowsTheLadderAtEveryBoundary) {
  struct LevelCase {
    int code;
    int level;
  };
  const LevelCase cases[] = {
      {0, 10},    {32, 10},   {33, 20},   {48, 20},   {49, 30},   {64, 30},   {65, 40},
      {80, 40},   {81, 50},   {96, 50},   {97, 60},   {112, 60},  {113, 70},  {128, 70},
      {129, 80},  {144, 80},  {145, 90},  {160, 90},  {161, 100}, {176, 100}, {177, 100},
      {178, 178}, {190, 190}, {207, 207}, {208, 255}, {209, 255}, {255, 255},
  };
  for (const LevelCase& level : cases) {
    EXPECT_EQ(int{translateLevel(static_cast<std::uint8_t>(level.code))}, level.level)
        << "code " << level.code;
  }
}

TEST(TranslateFlags, TakesFourBitsOfTheLowByteWithBitThreeInverted) {
  struct FlagCase {
    std::uint16_t flagWord;
    std::uint16_t flags;
  };
  const FlagCase cases[] = {
      {0x0000, 0x0008}, {0x00FF, 0x0007}, {0x0008, 0x0000}, {0x0080, 0x0009}, {0x0001, 0x0008},
      {0x0002, 0x0008}, {0x0004, 0x0008}, {0x0010, 0x000A}, {0x0020, 0x000C}, {0x0040, 0x0008},
      {0x0100, 0x0008}, {0xFF00, 0x0008}, {0xFFF7, 0x000F},
  };
  for (const FlagCase& flag : cases) {
    EXPECT_EQ(translateFlags(flag.flagWord), flag.flags)
        << std::hex << "flag word " << flag.flagWord;
  }
}

TEST(TranslateFlags, IgnoresTheHighByteAndSetsNoBitAboveThree) {
  for (unsigned word = 0; word <= 0xFFFF; ++word) {
    const auto flags = translateFlags(static_cast<std::uint16_t>(word));
    ASSERT_EQ(flags & 0xFFF0, 0) << std::hex << "flag word " << word;
    ASSERT_EQ(flags, translateFlags(static_cast<std::uint16_t>(word & 0xFF)))
        << std::hex << "flag word " << word;
  }
}

TEST(TranslateUserRecord, FitsEachTextIntoItsTargetField) {
  struct TextCase {
    std::string_view SourceUserRecord::*source;
    std::string (*target)(const TargetUserRecord&);
    std::string sourceText;
    std::string expected;
  };
  const auto userName = [](const TargetUserRecord& record) { return textOf(record.userName); };
  const auto copyText1 = [](const TargetUserRecord& record) { return textOf(record.copyText1); };
  const auto copyText2 = [](const TargetUserRecord& record) { return textOf(record.copyText2); };
  const auto copyText3 = [](const TargetUserRecord& record) { return textOf(record.copyText3); };
  const std::string letters36 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const TextCase cases[] = {
      {&SourceUserRecord::copyText1, copyText1, letters36, letters36.substr(0, 31)},
      {&SourceUserRecord::copyText1, copyText1, "Sysop Name" + std::string(26, ' '),
       "Sysop Name" + std::string(21, ' ')},
      {&SourceUserRecord::copyText3, copyText3, "0123456789ABCDEF", "0123456789ABCDE"},
      {&SourceUserRecord::copyText2, copyText2, "0123456789ABCDEF", "0123456789ABCDEF"},
      // Zero bytes and blanks inside the text are text; only trailing blanks are padding.
      {&SourceUserRecord::userName, userName, "Ada\0\0 Byron"s + std::string(25, ' '),
       "Ada\0\0 Byron"s + std::string(30, ' ')},
      {&SourceUserRecord::userName, userName, std::string(36, '\0'),
       std::string(36, '\0') + std::string(5, ' ')},
      {&SourceUserRecord::copyText3, copyText3, std::string(15, ' ') + '\0', std::string(15, ' ')},
  };
  for (const TextCase& text : cases) {
    SourceUserRecord source{};
    source.*text.source = text.sourceText;
    EXPECT_EQ(text.target(translateUserRecord(source)), text.expected) << text.sourceText;
  }
}

TEST(TranslateUserRecord, GivesTheRecordsOfAnAllZeroAndAnAllBlankSource) {
  const std::string allZero = std::string(36, '\0') + std::string(5, ' ')  // userName
                              + std::string(16, '\0')                      // copyText2
                              + std::string(31, '\0')                      // copyText1
                              + std::string(15, ' ')                       // blankText
                              + std::string(15, '\0')                      // copyText3
                              + "\x0A\0\0\0\x08\0"s                        // level to flags
                              + std::string(28, '\0');
  EXPECT_EQ(convertSlot(std::string(1024, '\0')), allZero);

  const std::string allBlank = std::string(118, ' ')    // the five text fields
                               + "\x0A   \x0C\0"s       // level, copyByte, copyWord3, flags
                               + std::string(6, '\0')   // 124-129
                               + "    "                 // copyWord1, copyWord2
                               + "\0\0"s + "    "       // 134, copyLong1
                               + "\0\0"s + "    "       // 140, copyLong2
                               + std::string(6, '\0');  // 146-151
  EXPECT_EQ(convertSlot(std::string(1024, ' ')), allBlank);
}

testing::OpusUser distinctUser() {
  return testing::OpusUser{
      .userName = "Ada Lovelace\0Byron"s,
      .copyText1 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
      .copyText2 = "555-0199 ext. 42",
      .copyText3 = "Analytical Eng.X",
      .copyWord1 = 0x1234,
      .levelCode = 100,
      .flagWord = 0xA598,
      .copyWord2 = 0x5678,
      .copyLong1 = 0x89ABCDEF,
      .copyLong2 = 0x01F2E3D4,
      .copyByte = 0xC7,
      .copyWord3 = 0xFEDC,
      .unusedFill = '\xEE',
  };
}

TEST(TranslateUserRecord, GivesTheExpectedBytesForASlotWithEveryFieldDistinct) {
  const std::string expected = "Ada Lovelace\0Byron"s + std::string(23, ' ')  // 0 userName
                               + "555-0199 ext. 42"                           // 41 copyText2
                               + "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"            // 57 copyText1
                               + std::string(15, ' ')                         // 88 blankText
                               + "Analytical Eng."                            // 103 copyText3
                               + "\x3C"                                       // 118 level
                               + "\xC7"                                       // 119 copyByte
                               + "\xDC\xFE"                                   // 120 copyWord3
                               + "\x03\0"s                                    // 122 flags
                               + std::string(6, '\0')                         // 124
                               + "\x34\x12"                                   // 130 copyWord1
                               + "\x78\x56"                                   // 132 copyWord2
                               + "\0\0"s                                      // 134
                               + "\xEF\xCD\xAB\x89"                           // 136 copyLong1
                               + "\0\0"s                                      // 140
                               + "\xD4\xE3\xF2\x01"                           // 142 copyLong2
                               + std::string(6, '\0');                        // 146
  ASSERT_EQ(expected.size(), targetRecordSize);
  EXPECT_EQ(convertSlot(testing::opusSlot(distinctUser())), expected);
}

TEST(TranslateUserRecord, NeverDependsOnTheBytesTheConversionDoesNotUse) {
  testing::OpusUser user = distinctUser();
  const std::string converted = convertSlot(testing::opusSlot(user));
  // Other unused bytes inside the record, and after it.
  for (const char fill : {'\0', ' ', '\xFF'}) {
    user.unusedFill = fill;
    EXPECT_EQ(convertSlot(testing::opusSlot(user)), converted) << int{fill};
  }
  // Only the bytes after the record changed, each one differently.
  std::string slot = testing::opusSlot(distinctUser());
  for (std::size_t index = sourcePrefixSize; index < sourceSlotSize; ++index) {
    slot[index] = static_cast<char>(index * 7);
  }
  EXPECT_EQ(convertSlot(slot), converted);
}

// The test data of the tests of the whole program rests on the expected conversion of the test
// support; it must agree with the program on every level code and flag byte.
TEST(TranslateUserRecord, AgreesWithTheConversionTheTestsExpect) {
  for (unsigned code = 0; code <= 0xFF; ++code) {
    testing::OpusUser user = distinctUser();
    user.levelCode = static_cast<std::uint8_t>(code);
    user.flagWord = static_cast<std::uint16_t>(code * 0x0101U);
    user.copyText1 = std::string(code % 37, 'x');
    user.copyText3 = std::string(code % 17, 'y');
    EXPECT_EQ(convertSlot(testing::opusSlot(user)),
              testing::simplexRecord(testing::convertedUser(user)))
        << "code " << code;
  }
}

// The run translates the slot's bytes straight into the record's, into one record for every
// user. It must give what decoding, translating and encoding give, for every byte pattern: every
// level code and flag byte, texts of any bytes (controls, zeros, high bytes, blanks in runs that
// end a field or stand inside it), and whatever the record held from the user before.
TEST(TranslatedRecord, GivesTheRecordOfTheGeneralTranslationForEveryBytePattern) {
  std::mt19937 random(20240523);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> pick(0, 3);
  const auto anyByte = [&] {
    // Blanks often, so that trailing blanks are trimmed and cut as well.
    return pick(random) == 0 ? ' ' : static_cast<char>(byte(random));
  };
  TranslatedRecord reused;
  for (int slotNumber = 0; slotNumber < 4096; ++slotNumber) {
    std::string slot(sourceSlotSize, '\0');
    std::generate(slot.begin(), slot.end(), anyByte);
    // Each level code and flag byte many times over, with every other byte at random.
    slot[sourceLayout::levelCodeOffset] = static_cast<char>(slotNumber % 256);
    slot[sourceLayout::flagWordOffset] = static_cast<char>(slotNumber / 16);
    const auto prefix = std::span<const char, sourcePrefixSize>(slot.data(), sourcePrefixSize);
    reused.translate(prefix);
    TranslatedRecord fresh;
    fresh.translate(prefix);
    const std::string expected = convertSlot(slot);
    ASSERT_EQ(std::string(reused.bytes().begin(), reused.bytes().end()), expected)
        << "slot " << slotNumber << ", after " << slotNumber << " others";
    ASSERT_EQ(std::string(fresh.bytes().begin(), fresh.bytes().end()), expected)
        << "slot " << slotNumber;
    ASSERT_EQ(reused.level(), static_cast<std::uint8_t>(expected[118]));
  }
}

}  // namespace
}  // namespace migral::conversion
