/*
 * Builds title search tables in memory, decodes them through the entry list, and checks both the
 * fields of whole entries and the count and warning when the last entry is cut short.
 */
#include "decode/title_search.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fixture/run.hpp"
#include "fixture/table_builders.hpp"

namespace {

TEST(TitleSearchTable, EachEntryNamesItsTitle) {
  const fixture::Bytes table = fixture::titleSearchTable({
      {.angles = 1, .chapters = 12, .titleSet = 1, .titleInSet = 1},
      {.titleType = 0xFF,
       .angles = 9,
       .chapters = 0xFFFF,
       .parentalMask = 0xFFFF,
       .titleSet = 99,
       .titleInSet = 255,
       .startSector = 0xFFFFFFFF},
  });
  const EntryList entries = ifoTitleSearchEntries(table.view());
  // Stops the test here unless both entries are whole, since entries 0 and 1 are read below.
  ASSERT_EQ(entries.whole(), 2U);
  // The end is the address of the last byte, not one past it: an 8-byte header and two 12-byte
  // entries fill 32 bytes, so 31.
  EXPECT_EQ(ifoTitleSearchEnd(table.view()), 8U + 2 * 12 - 1);
  const TitleSearchEntry first = ifoTitleSearchEntry(entries.entry(0));
  EXPECT_EQ(first.angles, 1U);
  EXPECT_EQ(first.chapters, 12U);
  EXPECT_EQ(first.titleSet, 1U);
  EXPECT_EQ(first.titleInSet, 1U);
  // Neighbouring fields all ones leave each field its own bytes.
  const TitleSearchEntry second = ifoTitleSearchEntry(entries.entry(1));
  EXPECT_EQ(second.angles, 9U);
  EXPECT_EQ(second.chapters, 0xFFFFU);
  EXPECT_EQ(second.titleSet, 99U);
  EXPECT_EQ(second.titleInSet, 255U);
}

// The views name the cut entries as they call them.
TEST(TitleSearchTable, ACutNamesTheEntries) {
  fixture::Bytes table = fixture::titleSearchTable({{}, {}});
  // Keeps the header, title 1 and 4 of title 2's 12 bytes; the warning's address is where the cut
  // entry starts, 8 + 12 = 0x14.
  table.resize(8 + 12 + 4);
  const fixture::Run run = fixture::capture([&](Output& out) {
    EXPECT_EQ(wholeEntries(out, ifoTitleSearchEntries(table.view(), "titles")), 1U);
  });
  EXPECT_EQ(run.err,
            "ifo-report: warning: title search table at 0x14: 1 of 2 titles lie past the end of "
            "the table\n");
}

}  // namespace
