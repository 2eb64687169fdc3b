#include "conversion/run_summary.hpp"

namespace migral::conversion {

namespace {

constexpr std::string_view noUserConverted = " Converted no user: the OPUS file holds none; ";

constexpr std::string_view unconfirmed =
    " Its file system could not confirm that the records are on the medium.";

std::string usersConverted(std::int32_t count) {
  return std::to_string(count) + (count == 1 ? " user" : " users");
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
  if (partBytes != 0) {
    const std::string bytes = std::to_string(partBytes);
    text += text.empty() ? "its last " + bytes + " bytes are from before"
                         : ", and so are its last " + bytes + " bytes";
    text += ", for its length of " + std::to_string(list.lengthBefore) +
            " bytes is not a whole number of " + std::to_string(list.recordLength) +
            "-byte records";
  }
  return text;
}

RunSummary summaryOf(const ListAtTheEnd& list) {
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

}  // namespace

RunSummary runSummary(const ListAtTheEnd& list) {
  RunSummary summary = summaryOf(list);
  if (list.onTheMediumUnconfirmed) {
    summary.afterName += unconfirmed;
  }
  return summary;
}

}  // namespace migral::conversion
