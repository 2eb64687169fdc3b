// The line editor's side of a POSIX terminal: portable POSIX, and the terminal database that the
// editor library reads itself.

#include <langinfo.h>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): POSIX declares newlocale here
#include <stdio.h>   // NOLINT(modernize-deprecated-headers): POSIX declares open_memstream here
#include <termcap.h>
#include <unistd.h>

#include <array>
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
