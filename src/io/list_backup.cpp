#include "io/list_backup.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "io/failure_map.hpp"
#include "platform/letter_case.hpp"

namespace migral::io {

namespace {

using platform::HostCause;
using platform::HostError;
using platform::HostName;

struct ControlWord {
  std::string_view word;
  BackupControl control;
};

// The words of GNU's --backup and VERSION_CONTROL, each with its older spelling.
constexpr std::array<ControlWord, 8> controlWords = {{
    {"none", BackupControl::none},
    {"off", BackupControl::none},
    {"numbered", BackupControl::numbered},
    {"t", BackupControl::numbered},
    {"existing", BackupControl::existing},
    {"nil", BackupControl::existing},
    {"simple", BackupControl::simple},
    {"never", BackupControl::simple},
}};

// A numbered backup is the list's name, ".~", a number without leading zeros, and "~".
constexpr std::string_view numberStart = ".~";
constexpr std::string_view numberEnd = "~";

// The copy is made under the backup's name with this after it, or with a digit after that where
// a file of that name is left from a run that was stopped.
constexpr std::string_view partialTail = ".partial";
constexpr int partialNames = 10;

// The folder a name is in, as the program names it, and the name's last part. The folder keeps
// its separator: without it a root ("C:\", "/") would name a drive's current folder, or the
// current folder.
std::size_t lastSeparator(std::string_view name) {
  return name.find_last_of("\\/");
}

std::string_view folderPart(std::string_view name) {
  const std::size_t separator = lastSeparator(name);
  return separator == std::string_view::npos ? std::string_view{} : name.substr(0, separator + 1);
}

std::string_view lastPart(std::string_view name) {
  const std::size_t separator = lastSeparator(name);
  return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// The number of a numbered backup of the list of that last part, 0 for any other entry.
std::uint64_t backupNumber(std::string_view entry, std::string_view listPart) {
  if (entry.size() <= listPart.size() + numberStart.size() + numberEnd.size() ||
      !platform::sameIgnoringCase(entry.substr(0, listPart.size()), listPart)) {
    return 0;
  }
  std::string_view rest = entry.substr(listPart.size());
  if (!rest.starts_with(numberStart) || !rest.ends_with(numberEnd)) {
    return 0;
  }
  rest = rest.substr(numberStart.size(), rest.size() - numberStart.size() - numberEnd.size());
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  const bool wholeNumber = error == std::errc{} && end == rest.data() + rest.size();
  return wholeNumber && rest.front() != '0' ? number : 0;
}

std::uint64_t highestBackupNumber(std::string_view listName,
                                  std::span<const platform::FolderEntry> entries) {
  std::uint64_t highest = 0;
  for (const platform::FolderEntry& entry : entries) {
    highest = std::max(highest, backupNumber(entry.name, lastPart(listName)));
  }
  return highest;
}

// The backup of the list, named for the host and for the report, and the name its copy is made
// under first.
struct BackupNames {
  HostName backup;
  std::string shown;
};

std::optional<BackupNames> backupNamesOf(const RecordFile& list, const BackupRequest& request) {
  // Only the numbers of backups there decide a name; a simple backup's is its suffix alone.
  std::vector<platform::FolderEntry> entries;
  if (request.control == BackupControl::numbered || request.control == BackupControl::existing) {
    entries = platform::host().listFolder(folderPart(list.name), list.origin);
  }
  const std::optional<std::string> tail = backupTail(list.name, request, entries);
  if (!tail) {
    return std::nullopt;
  }
  HostName backup = list.hostName;
  backup.path += *tail;
  backup.present = false;
  backup.folder = false;
  return BackupNames{.backup = backup, .shown = list.name + *tail};
}

HostName partialName(const HostName& backup, int attempt) {
  HostName partial = backup;
  partial.path += partialTail;
  if (attempt > 0) {
    partial.path += std::to_string(attempt);
  }
  return partial;
}

// The first name of the copy that the attempt takes, the next one tried where a file of that name
// is there; where an attempt fails for another cause, or every name is taken, the program ends as
// the open of a list of the backup's name would.
template <typename Attempt>
HostName partialNameTaken(const BackupNames& names, Attempt attempt) {
  for (int tried = 0;; ++tried) {
    HostName partial = partialName(names.backup, tried);
    const HostError refusal = attempt(partial);
    if (refusal.cause == HostCause::none) {
      return partial;
    }
    if (refusal.cause != HostCause::exists || tried + 1 == partialNames) {
      failIoFor(IoOperation::open, Channel::recordFile, names.shown, refusal);
    }
  }
}

// The copy is created without following a link (createCopyFile): a link of its name takes the
// name as a file does, wherever it leads, and the next name is tried.
HostError takenAsTheCopysCreateTakesIt(const HostError& refusal) {
  switch (refusal.cause) {
    case HostCause::linkLeadsNowhere:
    case HostCause::linkLoop:
    case HostCause::otherUsersLink:
      return {.cause = HostCause::exists};
    default:
      return refusal;
  }
}

// Only a list that holds a byte and will be written is copied; one that could only be opened for
// reading has its first write refused.
bool wantsBackup(const RecordFile& list, const BackupRequest& request, std::int32_t records) {
  return request.control != BackupControl::none && records > 0 && list.lengthAtTheOpen > 0 &&
         list.access != platform::FileAccess::readOnly;
}

// The backup a run is to make, and the room the list's records still need, which the medium has
// free: a backup is asked for, the list holds a byte and will be written, and can be read (a list
// opened for writing alone cannot be, and fails as a read of it would). Nothing where none is to
// be made.
struct BackupPlan {
  BackupNames names;
  std::uint64_t listNeeds = 0;
};

std::optional<BackupPlan> planBackup(const RecordFile& list, const BackupRequest& request,
                                     std::int32_t records) {
  if (!wantsBackup(list, request, records)) {
    return std::nullopt;
  }
  if (list.access == platform::FileAccess::writeOnly) {
    failIo(FailureCode::readError, IoOperation::read, list.name,
           {.cause = HostCause::noPermission});
  }
  std::optional<BackupNames> names = backupNamesOf(list, request);
  if (!names) {
    return std::nullopt;
  }
  const std::uint64_t listNeeds = roomStillNeeded(list, records);
  refuseWhereTooLittleRoom(list, listNeeds);
  return BackupPlan{.names = std::move(*names), .listNeeds = listNeeds};
}

// The copy that is not whole goes before the report, which tells of the backup's name as the open
// or a write of a list of that name would.
struct PartialCopy {
  HostName name;
  platform::HostHandle handle;
};

[[noreturn]] void failCopy(PartialCopy& copy, IoOperation operation, std::string_view shownName,
                           HostError error) {
  platform::Host& host = platform::host();
  if (copy.handle != platform::HostHandle{}) {
    host.close(copy.handle);
  }
  host.removeFile(copy.name);
  host.keepCopyForInterrupt(HostName{});
  failRecordFile(operation, shownName, error);
}

}  // namespace

std::optional<BackupControl> backupControlNamed(std::string_view word) {
  if (word.empty()) {
    return std::nullopt;
  }
  std::optional<BackupControl> named;
  for (const ControlWord& control : controlWords) {
    if (control.word == word) {
      return control.control;
    }
    if (control.word.starts_with(word)) {
      if (named && *named != control.control) {
        return std::nullopt;
      }
      named = control.control;
    }
  }
  return named;
}

std::string backupSuffix(std::string_view given) {
  if (given.empty() || given.find_first_of("/\\") != std::string_view::npos) {
    return std::string(defaultBackupSuffix);
  }
  return std::string(given);
}

std::optional<std::string> backupTail(std::string_view listName, const BackupRequest& request,
                                      std::span<const platform::FolderEntry> folderEntries) {
  const auto numbered = [](std::uint64_t highest) {
    return std::string(numberStart) + std::to_string(highest + 1) + std::string(numberEnd);
  };
  switch (request.control) {
    case BackupControl::none:
      return std::nullopt;
    case BackupControl::numbered:
      return numbered(highestBackupNumber(listName, folderEntries));
    case BackupControl::existing:
      if (const std::uint64_t highest = highestBackupNumber(listName, folderEntries); highest > 0) {
        return numbered(highest);
      }
      return request.suffix;
    case BackupControl::simple:
      return request.suffix;
  }
  return std::nullopt;
}

std::optional<std::string> backUpList(RecordFile& list, const BackupRequest& request,
                                      std::int32_t records) {
  const std::optional<BackupPlan> plan = planBackup(list, request, records);
  if (!plan) {
    return std::nullopt;
  }
  const BackupNames& names = plan->names;
  platform::Host& host = platform::host();

  PartialCopy copy;
  copy.name = partialNameTaken(names, [&](const HostName& partial) {
    const platform::OpenResult created = host.createCopyFile(partial);
    copy.handle = created.handle;
    return created.error();
  });
  host.keepCopyForInterrupt(copy.name);

  const auto length = static_cast<std::uint64_t>(list.lengthAtTheOpen);
  const platform::HostHandle reader = listReader(list);
  // A clone takes no room of its own, but shares every block of the list with it: each record
  // written over the list then needs blocks of its own, which a reservation over the shared ones
  // does not take. A copy takes the list's length.
  const bool cloned = host.cloneFile(reader, copy.handle).cause == HostCause::none;
  const std::uint64_t copyNeeds =
      cloned ? std::min(length, static_cast<std::uint64_t>(records) *
                                    static_cast<std::uint64_t>(list.recordLength))
             : length;
  if (const HostError room = host.roomFor(list.hostName, plan->listNeeds + copyNeeds);
      room.cause != HostCause::none) {
    failCopy(copy, IoOperation::write, names.shown, room);
  }
  if (!cloned) {
    const platform::CopyOutcome copied = host.copyFileBytes(reader, copy.handle, length);
    if (copied.error.cause != HostCause::none) {
      failCopy(copy, copied.readingFailed ? IoOperation::read : IoOperation::write,
               copied.readingFailed ? std::string_view(list.name) : names.shown, copied.error);
    }
  }
  if (const HostError finished = host.finishCopy(list.handle, copy.handle);
      finished.cause != HostCause::none) {
    failCopy(copy, IoOperation::write, names.shown, finished);
  }
  const HostError closed = host.close(copy.handle);
  copy.handle = {};
  if (closed.cause != HostCause::none) {
    failCopy(copy, IoOperation::write, names.shown, closed);
  }
  if (const HostError renamed = host.renameFile(copy.name, names.backup);
      renamed.cause != HostCause::none) {
    failCopy(copy, IoOperation::open, names.shown, renamed);
  }
  host.keepCopyForInterrupt(HostName{});
  // The backup's name is to survive a crash as its bytes do.
  if (const HostError flushed = host.flushFolderOf(names.backup);
      flushed.cause != HostCause::none) {
    failIoFor(IoOperation::write, Channel::listFolder, names.shown, flushed);
  }
  return names.shown;
}

std::optional<std::string> rehearseBackUpList(RecordFile& list, const BackupRequest& request,
                                              std::int32_t records) {
  const std::optional<BackupPlan> plan = planBackup(list, request, records);
  if (!plan) {
    return std::nullopt;
  }
  const BackupNames& names = plan->names;
  platform::Host& host = platform::host();
  partialNameTaken(names, [&host](const HostName& partial) {
    return takenAsTheCopysCreateTakesIt(host.checkCreate(partial));
  });
  // Whether the copy would be a clone cannot be known without making it: it is counted whole.
  refuseWhereTooLittleRoom(list, plan->listNeeds + static_cast<std::uint64_t>(list.lengthAtTheOpen),
                           names.shown);
  return names.shown;
}

}  // namespace migral::io
