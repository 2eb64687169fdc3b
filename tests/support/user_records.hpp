#pragma once

// Test data for the two user files, built from their record layouts by the tests' own byte
// writes, so that a fault in the program's layouts cannot hide in its own test data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace migral::testing {

// The used fields of one OPUS slot. Text shorter than its field is padded with blanks; every
// byte the conversion does not use, in the record and after it, holds unusedFill.
struct OpusUser {
  std::string userName{};   // 36
  std::string copyText1{};  // 36
  std::string copyText2{};  // 16
  std::string copyText3{};  // 16
  std::uint16_t copyWord1 = 0;
  std::uint8_t levelCode = 0;
  std::uint16_t flagWord = 0;
  std::uint16_t copyWord2 = 0;
  std::uint32_t copyLong1 = 0;
  std::uint32_t copyLong2 = 0;
  std::uint8_t copyByte = 0;
  std::uint16_t copyWord3 = 0;
  char unusedFill = '\0';
};

// The slot's bytes, cut to length when a test needs a short last slot.
std::string opusSlot(const OpusUser& user, std::size_t length = 1024);

// The fields of one SIMPLEX record; text shorter than its field is padded with blanks, and the
// fields without a member are zero.
struct SimplexUser {
  std::string userName{};   // 41
  std::string copyText2{};  // 16
  std::string copyText1{};  // 31
  std::string blankText{};  // 15
  std::string copyText3{};  // 15
  std::uint8_t level = 0;
  std::uint8_t copyByte = 0;
  std::uint16_t copyWord3 = 0;
  std::uint16_t flags = 0;
  std::uint16_t copyWord1 = 0;
  std::uint16_t copyWord2 = 0;
  std::uint32_t copyLong1 = 0;
  std::uint32_t copyLong2 = 0;
};

// The record's 152 bytes.
std::string simplexRecord(const SimplexUser& user);

// A whole OPUS user file, one full slot a user.
std::string opusFile(const std::vector<OpusUser>& users);

// The SIMPLEX list that the conversion of these OPUS users has to give.
std::string simplexFile(const std::vector<OpusUser>& users);

// Users named by the prefix and their number from 1, each with a level code and flags of its own.
std::vector<OpusUser> numberedUsers(int count, std::string_view prefix = "USER ");

// The SIMPLEX user that the conversion of this OPUS user has to give.
SimplexUser convertedUser(const OpusUser& user);

// The SIMPLEX level of an OPUS level code, from the table of code ranges.
std::uint8_t convertedLevel(std::uint8_t code);
// The SIMPLEX flags of an OPUS flag word, bit by bit.
std::uint16_t convertedFlags(std::uint16_t flagWord);

}  // namespace migral::testing
