// The title program chain table, the menu program chain unit table and its language
// units.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixture_builder.hpp"
#include "ifo_main.hpp"
#include "pgc.hpp"

namespace {

using fixture::Bytes;
using fixture::IfoBuilder;
using fixture::kSeparator;
using fixture::occurrences;
using fixture::withSlot;

fixture::Run printTitle(const Bytes& table) {
  const ifo_t ifo = withSlot(SLOT_TITLE_PGCIT, table);
  return fixture::capture([&](Output& out) { ifoPrintPGCI(out, ifo); });
}

fixture::Run printMenu(const Bytes& table) {
  const ifo_t ifo = withSlot(SLOT_MENU_PGCIT, table);
  return fixture::capture([&](Output& out) { ifoPrintMenuPGCI(out, ifo); });
}

// A search table: its count, then one entry per offset (the rest of each entry zero).
Bytes searchTable(std::uint16_t count, const std::vector<std::uint32_t>& offsets) {
  Bytes table;
  table.be16(0, count);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    table.be32(0x08 + 8 * i + 4, offsets[i]);
  }
  table.resize(std::max<std::size_t>(table.size(), 8));
  return table;
}

// A program chain with nothing but its first byte set; no commands, programs or cells.
Bytes chain(std::uint8_t id) {
  return Bytes(PGC_FIXED_SIZE).u8(0x00, id);
}

// Its block, as the report prints it.
std::string chainBlock(const std::string& id) {
  std::string text =
      "\n\tPROGRAM CHAIN\n"
      "\t---\n"
      "foo1: " +
      id +
      " 0\n"
      "num_programs: 0  num_cells: 0\n"
      "\n\t\tchain time: 00:00:00:00\n"
      "25 non-dropframes/s\n"
      "foo2: 0 0\n"
      "foo3: 0 0\n"
      "\n\t\tAUDIO\n"
      "\n\t\tSUBPICTURE\n"
      "\n\t0x0000: 00  00  00  00  00  00  00  00  "
      "\n\t\tCLUT:\n";
  for (int i = 0; i < 16; ++i) {
    text += "\t\t\t0xY:0x0 Cr:0x0 Cb:0x0\n";
  }
  return text;
}

const std::string kTitleHead = "\nTITLE PROGAM CHAIN INFORMATION\n---\n";
const std::string kMenuHead = kSeparator + "\nMENU PROGRAM CHAIN INFORMATION\n---\n";

TEST(TitleProgramChains, EveryChainAfterItsSeparatorAndHeading) {
  Bytes table = searchTable(2, {0x18, 0x18 + PGC_FIXED_SIZE});
  table.put(0x18, chain(0xA1)).put(0x18 + PGC_FIXED_SIZE, chain(0x02));
  const fixture::Run run = printTitle(table);
  EXPECT_EQ(run.out, kTitleHead + "number of units: 2\n" + kSeparator + "\n\tPC [0]\n\t---\n" +
                         chainBlock("a1") + kSeparator + "\n\tPC [1]\n\t---\n" + chainBlock("2"));
  EXPECT_EQ(run.err, "");
}

TEST(MenuProgramChains, LanguageUnitsWithTheirEntriesAndChains) {
  // One language unit at 0x10; its two chains at 0x18 and 0x18 + 0xEC from its start.
  Bytes lu = searchTable(2, {0x18, 0x18 + PGC_FIXED_SIZE});
  lu.put(0x08, Bytes{0x83, 0x00, 0x3A, 0x05});  // names menu type 3
  lu.put(0x10, Bytes{0x83, 0x00, 0x30, 0x05});  // the same, but bits 0-3 of byte 2 are clear
  lu.put(0x18, chain(1)).put(0x18 + PGC_FIXED_SIZE, chain(2));
  Bytes table = searchTable(1, {0x10});
  table.put(0x10, lu);
  const fixture::Run run = printMenu(table);
  EXPECT_EQ(run.out, kMenuHead + "number of units: 1\n" + kSeparator +
                         "\n\tLU [0]\n\t---\n"
                         "\n\tLANGUAGE UNIT\n"
                         "\t\t1: menu_id: Root\tmenu: 53 parental: 0\n"
                         "\t\t2:\t\t\t\tmenu: 53 parental: 0\n"
                         "\n\tPC [0]\n\t---\n" +
                         chainBlock("1") + "\n\tPC [1]\n\t---\n" + chainBlock("2"));
  EXPECT_EQ(run.err, "");
}

