// The title program chain table, the menu program chain unit table and its language
// units.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode/chain_tables.hpp"
#include "fixture/expected_text.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/program_chain.hpp"
#include "fixture/run.hpp"
#include "fixture/table_builders.hpp"
#include "report/ifo_main.hpp"
#include "report/pgc.hpp"

namespace {

using fixture::Bytes;
using fixture::IfoBuilder;
using fixture::languageUnit;
using fixture::menuProgramChainUnitTable;
using fixture::occurrences;
using fixture::SearchEntry;
using fixture::searchTable;
using fixture::SEPARATOR;
using fixture::titleProgramChainTable;
using fixture::withSlot;
using fixture::zeroProgramChain;

// Puts the table in an otherwise empty ifo_t and calls the title printer directly, not the driver,
// so the captured output begins with the title heading and holds nothing from other sections.
fixture::Run printTitle(const Bytes& table) {
  const ifo_t ifo = withSlot(SLOT_TITLE_PGCIT, table);
  return fixture::capture([&](Output& out) { ifoPrintPGCI(out, ifo); });
}

// The menu counterpart of printTitle: same capture, but through the menu slot and the printer that
// walks language units before chains.
fixture::Run printMenu(const Bytes& table) {
  const ifo_t ifo = withSlot(SLOT_MENU_PGCIT, table);
  return fixture::capture([&](Output& out) { ifoPrintMenuPGCI(out, ifo); });
}

// A program chain with nothing but its first byte set; no commands, programs or cells.
Bytes chain(std::uint8_t id) {
  // The id comes back in the text that zeroProgramChain(id) expects, so giving two records
  // different ids lets a test see which record was printed where.
  return fixture::programChain({.foo1 = {id, 0}});
}

// `count` entries, each locating its own copy of `record`.
std::vector<SearchEntry> copies(std::size_t count, const Bytes& record) {
  // Parentheses matter here: the vector is built from a count and a value, so copies(16, r) is
  // sixteen equal entries.
  return std::vector<SearchEntry>(count, {.record = record});
}

// The spelling PROGAM is part of the expected output and is compared byte for byte. The title
// heading has no separator before it, while MENU_HEAD starts with one; joining the two gives
// exactly what the driver test looks for.
const std::string TITLE_HEAD = "\nTITLE PROGAM CHAIN INFORMATION\n---\n";
const std::string MENU_HEAD = SEPARATOR + "\nMENU PROGRAM CHAIN INFORMATION\n---\n";

// Ids 0xA1 and 0x02 differ, so printing the records in the wrong order, or one of them twice,
// changes the text. A separator stands before each chain, including the first, and none after the
// last.
TEST(TitleProgramChains, EveryChainAfterItsSeparatorAndHeading) {
  const Bytes table = titleProgramChainTable({{.record = chain(0xA1)}, {.record = chain(0x02)}});
  const fixture::Run run = printTitle(table);
  EXPECT_EQ(run.out, TITLE_HEAD + "number of units: 2\n" + SEPARATOR + "\n\tPC [0]\n\t---\n" +
                         zeroProgramChain(0xA1) + SEPARATOR + "\n\tPC [1]\n\t---\n" +
                         zeroProgramChain(0x02));
  EXPECT_EQ(run.err, "");
}

// A language unit is printed in two passes: first the line for each entry, then the chains. Inside
// the unit no separator stands between chains, unlike in the title table.
TEST(MenuProgramChains, LanguageUnitsWithTheirEntriesAndChains) {
  // Reading 0x83003A05 by bytes: the low digit of 0x83 is menu type 3, printed as Root; the menu
  // number joins the low digit of 0x05 and the high digit of 0x3A into 53. In 0x83003005 the low
  // digit of byte 2 is 0, so the menu_id is left out although the type is still 3.
  const Bytes lu = languageUnit({
      {.category = 0x83003A05, .record = chain(1)},  // names menu type 3
      {.category = 0x83003005, .record = chain(2)},  // the same, but bits 0-3 of byte 2 are clear
  });
  const fixture::Run run = printMenu(menuProgramChainUnitTable({{.record = lu}}));
  EXPECT_EQ(run.out, MENU_HEAD + "number of units: 1\n" + SEPARATOR +
                         "\n\tLU [0]\n\t---\n"
                         "\n\tLANGUAGE UNIT\n"
                         "\t\t1: menu_id: Root\tmenu: 53 parental: 0\n"
                         "\t\t2:\t\t\t\tmenu: 53 parental: 0\n"
                         "\n\tPC [0]\n\t---\n" +
                         zeroProgramChain(1) + "\n\tPC [1]\n\t---\n" + zeroProgramChain(2));
  EXPECT_EQ(run.err, "");
}

// A default ifo_t has neither slot filled. An absent table gives no heading and no warning, which
// differs from a table that is present with a count of 0.
TEST(ProgramChainTables, EmptySlotsPrintNothing) {
  const ifo_t empty;
  const fixture::Run run = fixture::capture([&](Output& out) {
    ifoPrintPGCI(out, empty);
    ifoPrintMenuPGCI(out, empty);
  });
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// A table with no entries still prints its heading and count, but no separator, since separators
// belong to the entries. The last case is one level deeper: a unit without chains prints its own
// heading and stops.
TEST(ProgramChainTables, CountsOfZero) {
  EXPECT_EQ(printTitle(titleProgramChainTable({})).out, TITLE_HEAD + "number of units: 0\n");
  EXPECT_EQ(printMenu(menuProgramChainUnitTable({})).out, MENU_HEAD + "number of units: 0\n");
  const fixture::Run run = printMenu(menuProgramChainUnitTable({{.record = languageUnit({})}}));
  EXPECT_EQ(run.out, MENU_HEAD + "number of units: 1\n" + SEPARATOR +
                         "\n\tLU [0]\n\t---\n\n\tLANGUAGE UNIT\n");
  EXPECT_EQ(run.err, "");
}

// Sixteen entries is a count that tells the two bases apart: the title table prints it as 16, the
// menu table as 10. The bracketed indexes are decimal in both, so the last ones are PC [15] and LU
// [15].
TEST(ProgramChainTables, TitleCountsInDecimalMenuCountsInHex) {
  const fixture::Run title = printTitle(titleProgramChainTable(copies(16, chain(7))));
  EXPECT_TRUE(title.out.starts_with(TITLE_HEAD + "number of units: 16\n" + SEPARATOR));
  EXPECT_EQ(occurrences(title.out, SEPARATOR + "\n\tPC ["), 16U);
  EXPECT_EQ(occurrences(title.out, "\n\tPROGRAM CHAIN\n"), 16U);
  EXPECT_TRUE(title.out.ends_with(SEPARATOR + "\n\tPC [15]\n\t---\n" + zeroProgramChain(7)));
  EXPECT_EQ(title.err, "");

  const fixture::Run menu = printMenu(menuProgramChainUnitTable(copies(16, languageUnit({}))));
  EXPECT_TRUE(menu.out.starts_with(MENU_HEAD + "number of units: 10\n" + SEPARATOR));
  EXPECT_EQ(occurrences(menu.out, "\n\tLANGUAGE UNIT\n"), 16U);
  EXPECT_TRUE(menu.out.ends_with(SEPARATOR + "\n\tLU [15]\n\t---\n\n\tLANGUAGE UNIT\n"));
  EXPECT_EQ(menu.err, "");
}

// 512 is 0x200, whose low byte is 0, so a count cut to one byte would print no chains at all.
// Sharing one record keeps the table small: the entries end at 8 + 8 * 512 = 4104, and the record
// stands there.
TEST(ProgramChainTables, CountAbove255IsUsedWhole) {
  // 512 entries, all locating one record after them.
  const std::vector<SearchEntry> entries(512, {.offset = 8 + 8 * 512});
  // The entries carry explicit offsets and no record of their own, so the shared chain has to be
  // put in after the table is built, at the offset they name.
  Bytes table = titleProgramChainTable(entries);
  table.put(8 + 8 * 512, chain(0));
  const fixture::Run run = printTitle(table);
  EXPECT_TRUE(run.out.starts_with(TITLE_HEAD + "number of units: 512\n"));
  EXPECT_EQ(occurrences(run.out, "\n\tPC ["), 512U);
  EXPECT_EQ(occurrences(run.out, "\n\tPROGRAM CHAIN\n"), 512U);
  EXPECT_NE(run.out.find("\n\tPC [511]\n"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

// Entry lines count from 1 in hex, so the tenth is a, while the chain headings count from 0 in
// decimal, so the same entry's chain is PC [9].
TEST(LanguageUnit, TenthEntryIsNumberedA) {
  std::vector<SearchEntry> entries = copies(10, chain(0x0A));
  // Byte 3 is 0x0F and byte 2 is 0x11: low digit f followed by high digit 1 gives menu f1, and the
  // non-zero low digit of byte 2 makes the menu_id appear.
  entries[9].category = 0x02FF110F;  // menu type 2, menu 0xf1
  const Bytes lu = languageUnit(entries);
  const fixture::Run run =
      fixture::capture([&](Output& out) { ifoPrintLanguageUnit(out, lu.view()); });
  std::string entryLines;
  for (const char* n : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
    entryLines += std::string("\t\t") + n + ":\t\t\t\tmenu: 0 parental: 0\n";
  }
  entryLines += "\t\ta: menu_id: Title\tmenu: f1 parental: 0\n";
  ASSERT_TRUE(run.out.starts_with("\n\tLANGUAGE UNIT\n" + entryLines + "\n\tPC [0]\n\t---\n"))
      << run.out;
  EXPECT_TRUE(run.out.ends_with("\n\tPC [9]\n\t---\n" + zeroProgramChain(0x0A)));
  EXPECT_EQ(occurrences(run.out, "\n\tPROGRAM CHAIN\n"), 10U);
  EXPECT_EQ(run.err, "");
}

// Offsets count from the table's start, not the buffer's: 0x10 gives origin 0x20 + 0x10 = 0x30,
// 0x3F gives the last byte at 0x5F, and 0x40 gives 0x60, the first position outside. An index
// outside the count, 3 or -1, fails without a warning; a bad offset fails with one.
TEST(GetPGC, LocatesWithinTheBuffer) {
  // A search table at 0x20 of its buffer, which ends 0x40 bytes after the table's start.
  Bytes buffer(0x20);
  buffer.put(0x20, searchTable({{.offset = 0x10}, {.offset = 0x3F}, {.offset = 0x40}}));
  // Header and three entries take 8 + 3 * 8 = 0x20 bytes, so the buffer would end at 0x40. Growing
  // it to 0x60 leaves 0x40 bytes from the table's start, which is what puts offset 0x3F just
  // inside.
  buffer.resize(0x60);
  const ByteView table = buffer.view().sub(0x20);
  struct Case {
    int index;
    int result;
    // Counted from the start of the whole buffer, and compared just for the cases whose result is
    // 0.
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
      // The view found runs on to the end of the buffer, not to the next record: a search entry
      // tells where a record starts but not how long it is.
      EXPECT_EQ(found.origin() + found.size(), buffer.size()) << c.index;
    }
    EXPECT_EQ(run.err, c.err) << c.index;
  }

  // A count that runs past the buffer: an entry outside is not located.
  const Bytes cut = searchTable({{.offset = 0x08}}, {.count = 5}).resize(0x10);
  // The cut table is 0x10 bytes: the header and entry 0. Index 1 is below the count of 5, but its
  // entry lies outside, so the result is -1 and nothing is written to the diagnostics.
  ByteView found;
  int result = 0;
  const fixture::Run run =
      fixture::capture([&](Output& out) { result = ifoGetPGC(out, cut.view(), 1, found); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(run.err, "");
}

TEST(ProgramChainTableBounds, TitleEntriesEndBeforeTheFirstOutside) {
  // Room for three of five entries; each locates the buffer's end, which is not a chain.
  const std::vector<SearchEntry> atTheEnd(3, {.offset = 0x20});
  // 0x20 bytes are the 8-byte header and three entries. The printed count stays 5, as stored, and
  // the headings of the three readable entries still appear although no chain follows them.
  const Bytes table = titleProgramChainTable(atTheEnd, {.count = 5}).resize(0x20);
  const fixture::Run run = printTitle(table);
  EXPECT_EQ(run.out, TITLE_HEAD + "number of units: 5\n" + SEPARATOR + "\n\tPC [0]\n\t---\n" +
                         SEPARATOR + "\n\tPC [1]\n\t---\n" + SEPARATOR + "\n\tPC [2]\n\t---\n");
  // Warnings come in the order of the walk: one for each entry read, then one for the entries that
  // could not be. The address in the last, 0x20, is where entry 3 would start, 8 + 3 * 8, whereas
  // the others name the search table's own start, 0x0.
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
  const std::vector<SearchEntry> entries(3, {.offset = 0x18});
  // Entry 2 occupies 0x18 to 0x1F, the last 8 bytes left after the cut. Its category is 0, so read
  // as a language unit it has a count of 0, and each of the three entries prints an empty unit
  // without a warning of its own.
  const Bytes table = menuProgramChainUnitTable(entries, {.count = 5}).resize(0x20);
  const fixture::Run run = printMenu(table);
  std::string units;
  for (const char* i : {"0", "1", "2"}) {
    units += SEPARATOR + "\n\tLU [" + i + "]\n\t---\n\n\tLANGUAGE UNIT\n";
  }
  EXPECT_EQ(run.out, MENU_HEAD + "number of units: 5\n" + units);
  EXPECT_EQ(run.err,
            "ifo-report: warning: menu program chain unit table at 0x20: 2 of 5 search entries "
            "lie past the end of the table\n");
}

// The unit starts at 0x10 and the buffer ends at 0x14, so 4 of the 8 header bytes are there. The
// LU heading comes before the header is read and is printed; the LANGUAGE UNIT heading is not.
TEST(ProgramChainTableBounds, LanguageUnitHeaderPastTheEnd) {
  const Bytes table = menuProgramChainUnitTable({{.offset = 0x10}}).resize(0x14);
  const fixture::Run run = printMenu(table);
  EXPECT_EQ(run.out, MENU_HEAD + "number of units: 1\n" + SEPARATOR + "\n\tLU [0]\n\t---\n");
  EXPECT_EQ(run.err,
            "ifo-report: warning: language unit at 0x10: its 8-byte header runs past the end of "
            "the table\n");
}

TEST(ProgramChainTableBounds, LanguageUnitEntriesEndInBothPasses) {
  // A language unit at 0x10 listing three entries, of which the buffer holds one and the
  // first byte of the next. The first one's bytes 0x04-0x05 give the parental value 1 and,
  // as the record offset 0x10000, locate nothing inside. Both passes end at entry 1, and
  // the cut is told once, where the first pass ends.
  const Bytes lu =
      languageUnit({{.category = 0x00003005, .offset = 0x10000}, {.category = 0x83000000}},
                   {.count = 3})
          .resize(0x11);
  // The menu table places the unit at 0x10, behind its own header and one entry. With 0x11 bytes
  // of unit the buffer ends at 0x21, one byte into the unit's entry 1.
  const fixture::Run run = printMenu(menuProgramChainUnitTable({{.record = lu}}));
  EXPECT_EQ(run.out, MENU_HEAD + "number of units: 1\n" + SEPARATOR +
                         "\n\tLU [0]\n\t---\n"
                         "\n\tLANGUAGE UNIT\n"
                         "\t\t1:\t\t\t\tmenu: 53 parental: 1\n"
                         "\n\tPC [0]\n\t---\n");
  // The cut is reported at 0x20, where entry 1 starts: 0x10 + 8 + 8. It precedes the bad offset
  // because the first pass prints entry lines without locating any chain, and the offset is looked
  // at in the second pass.
  EXPECT_EQ(run.err,
            "ifo-report: warning: language unit at 0x20: 2 of 3 search entries lie past the end "
            "of the table\n"
            "ifo-report: warning: search table at 0x10: entry 0 locates offset 0x10000, past the "
            "end of the table\n");
}

TEST(ProgramChainTables, DriverPrintsTitleThenMenuForEveryKind) {
  // The end address 0x7FF is the last byte of a 2048-byte sector, so the table fills the sector it
  // is given and the driver has no reason to warn about its size.
  const Bytes empty = fixture::sector(searchTable({}, {.endAddress = 0x7FF}));  // count 0
  const std::string title = TITLE_HEAD + "number of units: 0\n";
  const std::string menu = MENU_HEAD + "number of units: 0\n";

  const fixture::Run titleSet = fixture::dump(
      IfoBuilder::titleSet().slot(SLOT_TITLE_PGCIT, 1, empty).slot(SLOT_MENU_PGCIT, 2, empty));
  // Searching for the two texts joined proves both the order and that nothing is printed between
  // them.
  EXPECT_NE(titleSet.out.find(title + menu), std::string::npos) << titleSet.out;
  EXPECT_EQ(titleSet.err, "");

  // A video manager loads no title program chain table.
  const fixture::Run videoManager =
      fixture::dump(IfoBuilder::videoManager().slot(SLOT_MENU_PGCIT, 2, empty));
  EXPECT_NE(videoManager.out.find(menu), std::string::npos) << videoManager.out;
  EXPECT_EQ(videoManager.out.find("TITLE PROGAM"), std::string::npos);
  EXPECT_EQ(videoManager.err, "");

  // For an unknown identifier the pointer at 0xCC is written by offset, and the table behind it is
  // not reported. Both spellings are searched for, since the title heading has PROGAM and the menu
  // heading PROGRAM.
  const fixture::Run neither =
      fixture::dump(IfoBuilder::other("DVDVIDEO-XYZ").table(0xCC, 1, empty));
  EXPECT_EQ(neither.out.find("PROGRAM CHAIN INFORMATION"), std::string::npos);
  EXPECT_EQ(neither.out.find("PROGAM CHAIN INFORMATION"), std::string::npos);
  EXPECT_EQ(neither.err, fixture::NOT_AN_INFORMATION_FILE);
}

}  // namespace
