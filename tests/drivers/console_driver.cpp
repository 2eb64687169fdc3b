// A fixed dialogue over the console layer, started as a process by the console's tests: two
// prompts, two replies and a few lines, set up and ended as the program is.

#include "console/console_input.hpp"
#include "console/console_output.hpp"
#include "io/program_end.hpp"
#include "platform/host.hpp"
#include "program.hpp"

int main() {
  using namespace migral;
  if (!platform::host().prepareProcess()) {
    return io::exitStatusFailure;
  }
  setUpIoLayer();
  console::writeLine({" Console driver"});
  io::TextField first(32);
  console::showPrompt("  First reply: ");
  console::readReply(first);
  console::writeLine({" First: ", console::LineItem::typedText(first)});
  io::TextField second(32);
  console::showPrompt("  Second reply: ");
  console::readReply(second);
  console::writeLine();
  console::writeLine({" Second: ", console::LineItem::typedText(second), 7});
  io::endProgram(io::exitStatusSuccess);
}
