#include "console/progress_line.hpp"

#include <cstring>
#include <string_view>

namespace migral::console {

ProgressLines::ProgressLines()
    : console_(programConsoleOutput()),
      host_(platform::host()),
      output_(host_.standardHandle(platform::StandardStream::output)),
      asRecord_(!console_.onTerminal()) {
  record_.fill(io::blank);
  std::memcpy(record_.data(), lineEnd.data(), lineEnd.size());
}

// A terminal shows names by its display rules, and the first line of all, or one behind a
// prompt, has no line end in front of it: those go as every other line goes.
void ProgressLines::showAsAnyLine(std::int32_t recordNumber,
                                  std::span<const char, nameWidth> userName, std::uint8_t level) {
  console_.writeLine({recordNumber, " ",
                      LineItem::dosText(std::string_view(userName.data(), userName.size())),
                      level});
}

void ProgressLines::layOutNumber(std::int32_t recordNumber) {
  const NumberField field = numberField(recordNumber);
  std::memcpy(record_.data() + numberStart, field.data(), field.size());
  nextNumber_ = recordNumber >= 0 ? std::int64_t{recordNumber} + 1 : noNumber;
}

}  // namespace migral::console
