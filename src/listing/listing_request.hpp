#pragma once

// What a listing of a user file is asked to show, as the command line names it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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
  // The columns that --columns names, as their places among the file's columns, in the order
  // named. None: every column, but for a table at a terminal, which shows those that fit.
  std::optional<std::vector<std::size_t>> columns;
  // A table at a terminal goes through a pager when it is taller than the window, but for
  // --no-pager.
  bool pager = true;
};

}  // namespace migral::listing
