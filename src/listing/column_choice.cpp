/*
 * Turns a comma-separated list of column names into positions in the chosen file's name table, and
 * measures which table columns fit on a line. Parsing stops at the first fault and then returns no
 * columns. columnsThatFit and lineWidth both count a gap before every column but the first, so
 * their sums must stay in step.
 */
#include "listing/column_choice.hpp"

#include <algorithm>
#include <numeric>

#include "listing/user_columns.hpp"

namespace migral::listing {

namespace {

constexpr char nameSeparator = ',';

}  // namespace

std::span<const std::string_view> columnNames(UserFile file) {
  return file == UserFile::opus ? std::span<const std::string_view>(opusColumnNames)
                                : std::span<const std::string_view>(simplexColumnNames);
}

std::vector<std::size_t> everyColumnOf(std::size_t count) {
  std::vector<std::size_t> columns(count);
  std::iota(columns.begin(), columns.end(), std::size_t{0});
  return columns;
}

ColumnList readColumnList(UserFile file, std::string_view list) {
  const std::span<const std::string_view> names = columnNames(file);
  ColumnList read;
  if (list.empty()) {
    read.fault = ColumnListFault::emptyList;
    return read;
  }
  // Matches only as the whole list; inside a longer list the same word is looked up as a column
  // name.
  if (list == everyColumn) {
    read.columns = everyColumnOf(names.size());
    return read;
  }
  while (true) {
    const std::size_t separator = list.find(nameSeparator);
    // With no separator left, npos makes substr take the whole rest, so the last name needs no
    // case of its own.
    const std::string_view name = list.substr(0, separator);
    const auto known = std::find(names.begin(), names.end(), name);
    if (known == names.end()) {
      return {.columns = {}, .fault = ColumnListFault::unknownName, .name = name};
    }
    const auto place = static_cast<std::size_t>(known - names.begin());
    if (std::find(read.columns.begin(), read.columns.end(), place) != read.columns.end()) {
      return {.columns = {}, .fault = ColumnListFault::repeatedName, .name = name};
    }
    // Positions keep the order of the list, not of the table.
    read.columns.push_back(place);
    if (separator == std::string_view::npos) {
      return read;
    }
    list.remove_prefix(separator + 1);
  }
}

std::vector<std::size_t> columnsThatFit(std::span<const TableColumn> columns, std::size_t kept,
                                        std::size_t width) {
  std::vector<std::size_t> shown;
  std::size_t used = 0;
  for (std::size_t column = 0; column < columns.size(); ++column) {
    const std::size_t gap = column == 0 ? 0 : columnGap.size();
    // The first `kept` columns go in however wide they are. With widths 10, 8 and 5, a gap of 2,
    // width 20 and `kept` 1, the second reaches exactly 20 and stays, the third would reach 27 and
    // ends the loop.
    if (column >= kept && used + gap + columns[column].width > width) {
      break;
    }
    used += gap + columns[column].width;
    shown.push_back(column);
  }
  return shown;
}

std::size_t lineWidth(std::span<const TableColumn> columns) {
  std::size_t width = 0;
  for (std::size_t column = 0; column < columns.size(); ++column) {
    width += (column == 0 ? 0 : columnGap.size()) + columns[column].width;
  }
  return width;
}

}  // namespace migral::listing
