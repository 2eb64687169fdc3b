// The progress lines as the run shows them, held to the lines that writeLine makes of the same
// items: the same bytes on every kind of standard output, and the same outcome when standard
// output fills or fails at any byte.

#include "console/progress_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/test_host.hpp"

namespace migral::console {
namespace {

using platform::HostCause;
using platform::Transfer;
using testing::CallKind;
using testing::TestHost;

struct UserLine {
  std::int32_t number;
  std::string name;  // 36 bytes
  std::uint8_t level;
};

// What standard output and standard error took, and how the program ended, if it did.
struct Shown {
  std::string output;
  std::string error;
  std::optional<int> status;
  std::size_t outputWrites = 0;
};

enum class Way : std::uint8_t { progressLines, writeLine };

// A line before them, the users' lines one way or the other, and the end of the output.
Shown show(TestHost& host, const std::vector<UserLine>& lines, Way way) {
  platform::ScopedHost scoped(host);
  setUpConsole();
  ConsoleOutput& console = programConsoleOutput();
  Shown shown;
  try {
    console.writeLine({" Creating SIMPLEX: ", LineItem::typedText("USERLIST.BBS")});
    ProgressLines progress;
    for (const UserLine& line : lines) {
      if (way == Way::progressLines) {
        progress.show(line.number, std::span<const char, 36>(line.name.data(), 36), line.level);
      } else {
        console.writeLine({line.number, " ", LineItem::dosText(line.name), line.level});
      }
    }
    console.finish();
  } catch (const testing::ProgramExit& exit) {
    shown.status = exit.status;
  }
  shown.output = host.output;
  shown.error = host.error;
  shown.outputWrites = host.callsOf(CallKind::write, TestHost::outputHandle).size();
  return shown;
}

// Names of every byte, control and high bytes and blanks among them, at every level, numbered
// from 1 past the places where a number gains a digit.
std::vector<UserLine> randomUsers(std::size_t count, std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<UserLine> lines;
  for (std::size_t index = 0; index < count; ++index) {
    std::string name(36, ' ');
    std::generate(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(index % 37),
                  [&] { return static_cast<char>(byte(random)); });
    lines.push_back(
        {static_cast<std::int32_t>(index + 1), name, static_cast<std::uint8_t>(index % 256)});
  }
  return lines;
}

void setOutput(TestHost& host, bool terminal, platform::TerminalEncoding encoding) {
  host.outputIsDevice = terminal;
  host.outputIsTerminal = terminal;
  host.encoding = encoding;
}

TEST(ProgressLines, ShowWhatWriteLineShowsOnEveryKindOfStandardOutput) {
  std::mt19937 random(61);
  const std::vector<UserLine> lines = randomUsers(1200, random);
  struct Output {
    const char* name;
    bool terminal;
    platform::TerminalEncoding encoding;
  };
  const Output outputs[] = {
      {"file or pipe", false, platform::TerminalEncoding::utf8},
      {"terminal in a UTF-8 locale", true, platform::TerminalEncoding::utf8},
      {"terminal in the C locale", true, platform::TerminalEncoding::singleByteIso},
      {"console of a DOS code page", true, platform::TerminalEncoding::singleByteDos},
  };
  for (const Output& output : outputs) {
    SCOPED_TRACE(output.name);
    TestHost fast;
    TestHost general;
    setOutput(fast, output.terminal, output.encoding);
    setOutput(general, output.terminal, output.encoding);
    const Shown progress = show(fast, lines, Way::progressLines);
    const Shown expected = show(general, lines, Way::writeLine);
    EXPECT_EQ(progress.output, expected.output);
    EXPECT_EQ(progress.error, "");
    // A file or a pipe takes each line, and the line end in front of it, in one write.
    const std::size_t writesPerLine = output.terminal ? 2 : 1;
    EXPECT_EQ(progress.outputWrites, 1 + writesPerLine * lines.size() + 1);
  }
}

TEST(ProgressLines, ShowAnyNumberInAnyOrderAsWriteLineDoes) {
  constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t smallest = std::numeric_limits<std::int32_t>::min();
  const std::vector<std::int32_t> numbers = {
      9,           10,      11,       99,           100, 7,         8,          0,
      1,           -1,      0,        -10,          -9,  999999999, 1000000000, 1000000001,
      largest - 1, largest, smallest, smallest + 1, 5,   6,         2147483,    2147484,
      19,          20,      21};
  std::vector<UserLine> lines;
  for (const std::int32_t number : numbers) {
    lines.push_back({number, std::string(36, 'N'), 255});
  }
  TestHost fast;
  TestHost general;
  EXPECT_EQ(show(fast, lines, Way::progressLines).output,
            show(general, lines, Way::writeLine).output);
}

// A line with no line open before it, or one behind a prompt whose reply did not end its line,
// has no CR LF in front of it: it goes as writeLine writes it.
TEST(ProgressLines, ALineWithNoOpenLineBeforeItOrBehindAPromptIsWrittenAsAnyLine) {
  const std::string name(36, 'A');
  for (const bool behindAPrompt : {false, true}) {
    SCOPED_TRACE(behindAPrompt ? "behind a prompt" : "the first output");
    TestHost host;
    platform::ScopedHost scoped(host);
    setUpConsole();
    ConsoleOutput& console = programConsoleOutput();
    if (behindAPrompt) {
      console.putRecord("  Enter: ");
      console.setContinueLine();
    }
    ProgressLines progress;
    progress.show(1, std::span<const char, 36>(name.data(), 36), 10);
    progress.show(2, std::span<const char, 36>(name.data(), 36), 20);
    const std::string first = std::string(10, ' ') + "1 " + name + std::string(9, ' ') + "10";
    const std::string second = std::string(10, ' ') + "2 " + name + std::string(9, ' ') + "20";
    EXPECT_EQ(host.output, (behindAPrompt ? " Enter:  " + first : first) + "\r\n" + second);
  }
}

// Standard output that takes `room` more bytes and then fails for the cause, or stores less
// without one; each write stores what fits.
TestHost::WriteHook mediumWithRoom(std::size_t room, HostCause cause) {
  auto left = std::make_shared<std::size_t>(room);
  return [left, cause](std::span<const char> bytes) -> std::optional<Transfer> {
    if (bytes.size() <= *left) {
      *left -= bytes.size();
      return std::nullopt;
    }
    const std::size_t stored = *left;
    *left = 0;
    return Transfer{stored, cause};
  };
}

// The line end and the text go in one write, which a medium can cut anywhere: within the line
// end, right after it, within the text. From there it goes on as the two writes would have: the
// same bytes on standard output, the same report, the same end.
TEST(ProgressLines, AWriteCutShortEndsOrGoesOnAsTheLineEndAndTheTextWrittenApartWould) {
  std::mt19937 random(7);
  const std::vector<UserLine> lines = randomUsers(12, random);
  // Where the fourth user's line begins: the first line, three lines of 61 bytes.
  const std::size_t fourthLine = std::string(" Creating SIMPLEX: USERLIST.BBS").size() + 3 * 61;
  const HostCause causes[] = {HostCause::mediumFull, HostCause::none,  HostCause::noPermission,
                              HostCause::badHandle,  HostCause::other, HostCause::ioError};
  for (const HostCause cause : causes) {
    for (const std::size_t into : {0U, 1U, 2U, 3U, 30U, 60U}) {
      SCOPED_TRACE(::testing::Message() << "cause " << static_cast<int>(cause) << ", cut " << into
                                        << " bytes into the fourth line");
      TestHost fast;
      TestHost general;
      fast.outputWriteHook = mediumWithRoom(fourthLine + into, cause);
      general.outputWriteHook = mediumWithRoom(fourthLine + into, cause);
      const Shown progress = show(fast, lines, Way::progressLines);
      const Shown expected = show(general, lines, Way::writeLine);
      EXPECT_EQ(progress.output, expected.output);
      EXPECT_EQ(progress.error, expected.error);
      EXPECT_EQ(progress.status, expected.status);
    }
  }
  // One of them, spelled out: a full medium within the line end ends the program at that line.
  TestHost host;
  host.outputWriteHook = mediumWithRoom(fourthLine + 1, HostCause::mediumFull);
  const Shown cut = show(host, lines, Way::progressLines);
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.error, "\r\nrun-time error F6422: WRITE(CON)\r\n\r\n");
  EXPECT_EQ(cut.output.size(), fourthLine + 1);
}

// A write that stores part of the line and gives no cause loses console output only: while the
// line end is not whole, the rest of it and then the text are written; once it is whole, the part
// of the text that did not go out is lost, and the lines after it go on. Only a text that loses
// every byte so is a full device.
TEST(ProgressLines, APartOfALineStoredWithoutACauseIsAShortfallThatTheRunGoesOnAfter) {
  std::mt19937 random(8);
  const std::vector<UserLine> lines = randomUsers(5, random);
  TestHost reference;
  const std::string whole = show(reference, lines, Way::writeLine).output;
  const std::size_t thirdLine = std::string(" Creating SIMPLEX: USERLIST.BBS").size() + 2 * 61;
  for (const std::size_t stored : {0U, 1U, 2U, 3U, 40U}) {
    SCOPED_TRACE(stored);
    TestHost host;
    host.outputWriteHook = [stored,
                            writes = 0](std::span<const char>) mutable -> std::optional<Transfer> {
      // The first line, then the first two users' lines.
      if (++writes == 4) {
        return Transfer{stored, HostCause::none};
      }
      return std::nullopt;
    };
    const Shown progress = show(host, lines, Way::progressLines);
    if (stored == 2) {
      // The line end is whole and not a byte of the text went out: a full device, as for any
      // text that stores nothing.
      EXPECT_EQ(progress.error, "\r\nrun-time error F6422: WRITE(CON)\r\n\r\n");
      EXPECT_EQ(progress.output, whole.substr(0, thirdLine + 2));
      continue;
    }
    std::string expected = whole;
    if (stored > 2) {
      expected.erase(thirdLine + stored, 61 - stored);
    }
    EXPECT_EQ(progress.output, expected);
    EXPECT_EQ(progress.error, "");
    EXPECT_EQ(progress.status, std::nullopt);
  }
}

}  // namespace
}  // namespace migral::console
