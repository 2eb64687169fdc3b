#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.hpp"

namespace migral::testing {

namespace {

void closeIfOpen(int& descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
    descriptor = -1;
  }
}

}  // namespace

std::vector<std::string> migralCommand() {
  std::vector<std::string> words;
  if (const char* setting = std::getenv("MIGRAL_COMMAND"); setting != nullptr && *setting != 0) {
    std::istringstream stream(setting);
    for (std::string word; stream >> word;) {
      words.push_back(word);
    }
    return words;
  }
  return {MIGRAL_BUILT_PROGRAM};
}

bool runsNatively() {
  const char* setting = std::getenv("MIGRAL_COMMAND");
  return setting == nullptr || *setting == 0 || migralCommand().size() == 1;
}

ProcessResult runMigral(const ProcessOptions& options) {
  std::vector<std::string> words = migralCommand();
  words.insert(words.end(), options.extraArguments.begin(), options.extraArguments.end());
  std::vector<char*> argv;
  for (auto& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  TempDir scratch;
  int inputDescriptor = -1;
  int inputWriter = -1;
  if (options.inputKind == InputKind::file) {
    const auto inputPath = scratch / "input";
    writeFile(inputPath, options.input);
    inputDescriptor = ::open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
  } else {
    int ends[2];
    if (::pipe(ends) != 0) {
      throw std::runtime_error("pipe");
    }
    inputDescriptor = ends[0];
    inputWriter = ends[1];
    ::fcntl(inputWriter, F_SETFD, FD_CLOEXEC);
    ::fcntl(inputDescriptor, F_SETFD, FD_CLOEXEC);
  }
  int outputDescriptor = -1;
  if (!options.outputFile.empty()) {
    outputDescriptor =
        ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  int outputPipe[2] = {-1, -1};
  int errorPipe[2] = {-1, -1};
  if (::pipe(outputPipe) != 0 || ::pipe(errorPipe) != 0) {
    throw std::runtime_error("pipe");
  }
  for (int descriptor : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]}) {
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  }

  const pid_t child = ::fork();
  if (child < 0) {
    throw std::runtime_error("fork");
  }
  if (child == 0) {
    ::dup2(inputDescriptor, STDIN_FILENO);
    ::dup2(outputDescriptor >= 0 ? outputDescriptor : outputPipe[1], STDOUT_FILENO);
    ::dup2(errorPipe[1], STDERR_FILENO);
    ::signal(SIGPIPE, SIG_DFL);
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
      ::_exit(126);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }

  closeIfOpen(inputDescriptor);
  closeIfOpen(outputDescriptor);
  ::close(outputPipe[1]);
  ::close(errorPipe[1]);

  ProcessResult result;
  if (inputWriter >= 0) {
    // The input is small; a pipe takes it whole, and a program that stops reading early must not
    // stop the test.
    const auto oldHandler = ::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < options.input.size()) {
      const ssize_t put =
          ::write(inputWriter, options.input.data() + written, options.input.size() - written);
      if (put <= 0) {
        break;
      }
      written += static_cast<std::size_t>(put);
    }
    ::signal(SIGPIPE, oldHandler);
    closeIfOpen(inputWriter);
  }

  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  pollfd watched[2] = {{outputPipe[0], POLLIN, 0}, {errorPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.output, &result.error};
  int openPipes = 2;
  while (openPipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(child, SIGKILL);
      break;
    }
    const int ready = ::poll(watched, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) {
      break;
    }
    for (int index = 0; index < 2; ++index) {
      if (watched[index].fd >= 0 && (watched[index].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[65536];
        const ssize_t got = ::read(watched[index].fd, buffer, sizeof buffer);
        if (got > 0) {
          sinks[index]->append(buffer, static_cast<std::size_t>(got));
        } else {
          ::close(watched[index].fd);
          watched[index].fd = -1;
          --openPipes;
        }
      }
    }
  }
  for (auto& entry : watched) {
    closeIfOpen(entry.fd);
  }

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace migral::testing
