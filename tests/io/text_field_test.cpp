/*
 * Checks text fields padded with blanks: where the text ends, how a field fits its width, and when
 * it grows instead.
 */
#include "io/text_field.hpp"

#include <gtest/gtest.h>

#include <string>

namespace migral::io {
namespace {

using namespace std::string_literals;

TEST(TrimmedLength, CountsUpToTheLastCharacterThatIsNotABlank) {
  EXPECT_EQ(trimmedLength(""), 0u);
  EXPECT_EQ(trimmedLength("    "), 0u);
  // Blanks before and inside the text count: C is the seventh character, and only the three after
  // it drop off.
  EXPECT_EQ(trimmedLength("  AB  C   "), 7u);
  // Only 0x20 is padding: a tab or a zero byte at the end is text.
  EXPECT_EQ(trimmedLength("AB\t "), 3u);
  // Without the s suffix, the literal would end at its zero byte when converted to a string.
  EXPECT_EQ(trimmedLength("AB\0  "s), 3u);
}

struct FitCase {
  std::size_t width;
  std::string text;
  std::string expected;
};

TEST(TextField, PadsShorterTextAndCutsLongerText) {
  const FitCase cases[] = {
      {5, "", "     "},        {5, "AB", "AB   "},         {5, "ABCDE", "ABCDE"},
      {5, "ABCDEFG", "ABCDE"}, {4, "\0\0\0"s, "\0\0\0 "s}, {3, " A", " A "},
  };
  for (const auto& fit : cases) {
    EXPECT_EQ(TextField(fit.width, fit.text).text(), fit.expected) << fit.text;
  }
}

TEST(TextField, AtLeastKeepsALongerTextWhole) {
  EXPECT_EQ(TextField::atLeast(4, "AB").text(), "AB  ");
  EXPECT_EQ(TextField::atLeast(4, "ABCDEF").text(), "ABCDEF");
  // Seven characters exceed the width of 4, so none is cut; trimmed() leaves out the last blank.
  EXPECT_EQ(TextField::atLeast(4, "ABCDEF ").trimmed(), "ABCDEF");
}

}  // namespace
}  // namespace migral::io
