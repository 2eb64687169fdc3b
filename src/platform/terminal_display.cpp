#include "platform/terminal_display.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/name_spelling.hpp"

namespace migral::platform {

namespace {

using platform::TerminalEncoding;

constexpr char replacement = '?';
// The DOS screen shows the byte 00 as a blank, as code page 437 below has it: user files pad
// names with zero bytes as well as with blanks, and either shows as a blank on every terminal.
constexpr char dosZeroShown = ' ';

// Code page 437 as the DOS screen shows it: the character of each byte. The screen shows the
// control bytes as symbols too, and the byte 00 as a blank.
constexpr std::array<char16_t, 256> codePage437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20-27
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28-2F
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30-37
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38-3F
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40-47
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48-4F
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50-57
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58-5F
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60-67
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68-6F
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70-77
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78-7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// The forms of a UTF-8 character by its first byte: its length and the range its second byte
// must lie in, which rules out overlong forms, surrogates and code points past U+10FFFF. Every
// further byte lies in 80-BF.
struct Utf8Form {
  unsigned char firstLead;
  unsigned char lastLead;
  std::size_t length;
  unsigned char lowestSecond;
  unsigned char highestSecond;
};

constexpr std::array<Utf8Form, 9> utf8Forms = {{
    {0x00, 0x7F, 1, 0x00, 0x00},
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
}};

constexpr unsigned char lowestContinuation = 0x80;
constexpr unsigned char highestContinuation = 0xBF;

unsigned char byteOf(char character) {
  return static_cast<unsigned char>(character);
}

// C0 and DEL act on every terminal.
bool isControlBelowC1(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

bool isC1(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F;
}

// Whether the byte acts on a terminal of a single-byte encoding.
bool actsOn(unsigned char byte, TerminalEncoding encoding) {
  return isControlBelowC1(byte) || (encoding == TerminalEncoding::singleByteIso && isC1(byte));
}

// The byte 00 shows as what the text means by it: padding in a DOS text, a control in a typed one.
void appendSingleBytes(std::string& shown, std::string_view text, TerminalEncoding encoding,
                       char zeroShown) {
  for (const char character : text) {
    if (character == '\0') {
      shown.push_back(zeroShown);
    } else {
      shown.push_back(actsOn(byteOf(character), encoding) ? replacement : character);
    }
  }
}

// Code page 437 holds characters of the basic plane only: one to three bytes in UTF-8.
void appendUtf8(std::string& shown, char16_t character) {
  const auto bits = static_cast<unsigned>(character);
  if (bits < 0x80U) {
    shown.push_back(static_cast<char>(bits));
  } else if (bits < 0x800U) {
    shown.push_back(static_cast<char>(0xC0U | (bits >> 6U)));
    shown.push_back(static_cast<char>(0x80U | (bits & 0x3FU)));
  } else {
    shown.push_back(static_cast<char>(0xE0U | (bits >> 12U)));
    shown.push_back(static_cast<char>(0x80U | ((bits >> 6U) & 0x3FU)));
    shown.push_back(static_cast<char>(0x80U | (bits & 0x3FU)));
  }
}

// The controls among the characters of UTF-8: C0, DEL, and C1 (U+0080-U+009F, C2 80-C2 9F).
bool isUtf8Control(std::string_view character) {
  if (character.size() == 1) {
    return isControlBelowC1(byteOf(character.front()));
  }
  return character.size() == 2 && byteOf(character.front()) == 0xC2 && isC1(byteOf(character[1]));
}

void appendTypedUtf8(std::string& shown, std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8CharacterLength(text);
    const std::string_view character = text.substr(0, length == 0 ? 1 : length);
    if (length == 0 || isUtf8Control(character)) {
      shown.append(character.size(), replacement);
    } else {
      shown.append(character);
    }
    text.remove_prefix(character.size());
  }
}

#if defined(_WIN32)
// The characters for which the Command Prompt asks a name in quotes.
constexpr std::string_view commandPromptCharacters = " &()[]{}^=;!'+,`~";
#else
// A blank, a control character (a line end, a tab) or a shell character splits the word or
// means something of its own to the shell.
bool needsQuotes(char character) {
  return isControlBelowC1(byteOf(character)) || character == ' ' ||
         shellCharacters.find(character) != std::string_view::npos;
}
#endif

}  // namespace

std::size_t utf8CharacterLength(std::string_view text) {
  const unsigned char lead = byteOf(text.front());
  for (const Utf8Form& form : utf8Forms) {
    if (lead < form.firstLead || lead > form.lastLead) {
      continue;
    }
    if (text.size() < form.length) {
      return 0;
    }
    for (std::size_t at = 1; at < form.length; ++at) {
      const unsigned char lowest = at == 1 ? form.lowestSecond : lowestContinuation;
      const unsigned char highest = at == 1 ? form.highestSecond : highestContinuation;
      if (byteOf(text[at]) < lowest || byteOf(text[at]) > highest) {
        return 0;
      }
    }
    return form.length;
  }
  return 0;
}

void appendDosText(std::string& shown, std::string_view text, TerminalEncoding encoding) {
  if (encoding != TerminalEncoding::utf8) {
    appendSingleBytes(shown, text, encoding, dosZeroShown);
    return;
  }
  appendCodePage437(shown, text);
}

void appendCodePage437(std::string& utf8, std::string_view text) {
  for (const char character : text) {
    appendUtf8(utf8, codePage437[byteOf(character)]);
  }
}

void appendTypedText(std::string& shown, std::string_view text, TerminalEncoding encoding) {
  if (encoding != TerminalEncoding::utf8) {
    appendSingleBytes(shown, text, encoding, replacement);
    return;
  }
  appendTypedUtf8(shown, text);
}

std::string typedTextShown(std::string_view text, TerminalEncoding encoding) {
  std::string shown;
  shown.reserve(text.size());
  appendTypedText(shown, text, encoding);
  return shown;
}

std::string singleQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char character : text) {
    quoted += character == '\'' ? std::string_view("'\\''") : std::string_view(&character, 1);
  }
  quoted += '\'';
  return quoted;
}

#if defined(_WIN32)
std::string pastableName(std::string_view name) {
  if (name.find_first_of(commandPromptCharacters) == std::string_view::npos) {
    return std::string(name);
  }
  std::string quoted(1, '"');
  quoted += name;
  quoted += '"';
  return quoted;
}
#else
// A name the host cannot be given (a zero byte) is no name on the disk; it keeps its letters.
std::string pastableName(std::string_view name) {
  const HostName onTheDisk = host().resolveName(name);
  std::string spelt = onTheDisk.reachable ? onTheDisk.path : std::string(name);
  std::replace(spelt.begin(), spelt.end(), '\\', '/');
  if (std::none_of(spelt.begin(), spelt.end(), needsQuotes)) {
    return spelt;
  }
  return singleQuoted(spelt);
}
#endif

}  // namespace migral::platform
