/*
 * Writes lines through ConsoleOutput against a TestHost and checks the exact bytes, and often the
 * number of writes, that reach standard output. The layout tests give each line a host and console
 * of its own, so no earlier output can show in the result. The OutputLines tests keep one host for
 * a whole test, because they check what one record leaves to the next: a line end still due, or a
 * prompt to continue. RecordWriteFault adds a hook that fails one chosen write. The ScopedHost is
 * in place before any console is created.
 */
#include "console/console_output.hpp"

#include <gtest/gtest.h>

#include <string>

#include "io/failure_report.hpp"
#include "support/test_host.hpp"

namespace migral::console {
namespace {

using namespace std::string_literals;
using io::FailureCode;
using io::TextField;
using platform::HostCause;
using platform::Transfer;
using testing::CallKind;
using testing::TestHost;

std::string blanks(std::size_t count) {
  return std::string(count, ' ');
}

// What one line shows as the first output of the run, and in how many writes it went out.
struct Shown {
  std::string bytes;
  std::size_t writes;
};

// The console is never finished here, so the bytes hold no line end: none is due before the first
// line, and the one after it stays pending.
Shown firstLine(std::initializer_list<LineItem> items) {
  TestHost host;
  platform::ScopedHost scoped(host);
  ConsoleOutput console;
  console.writeLine(items);
  return {host.output, host.callsOf(CallKind::write, TestHost::outputHandle).size()};
}

// Eleven columns are just enough for the smallest 32-bit value with its sign, so -2147483648 has
// no blank in front. Each integer gets its own field: 1 and 22 give ten blanks and "1", then nine
// blanks and "22".
TEST(LineLayout, IntegersStandRightAlignedInElevenColumns) {
  EXPECT_EQ(firstLine({0}).bytes, blanks(10) + "0");
  EXPECT_EQ(firstLine({-2147483648}).bytes, "-2147483648");
  EXPECT_EQ(firstLine({2147483647}).bytes, " 2147483647");
  EXPECT_EQ(firstLine({-7}).bytes, blanks(9) + "-7");
  EXPECT_EQ(firstLine({1, 22}).bytes, blanks(10) + "1" + blanks(9) + "22");
}

TEST(LineLayout, TextsShowWholeWithEveryByteUnchangedAndNothingBetweenItems) {
  EXPECT_EQ(firstLine({LineItem::typedText(TextField(6))}).bytes, blanks(6));
  // The s suffix keeps the leading NUL. Built from a plain literal, the string would end at that
  // byte and be empty.
  const std::string controls = "\0\x01\t\r\n\x1a\x7f\xff"s;
  EXPECT_EQ(firstLine({std::string_view(controls)}).bytes, controls);
  EXPECT_EQ(firstLine({"AB", LineItem::typedText(TextField(4, "C")), "D"}).bytes, "ABC   D");
  EXPECT_EQ(firstLine({" x", 30}).bytes, " x" + blanks(9) + "30");
  // Names longer than the usual 32 characters are shown whole, however far they reach.
  const std::string longName(300, 'N');
  EXPECT_EQ(firstLine({" I couldn't find: ", LineItem::typedText(TextField::atLeast(32, longName))})
                .bytes,
            " I couldn't find: " + longName);
}

// What a terminal gets for each kind of text; every other standard output, a character device
// that is no terminal among them, gets the bytes as they are.
TEST(LineOnATerminal, ShowsNamesByTheirKindAndTheProgramsOwnTextAsItIs) {
  const std::string own = " own \x1b\x8f";
  const std::string userName = "\x1b[2J\x8fSA";
  // These are 11 bytes in a field of 12, which is where the blank after "Müller" in the expected
  // texts comes from.
  const TextField typed(12, "\x1b[D M\xc3\xbcller");
  const std::string number = blanks(9) + "-7";
  struct Case {
    bool terminal;
    platform::TerminalEncoding encoding;
    std::string shown;
  };
  // The escape byte and \x8f tell the three kinds of text apart. The program's own text keeps
  // both. A DOS name turns them into ← and Å in UTF-8, and into ? where the encoding is
  // singleByteIso. Typed text gets ? for the escape byte but keeps the two bytes of ü in either
  // encoding.
  const Case cases[] = {
      {true, platform::TerminalEncoding::utf8, own + "←[2JÅSA" + "?[D Müller " + number},
      {true, platform::TerminalEncoding::singleByteIso,
       own + "?[2J?SA" + "?[D M\xc3\xbcller " + number},
      {false, platform::TerminalEncoding::utf8,
       own + userName + std::string(typed.text()) + number},
  };
  for (const Case& line : cases) {
    TestHost host;
    host.outputIsDevice = true;
    host.outputIsTerminal = line.terminal;
    host.encoding = line.encoding;
    platform::ScopedHost scoped(host);
    ConsoleOutput console;
    console.writeLine(
        {std::string_view(own), LineItem::dosText(userName), LineItem::typedText(typed), -7});
    EXPECT_EQ(host.output, line.shown) << line.terminal;
  }
}

TEST(LineLayout, ProgressLinesOfTheWorkedExamples) {
  const std::string john =
      firstLine({1, " ", LineItem::dosText(TextField(36, "JOHN DOE").text()), 30}).bytes;
  // The 37 blanks are 28 that fill the name up to 36 columns and 9 in front of "30". The whole
  // line is 11 + 1 + 36 + 11 = 59 bytes.
  EXPECT_EQ(john, blanks(10) + "1 JOHN DOE" + blanks(37) + "30");
  EXPECT_EQ(john.size(), 59u);
  const std::string fullName(36, 'M');
  EXPECT_EQ(firstLine({123, " ", LineItem::dosText(fullName), 255}).bytes,
            blanks(8) + "123 " + fullName + blanks(8) + "255");
  const std::string notFound =
      firstLine({" I couldn't find: ", LineItem::typedText(TextField(32, "C:\\OPUS\\USER.DAT"))})
          .bytes;
  // The path has 16 characters, so its field of 32 adds 16 blanks; with the 18 characters in front
  // that makes 50.
  EXPECT_EQ(notFound, " I couldn't find: C:\\OPUS\\USER.DAT" + blanks(16));
  EXPECT_EQ(notFound.size(), 50u);
}

TEST(LineLayout, EachLineGoesOutInOneWriteAndALineWithNoItemsWritesNothing) {
  EXPECT_EQ(firstLine({1, " ", LineItem::dosText(TextField(36, "JOHN DOE").text()), 30}).writes,
            1u);
  const Shown empty = firstLine({});
  EXPECT_EQ(empty.bytes, "");
  EXPECT_EQ(empty.writes, 0u);
}

class OutputLines : public ::testing::Test {
 protected:
  // The bytes of each write to standard output, in order.
  std::vector<std::string> writes() const {
    // Cuts the host's single output string by the size of each recorded write. The pieces match
    // the writes as long as those sizes add up to what was stored, so use it without a hook that
    // cuts writes short.
    std::vector<std::string> pieces;
    std::size_t at = 0;
    for (const auto& call : host.callsOf(CallKind::write, TestHost::outputHandle)) {
      pieces.push_back(host.output.substr(at, call.size));
      at += call.size;
    }
    return pieces;
  }

