/*
 * Builds the closing sentence in pieces, with gaps where the list's name and, in a dry run, the
 * backup's name go. Both entry points hand summaryIn a Tense, so one set of decisions serves what
 * was done and what would be done. summaryIn compares the bytes written with the length at the
 * open and asks leftFromBefore for words only when older bytes remain. The entry points then add
 * the medium warning or the backup clause.
 */
#include "conversion/run_summary.hpp"

namespace migral::conversion {

namespace {

// The words that differ between what a run did and what a dry run says a run would do.
struct Tense {
  // Each text brings its own leading blank or punctuation, since the pieces are joined as they
  // stand.
  std::string_view converted;
  std::string_view noUserConverted;
  std::string_view newEmptyList;
  std::string_view emptyAsItWas;
  std::string_view oneFromBefore;
  std::string_view manyFromBefore;
  std::string_view andSoAreItsLast;
  std::string_view andSoIsItsLastByte;
  std::string_view nothingFromBefore;
};

constexpr Tense done{
    .converted = " Converted ",
    .noUserConverted = " Converted no user: the OPUS file holds none; ",
    .newEmptyList = " is a new, empty list.",
    .emptyAsItWas = " is empty, as it was.",
    .oneFromBefore = " is from before",
    .manyFromBefore = " are from before",
    .andSoAreItsLast = ", and so are its last ",
    .andSoIsItsLastByte = ", and so is its last byte",
    .nothingFromBefore = "; nothing in it is from before.",
};

constexpr Tense wouldBeDone{
    .converted = " Would convert ",
    .noUserConverted = " Would convert no user: the OPUS file holds none; ",
    .newEmptyList = " would be a new, empty list.",
    .emptyAsItWas = " would stay empty, as it is.",
    .oneFromBefore = " would stay from before",
    .manyFromBefore = " would stay from before",
    .andSoAreItsLast = ", and so would its last ",
    .andSoIsItsLastByte = ", and so would its last byte",
    .nothingFromBefore = "; nothing in it would stay from before.",
};

constexpr std::string_view unconfirmed =
    " Its file system could not confirm that the records are on the medium.";

std::string usersConverted(std::int32_t count) {
  return std::to_string(count) + (count == 1 ? " user" : " users");
}

std::string bytesOf(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The records of the list that this run did not write, from the first one after its own: whole
// records, and the bytes of a record cut short at the list's end.
std::string leftFromBefore(const ListAtTheEnd& list, const Tense& tense) {
  // summaryIn comes here only when lengthBefore exceeds the bytes written, so a part record lies
  // behind this run's records; recordLength must not be zero. The count is widened before 1 is
  // added, so the largest count cannot overflow. With 3 users, 152-byte records and 770 bytes
  // before, firstOld is 4, wholeRecords 5 and partBytes 10.
  const std::int64_t firstOld = std::int64_t{list.usersConverted} + 1;
  const std::int64_t wholeRecords = list.lengthBefore / list.recordLength;
  const std::int64_t partBytes = list.lengthBefore % list.recordLength;
  std::string text;
  if (wholeRecords == firstOld) {
    text = "record " + std::to_string(firstOld) + std::string(tense.oneFromBefore);
  } else if (wholeRecords > firstOld) {
    text = "records " + std::to_string(firstOld) + " to " + std::to_string(wholeRecords) +
           std::string(tense.manyFromBefore);
  }
  // If no whole old record was named, the part needs its own subject; otherwise it continues the
  // sentence. With 3 users and 500 bytes before, wholeRecords is 3, so the text starts with "its
  // last 44 bytes".
  if (partBytes == 1) {
    text += text.empty() ? "its last byte" + std::string(tense.oneFromBefore)
                         : std::string(tense.andSoIsItsLastByte);
  } else if (partBytes != 0) {
    const std::string bytes = std::to_string(partBytes);
    text += text.empty() ? "its last " + bytes + " bytes" + std::string(tense.manyFromBefore)
                         : std::string(tense.andSoAreItsLast) + bytes + " bytes";
  }
  if (partBytes != 0) {
    text += ", for its length of " + bytesOf(list.lengthBefore) + " is not a whole number of " +
            std::to_string(list.recordLength) + "-byte records";
  }
  return text;
}

RunSummary summaryIn(const ListAtTheEnd& list, const Tense& tense) {
  // Widened before multiplying: at 152 bytes a record, 14,128,182 users already pass the signed
  // 32-bit range.
  const std::int64_t written = std::int64_t{list.usersConverted} * list.recordLength;
  if (list.usersConverted == 0) {
    const std::string noUser(tense.noUserConverted);
    if (list.created) {
      return {noUser, std::string(tense.newEmptyList)};
    }
    if (list.lengthBefore == 0) {
      return {noUser, std::string(tense.emptyAsItWas)};
    }
    return {noUser + "in ", ", " + leftFromBefore(list, tense) + "."};
  }
  RunSummary summary{std::string(tense.converted) + usersConverted(list.usersConverted) + " into ",
                     ""};
  // Tested before the length, so lengthBefore plays no part for a list that the run created.
  if (list.created) {
    summary.afterName = ", a new list.";
  } else if (list.lengthBefore <= written) {
    summary.afterName = tense.nothingFromBefore;
  } else {
    summary.afterName =
        "; " + leftFromBefore(list, tense) + "; delete the list first for a list of " +
        (list.usersConverted == 1 ? std::string("this user")
                                  : "these " + usersConverted(list.usersConverted)) +
        " only.";
  }
  return summary;
}

}  // namespace

RunSummary runSummary(const ListAtTheEnd& list) {
  RunSummary summary = summaryIn(list, done);
  if (list.onTheMediumUnconfirmed) {
    summary.afterName += unconfirmed;
  }
  return summary;
}

RunSummary dryRunSummary(const ListAtTheEnd& list, bool backedUp) {
  RunSummary summary = summaryIn(list, wouldBeDone);
  if (backedUp) {
    // Saved before the next line replaces afterName. The line then reads: list name, "; would copy
    // it to ", backup name, " first", and the ending summaryIn chose.
    summary.afterBackupName = " first" + summary.afterName;
    summary.afterName = "; would copy it to ";
  }
  return summary;
}

}  // namespace migral::conversion
