#pragma once

// A read-only view of a user file: every record of it, in record order, empty slots included, as
// a table, CSV or JSON Lines on standard output. Nothing is written or created, nothing is asked,
// and the file is opened for reading only.

#include <cstdint>

#include "listing/listing_request.hpp"

namespace migral::listing {

// Returns once every record is shown; every failure ends the program with its report.
void showUsers(const ListingRequest& request);

// As showUsers, from the record of the number on, as if the file held nothing before it: the
// records that the last record numbers name lie terabytes into a file, where a test's host
// stands in for one.
void showUsersFrom(const ListingRequest& request, std::int32_t firstRecord);

}  // namespace migral::listing
