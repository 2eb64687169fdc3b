#pragma once

// Integers in the user files are little-endian whatever the host's byte order, so they are put
// together and taken apart byte by byte. The offset is a template argument so that a field that
// would reach past the end of its record does not compile.

#include <array>
#include <concepts>
#include <cstddef>

namespace migral::conversion {

template <std::unsigned_integral Value, std::size_t offset, std::size_t size>
constexpr Value loadLittleEndian(const std::array<char, size>& bytes) {
  static_assert(offset + sizeof(Value) <= size, "the field lies outside the record");
  Value value = 0;
  for (std::size_t index = sizeof(Value); index-- > 0;) {
    const auto byte = static_cast<Value>(static_cast<unsigned char>(bytes[offset + index]));
    value = static_cast<Value>(value << 8U | byte);
  }
  return value;
}

template <std::size_t offset, std::unsigned_integral Value, std::size_t size>
constexpr void storeLittleEndian(std::array<char, size>& bytes, Value value) {
  static_assert(offset + sizeof(Value) <= size, "the field lies outside the record");
  for (std::size_t index = 0; index < sizeof(Value); ++index) {
    bytes[offset + index] = static_cast<char>(static_cast<unsigned char>(value >> (8U * index)));
  }
}

}  // namespace migral::conversion
