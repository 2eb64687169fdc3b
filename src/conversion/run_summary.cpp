#include "conversion/run_summary.hpp"

namespace migral::conversion {

namespace {

constexpr std::string_view noUserConverted = " Converted no user: the OPUS file holds none; ";

std::string usersConverted(std::int32_t count) {
  return std::to_string(count) + (count == 1 ? " user" : " users");
}

std::string bytesOf(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The records of the list that this run did not write, from the first one after its own: whole
// records, and the bytes of a record cut short at the list's end.
std::string leftFromBefore(const ListAtTheEnd& list) {
  const std::int64_t firstOld = std::int64_t{list.usersConverted} + 1;
  const std::int64_t wholeRecords = list.lengthBefore / list.recordLength;
  const std::int64_t partBytes = list.lengthBefore % list.recordLength;
  std::string text;
  if (wholeRecords == firstOld) {
    text = "record " + std::to_string(firstOld) + " is from before";
  } else if (wholeRecords > firstOld) {
    text = "records " + std::to_string(firstOld) + " to " + std::to_string(wholeRecords) +
           " are from before";
  }
  if (partBytes == 1) {
    text += text.empty() ? "its last byte is from before" : ", and so is its last byte";
  } else if (partBytes != 0) {
    const std::string bytes = std::to_string(partBytes);
    text += text.empty() ? "its last " + bytes + " bytes are from before"
                         : ", and so are its last " + bytes + " bytes";
  }
  if (partBytes != 0) {
    text += ", for its length of " + bytesOf(list.lengthBefore) + " is not a whole number of " +
            std::to_string(list.recordLength) + "-byte records";
  }
  return text;
}

}  // namespace

RunSummary runSummary(const ListAtTheEnd& list) {
  const std::int64_t written = std::int64_t{list.usersConverted} * list.recordLength;
  if (list.usersConverted == 0) {
    if (list.created) {
      return {std::string(noUserConverted), " is a new, empty list."};
    }
    if (list.lengthBefore == 0) {
      return {std::string(noUserConverted), " is empty, as it was."};
    }
    return {std::string(noUserConverted) + "in ", ", " + leftFromBefore(list) + "."};
  }
  RunSummary summary{" Converted " + usersConverted(list.usersConverted) + " into ", ""};
  if (list.created) {
    summary.afterName = ", a new list.";
  } else if (list.lengthBefore <= written) {
    summary.afterName = "; nothing in it is from before.";
  } else {
    summary.afterName =
        "; " + leftFromBefore(list) + "; delete the list first for a list of " +
        (list.usersConverted == 1 ? std::string("this user")
                                  : "these " + usersConverted(list.usersConverted)) +
        " only.";
  }
  return summary;
}

}  // namespace migral::conversion
