#include "program.hpp"

#include "conversion/conversion_run.hpp"
#include "io/io_layer.hpp"
#include "io/program_end.hpp"
#include "platform/host.hpp"

namespace migral {

namespace {

// On a system too old for the program, or a process that cannot be made fit to run, there is
// nobody to tell: it ends at once, silently.
constexpr int exitStatusCannotRun = 1;

// Nothing was converted when the source file is missing; a script that feeds the program its
// replies must not take that for success.
constexpr int exitStatusSourceNotFound = 2;

int exitStatusOf(conversion::RunOutcome outcome) {
  switch (outcome) {
    case conversion::RunOutcome::converted:
      return io::exitStatusSuccess;
    case conversion::RunOutcome::sourceNotFound:
      return exitStatusSourceNotFound;
  }
  return io::exitStatusFailure;
}

}  // namespace

void runProgram() {
  platform::Host& host = platform::host();
  if (host.osVersion().major < oldestSupportedMajorVersion || !host.prepareProcess()) {
    host.exitProcess(exitStatusCannotRun);
  }
  io::setUpIoLayer();
  io::endProgram(exitStatusOf(conversion::runConversion()));
}

}  // namespace migral
