#include "platform/terminal_display.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.hpp"

namespace migral::platform {
namespace {

using namespace std::string_literals;
using platform::TerminalEncoding;

std::string dosShown(std::string_view text, TerminalEncoding encoding) {
  std::string shown;
  appendDosText(shown, text, encoding);
  return shown;
}

// The characters of code page 437 written down apart from the program's table, from the DOS
// screen's character set.
TEST(DosText, ShowsEveryByteAsItsCodePage437CharacterInUtf8) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"JOHN DOE", "JOHN DOE"},
      {"\x8fSA", "ÅSA"},
      {"M\x81LLER", "MüLLER"},
      {"\x1b[2J", "←[2J"},
      {"\x07\x08\x09\x0a\x0d", "•◘○◙♪"},
      {"\x01\x02\x1a\x1f\x7f", "☺☻→▼⌂"},
      {"\0"s, " "},
      {"\x80\x9b\x9f\xa0\xe1", "Ç¢ƒáß"},
      {"\xb0\xc9\xcd\xbb\xdb", "░╔═╗█"},
      {"\xe0\xe3\xf1\xfb\xfe\xff", "απ±√■\u00a0"},
  };
  for (const Case& text : cases) {
    EXPECT_EQ(dosShown(text.bytes, TerminalEncoding::utf8), text.shown) << text.shown;
  }
}

// The whole of code page 437 as the DOS screen shows it, sixteen bytes a row, written out here
// apart from the program's table: the screen's symbols for the control bytes 01-1F and 7F, the
// zero byte as a blank, and the code page's letters, lines and signs for 80-FF.
const std::array<std::string_view, 16> screenOfCodePage437 = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",       // 00-0F
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",       // 10-1F
    " !\"#$%&'()*+,-./",      // 20-2F
    "0123456789:;<=>?",       // 30-3F
    "@ABCDEFGHIJKLMNO",       // 40-4F
    "PQRSTUVWXYZ[\\]^_",      // 50-5F
    "`abcdefghijklmno",       // 60-6F
    "pqrstuvwxyz{|}~⌂",       // 70-7F
    "ÇüéâäàåçêëèïîìÄÅ",       // 80-8F
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       // 90-9F
    "áíóúñÑªº¿⌐¬½¼¡«»",       // A0-AF
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",       // B0-BF
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       // C0-CF
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",       // D0-DF
    "αßΓπΣσ\u00b5τΦΘΩδ∞φε∩",  // E0-EF, E6 the micro sign
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",  // F0-FF, FF the no-break space
};

// The UTF-8 characters of a row, one a byte.
std::vector<std::string> charactersOf(std::string_view row) {
  std::vector<std::string> characters;
  for (const char byte : row) {
    if ((static_cast<unsigned char>(byte) & 0xC0U) != 0x80U) {
      characters.emplace_back();
    }
    characters.back().push_back(byte);
  }
  return characters;
}

TEST(DosText, GivesEachOfTheTwoHundredFiftySixBytesItsCharacterOfCodePage437) {
  std::set<std::string> distinct;
  for (std::size_t row = 0; row < screenOfCodePage437.size(); ++row) {
    const std::vector<std::string> expected = charactersOf(screenOfCodePage437.at(row));
    ASSERT_EQ(expected.size(), 16U) << "row " << row;
    for (std::size_t column = 0; column < expected.size(); ++column) {
      const std::string byte(1, static_cast<char>(row * 16 + column));
      std::string toAFile;
      appendCodePage437(toAFile, byte);
      EXPECT_EQ(toAFile, expected[column]) << "byte " << row * 16 + column;
      EXPECT_EQ(dosShown(byte, TerminalEncoding::utf8), expected[column])
          << "byte " << row * 16 + column << " on a terminal";
      distinct.insert(toAFile);
    }
  }
  // Only the zero byte and the blank show alike.
  EXPECT_EQ(distinct.size(), 255U);
}

