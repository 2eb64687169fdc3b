// A fixed dialogue over the console layer, started as a process by the console's tests: two
// prompts, two replies and a few lines, set up and ended as the program is.

#include "io/console_input.hpp"
#include "io/console_output.hpp"
#include "io/io_layer.hpp"
#include "io/program_end.hpp"
#include "platform/host.hpp"

int main() {
  using namespace migral;
  if (!platform::host().prepareProcess()) {
    return io::exitStatusFailure;
  }
  io::setUpIoLayer();
  io::writeLine({" Console driver"});
  io::TextField first(32);
  io::showPrompt("  First reply: ");
  io::readReply(first);
  io::writeLine({" First: ", io::LineItem::typedText(first)});
  io::TextField second(32);
  io::showPrompt("  Second reply: ");
  io::readReply(second);
  io::writeLine();
  io::writeLine({" Second: ", io::LineItem::typedText(second), 7});
  io::endProgram(io::exitStatusSuccess);
}
