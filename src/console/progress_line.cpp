#include "console/progress_line.hpp"

#include <cstring>
#include <string_view>

namespace migral::console {

namespace {

// The level's text for every level a user can have.
constexpr auto levelTexts = [] {
  std::array<NumberField, 256> texts{};
  for (std::size_t level = 0; level < texts.size(); ++level) {
    texts.at(level) = numberField(static_cast<std::int32_t>(level));
  }
  return texts;
}();

}  // namespace

ProgressLines::ProgressLines()
    : console_(programConsoleOutput()),
      host_(platform::host()),
      output_(host_.standardHandle(platform::StandardStream::output)),
      asRecord_(!console_.onTerminal()) {
  record_.fill(io::blank);
  std::memcpy(record_.data(), lineEnd.data(), lineEnd.size());
}

void ProgressLines::show(std::int32_t recordNumber, std::span<const char, nameWidth> userName,
                         std::uint8_t level) {
  if (!asRecord_ || !console_.nextRecordEndsALine()) {
    showAsAnyLine(recordNumber, userName, level);
    return;
  }
  if (recordNumber == nextNumber_) {
    countUpTheNumber();
    ++nextNumber_;
  } else {
    layOutNumber(recordNumber);
  }
  std::memcpy(record_.data() + nameStart, userName.data(), nameWidth);
  std::memcpy(record_.data() + levelStart, levelTexts[level].data(), numberColumns);
  const platform::Transfer put = host_.write(output_, record_);
  if (put.bytes != record_.size()) {
    continueLineEndAndText(std::string_view(record_.data(), record_.size()).substr(numberStart),
                           put);
  }
}

// A terminal shows names by its display rules, and the first line of all, or one behind a
// prompt, has no line end in front of it: those go as every other line goes.
[[gnu::noinline]] void ProgressLines::showAsAnyLine(std::int32_t recordNumber,
                                                    std::span<const char, nameWidth> userName,
                                                    std::uint8_t level) {
  console_.writeLine({recordNumber, " ",
                      LineItem::dosText(std::string_view(userName.data(), userName.size())),
                      level});
}

[[gnu::noinline]] void ProgressLines::layOutNumber(std::int32_t recordNumber) {
  const NumberField field = numberField(recordNumber);
  std::memcpy(record_.data() + numberStart, field.data(), field.size());
  nextNumber_ = recordNumber >= 0 ? std::int64_t{recordNumber} + 1 : noNumber;
}

// The last digit goes up by one; a 9 becomes 0 and carries into the digit before it, and a carry
// into a blank makes a new digit. A 32-bit number has at most ten digits, so the carry never
// passes the field's first column.
void ProgressLines::countUpTheNumber() {
  // Nine numbers in ten change in their last digit alone.
  if (char& last = record_[numberStart + numberColumns - 1]; last >= '0' && last < '9') {
    ++last;
    return;
  }
  for (std::size_t at = numberStart + numberColumns; at-- > numberStart;) {
    char& digit = record_[at];
    if (digit == '9') {
      digit = '0';
      continue;
    }
    digit = digit == io::blank ? '1' : static_cast<char>(digit + 1);
    return;
  }
}

}  // namespace migral::console
