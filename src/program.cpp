#include "program.hpp"

#include "conversion/conversion_run.hpp"
#include "io/io_layer.hpp"
#include "io/program_end.hpp"
#include "platform/host.hpp"

namespace migral {

namespace {
// On a system too old for the program there is nobody to tell: it ends at once, silently.
constexpr int exitStatusTooOldSystem = 1;
}  // namespace

void runProgram() {
  platform::Host& host = platform::host();
  if (host.osVersion().major < oldestSupportedMajorVersion) {
    host.exitProcess(exitStatusTooOldSystem);
  }
  host.prepareProcess();
  io::setUpIoLayer();
  conversion::runConversion();
  io::endProgram(io::exitStatusSuccess);
}

}  // namespace migral
