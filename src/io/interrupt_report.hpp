#pragma once

// The line the program leaves on standard error when it is interrupted (the interrupt key, a
// hang-up of its terminal, a request to end): how many records it wrote to the list, and that
// the records after them are as they were, as dd tells its records. Then the program ends as
// the interrupt would have ended it, without its end steps. The program ends once, with one
// message: by the interrupt, or by itself when that began first.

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
// The origin is where its name came from, for whoever looks it up again.
void reportRecordsWrittenTo(std::string_view listName,
                            platform::NameOrigin origin = platform::NameOrigin::redirected);

// What the handler and the program's thread share: who ends the program, whether a record of the
// list is being written meanwhile, and how many the list holds. Only lock-free atomics, which a
// signal handler may touch. Whichever end begins first, the program's own or an interrupt's
// answer, is the one that ends it.
namespace programEndState {
enum class ProgramState : std::uint8_t {
  idle,                     // running, and no record of the list is being written
  writing,                  // a record is being written
  interruptedWhileWriting,  // a record is being written, and an interrupt waits for it
  endingByInterrupt,        // an interrupt's answer ends the program
  endingByItself,           // the program ends by itself: a failure report, or its last steps
};
inline std::atomic<ProgramState> state{ProgramState::idle};
inline std::atomic<std::int32_t> recordsInList{0};
// A record is to be begun while the state is not idle: an end has begun.
void beginAfterAnotherState();
[[noreturn]] void endWithTheWaitingInterrupt();
}  // namespace programEndState

// Around every write of a record to the list. An interrupt that comes while a record is
// written takes effect once it is written, so that the count on the line is what the list holds.
// Where interruptsWaitForConsoleWrites, the user's progress line is written before the end too.
inline void beginListRecord() {
  using programEndState::ProgramState;
  ProgramState current = ProgramState::idle;
  if (!programEndState::state.compare_exchange_strong(current, ProgramState::writing)) {
    programEndState::beginAfterAnotherState();
  }
}

// The list holds the records up to this number now.
inline void endListRecord(std::int32_t recordsWritten) {
  using programEndState::ProgramState;
  programEndState::recordsInList.store(recordsWritten);
  ProgramState current = ProgramState::writing;
  if (!programEndState::state.compare_exchange_strong(current, ProgramState::idle)) {
    programEndState::endWithTheWaitingInterrupt();
  }
}

// Where the host answers an interrupt beside the program's own thread (Windows), an interrupt
// waits for each write of that thread to the console, as for a record of the list, and none of
// its bytes reaches the console once the interrupt's line is decided. A host that answers in a
// signal handler on the program's thread (POSIX) ends the program at once, whatever it writes: a
// write that waits for a slow reader must not hold up the end. Set when interrupts are caught.
bool interruptsWaitForConsoleWrites();

// Around a write of the program's own thread to standard output or standard error, outside a
// user's record and line. True where the write is held against an interrupt so; that is to be
// given to endConsoleWrite once the write is done, which ends the program if an interrupt came.
bool beginConsoleWrite();
void endConsoleWrite(bool held);

// The program begins to end by itself: a failure report, or the end steps and the exit status.
// From now on an interrupt adds nothing. Where an interrupt's answer began to end the program
// first (on Windows it runs on a thread of its own), it does not return: the answer ends it.
void beginOwnEnd();

// The records of this run that the list holds, as the interrupt line would tell them; nothing
// before the list is named.
struct ListRecords {
  std::string_view listName;  // prepared: without the blanks around it
  platform::NameOrigin origin = platform::NameOrigin::redirected;
  std::int32_t written = 0;  // records 1 to this number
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
