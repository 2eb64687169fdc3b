#pragma once

// Text fields: a fixed number of single-byte characters padded on the right with blanks, with
// no terminator. Only the blank (0x20) counts as padding; a zero byte is text like any other.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace migral::io {

inline constexpr char blank = ' ';

// The count of characters up to the last one that is not a blank; 0 when all are blanks.
std::size_t trimmedLength(std::string_view text);

// Fills the destination with the text, cut at its width, and blanks after it.
void fitText(std::span<char> destination, std::string_view text);

class TextField {
 public:
  // A field of the given width holding only blanks.
  explicit TextField(std::size_t width);
  // A field of the given width holding the text, padded with blanks or cut.
  TextField(std::size_t width, std::string_view text);
  // The whole text, padded with blanks when it is shorter than the width.
  static TextField atLeast(std::size_t width, std::string_view text);

  std::size_t width() const { return characters_.size(); }
  std::string_view text() const { return characters_; }
  std::size_t trimmedLength() const { return io::trimmedLength(characters_); }
  std::string_view trimmed() const { return text().substr(0, trimmedLength()); }

  // Puts the text in, padded with blanks or cut at the field's width.
  void assign(std::string_view text);

 private:
  std::string characters_;
};

}  // namespace migral::io
