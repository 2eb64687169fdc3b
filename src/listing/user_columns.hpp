#pragma once

// The columns of a listing for each user file. Every row begins with the record number and the
// user's name and ends with whether the slot is empty; between them come, for OPUS, the level
// code and flag byte each beside what the conversion makes of it, for SIMPLEX the level and the
// flags, and then the other named fields of the layout in their order in the record. What a
// level or a flag byte becomes is the conversion's own answer, never worked out here again.

#include <array>
#include <cstdint>
#include <span>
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
  // With the record number and the name in front and the empty mark behind.
  static constexpr std::size_t allColumns = columnCount + 3;

  // Record n begins (n - 1) times this far into the file; a record is the RecordBytes read there.
  std::int32_t slotLength;
  Record (*decode)(const RecordBytes& bytes);
  std::string_view (*userName)(const Record& record);
  // The columns between the name and the empty mark.
  std::array<Column<Record>, columnCount> columns;
  // How many columns, from the first, a table shows whatever its width: the record number, the
  // name, and what a user's level and flags are, which a person looks for first.
  std::size_t alwaysInTable;
};

// The names of every column, in their order, as the CSV header and --columns name them.
template <typename Layout>
constexpr std::array<std::string_view, Layout::allColumns> columnNamesOf(const Layout& layout) {
  std::array<std::string_view, Layout::allColumns> names{};
  names.front() = "record";
  names[1] = "name";
  for (std::size_t column = 0; column < layout.columns.size(); ++column) {
    names.at(column + 2) = layout.columns.at(column).name;
  }
  names.back() = "empty";
  return names;
}

// Every cell of the record's row, one a column in their order. The cells view the record.
template <typename Layout, typename Record>
void fillRow(std::span<Cell, Layout::allColumns> row, const Layout& layout,
             std::int32_t recordNumber, const Record& record) {
  const std::string_view userName = layout.userName(record);
  row.front() = static_cast<std::uint32_t>(recordNumber);
  row[1] = FieldText{userName};
  for (std::size_t column = 0; column < layout.columns.size(); ++column) {
    row[column + 2] = layout.columns[column].value(record);
  }
  row.back() = fieldText(userName).empty();
}

template <std::size_t width>
constexpr FieldText textOf(const std::array<char, width>& field) {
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
    .alwaysInTable = 6,
};

inline constexpr UserLayout<TargetUserRecord, conversion::TargetRecordBytes, 12> simplexLayout{
    .slotLength = static_cast<std::int32_t>(conversion::targetRecordSize),
    .decode = conversion::decodeTargetUserRecord,
    .userName = [](const TargetUserRecord& user) { return textOf(user.userName).bytes; },
    .columns = {{
        {"level", [](const TargetUserRecord& user) -> Cell { return user.level; }},
        {"flags", [](const TargetUserRecord& user) -> Cell { return user.flags; }},
        {"copy_text2", [](const TargetUserRecord& user) -> Cell { return textOf(user.copyText2); }},
        {"copy_text1", [](const TargetUserRecord& user) -> Cell { return textOf(user.copyText1); }},
        {"blank_text", [](const TargetUserRecord& user) -> Cell { return textOf(user.blankText); }},
        {"copy_text3", [](const TargetUserRecord& user) -> Cell { return textOf(user.copyText3); }},
        {"copy_byte", [](const TargetUserRecord& user) -> Cell { return user.copyByte; }},
        {"copy_word3", [](const TargetUserRecord& user) -> Cell { return user.copyWord3; }},
        {"copy_word1", [](const TargetUserRecord& user) -> Cell { return user.copyWord1; }},
        {"copy_word2", [](const TargetUserRecord& user) -> Cell { return user.copyWord2; }},
        {"copy_long1", [](const TargetUserRecord& user) -> Cell { return user.copyLong1; }},
        {"copy_long2", [](const TargetUserRecord& user) -> Cell { return user.copyLong2; }},
    }},
    .alwaysInTable = 4,
};

inline constexpr auto opusColumnNames = columnNamesOf(opusLayout);
inline constexpr auto simplexColumnNames = columnNamesOf(simplexLayout);

}  // namespace migral::listing
