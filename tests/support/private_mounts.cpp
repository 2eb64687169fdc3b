#include "support/private_mounts.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "support/process.hpp"

namespace migral::testing {

ExitResult runWithMountsOfItsOwn(const std::string& script,
                                 const std::filesystem::path& directory) {
  std::vector<std::string> command = {"unshare", "--mount", "--propagation", "private",
                                      "sh",      "-c",      script};
  command.push_back(migralCommand().front());
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ChildProcess child(command, {nothing, nothing, nothing}, {.workingDirectory = directory});
  ::close(nothing);
  return child.wait(deadlineIn(std::chrono::seconds(60)));
}

}  // namespace migral::testing
