// Fuzzes the reply reader: any bytes on standard input, from a file or a device, cut into reads
// anywhere, read as the program's two replies through fresh console channels over a test host.
// Beyond crashes it checks what the program promises: a reply is a line of at most
// longestReply characters without its line end, in a field at least as wide as asked, and the
// program either gets both replies or ends with one of the reply failures and status 1, a
// longer line among their causes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_input.hpp"
#include "console/console_output.hpp"
#include "fuzz/promise.hpp"
#include "fuzz/reply_input.hpp"
#include "io/failure_report.hpp"
#include "io/program_end.hpp"
#include "io/text_field.hpp"
#include "platform/host.hpp"
#include "support/test_host.hpp"

namespace {

using namespace migral;
using fuzzing::check;
using platform::HostCause;
using platform::HostHandle;
using platform::Transfer;

constexpr std::size_t replyWidth = 32;
constexpr std::array<std::string_view, 2> prompts = {"  Enter complete OPUS User filespec: ",
                                                     "  Enter SIMPLEX User PATHspec: "};

// Standard input gives the fuzzer's pieces, one read at most each. A seeking input puts the
// bytes the reader steps back over in front of what the next read takes, as a file does.
class FuzzedInputHost : public testing::TestHost {
 public:
  explicit FuzzedInputHost(const fuzzing::ReplyInput& input)
      : pieces_(input.pieces),
        failsAtEnd_((input.mode & fuzzing::readFailsAtEnd) != 0),
        seeks_((input.mode & fuzzing::inputSeeks) != 0 &&
               (input.mode & fuzzing::inputIsDevice) == 0) {
    inputIsDevice = (input.mode & fuzzing::inputIsDevice) != 0;
    outputIsDevice = (input.mode & fuzzing::outputIsDevice) != 0;
  }

  Transfer read(HostHandle handle, std::span<char> buffer) override {
    if (handle != inputHandle) {
      return TestHost::read(handle, buffer);
    }
    if (next_ == pieces_.size()) {
      return {0, failsAtEnd_ ? HostCause::other : HostCause::none};
    }
    std::string& piece = pieces_[next_];
    const std::size_t taken = std::min(piece.size(), buffer.size());
    std::copy_n(piece.begin(), taken, buffer.begin());
    delivered_.append(piece, 0, taken);
    piece.erase(0, taken);
    if (piece.empty()) {
      ++next_;
    }
    return {taken, HostCause::none};
  }

  void seekRelative(HostHandle handle, std::int64_t distance) override {
    TestHost::seekRelative(handle, distance);
    if (handle != inputHandle || !seeks_ || distance >= 0) {
      return;
    }
    const std::size_t back = std::min(delivered_.size(), static_cast<std::size_t>(-distance));
    const std::string again = delivered_.substr(delivered_.size() - back);
    delivered_.resize(delivered_.size() - back);
    if (next_ == pieces_.size()) {
      pieces_.push_back(again);
    } else {
      pieces_[next_].insert(0, again);
    }
  }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  std::string delivered_;
  bool failsAtEnd_;
  bool seeks_;
};

void checkReply(const io::TextField& field) {
  const std::string_view text = field.text();
  check(text.find_first_of("\r\n") == std::string_view::npos, "a reply never holds CR or LF");
  check(field.width() >= replyWidth, "a reply field is at least as wide as asked");
  check(field.width() <= console::ConsoleInput::longestReply,
        "a reply never passes longestReply characters");
}

// Whether the input holds a line longer than the longest reply, which a reply can then pass.
bool holdsAnOverlongLine(const fuzzing::ReplyInput& input) {
  std::size_t line = 0;
  for (const std::string& piece : input.pieces) {
    for (const char character : piece) {
      line = character == '\r' || character == '\n' ? 0 : line + 1;
      if (line > console::ConsoleInput::longestReply) {
        return true;
      }
    }
  }
  return false;
}

// The reports a reply may end the program with, each only where its cause can arise.
void checkEnd(const FuzzedInputHost& host, const fuzzing::ReplyInput& input, int status) {
  check(status == io::exitStatusFailure, "a reply that cannot be read ends with status 1");
  const auto reported = [&host](io::FailureCode code) {
    return host.error == io::failureReport(code, io::IoOperation::read, io::consoleName);
  };
  const bool endOfInput = reported(io::FailureCode::endOfInput);
  const bool readError =
      reported(io::FailureCode::readError) && (input.mode & fuzzing::readFailsAtEnd) != 0;
  const bool tooLong =
      reported(io::FailureCode::lineTooLong) && (host.inputIsDevice || holdsAnOverlongLine(input));
  check(endOfInput || readError || tooLong,
        "the program ends with F6501, F6500 (a read failed) or F6407 (a device's line, or a "
        "reply, too long)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzing::ReplyInput input = fuzzing::decodeReplyInput(std::span(data, size));
  FuzzedInputHost host(input);
  platform::ScopedHost scoped(host);
  console::ConsoleOutput output;
  console::ConsoleInput console(output);
  std::optional<int> status;
  try {
    for (const std::string_view prompt : prompts) {
      console.showPrompt(prompt);
      io::TextField field(replyWidth);
      console.readReply(field);
      checkReply(field);
    }
  } catch (const testing::ProgramExit& exit) {
    status = exit.status;
  }
  if (status) {
    checkEnd(host, input, *status);
  } else {
    check(host.error.empty(), "two replies read leave standard error empty");
  }
  return 0;
}
