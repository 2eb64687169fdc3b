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

// While one lives, a line is being edited, and the program answers job control itself: the
// editor library's own answers stop the whole process group and draw the line again only at the
// next key. Ctrl-Z (SIGTSTP) gives the terminal back in the modes the program found it in, then
// stops the program as the key does; a continue (SIGCONT) and a new window size (SIGWINCH) end
// the wait for a key (waitForKey). A suspend key that the program was started with ignored stays
// ignored. Outside its life the signals take their usual actions: Ctrl-Z during a conversion
// stops the program as it stops any other, and changes nothing.
class EditorSignals {
 public:
  explicit EditorSignals(const EditorTerminal& terminal);
  ~EditorSignals();
  EditorSignals(const EditorSignals&) = delete;
  EditorSignals& operator=(const EditorSignals&) = delete;
};

// What ended a wait for a key, besides the key.
struct TerminalWait {
  // The program was stopped and has been continued, and is in the terminal's foreground with the
  // editor's modes on the terminal again: the prompt and the line are to be drawn anew, on the
  // line the cursor stands on, where the shell has left it.
  bool resumed = false;
  // The window has a new size, which the editor is to take before it draws again.
  bool resized = false;
  bool drawAgain() const { return resumed || resized; }
};

// Waits until a read of the keys gives a byte (or the end of the input, or its failure) at once,
// or until the program is continued or its window resized; a change is told before a key.
// Continued in the background, the program waits for the foreground before it touches the
// terminal: the shell that runs it there has the terminal, and a line drawn there would be drawn
// over the shell's.
TerminalWait waitForKey(const EditorTerminal& terminal);

}  // namespace migral::platform
