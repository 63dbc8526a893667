#include "report/ifo_ptt.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "fixture/ifo_builder.hpp"
#include "fixture/run.hpp"
#include "fixture/table_builders.hpp"

namespace {

using fixture::Bytes;
using fixture::Chapter;
using fixture::partOfTitleTable;
using fixture::sector;

// A handle holding `table` in the part-of-title slot, its buffer exactly as given.
ifo_t withTable(const Bytes& table) {
  return fixture::withSlot(SLOT_TITLE_INDEX, table);
}

fixture::Run report(const ifo_t& ifo) {
  return fixture::capture([&](Output& out) { ifoPrintPTT(out, ifoReadPTT(out, &ifo)); });
}

// Each warning is one line about the part-of-title table.
void expectWarnings(const std::string& err, std::size_t lines) {
  const std::string_view prefix = "ifo-report: warning: part-of-title table";
  EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')), lines) << err;
  for (std::size_t at = 0; at < err.size(); at = err.find('\n', at) + 1) {
    EXPECT_EQ(err.compare(at, prefix.size(), prefix), 0) << err;
  }
  EXPECT_TRUE(err.empty() || err.ends_with("\n")) << err;
}

TEST(PartOfTitle, EveryTitleWithItsChapters) {
  struct Case {
    const char* name;
    Bytes table;
    std::string out;
    std::size_t warnings = 0;
  };
  std::vector<Chapter> fromTheEnd;  // the shared entries of the decreasing offsets
  for (std::uint16_t i = 0; i < 4; ++i) {
    fromTheEnd.push_back(
        {static_cast<std::uint16_t>(0x10 + i), static_cast<std::uint16_t>(0x20 + i)});
  }
  const Case cases[] = {
      // End address 0x1F; offsets 0x10 and 0x18.
      {"two titles of two chapters",
       sector(partOfTitleTable({{.chapters = {{1, 1}, {1, 2}}}, {.chapters = {{2, 1}, {2, 2}}}})),
       "\nPART OF TITLE\n"
       "---\n"
       "number of titles: 2\n"
       "\n\tTitle: 0x1\tnumber of chapters: 2\n"
       "\t\t Chapter: 0x01\t PGC: 0x01\t PG: 0x01\n"
       "\t\t Chapter: 0x02\t PGC: 0x01\t PG: 0x02\n"
       "\n\tTitle: 0x2\tnumber of chapters: 2\n"
       "\t\t Chapter: 0x01\t PGC: 0x02\t PG: 0x01\n"
       "\t\t Chapter: 0x02\t PGC: 0x02\t PG: 0x02\n"},
      // Offset 0x0C, end address 0x17.
      {"one title of three chapters",
       sector(partOfTitleTable({{.chapters = {{3, 1}, {0x100, 0xAB}, {0x1F, 0xFFFF}}}})),
       "\nPART OF TITLE\n"
       "---\n"
       "number of titles: 1\n"
       "\n\tTitle: 0x1\tnumber of chapters: 3\n"
       "\t\t Chapter: 0x01\t PGC: 0x03\t PG: 0x01\n"
       "\t\t Chapter: 0x02\t PGC: 0x100\t PG: 0xab\n"
       "\t\t Chapter: 0x03\t PGC: 0x1f\t PG: 0xffff\n"},
      // Cut to 16 bits, the offset 0x10000 would read the chapters from 0x0000.
      {"offsets used at full width",
       partOfTitleTable({{.chapters = {{5, 6}, {7, 8}}, .offset = 0x10000}}),
       "\nPART OF TITLE\n"
       "---\n"
       "number of titles: 1\n"
       "\n\tTitle: 0x1\tnumber of chapters: 2\n"
       "\t\t Chapter: 0x01\t PGC: 0x05\t PG: 0x06\n"
       "\t\t Chapter: 0x02\t PGC: 0x07\t PG: 0x08\n"},
      // Five chapters listed from 0x0C, but the buffer ends after the third.
      {"chapters past the buffer are cut",
       partOfTitleTable({{.chapters = {{1, 1}, {1, 2}, {1, 3}}}}, {.endAddress = 0x1F}),
       "\nPART OF TITLE\n"
       "---\n"
       "number of titles: 1\n"
       "\n\tTitle: 0x1\tnumber of chapters: 3\n"
       "\t\t Chapter: 0x01\t PGC: 0x01\t PG: 0x01\n"
       "\t\t Chapter: 0x02\t PGC: 0x01\t PG: 0x02\n"
       "\t\t Chapter: 0x03\t PGC: 0x01\t PG: 0x03\n",
       1},
      // Three titles declared in a 16-byte buffer: title 2 needs the word at 0x10. Title
      // 1's one chapter is the offset word at 0x08 itself, the only bytes such a table has.
      {"decoding stops at a missing offset word",
       partOfTitleTable({{.offset = 0x08}, {.offset = 0x0C}}, {.count = 3, .endAddress = 0x1F}),
       "\nPART OF TITLE\n"
       "---\n"
       "number of titles: 1\n"
       "\n\tTitle: 0x1\tnumber of chapters: 1\n"
       "\t\t Chapter: 0x01\t PGC: 0x00\t PG: 0x08\n",
       1},
      // Title 1 runs from 0x20 to 0x1C and title 2 from 0x1C to 0x18: both differences
      // wrap, so both are cut to what lies inside the 0x28-byte buffer (one warning each).
      // Title 3 ends with the table.
      {"decreasing offsets give each title the rest of the table",
       partOfTitleTable(
           {{.offset = 0x20}, {.offset = 0x1C}, {.chapters = fromTheEnd, .offset = 0x18}}),
       "\nPART OF TITLE\n"
       "---\n"
       "number of titles: 3\n"
       "\n\tTitle: 0x1\tnumber of chapters: 2\n"
       "\t\t Chapter: 0x01\t PGC: 0x12\t PG: 0x22\n"
       "\t\t Chapter: 0x02\t PGC: 0x13\t PG: 0x23\n"
       "\n\tTitle: 0x2\tnumber of chapters: 3\n"
       "\t\t Chapter: 0x01\t PGC: 0x11\t PG: 0x21\n"
       "\t\t Chapter: 0x02\t PGC: 0x12\t PG: 0x22\n"
       "\t\t Chapter: 0x03\t PGC: 0x13\t PG: 0x23\n"
       "\n\tTitle: 0x3\tnumber of chapters: 4\n"
       "\t\t Chapter: 0x01\t PGC: 0x10\t PG: 0x20\n"
       "\t\t Chapter: 0x02\t PGC: 0x11\t PG: 0x21\n"
       "\t\t Chapter: 0x03\t PGC: 0x12\t PG: 0x22\n"
       "\t\t Chapter: 0x04\t PGC: 0x13\t PG: 0x23\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = report(withTable(c.table));
    EXPECT_EQ(run.out, c.out);
    expectWarnings(run.err, c.warnings);
  }
}

TEST(PartOfTitle, ChapterNumbersGrowPastTwoDigits) {
  // 256 chapters from 0x0C: the last ends at 0x0C + 0x400 - 1.
  fixture::Title title;
  for (std::uint16_t j = 1; j <= 256; ++j) {
    title.chapters.push_back({1, j});
  }
  const auto run = report(withTable(sector(partOfTitleTable({title}))));
  EXPECT_TRUE(
      run.out.starts_with("\nPART OF TITLE\n---\nnumber of titles: 1\n"
                          "\n\tTitle: 0x1\tnumber of chapters: 256\n"
                          "\t\t Chapter: 0x01\t PGC: 0x01\t PG: 0x01\n"))
      << run.out;
  EXPECT_NE(run.out.find("\t\t Chapter: 0x0f\t PGC: 0x01\t PG: 0x0f\n"), std::string::npos);
  EXPECT_TRUE(
      run.out.ends_with("\t\t Chapter: 0xff\t PGC: 0x01\t PG: 0xff\n"
                        "\t\t Chapter: 0x100\t PGC: 0x01\t PG: 0x100\n"))
      << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(PartOfTitle, NoSectionWithoutTitlesOrChapters) {
  struct Case {
    const char* name;
    ifo_t ifo;
    std::size_t warnings = 0;
  };
  Case cases[] = {
      {"empty slot", ifo_t{}},
      {"no titles", withTable(sector(partOfTitleTable({})))},
      {"equal successive offsets",
       withTable(
           sector(partOfTitleTable({{.offset = 0x10}, {.offset = 0x10}}, {.endAddress = 0x1F})))},
      // (0x1A - 0x18 + 1) / 4 rounds down to no chapter.
      {"last title shorter than an entry",
       withTable(
           sector(partOfTitleTable({{.offset = 0x10}, {.offset = 0x18}}, {.endAddress = 0x1A})))},
      {"title wholly past the buffer",
       withTable(partOfTitleTable({{.offset = 0x800}}, {.endAddress = 0x80F}).resize(SECTOR_SIZE)),
       1},
      // Title 1 of 2 needs the word at 0x0C to know where it ends.
      {"no title decoded",
       withTable(partOfTitleTable({{.offset = 0x08}}, {.count = 2, .endAddress = 0x1F})), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = report(c.ifo);
    EXPECT_EQ(run.out, "");
    expectWarnings(run.err, c.warnings);
  }
}

TEST(PartOfTitle, NoHandleIsReported) {
  const auto run = fixture::capture([](Output& out) { EXPECT_FALSE(ifoReadPTT(out, nullptr)); });
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(std::regex_match(run.err, std::regex("src/decode/part_of_title\\.cpp/[0-9]+:no ifo structure "
                                                   "present\n")))
      << run.err;
}

// Titles that all share one long run of chapters print the square of the table's size:
// once the output stops at its budget, the walk ends too, instead of going through
// 65535 x 65536 chapters that print nothing.
TEST(PartOfTitle, AStoppedReportEndsTheWalk) {
  const Bytes chapters(4 * 65536);
  ptt_t ptt;
  ptt.titles.assign(65535, ptt_title_t{.num_chapters = 65536, .chapters = chapters.view()});
  ptt.num_titles = 65535;
  const auto started = std::chrono::steady_clock::now();
  const auto run = fixture::capture([&](Output& out) {
    out.setBudget(4096);
    ifoPrintPTT(out, ptt);
  });
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
  EXPECT_LT(seconds.count(), 10.0);
  const std::string start =
      "\nPART OF TITLE\n---\nnumber of titles: 65535\n\n\tTitle: 0x1\tnumber of chapters: "
      "65536\n\t\t Chapter: 0x01\t PGC: 0x00\t PG: 0x00\n";
  EXPECT_TRUE(run.out.starts_with(start)) << run.out.substr(0, 200);
  EXPECT_LE(run.out.size(), 4096U);
}

}  // namespace
