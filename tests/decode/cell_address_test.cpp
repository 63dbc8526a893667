#include "decode/cell_address.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "fixture/bytes.hpp"
#include "fixture/table_builders.hpp"

namespace {

// Each field from its own bytes: neighbours all ones do not leak into it.
TEST(CellAddressTable, EachEntryGivesItsPieceOfACell) {
  const fixture::Bytes table = fixture::cellAddressTable({
      {.vob = 1, .cell = 2, .start = 0x100, .end = 0x1FF},
      {.vob = 0xFFFF, .cell = 0xFF, .start = 0xFFFFFFFE, .end = 0xFFFFFFFF},
  });
  const EntryList entries = ifoCellAddressEntries(table.view());
  ASSERT_EQ(entries.whole(), 2U);
  const CellAddress first = ifoCellAddress(entries.entry(0));
  EXPECT_EQ(first.vobId, 1U);
  EXPECT_EQ(first.cellId, 2U);
  EXPECT_EQ(first.firstSector, 0x100U);
  EXPECT_EQ(first.lastSector, 0x1FFU);
  const CellAddress second = ifoCellAddress(entries.entry(1));
  EXPECT_EQ(second.vobId, 0xFFFFU);
  EXPECT_EQ(second.cellId, 0xFFU);
  EXPECT_EQ(second.firstSector, 0xFFFFFFFEU);
  EXPECT_EQ(second.lastSector, 0xFFFFFFFFU);
}

// A table of N entries ends at 12·N + 7: the entries counted are those that end by the
// end address, none for an end address below the header's last byte.
TEST(CellAddressTable, TheEndAddressCountsTheEntriesThatEndByIt) {
  const struct {
    std::uint32_t end;
    std::size_t entries;
  } cases[] = {
      {0, 0}, {6, 0}, {7, 0}, {18, 0}, {19, 1}, {30, 1}, {31, 2}, {12 * 100 + 7, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    fixture::Bytes table(8);
    table.be32(0x04, c.end);
    EXPECT_EQ(ifoCellAddressEntries(table.view()).count, c.entries);
  }
}

}  // namespace