TEST(ProgramChainTables, EmptySlotsPrintNothing) {
  const ifo_t empty;
  const fixture::Run run = fixture::capture([&](Output& out) {
    ifoPrintPGCI(out, empty);
    ifoPrintMenuPGCI(out, empty);
  });
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST(ProgramChainTables, CountsOfZero) {
  EXPECT_EQ(printTitle(searchTable(0, {})).out, kTitleHead + "number of units: 0\n");
  EXPECT_EQ(printMenu(searchTable(0, {})).out, kMenuHead + "number of units: 0\n");
  Bytes table = searchTable(1, {0x10});
  table.put(0x10, searchTable(0, {}));
  const fixture::Run run = printMenu(table);
  EXPECT_EQ(run.out, kMenuHead + "number of units: 1\n" + kSeparator +
                         "\n\tLU [0]\n\t---\n\n\tLANGUAGE UNIT\n");
  EXPECT_EQ(run.err, "");
}

TEST(ProgramChainTables, TitleCountsInDecimalMenuCountsInHex) {
  // 16 entries each, all locating the same record after the entries.
  const std::vector<std::uint32_t> offsets(16, 0x88);
  Bytes titles = searchTable(16, offsets);
  titles.put(0x88, chain(7));
  Bytes menus = searchTable(16, offsets);
  menus.put(0x88, searchTable(0, {}));

  const fixture::Run title = printTitle(titles);
  EXPECT_TRUE(title.out.starts_with(kTitleHead + "number of units: 16\n" + kSeparator));
  EXPECT_EQ(occurrences(title.out, kSeparator + "\n\tPC ["), 16U);
  EXPECT_EQ(occurrences(title.out, "\n\tPROGRAM CHAIN\n"), 16U);
  EXPECT_TRUE(title.out.ends_with(kSeparator + "\n\tPC [15]\n\t---\n" + chainBlock("7")));
  EXPECT_EQ(title.err, "");

  const fixture::Run menu = printMenu(menus);
  EXPECT_TRUE(menu.out.starts_with(kMenuHead + "number of units: 10\n" + kSeparator));
  EXPECT_EQ(occurrences(menu.out, "\n\tLANGUAGE UNIT\n"), 16U);
  EXPECT_TRUE(menu.out.ends_with(kSeparator + "\n\tLU [15]\n\t---\n\n\tLANGUAGE UNIT\n"));
  EXPECT_EQ(menu.err, "");
}

TEST(ProgramChainTables, CountAbove255IsUsedWhole) {
  const std::uint32_t record = 8 + 8 * 512;
  Bytes table = searchTable(0x0200, std::vector<std::uint32_t>(512, record));
  table.put(record, chain(0));
  const fixture::Run run = printTitle(table);
  EXPECT_TRUE(run.out.starts_with(kTitleHead + "number of units: 512\n"));
  EXPECT_EQ(occurrences(run.out, "\n\tPC ["), 512U);
  EXPECT_EQ(occurrences(run.out, "\n\tPROGRAM CHAIN\n"), 512U);
  EXPECT_NE(run.out.find("\n\tPC [511]\n"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST(LanguageUnit, TenthEntryIsNumberedA) {
  const std::uint32_t record = 8 + 8 * 10;
  Bytes lu = searchTable(10, std::vector<std::uint32_t>(10, record));
  lu.put(0x08 + 8 * 9, Bytes{0x02, 0xFF, 0x11, 0x0F});  // menu type 2, menu 0xf1
  lu.put(record, chain(0x0A));
  const fixture::Run run =
      fixture::capture([&](Output& out) { ifoPrintLanguageUnit(out, lu.view()); });
  std::string entries;
  for (const char* n : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
    entries += std::string("\t\t") + n + ":\t\t\t\tmenu: 0 parental: 0\n";
  }
  entries += "\t\ta: menu_id: Title\tmenu: f1 parental: 0\n";
  ASSERT_TRUE(run.out.starts_with("\n\tLANGUAGE UNIT\n" + entries + "\n\tPC [0]\n\t---\n"))
      << run.out;
  EXPECT_TRUE(run.out.ends_with("\n\tPC [9]\n\t---\n" + chainBlock("a")));
  EXPECT_EQ(occurrences(run.out, "\n\tPROGRAM CHAIN\n"), 10U);
  EXPECT_EQ(run.err, "");
}

TEST(GetPGC, LocatesWithinTheBuffer) {
  // A search table at 0x20 of its buffer, which ends 0x40 bytes after the table's start.
  Bytes buffer(0x20);
  buffer.put(0x20, searchTable(3, {0x10, 0x3F, 0x40}));
  buffer.resize(0x60);
  const ByteView table = buffer.view().sub(0x20);
  struct Case {
    int index;
    int result;
    std::size_t origin;
    std::string err;
  };
  const std::vector<Case> cases = {
      {0, 0, 0x30, ""},
      {1, 0, 0x5F, ""},
      {2, -1, 0,
       "ifo-report: warning: search table at 0x20: entry 2 locates offset 0x40, past the end of "
       "the table\n"},
      {3, -1, 0, ""},
      {-1, -1, 0, ""},
  };
  for (const Case& c : cases) {
    ByteView found;
    int result = 0;
    const fixture::Run run =
        fixture::capture([&](Output& out) { result = ifoGetPGC(out, table, c.index, found); });
    EXPECT_EQ(result, c.result) << c.index;
    if (c.result == 0) {
      EXPECT_EQ(found.origin(), c.origin) << c.index;
      EXPECT_EQ(found.origin() + found.size(), buffer.size()) << c.index;
    }
    EXPECT_EQ(run.err, c.err) << c.index;
  }

  // A count that runs past the buffer: an entry outside is not located.
  const Bytes cut = searchTable(5, {0x08}).resize(0x10);
  ByteView found;
  int result = 0;
  const fixture::Run run =
      fixture::capture([&](Output& out) { result = ifoGetPGC(out, cut.view(), 1, found); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(run.err, "");
}

TEST(ProgramChainTableBounds, TitleEntriesEndBeforeTheFirstOutside) {
  // Room for three of five entries; each locates the buffer's end, which is not a chain.
  const Bytes table = searchTable(5, {0x20, 0x20, 0x20}).resize(0x20);
  const fixture::Run run = printTitle(table);
  EXPECT_EQ(run.out, kTitleHead + "number of units: 5\n" + kSeparator + "\n\tPC [0]\n\t---\n" +
                         kSeparator + "\n\tPC [1]\n\t---\n" + kSeparator + "\n\tPC [2]\n\t---\n");
  EXPECT_EQ(run.err,
            "ifo-report: warning: search table at 0x0: entry 0 locates offset 0x20, past the end "
            "of the table\n"
            "ifo-report: warning: search table at 0x0: entry 1 locates offset 0x20, past the end "
            "of the table\n"
            "ifo-report: warning: search table at 0x0: entry 2 locates offset 0x20, past the end "
            "of the table\n"
            "ifo-report: warning: title program chain table at 0x20: 2 of 5 search entries lie "
            "past the end of the table\n");
}

TEST(ProgramChainTableBounds, MenuEntriesEndBeforeTheFirstOutside) {
  // Room for three of five entries, each locating the last 8 bytes: a language unit with
  // a count of 0 (the first two bytes of entry 2).
  const Bytes table = searchTable(5, {0x18, 0x18, 0x18}).resize(0x20);
  const fixture::Run run = printMenu(table);
  std::string units;
  for (const char* i : {"0", "1", "2"}) {
    units += kSeparator + "\n\tLU [" + i + "]\n\t---\n\n\tLANGUAGE UNIT\n";
  }
  EXPECT_EQ(run.out, kMenuHead + "number of units: 5\n" + units);
  EXPECT_EQ(run.err,
            "ifo-report: warning: menu program chain unit table at 0x20: 2 of 5 search entries "
            "lie past the end of the table\n");
}

TEST(ProgramChainTableBounds, LanguageUnitHeaderPastTheEnd) {
  const Bytes table = searchTable(1, {0x10}).resize(0x14);
  const fixture::Run run = printMenu(table);
  EXPECT_EQ(run.out, kMenuHead + "number of units: 1\n" + kSeparator + "\n\tLU [0]\n\t---\n");
  EXPECT_EQ(run.err,
            "ifo-report: warning: language unit at 0x10: its 8-byte header runs past the end of "
            "the table\n");
}

TEST(ProgramChainTableBounds, LanguageUnitEntriesEndInBothPasses) {
  // A language unit at 0x10 listing three entries, of which the buffer holds one. Its
  // bytes 0x04-0x05 give the parental value 1 and, as the record offset 0x10000, locate
  // nothing inside. Both passes end at entry 1, and the cut is told once, where the
  // first pass ends.
  Bytes lu = searchTable(3, {});
  lu.put(0x08, Bytes{0x00, 0x00, 0x30, 0x05, 0x00, 0x01, 0x00, 0x00});
  lu.u8(0x10, 0x83);  // entry 1, cut after its first byte
  Bytes table = searchTable(1, {0x10});
  table.put(0x10, lu.resize(0x11));
  const fixture::Run run = printMenu(table);
  EXPECT_EQ(run.out, kMenuHead + "number of units: 1\n" + kSeparator +
                         "\n\tLU [0]\n\t---\n"
                         "\n\tLANGUAGE UNIT\n"
                         "\t\t1:\t\t\t\tmenu: 53 parental: 1\n"
                         "\n\tPC [0]\n\t---\n");
  EXPECT_EQ(run.err,
            "ifo-report: warning: language unit at 0x20: 2 of 3 search entries lie past the end "
            "of the table\n"
            "ifo-report: warning: search table at 0x10: entry 0 locates offset 0x10000, past the "
            "end of the table\n");
}

TEST(ProgramChainTables, DriverPrintsTitleThenMenuForEveryKind) {
  const Bytes empty = Bytes(SECTOR_SIZE).be32(0x04, 0x7FF);  // count 0
  const std::string title = kTitleHead + "number of units: 0\n";
  const std::string menu = kMenuHead + "number of units: 0\n";

  const fixture::Run titleSet = fixture::dump(
      IfoBuilder::titleSet().slot(SLOT_TITLE_PGCIT, 1, empty).slot(SLOT_MENU_PGCIT, 2, empty));
  EXPECT_NE(titleSet.out.find(title + menu), std::string::npos) << titleSet.out;
  EXPECT_EQ(titleSet.err, "");

  // A video manager loads no title program chain table.
  const fixture::Run videoManager =
      fixture::dump(IfoBuilder::videoManager().slot(SLOT_MENU_PGCIT, 2, empty));
  EXPECT_NE(videoManager.out.find(menu), std::string::npos) << videoManager.out;
  EXPECT_EQ(videoManager.out.find("TITLE PROGAM"), std::string::npos);
  EXPECT_EQ(videoManager.err, "");

  const fixture::Run neither =
      fixture::dump(IfoBuilder::other("DVDVIDEO-XYZ").table(0xCC, 1, empty));
  EXPECT_EQ(neither.out.find("PROGRAM CHAIN INFORMATION"), std::string::npos);
  EXPECT_EQ(neither.out.find("PROGAM CHAIN INFORMATION"), std::string::npos);
  EXPECT_EQ(neither.err, "");
}

}  // namespace
