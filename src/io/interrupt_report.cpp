#include "io/interrupt_report.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/failure_report.hpp"
#include "io/record_file.hpp"

namespace migral::io {

namespace {

constexpr std::string_view lineBeforeTheList = "\r\nmigral: interrupted; no file was changed\r\n";
constexpr std::string_view lineStart = "\r\nmigral: interrupted; records written to ";
constexpr std::string_view beforeTheCount = ": ";
constexpr std::string_view lineEnd = ", the records after them are as they were\r\n";

// The digits of the largest count of records.
constexpr std::size_t countDigits = 10;
constexpr std::uint32_t decimalBase = 10;

using programEndState::ProgramState;
using programEndState::recordsInList;
using programEndState::state;

// The rest of the state the handler shares with the program. It may only touch lock-free atomics.
std::atomic<int> waitingInterrupt{0};
std::atomic<bool> listNamed{false};
static_assert(std::atomic<ProgramState>::is_always_lock_free &&
              std::atomic<std::int32_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The line naming the list, made when the list is named, up to its count; the handler writes
// the count and the end behind that, into the room left for them. Only one answer ever does.
std::string line;
std::size_t countStart = 0;
// The list's name as the program holds it, and where it came from; the line holds it as
// standard error shows it.
std::string namedList;
platform::NameOrigin namedListOrigin = platform::NameOrigin::redirected;
// Only the program's own thread reads it, for the words after a failure report.
bool listBeingPutOnTheMedium = false;
// Set before the handler is installed; only the program's own thread reads it.
bool consoleWritesHeld = false;

// The count's decimal digits at the place; gives the place behind them. By hand: no function of
// the standard library is sure to be safe in a handler, but for a few such as memcpy.
char* putCount(char* at, std::int32_t count) {
  auto value = static_cast<std::uint32_t>(count);
  std::size_t digits = 1;
  for (std::uint32_t rest = value / decimalBase; rest != 0; rest /= decimalBase) {
    ++digits;
  }
  char* const end = at + digits;
  for (char* digit = end; digit != at; value /= decimalBase) {
    *--digit = static_cast<char>('0' + value % decimalBase);
  }
  return end;
}

std::string_view composedLine() {
  if (!listNamed.load()) {
    return lineBeforeTheList;
  }
  char* const start = line.data();
  char* at = putCount(start + countStart, recordsInList.load());
  std::memcpy(at, lineEnd.data(), lineEnd.size());
  at += lineEnd.size();
  return {start, static_cast<std::size_t>(at - start)};
}

// An interrupt in the middle of an edited line finds the terminal in the editor's modes: the
// shell is to get it back as it was, and the line is to show as it does without an editor. A
// pager that shows a listing has the terminal until it has ended, and the line follows it. After
// the line the list gives back the room reserved past its end.
[[noreturn]] void endWithTheLine(platform::HostInterrupt interrupt) {
  platform::Host& host = platform::host();
  host.endPager();
  host.restoreTerminalModes();
  host.write(host.standardHandle(platform::StandardStream::error), composedLine());
  host.settleFilesAtInterrupt();
  host.endByInterrupt(interrupt);
  std::abort();  // the host's end never comes back; this only tells the compiler so
}

// Only where the host answers an interrupt on a thread of its own (Windows) can the program's
// thread meet an answer that is ending the program; it must write nothing more meanwhile, and
// the answer's thread ends the process.
[[noreturn]] void awaitTheEnd() {
  platform::host().waitForTheEnd();
  std::abort();  // the host's wait never comes back; this only tells the compiler so
}

bool isEnding(ProgramState current) {
  return current == ProgramState::endingByInterrupt || current == ProgramState::endingByItself;
}

}  // namespace

void catchInterrupts() {
  state.store(ProgramState::idle);
  listNamed.store(false);
  recordsInList.store(0);
  listBeingPutOnTheMedium = false;
  platform::Host& host = platform::host();
  consoleWritesHeld = host.answersInterruptsBesideTheProgram();
  host.catchInterrupts(answerInterrupt);
}

bool interruptsWaitForConsoleWrites() {
  return consoleWritesHeld;
}

bool beginConsoleWrite() {
  if (!consoleWritesHeld) {
    return false;
  }
  ProgramState current = state.load();
  while (true) {
    switch (current) {
      case ProgramState::idle:
        if (state.compare_exchange_weak(current, ProgramState::writing)) {
          return true;
        }
        break;
      // A user's record and line hold it already, or the program ends by itself, where an
      // interrupt adds nothing.
      case ProgramState::writing:
      case ProgramState::interruptedWhileWriting:
      case ProgramState::endingByItself:
        return false;
      case ProgramState::endingByInterrupt:
        awaitTheEnd();
    }
  }
}

void endConsoleWrite(bool held) {
  if (!held) {
    return;
  }
  ProgramState current = ProgramState::writing;
  if (!state.compare_exchange_strong(current, ProgramState::idle)) {
    programEndState::endWithTheWaitingInterrupt();
  }
}

void reportRecordsWrittenTo(std::string_view listName, platform::NameOrigin origin) {
  // While the line changes, an answer takes the one that names no list.
  listNamed.store(false);
  namedList.assign(preparedName(listName));
  namedListOrigin = origin;
  std::string prepared(lineStart);
  prepared += shownOnStandardError(namedList);
  prepared += beforeTheCount;
  countStart = prepared.size();
  prepared.resize(countStart + countDigits + lineEnd.size());
  line = std::move(prepared);
  recordsInList.store(0);
  listNamed.store(true);
  // An answer that began before the list was named says that no file was changed: the list
  // must not be opened then.
  if (state.load() == ProgramState::endingByInterrupt) {
    awaitTheEnd();
  }
}

namespace programEndState {

void beginAfterAnotherState() {
  ProgramState current = state.load();
  do {
    if (isEnding(current)) {
      awaitTheEnd();
    }
    current = ProgramState::idle;
  } while (!state.compare_exchange_weak(current, ProgramState::writing));
}

// An interrupt came while the record was written, and left the end to this thread; only this
// thread changes that state. The list holds the record now.
void endWithTheWaitingInterrupt() {
  state.store(ProgramState::endingByInterrupt);
  endWithTheLine(platform::HostInterrupt{waitingInterrupt.load()});
}

}  // namespace programEndState

void beginOwnEnd() {
  // An interrupt that waits for a record to be written is dropped: the record is not finished,
  // and the program's own end says why.
  ProgramState current = state.load();
  do {
    if (current == ProgramState::endingByItself) {
      return;
    }
    if (current == ProgramState::endingByInterrupt) {
      awaitTheEnd();
    }
  } while (!state.compare_exchange_weak(current, ProgramState::endingByItself));
}

std::optional<ListRecords> recordsWrittenToList() {
  if (!listNamed.load()) {
    return std::nullopt;
  }
  return ListRecords{.listName = namedList,
                     .origin = namedListOrigin,
                     .written = recordsInList.load(),
                     .onTheMediumInDoubt = listBeingPutOnTheMedium};
}

void beginPuttingListOnTheMedium() {
  listBeingPutOnTheMedium = true;
}

void answerInterrupt(platform::HostInterrupt interrupt) {
  ProgramState current = state.load();
  while (true) {
    switch (current) {
      case ProgramState::idle:
        if (state.compare_exchange_weak(current, ProgramState::endingByInterrupt)) {
          endWithTheLine(interrupt);
        }
        break;
      case ProgramState::writing:
        waitingInterrupt.store(interrupt.value);
        if (state.compare_exchange_weak(current, ProgramState::interruptedWhileWriting)) {
          return;
        }
        break;
      // One interrupt takes effect already; a second one, the key pressed again, adds nothing.
      // Nor does one that comes when the program has begun to end by itself: its report or its
      // last line is under way, with the status it ends with.
      case ProgramState::interruptedWhileWriting:
      case ProgramState::endingByInterrupt:
      case ProgramState::endingByItself:
        return;
    }
  }
}

}  // namespace migral::io
