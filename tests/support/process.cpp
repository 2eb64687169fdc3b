#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/child_process.hpp"
#include "support/program_target.hpp"
#include "support/temp_dir.hpp"

namespace migral::testing {

std::string replies(std::string_view source, std::string_view folder) {
  return std::string(source) + "\r\n" + std::string(folder) + "\r\n";
}

std::string report(std::string_view codeAndOperation, std::string_view name) {
  return "\r\nrun-time error " + std::string(codeAndOperation) + "(" + std::string(name) +
         ")\r\n\r\n";
}

std::string oldList(std::size_t records) {
  return std::string(records * recordSize, 'o');
}

std::string padded(std::string_view text, std::size_t width) {
  std::string field(text);
  if (field.size() < width) {
    field.resize(width, ' ');
  }
  return field;
}

std::string processingLine(std::string_view source) {
  return " Processing  OPUS: " + padded(source);
}

std::string notFoundLine(std::string_view source) {
  return " I couldn't find: " + padded(source);
}

namespace {

void closeIfOpen(int& descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
    descriptor = -1;
  }
}

// The program starts in the working directory a test asks for, so a word of the command that
// names a file relative to the test's own directory is made absolute while it still finds it.
std::string anchored(const std::string& word) {
  const std::filesystem::path path(word);
  std::error_code ignored;
  if (path.is_relative() && word.find('/') != std::string::npos &&
      std::filesystem::exists(path, ignored)) {
    return std::filesystem::absolute(path, ignored).string();
  }
  return word;
}

// Drains what a pipe holds now, without waiting for more.
void drain(int descriptor, std::string& sink) {
  char buffer[65536];
  ssize_t got = 0;
  while ((got = ::read(descriptor, buffer, sizeof buffer)) > 0) {
    sink.append(buffer, static_cast<std::size_t>(got));
  }
}

// Wine gives a Windows program started with a closed descriptor whatever wine itself has opened
// there, never the missing handle that Windows gives; a Windows program starts it that way.
std::filesystem::path starterWithoutAStream() {
  return std::filesystem::path(migralCommand().back()).parent_path() /
         "migral_start_without_handle.exe";
}

// The name of a file of this host as a Windows program under wine sees it, on wine's drive Z:.
std::string windowsName(const std::filesystem::path& path) {
  std::string name = "Z:" + std::filesystem::absolute(path).string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

std::vector<std::string> commandWithout(int stream) {
  std::vector<std::string> words = migralCommand();
  if (stream < 0 || !programIsWindowsBuild()) {
    return words;
  }
  const std::string program = windowsName(words.back());
  words.back() = starterWithoutAStream().string();
  words.push_back(std::to_string(stream));
  words.push_back(program);
  return words;
}

}  // namespace

bool canStartWithoutAStream() {
  return !programIsWindowsBuild() || std::filesystem::exists(starterWithoutAStream());
}

std::vector<std::string> migralCommand() {
  std::vector<std::string> words;
  if (const char* setting = std::getenv("MIGRAL_COMMAND"); setting != nullptr && *setting != 0) {
    std::istringstream stream(setting);
    for (std::string word; stream >> word;) {
      words.push_back(anchored(word));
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
  std::vector<std::string> words = commandWithout(options.closedStream);
  words.insert(words.end(), options.extraArguments.begin(), options.extraArguments.end());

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
  const auto openFile = [&options](const std::filesystem::path& path) {
    if (path.empty()) {
      return -1;
    }
    const int kept = options.appendToFiles ? O_APPEND : O_TRUNC;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | kept, 0644);
  };
  int outputDescriptor = openFile(options.outputFile);
  int errorDescriptor = openFile(options.errorFile);
  int outputPipe[2] = {-1, -1};
  int errorPipe[2] = {-1, -1};
  if (::pipe(outputPipe) != 0 || ::pipe(errorPipe) != 0) {
    throw std::runtime_error("pipe");
  }
  for (int descriptor : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]}) {
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  }

  std::array<int, 3> streams = {inputDescriptor,
                                outputDescriptor >= 0 ? outputDescriptor : outputPipe[1],
                                errorDescriptor >= 0 ? errorDescriptor : errorPipe[1]};
  if (options.closedStream >= 0) {
    streams.at(static_cast<std::size_t>(options.closedStream)) = -1;
  }
  ChildProcess child(words, streams,
                     {.workingDirectory = options.workingDirectory,
                      .environment = options.environment,
                      .ignoredSignals = options.ignoredSignals});

  closeIfOpen(inputDescriptor);
  closeIfOpen(outputDescriptor);
  closeIfOpen(errorDescriptor);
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
    if (!options.inputStaysOpen) {
      closeIfOpen(inputWriter);
    }
  }

  // A program started through an emulator may leave helpers behind (wine's server and services)
  // that keep the output pipes open after the program has ended. The output is complete once the
  // program has exited, so then the pipes are drained instead of waited on to their end.
  for (int descriptor : {outputPipe[0], errorPipe[0]}) {
    ::fcntl(descriptor, F_SETFL, O_NONBLOCK);
  }
  constexpr std::chrono::milliseconds exitCheckInterval{20};
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  pollfd watched[2] = {{outputPipe[0], POLLIN, 0}, {errorPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.output, &result.error};
  int openPipes = 2;
  std::optional<ExitResult> end;
  bool interrupted = false;
  while (openPipes > 0 && !end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    const int ready =
        ::poll(watched, 2, static_cast<int>(std::min(left, exitCheckInterval).count()));
    if (ready < 0 && errno != EINTR) {
      break;
    }
    for (int index = 0; index < 2; ++index) {
      if (watched[index].fd >= 0 && (watched[index].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[65536];
        const ssize_t got = ::read(watched[index].fd, buffer, sizeof buffer);
        if (got > 0) {
          sinks[index]->append(buffer, static_cast<std::size_t>(got));
          if (index == 0 && !interrupted && options.interruptWhen &&
              options.interruptWhen(result.output)) {
            child.sendSignal(options.interruptSignal != 0 ? options.interruptSignal : SIGINT);
            interrupted = true;
          }
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          closeIfOpen(watched[index].fd);
          --openPipes;
        }
      }
    }
    end = child.ended();
  }
  for (int index = 0; index < 2; ++index) {
    if (end && watched[index].fd >= 0) {
      drain(watched[index].fd, *sinks[index]);
    }
    closeIfOpen(watched[index].fd);
  }

  if (!end) {
    // The time is up, or the pipes closed before the program was seen to end.
    end = child.wait(deadline);
  }
  closeIfOpen(inputWriter);
  result.exitStatus = end->exitStatus;
  result.signal = end->signal;
  result.timedOut = end->timedOut;
  return result;
}

}  // namespace migral::testing