// One visible character for each byte, whatever the byte: the level column stays in place.
TEST(DosText, GivesEachOfTheTwoHundredFiftySixBytesOneCharacterOfItsOwn) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) {
    everyByte.push_back(static_cast<char>(byte));
  }
  const std::string shown = dosShown(everyByte, TerminalEncoding::utf8);
  std::size_t characters = 0;
  for (const char byte : shown) {
    const auto value = static_cast<unsigned char>(byte);
    characters += (value & 0xC0U) != 0x80U ? 1 : 0;
    EXPECT_TRUE(value >= 0x20 && value != 0x7F) << "a control byte in " << shown;
  }
  EXPECT_EQ(characters, 256u);
  EXPECT_EQ(shown.find("\xc2\x80"), std::string::npos);
}

TEST(DosText, ShowsTheBytesThatActOnASingleByteTerminalAsQuestionMarksButZeroAsABlank) {
  const std::string name = "\x1b]0;x\x07 \x8f\x9b\x85 \xc9\xe1\xff \x7f\0"s;
  EXPECT_EQ(dosShown(name, TerminalEncoding::singleByteIso), "?]0;x? ??? \xc9\xe1\xff ? ");
  // The bytes 80-9F are letters of a DOS code page: on its console they show as on the DOS
  // screen.
  EXPECT_EQ(dosShown(name, TerminalEncoding::singleByteDos), "?]0;x? \x8f\x9b\x85 \xc9\xe1\xff ? ");
}

// Names padded with zero bytes read as names padded with blanks, as on the DOS screen, in
// every encoding; a typed zero byte is no padding, and stays a control.
TEST(DosText, ShowsAZeroPaddedNameAsABlankPaddedOneOnEveryTerminal) {
  const std::string name = "SAM SYSOP\0\0\0"s;
  for (const TerminalEncoding encoding :
       {TerminalEncoding::utf8, TerminalEncoding::singleByteIso, TerminalEncoding::singleByteDos}) {
    EXPECT_EQ(dosShown(name, encoding), "SAM SYSOP   ") << static_cast<int>(encoding);
    EXPECT_EQ(typedTextShown(name, encoding), "SAM SYSOP???") << static_cast<int>(encoding);
  }
}

struct TypedCase {
  const char* label;
  std::string typed;
  std::string shown;
};

void PrintTo(const TypedCase& typed, std::ostream* stream) {
  *stream << typed.label;
}

