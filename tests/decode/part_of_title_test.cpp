#include "decode/part_of_title.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fixture/ifo_builder.hpp"
#include "fixture/run.hpp"
#include "fixture/table_builders.hpp"
#include "report/ifo_ptt.hpp"

namespace {

using fixture::Bytes;
using fixture::partOfTitleTable;
using fixture::sector;

// Three titles; the first's offset lies past the table, so it ends (where the second
// begins) before it begins. Offsets at 0x08, 0x0C, 0x10; title 2's chapter at 0x14,
// title 3's two at 0x18.
Bytes firstTitleBad() {
  return sector(partOfTitleTable({{.chapters = {}, .offset = 0x7FFF},
                                  {.chapters = {{2, 1}}, .offset = 0x14},
                                  {.chapters = {{3, 1}, {3, 2}}, .offset = 0x18}}));
}

const char* const TITLE_1_CUT = "ifo-report: warning: part-of-title table at 0x7fff: ";

TEST(PartOfTitleTable, OneBadTitleLosesOnlyItself) {
  const Bytes table = firstTitleBad();
  std::optional<ptt_t> ptt;
  const fixture::Run run = fixture::capture(
      [&](Output& out) { ptt = ifoDecodePTT(out, table.view(), PttTitleRule::KEEP); });
  ASSERT_TRUE(ptt);
  ASSERT_EQ(ptt->num_titles, 3U);
  EXPECT_EQ(ptt->titles[0].num_chapters, 0U);
  EXPECT_EQ(ptt->titles[1].num_chapters, 1U);
  ASSERT_EQ(ptt->titles[2].num_chapters, 2U);
  EXPECT_EQ(ifoPttChapter(ptt->titles[2], 1).pgc_number, 3U);
  EXPECT_EQ(ifoPttChapter(ptt->titles[2], 1).pg_number, 2U);
  // The one warning is title 1's.
  EXPECT_TRUE(run.err.starts_with(TITLE_1_CUT)) << run.err;
  EXPECT_NE(run.err.find(" chapters of title 1 lie past the end of the table\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// The report gives the whole section up at the bad title, and reads no title after it.
TEST(PartOfTitleTable, TheReportGivesTheWholeTableUp) {
  const ifo_t ifo = fixture::withSlot(SLOT_TITLE_INDEX, firstTitleBad());
  const fixture::Run run =
      fixture::capture([&](Output& out) { ifoPrintPTT(out, ifoReadPTT(out, &ifo)); });
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with(TITLE_1_CUT)) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

TEST(PartOfTitleTable, ExtentsOfEachTitle) {
  const Bytes table = firstTitleBad();
  const ByteView view = table.view();
  const std::optional<PttTitleExtent> first = ifoPttTitleExtent(view, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->start, 0x7FFFU);
  EXPECT_EQ(first->end, 0x14U);
  // Counted in unsigned 32 bits, a title that ends before it begins wraps; counted
  // forward, it has no chapters.
  EXPECT_EQ(first->listed(), (0x14U - 0x7FFFU) >> 2);
  EXPECT_EQ(first->ascending(), 0U);
  const std::optional<PttTitleExtent> second = ifoPttTitleExtent(view, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->listed(), 1U);
  EXPECT_EQ(second->ascending(), 1U);
  const std::optional<PttTitleExtent> last = ifoPttTitleExtent(view, 3);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->end, 0x20U);  // one past the end address 0x1F
  EXPECT_EQ(last->listed(), 2U);
  EXPECT_FALSE(ifoPttTitleExtent(view, 0));
  EXPECT_FALSE(ifoPttTitleExtent(view, 4));

  // Three titles claimed, the third offset cut: title 2 has no end, title 3 no start.
  Bytes cut = table;
  cut.resize(0x12);
  EXPECT_TRUE(ifoPttTitleExtent(cut.view(), 1));
  EXPECT_FALSE(ifoPttTitleExtent(cut.view(), 2));
  EXPECT_FALSE(ifoPttTitleExtent(cut.view(), 3));
}

}  // namespace
