#pragma once

// The translation of one OPUS user into the SIMPLEX user stored under the same record number.

#include <cstdint>
#include <span>

#include "conversion/source_user_record.hpp"
#include "conversion/target_user_record.hpp"

namespace migral::conversion {

// A pure function of the source record: nothing carries over from one user to the next, and no
// record is refused.
TargetUserRecord translateUserRecord(const SourceUserRecord& source);

// The same translation from the slot's bytes straight into the record's, as the run makes it for
// every user. The bytes that are the same for every user (blanks and zeros) are laid down once,
// when the record is made; each translation writes every other byte.
class TranslatedRecord {
 public:
  TranslatedRecord();

  void translate(std::span<const char, sourcePrefixSize> source);

  const TargetRecordBytes& bytes() const { return bytes_; }
  std::uint8_t level() const {
    return static_cast<std::uint8_t>(bytes_[targetLayout::levelOffset]);
  }

 private:
  TargetRecordBytes bytes_{};
};

std::uint8_t translateLevel(std::uint8_t levelCode);

// Only the low byte of the word holds flags that SIMPLEX knows; the high byte is ignored.
std::uint16_t translateFlags(std::uint16_t flagWord);

}  // namespace migral::conversion
