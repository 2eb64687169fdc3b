#pragma once

// Symbolic links in folders that others may write. Whoever may write the folder of a list or a
// user file may put a link in place of the file, or of a letter-case variant of its name, and
// make the program write into, or copy out of, a file it was never given. So the last part of a
// name is followed only through links that belong to the user who runs the program or to root;
// at a link of anybody else the way ends, and the open is refused before anything is opened.
//
// Each link is looked at in a folder held open for the purpose: its owner, its target, and its
// owner and identity once more, so that a link put in its place meanwhile is never the one
// followed; and the file at the end is opened without following a link, so that a link put in
// its place after the look is looked at in turn instead of followed.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace migral::platform::posix_links {

// Where the last part of a name leads, and what was opened there.
struct NameEnd {
  int descriptor = -1;  // what was opened, when an open was asked for and made
  int error = 0;        // the system's error number where the way or the open failed
  // The way ended at a link of this user, which is not followed.
  std::optional<std::uint32_t> otherUsersLink;
  // The open was not made: what is there may not be opened (refusedUnopened gave true).
  bool refusedUnopened = false;
  // What the way ended at, itself and not what it leads to, as it was looked at.
  struct stat status {};
  bool found() const { return error == 0 && !otherUsersLink; }
};

// Follows the path's last part through the links that may be followed, as stat would, and tells
// what is at the end; nothing is opened.
NameEnd lookAtTheEnd(const std::string& path);

// Follows the path's last part as lookAtTheEnd does, then opens what is at the end as open(2)
// would with the flags, unless refusedUnopened(status) says it must not be opened at all.
NameEnd openTheEnd(const std::string& path, int flags,
                   bool (*refusedUnopened)(const struct stat& status));

}  // namespace migral::platform::posix_links
