// The table: a person reads it at a terminal, so the columns line up, numbers to the right and
// texts to the left, and every byte of a text takes one column.

#include <algorithm>
#include <vector>

#include "listing/listing_writer.hpp"

namespace migral::listing {

namespace {

constexpr std::string_view columnGap = "  ";

// The columns a cell takes: a text one a byte, whatever the byte shows as.
std::size_t widthOf(const Cell& cell) {
  if (const auto* const text = std::get_if<FieldText>(&cell)) {
    return trimmedField(text->bytes).size();
  }
  std::string shown;
  appendCellText(shown, cell, std::nullopt, ' ');
  return shown.size();
}

class TableWriter final : public ListingWriter {
 public:
  TableWriter(std::span<const std::string_view> columns,
              std::optional<platform::TerminalEncoding> terminal)
      : ListingWriter(columns, terminal), rightAligned_(columns.size(), false) {
    widths_.reserve(columns.size());
    for (const std::string_view name : columns) {
      widths_.push_back(name.size());
    }
  }

  bool measuresFirst() const override { return true; }

  void measure(std::span<const Cell> row) override {
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths_[column] = std::max(widths_[column], widthOf(row[column]));
      rightAligned_[column] = std::holds_alternative<std::uint32_t>(row[column]);
    }
  }

  void begin(std::string& out) override {
    for (std::size_t column = 0; column < columns().size(); ++column) {
      appendAligned(out, column, columns()[column], columns()[column].size());
    }
    out += platform::hostLineEnd;
  }

  void row(std::span<const Cell> row, std::string& out) override {
    for (std::size_t column = 0; column < row.size(); ++column) {
      shown_.clear();
      appendCellText(shown_, row[column], terminal(), ' ');
      appendAligned(out, column, shown_, widthOf(row[column]));
    }
    out += platform::hostLineEnd;
  }

  void end(const ListingCounts& counts, std::string& out) override {
    appendNumber(out, counts.records);
    out += counts.records == 1 ? " record, " : " records, ";
    appendNumber(out, counts.empty);
    out += " empty";
    out += platform::hostLineEnd;
  }

 private:
  // A cell wider than its column (the file grew longer names since it was measured) pushes the
  // rest of its line to the right rather than losing characters.
  void appendAligned(std::string& out, std::size_t column, std::string_view text,
                     std::size_t characters) const {
    if (column > 0) {
      out += columnGap;
    }
    const std::size_t padding = widths_[column] - std::min(characters, widths_[column]);
    if (rightAligned_[column]) {
      out.append(padding, ' ');
    }
    out += text;
    // No blanks at the end of a line.
    if (!rightAligned_[column] && column + 1 < widths_.size()) {
      out.append(padding, ' ');
    }
  }

  std::vector<std::size_t> widths_;
  std::vector<bool> rightAligned_;
  std::string shown_;
};

}  // namespace

std::unique_ptr<ListingWriter> makeTableWriter(std::span<const std::string_view> columns,
                                               std::optional<platform::TerminalEncoding> terminal) {
  return std::make_unique<TableWriter>(columns, terminal);
}

}  // namespace migral::listing
