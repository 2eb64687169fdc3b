#include "io/program_end.hpp"

#include <cstdlib>

#include "io/interrupt_report.hpp"
#include "platform/host.hpp"

namespace migral::io {

namespace {
EndSteps programEndSteps;
}  // namespace

bool EndSteps::add(EndStep step) {
  if (count_ == capacity) {
    return false;
  }
  steps_[count_++] = step;
  return true;
}

void EndSteps::runAll() {
  while (count_ > 0) {
    const EndStep step = steps_[--count_];
    step();
  }
}

bool onProgramEnd(EndStep step) {
  return programEndSteps.add(step);
}

void endProgram(int status) {
  beginOwnEnd();
  programEndSteps.runAll();
  platform::host().exitProcess(status);
  std::abort();  // the host's exit never comes back; this only tells the compiler so
}

}  // namespace migral::io
