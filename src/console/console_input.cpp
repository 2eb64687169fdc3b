#include "console/console_input.hpp"

#include <optional>
#include <span>

#include "io/failure_map.hpp"
#include "io/failure_report.hpp"
#include "platform/host.hpp"

namespace migral::console {

namespace {

constexpr char carriageReturn = '\r';
constexpr char lineFeed = '\n';
// What DOS leaves at the end of a text file, and what Ctrl-Z at the console gives.
constexpr char endOfFileMark = '\x1a';

std::optional<ConsoleInput> programInput;

platform::HostHandle standardInput() {
  return platform::host().standardHandle(platform::StandardStream::input);
}

[[noreturn]] void failRead(io::FailureCode code) {
  io::failIo(code, io::IoOperation::read, io::consoleName);
}

// A reply typed at the console is in the console's own code page; one from a pipe or a file is
// in the code page DOS read names in.
platform::NameOrigin originOfReplies() {
  return platform::host().standardTerminals().input ? platform::NameOrigin::typed
                                                    : platform::NameOrigin::redirected;
}

// Ctrl-Z and NUL at the end of a read are filler behind the text, not part of it.
bool isFiller(char character) {
  return character == endOfFileMark || character == '\0';
}

ConsoleInput& programConsoleInput() {
  if (!programInput) {
    programInput.emplace(programConsoleOutput());
  }
  return *programInput;
}

}  // namespace

ConsoleInput::ConsoleInput(ConsoleOutput& output)
    : output_(output), inputIsDevice_(platform::host().isCharacterDevice(standardInput())) {}

void ConsoleInput::showPrompt(std::string_view text) {
  output_.putRecord(text);
  output_.setContinueLine();
}

void ConsoleInput::readReply(io::TextField& field) {
  output_.beforeReply();
  reply_.clear();
  while (true) {
    const char character = takeChar();
    if (character == carriageReturn || character == lineFeed) {
      --readPos_;  // the line end is left for endReply
      break;
    }
    // Cut short, a longer reply could name another file than the one typed: a directory whose
    // list would then be overwritten, a source without its last letters.
    if (reply_.size() == longestReply) {
      failRead(io::FailureCode::lineTooLong);
    }
    reply_.push_back(character);
  }
  endReply();
  output_.afterReply();
  field = io::TextField::atLeast(field.width(), reply_, originOfReplies());
}

char ConsoleInput::takeChar() {
  if (readPos_ == validBytes_) {
    refill();
  }
  return lineBuffer_[readPos_++];
}

void ConsoleInput::refill() {
  // A line that filled the whole buffer goes on in the next chunk; input that ends there ends
  // the line, as it does behind a last line without a line end, and is no reply lost.
  const bool lineGoesOn =
      validBytes_ == lineBufferSize && lineBuffer_[lineBufferSize - 1] != lineFeed;
  const std::size_t got = readChunk();
  std::size_t kept = got;
  while (kept > 0 && isFiller(lineBuffer_[kept - 1])) {
    --kept;
  }
  if (kept < got) {
    // A later read meets the filler again; where standard input cannot seek, it is gone.
    platform::host().seekRelative(standardInput(), -static_cast<std::int64_t>(got - kept));
  }
  if (kept == 0) {
    if (!lineGoesOn) {
      failRead(io::FailureCode::endOfInput);
    }
    lineBuffer_[0] = lineFeed;
    readPos_ = 0;
    validBytes_ = 1;
    return;
  }
  const bool endsInLineFeed = lineBuffer_[kept - 1] == lineFeed;
  if (kept == lineBufferSize && !endsInLineFeed && inputIsDevice_) {
    // The rest of the line, and whatever was typed after it, was meant for this program; left
    // at the terminal, the shell would read it as its next command.
    platform::host().discardTypedInput(standardInput());
    failRead(io::FailureCode::lineTooLong);
  }
  // Text, Ctrl-Z, then the Enter's CR LF: the operator ended the input on that line. A chunk of
  // one or two bytes never counts as that; CR LF alone is an empty reply.
  if (kept >= 3 && lineBuffer_[kept - 3] == endOfFileMark) {
    failRead(io::FailureCode::endOfInput);
  }
  std::size_t valid = kept;
  if (kept < lineBufferSize && !endsInLineFeed) {
    lineBuffer_[valid++] = lineFeed;  // a last line without a line end reads as if it had one
  }
  readPos_ = 0;
  validBytes_ = static_cast<std::uint16_t>(valid);
}

std::size_t ConsoleInput::readChunk() {
  // A device gives a typed line per read. A pipe can give part of a line before its writer
  // sends the rest; acting on that part would act on half a name, so the reads go on until the
  // line is whole, the buffer is full or the input ends. A regular file gives it in one read.
  const std::span<char> buffer(lineBuffer_);
  std::size_t got = 0;
  do {
    const platform::Transfer read = platform::host().read(standardInput(), buffer.subspan(got));
    if (read.cause != platform::HostCause::none) {
      io::failIoFor(io::IoOperation::read, io::Channel::consoleInput, io::consoleName,
                    read.error());
    }
    if (read.bytes == 0) {
      break;
    }
    got += read.bytes;
  } while (!inputIsDevice_ && got < buffer.size() && buffer[got - 1] != lineFeed);
  return got;
}

void ConsoleInput::endReply() {
  if (inputIsDevice_) {
    // The rest of a typed line is dropped; the next reply waits for a line of its own.
    validBytes_ = 0;
    readPos_ = 0;
    return;
  }
  // From a file the lines follow one another: what was read ahead is the next reply.
  while (takeChar() != lineFeed) {
  }
}

void setUpConsoleInput() {
  programInput.emplace(programConsoleOutput());
}

void showPrompt(std::string_view text) {
  programConsoleInput().showPrompt(text);
}

void readReply(io::TextField& field) {
  programConsoleInput().readReply(field);
}

}  // namespace migral::console
