// The table: a person reads it at a terminal, so the columns line up, numbers to the right and
// texts to the left, and every byte of a text takes one column.

#include <algorithm>
#include <vector>

#include "listing/listing_writer.hpp"

namespace migral::listing {

namespace {

// A zero byte shows as a blank, as on a terminal everywhere.
constexpr std::string_view zeroShownAs = " ";

// The columns a cell takes: a text one a byte, whatever the byte shows as. The table is measured
// and written by this one rule, so that its columns line up.
std::size_t tableWidthOf(const Cell& cell) {
  if (const auto* const text = std::get_if<FieldText>(&cell)) {
    return tableText(text->bytes).size();
  }
  std::string shown;
  appendCellText(shown, cell, std::nullopt, zeroShownAs);
  return shown.size();
}

class TableWriter final : public ListingWriter {
 public:
  TableWriter(std::span<const std::string_view> columns, std::vector<TableColumn> widths,
              std::optional<platform::TerminalEncoding> terminal)
      : ListingWriter(columns, terminal), widths_(std::move(widths)) {}

  void begin(std::string& out) override {
    const std::size_t lineStart = out.size();
    for (std::size_t column = 0; column < columns().size(); ++column) {
      appendAligned(out, column, columns()[column], columns()[column].size());
    }
    endLine(out, lineStart);
  }

  void row(std::span<const Cell> row, std::string& out) override {
    const std::size_t lineStart = out.size();
    for (std::size_t column = 0; column < row.size(); ++column) {
      shown_.clear();
      if (const auto* const text = std::get_if<FieldText>(&row[column])) {
        appendText(shown_, tableText(text->bytes), terminal(), zeroShownAs);
      } else {
        appendCellText(shown_, row[column], terminal(), zeroShownAs);
      }
      appendAligned(out, column, shown_, tableWidthOf(row[column]));
    }
    endLine(out, lineStart);
  }

  void end(const ListingCounts& counts, std::string& out) override {
    appendNumber(out, counts.records);
    out += counts.records == 1 ? " record, " : " records, ";
    appendNumber(out, counts.empty);
    out += " empty";
    out += platform::hostLineEnd;
  }

 private:
  // No blanks at the end of a line, behind a text narrower than its column or empty. A text
  // never ends in a blank of its own: the blanks and zero bytes at its end pad it.
  static void endLine(std::string& out, std::size_t lineStart) {
    const std::size_t lastShown = out.find_last_not_of(' ');
    out.resize(lastShown == std::string::npos || lastShown < lineStart ? lineStart : lastShown + 1);
    out += platform::hostLineEnd;
  }

  // A cell wider than its column is not cut: it pushes the rest of its line to the right.
  void appendAligned(std::string& out, std::size_t column, std::string_view text,
                     std::size_t characters) const {
    if (column > 0) {
      out += columnGap;
    }
    const TableColumn& width = widths_[column];
    const std::size_t padding = width.width - std::min(characters, width.width);
    if (width.rightAligned) {
      out.append(padding, ' ');
    }
    out += text;
    if (!width.rightAligned) {
      out.append(padding, ' ');
    }
  }

  std::vector<TableColumn> widths_;
  std::string shown_;
};

}  // namespace

void measureTableRow(std::span<TableColumn> columns, std::span<const Cell> row) {
  for (std::size_t column = 0; column < row.size(); ++column) {
    columns[column].width = std::max(columns[column].width, tableWidthOf(row[column]));
    columns[column].rightAligned = std::holds_alternative<std::uint32_t>(row[column]);
  }
}

std::unique_ptr<ListingWriter> makeTableWriter(std::span<const std::string_view> columns,
                                               std::vector<TableColumn> widths,
                                               std::optional<platform::TerminalEncoding> terminal) {
  return std::make_unique<TableWriter>(columns, std::move(widths), terminal);
}

}  // namespace migral::listing
