// Fuzzes the translation of one OPUS user: any 240 bytes (a shorter input is padded with zero
// bytes) decoded, translated and encoded as the program does it, then checked field by field
// against the two record layouts: texts fitted, numbers copied, the level from its code ranges,
// only the four SIMPLEX flags, the always-zero bytes zero, and every one of the 152 bytes
// written.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/record_translation.hpp"
#include "conversion/source_user_record.hpp"
#include "conversion/target_user_record.hpp"
#include "fuzz/promise.hpp"
#include "support/user_records.hpp"

namespace {

using namespace migral;
using conversion::SourceRecordBytes;
using conversion::TargetRecordBytes;
using fuzzing::check;

struct TextRule {
  std::size_t sourceOffset;
  std::size_t sourceWidth;  // 0: no source field, the target is all blanks
  std::size_t targetOffset;
  std::size_t targetWidth;
};

// userName, copyText2, copyText1, blankText, copyText3.
constexpr std::array<TextRule, 5> textRules = {{
    {0, 36, 0, 41},
    {72, 16, 41, 16},
    {36, 36, 57, 31},
    {0, 0, 88, 15},
    {88, 16, 103, 15},
}};

struct NumberRule {
  std::size_t sourceOffset;
  std::size_t targetOffset;
  std::size_t width;
};

// copyByte, copyWord3, copyWord1, copyWord2, copyLong1, copyLong2.
constexpr std::array<NumberRule, 6> numberRules = {{
    {173, 119, 1},
    {174, 120, 2},
    {136, 130, 2},
    {156, 132, 2},
    {160, 136, 4},
    {164, 142, 4},
}};

struct ByteRange {
  std::size_t offset;
  std::size_t width;
};

constexpr std::array<ByteRange, 4> zeroRanges = {{{124, 6}, {134, 2}, {140, 2}, {146, 6}}};

constexpr std::size_t levelCodeOffset = 138;
constexpr std::size_t flagWordOffset = 146;
constexpr std::size_t levelOffset = 118;
constexpr std::size_t flagsOffset = 122;
constexpr std::uint16_t everySimplexFlag = 0x000F;

template <std::size_t size>
std::uint32_t numberAt(const std::array<char, size>& bytes, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t index = width; index-- > 0;) {
    value = value << 8U | static_cast<unsigned char>(bytes[offset + index]);
  }
  return value;
}

// The record as the program builds it, over a buffer that held the given byte before.
TargetRecordBytes converted(const SourceRecordBytes& source, char before) {
  TargetRecordBytes target{};
  target.fill(before);
  conversion::encodeTargetUserRecord(
      conversion::translateUserRecord(conversion::decodeSourceUserRecord(source)), target);
  return target;
}

void checkTexts(const SourceRecordBytes& source, const TargetRecordBytes& target) {
  for (const TextRule& rule : textRules) {
    const std::size_t copied = std::min(rule.sourceWidth, rule.targetWidth);
    const std::string_view from(source.data() + rule.sourceOffset, copied);
    const std::string_view to(target.data() + rule.targetOffset, rule.targetWidth);
    check(to.substr(0, copied) == from, "a text keeps the first bytes of its source field");
    check(to.find_first_not_of(' ', copied) == std::string_view::npos,
          "a text is padded with blanks");
  }
}

void checkNumbers(const SourceRecordBytes& source, const TargetRecordBytes& target) {
  for (const NumberRule& rule : numberRules) {
    check(numberAt(target, rule.targetOffset, rule.width) ==
              numberAt(source, rule.sourceOffset, rule.width),
          "a number is copied unchanged");
  }
  const auto levelCode = static_cast<std::uint8_t>(numberAt(source, levelCodeOffset, 1));
  check(numberAt(target, levelOffset, 1) == testing::convertedLevel(levelCode),
        "the level is the one its code's range gives");
  const std::uint32_t flags = numberAt(target, flagsOffset, 2);
  check(flags <= everySimplexFlag, "flags never go above 0x000F");
  const auto flagWord = static_cast<std::uint16_t>(numberAt(source, flagWordOffset, 2));
  check(flags == testing::convertedFlags(flagWord), "the flags follow their OPUS bits");
  for (const ByteRange& range : zeroRanges) {
    const auto first = target.begin() + static_cast<std::ptrdiff_t>(range.offset);
    check(std::all_of(first, first + static_cast<std::ptrdiff_t>(range.width),
                      [](char byte) { return byte == '\0'; }),
          "the always-zero bytes are zero");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SourceRecordBytes source{};
  for (std::size_t index = 0; index < std::min(size, source.size()); ++index) {
    source[index] = static_cast<char>(data[index]);
  }
  const TargetRecordBytes target = converted(source, '\0');
  check(converted(source, '\xff') == target, "every one of the 152 bytes is written");
  checkTexts(source, target);
  checkNumbers(source, target);
  // The run's translation, from the slot's bytes into a record reused from user to user: the
  // same record, whatever the user before it was.
  static conversion::TranslatedRecord reused;
  reused.translate(source);
  check(reused.bytes() == target, "the run's translation gives the same record");
  return 0;
}
