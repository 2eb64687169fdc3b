#include "console/line_editor.hpp"

#include <histedit.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/console_output.hpp"
#include "console/name_completion.hpp"
#include "io/failure_map.hpp"
#include "io/failure_report.hpp"
#include "platform/editor_terminal.hpp"
#include "platform/terminal_display.hpp"

namespace migral::console {

namespace {

using platform::TerminalEncoding;

// The editor works on wide characters, the program on bytes. A byte that is no character of the
// terminal's encoding (a byte of broken UTF-8, a byte above 7F in a single-byte locale, whose
// characters the program does not know) stands for itself as a code point from U+DC80 to
// U+DCFF, which no UTF-8 text holds: it comes back as the same byte, and the editor shows it as
// its code, never as the byte itself.
constexpr wchar_t firstByteStandIn = 0xDC80;
constexpr unsigned char firstHighByte = 0x80;
constexpr std::size_t longestUtf8Character = 4;
constexpr wchar_t firstLatin1Letter = 0xA0;
constexpr wchar_t lastLatin1Letter = 0xFF;

constexpr unsigned sixBits = 0x3FU;
constexpr unsigned continuationMark = 0x80U;

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0U) == continuationMark;
}

// U+0080 to U+009F, C2 80 to C2 9F in UTF-8.
bool isC1Control(std::string_view character) {
  return character.size() == 2 && static_cast<unsigned char>(character.front()) == 0xC2 &&
         static_cast<unsigned char>(character[1]) < 0xA0;
}

wchar_t standInFor(unsigned char byte) {
  return static_cast<wchar_t>(firstByteStandIn + (byte - firstHighByte));
}

std::optional<unsigned char> byteOfStandIn(wchar_t character) {
  if (character < firstByteStandIn || character >= firstByteStandIn + 0x80) {
    return std::nullopt;
  }
  return static_cast<unsigned char>(character - firstByteStandIn + firstHighByte);
}

// The code point of a whole, valid UTF-8 character.
wchar_t codePointOf(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character.front());
  if (character.size() == 1) {
    return lead;
  }
  const unsigned leadBits = character.size() == 2 ? 0x1FU : character.size() == 3 ? 0x0FU : 0x07U;
  unsigned bits = lead & leadBits;
  for (const char continuation : character.substr(1)) {
    bits = (bits << 6U) | (static_cast<unsigned char>(continuation) & sixBits);
  }
  return static_cast<wchar_t>(bits);
}

void appendUtf8(std::string& bytes, wchar_t character) {
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(character));
  if (bits < 0x80U) {
    bytes.push_back(static_cast<char>(bits));
  } else if (bits < 0x800U) {
    bytes.push_back(static_cast<char>(0xC0U | (bits >> 6U)));
    bytes.push_back(static_cast<char>(continuationMark | (bits & sixBits)));
  } else if (bits < 0x10000U) {
    bytes.push_back(static_cast<char>(0xE0U | (bits >> 12U)));
    bytes.push_back(static_cast<char>(continuationMark | ((bits >> 6U) & sixBits)));
    bytes.push_back(static_cast<char>(continuationMark | (bits & sixBits)));
  } else {
    bytes.push_back(static_cast<char>(0xF0U | (bits >> 18U)));
    bytes.push_back(static_cast<char>(continuationMark | ((bits >> 12U) & sixBits)));
    bytes.push_back(static_cast<char>(continuationMark | ((bits >> 6U) & sixBits)));
    bytes.push_back(static_cast<char>(continuationMark | (bits & sixBits)));
  }
}

// Bytes as the editor's characters, and back: exactly the bytes again, whatever they are.
class Characters {
 public:
  explicit Characters(TerminalEncoding encoding) : utf8_(encoding == TerminalEncoding::utf8) {}

