#pragma once

// The progress line of each user: its record number, a blank, the user's name and the new level.
// Files and pipes get it as one fixed record that the run fills in place for each user, the CR LF
// that ends the line before it at its front, in one write; a terminal gets it as every other line,
// with its display rules.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "console/console_output.hpp"
#include "platform/host.hpp"

namespace migral::console {

class ProgressLines {
 public:
  // The width of the name on the line, which the user file gives.
  static constexpr std::size_t nameWidth = 36;

  // Over the program's console channel and the current host, which stay the same for as long as
  // the lines are shown.
  ProgressLines();

  // The line of one user, as writeLine shows the items recordNumber, " ", the name as a DOS text
  // and the level.
  void show(std::int32_t recordNumber, std::span<const char, nameWidth> userName,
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

  // Where the record holds each part of the line.
  static constexpr std::size_t numberStart = lineEnd.size();
  static constexpr std::size_t nameStart = numberStart + numberColumns + 1;
  static constexpr std::size_t levelStart = nameStart + nameWidth;
  static constexpr std::size_t recordSize = levelStart + numberColumns;

 private:
  void showAsAnyLine(std::int32_t recordNumber, std::span<const char, nameWidth> userName,
                     std::uint8_t level);
  void layOutNumber(std::int32_t recordNumber);

  // The last digit goes up by one; a 9 becomes 0 and carries into the digit before it, and a
  // carry into a blank makes a new digit. A 32-bit number has at most ten digits, so the carry
  // never passes the field's first column.
  void countUpTheNumber() {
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

  // The level's text for every level a user can have.
  static constexpr std::array<NumberField, 256> levelTexts = [] {
    std::array<NumberField, 256> texts{};
    for (std::size_t level = 0; level < texts.size(); ++level) {
      texts.at(level) = numberField(static_cast<std::int32_t>(level));
    }
    return texts;
  }();

  // A number that no record number is.
  static constexpr std::int64_t noNumber =
      std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;

  ConsoleOutput& console_;
  platform::Host& host_;
  platform::HostHandle output_;
  // Standard output is no terminal: the lines go out as the record.
  bool asRecord_;
  // The number that follows the one the record holds, which is counted up in place; noNumber
  // where counting does not give it (none yet, or a negative one).
  std::int64_t nextNumber_ = noNumber;
  std::array<char, recordSize> record_{};
};

}  // namespace migral::console
