// Where the host's console edits a typed line itself, as the Windows console does, the program
// brings no editor of its own.

#include "console/line_editor.hpp"

namespace migral::console {

std::unique_ptr<LineEditor> LineEditor::start(platform::TerminalEncoding /*encoding*/) {
  return nullptr;
}

}  // namespace migral::console