  // The host must stay declared before scoped, which takes a reference to it: members are built in
  // this order and destroyed in reverse.
  TestHost host;
  platform::ScopedHost scoped{host};
};

// The line without items writes no text but still counts as open. That is why two line ends stand
// side by side: one closes the blank line, the next closes the empty one.
TEST_F(OutputLines, DeferEachLineEndToTheFrontOfTheNextRecordInAWriteOfItsOwn) {
  ConsoleOutput console;
  const std::string expect = " I expect something as:  C:\\OPUS\\USER.DAT {ENTER}.";
  console.writeLine({" Convert"});
  console.writeLine({" "});
  console.writeLine();
  console.writeLine({std::string_view(expect)});
  // The first record has no line before it; the empty line is a record of one blank.
  const std::vector<std::string> expected = {" Convert", "\r\n", " ", "\r\n", "\r\n", expect};
  EXPECT_EQ(writes(), expected);
  EXPECT_EQ(expect.size(), 50u);
}

TEST_F(OutputLines, FinishEndsAnOpenLineOnce) {
  ConsoleOutput console;
  console.finish();
  EXPECT_EQ(host.output, "") << "no line was open";
  console.writeLine({" last"});
  console.finish();
  console.finish();
  EXPECT_EQ(host.output, " last\r\n");
}

// The prompt loses its first blank and shows as " Enter: ". The next record then adds its control
// blank and " next", which makes three blanks in a row. The continuation holds for one record, so
// " after" starts a new line again.
TEST_F(OutputLines, ARecordAfterAPromptContinuesItsLineWithTheLineControlBlankShown) {
  ConsoleOutput console;
  console.putRecord("  Enter: ");
  console.setContinueLine();
  console.writeLine({" next"});
  console.writeLine({" after"});
  EXPECT_EQ(host.output, " Enter:   next\r\n after");
}

TEST_F(OutputLines, AFailedLineEndIsIgnored) {
  // A hook that returns nullopt leaves the write to the host's normal handling. Here each line end
  // stores nothing and reports a full medium, a cause that would end the program if a record's
  // text met it.
  host.outputWriteHook = [](std::span<const char> bytes) -> std::optional<Transfer> {
    if (std::string_view(bytes.data(), bytes.size()) == "\r\n") {
      return Transfer{0, HostCause::mediumFull};
    }
    return std::nullopt;
  };
  ConsoleOutput console;
  console.writeLine({" one"});
  console.writeLine({" two"});
  console.finish();
  EXPECT_EQ(host.output, " one two");
  EXPECT_EQ(host.error, "");
}

struct WriteFault {
  // Also becomes the last part of the test's name, so it must be unique and made of letters,
  // digits or underscores.
  const char* name;
  Transfer result;      // what the write of the record's text gives
  const char* failure;  // the report on standard error; empty: the run goes on
};

// GoogleTest finds this through the parameter's namespace and prints the name in place of the raw
// bytes of the struct.
void PrintTo(const WriteFault& fault, std::ostream* stream) {
  *stream << fault.name;
}

class RecordWriteFault : public OutputLines, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(RecordWriteFault, EndsTheProgramOnlyWhenNothingFitsOrWritingIsDenied) {
  const WriteFault& fault = GetParam();
  host.outputWriteHook = [&](std::span<const char> bytes) -> std::optional<Transfer> {
    // The exact match works because the line end before " second" goes out in a write of its own.
    if (std::string_view(bytes.data(), bytes.size()) == " second") {
      return fault.result;
    }
    return std::nullopt;
  };
  ConsoleOutput console;
  console.writeLine({" first"});
  // Stays empty when the run goes on. The test host's exit arrives as a ProgramExit exception,
  // which skips the third line.
  std::optional<int> status;
  try {
    console.writeLine({" second"});
    console.writeLine({" third"});
  } catch (const testing::ProgramExit& exit) {
    status = exit.status;
  }
  const std::string failure = fault.failure;
  if (failure.empty()) {
    EXPECT_FALSE(status.has_value());
    EXPECT_EQ(host.error, "");
    // The part that was not stored is lost, not written again: with 4 bytes stored, " second"
    // leaves " sec", and the third line follows as usual.
    EXPECT_EQ(host.output,
              " first\r\n" + std::string(" second").substr(0, fault.result.bytes) + "\r\n third");
  } else {
    EXPECT_EQ(status, 1);
    EXPECT_EQ(host.error, "\r\nrun-time error " + failure + ": WRITE(CON)\r\n\r\n");
    EXPECT_EQ(host.output.find("third"), std::string::npos);
  }
}

// The cause counts before the number of bytes. A full medium ends the run even after 3 bytes,
// while HostCause::other lets it go on with none stored. Without a cause, storing nothing is F6422
// and storing a part is no failure.
INSTANTIATE_TEST_SUITE_P(
    Causes, RecordWriteFault,
    ::testing::Values(WriteFault{"FullMedium", {0, HostCause::mediumFull}, "F6422"},
                      WriteFault{"MediumFullAfterAPart", {3, HostCause::mediumFull}, "F6422"},
                      WriteFault{"NothingStored", {0, HostCause::none}, "F6422"},
                      WriteFault{"Denied", {0, HostCause::noPermission}, "F6421"},
                      WriteFault{"ReaderGone", {0, HostCause::other}, ""},
                      WriteFault{"PartWritten", {4, HostCause::none}, ""}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace migral::console
