#include "support/second_user.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/process.hpp"
#include "support/set_up_skips.hpp"
#include "support/temp_dir.hpp"

namespace migral::testing {

namespace {

// Must follow the failed call directly, before another call changes errno.
[[noreturn]] void failWith(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

std::string whyNoFilesOfAnotherUser(uid_t user) {
  // Run as that user, its files are the running user's own. Root's stay root's for every user,
  // root included.
  if (user != 0 && ::geteuid() == user) {
    return std::string(noSecondUser) + "the tests run as user " + std::to_string(user) +
           " themselves";
  }
  const TempDir scratch;
  // The link may point nowhere, since lchown changes the link itself and does not follow it.
  std::filesystem::create_symlink("nowhere", scratch / "link");
  if (::lchown((scratch / "link").c_str(), user, user) != 0) {
    return std::string(noSecondUser) + "a file cannot be given to user " + std::to_string(user) +
           " here (lchown: " + std::strerror(errno) +
           "; it takes root, with CAP_CHOWN, and a user the user namespace maps)";
  }
  return {};
}

std::string whyNoRunAsNobody() {
  // The trial runs in a child, since a process that has become nobody cannot go back. The child's
  // exit status carries errno, or 0 for success.
  const pid_t child = ::fork();
  if (child < 0) {
    failWith("fork");
  }
  if (child == 0) {
    ::_exit(becomeNobody() ? 0 : errno);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      failWith("waitpid");
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return {};
  }
  return std::string(noSecondUser) + "nothing can run as nobody here (" +
         std::strerror(WIFEXITED(status) ? WEXITSTATUS(status) : EINVAL) +
         "; it takes root, with CAP_SETUID and CAP_SETGID)";
}

bool becomeNobody() {
  // The user goes last, since setuid takes away the privilege that the two calls before it need.
  // The first call refused stops the chain and leaves its errno.
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

void giveTo(uid_t user, const std::filesystem::path& path) {
  if (::lchown(path.c_str(), user, user) != 0) {
    failWith("lchown " + path.string());
  }
}

void makeLinkOf(uid_t owner, const std::filesystem::path& target,
                const std::filesystem::path& link) {
  std::filesystem::create_symlink(target, link);
  giveTo(owner, link);
}

std::vector<std::string> migralAsNobody(const std::filesystem::path& folder) {
  const std::filesystem::path copy = folder / "migral";
  std::filesystem::copy_file(migralCommand().front(), copy,
                             std::filesystem::copy_options::overwrite_existing);
  // The mode becomes 0755, so that nobody, who does not own the copy, can still read and execute
  // it.
  std::filesystem::permissions(
      copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                std::filesystem::perms::others_exec | std::filesystem::perms::group_read |
                std::filesystem::perms::others_read);
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", copy.string()};
}

std::string whyNoMigralAsNobody() {
  if (std::string why = whyNoRunAsNobody(); !why.empty()) {
    return why;
  }
  if (!whyNoTool("setpriv", "util-linux").empty()) {
    return std::string(noSecondUser) +
           "the program starts as nobody through setpriv, which is not installed here (it comes "
           "with util-linux)";
  }
  return {};
}

}  // namespace migral::testing