  // The first character of the bytes, and how many bytes it takes; nothing when the bytes are
  // only the start of a UTF-8 character so far.
  std::optional<std::pair<wchar_t, std::size_t>> first(std::string_view bytes, bool more) const {
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead < firstHighByte) {
      return std::pair{static_cast<wchar_t>(lead), std::size_t{1}};
    }
    if (!utf8_) {
      return std::pair{standInFor(lead), std::size_t{1}};
    }
    // A C1 control would reach the editor as one of its keys (U+0088 is Meta-Backspace): its
    // bytes are shown as codes instead.
    if (const std::size_t length = platform::utf8CharacterLength(bytes);
        length != 0 && !isC1Control(bytes.substr(0, length))) {
      return std::pair{codePointOf(bytes.substr(0, length)), length};
    }
    const bool mayGoOn =
        more && bytes.size() < longestUtf8Character &&
        (bytes.size() == 1 || isContinuation(static_cast<unsigned char>(bytes.back())));
    if (mayGoOn) {
      return std::nullopt;
    }
    return std::pair{standInFor(lead), std::size_t{1}};
  }

  std::wstring decode(std::string_view bytes) const {
    std::wstring characters;
    while (!bytes.empty()) {
      const auto [character, length] = *first(bytes, false);
      characters.push_back(character);
      bytes.remove_prefix(length);
    }
    return characters;
  }

  std::string encode(std::wstring_view characters) const {
    std::string bytes;
    for (const wchar_t character : characters) {
      if (const auto byte = byteOfStandIn(character)) {
        bytes.push_back(static_cast<char>(*byte));
      } else if (utf8_) {
        appendUtf8(bytes, character);
      } else {
        bytes.push_back(static_cast<char>(character));
      }
    }
    return bytes;
  }

 private:
  bool utf8_;
};

// The widest line a list of names fills where the terminal does not say its width.
constexpr int usualColumns = 80;
constexpr std::size_t namesApart = 2;

class EditLineEditor final : public LineEditor {
 public:
  EditLineEditor(platform::EditorTerminal terminal, TerminalEncoding encoding)
      : terminal_(terminal), encoding_(encoding), characters_(encoding) {}

  // Ending the editor would throw away what was typed ahead for the next question, so the
  // program keeps its editor to its end.
  ~EditLineEditor() override {
    if (editLine_ != nullptr) {
      el_end(editLine_);
    }
  }

  EditLineEditor(const EditLineEditor&) = delete;
  EditLineEditor& operator=(const EditLineEditor&) = delete;

  bool begin() {
    const platform::EditorLocale locale(encoding_);
    editLine_ = el_init_fd("migral", terminal_.keys, terminal_.drawing, terminal_.messages,
                           terminal_.keysDescriptor, terminal_.drawingDescriptor,
                           terminal_.messagesDescriptor);
    // Between lines the editor leaves the terminal in modes of its own: echo and output
    // processing on, whatever they were.
    platform::host().restoreTerminalModes();
    if (editLine_ == nullptr) {
      return false;
    }
    el_wset(editLine_, EL_CLIENTDATA, this);
    el_wset(editLine_, EL_EDITOR, L"emacs");
    // The letters from U+00A0 to U+00FF would be taken for Meta and a key where the system has
    // no locale to tell that they are letters.
    for (wchar_t letter = firstLatin1Letter; letter <= lastLatin1Letter; ++letter) {
      const std::array<wchar_t, 2> key = {letter, L'\0'};
      el_wset(editLine_, EL_BIND, key.data(), L"ed-insert", nullptr);
    }
    el_wset(editLine_, EL_GETCFN, &EditLineEditor::readKey);
    el_wset(editLine_, EL_PROMPT, &EditLineEditor::promptOf);
    el_wset(editLine_, EL_ADDFN, L"migral-complete", L"Complete the name of a file or folder",
            &EditLineEditor::completeOnKey);
    el_wset(editLine_, EL_BIND, L"^I", L"migral-complete", nullptr);
    return true;
  }

