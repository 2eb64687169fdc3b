#pragma once

// Text fields: a fixed number of single-byte characters padded on the right with blanks, with
// no terminator. Only the blank (0x20) counts as padding; a zero byte is text like any other.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/name_origin.hpp"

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
  // The whole text, padded with blanks when it is shorter than the width; a name in it came from
  // the origin.
  static TextField atLeast(std::size_t width, std::string_view text,
                           platform::NameOrigin origin = platform::NameOrigin::redirected);

  std::size_t width() const { return characters_.size(); }
  std::string_view text() const { return characters_; }
  std::size_t trimmedLength() const { return io::trimmedLength(characters_); }
  std::string_view trimmed() const { return text().substr(0, trimmedLength()); }
  // Where a name the field holds came from, which decides how a host spells it; the program
  // shows and compares the bytes alike, whatever their origin.
  platform::NameOrigin origin() const { return origin_; }

  // Puts the text in, padded with blanks or cut at the field's width.
  void assign(std::string_view text);

 private:
  std::string characters_;
  platform::NameOrigin origin_ = platform::NameOrigin::redirected;
};

}  // namespace migral::io
