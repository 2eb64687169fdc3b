#pragma once

// What the line editor library is given of a POSIX terminal: the streams and descriptors it
// draws on, and the locale it shows characters in. The library itself is the console's; this is
// the part of it that only the host layer may touch.

#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/host.hpp"

namespace migral::platform {

struct EditorTerminal {
  std::FILE* keys = nullptr;  // standard input's stream; the editor reads no byte through it
  // Everything the editor draws gathers here until drawnBytes takes it, so that it reaches the
  // terminal through the host's writes.
  std::FILE* drawing = nullptr;
  // The null device: no message of the library ever reaches the screen.
  std::FILE* messages = nullptr;
  int keysDescriptor = -1;
  int drawingDescriptor = -1;
  int messagesDescriptor = -1;
};

// The terminal of the two handles, when both are terminals and the terminal database knows the
// type that TERM names (neither missing nor "dumb"); nothing otherwise. Whatever the editor
// cannot do without is made here, once.
std::optional<EditorTerminal> openEditorTerminal(HostHandle input, HostHandle output);

// What the editor has drawn since the last call; the bytes are the caller's to send until the
// next call.
std::string_view drawnBytes(const EditorTerminal& terminal);

// While one lives, the editor's calls of the C library see the characters of the terminal's
// locale (a UTF-8 one where the terminal shows UTF-8, as far as the system has one), so that it
// shows and measures them; everything else of the program keeps the C locale.
class EditorLocale {
 public:
  explicit EditorLocale(TerminalEncoding encoding);
  ~EditorLocale();
  EditorLocale(const EditorLocale&) = delete;
  EditorLocale& operator=(const EditorLocale&) = delete;

 private:
  bool entered_ = false;
};

}  // namespace migral::platform
