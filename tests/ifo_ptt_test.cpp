#include "ifo_ptt.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "fixture_builder.hpp"

namespace {

using fixture::Bytes;
using fixture::sector;

// A handle holding `table` in the part-of-title slot, its buffer exactly as given.
ifo_t withTable(const Bytes& table) {
  return fixture::withSlot(SLOT_TITLE_INDEX, table);
}

// The table header: title count, end address and each title's chapter offset.
Bytes pttTable(std::uint16_t titles, std::uint32_t endAddress,
               const std::vector<std::uint32_t>& offsets) {
  Bytes table;
  table.be16(0x00, titles).be32(0x04, endAddress);
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    table.be32(0x08 + 4 * k, offsets[k]);
  }
  return table;
}

Bytes& chapter(Bytes& table, std::size_t offset, std::uint16_t pgc, std::uint16_t pg) {
  return table.be16(offset, pgc).be16(offset + 2, pg);
}

fixture::Run report(const ifo_t& ifo) {
  return fixture::capture([&](Output& out) { ifoPrintPTT(out, ifoReadPTT(out, &ifo)); });
}

void expectOneWarning(const std::string& err) {
  EXPECT_TRUE(err.starts_with("ifo-report: warning: part-of-title table")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.ends_with("\n")) << err;
}

TEST(PartOfTitle, TwoTitlesOfTwoChapters) {
  Bytes table = pttTable(2, 0x1F, {0x10, 0x18});
  chapter(table, 0x10, 1, 1);
  chapter(table, 0x14, 1, 2);
  chapter(table, 0x18, 2, 1);
  chapter(table, 0x1C, 2, 2);
  const auto run = report(withTable(sector(table)));
  EXPECT_EQ(run.out,
            "\nPART OF TITLE\n"
            "---\n"
            "number of titles: 2\n"
            "\n\tTitle: 0x1\tnumber of chapters: 2\n"
            "\t\t Chapter: 0x01\t PGC: 0x01\t PG: 0x01\n"
            "\t\t Chapter: 0x02\t PGC: 0x01\t PG: 0x02\n"
            "\n\tTitle: 0x2\tnumber of chapters: 2\n"
            "\t\t Chapter: 0x01\t PGC: 0x02\t PG: 0x01\n"
            "\t\t Chapter: 0x02\t PGC: 0x02\t PG: 0x02\n");
  EXPECT_EQ(run.err, "");
}

TEST(PartOfTitle, OneTitleOfThreeChapters) {
  Bytes table = pttTable(1, 0x17, {0x0C});
  chapter(table, 0x0C, 3, 1);
  chapter(table, 0x10, 0x100, 0xAB);
  chapter(table, 0x14, 0x1F, 0xFFFF);
  const auto run = report(withTable(sector(table)));
  EXPECT_EQ(run.out,
            "\nPART OF TITLE\n"
            "---\n"
            "number of titles: 1\n"
            "\n\tTitle: 0x1\tnumber of chapters: 3\n"
            "\t\t Chapter: 0x01\t PGC: 0x03\t PG: 0x01\n"
            "\t\t Chapter: 0x02\t PGC: 0x100\t PG: 0xab\n"
            "\t\t Chapter: 0x03\t PGC: 0x1f\t PG: 0xffff\n");
  EXPECT_EQ(run.err, "");
}

