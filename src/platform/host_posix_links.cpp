// The symbolic links the program follows at the end of a name: its own and root's. Portable POSIX
// only; where the system can open a folder without reading it (O_PATH on Linux, O_SEARCH
// elsewhere), a folder that may be searched but not read (a drop folder) is held open too.

#include "platform/host_posix_links.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace migral::platform::posix_links {

namespace {

// As many links as Linux follows in one name; one more is taken for a loop.
constexpr int mostLinks = 40;

#if defined(O_PATH)
constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int folderFlags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A folder held open while a name in it is looked at, or the current folder.
class HeldFolder {
 public:
  HeldFolder() = default;
  explicit HeldFolder(int descriptor) : descriptor_(descriptor) {}
  ~HeldFolder() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
  }
  HeldFolder(HeldFolder&& other) noexcept
      : descriptor_(std::exchange(other.descriptor_, AT_FDCWD)) {}
  HeldFolder& operator=(HeldFolder&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  int descriptor() const { return descriptor_; }

 private:
  int descriptor_ = AT_FDCWD;
};

// The last part of a name and the folder it is looked up in. Where that folder cannot be held
// open, the part keeps the folders in front of it, looked up from the folder before.
struct Place {
  HeldFolder folder;
  std::string part;
};

// Moves the place to the path, looked up from the place's folder. A path that ends in a folder
// ("opus/", "..") stays whole: it names no file, and no file is opened by it.
void moveTo(Place& place, const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    place.part = path;
    return;
  }
  std::string part = path.substr(slash + 1);
  if (part.empty() || part == "." || part == "..") {
    place.part = path;
    return;
  }
  const std::string folderPath = slash == 0 ? "/" : path.substr(0, slash);
  int folder = -1;
  do {
    folder = ::openat(place.folder.descriptor(), folderPath.c_str(), folderFlags);
  } while (folder < 0 && errno == EINTR);
  if (folder < 0) {
    // The part is looked up with its folders: whatever kept the folder from being opened shows
    // at the look, or the look goes through.
    place.part = path;
    return;
  }
  place.folder = HeldFolder(folder);
  place.part = std::move(part);
}

// Whether the program follows the link: one the user made, or root, whom the user trusts with
// every file anyway.
bool mayBeFollowed(const struct stat& link) {
  return link.st_uid == ::geteuid() || link.st_uid == 0;
}

bool sameLink(const struct stat& first, const struct stat& second) {
  return S_ISLNK(second.st_mode) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino && first.st_uid == second.st_uid;
}

// The path a link's target names, looked up from the folder the link's place is looked up in.
std::string targetPath(const std::string& linkPart, const std::string& target) {
  const std::size_t slash = linkPart.rfind('/');
  if (target.starts_with('/') || slash == std::string::npos) {
    return target;
  }
  return linkPart.substr(0, slash + 1) + target;
}

// The target of the link looked at as `link`; nothing where the place holds another link by then.
std::optional<std::string> targetOf(const Place& place, const struct stat& link, int& error) {
  std::vector<char> target(static_cast<std::size_t>(link.st_size) + 1);
  while (true) {
    const ssize_t length =
        ::readlinkat(place.folder.descriptor(), place.part.c_str(), target.data(), target.size());
    if (length < 0) {
      error = errno;
      return std::nullopt;
    }
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    // A target longer than the link's size said: the link was changed meanwhile, or the file
    // system does not say (as /proc does not).
    target.resize(target.size() * 2);
  }
  struct stat again {};
  if (::fstatat(place.folder.descriptor(), place.part.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    return std::nullopt;
  }
  if (!sameLink(link, again)) {
    return std::nullopt;
  }
  return std::string(target.begin(), target.end());
}

// Follows the path to its end, through the links that may be followed; with an open asked for,
// opens what is there without following a link. A link that takes the place of what was looked
// at is looked at in turn, and counts as one more link.
NameEnd follow(const std::string& path, std::optional<int> openFlags,
               bool (*refusedUnopened)(const struct stat&)) {
  NameEnd end;
  Place place;
  moveTo(place, path);
  for (int links = 0;; ++links) {
    if (links > mostLinks) {
      end.error = ELOOP;
      return end;
    }
    struct stat status {};
    if (::fstatat(place.folder.descriptor(), place.part.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
        0) {
      end.error = errno;
      return end;
    }
    end.status = status;
    if (S_ISLNK(status.st_mode)) {
      if (!mayBeFollowed(status)) {
        end.otherUsersLink = static_cast<std::uint32_t>(status.st_uid);
        return end;
      }
      const std::optional<std::string> target = targetOf(place, status, end.error);
      if (end.error != 0) {
        return end;
      }
      if (target) {
        moveTo(place, targetPath(place.part, *target));
      }
      continue;
    }
    if (!openFlags) {
      return end;
    }
    if (refusedUnopened(status)) {
      end.refusedUnopened = true;
      return end;
    }
    int descriptor = -1;
    do {
      descriptor = ::openat(place.folder.descriptor(), place.part.c_str(), *openFlags | O_NOFOLLOW);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor >= 0) {
      end.descriptor = descriptor;
      return end;
    }
    // O_NOFOLLOW refuses a link with ELOOP (EMLINK on FreeBSD): one has taken the place.
    if (errno != ELOOP && errno != EMLINK) {
      end.error = errno;
      return end;
    }
  }
}

}  // namespace

NameEnd lookAtTheEnd(const std::string& path) {
  return follow(path, std::nullopt, nullptr);
}

NameEnd openTheEnd(const std::string& path, int flags,
                   bool (*refusedUnopened)(const struct stat& status)) {
  return follow(path, flags, refusedUnopened);
}

}  // namespace migral::platform::posix_links