  std::string readLine(std::string_view prompt) override {
    prompt_ = characters_.decode(prompt);
    readFailure_.reset();
    int count = 0;
    const wchar_t* line = nullptr;
    {
      const platform::EditorLocale locale(encoding_);
      const platform::EditorSignals jobControl(terminal_);
      line = el_wgets(editLine_, &count);
    }
    // Drawn for the editor's modes (its Enter is LF, which they end as CR LF), so sent in them.
    sendDrawing();
    platform::host().restoreTerminalModes();
    if (readFailure_) {
      io::failIoFor(io::IoOperation::read, io::Channel::consoleInput, io::consoleName,
                    *readFailure_);
    }
    if (line == nullptr || count <= 0) {
      return {};
    }
    return characters_.encode(std::wstring_view(line, static_cast<std::size_t>(count)));
  }

 private:
  static EditLineEditor& of(EditLine* editLine) {
    void* editor = nullptr;
    el_wget(editLine, EL_CLIENTDATA, &editor);
    return *static_cast<EditLineEditor*>(editor);
  }

  static wchar_t* promptOf(EditLine* editLine) { return of(editLine).prompt_.data(); }

  // The keys come through the host, one byte a read, as the terminal gives them: a terminal
  // that does not block waits there as for every other read of the program.
  static int readKey(EditLine* editLine, wchar_t* key) {
    EditLineEditor& editor = of(editLine);
    editor.sendDrawing();
    while (true) {
      if (!editor.pendingKeys_.empty()) {
        if (const auto character =
                editor.characters_.first(editor.pendingKeys_, !editor.inputEnded_)) {
          *key = character->first;
          editor.pendingKeys_.erase(0, character->second);
          return 1;
        }
      }
      if (!editor.readByte() && editor.pendingKeys_.empty()) {
        *key = L'\0';
        return editor.readFailure_ ? -1 : 0;
      }
    }
  }

  // False at the end of the input or when the read fails.
  bool readByte() {
    if (inputEnded_) {
      return false;
    }
    for (platform::TerminalWait wait = platform::waitForKey(terminal_); wait.drawAgain();
         wait = platform::waitForKey(terminal_)) {
      drawAgain(wait);
    }
    char byte = '\0';
    platform::Host& host = platform::host();
    const platform::Transfer read =
        host.read(host.standardHandle(platform::StandardStream::input), std::span(&byte, 1));
    if (read.cause != platform::HostCause::none) {
      readFailure_ = read.error();
    }
    if (read.cause != platform::HostCause::none || read.bytes == 0) {
      inputEnded_ = true;
      return false;
    }
    pendingKeys_.push_back(byte);
    return true;
  }

  void sendDrawing() {
    const std::string_view drawn = platform::drawnBytes(terminal_);
    if (!drawn.empty()) {
      writeToStandardOutput(drawn);
    }
  }

  // The prompt and the line so far, the cursor where it was in it. Continued, the program finds
  // the cursor on a line of its own below what the shell wrote, and draws there; in a window of
  // a new size the line is drawn again where it stands, from its first row as far as the
  // terminal's rows of it can be told apart, the rows below it cleared.
  void drawAgain(platform::TerminalWait wait) {
    const int columnsBefore = terminalColumns();
    if (wait.resized) {
      el_resize(editLine_);
    }
    std::fputc('\r', terminal_.drawing);
    if (!wait.resumed) {
      const int rowsAbove =
          std::min(rowsAboveTheCursor(columnsBefore), rowsAboveTheCursor(terminalColumns()));
      for (int row = 0; row < rowsAbove; ++row) {
        el_wset(editLine_, EL_ECHOTC, L"-s", L"up", nullptr);
      }
      el_wset(editLine_, EL_ECHOTC, L"-s", L"cd", nullptr);
    }
    el_wset(editLine_, EL_REFRESH);
    sendDrawing();
  }

  int terminalColumns() const {
    int columns = 0;
    if (el_get(editLine_, EL_GETTC, "co", &columns, nullptr) != 0 || columns <= 0) {
      return usualColumns;
    }
    return columns;
  }