class TypedTextInUtf8 : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedTextInUtf8, ShowsEveryCharacterAsTypedButControlsAndBytesOfNoCharacter) {
  EXPECT_EQ(typedTextShown(GetParam().typed, TerminalEncoding::utf8), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, TypedTextInUtf8,
    ::testing::Values(TypedCase{"Ascii", "C:\\OPUS\\USER.DAT", "C:\\OPUS\\USER.DAT"},
                      TypedCase{"TwoByteLetters", "Müller", "Müller"},
                      TypedCase{"ThreeAndFourBytes", "€ 😀", "€ 😀"},
                      TypedCase{"ArrowKey", "AB\x1b[DC", "AB?[DC"},
                      TypedCase{"C0AndDelete", "\t\r\x7f\0"s, "????"},
                      // U+0085 and U+009B, the C1 controls NEL and CSI: a ? for each byte.
                      TypedCase{"C1Controls", "a\xc2\x85z\xc2\x9b", "a??z??"},
                      TypedCase{"LastCharacterBeforeC1Range", "\xc2\xa0", "\xc2\xa0"},
                      TypedCase{"StrayContinuationBytes",
                                "\x80\xbf"
                                "A",
                                "??A"},
                      TypedCase{"OverlongForms", "\xc0\xaf\xe0\x80\xaf", "?????"},
                      TypedCase{"Surrogate", "\xed\xa0\x80", "???"},
                      TypedCase{"PastTheLastCodePoint", "\xf4\x90\x80\x80\xf5", "?????"},
                      TypedCase{"CutShortAtTheEnd", "A\xe2\x82", "A??"},
                      TypedCase{"CutShortByAControl", "\xe2\x1b[", "??["},
                      TypedCase{"LatinOneByte", "M\xfcller", "M?ller"}),
    [](const auto& tested) { return std::string(tested.param.label); });

TEST(TypedText, OnASingleByteTerminalShowsOnlyTheBytesThatActAsQuestionMarks) {
  const std::string typed = "\x1b[D M\xfcller \x9b\x85 \xc3\xbc\x7f";
  EXPECT_EQ(typedTextShown(typed, TerminalEncoding::singleByteIso), "?[D M\xfcller ?? \xc3\xbc?");
  EXPECT_EQ(typedTextShown(typed, TerminalEncoding::singleByteDos),
            "?[D M\xfcller \x9b\x85 \xc3\xbc?");
}

TEST(TypedText, KeepsOneCharacterForEveryByteItReplaces) {
  for (const TerminalEncoding encoding :
       {TerminalEncoding::utf8, TerminalEncoding::singleByteIso, TerminalEncoding::singleByteDos}) {
    const std::string typed = "\x1b\x01\xc2\x9b\xff";
    EXPECT_EQ(typedTextShown(typed, encoding).size(), typed.size());
  }
}

namespace fs = std::filesystem;

// Names in the current folder of the test, as the program finds them from there.
class PastableName : public ::testing::Test {
 protected:
  PastableName() : previous(fs::current_path()) { fs::current_path(dir.path()); }
  ~PastableName() override { fs::current_path(previous); }

  testing::TempDir dir;
  fs::path previous;
};

TEST_F(PastableName, IsSpeltAsOnTheDiskWithSlashesAndQuotedOnlyWhereAShellWouldSplitOrActOnIt) {
  fs::create_directories(dir / "Simplex");
  testing::writeFile(dir / "Simplex/UserList.BBS", "");
  struct Case {
    std::string_view name;
    std::string_view pasted;
  };
  const Case cases[] = {
      {"simplex\\USERLIST.BBS", "Simplex/UserList.BBS"},
      {"SIMPLEX/nolist.bbs", "Simplex/nolist.bbs"},
      {"nodir\\USERLIST.BBS", "nodir/USERLIST.BBS"},
      {"C:\\OPUS\\USER.DAT", "C:/OPUS/USER.DAT"},
      {"M\xc3\xbcller-1,2=3+4%5@6^7.DAT", "M\xc3\xbcller-1,2=3+4%5@6^7.DAT"},
      {"my bbs\\USER.DAT", "'my bbs/USER.DAT'"},
      {"it's", "'it'\\''s'"},
      {"a\tb", "'a\tb'"},
      {"~/USER.DAT", "'~/USER.DAT'"},
  };
  for (const Case& name : cases) {
    EXPECT_EQ(pastableName(name.name), name.pasted) << name.name;
  }
}

// Pasted into a shell, each name is one word that names the file.
TEST_F(PastableName, NamesTheFileAsOneWordInAShell) {
  const std::vector<std::string> names = {
      "my bbs", "it's", "say \"hi\"", "a$HOME", "a;b", "a&b", "a|b",   "(x)",  "[ab]",
      "*",      "a?",   "~x",         "#x",     "!x",  "`x`", "{a,b}", "a<b>", "a\tb",
  };
  for (const std::string& name : names) {
    testing::writeFile(dir / name, "the file " + name);
    const std::string command = "cat -- " + pastableName(name) + " 2>&1";
    std::string shown;
    if (FILE* const shell = popen(command.c_str(), "r"); shell != nullptr) {
      char buffer[256];
      for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) {
        shown.append(buffer, got);
      }
      pclose(shell);
    }
    EXPECT_EQ(shown, "the file " + name) << command;
  }
}

}  // namespace
}  // namespace migral::platform
