#pragma once

// The conversion run: the dialogue with the operator and the conversion of every user.

#include <cstdint>

#include "io/list_backup.hpp"

namespace migral::conversion {

// The two ways the run itself can end; every failure ends the program inside the I/O layer.
enum class RunOutcome : std::uint8_t {
  converted,       // every user of the source file is in the target list
  sourceNotFound,  // the source file does not exist; nothing was opened or created
};

// What the command line asks of the run beyond its replies.
struct RunRequest {
  // Everything but the change: the dialogue, the progress lines and the failures the run would
  // meet before its first record, no file created, written or changed, and at the end a line that
  // says what the run would do.
  bool dryRun = false;
  io::BackupRequest backup{};
};

RunOutcome runConversion(const RunRequest& request = {});

}  // namespace migral::conversion
