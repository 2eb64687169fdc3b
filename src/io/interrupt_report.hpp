#pragma once

// The line the program leaves on standard error when it is interrupted (the interrupt key, a
// hang-up of its terminal, a request to end): how many records it wrote to the list, and that
// the records after them are as they were, as dd tells its records. Then the program ends as
// the interrupt would have ended it, without its end steps. The program ends once, with one
// message: by the interrupt, or by itself when that began first.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/host.hpp"

namespace migral::io {

// From start-up on, an interrupt is answered with the line. Until the list is named, the line
// says that no file was changed.
void catchInterrupts();

// The list is about to be opened: from now on the line names it and the records written to it.
void reportRecordsWrittenTo(std::string_view listName);

// Around every write of a record to the list. An interrupt that comes while a record is
// written takes effect once it is written, so that the count on the line is what the list holds.
void beginListRecord();
// The list holds the records up to this number now.
void endListRecord(std::int32_t recordsWritten);

// The program begins to end by itself: a failure report, or the end steps and the exit status.
// From now on an interrupt adds nothing. Where an interrupt's answer began to end the program
// first (on Windows it runs on a thread of its own), it does not return: the answer ends it.
void beginOwnEnd();

// The records of this run that the list holds, as the interrupt line would tell them; nothing
// before the list is named.
struct ListRecords {
  std::string_view listName;  // prepared: without the blanks around it
  std::int32_t written = 0;   // records 1 to this number
  // The list is being put on the medium: until that has been done, the records handed to the
  // host may not all be there.
  bool onTheMediumInDoubt = false;
};
std::optional<ListRecords> recordsWrittenToList();

// Every record of the list has been written; from now on it is being put on the medium.
void beginPuttingListOnTheMedium();

// The program's answer to an interrupt, called by the host's handler: it does only what is safe
// in a signal handler.
void answerInterrupt(platform::HostInterrupt interrupt);

}  // namespace migral::io
