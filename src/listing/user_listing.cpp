#include "listing/user_listing.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "console/console_output.hpp"
#include "io/failure_report.hpp"
#include "io/program_end.hpp"
#include "io/record_file.hpp"
#include "listing/column_choice.hpp"
#include "listing/listing_writer.hpp"
#include "listing/pager.hpp"
#include "listing/user_columns.hpp"
#include "platform/host.hpp"
#include "platform/terminal_display.hpp"

namespace migral::listing {

namespace {

// The output goes to standard output in pieces of about this size: a long file neither waits
// for its end nor costs a write a record.
constexpr std::size_t outputPiece = std::size_t{64} * 1024;

// The header and the count are the table's lines beside its rows.
constexpr std::size_t tableLinesBesideRows = 2;

// Nobody reads the listing any more: a pipe whose reader has ended, a pager that was quit. The
// listing ends at once as a success, with nothing more to say.
[[noreturn]] void endForAReaderThatHasGone() {
  platform::host().endPager();
  io::endProgram(io::exitStatusSuccess);
}

// Hands the output so far to standard output; false once nobody reads it.
bool putOut(std::string& out) {
  const bool read = console::writeToStandardOutputWhileRead(out);
  out.clear();
  return read;
}

bool putOutWhenFull(std::string& out) {
  return out.size() < outputPiece || putOut(out);
}

// Gives the bytes of every record, from the first asked for, to the visitor with the record's
// number, read in blocks; the result is the number of the last one given, one before the first
// for none. After the last number a record can have, no more are given.
template <typename Layout, typename Visitor>
std::int32_t readEveryRecord(io::RecordFile& file, std::int32_t firstRecord, Visitor visit) {
  typename Layout::Bytes bytes{};
  for (std::int32_t recordNumber = firstRecord;; ++recordNumber) {
    const std::span<const char> record = io::readRecordInOrder(file, recordNumber, bytes.size());
    if (record.empty()) {
      return recordNumber - 1;
    }
    std::copy(record.begin(), record.end(), bytes.begin());
    visit(recordNumber, bytes);
    if (recordNumber == io::lastRecordNumber) {
      return recordNumber;
    }
  }
}

// Of what every column has (a cell, a name, a width), that of the columns shown, in their order.
template <typename Each>
void takeShown(std::vector<Each>& shown, std::span<const Each> every,
               std::span<const std::size_t> columns) {
  shown.clear();
  shown.reserve(columns.size());
  for (const std::size_t column : columns) {
    shown.push_back(every[column]);
  }
}

template <typename Each>
std::vector<Each> shownOf(std::span<const Each> every, std::span<const std::size_t> columns) {
  std::vector<Each> shown;
  takeShown(shown, every, columns);
  return shown;
}

// CSV and JSON Lines go out as the file is read, a row a record.
template <typename Layout>
std::int32_t streamEveryRecord(io::RecordFile& file, const Layout& layout, ListingWriter& writer,
                               std::span<const std::size_t> columns, std::int32_t firstRecord) {
  std::string out;
  writer.begin(out);
  std::array<Cell, Layout::allColumns> every{};
  std::vector<Cell> shown;
  const std::int32_t last = readEveryRecord<Layout>(
      file, firstRecord, [&](std::int32_t recordNumber, const typename Layout::Bytes& bytes) {
        const auto record = layout.decode(bytes);
        fillRow<Layout>(every, layout, recordNumber, record);
        takeShown<Cell>(shown, every, columns);
        writer.row(shown, out);
        if (!putOutWhenFull(out)) {
          endForAReaderThatHasGone();
        }
      });
  if (!putOut(out)) {
    endForAReaderThatHasGone();
  }
  return last;
}

// A table lines its columns up by their widest cells, and fits the terminal by them: its rows
// are held until every record has been read, the file read once.
template <typename Layout>
struct HeldTable {
  std::int32_t firstRecord = 1;
  std::vector<typename Layout::Bytes> records{};
  std::vector<TableColumn> columns{};  // every column of the layout, measured
  ListingCounts counts{};
};

template <typename Layout>
std::int32_t readTable(io::RecordFile& file, const Layout& layout, HeldTable<Layout>& table) {
  for (const std::string_view name : columnNamesOf(layout)) {
    table.columns.push_back({.width = name.size()});
  }
  std::array<Cell, Layout::allColumns> every{};
  try {
    // Room for the records from the first one shown on, not for those before it.
    const std::int32_t there = io::recordsAtTheOpen(file, sizeof(typename Layout::Bytes));
    table.records.reserve(static_cast<std::size_t>(std::max(there - (table.firstRecord - 1), 0)));
    return readEveryRecord<Layout>(
        file, table.firstRecord,
        [&](std::int32_t recordNumber, const typename Layout::Bytes& bytes) {
          table.records.push_back(bytes);
          const auto record = layout.decode(bytes);
          fillRow<Layout>(every, layout, recordNumber, record);
          measureTableRow(table.columns, every);
          ++table.counts.records;
          if (std::get<bool>(every.back())) {
            ++table.counts.empty;
          }
        });
  } catch (const std::bad_alloc&) {
    io::failIo(io::FailureCode::noMemory, io::IoOperation::read, file.name);
  }
}

// Writes the held table with the columns given; false once nobody reads it.
template <typename Layout>
bool writeTable(const Layout& layout, const HeldTable<Layout>& table,
                std::span<const std::size_t> columns,
                std::optional<platform::TerminalEncoding> terminal) {
  const auto names = columnNamesOf(layout);
  const std::vector<std::string_view> shownNames = shownOf<std::string_view>(names, columns);
  const std::unique_ptr<ListingWriter> writer =
      makeTableWriter(shownNames, shownOf<TableColumn>(table.columns, columns), terminal);
  std::string out;
  writer->begin(out);
  std::array<Cell, Layout::allColumns> every{};
  std::vector<Cell> shown;
  for (std::size_t held = 0; held < table.records.size(); ++held) {
    // The records held are numbered on from the first, up to the last number there is at most.
    const auto recordNumber = static_cast<std::int32_t>(std::int64_t{table.firstRecord} +
                                                        static_cast<std::int64_t>(held));
    const auto record = layout.decode(table.records[held]);
    fillRow<Layout>(every, layout, recordNumber, record);
    takeShown<Cell>(shown, every, columns);
    writer->row(shown, out);
    if (!putOutWhenFull(out)) {
      return false;
    }
  }
  writer->end(table.counts, out);
  return putOut(out);
}

// A person at a terminal gets the table fitted to its width, through a pager where it is taller
// than the window; a file or a pipe gets every column, or those --columns names.
template <typename Layout>
std::int32_t showTable(io::RecordFile& file, const Layout& layout, const ListingRequest& request,
                       std::int32_t firstRecord) {
  platform::Host& host = platform::host();
  const auto terminal = host.standardTerminals().output;
  // Asked before a pager takes standard output's place.
  const platform::WindowSize window =
      terminal ? host.windowSize(host.standardHandle(platform::StandardStream::output))
               : platform::WindowSize{};
  HeldTable<Layout> table{.firstRecord = firstRecord};
  const std::int32_t last = readTable(file, layout, table);
  std::vector<std::size_t> columns;
  if (request.columns) {
    columns = *request.columns;
  } else if (terminal) {
    columns = columnsThatFit(table.columns, layout.alwaysInTable, terminalWidth(window));
  } else {
    columns = everyColumnOf(Layout::allColumns);
  }
  const bool paged =
      terminal && request.pager &&
      tallerThanWindow(table.records.size() + tableLinesBesideRows,
                       lineWidth(shownOf<TableColumn>(table.columns, columns)), window) &&
      startChosenPager();
  const bool read = writeTable(layout, table, columns, terminal);
  // The shell that was to run the pager found no such program: nobody has seen the table.
  if (paged && !host.endPager()) {
    if (!writeTable(layout, table, columns, terminal)) {
      endForAReaderThatHasGone();
    }
  } else if (!read) {
    endForAReaderThatHasGone();
  }
  return last;
}

void reportBytesLeftOver(std::string_view fileName, std::int64_t bytes) {
  std::string line = "migral: ";
  line += io::shownOnStandardError(fileName);
  line += ": ";
  line += std::to_string(bytes);
  line += bytes == 1 ? " byte at the end is less than a record and is not shown"
                     : " bytes at the end are less than a record and are not shown";
  line += platform::hostLineEnd;
  console::writeToStandardError(line);
}

struct KindOfFile {
  std::string_view option;
  std::string_view records;  // what the records of the kind are called, after their length
  std::string_view file;     // what a file of the kind is called
  std::int64_t recordLength;
};

constexpr KindOfFile opusKind = {"--show-opus", "-byte OPUS slots", "an OPUS user file",
                                 opusLayout.slotLength};
constexpr KindOfFile simplexKind = {"--show-simplex", "-byte SIMPLEX records", "a SIMPLEX list",
                                    simplexLayout.slotLength};

// A person at the terminal who asked for the one kind of file and named the other is told so:
// its length is no whole number of the records asked for, but is of the other kind's.
void tellOfTheOtherKind(const io::RecordFile& file, UserFile kind) {
  if (!platform::host().standardTerminals().error) {
    return;
  }
  const KindOfFile& asked = kind == UserFile::opus ? opusKind : simplexKind;
  const KindOfFile& other = kind == UserFile::opus ? simplexKind : opusKind;
  if (file.length == 0 || file.length % asked.recordLength == 0 ||
      file.length % other.recordLength != 0) {
    return;
  }
  std::string line = "migral: ";
  line += io::shownOnStandardError(file.name);
  line += " is " + std::to_string(file.length) + " bytes long, no whole number of ";
  line += std::to_string(asked.recordLength) + std::string(asked.records);
  line += " but " + std::to_string(file.length / other.recordLength) + " ";
  line += std::to_string(other.recordLength) + std::string(other.records);
  line += ": it may be ";
  line += other.file;
  line += ", which ";
  line += other.option;
  line += " shows";
  line += platform::hostLineEnd;
  console::writeToStandardError(line);
}

template <typename Layout>
void showEveryUser(const Layout& layout, UserFile kind, const ListingRequest& request,
                   std::int32_t firstRecord) {
  // The name comes from the command line, which the host spells in its own way. Typed a letter
  // wrong, it is mended as the conversion mends the name of an OPUS file.
  io::offerNameMeantIfNotThere(request.fileName, platform::NameOrigin::commandLine);
  io::RecordFile& file =
      io::openRecordFile(request.fileName, layout.slotLength, io::RecordFileUse::inspecting,
                         platform::NameOrigin::commandLine);
  const auto terminal = platform::host().standardTerminals().output;
  const ListingFormat format =
      request.format.value_or(terminal ? ListingFormat::table : ListingFormat::csv);
  std::int32_t last = 0;
  if (format == ListingFormat::table) {
    last = showTable(file, layout, request, firstRecord);
  } else {
    const std::vector<std::size_t> columns =
        request.columns.value_or(everyColumnOf(Layout::allColumns));
    const auto names = columnNamesOf(layout);
    const std::vector<std::string_view> shownNames = shownOf<std::string_view>(names, columns);
    const std::unique_ptr<ListingWriter> writer = format == ListingFormat::csv
                                                      ? makeCsvWriter(shownNames, terminal)
                                                      : makeJsonLinesWriter(shownNames, terminal);
    last = streamEveryRecord(file, layout, *writer, columns, firstRecord);
  }
  // No record number is left for a record past the last one shown.
  if (last == io::lastRecordNumber) {
    std::array<char, sizeof(typename Layout::Bytes)> pastTheLast{};
    io::refuseRecordPastTheLastNumber(file, pastTheLast);
  }
  // The read that found no record left the file at its end: what lies between the last record
  // and there is too little for one.
  const std::int64_t bytesLeftOver = file.position - std::int64_t{last} * layout.slotLength;
  if (bytesLeftOver > 0) {
    reportBytesLeftOver(file.name, bytesLeftOver);
  }
  tellOfTheOtherKind(file, kind);
  io::closeRecordFile(file);
}

}  // namespace

void showUsers(const ListingRequest& request) {
  showUsersFrom(request, 1);
}

void showUsersFrom(const ListingRequest& request, std::int32_t firstRecord) {
  switch (request.file) {
    case UserFile::opus:
      showEveryUser(opusLayout, UserFile::opus, request, firstRecord);
      return;
    case UserFile::simplex:
      showEveryUser(simplexLayout, UserFile::simplex, request, firstRecord);
      return;
  }
}

}  // namespace migral::listing
