#pragma once

// The line the program leaves on standard error when it is interrupted (the interrupt key, a
// hang-up of its terminal, a request to end): how many records it wrote to the list, and that
// the records after them are as they were, as dd tells its records. Then the program ends as
// the interrupt would have ended it, without its end steps.

#include <atomic>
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

// What the handler and the program's thread share about the writes of the list's records: only
// lock-free atomics, which a signal handler may touch.
namespace listRecordState {
enum class ListWrite : std::uint8_t {
  idle,                     // no record of the list is being written
  writing,                  // a record is being written
  interruptedWhileWriting,  // a record is being written, and an interrupt waits for it
  ending,                   // the program ends by an interrupt
};
inline std::atomic<ListWrite> listWrite{ListWrite::idle};
inline std::atomic<std::int32_t> recordsInList{0};
// A record is to be begun while the state is not idle: an answer is ending the program.
void beginAfterAnotherState();
[[noreturn]] void endWithTheWaitingInterrupt();
}  // namespace listRecordState

// Around every write of a record to the list. An interrupt that comes while a record is
// written takes effect once it is written, so that the count on the line is what the list holds.
inline void beginListRecord() {
  using listRecordState::ListWrite;
  ListWrite state = ListWrite::idle;
  if (!listRecordState::listWrite.compare_exchange_strong(state, ListWrite::writing)) {
    listRecordState::beginAfterAnotherState();
  }
}

// The list holds the records up to this number now.
inline void endListRecord(std::int32_t recordsWritten) {
  using listRecordState::ListWrite;
  listRecordState::recordsInList.store(recordsWritten);
  ListWrite state = ListWrite::writing;
  if (!listRecordState::listWrite.compare_exchange_strong(state, ListWrite::idle)) {
    listRecordState::endWithTheWaitingInterrupt();
  }
}

// The records of this run that the list holds, as the interrupt line would tell them; nothing
// before the list is named.
struct ListRecords {
  std::string_view listName;  // prepared: without the blanks around it
  std::int32_t written = 0;   // records 1 to this number
};
std::optional<ListRecords> recordsWrittenToList();

// The program's answer to an interrupt, called by the host's handler: it does only what is safe
// in a signal handler.
void answerInterrupt(platform::HostInterrupt interrupt);

}  // namespace migral::io
