#pragma once

// Which columns a listing shows: those that --columns names, in every format, or, for a table at
// a terminal, as many as fit the terminal's width.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "listing/listing_request.hpp"
#include "listing/listing_writer.hpp"

namespace migral::listing {

// The value of --columns that names every column.
inline constexpr std::string_view everyColumn = "all";

// The names of the file's columns, in their order, as the CSV header names them.
std::span<const std::string_view> columnNames(UserFile file);

enum class ColumnListFault : std::uint8_t { none, emptyList, unknownName, repeatedName };

struct ColumnList {
  // The columns named, as their places among the file's columns, in the order named.
  std::vector<std::size_t> columns;
  ColumnListFault fault = ColumnListFault::none;
  std::string_view name;  // the name that is unknown or named twice
};

// The places of the first `count` columns, in their order.
std::vector<std::size_t> everyColumnOf(std::size_t count);

// The columns that a list of their names separated by commas names; everyColumn alone names all
// of them, in their order. A list that names none, a name the file has no column of, or a column
// named twice is a fault.
ColumnList readColumnList(UserFile file, std::string_view list);

// The columns, of those given, that a line of the width holds: the first `kept` always, even
// where they are wider, then as many of the others, in their order, as fit whole beside them.
std::vector<std::size_t> columnsThatFit(std::span<const TableColumn> columns, std::size_t kept,
                                        std::size_t width);

// The width of a line that shows the columns, the gaps between them included.
std::size_t lineWidth(std::span<const TableColumn> columns);

}  // namespace migral::listing
