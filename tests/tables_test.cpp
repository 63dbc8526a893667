/*
 * Builds small binary tables in memory, runs the matching print functions on them, and compares
 * the captured output and error text exactly. The time map is passed in through an ifo_t slot,
 * while the other printers are first called directly on a byte view and later through wrappers
 * that pick the slot. Well-formed tables must leave the error text empty. Tables whose declared
 * length runs past their bytes must print what fits and then give one warning. The last test goes
 * through the loader as well, so a truncated file is checked from end to end.
 */
#include "tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture_builder.hpp"

namespace {

using fixture::Bytes;
using fixture::IfoBuilder;
using fixture::sector;
using fixture::withSlot;

// Exactly one newline, which is also the last character, means exactly one line. Only the start of
// the message is fixed, so its wording after the table name may change without breaking callers.
// The checks are non-fatal, so one failing does not hide the others.
void expectOneWarning(const std::string& err, const std::string& table) {
  EXPECT_TRUE(err.starts_with("ifo-report: warning: " + table)) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.ends_with("\n")) << err;
}

// One table and the exact text it must print; name appears in failure messages to tell the looped
// cases apart.
struct TableCase {
  const char* name;
  // In TimeMap.WellFormed a size of zero stands for an ifo_t with no slot filled, not for a slot
  // holding no bytes.
  Bytes table;
  std::string out;
  bool warns = false;
};

// A std::string rather than a literal, so that the cases can join their own text to it with +.
const std::string kTimeMapHead = "\nTIME MAP TABLE\n---\n";

