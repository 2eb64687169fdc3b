#pragma once

// A read-only view of a user file: every record of it, in record order, empty slots included, as
// a table, CSV or JSON Lines on standard output. Nothing is written or created, nothing is asked,
// and the file is opened for reading only.

#include "listing/listing_request.hpp"

namespace migral::listing {

// Returns once every record is shown; every failure ends the program with its report.
void showUsers(const ListingRequest& request);

}  // namespace migral::listing
