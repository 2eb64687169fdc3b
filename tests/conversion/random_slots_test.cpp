// A whole run in this process over slots of random bytes, many blocks of them and a short last
// slot: the list holds, record by record, what decoding, translating and encoding each slot give,
// and standard output holds the lines that writeLine makes of each user's items.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "console/console_output.hpp"
#include "conversion/record_translation.hpp"
#include "program.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"

namespace migral::conversion {
namespace {

// The record and the line of the slot the general way.
struct GeneralWay {
  std::string record;
  std::string line;
};

GeneralWay generalWay(std::int32_t number, const std::string& slot) {
  SourceRecordBytes source{};
  std::copy_n(slot.begin(), source.size(), source.begin());
  const SourceUserRecord user = decodeSourceUserRecord(source);
  const TargetUserRecord converted = translateUserRecord(user);
  TargetRecordBytes target{};
  encodeTargetUserRecord(converted, target);
  testing::TestHost host;
  platform::ScopedHost scoped(host);
  console::ConsoleOutput console;
  console.writeLine({number, " ", console::LineItem::dosText(user.userName), converted.level});
  return {std::string(target.begin(), target.end()), host.output};
}

TEST(RandomSlots, GiveTheRecordsAndTheLinesOfTheGeneralWay) {
  testing::TempDir dir;
  std::mt19937 random(152);
  std::uniform_int_distribution<int> byte(0, 255);
  constexpr std::int32_t users = 300;
  std::string source;
  std::string expectedList;
  std::string expectedLines;
  for (std::int32_t number = 1; number <= users; ++number) {
    // The last slot holds its prefix and no more.
    std::string slot(number == users ? sourcePrefixSize : sourceSlotSize, ' ');
    // Runs of blanks at the ends of the texts now and then, so that trimming and cutting show.
    const auto bytes = static_cast<std::ptrdiff_t>(byte(random) % 2 == 0 ? slot.size() : 60);
    std::generate(slot.begin(), slot.begin() + bytes,
                  [&] { return static_cast<char>(byte(random)); });
    const GeneralWay expected = generalWay(number, slot);
    source += slot;
    expectedList += expected.record;
    expectedLines += "\r\n" + expected.line;
  }
  testing::writeFile(dir / "USER.DAT", source);
  std::filesystem::create_directory(dir / "simplex");

  testing::TestHost host;
  host.inputChunks = {(dir / "USER.DAT").string() + "\r\n" + (dir / "simplex").string() + "\r\n"};
  platform::ScopedHost scoped(host);
  EXPECT_THROW(runProgram({}), testing::ProgramExit);
  EXPECT_EQ(host.error, "");
  EXPECT_EQ(testing::readFile(dir / "simplex" / "USERLIST.BBS"), expectedList);
  // Behind the "Creating SIMPLEX" line, the users' lines and the line end the program ends with.
  const std::string creating = " Creating SIMPLEX: " + (dir / "simplex").string() + "\\USERLIST.BBS";
  EXPECT_TRUE(host.output.ends_with(creating + expectedLines + "\r\n"));
}

}  // namespace
}  // namespace migral::conversion
