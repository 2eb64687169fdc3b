// Writes the fuzzers' seed corpus: the dialogue's cases for the reply reader, a few users for
// the translation. Usage: migral_fuzz_seeds DIRECTORY (it makes reply_reader/ and translation/
// in it).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/reply_input.hpp"
#include "support/user_records.hpp"

namespace {

namespace fs = std::filesystem;
using namespace migral;
using fuzzing::encodeReplyInput;
using namespace std::string_literals;

// The name becomes the seed's file name, so it must be unique within its list: a second seed of
// the same name would overwrite the first.
struct Seed {
  const char* name;
  std::string bytes;
};

// No mode bit is set: neither side is a device, steps back are ignored and reads past the last
// piece give 0 bytes. Seeds that need one of the other bits pass that bit instead.
constexpr std::uint8_t fromFile = 0;
constexpr std::uint8_t onConsole = fuzzing::inputIsDevice | fuzzing::outputIsDevice;

const std::string source = "C:\\OPUS\\USER.DAT";
const std::string simplexDirectory = "C:\\SIMPLEX";

// Each seed goes through encodeReplyInput, so it has the layout the fuzzer decodes. For
// file-two-lines that is 32 bytes: the mode 0, the length 30, then the 30 characters of both lines
// with their CR LF.
std::vector<Seed> replySeeds() {
  const std::string twoLines = source + "\r\n" + simplexDirectory + "\r\n";
  // Where the strings are split matters, since one read takes at most one piece:
  // pipe-line-in-pieces parts a CR from its LF. An empty string still encodes as a length of 0, so
  // console-end-of-input has a read of 0 bytes after its line, while file-empty is the mode byte
  // alone. The 4101 bytes of file-longest-reply become 16 pieces of 255 and one of 21. The s
  // suffix in file-nul-filler keeps the NULs, which a plain literal would lose.
  return {
      {"file-two-lines", encodeReplyInput(fromFile, {twoLines})},
      {"file-lf-lines", encodeReplyInput(fromFile, {source + "\n" + simplexDirectory + "\n"})},
      {"file-last-line-open", encodeReplyInput(fromFile, {source + "\r\n" + simplexDirectory})},
      {"file-one-line", encodeReplyInput(fromFile, {source + "\r\n"})},
      {"file-empty", encodeReplyInput(fromFile, {})},
      {"file-blank-and-tab", encodeReplyInput(fromFile, {"\r\n  \tA B\r\n"})},
      {"file-ctrl-z-end", encodeReplyInput(fuzzing::inputSeeks, {twoLines + "\x1a"})},
      {"file-nul-filler", encodeReplyInput(fuzzing::inputSeeks, {source + "\r\n\0\0"s})},
      {"file-longest-reply", encodeReplyInput(fromFile, {std::string(4096, 'x') + "\r\nB\r\n"})},
      {"file-reply-too-long", encodeReplyInput(fromFile, {std::string(4100, 'x') + "\r\nB\r\n"})},
      {"file-read-fails", encodeReplyInput(fuzzing::readFailsAtEnd, {source + "\r\n"})},
      {"pipe-line-in-pieces", encodeReplyInput(fromFile, {"C:\\OP", "US\\USER.DAT\r", "\nC:\\S"})},
      {"console-two-lines",
       encodeReplyInput(onConsole, {source + "\r\n", simplexDirectory + "\r\n"})},
      {"console-ctrl-z-enter", encodeReplyInput(onConsole, {"\x1a\r\n"})},
      {"console-end-of-input", encodeReplyInput(onConsole, {source + "\n", ""})},
      {"console-forty-characters",
       encodeReplyInput(onConsole, {std::string(40, 'F') + "\r\n", simplexDirectory + "\r\n"})},
      {"console-line-too-long", encodeReplyInput(onConsole, {std::string(132, 'L')})},
      {"device-not-console", encodeReplyInput(fuzzing::inputIsDevice, {twoLines})},
  };
}

// Cuts the slot to the 240 bytes the translation fuzzer reads; it ignores any bytes after them.
std::string prefix(const testing::OpusUser& user) {
  return testing::opusSlot(user).substr(0, 240);
}

// These are raw record bytes, with no mode byte or lengths in front. The long texts fill their
// source fields, so both fitting cases occur: 36 characters of userName get 5 blanks in a field of
// 41, and 36 of copyText1 are cut to 31.
std::vector<Seed> translationSeeds() {
  return {
      {"all-zero", std::string(240, '\0')},
      {"all-blank", std::string(240, ' ')},
      {"all-ones", std::string(240, '\xff')},
      {"sysop", prefix({.userName = "SYSOP",
                        .copyText1 = "SOMEWHERE, SOMEPLACE",
                        .copyText2 = "555-1234",
                        .copyText3 = "PASSWORD",
                        .copyWord1 = 1234,
                        .levelCode = 255,
                        .flagWord = 0x00B8,
                        .copyWord2 = 42,
                        .copyLong1 = 123456,
                        .copyLong2 = 654321,
                        .copyByte = 7,
                        .copyWord3 = 99})},
      {"long-texts", prefix({.userName = std::string(36, 'N'),
                             .copyText1 = std::string(36, 'C'),
                             .copyText2 = std::string(16, 'P'),
                             .copyText3 = std::string(16, 'Q'),
                             .levelCode = 177})},
  };
}

// Stops at the first seed that fails and leaves those already written. A rerun replaces seeds of
// the same name and keeps other files in the directory.
bool writeSeeds(const fs::path& directory, const std::vector<Seed>& seeds) {
  fs::create_directories(directory);
  for (const Seed& seed : seeds) {
    // Binary mode keeps line ends as they are; a translated LF would shift the bytes against the
    // piece lengths.
    std::ofstream file(directory / seed.name, std::ios::binary | std::ios::trunc);
    file << seed.bytes;
    // A failed open also leaves the stream failed, so this one test covers it.
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", (directory / seed.name).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: migral_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  const fs::path root(argv[1]);
  // The translation seeds are written only if the reply seeds succeeded.
  const bool written = writeSeeds(root / "reply_reader", replySeeds()) &&
                       writeSeeds(root / "translation", translationSeeds());
  return written ? 0 : 1;
}
