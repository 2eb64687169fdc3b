// The line editor's side of a POSIX terminal: portable POSIX, and the terminal database that the
// editor library reads itself.

#include <langinfo.h>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): POSIX declares newlocale here
#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX declares sigaction here
#include <stdio.h>   // NOLINT(modernize-deprecated-headers): POSIX declares open_memstream here
#include <sys/select.h>
#include <termcap.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/editor_terminal.hpp"
#include "platform/letter_case.hpp"

namespace migral::platform {

namespace {

int descriptorOf(HostHandle handle) {
  return static_cast<int>(handle.value);
}

// The drawing stream's buffer and the count of bytes in it, as open_memstream keeps them.
char* drawingBuffer = nullptr;
std::size_t drawingLength = 0;

// A terminal that the database does not know gets no editor: the editor would draw on it blindly,
// and say so on the screen. Nor does "dumb", which cannot move the cursor back over a line.
bool knownTerminalType() {
  const char* const type = std::getenv("TERM");
  if (type == nullptr || *type == '\0' || std::string_view(type) == "dumb") {
    return false;
  }
  // A buffer is of no use to this tgetent, which keeps the entry itself and writes nothing.
  return ::tgetent(nullptr, type) == 1;
}

// The locales that may show UTF-8: the environment's own, then those a system has for UTF-8
// alone (Linux, macOS).
constexpr std::array<const char*, 3> utf8Locales = {"", "C.UTF-8", "UTF-8"};

// Asked of the locale in use: a statically linked C library answers nl_langinfo_l with the C
// locale's codeset for a locale that no thread has used yet.
bool showsUtf8(locale_t locale) {
  const locale_t before = ::uselocale(locale);
  const std::string_view codeset = ::nl_langinfo(CODESET);
  const bool utf8 = sameIgnoringCase(codeset, "UTF-8") || sameIgnoringCase(codeset, "UTF8");
  ::uselocale(before);
  return utf8;
}

// Made once, on the first need; none where the system has no UTF-8 locale, and then the editor
// shows each character beyond ASCII as its code, which is safe on any terminal.
locale_t utf8Locale() {
  static const locale_t made = [] {
    for (const char* const name : utf8Locales) {
      const locale_t locale = ::newlocale(LC_CTYPE_MASK, name, nullptr);
      if (locale == nullptr) {
        continue;
      }
      if (showsUtf8(locale)) {
        return locale;
      }
      ::freelocale(locale);
    }
    return locale_t{};
  }();
  return made;
}

locale_t localeBeforeTheEditor{};

// What the signal handlers of an edited line share with the wait for a key. The handlers only
// set them, and read the terminal's descriptor and modes, as a handler may.
volatile sig_atomic_t editedTerminal = -1;
volatile sig_atomic_t stoppedWhileEditing = 0;
volatile sig_atomic_t continuedWhileEditing = 0;
volatile sig_atomic_t resizedWhileEditing = 0;
// The editor's modes, for a continue to set again.
termios editorModes{};
volatile sig_atomic_t editorModesKept = 0;

// Only the process group in the terminal's foreground may set its modes or draw on it. A
// terminal that is not the program's controlling one has no foreground for it to wait for.
bool inTheForeground(int terminal) {
  const pid_t foreground = ::tcgetpgrp(terminal);
  return foreground < 0 || foreground == ::getpgrp();
}

// The terminal as the program found it, then the stop of the key itself. A process group that
// no process of the session outside it could continue (an orphaned one) is not stopped: the
// handler then returns at once, as after a continue.
void onSuspendKey(int /*signal*/) {
  const int savedError = errno;
  const int terminal = editedTerminal;
  if (inTheForeground(terminal)) {
    editorModesKept = ::tcgetattr(terminal, &editorModes) == 0 ? 1 : 0;
    host().restoreTerminalModes();
  }
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &byDefault, &ours);
  sigset_t suspendKey;
  sigemptyset(&suspendKey);
  sigaddset(&suspendKey, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &suspendKey, nullptr);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
  stoppedWhileEditing = 1;
  errno = savedError;
}

void onContinue(int /*signal*/) {
  continuedWhileEditing = 1;
}

void onResize(int /*signal*/) {
  resizedWhileEditing = 1;
}

// The signals whose answers end the wait for a key. They are held back everywhere else while a
// line is edited, so that none comes between the look at the flags and the wait.
sigset_t waitEnders() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGCONT);
  sigaddset(&signals, SIGWINCH);
  return signals;
}

struct EditorSignalAnswer {
  int signal;
  void (*handler)(int);
};

constexpr std::array<EditorSignalAnswer, 3> editorSignalAnswers = {{
    {SIGTSTP, onSuspendKey},
    {SIGCONT, onContinue},
    {SIGWINCH, onResize},
}};

// What the signals did before the line was edited, given back when it is done.
std::array<struct sigaction, editorSignalAnswers.size()> actionsBeforeEditing{};
sigset_t maskBeforeEditing;
// The mask during the wait for a key: the one before, with the signals that end it let through.
sigset_t maskWhileWaiting;

}  // namespace

