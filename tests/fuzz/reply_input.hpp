#pragma once

// The reply fuzzer's input: its first byte says how standard input behaves, the rest are the
// bytes standard input gives, in pieces, each preceded by its length (0 to 255). Every system
// read takes at most one piece, so the input chooses where the reads cut the lines.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace migral::fuzzing {

// The bits of the first byte.
inline constexpr std::uint8_t inputIsDevice = 0x01;
inline constexpr std::uint8_t outputIsDevice = 0x02;
// Once every piece is read, reads fail instead of giving 0 bytes.
inline constexpr std::uint8_t readFailsAtEnd = 0x04;
// Standard input is a file that seeks: bytes the reader steps back over are read again. A device
// never seeks, whatever this bit says.
inline constexpr std::uint8_t inputSeeks = 0x08;

struct ReplyInput {
  std::uint8_t mode = 0;
  std::vector<std::string> pieces;
};

// A last piece shorter than its length takes the bytes that are there.
inline ReplyInput decodeReplyInput(std::span<const std::uint8_t> bytes) {
  ReplyInput input;
  if (bytes.empty()) {
    return input;
  }
  input.mode = bytes.front();
  for (std::size_t at = 1; at < bytes.size();) {
    const std::size_t length = bytes[at++];
    std::string& piece = input.pieces.emplace_back();
    for (; piece.size() < length && at < bytes.size(); ++at) {
      piece.push_back(static_cast<char>(bytes[at]));
    }
  }
  return input;
}

// Pieces longer than 255 bytes are cut into several.
inline std::string encodeReplyInput(std::uint8_t mode, const std::vector<std::string>& pieces) {
  constexpr std::size_t longestPiece = 255;
  std::string bytes(1, static_cast<char>(mode));
  for (const std::string& piece : pieces) {
    std::size_t at = 0;
    do {
      const std::size_t length = std::min(longestPiece, piece.size() - at);
      bytes.push_back(static_cast<char>(length));
      bytes.append(piece, at, length);
      at += length;
    } while (at < piece.size());
  }
  return bytes;
}

}  // namespace migral::fuzzing
