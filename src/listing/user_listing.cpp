#include "listing/user_listing.hpp"

#include <string>
#include <vector>

#include "console/console_output.hpp"
#include "io/failure_report.hpp"
#include "io/interrupt_report.hpp"
#include "io/record_file.hpp"
#include "listing/listing_writer.hpp"
#include "listing/user_columns.hpp"
#include "platform/host.hpp"

namespace migral::listing {

namespace {

// The output goes to standard output in pieces of about this size: a long file neither waits
// for its end nor costs a write a record.
constexpr std::size_t outputPiece = std::size_t{64} * 1024;

template <typename Layout>
std::vector<std::string_view> columnNames(const Layout& layout) {
  std::vector<std::string_view> names = {"record", "name"};
  for (const auto& column : layout.columns) {
    names.push_back(column.name);
  }
  names.emplace_back("empty");
  return names;
}

// Gives the row of every record, from the first, to the visitor; the result is the number of
// bytes after the last record, too few for one more. The row views the record only while the
// visitor has it.
template <typename Layout, typename Visitor>
std::int64_t visitEveryRecord(io::RecordFile& file, const Layout& layout, std::vector<Cell>& row,
                              Visitor visit) {
  typename Layout::Bytes bytes{};
  std::int32_t recordNumber = 1;
  for (; io::readRecord(file, recordNumber, bytes); ++recordNumber) {
    const auto record = layout.decode(bytes);
    const std::string_view userName = layout.userName(record);
    row.clear();
    row.emplace_back(static_cast<std::uint32_t>(recordNumber));
    row.emplace_back(FieldText{userName});
    for (const auto& column : layout.columns) {
      row.push_back(column.value(record));
    }
    row.emplace_back(trimmedField(userName).empty());
    visit(std::span<const Cell>(row));
  }
  // The read that found no record left the file at its end: what lies between the last record
  // and there is too little for one.
  return file.position - std::int64_t{recordNumber - 1} * layout.slotLength;
}

void reportBytesLeftOver(std::string_view fileName, std::int64_t bytes) {
  std::string line = "migral: ";
  line += io::shownOnStandardError(fileName);
  line += ": ";
  line += std::to_string(bytes);
  line += bytes == 1 ? " byte at the end is less than a record and is not shown"
                     : " bytes at the end are less than a record and are not shown";
  line += platform::hostLineEnd;
  platform::Host& host = platform::host();
  const bool held = io::beginConsoleWrite();
  host.write(host.standardHandle(platform::StandardStream::error), line);
  io::endConsoleWrite(held);
}

template <typename Layout>
void showEveryUser(const Layout& layout, const ListingRequest& request) {
  // The name comes from the command line, which the host spells in its own way.
  io::RecordFile& file =
      io::openRecordFile(request.fileName, layout.slotLength, io::RecordFileUse::inspecting,
                         platform::NameOrigin::commandLine);
  const auto terminal = platform::host().standardTerminals().output;
  const ListingFormat format =
      request.format.value_or(terminal ? ListingFormat::table : ListingFormat::csv);
  const std::vector<std::string_view> columns = columnNames(layout);
  const std::unique_ptr<ListingWriter> writer = makeListingWriter(format, columns, terminal);

  std::vector<Cell> row;
  row.reserve(columns.size());
  // Measured in a pass of its own, so that memory does not grow with the file.
  if (writer->measuresFirst()) {
    visitEveryRecord(file, layout, row,
                     [&writer](std::span<const Cell> cells) { writer->measure(cells); });
  }
  std::string out;
  writer->begin(out);
  ListingCounts counts;
  const std::int64_t bytesLeftOver =
      visitEveryRecord(file, layout, row, [&](std::span<const Cell> cells) {
        writer->row(cells, out);
        ++counts.records;
        if (std::get<bool>(cells.back())) {
          ++counts.empty;
        }
        if (out.size() >= outputPiece) {
          console::writeToStandardOutput(out);
          out.clear();
        }
      });
  writer->end(counts, out);
  if (!out.empty()) {
    console::writeToStandardOutput(out);
  }
  if (bytesLeftOver > 0) {
    reportBytesLeftOver(file.name, bytesLeftOver);
  }
  io::closeRecordFile(file);
}

}  // namespace

void showUsers(const ListingRequest& request) {
  switch (request.file) {
    case UserFile::opus:
      showEveryUser(opusLayout, request);
      return;
    case UserFile::simplex:
      showEveryUser(simplexLayout, request);
      return;
  }
}

}  // namespace migral::listing
