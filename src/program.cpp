#include "program.hpp"

#include <utility>
#include <vector>

#include "command_line.hpp"
#include "console/console_input.hpp"
#include "console/console_output.hpp"
#include "conversion/conversion_run.hpp"
#include "io/failure_report.hpp"
#include "io/interrupt_report.hpp"
#include "io/program_end.hpp"
#include "io/record_file.hpp"
#include "listing/user_listing.hpp"
#include "platform/host.hpp"

namespace migral {

namespace {

// On a system too old for the program, or a process that cannot be made fit to run, there is
// nobody to tell: it ends at once, silently.
constexpr int exitStatusCannotRun = 1;

// Nothing was converted when the source file is missing; a script that feeds the program its
// replies must not take that for success.
constexpr int exitStatusSourceNotFound = 2;

int exitStatusOf(conversion::RunOutcome outcome) {
  switch (outcome) {
    case conversion::RunOutcome::converted:
      return io::exitStatusSuccess;
    case conversion::RunOutcome::sourceNotFound:
      return exitStatusSourceNotFound;
  }
  return io::exitStatusFailure;
}

// Help and the version are asked for by a reader or a script; a text that does not reach standard
// output fails as a console line would. A reader that has gone away (a closed pipe) wanted no
// more of it.
[[noreturn]] void showText(std::string_view text) {
  console::writeToStandardOutput(text);
  io::endProgram(io::exitStatusSuccess);
}

// On a terminal the argument shows as a typed name does in a failure report: no byte of it acts
// as a control there, C1 controls and broken UTF-8 included.
[[noreturn]] void refuseArgument(const CommandLine& commandLine) {
  platform::Host& host = platform::host();
  host.write(host.standardHandle(platform::StandardStream::error),
             refusalText(io::shownOnStandardError(commandLine.offendingArgument),
                         platform::hostLineEnd, commandLine.refusal, commandLine.listing.file));
  io::endProgram(exitStatusUsageError);
}

// The view of a user file has the I/O layer of a run, so that it fails and ends as a run does.
[[noreturn]] void showUsersAndEnd(const listing::ListingRequest& request) {
  setUpIoLayer();
  listing::showUsers(request);
  io::endProgram(io::exitStatusSuccess);
}

// The backup's defaults come from the environment, as for GNU cp and mv.
BackupDefaults backupDefaults() {
  platform::Host& host = platform::host();
  return {.versionControl = host.environmentVariable("VERSION_CONTROL"),
          .simpleBackupSuffix = host.environmentVariable("SIMPLE_BACKUP_SUFFIX")};
}

// Returns only when the arguments ask for the dialogue, with the replies they give and what
// they ask of the run.
CommandLine answerCommandLine(std::span<const std::string_view> arguments) {
  // A refusal names the value of VERSION_CONTROL where that is what it refuses.
  const BackupDefaults defaults = backupDefaults();
  CommandLine commandLine = readCommandLine(arguments, defaults);
  switch (commandLine.action) {
    case CommandLineAction::runDialogue:
      return commandLine;
    case CommandLineAction::showHelp:
      showText(helpText(platform::hostLineEnd));
    case CommandLineAction::showVersion:
      showText(versionText(platform::hostLineEnd));
    case CommandLineAction::showUsers:
      showUsersAndEnd(commandLine.listing);
    case CommandLineAction::refuseArgument:
      refuseArgument(commandLine);
  }
  return commandLine;
}

// Record files first, the console's open line last: whatever the files still owe is settled
// before the program's last line end goes out. Standard input is left where the next reader of
// it expects it, after a failure report as well.
void ioEndStep() {
  io::closeAllRecordFiles();
  console::returnUnusedInput();
  console::finishConsole();
}

}  // namespace

void setUpIoLayer(std::span<const std::string_view> givenReplies) {
  console::setUpConsole(givenReplies);
  io::onProgramEnd(ioEndStep);
  io::catchInterrupts();
}

void runProgram(std::span<const std::string_view> arguments) {
  platform::Host& host = platform::host();
  if (host.osVersion().major < oldestSupportedMajorVersion || !host.prepareProcess()) {
    host.exitProcess(exitStatusCannotRun);
  }
  const CommandLine commandLine = answerCommandLine(arguments);
  setUpIoLayer(commandLine.operands);
  io::endProgram(exitStatusOf(
      conversion::runConversion({.dryRun = commandLine.dryRun, .backup = commandLine.backup})));
}

}  // namespace migral
