#include "report/tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture/expected_text.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/run.hpp"
#include "fixture/table_builders.hpp"

namespace {

using fixture::Bytes;
using fixture::CellAddress;
using fixture::cellAddressTable;
using fixture::IfoBuilder;
using fixture::printed;
using fixture::sector;
using fixture::timeMapTable;
using fixture::titleSearchTable;
using fixture::vobuMap;
using fixture::withSlot;

void expectOneWarning(const std::string& err, const std::string& table) {
  EXPECT_TRUE(err.starts_with("ifo-report: warning: " + table)) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.ends_with("\n")) << err;
}

struct TableCase {
  const char* name;
  Bytes table;
  std::string out;
};

const std::string TIME_MAP_HEAD = "\nTIME MAP TABLE\n---\n";

TEST(TimeMap, WellFormed) {
  // With no map counted, the report takes the time unit from 0x08 and the entries from
  // 0x0C: where a map placed at 0x08 has them.
  const TableCase cases[] = {
      {"no maps: the time unit at 0x08, entries from 0x0C",
       sector(timeMapTable(
           {{.timeUnit = 5, .entries = {0x80001234, 0x00ABCDEF, 0x7FFFFFFF}, .offset = 0x08}},
           {.count = 0})),
       TIME_MAP_HEAD + "number of maps: 0\nlength of table: 23\ntime unit (in seconds): 5\n"
                       "0x001234* 0xabcdef  0x7fffffff  "},
      {"one map", sector(timeMapTable({{.timeUnit = 10, .entries = {1}}})),
       TIME_MAP_HEAD +
           "number of maps: 1\nlength of table: 19\n0 start 0xc\ntime unit (in seconds): 10\n"
           "0x000001  "},
      // The second map's first word (time unit 2, entry count 1) and its entry are read as
      // entries.
      {"two maps: one time unit, the second map's words among the entries",
       sector(timeMapTable({{.timeUnit = 1, .entries = {0x80000010, 0x20}},
                            {.timeUnit = 2, .entries = {0x80000030}}})),
       TIME_MAP_HEAD + "number of maps: 2\nlength of table: 35\n0 start 0x10\n1 start 0x1c\n"
                       "time unit (in seconds): 1\n0x000010* 0x000020  0x2000001  0x000030* "},
      {"end address at the first entry",
       sector(timeMapTable({{.timeUnit = 3, .entries = {0x44}, .offset = 0x08}},
                           {.count = 0, .endAddress = 0x0C})),
       TIME_MAP_HEAD + "number of maps: 0\nlength of table: 12\ntime unit (in seconds): 3\n"},
      {"end address below the first entry",
       sector(timeMapTable({{.timeUnit = 3}}, {.endAddress = 0x08})),
       TIME_MAP_HEAD +
           "number of maps: 1\nlength of table: 8\n0 start 0xc\ntime unit (in seconds): 3\n"},
      {"an entry whose first byte lies below the end address",
       sector(timeMapTable({{.timeUnit = 3, .entries = {0x44}, .offset = 0x08}},
                           {.count = 0, .endAddress = 0x0D})),
       TIME_MAP_HEAD +
           "number of maps: 0\nlength of table: 13\ntime unit (in seconds): 3\n0x000044  "},
      {"no slot", Bytes(), ""},
  };
  for (const TableCase& c : cases) {
    const ifo_t ifo = c.table.size() == 0 ? ifo_t{} : withSlot(SLOT_TIME_MAP, c.table);
    const auto run = fixture::capture([&](Output& out) { ifoPrintTimeMap(out, ifo); });
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
}

// A cut table's report and its one warning, spelled out in full.
struct CutTableCase {
  const char* name;
  Bytes table;
  std::string out;
  std::string err;
};

TEST(TimeMap, BoundedByTheBuffer) {
  const CutTableCase cases[] = {
      {"a table length that is not a multiple of 4 at the end of the buffer",
       timeMapTable({{.timeUnit = 1, .entries = {5}, .offset = 0x08}},
                    {.count = 0, .endAddress = 0x12})
           .resize(0x13),
       TIME_MAP_HEAD +
           "number of maps: 0\nlength of table: 18\ntime unit (in seconds): 1\n0x000005  ",
       "ifo-report: warning: time map table at 0x10: 1 of 2 entries lie past the end of the "
       "table\n"},
      {"the time unit past the buffer",
       timeMapTable({{.timeUnit = 1}}, {.endAddress = 0x0B}).resize(0x0C),
       TIME_MAP_HEAD + "number of maps: 1\nlength of table: 11\n0 start 0xc\n",
       "ifo-report: warning: time map table: the time unit at 0xc lies past the end of the "
       "table at 0xc; the time unit and the entries are left out\n"},
      {"map offsets past the buffer",
       timeMapTable({{.offset = 0x14}, {.offset = 0x18}}, {.count = 3, .endAddress = 0x0F})
           .resize(0x10),
       TIME_MAP_HEAD + "number of maps: 3\nlength of table: 15\n0 start 0x14\n1 start 0x18\n",
       "ifo-report: warning: time map table at 0x10: 1 of 3 map offsets lie past the end of the "
       "table\n"},
  };
  for (const CutTableCase& c : cases) {
    const ifo_t ifo = withSlot(SLOT_TIME_MAP, c.table);
    const auto run = fixture::capture([&](Output& out) { ifoPrintTimeMap(out, ifo); });
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
}

fixture::Run titleSearch(std::optional<ByteView> table) {
  return fixture::capture([&](Output& out) { ifoPrintTitleSearch(out, table); });
}

TEST(TitleSearch, HeaderAndEntries) {
  // Every field of the first entry differs, so that the words show the fields' order.
  const Bytes two = sector(titleSearchTable(
      {{.titleType = 0x01,
        .angles = 0x02,
        .chapters = 0x0304,
        .parentalMask = 0x0506,
        .titleSet = 0x07,
        .titleInSet = 0x08,
        .startSector = 0x090A0B0C},
       {.titleType = 0xDE, .angles = 0xAD, .chapters = 0xBEEF, .startSector = 0xFFFFFFFF}}));
  const TableCase cases[] = {
      {"no entries", sector(titleSearchTable({})),
       "TOAST TABLE\n---\nnumber of maps: 0\nlength of table: 7\n"},
      {"two entries", two,
       "TOAST TABLE\n---\nnumber of maps: 2\nlength of table: 31\n"
       "01020304 05060708 090a0b0c\n"
       "deadbeef 00000000 ffffffff\n"},
  };
  for (const TableCase& c : cases) {
    const auto run = titleSearch(c.table.view());
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
  const auto absent = titleSearch(std::nullopt);
  EXPECT_EQ(absent.out, "");
  EXPECT_EQ(absent.err, "");
}

TEST(TitleSearch, EntriesPastTheBufferEndTheList) {
  // Three entries; the third lacks its last two bytes.
  const Bytes table =
      titleSearchTable({{.chapters = 1}, {.chapters = 2}, {}}).resize(0x08 + 12 * 2 + 10);
  const auto run = titleSearch(table.view());
  EXPECT_EQ(run.out,
            "TOAST TABLE\n---\nnumber of maps: 3\nlength of table: 43\n"
            "00000001 00000000 00000000\n"
            "00000002 00000000 00000000\n");
  expectOneWarning(run.err, "title search table");
}

fixture::Run cellAddr(std::optional<ByteView> table) {
  return fixture::capture([&](Output& out) { ifoPrintCellAddr(out, table); });
}

TEST(CellAddress, HeaderAndEntries) {
  // Bytes 0x02-0x03 print moved into the upper half of the "???" word.
  const Bytes two =
      sector(cellAddressTable({{1, 1, 0, 0x3FF}, {0x102, 0x80, 0x400, 0x7FF}}).be16(0x02, 0x1234));
  // An entry past the end address, which is not printed.
  const Bytes none = sector(cellAddressTable({{.vob = 9}}, {.count = 0, .endAddress = 0x07}));
  const TableCase cases[] = {
      {"end address 0x1F: two entries", two,
       "CELL ADDRESS\n---\nnumber of VOBs: 2\n???: 0x12340000\nlen: 0x1f\n"
       "\tVOB ID: 0x1 Cell ID: 0x1 Start: 0x0 End: 0x3ff\n"
       "\tVOB ID: 0x102 Cell ID: 0x80 Start: 0x400 End: 0x7ff\n"
       "\n\n\n"},
      {"end address 0x07: no entries", none,
       "CELL ADDRESS\n---\nnumber of VOBs: 0\n???: 0x0\nlen: 0x7\n\n\n\n"},
  };
  for (const TableCase& c : cases) {
    const auto run = cellAddr(c.table.view());
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
  const auto absent = cellAddr(std::nullopt);
  EXPECT_EQ(absent.out, "");
  EXPECT_EQ(absent.err, "");
}

TEST(CellAddress, EntriesPastTheBufferEndTheList) {
  // End address 0x2B lists three entries; the buffer holds two.
  const Bytes table = cellAddressTable({{.vob = 1}, {.vob = 2}, {}}, {.count = 1}).resize(0x20);
  const auto run = cellAddr(table.view());
  EXPECT_EQ(run.out,
            "CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x0\nlen: 0x2b\n"
            "\tVOB ID: 0x1 Cell ID: 0x0 Start: 0x0 End: 0x0\n"
            "\tVOB ID: 0x2 Cell ID: 0x0 Start: 0x0 End: 0x0\n"
            "\n\n\n");
  expectOneWarning(run.err, "cell address table");
}

fixture::Run printVobuMap(ByteView table) {
  return fixture::capture([&](Output& out) { ifoPrintVobuMap(out, table); });
}

TEST(VobuMap, EntriesOnOneLine) {
  const Bytes table = sector(vobuMap({0x123, 0x89ABCDEF}));
  const auto run = printVobuMap(table.view());
  EXPECT_EQ(run.out,
            "VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 2\n\nlen of units: 11\n\n"
            "0x0000123 0x89abcdef \n\n\n");
  EXPECT_EQ(run.err, "");
}

TEST(VobuMap, EntriesPastTheBufferEndTheList) {
  const Bytes table = vobuMap({1, 2, 0}).resize(0x0C);
  const auto run = printVobuMap(table.view());
  EXPECT_EQ(run.out,
            "VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 3\n\nlen of units: 15\n\n"
            "0x0000001 0x0000002 \n\n\n");
  expectOneWarning(run.err, "VOBU address map");
}

TEST(AddressTables, WrappersPrintTheirHeadingOverEmptySlots) {
  const ifo_t empty;
  const auto run = fixture::capture([&](Output& out) {
    ifoPrintMenuCellAddr(out, empty);
    ifoPrintMenuVobuMap(out, empty);
    ifoPrintTitleCellAddr(out, empty);
    ifoPrintTitleVobuMap(out, empty);
  });
  EXPECT_EQ(run.out, "\nMENU \nMENU \nTITLE SET \nTITLE SET ");
  EXPECT_EQ(run.err, "");
}

TEST(AddressTables, EachWrapperReadsItsOwnSlot) {
  const ifo_t ifo = fixture::withSlots({
      {SLOT_MENU_CELL_ADDR, sector(cellAddressTable({{1, 1, 0x10, 0x1F}}))},
      {SLOT_MENU_VOBU_MAP, sector(vobuMap({0x11}))},
      {SLOT_TITLE_CELL_ADDR, sector(cellAddressTable({{2, 1, 0x20, 0x2F}, {2, 2, 0x30, 0x3F}}))},
      {SLOT_TITLE_VOBU_MAP, sector(vobuMap({0x22, 0x33}))},
  });
  const auto run = fixture::capture([&](Output& out) {
    ifoPrintMenuCellAddr(out, ifo);
    ifoPrintMenuVobuMap(out, ifo);
    ifoPrintTitleCellAddr(out, ifo);
    ifoPrintTitleVobuMap(out, ifo);
  });
  EXPECT_EQ(run.out,
            "\nMENU CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x0\nlen: 0x13\n"
            "\tVOB ID: 0x1 Cell ID: 0x1 Start: 0x10 End: 0x1f\n\n\n\n"
            "\nMENU VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 1\n\nlen of units: 7\n\n"
            "0x0000011 \n\n\n"
            "\nTITLE SET CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x0\nlen: 0x1f\n"
            "\tVOB ID: 0x2 Cell ID: 0x1 Start: 0x20 End: 0x2f\n"
            "\tVOB ID: 0x2 Cell ID: 0x2 Start: 0x30 End: 0x3f\n\n\n\n"
            "\nTITLE SET VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 2\n\nlen of units: 11\n\n"
            "0x0000022 0x0000033 \n\n\n");
  EXPECT_EQ(run.err, "");
}

// The CELL ADDRESS section of a table of one VOB, and the VIDEO OBJECT ADDRESS MAP
// section, from the report's formats.
std::string cellAddressSection(const std::vector<CellAddress>& cells) {
  std::string text = "CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x0\n" +
                     printed("len: 0x%zx\n", 12 * cells.size() + 7);
  for (const CellAddress& cell : cells) {
    text += printed("\tVOB ID: 0x%x Cell ID: 0x%x Start: 0x%x End: 0x%x\n", cell.vob, cell.cell,
                    cell.start, cell.end);
  }
  return text + "\n\n\n";
}

std::string vobuMapSection(const std::vector<std::uint32_t>& vobus) {
  std::string text =
      "VIDEO OBJECT ADDRESS MAP\n---\n" +
      printed("number of units: %zu\n\nlen of units: %zu\n\n", vobus.size(), 4 * vobus.size() + 3);
  for (const std::uint32_t vobu : vobus) {
    text += printed("0x%07x ", vobu);
  }
  return text + "\n\n\n";
}

// Each address table of a title set longer than a sector is read again whole, sized by
// its own end address: at 0x04 in a cell address table, at 0x00 in a VOBU map. The word
// at the other place is small or huge (the first VOBU is at 0; one VOB is 0x00010000),
// so a loader that looked there for either would not load the table whole.
TEST(AddressTables, TablesPastOneSectorLoadWholeAndPrintInFull) {
  std::vector<CellAddress> menuCells;
  std::vector<CellAddress> titleCells;
  for (std::uint32_t i = 0; i < 200; ++i) {  // 2408 bytes each
    const auto cell = static_cast<std::uint8_t>(i + 1);
    menuCells.push_back({1, cell, 0x100 * i, 0x100 * i + 0x7F});
    titleCells.push_back({1, cell, 0x100 * i + 0x80, 0x100 * i + 0xFF});
  }
  std::vector<std::uint32_t> menuVobus;
  std::vector<std::uint32_t> titleVobus;
  for (std::uint32_t i = 0; i < 600; ++i) {  // 2404 bytes each
    menuVobus.push_back(0x10 * i);
    titleVobus.push_back(0x30 * i);
  }
  const auto builder = IfoBuilder::titleSet()
                           .slot(SLOT_MENU_CELL_ADDR, 1, cellAddressTable(menuCells))
                           .slot(SLOT_MENU_VOBU_MAP, 3, vobuMap(menuVobus))
                           .slot(SLOT_TITLE_CELL_ADDR, 5, cellAddressTable(titleCells))
                           .slot(SLOT_TITLE_VOBU_MAP, 7, vobuMap(titleVobus));
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, fixture::ZERO_VIDEO_SECTION + "\nMENU " + cellAddressSection(menuCells) +
                         "\nMENU " + vobuMapSection(menuVobus) + "\nTITLE SET " +
                         cellAddressSection(titleCells) + "\nTITLE SET " +
                         vobuMapSection(titleVobus));
  EXPECT_EQ(run.err, "");
}

TEST(AddressTables, MapLongerThanTheFileIsCutAtTheLoadedBuffer) {
  // The title VOBU map claims 1024 entries (end address 0x1003), but the file ends 0x900
  // bytes into it: the loader keeps those bytes, which hold 575 whole entries.
  const auto builder = IfoBuilder::titleSet().slot(
      SLOT_TITLE_VOBU_MAP, 1, vobuMap({1}, {.endAddress = 0x1003}).resize(0x900));
  const auto run = fixture::dump(builder);
  std::string entries = "0x0000001 ";
  for (int i = 1; i < 575; ++i) {
    entries += "0x0000000 ";
  }
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      run.out.ends_with("\nTITLE SET VIDEO OBJECT ADDRESS MAP\n---\n"
                        "number of units: 1024\n\nlen of units: 4099\n\n" +
                        entries + "\n\n\n"))
      << run.out;
  // The loader's line about the short file, then the map's.
  const auto secondLine = run.err.find('\n') + 1;
  expectOneWarning(run.err.substr(secondLine), "VOBU address map");
}

}  // namespace
