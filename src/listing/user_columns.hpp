#pragma once

// The columns of a listing for each user file. Every row begins with the record number and the
// user's name and ends with whether the slot is empty; between them come, for OPUS, the level
// code and flag byte each beside what the conversion makes of it, for SIMPLEX the level and the
// flags, and then the other named fields of the layout in their order in the record. What a
// level or a flag byte becomes is the conversion's own answer, never worked out here again.

#include <array>
#include <cstdint>
#include <string_view>

#include "conversion/record_translation.hpp"
#include "conversion/source_user_record.hpp"
#include "conversion/target_user_record.hpp"
#include "listing/listing_writer.hpp"

namespace migral::listing {

template <typename Record>
struct Column {
  std::string_view name;
  Cell (*value)(const Record& record);
};

// How a user file is read and what a listing shows of each of its records.
template <typename Record, typename RecordBytes, std::size_t columnCount>
struct UserLayout {
  using Bytes = RecordBytes;

  // Record n begins (n - 1) times this far into the file; a record is the RecordBytes read there.
  std::int32_t slotLength;
  Record (*decode)(const RecordBytes& bytes);
  std::string_view (*userName)(const Record& record);
  // The columns between the name and the empty mark.
  std::array<Column<Record>, columnCount> columns;
};

template <std::size_t width>
constexpr FieldText fieldText(const std::array<char, width>& field) {
  return FieldText{std::string_view(field.data(), field.size())};
}

using conversion::SourceUserRecord;
using conversion::TargetUserRecord;

inline constexpr UserLayout<SourceUserRecord, conversion::SourceRecordBytes, 13> opusLayout{
    .slotLength = static_cast<std::int32_t>(conversion::sourceSlotSize),
    .decode = conversion::decodeSourceUserRecord,
    .userName = [](const SourceUserRecord& user) { return user.userName; },
    .columns = {{
        {"level_code", [](const SourceUserRecord& user) -> Cell { return user.levelCode; }},
        {"level",
         [](const SourceUserRecord& user) -> Cell {
           return conversion::translateLevel(user.levelCode);
         }},
        // The conversion looks at the low byte of the flag word alone.
        {"flag_byte",
         [](const SourceUserRecord& user) -> Cell {
           return static_cast<std::uint8_t>(user.flagWord & 0xFFU);
         }},
        {"flags",
         [](const SourceUserRecord& user) -> Cell {
           return conversion::translateFlags(user.flagWord);
         }},
        {"copy_text1",
         [](const SourceUserRecord& user) -> Cell { return FieldText{user.copyText1}; }},
        {"copy_text2",
         [](const SourceUserRecord& user) -> Cell { return FieldText{user.copyText2}; }},
        {"copy_text3",
         [](const SourceUserRecord& user) -> Cell { return FieldText{user.copyText3}; }},
        {"copy_word1", [](const SourceUserRecord& user) -> Cell { return user.copyWord1; }},
        {"copy_word2", [](const SourceUserRecord& user) -> Cell { return user.copyWord2; }},
        {"copy_long1", [](const SourceUserRecord& user) -> Cell { return user.copyLong1; }},
        {"copy_long2", [](const SourceUserRecord& user) -> Cell { return user.copyLong2; }},
        {"copy_byte", [](const SourceUserRecord& user) -> Cell { return user.copyByte; }},
        {"copy_word3", [](const SourceUserRecord& user) -> Cell { return user.copyWord3; }},
    }},
};

inline constexpr UserLayout<TargetUserRecord, conversion::TargetRecordBytes, 12> simplexLayout{
    .slotLength = static_cast<std::int32_t>(conversion::targetRecordSize),
    .decode = conversion::decodeTargetUserRecord,
    .userName = [](const TargetUserRecord& user) { return fieldText(user.userName).bytes; },
    .columns = {{
        {"level", [](const TargetUserRecord& user) -> Cell { return user.level; }},
        {"flags", [](const TargetUserRecord& user) -> Cell { return user.flags; }},
        {"copy_text2",
         [](const TargetUserRecord& user) -> Cell { return fieldText(user.copyText2); }},
        {"copy_text1",
         [](const TargetUserRecord& user) -> Cell { return fieldText(user.copyText1); }},
        {"blank_text",
         [](const TargetUserRecord& user) -> Cell { return fieldText(user.blankText); }},
        {"copy_text3",
         [](const TargetUserRecord& user) -> Cell { return fieldText(user.copyText3); }},
        {"copy_byte", [](const TargetUserRecord& user) -> Cell { return user.copyByte; }},
        {"copy_word3", [](const TargetUserRecord& user) -> Cell { return user.copyWord3; }},
        {"copy_word1", [](const TargetUserRecord& user) -> Cell { return user.copyWord1; }},
        {"copy_word2", [](const TargetUserRecord& user) -> Cell { return user.copyWord2; }},
        {"copy_long1", [](const TargetUserRecord& user) -> Cell { return user.copyLong1; }},
        {"copy_long2", [](const TargetUserRecord& user) -> Cell { return user.copyLong2; }},
    }},
};

}  // namespace migral::listing
