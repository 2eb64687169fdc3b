#pragma once

// The closing line of a conversion for a person at the terminal: how many users went into which
// list, and whether the list is new or still holds records from before, which a shorter source
// leaves behind the new ones. A dry run ends with the same line in the words of what a run would
// do, on any standard output.

#include <cstdint>
#include <string>

namespace migral::conversion {

// What the list was at its open, and what the run wrote to it.
struct ListAtTheEnd {
  std::int32_t usersConverted = 0;  // records 1 to this number are this run's
  bool created = false;             // the run created the list
  std::int64_t lengthBefore = 0;    // its length in bytes at the open
  std::int32_t recordLength = 0;
  // Its file system offers no flush, so that it could not confirm that the records are on the
  // medium.
  bool onTheMediumUnconfirmed = false;
};

// The line's text around the list's name, which goes between them as a typed name is shown;
// where the line names a backup too, its name goes between afterName and afterBackupName.
struct RunSummary {
  std::string beforeName;
  std::string afterName;
  std::string afterBackupName{};
};

RunSummary runSummary(const ListAtTheEnd& list);

// What a run would do, with the users a dry run counted and the list as it is (created: there is
// none yet), and whether it would copy the list to a backup first.
RunSummary dryRunSummary(const ListAtTheEnd& list, bool backedUp);

}  // namespace migral::conversion