TEST(PartOfTitle, ChapterNumbersGrowPastTwoDigits) {
  // 256 chapters from 0x0C: the last ends at 0x0C + 0x400 - 1.
  Bytes table = pttTable(1, 0x40B, {0x0C});
  for (std::uint16_t j = 0; j < 256; ++j) {
    chapter(table, 0x0C + 4 * std::size_t{j}, 1, static_cast<std::uint16_t>(j + 1));
  }
  const auto run = report(withTable(sector(table)));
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

TEST(PartOfTitle, OffsetsAreUsedAtFullWidth) {
  // Cut to 16 bits, the offset 0x10000 would read the chapters from 0x0000.
  Bytes table = pttTable(1, 0x10007, {0x10000});
  chapter(table, 0x10000, 5, 6);
  chapter(table, 0x10004, 7, 8);
  const auto run = report(withTable(table));
  EXPECT_EQ(run.out,
            "\nPART OF TITLE\n"
            "---\n"
            "number of titles: 1\n"
            "\n\tTitle: 0x1\tnumber of chapters: 2\n"
            "\t\t Chapter: 0x01\t PGC: 0x05\t PG: 0x06\n"
            "\t\t Chapter: 0x02\t PGC: 0x07\t PG: 0x08\n");
  EXPECT_EQ(run.err, "");
}

TEST(PartOfTitle, NoSectionWithoutTitlesOrChapters) {
  struct Case {
    const char* name;
    ifo_t ifo;
  };
  Case cases[] = {
      {"empty slot", ifo_t{}},
      {"no titles", withTable(sector(pttTable(0, 0x07, {})))},
      {"equal successive offsets", withTable(sector(pttTable(2, 0x1F, {0x10, 0x10})))},
      // (0x1A - 0x18 + 1) / 4 rounds down to no chapter.
      {"last title shorter than an entry", withTable(sector(pttTable(2, 0x1A, {0x10, 0x18})))},
  };
  for (const Case& c : cases) {
    const auto run = report(c.ifo);
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
}

TEST(PartOfTitle, NoHandleIsReported) {
  const auto run = fixture::capture([](Output& out) { EXPECT_FALSE(ifoReadPTT(out, nullptr)); });
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(std::regex_match(run.err, std::regex("src/ifo_ptt\\.cpp/[0-9]+:no ifo structure "
                                                   "present\n")))
      << run.err;
}

TEST(PartOfTitle, ChaptersPastTheBufferAreCut) {
  // Five chapters listed from 0x0C, but the buffer ends after the third.
  Bytes table = pttTable(1, 0x1F, {0x0C});
  chapter(table, 0x0C, 1, 1);
  chapter(table, 0x10, 1, 2);
  chapter(table, 0x14, 1, 3);
  const auto run = report(withTable(table.resize(0x18)));
  EXPECT_EQ(run.out,
            "\nPART OF TITLE\n"
            "---\n"
            "number of titles: 1\n"
            "\n\tTitle: 0x1\tnumber of chapters: 3\n"
            "\t\t Chapter: 0x01\t PGC: 0x01\t PG: 0x01\n"
            "\t\t Chapter: 0x02\t PGC: 0x01\t PG: 0x02\n"
            "\t\t Chapter: 0x03\t PGC: 0x01\t PG: 0x03\n");
  expectOneWarning(run.err);
}

TEST(PartOfTitle, TitleWhollyPastTheBufferLeavesTheSectionOut) {
  Bytes table = pttTable(1, 0x80F, {0x800});
  const auto run = report(withTable(table.resize(SECTOR_SIZE)));
  EXPECT_EQ(run.out, "");
  expectOneWarning(run.err);
}

TEST(PartOfTitle, DecodingStopsAtAMissingOffsetWord) {
  // Three titles declared in a 16-byte buffer: title 2 needs the word at 0x10. Title 1's
  // one chapter is the offset word at 0x08 itself, the only bytes such a table has.
  const auto run = report(withTable(pttTable(3, 0x1F, {0x08, 0x0C}).resize(0x10)));
  EXPECT_EQ(run.out,
            "\nPART OF TITLE\n"
            "---\n"
            "number of titles: 1\n"
            "\n\tTitle: 0x1\tnumber of chapters: 1\n"
            "\t\t Chapter: 0x01\t PGC: 0x00\t PG: 0x08\n");
  expectOneWarning(run.err);
}

TEST(PartOfTitle, NoTitleDecodedLeavesTheSectionOut) {
  // Title 1 of 2 needs the word at 0x0C to know where it ends.
  const auto run = report(withTable(pttTable(2, 0x1F, {0x08}).resize(0x0C)));
  EXPECT_EQ(run.out, "");
  expectOneWarning(run.err);
}

TEST(PartOfTitle, DecreasingOffsetsGiveEachTitleTheRestOfTheTable) {
  // Title 1 runs from 0x20 to 0x1C and title 2 from 0x1C to 0x18: both differences wrap,
  // so both are cut to what lies inside the 0x28-byte buffer. Title 3 ends with the table.
  Bytes table = pttTable(3, 0x27, {0x20, 0x1C, 0x18});
  for (std::uint16_t i = 0; i < 4; ++i) {
    chapter(table, 0x18 + 4U * i, 0x10 + i, 0x20 + i);
  }
  const auto run = report(withTable(table));
  EXPECT_EQ(run.out,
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
            "\t\t Chapter: 0x04\t PGC: 0x13\t PG: 0x23\n");
  // One line for each title that was cut.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
}

}  // namespace
