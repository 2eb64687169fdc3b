#pragma once

// The translation of one OPUS user into the SIMPLEX user stored under the same record number.

#include <cstdint>

#include "conversion/source_user_record.hpp"
#include "conversion/target_user_record.hpp"

namespace migral::conversion {

// A pure function of the source record: nothing carries over from one user to the next, and no
// record is refused.
TargetUserRecord translateUserRecord(const SourceUserRecord& source);

std::uint8_t translateLevel(std::uint8_t levelCode);

// Only the low byte of the word holds flags that SIMPLEX knows; the high byte is ignored.
std::uint16_t translateFlags(std::uint16_t flagWord);

}  // namespace migral::conversion
