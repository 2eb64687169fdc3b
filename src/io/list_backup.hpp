#pragma once

// The backup of a list that is there, made before its first record is overwritten: a copy beside
// it, named as GNU cp and mv name their backups (USERLIST.BBS~, USERLIST.BBS.~1~), made under a
// name of its own, put on the medium and only then given the backup's name, so that a backup is
// whole or not there. The list itself is never renamed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/record_file.hpp"
#include "platform/host.hpp"

namespace migral::io {

// How backups are named, in the words of GNU's --backup=CONTROL.
enum class BackupControl : std::uint8_t {
  none,      // no backup
  numbered,  // NAME.~N~, N one more than the highest there
  existing,  // numbered where a numbered backup of the list is there, else simple
  simple,    // NAME and the suffix, replacing the backup of that name
};

// The suffix of a simple backup where none is given, and in place of one that is empty or names
// a folder (holds "/" or "\").
inline constexpr std::string_view defaultBackupSuffix = "~";

struct BackupRequest {
  BackupControl control = BackupControl::none;
  std::string suffix{defaultBackupSuffix};
};

// The control a CONTROL word names: the word, or an abbreviation that only words of one control
// begin with ("nu" for numbered; "n" begins none, nil, never and numbered alike). Nothing for
// any other word.
std::optional<BackupControl> backupControlNamed(std::string_view word);

// The suffix of a simple backup as given, or the default where it cannot be one.
std::string backupSuffix(std::string_view given);

// What the list's name and, for the host, its path become for its backup ("~", ".~3~"): by the
// control and the entries of the list's folder, which tell the numbers there. For none, nothing.
std::optional<std::string> backupTail(std::string_view listName, const BackupRequest& request,
                                      std::span<const platform::FolderEntry> folderEntries);

// Copies the list beside it before its first record is written, where the request asks for a
// backup and the list holds at least one byte and will be written: after its lock and before the
// room for its records is reserved, from the list's own open file, never by its name again. The
// room free on the medium must take the copy beside the room the records still need; a clone
// takes none of its own, but shares the list's blocks, so the records written over them need room
// of their own. Where the copy cannot be made, no file of it is left and the program ends before
// any record, the list as it was, with the report that opening or writing a list of the backup's
// name would give. Gives the backup's name as the list's is shown, once it is made.
std::optional<std::string> backUpList(RecordFile& list, const BackupRequest& request,
                                      std::int32_t records);

// The same, for a dry run: every failure the backup would meet before its first byte is met
// (its name that cannot be created, a list that cannot be read, too little room, the copy
// counted whole), and nothing is made. Gives the name the backup would have.
std::optional<std::string> rehearseBackUpList(RecordFile& list, const BackupRequest& request,
                                              std::int32_t records);

}  // namespace migral::io
