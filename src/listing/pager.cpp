#include "listing/pager.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace migral::listing {

namespace {

// The width of a terminal that does not tell its own, as of the DOS screen.
constexpr std::size_t usualWidth = 80;

constexpr std::string_view widthVariable = "COLUMNS";

// The first of these that is set names the pager.
constexpr std::array<std::string_view, 2> pagerVariables = {"MIGRAL_PAGER", "PAGER"};
constexpr std::string_view defaultPager = "less";
constexpr std::string_view noPager = "cat";

// less quits where the text fits one screen (F), lets colours through (R) and leaves the screen
// as it was (X).
constexpr std::array<platform::EnvironmentDefault, 1> pagerDefaults = {{{"LESS", "FRX"}}};

// A command that holds one of these is run by the shell, as git runs its pager.
constexpr std::string_view pagerShellCharacters = "|&;<>()$`\\\"' \t\n*?[#~=%";

// A number of decimal digits alone, above 0; nothing for any other text.
std::size_t positiveNumber(std::string_view text) {
  std::size_t number = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
  const bool whole = read.ec == std::errc() && read.ptr == text.data() + text.size();
  return whole ? number : 0;
}

// The columns of the window, where it tells them.
std::size_t windowWidth(platform::WindowSize window) {
  return window.columns > 0 ? window.columns : usualWidth;
}

}  // namespace

std::size_t terminalWidth(platform::WindowSize window) {
  const std::optional<std::string> columns = platform::host().environmentVariable(widthVariable);
  if (const std::size_t asked = columns ? positiveNumber(*columns) : 0; asked > 0) {
    return asked;
  }
  return windowWidth(window);
}

bool tallerThanWindow(std::size_t lines, std::size_t lineWidth, platform::WindowSize window) {
  if (window.rows == 0) {
    return false;
  }
  // A line wraps where the window ends, whatever COLUMNS says.
  const std::size_t columns = windowWidth(window);
  const std::size_t screenLinesEach =
      lineWidth <= columns ? 1 : (lineWidth + columns - 1) / columns;
  return lines * screenLinesEach + 1 > window.rows;
}

bool startChosenPager() {
  platform::Host& host = platform::host();
  std::string command(defaultPager);
  for (const std::string_view variable : pagerVariables) {
    if (std::optional<std::string> chosen = host.environmentVariable(variable)) {
      command = std::move(*chosen);
      break;
    }
  }
  if (command.empty() || command == noPager) {
    return false;
  }
  const bool throughShell = command.find_first_of(pagerShellCharacters) != std::string::npos;
  return host.startPager(command, throughShell, pagerDefaults);
}

}  // namespace migral::listing
