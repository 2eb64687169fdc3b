#include "io/io_layer.hpp"

#include "io/console_output.hpp"
#include "io/interrupt_report.hpp"
#include "io/program_end.hpp"
#include "io/record_file.hpp"

namespace migral::io {

namespace {

// Record files first, the console's open line last: whatever the files still owe is settled
// before the program's last line end goes out.
void ioEndStep() {
  closeAllRecordFiles();
  finishConsole();
}

}  // namespace

void setUpIoLayer() {
  setUpConsole();
  onProgramEnd(ioEndStep);
  catchInterrupts();
}

}  // namespace migral::io