  // The rows of the prompt and the line above the cursor's, in a window of that many columns: a
  // terminal that wraps lines anew when its width changes holds them so, one that keeps its
  // rows as they were holds them as drawn. The fewer of the two never reaches above the prompt.
  int rowsAboveTheCursor(int columns) const {
    const LineInfoW* const line = el_wline(editLine_);
    const auto beforeCursor = static_cast<std::size_t>(line->cursor - line->buffer);
    return static_cast<int>((prompt_.size() + beforeCursor) / static_cast<std::size_t>(columns));
  }

  static unsigned char completeOnKey(EditLine* editLine, int /*key*/) {
    return of(editLine).complete();
  }

  unsigned char complete() {
    const LineInfoW* const line = el_wline(editLine_);
    const std::string typed = characters_.encode(
        std::wstring_view(line->buffer, static_cast<std::size_t>(line->cursor - line->buffer)));
    const NameCompletion completion = completeName(typed);
    if (!completion.candidates.empty()) {
      showCandidates(completion.candidates);
      return CC_REDISPLAY;
    }
    const std::wstring replaced = characters_.decode(
        std::string_view(typed).substr(typed.size() - completion.replacedLength));
    const std::wstring replacement = characters_.decode(completion.replacement);
    if (replacement.empty() || replacement == replaced) {
      return CC_REFRESH_BEEP;
    }
    el_wdeletestr(editLine_, static_cast<int>(replaced.size()));
    el_winsertstr(editLine_, replacement.c_str());
    return CC_REFRESH;
  }

  // Below the line, in columns, each name shown as a typed name is: no byte of it acts on the
  // terminal. The editor then draws the prompt and the line again under them.
  void showCandidates(const std::vector<std::string>& candidates) {
    std::vector<std::string> shown;
    std::size_t widest = 0;
    for (const std::string& candidate : candidates) {
      shown.push_back(platform::typedTextShown(candidate, encoding_));
      widest = std::max(widest, columnsOf(shown.back()));
    }
    const std::size_t width = widest + namesApart;
    const std::size_t perLine =
        std::max<std::size_t>(1, static_cast<std::size_t>(terminalColumns() - 1) / width);
    std::string list = "\n";
    for (std::size_t index = 0; index < shown.size(); ++index) {
      list += shown[index];
      const bool lineEnds = (index + 1) % perLine == 0 || index + 1 == shown.size();
      if (lineEnds) {
        list += '\n';
      } else {
        list.append(width - columnsOf(shown[index]), ' ');
      }
    }
    std::fwrite(list.data(), 1, list.size(), terminal_.drawing);
  }

  // The columns a shown name takes: one a character, as for the characters of file names.
  std::size_t columnsOf(std::string_view shown) const {
    if (encoding_ != TerminalEncoding::utf8) {
      return shown.size();
    }
    return static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), [](char byte) {
      return !isContinuation(static_cast<unsigned char>(byte));
    }));
  }

  platform::EditorTerminal terminal_;
  TerminalEncoding encoding_;
  Characters characters_;
  EditLine* editLine_ = nullptr;
  std::wstring prompt_;
  // Bytes read that make no whole character yet.
  std::string pendingKeys_;
  bool inputEnded_ = false;
  std::optional<platform::HostError> readFailure_;
};

}  // namespace

std::unique_ptr<LineEditor> LineEditor::start(TerminalEncoding encoding) {
  platform::Host& host = platform::host();
  const std::optional<platform::EditorTerminal> terminal =
      platform::openEditorTerminal(host.standardHandle(platform::StandardStream::input),
                                   host.standardHandle(platform::StandardStream::output));
  if (!terminal) {
    return nullptr;
  }
  host.keepTerminalModes(host.standardHandle(platform::StandardStream::input));
  auto editor = std::make_unique<EditLineEditor>(*terminal, encoding);
  if (!editor->begin()) {
    return nullptr;
  }
  return editor;
}

}  // namespace migral::console
