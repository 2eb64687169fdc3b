#pragma once

// The conversion run: the dialogue with the operator and the conversion of every user.

#include <cstdint>

namespace migral::conversion {

// The two ways the run itself can end; every failure ends the program inside the I/O layer.
enum class RunOutcome : std::uint8_t {
  converted,       // every user of the source file is in the target list
  sourceNotFound,  // the source file does not exist; nothing was opened or created
};

RunOutcome runConversion();

}  // namespace migral::conversion