// The map count moves everything after it: with n maps the time unit is at 0x08 + 4n and the
// entries begin at 0x0C + 4n. An entry is printed while its offset is below the end address, so
// 0x0C as the end excludes an entry at 0x0C and 0x0D includes it. The end address limits the
// entries only: the map offsets and the time unit are printed even when it is lower.
TEST(TimeMap, WellFormed) {
  // The top bit of an entry becomes the asterisk and the other 31 bits the number: 0x80001234
  // prints as 0x001234*, and 0x7FFFFFFF keeps its digits with no mark. With two maps the entries
  // start at 0x14, so the word at 0x1C, whose first byte is 2, prints as 0x2000000.
  const TableCase cases[] = {
      {"no maps: the time unit at 0x08, entries from 0x0C",
       sector(Bytes()
                  .be16(0x00, 0)
                  .be32(0x04, 0x17)
                  .u8(0x08, 5)
                  .be32(0x0C, 0x80001234)
                  .be32(0x10, 0x00ABCDEF)
                  .be32(0x14, 0x7FFFFFFF)),
       kTimeMapHead + "number of maps: 0\nlength of table: 23\ntime unit (in seconds): 5\n"
                      "0x001234* 0xabcdef  0x7fffffff  "},
      {"one map",
       sector(Bytes().be16(0x00, 1).be32(0x04, 0x13).be32(0x08, 0x0C).u8(0x0C, 10).be32(0x10, 1)),
       kTimeMapHead +
           "number of maps: 1\nlength of table: 19\n0 start 0xc\ntime unit (in seconds): 10\n"
           "0x000001  "},
      {"two maps: one time unit, the second map's words among the entries",
       sector(Bytes()
                  .be16(0x00, 2)
                  .be32(0x04, 0x23)
                  .be32(0x08, 0x10)
                  .be32(0x0C, 0x1C)
                  .u8(0x10, 1)
                  .be32(0x14, 0x80000010)
                  .be32(0x18, 0x20)
                  .u8(0x1C, 2)
                  .be32(0x20, 0x80000030)),
       kTimeMapHead + "number of maps: 2\nlength of table: 35\n0 start 0x10\n1 start 0x1c\n"
                      "time unit (in seconds): 1\n0x000010* 0x000020  0x2000000  0x000030* "},
      {"end address at the first entry",
       sector(Bytes().be16(0x00, 0).be32(0x04, 0x0C).u8(0x08, 3).be32(0x0C, 0x44)),
       kTimeMapHead + "number of maps: 0\nlength of table: 12\ntime unit (in seconds): 3\n"},
      {"end address below the first entry",
       sector(Bytes().be16(0x00, 1).be32(0x04, 0x08).be32(0x08, 0x0C).u8(0x0C, 3)),
       kTimeMapHead +
           "number of maps: 1\nlength of table: 8\n0 start 0xc\ntime unit (in seconds): 3\n"},
      {"an entry whose first byte lies below the end address",
       sector(Bytes().be16(0x00, 0).be32(0x04, 0x0D).u8(0x08, 3).be32(0x0C, 0x44)),
       kTimeMapHead +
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

// Here the buffer runs out before the declared layout does, at an entry, at the time unit and at a
// map offset in turn. In the first case the end address 0x12 admits an entry at 0x10, but 0x13
// bytes hold only three of its four. Printing stops at the first value that does not fit, so one
// warning is expected, not one per missing value.
TEST(TimeMap, BoundedByTheBuffer) {
  const TableCase cases[] = {
      {"a table length that is not a multiple of 4 at the end of the buffer",
       Bytes().be16(0x00, 0).be32(0x04, 0x12).u8(0x08, 1).be32(0x0C, 5).resize(0x13),
       kTimeMapHead +
           "number of maps: 0\nlength of table: 18\ntime unit (in seconds): 1\n0x000005  "},
      {"the time unit past the buffer",
       Bytes().be16(0x00, 1).be32(0x04, 0x0B).be32(0x08, 0x0C).resize(0x0C),
       kTimeMapHead + "number of maps: 1\nlength of table: 11\n0 start 0xc\n"},
      {"map offsets past the buffer",
       Bytes().be16(0x00, 3).be32(0x04, 0x0F).be32(0x08, 0x14).be32(0x0C, 0x18).resize(0x10),
       kTimeMapHead + "number of maps: 3\nlength of table: 15\n0 start 0x14\n1 start 0x18\n"},
  };
  for (const TableCase& c : cases) {
    const ifo_t ifo = withSlot(SLOT_TIME_MAP, c.table);
    const auto run = fixture::capture([&](Output& out) { ifoPrintTimeMap(out, ifo); });
    EXPECT_EQ(run.out, c.out) << c.name;
    // expectOneWarning does not know the case, so the trace adds its name to any failure inside
    // the helper. It lasts until the end of this pass of the loop.
    SCOPED_TRACE(c.name);
    expectOneWarning(run.err, "time map table");
  }
}

// Takes an optional so that a missing table can be passed as well as a present one.
fixture::Run titleSearch(std::optional<ByteView> table) {
  return fixture::capture([&](Output& out) { ifoPrintTitleSearch(out, table); });
}

// Entries are 12 bytes after an 8-byte header, and the end address is that of the last byte: 8 + 2
// * 12 - 1 = 31 for two entries, 7 for none.
TEST(TitleSearch, HeaderAndEntries) {
  const Bytes none = sector(Bytes().be16(0x00, 0).be32(0x04, 0x07));
  const Bytes two = sector(Bytes()
                               .be16(0x00, 2)
                               .be32(0x04, 31)
                               .be32(0x08, 1)
                               .be32(0x0C, 2)
                               .be32(0x10, 3)
                               .be32(0x14, 0xDEADBEEF)
                               .be32(0x18, 0)
                               .be32(0x1C, 0xFFFFFFFF));
  const TableCase cases[] = {
      {"no entries", none, "TOAST TABLE\n---\nnumber of maps: 0\nlength of table: 7\n"},
      {"two entries", two,
       "TOAST TABLE\n---\nnumber of maps: 2\nlength of table: 31\n"
       "00000001 00000002 00000003\n"
       "deadbeef 00000000 ffffffff\n"},
  };
  for (const TableCase& c : cases) {
    const auto run = titleSearch(c.table.view());
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
  // A missing table is not an error: neither a heading nor a warning is printed.
  const auto absent = titleSearch(std::nullopt);
  EXPECT_EQ(absent.out, "");
  EXPECT_EQ(absent.err, "");
}

// The 42 bytes end inside the third entry, whose first two words are complete. No partial row may
// appear for it.
TEST(TitleSearch, EntriesPastTheBufferEndTheList) {
  // Three entries declared; the third lacks its last two bytes.
  const Bytes table =
      Bytes().be16(0x00, 3).be32(0x04, 43).be32(0x08, 1).be32(0x14, 2).resize(0x08 + 12 * 2 + 10);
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

// The end address, not the VOB count, decides how many rows are printed: the first table counts
// one VOB yet has two entries, as 8 + 2 * 12 - 1 = 0x1F.
TEST(CellAddress, HeaderAndEntries) {
  const Bytes two = sector(Bytes()
                               .be16(0x00, 1)
                               .u8(0x02, 0x12)
                               .u8(0x03, 0x34)
                               .be32(0x04, 0x1F)
                               .be16(0x08, 1)
                               .u8(0x0A, 1)
                               .be32(0x0C, 0)
                               .be32(0x10, 0x3FF)
                               .be16(0x14, 0x102)
                               .u8(0x16, 0x80)
                               .be32(0x18, 0x400)
                               .be32(0x1C, 0x7FF));
  // The 9 at 0x08 lies where a first entry would start. With the end address at 0x07 it must not
  // be printed.
  const Bytes none = sector(Bytes().be16(0x00, 0).be32(0x04, 0x07).be16(0x08, 9));
  const TableCase cases[] = {
      {"end address 0x1F: two entries", two,
       "CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x12340000\nlen: 0x1f\n"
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

// The three closing newlines are still expected after the list is cut short.
TEST(CellAddress, EntriesPastTheBufferEndTheList) {
  // End address 0x2B lists three entries; the buffer holds two.
  const Bytes table =
      Bytes().be16(0x00, 1).be32(0x04, 0x2B).be16(0x08, 1).be16(0x14, 2).resize(0x20);
  const auto run = cellAddr(table.view());
  EXPECT_EQ(run.out,
            "CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x0\nlen: 0x2b\n"
            "\tVOB ID: 0x1 Cell ID: 0x0 Start: 0x0 End: 0x0\n"
            "\tVOB ID: 0x2 Cell ID: 0x0 Start: 0x0 End: 0x0\n"
            "\n\n\n");
  expectOneWarning(run.err, "cell address table");
}

fixture::Run vobuMap(ByteView table) {
  return fixture::capture([&](Output& out) { ifoPrintVobuMap(out, table); });
}

// The number of units comes from the end address: (0x0B + 1 - 4) / 4 = 2 four-byte entries after
// the first word. Entries are padded to seven hex digits, and a value needing eight is printed
// whole.
TEST(VobuMap, EntriesOnOneLine) {
  const Bytes table = sector(Bytes().be32(0x00, 0x0B).be32(0x04, 0x123).be32(0x08, 0x89ABCDEF));
  const auto run = vobuMap(table.view());
  EXPECT_EQ(run.out,
            "VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 2\n\nlen of units: 11\n\n"
            "0x0000123 0x89abcdef \n\n\n");
  EXPECT_EQ(run.err, "");
}

// The heading keeps the declared count of 3 although 0x0C bytes leave room for only two entries.
TEST(VobuMap, EntriesPastTheBufferEndTheList) {
  const Bytes table = Bytes().be32(0x00, 0x0F).be32(0x04, 1).be32(0x08, 2).resize(0x0C);
  const auto run = vobuMap(table.view());
  EXPECT_EQ(run.out,
            "VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 3\n\nlen of units: 15\n\n"
            "0x0000001 0x0000002 \n\n\n");
  expectOneWarning(run.err, "VOBU address map");
}

// The wrappers print their prefix before looking at the slot, so an empty one leaves the prefix
// alone, with no newline after it and no warning.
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

// The VOB counts differ, 1 for the menu and 2 for the title set, so swapping the two cell address
// slots would change the output.
TEST(AddressTables, EachWrapperReadsItsOwnSlot) {
  ifo_t ifo;
  ifo.slots.put(SLOT_MENU_CELL_ADDR, sector(Bytes().be16(0x00, 1).be32(0x04, 0x07)).span());
  ifo.slots.put(SLOT_MENU_VOBU_MAP, sector(Bytes().be32(0x00, 0x03).be32(0x04, 0x11)).span());
  ifo.slots.put(SLOT_TITLE_CELL_ADDR, sector(Bytes().be16(0x00, 2).be32(0x04, 0x07)).span());
  ifo.slots.put(SLOT_TITLE_VOBU_MAP, sector(Bytes().be32(0x00, 0x03).be32(0x04, 0x22)).span());
  const auto run = fixture::capture([&](Output& out) {
    ifoPrintMenuCellAddr(out, ifo);
    ifoPrintMenuVobuMap(out, ifo);
    ifoPrintTitleCellAddr(out, ifo);
    ifoPrintTitleVobuMap(out, ifo);
  });
  EXPECT_EQ(run.out,
            "\nMENU CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x0\nlen: 0x7\n\n\n\n"
            "\nMENU VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 0\n\nlen of units: 3\n\n"
            "\n\n\n"
            "\nTITLE SET CELL ADDRESS\n---\nnumber of VOBs: 2\n???: 0x0\nlen: 0x7\n\n\n\n"
            "\nTITLE SET VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 0\n\nlen of units: 3\n\n"
            "\n\n\n");
  EXPECT_EQ(run.err, "");
}

// The count printed is the declared (0x1003 + 1 - 4) / 4 = 1024, while the entries stop at (0x900
// - 4) / 4 = 575. The dump still ends with status 0.
TEST(AddressTables, MapLongerThanTheFileIsCutAtTheLoadedBuffer) {
  // The title VOBU map claims 1024 entries (end address 0x1003), but the file ends 0x900
  // bytes into it: the loader keeps those bytes, which hold 575 whole entries.
  const auto builder = IfoBuilder::titleSet().slot(
      SLOT_TITLE_VOBU_MAP, 1, Bytes().be32(0x00, 0x1003).be32(0x04, 1).resize(0x900));
  const auto run = fixture::dump(builder);
  // The first entry holds 1 and the other 574 are zero, hence the loop starting at 1.
  std::string entries = "0x0000001 ";
  for (int i = 1; i < 575; ++i) {
    entries += "0x0000000 ";
  }
  EXPECT_EQ(run.status, 0);
  // Only the end of the output is compared, because the dump prints other sections before this
  // map.
  EXPECT_TRUE(
      run.out.ends_with("\nTITLE SET VIDEO OBJECT ADDRESS MAP\n---\n"
                        "number of units: 1024\n\nlen of units: 4099\n\n" +
                        entries + "\n\n\n"))
      << run.out;
  // The loader's line about the short file, then the map's.
  const auto secondLine = run.err.find('\n') + 1;
  // Dropping the first line lets the helper insist that exactly one more follows. If the map gave
  // no warning, the remainder would be empty and the check would fail.
  expectOneWarning(run.err.substr(secondLine), "VOBU address map");
}

}  // namespace
