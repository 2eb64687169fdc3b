#include "platform/windows_device_names.hpp"

#include <algorithm>
#include <array>

#include "platform/letter_case.hpp"

namespace migral::platform {

namespace {

using namespace std::string_view_literals;

constexpr auto deviceNames =
    std::to_array<std::string_view>({"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"});
constexpr auto numberedDevices = std::to_array<std::string_view>({"COM", "LPT"});
// The digits of a numbered device: 0 to 9, and the superscripts one, two and three in UTF-8.
constexpr auto deviceNumbers = std::to_array<std::string_view>(
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\u00b9"sv, "\u00b2"sv, "\u00b3"sv});

std::string_view lastComponent(std::string_view name) {
  while (!name.empty() && name.back() == ':') {
    name.remove_suffix(1);
  }
  const std::size_t separator = name.find_last_of("\\/:");
  return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// The part Windows compares with its device names: before the first ".", without the blanks at
// its end.
std::string_view devicePart(std::string_view component) {
  std::string_view part = component.substr(0, component.find('.'));
  while (!part.empty() && part.back() == ' ') {
    part.remove_suffix(1);
  }
  return part;
}

bool isNumberedDevice(std::string_view part) {
  return std::any_of(numberedDevices.begin(), numberedDevices.end(), [part](std::string_view kind) {
    return part.size() > kind.size() && sameIgnoringCase(part.substr(0, kind.size()), kind) &&
           std::find(deviceNumbers.begin(), deviceNumbers.end(), part.substr(kind.size())) !=
               deviceNumbers.end();
  });
}

}  // namespace

bool isWindowsDeviceName(std::string_view name) {
  const std::string_view part = devicePart(lastComponent(name));
  return isNumberedDevice(part) ||
         std::any_of(deviceNames.begin(), deviceNames.end(),
                     [part](std::string_view device) { return sameIgnoringCase(part, device); });
}

}  // namespace migral::platform