std::optional<EditorTerminal> openEditorTerminal(HostHandle input, HostHandle output) {
  const int keys = descriptorOf(input);
  const int screen = descriptorOf(output);
  if (::isatty(keys) != 1 || ::isatty(screen) != 1 || !knownTerminalType()) {
    return std::nullopt;
  }
  // Opened while every standard descriptor is open, so neither lands on one of them.
  std::FILE* const drawing = ::open_memstream(&drawingBuffer, &drawingLength);
  std::FILE* const messages = std::fopen("/dev/null", "w");
  if (drawing == nullptr || messages == nullptr) {
    for (std::FILE* const opened : {drawing, messages}) {
      if (opened != nullptr) {
        std::fclose(opened);
      }
    }
    return std::nullopt;
  }
  return EditorTerminal{.keys = stdin,
                        .drawing = drawing,
                        .messages = messages,
                        .keysDescriptor = keys,
                        .drawingDescriptor = screen,
                        .messagesDescriptor = ::fileno(messages)};
}

std::string_view drawnBytes(const EditorTerminal& terminal) {
  std::fflush(terminal.drawing);
  const std::string_view drawn(drawingBuffer, drawingLength);
  // What the editor draws next goes to the start of the buffer again; the bytes taken stay in
  // it until then.
  std::fseek(terminal.drawing, 0, SEEK_SET);
  return drawn;
}

EditorSignals::EditorSignals(const EditorTerminal& terminal) {
  editedTerminal = terminal.keysDescriptor;
  stoppedWhileEditing = 0;
  continuedWhileEditing = 0;
  resizedWhileEditing = 0;
  editorModesKept = 0;
  const sigset_t enders = waitEnders();
  ::sigprocmask(SIG_BLOCK, &enders, &maskBeforeEditing);
  maskWhileWaiting = maskBeforeEditing;
  sigdelset(&maskWhileWaiting, SIGCONT);
  sigdelset(&maskWhileWaiting, SIGWINCH);
  // No SA_RESTART: a handler that has run ends the wait it came in.
  for (std::size_t index = 0; index < editorSignalAnswers.size(); ++index) {
    const EditorSignalAnswer& answer = editorSignalAnswers.at(index);
    struct sigaction& before = actionsBeforeEditing.at(index);
    ::sigaction(answer.signal, nullptr, &before);
    if (answer.signal == SIGTSTP && before.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = answer.handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(answer.signal, &action, nullptr);
  }
}

// A continue or a resize still held back goes with the line: the handlers before take it, which
// for both is to do nothing.
EditorSignals::~EditorSignals() {
  for (std::size_t index = 0; index < editorSignalAnswers.size(); ++index) {
    ::sigaction(editorSignalAnswers.at(index).signal, &actionsBeforeEditing.at(index), nullptr);
  }
  ::sigprocmask(SIG_SETMASK, &maskBeforeEditing, nullptr);
  editedTerminal = -1;
}

TerminalWait waitForKey(const EditorTerminal& terminal) {
  const int keys = terminal.keysDescriptor;
  while (true) {
    const bool foreground = inTheForeground(keys);
    const bool resumed = stoppedWhileEditing != 0 || continuedWhileEditing != 0;
    if (foreground && (resumed || resizedWhileEditing != 0)) {
      stoppedWhileEditing = 0;
      continuedWhileEditing = 0;
      const TerminalWait wait{.resumed = resumed, .resized = resizedWhileEditing != 0};
      resizedWhileEditing = 0;
      if (resumed && editorModesKept != 0) {
        ::tcsetattr(keys, TCSANOW, &editorModes);
      }
      return wait;
    }
    // The editor has set its modes by the first wait of a line; a stop by another signal than
    // the key's (SIGSTOP, or SIGTTOU for a write in the background) leaves the terminal to the
    // shell too, which sets its own.
    if (foreground && editorModesKept == 0) {
      editorModesKept = ::tcgetattr(keys, &editorModes) == 0 ? 1 : 0;
    }
    if (resumed) {
      // In the background: the shell's fg, which gives the program the terminal, continues it.
      ::sigsuspend(&maskWhileWaiting);
      continue;
    }
    fd_set typed;
    FD_ZERO(&typed);
    FD_SET(keys, &typed);
    // A failure other than a signal's is the read's to tell.
    if (::pselect(keys + 1, &typed, nullptr, nullptr, nullptr, &maskWhileWaiting) >= 0 ||
        errno != EINTR) {
      return {};
    }
  }
}

EditorLocale::EditorLocale(TerminalEncoding encoding) {
  const locale_t locale = encoding == TerminalEncoding::utf8 ? utf8Locale() : locale_t{};
  if (locale != locale_t{}) {
    localeBeforeTheEditor = ::uselocale(locale);
    entered_ = true;
  }
}

EditorLocale::~EditorLocale() {
  if (entered_) {
    ::uselocale(localeBeforeTheEditor);
  }
}

}  // namespace migral::platform
