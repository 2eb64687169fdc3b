/*
 * Runs one conversion in this process twice over a test host, with replies first from a terminal
 * and then from redirected input, and checks the origin recorded with each name lookup. Each pass
 * installs its own host before the I/O layer is set up, and ends the program while that host is
 * still in place.
 */
#include "conversion/conversion_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "io/program_end.hpp"
#include "program.hpp"
#include "support/temp_dir.hpp"
#include "support/test_host.hpp"
#include "support/user_records.hpp"

namespace migral::conversion {
namespace {

using testing::CallKind;
using testing::TestHost;

// The host spells every name the run uses by where the operator's reply came from: the source
// by its own reply, the list by the directory's.
TEST(ConversionRunNames, EachNameTheHostLooksUpComesFromWhereItsReplyCameFrom) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "opus");
  std::filesystem::create_directory(dir / "simplex");
  testing::writeFile(dir / "opus/USER.DAT", testing::opusFile({{.userName = "SYSOP"}}));
  const std::filesystem::path start = std::filesystem::current_path();
  // The replies are relative paths, so they lead to the files made above only from this directory.
  std::filesystem::current_path(dir.path());
  for (const bool typed : {true, false}) {
    TestHost host;
    host.inputIsDevice = typed;
    host.inputIsTerminal = typed;
    host.inputChunks = {"opus\\USER.DAT\r\n", "simplex\r\n"};
    platform::ScopedHost scoped(host);
    setUpIoLayer();

    EXPECT_EQ(runConversion(), RunOutcome::converted);

    const auto lookups = host.callsOf(CallKind::resolveName);
    // An assertion that stops the test here, since back() below needs a lookup to return.
    ASSERT_EQ(lookups.size(), 3U) << "the existence test and the two opens";
    for (const auto& lookup : lookups) {
      EXPECT_EQ(lookup.origin,
                typed ? platform::NameOrigin::typed : platform::NameOrigin::redirected)
          << lookup.name;
    }
    EXPECT_EQ(lookups.back().name, "simplex\\USERLIST.BBS");
    // Under the test host the program's end arrives as an exception, so the loop can go on to the
    // redirected pass.
    EXPECT_THROW(io::endProgram(0), testing::ProgramExit);
  }
  std::filesystem::current_path(start);
}

}  // namespace
}  // namespace migral::conversion
