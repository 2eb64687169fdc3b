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

ConsoleInput::ConsoleInput(ConsoleOutput& output, std::span<const std::string_view> givenReplies)
    : output_(output),
      inputIsDevice_(platform::host().isCharacterDevice(standardInput())),
      givenReplies_(givenReplies.begin(), givenReplies.end()) {}

void ConsoleInput::showPrompt(std::string_view text) {
  if (!nextReplyIsGiven() && editsTypedReplies()) {
    editorPrompt_ = output_.beginRecord(text);
  } else {
    output_.putRecord(text);
  }
  output_.setContinueLine();
}

// Only a person at a terminal edits a line, and only where standard output is that screen.
bool ConsoleInput::editsTypedReplies() {
  if (!editorTried_) {
    editorTried_ = true;
    const platform::StandardTerminals& terminals = platform::host().standardTerminals();
    if (terminals.input && terminals.output) {
      editor_ = LineEditor::start(*terminals.output);
    }
  }
  return editor_ != nullptr;
}

void ConsoleInput::readReply(io::TextField& field) {
  platform::NameOrigin origin = platform::NameOrigin::commandLine;
  if (nextReplyIsGiven()) {
    readGivenReply();
  } else {
    output_.beforeReply();
    readLine();
    output_.afterReply();
    origin = originOfReplies();
  }
  field = io::TextField::atLeast(field.width(), reply_, origin);
}

// Nobody typed the reply on the screen, so the line state stays as the prompt left it: the run
// shows what it shows with the reply on a pipe.
void ConsoleInput::readGivenReply() {
  reply_ = givenReplies_[nextGivenReply_++];
  if (reply_.size() > longestReply) {
    failTooLong();
  }
}

void ConsoleInput::readLine() {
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
      failTooLong();
    }
    reply_.push_back(character);
  }
  endReply();
}

// The rest of a line typed at a terminal, and whatever was typed after it, was meant for this
// program; left there, the shell would read it as its next command.
void ConsoleInput::failTooLong() {
  if (inputIsDevice_) {
    platform::host().discardTypedInput(standardInput());
  }
  failRead(io::FailureCode::lineTooLong);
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
  readAhead_ += kept;
  bytesFromInput_ = kept;
  lineBuffer_.resize(kept);
  readPos_ = 0;
  if (kept == 0) {
    if (!lineGoesOn) {
      failRead(io::FailureCode::endOfInput);
    }
    lineBuffer_.push_back(lineFeed);
    validBytes_ = 1;
    return;
  }
  const bool endsInLineFeed = lineBuffer_[kept - 1] == lineFeed;
  // A read fills the buffer; the editor's line is as long as it was typed.
  const bool fillsTheBuffer = kept == lineBufferSize && !editor_;
  if (fillsTheBuffer && !endsInLineFeed && inputIsDevice_) {
    failTooLong();
  }
  // Text, Ctrl-Z, then the Enter's CR LF: the operator ended the input on that line. A chunk of
  // one or two bytes never counts as that; CR LF alone is an empty reply.
  if (kept >= 3 && lineBuffer_[kept - 3] == endOfFileMark) {
    failRead(io::FailureCode::endOfInput);
  }
  if (!fillsTheBuffer && !endsInLineFeed) {
    lineBuffer_.push_back(lineFeed);  // a last line without a line end reads as if it had one
  }
  validBytes_ = lineBuffer_.size();
}

std::size_t ConsoleInput::readChunk() {
  if (editor_) {
    lineBuffer_ = editor_->readLine(editorPrompt_);
    return lineBuffer_.size();
  }
  // A device gives a typed line per read. A pipe can give part of a line before its writer
  // sends the rest; acting on that part would act on half a name, so the reads go on until the
  // line is whole, the buffer is full or the input ends. A regular file gives it in one read.
  lineBuffer_.resize(lineBufferSize);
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
    readAhead_ = 0;
    return;
  }
  // From a file the lines follow one another: what was read ahead is the next reply.
  while (takeChar() != lineFeed) {
  }
  readAhead_ = bytesFromInput_ > readPos_ ? bytesFromInput_ - readPos_ : 0;
}

void ConsoleInput::returnUnusedInput() {
  if (readAhead_ > 0 && !inputIsDevice_) {
    platform::host().seekRelative(standardInput(), -static_cast<std::int64_t>(readAhead_));
  }
  readAhead_ = 0;
}

void setUpConsoleInput(std::span<const std::string_view> givenReplies) {
  programInput.emplace(programConsoleOutput(), givenReplies);
}

void showPrompt(std::string_view text) {
  programConsoleInput().showPrompt(text);
}

void readReply(io::TextField& field) {
  programConsoleInput().readReply(field);
}

void returnUnusedInput() {
  if (programInput) {
    programInput->returnUnusedInput();
  }
}

}  // namespace migral::console
