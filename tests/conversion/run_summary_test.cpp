/*
 * Pins the exact wording of the end-of-run and dry-run summaries. Each case feeds a ListAtTheEnd
 * to runSummary or dryRunSummary, joins the returned pieces with L for the list's name and B for
 * the backup's, and compares the result with a literal sentence. Lengths are written as whole
 * records times 152 plus a remainder, so the record numbers and byte counts in the expected text
 * can be worked out from the case itself. The cases sit around the boundary where the old list is
 * as long as the records just converted.
 */
#include "conversion/run_summary.hpp"

#include <gtest/gtest.h>

#include <string>

namespace migral::conversion {
namespace {

// The expected sentences spell out 152 and the byte totals as literals, so changing this value
// alone makes the cases with leftover bytes fail.
constexpr std::int32_t recordLength = 152;

// The label serves twice: as the test's name, which must be unique within one instantiation and
// hold only letters, digits and underscores, and as the printed form of the parameter.
struct SummaryCase {
  const char* label;
  ListAtTheEnd list;
  std::string shown;  // with the list's name as L
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SummaryCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const SummaryCase& summary, std::ostream* stream) {
  *stream << summary.label;
}

class RunSummaryLine : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(RunSummaryLine, TellsTheUsersConvertedAndWhatTheListHoldsFromBefore) {
  const SummaryCase& summary = GetParam();
  const RunSummary text = runSummary(summary.list);
  EXPECT_EQ(text.beforeName + "L" + text.afterName, summary.shown);
  // The comparison above leaves this piece out, so it is checked separately: a finished run's
  // summary has no backup name and hence nothing to follow one.
  EXPECT_EQ(text.afterBackupName, "");
}

// The dry run's words: what a run would do, B standing for the backup's name.
struct DryRunCase {
  const char* label;
  ListAtTheEnd list;
  bool backedUp;
  std::string shown;
};

void PrintTo(const DryRunCase& summary, std::ostream* stream) {
  *stream << summary.label;
}

// A fixture of its own, because a parameterised fixture is tied to one parameter type and the dry
// run's cases also carry backedUp.
class DryRunSummaryLine : public ::testing::TestWithParam<DryRunCase> {};

TEST_P(DryRunSummaryLine, TellsWhatARunWouldDo) {
  const DryRunCase& summary = GetParam();
  const RunSummary text = dryRunSummary(summary.list, summary.backedUp);
  // B is put in only for a backed-up case, but afterBackupName is joined in both, so stray words
  // there without a backup would show as a mismatch.
  EXPECT_EQ(
      text.beforeName + "L" + text.afterName + (summary.backedUp ? "B" : "") + text.afterBackupName,
      summary.shown);
}

// Leaves onTheMediumUnconfirmed at its default; unconfirmed() sets it for the cases that need it.
// lengthBefore is in bytes, not records, and need not be a multiple of recordLength.
ListAtTheEnd list(std::int32_t users, bool created, std::int64_t lengthBefore) {
  return {.usersConverted = users,
          .created = created,
          .lengthBefore = lengthBefore,
          .recordLength = recordLength};
}

// Five users fill 5 * 152 = 760 bytes, so only what lies beyond byte 760 is from before. A length
// of 10 * 152 + 40 = 1560 leaves records 6 to 10 and 40 bytes; 760 exactly leaves nothing; 761
// leaves one byte and no whole record. In ShorterOldList the 40 odd bytes go unmentioned, since
// 496 bytes lie wholly under the new records. With no user the old records count from 1, and the
// advice to delete the list is absent. The one-user, one-record and one-byte cases hold the
// singular forms.
INSTANTIATE_TEST_SUITE_P(
    EachList, RunSummaryLine,
    ::testing::Values(
        SummaryCase{"NewList", list(5, true, 0), " Converted 5 users into L, a new list."},
        SummaryCase{"OneUser", list(1, true, 0), " Converted 1 user into L, a new list."},
        SummaryCase{"NoUserNewList", list(0, true, 0),
                    " Converted no user: the OPUS file holds none; L is a new, empty list."},
        SummaryCase{"NoUserEmptyList", list(0, false, 0),
                    " Converted no user: the OPUS file holds none; L is empty, as it was."},
        SummaryCase{"NoUserOldList", list(0, false, 10 * 152),
                    " Converted no user: the OPUS file holds none; in L, records 1 to 10 are "
                    "from before."},
        SummaryCase{"ExistingEmptyList", list(5, false, 0),
                    " Converted 5 users into L; nothing in it is from before."},
        SummaryCase{"ShorterOldList", list(5, false, 3 * 152 + 40),
                    " Converted 5 users into L; nothing in it is from before."},
        SummaryCase{"OldListExactlyAsLong", list(5, false, 5 * 152),
                    " Converted 5 users into L; nothing in it is from before."},
        SummaryCase{"LongerOldList", list(5, false, 10 * 152),
                    " Converted 5 users into L; records 6 to 10 are from before; delete the list "
                    "first for a list of these 5 users only."},
        SummaryCase{"OneRecordLonger", list(1, false, 2 * 152),
                    " Converted 1 user into L; record 2 is from before; delete the list first "
                    "for a list of this user only."},
        SummaryCase{"LongerOldListOfNoWholeRecords", list(5, false, 10 * 152 + 40),
                    " Converted 5 users into L; records 6 to 10 are from before, and so are its "
                    "last 40 bytes, for its length of 1560 bytes is not a whole number of "
                    "152-byte records; delete the list first for a list of these 5 users only."},
        SummaryCase{"OnlyPartOfARecordLonger", list(5, false, 5 * 152 + 40),
                    " Converted 5 users into L; its last 40 bytes are from before, for its "
                    "length of 800 bytes is not a whole number of 152-byte records; delete the "
                    "list first for a list of these 5 users only."},
        SummaryCase{"OneByteLonger", list(5, false, 5 * 152 + 1),
                    " Converted 5 users into L; its last byte is from before, for its length of "
                    "761 bytes is not a whole number of 152-byte records; delete the list first "
                    "for a list of these 5 users only."},
        SummaryCase{"LongerOldListAndOneByte", list(5, false, 10 * 152 + 1),
                    " Converted 5 users into L; records 6 to 10 are from before, and so is its "
                    "last byte, for its length of 1521 bytes is not a whole number of 152-byte "
                    "records; delete the list first for a list of these 5 users only."},
        SummaryCase{"NoUserOldListOfOneByte", list(0, false, 1),
                    " Converted no user: the OPUS file holds none; in L, its last byte is from "
                    "before, for its length of 1 byte is not a whole number of 152-byte "
                    "records."},
        SummaryCase{"NoUserOldListOfNoWholeRecords", list(0, false, 40),
                    " Converted no user: the OPUS file holds none; in L, its last 40 bytes are "
                    "from before, for its length of 40 bytes is not a whole number of 152-byte "
                    "records."}),
    [](const auto& tested) { return std::string(tested.param.label); });

// Works on its own copy of the list, so it can wrap a call to list() directly inside a case.
ListAtTheEnd unconfirmed(ListAtTheEnd list) {
  list.onTheMediumUnconfirmed = true;
  return list;
}

// The warning is a sentence added after the complete usual text, whether that ends with the new
// list or with the advice to delete an old one. The labels repeat those of EachList, which is
// allowed because the instantiation's prefix is part of the test's full name.
INSTANTIATE_TEST_SUITE_P(
    FlushNotOffered, RunSummaryLine,
    ::testing::Values(SummaryCase{"NewList", unconfirmed(list(5, true, 0)),
                                  " Converted 5 users into L, a new list. Its file system could "
                                  "not confirm that the records are on the medium."},
                      SummaryCase{"LongerOldList", unconfirmed(list(5, false, 10 * 152)),
                                  " Converted 5 users into L; records 6 to 10 are from before; "
                                  "delete the list first for a list of these 5 users only. Its "
                                  "file system could not confirm that the records are on the "
                                  "medium."}),
    [](const auto& tested) { return std::string(tested.param.label); });

// The same boundaries in the conditional mood. The backup clause comes before the words on old
// records, whether or not any would stay. In LongerOldListBackedUp, 6 * 152 + 40 = 952 bytes
// against 760 converted leaves just record 6 and 40 bytes, hence the singular.
INSTANTIATE_TEST_SUITE_P(
    EachList, DryRunSummaryLine,
    ::testing::Values(
        DryRunCase{"NewList", list(5, true, 0), false,
                   " Would convert 5 users into L, a new list."},
        DryRunCase{"NoUserNewList", list(0, true, 0), false,
                   " Would convert no user: the OPUS file holds none; L would be a new, empty "
                   "list."},
        DryRunCase{"NoUserEmptyList", list(0, false, 0), false,
                   " Would convert no user: the OPUS file holds none; L would stay empty, as it "
                   "is."},
        DryRunCase{"NoUserOldList", list(0, false, 10 * 152), false,
                   " Would convert no user: the OPUS file holds none; in L, records 1 to 10 would "
                   "stay from before."},
        DryRunCase{"ShorterOldList", list(5, false, 3 * 152), true,
                   " Would convert 5 users into L; would copy it to B first; nothing in it would "
                   "stay from before."},
        DryRunCase{"LongerOldList", list(5, false, 20 * 152), false,
                   " Would convert 5 users into L; records 6 to 20 would stay from before; delete "
                   "the list first for a list of these 5 users only."},
        DryRunCase{"LongerOldListBackedUp", list(5, false, 6 * 152 + 40), true,
                   " Would convert 5 users into L; would copy it to B first; record 6 would stay "
                   "from before, and so would its last 40 bytes, for its length of 952 bytes is "
                   "not a whole number of 152-byte records; delete the list first for a list of "
                   "these 5 users only."}),
    [](const auto& tested) { return std::string(tested.param.label); });

}  // namespace
}  // namespace migral::conversion
