#pragma once

// What a listing of a user file is asked to show, as the command line names it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace migral::listing {

// The two user files the program knows, each with its own record layout.
enum class UserFile : std::uint8_t { opus, simplex };

enum class ListingFormat : std::uint8_t { table, csv, jsonLines };

struct ListingRequest {
  UserFile file = UserFile::opus;
  // Named as a reply names a file: the blanks around it do not count.
  std::string_view fileName;
  // None: a table for a person at a terminal, CSV for a file or a pipe.
  std::optional<ListingFormat> format;
};

}  // namespace migral::listing
