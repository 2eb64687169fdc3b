#include "conversion/record_translation.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "io/text_field.hpp"

namespace migral::conversion {
namespace {

using namespace translation;

// One rung of the level ladder: the SIMPLEX level for the OPUS codes that the bound takes in.
struct LevelStep {
  std::uint8_t bound;
  std::uint8_t level;
};

// The last step is a lower bound, every other one an upper bound; the codes between the last
// two bounds keep their value.
using LevelLadder = std::array<LevelStep, 11>;

constexpr LevelLadder levelLadder{{
    {32, 10},
    {48, 20},
    {64, 30},
    {80, 40},
    {96, 50},
    {112, 60},
    {128, 70},
    {144, 80},
    {160, 90},
    {177, 100},
    {208, 255},
}};

// One SIMPLEX flag and the OPUS flag it follows; one of them has the opposite sense.
struct FlagRule {
  std::uint8_t sourceBit;
  std::uint16_t targetBit;
  bool setWhenSourceClear;
};

constexpr std::array<FlagRule, 4> flagRules{{
    {0x80, 0x0001, false},
    {0x10, 0x0002, false},
    {0x20, 0x0004, false},
    {0x08, 0x0008, true},
}};

// Trailing blanks of the source are padding in the target as well, so fitting the whole source
// field gives its text up to the trimmed length, cut at the target's width, then blanks.
template <std::size_t width>
std::array<char, width> fittedText(std::string_view source) {
  std::array<char, width> field{};
  io::fitText(field, source);
  return field;
}

constexpr std::uint8_t levelOf(std::uint8_t levelCode) {
  std::uint8_t level = levelCode;
  const LevelStep& lowerBound = levelLadder.back();
  if (levelCode >= lowerBound.bound) {
    level = lowerBound.level;
  }
  // From the highest upper bound down, so that the lowest bound that takes the code in decides.
  const auto upperBounds = std::span(levelLadder).first(levelLadder.size() - 1);
  for (auto step = upperBounds.rbegin(); step != upperBounds.rend(); ++step) {
    if (levelCode <= step->bound) {
      level = step->level;
    }
  }
  return level;
}

constexpr std::uint16_t flagsOf(std::uint8_t flagByte) {
  std::uint16_t flags = 0;
  for (const FlagRule& rule : flagRules) {
    const bool sourceSet = (flagByte & rule.sourceBit) != 0;
    if (sourceSet != rule.setWhenSourceClear) {
      flags = static_cast<std::uint16_t>(flags | rule.targetBit);
    }
  }
  return flags;
}

// The ladder and the flag rules for every value of their byte, worked out by the compiler, so
// that a user costs one look-up for each.
template <typename Value>
constexpr std::array<Value, 256> forEveryByte(Value (*rule)(std::uint8_t)) {
  std::array<Value, 256> outcomes{};
  for (std::size_t byte = 0; byte < outcomes.size(); ++byte) {
    outcomes[byte] = rule(static_cast<std::uint8_t>(byte));
  }
  return outcomes;
}

// A stretch of the record's bytes.
struct Stretch {
  std::size_t targetOffset;
  std::size_t width;
};

// The blanks after the user's name and the blank text field, the same for every user.
constexpr auto blankStretches = std::to_array<Stretch>({
    {targetLayout::userNameOffset + userNameCopied, targetUserNameWidth - userNameCopied},
    {targetLayout::blankTextOffset, targetBlankTextWidth},
});

// The two fields that are looked up.
constexpr auto lookedUp = std::to_array<Stretch>({
    {targetLayout::levelOffset, sizeof(std::uint8_t)},
    {targetLayout::flagsOffset, sizeof(std::uint16_t)},
});

// No byte of the record is written by two of the fields; those that none writes are always zero.
constexpr bool fieldsApart = [] {
  std::array<int, targetRecordSize> fields{};
  const auto cover = [&fields](std::size_t offset, std::size_t width) {
    for (std::size_t index = offset; index < offset + width; ++index) {
      ++fields.at(index);
    }
  };
  for (const FieldCopy& copy : fieldCopies) {
    cover(copy.targetOffset, copy.width);
  }
  for (const auto& stretches : {blankStretches, lookedUp}) {
    for (const Stretch& stretch : stretches) {
      cover(stretch.targetOffset, stretch.width);
    }
  }
  return std::none_of(fields.begin(), fields.end(), [](int count) { return count > 1; });
}();
static_assert(fieldsApart, "two fields of the record overlap");
static_assert(std::all_of(fieldCopies.begin(), fieldCopies.end(),
                          [](const FieldCopy& copy) {
                            return copy.sourceOffset + copy.width <= sourcePrefixSize;
                          }),
              "a field lies outside the slot's prefix");

}  // namespace

namespace translation {
constexpr std::array<std::uint8_t, 256> levelForCode = forEveryByte(levelOf);
constexpr std::array<std::uint16_t, 256> flagsForByte = forEveryByte(flagsOf);
}  // namespace translation

std::uint8_t translateLevel(std::uint8_t levelCode) {
  return levelOf(levelCode);
}

std::uint16_t translateFlags(std::uint16_t flagWord) {
  return flagsOf(static_cast<std::uint8_t>(flagWord & 0xFFU));
}

TargetUserRecord translateUserRecord(const SourceUserRecord& source) {
  return TargetUserRecord{
      .userName = fittedText<targetUserNameWidth>(source.userName),
      .copyText2 = fittedText<targetCopyText2Width>(source.copyText2),
      .copyText1 = fittedText<targetCopyText1Width>(source.copyText1),
      .blankText = fittedText<targetBlankTextWidth>({}),
      .copyText3 = fittedText<targetCopyText3Width>(source.copyText3),
      .level = translateLevel(source.levelCode),
      .copyByte = source.copyByte,
      .copyWord3 = source.copyWord3,
      .flags = translateFlags(source.flagWord),
      .copyWord1 = source.copyWord1,
      .copyWord2 = source.copyWord2,
      .copyLong1 = source.copyLong1,
      .copyLong2 = source.copyLong2,
  };
}

TranslatedRecord::TranslatedRecord() {
  for (const Stretch& blanks : blankStretches) {
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(blanks.targetOffset), blanks.width,
                io::blank);
  }
}

}  // namespace migral::conversion
