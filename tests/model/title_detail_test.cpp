// User operations, cell playback and position entries, the cell address table and the
// video manager's own facts, field by field.
#include "model/title_detail.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture/run.hpp"

namespace {

// The span only points at the caller's array and copies nothing, so the array has to outlive
// whatever reads through the view.
template <std::size_t N>
ByteView viewOf(const std::array<std::uint8_t, N>& bytes) {
  return ByteView(std::span(bytes.data(), bytes.size()));
}

TEST(TitleDetail, UserOperationNames) {
  EXPECT_EQ(ifoUserOperationNames(0), std::vector<std::string>{});
  // Names come out from the lowest set bit to the highest, so the expected order follows bits 7,
  // 8, 10 and 11.
  EXPECT_EQ(ifoUserOperationNames(1U << 7 | 1U << 8 | 1U << 10 | 1U << 11),
            (std::vector<std::string>{"next chapter", "fast forward", "title menu call",
                                      "root menu call"}));
  // Bit 24 is the highest one with a name. A set bit above it is still reported, by number, rather
  // than dropped.
  EXPECT_EQ(ifoUserOperationNames(1U | 1U << 24 | 1U << 31),
            (std::vector<std::string>{"time play", "video mode change", "reserved bit 31"}));
  // The mask sets bits 0 to 24, which pins the count at 25 and makes index 25 below the first
  // without a name.
  EXPECT_EQ(ifoUserOperationNames(0x01FFFFFFU).size(), USER_OPERATION_COUNT);
  EXPECT_EQ(std::string(ifoUserOperationName(NEXT_CHAPTER_OPERATION)), "next chapter");
  EXPECT_EQ(ifoUserOperationName(25), nullptr);
  // The title search entry's byte 0: bits 1-0 are operations 1 and 0; the rest is not.
  EXPECT_EQ(ifoTitleSearchProhibited(0xFE), 2U);
  // 0x41 ends in binary 01, giving 1; its set bit 6 must not leak into the result.
  EXPECT_EQ(ifoTitleSearchProhibited(0x41), 1U);
}

TEST(TitleDetail, CellPlaybackEntry) {
  // 0x5F is binary 01 01 1111: block mode 1, block type 1, then the four flags from seamless to
  // seamless angle. 0x60 sets the VOBU still and restricted bits. Bytes 2 and 3 are the still time
  // and the command number, and the sectors are big-endian from byte 8 on.
  const std::array<std::uint8_t, 24> entry = {
      0x5F, 0x60, 0xFF, 0x02, 0x00, 0x00, 0x10, 0x40,   // first of an angle block, every flag
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x10,   // first sector 256, ILVU end 272
      0x00, 0x00, 0x01, 0x20, 0x00, 0x00, 0x01, 0x2F};  // last VOBU 288, last sector 303
  const CellPlayback cell = ifoCellPlayback(viewOf(entry));
  EXPECT_EQ(cell.blockMode, 1U);
  EXPECT_EQ(cell.blockType, 1U);
  EXPECT_TRUE(cell.seamless && cell.interleaved && cell.stcDiscontinuity && cell.seamlessAngle);
  EXPECT_TRUE(cell.vobuStill && cell.restricted);
  EXPECT_EQ(cell.stillTime, STILL_INFINITE);
  EXPECT_EQ(cell.command, 2);
  EXPECT_EQ(cell.firstSector, 256U);
  EXPECT_EQ(cell.firstInterleavedEnd, 272U);
  EXPECT_EQ(cell.lastVobuStart, 288U);
  EXPECT_EQ(cell.lastSector, 303U);
  EXPECT_STREQ(ifoBlockName(cell), "angle block first");

  // An all-zero entry has block mode 0, which belongs to no block, so the name is a null pointer
  // and not an empty string.
  const std::array<std::uint8_t, 24> plain{};
  const CellPlayback none = ifoCellPlayback(viewOf(plain));
  EXPECT_FALSE(none.seamless || none.interleaved || none.vobuStill || none.restricted);
  EXPECT_EQ(ifoBlockName(none), nullptr);
  CellPlayback inside = none;
  inside.blockMode = 2;
  inside.blockType = 1;
  EXPECT_STREQ(ifoBlockName(inside), "angle block");
  inside.blockMode = 3;
  EXPECT_STREQ(ifoBlockName(inside), "angle block last");
  // Mode alone picks the suffix; type 0 only drops the word "angle".
  inside.blockType = 0;
  EXPECT_STREQ(ifoBlockName(inside), "block last");
}

TEST(TitleDetail, CellPositionAndAddresses) {
  // The VOB id is big-endian in bytes 0 and 1, and the cell id is byte 3. The 0xFF in byte 2 shows
  // that this byte reaches neither.
  const std::array<std::uint8_t, 4> position = {0x01, 0x02, 0xFF, 0x07};
  EXPECT_EQ(ifoCellPosition(viewOf(position)).vobId, 0x0102U);
  EXPECT_EQ(ifoCellPosition(viewOf(position)).cellId, 7U);

  // Two entries (end address 12·2 + 7 = 31), and a third the end address does not count.
  std::array<std::uint8_t, 44> table{};
  table[1] = 1;
  // This is the low byte of the big-endian end address in bytes 4 to 7, counted from the table's
  // start: (31 + 1 - 8) / 12 = 2 entries, though the 44 bytes have room for three.
  table[7] = 31;
  const std::array<std::uint8_t, 12> first = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 99};
  const std::array<std::uint8_t, 12> second = {0, 1, 2, 0, 0, 0, 0, 100, 0, 0, 1, 0};
  std::copy(first.begin(), first.end(), table.begin() + 8);
  std::copy(second.begin(), second.end(), table.begin() + 20);
  const EntryList entries = ifoCellAddressEntries(viewOf(table));
  ASSERT_EQ(entries.count, 2U);
  ASSERT_EQ(entries.whole(), 2U);
  // Entries are indexed from zero, so this is the second one, whose last sector bytes 0, 0, 1, 0
  // make 256.
  const CellAddress address = ifoCellAddress(entries.entry(1));
  EXPECT_EQ(address.vobId, 1U);
  EXPECT_EQ(address.cellId, 2U);
  EXPECT_EQ(address.firstSector, 100U);
  EXPECT_EQ(address.lastSector, 256U);
  // An end address below the header's last byte counts none.
  std::array<std::uint8_t, 8> empty{};
  EXPECT_EQ(ifoCellAddressEntries(viewOf(empty)).count, 0U);
}

TEST(TitleDetail, ManagerFacts) {
  std::array<std::uint8_t, 0x100> header{};
  header[0x22] = 0x00;
  // A set bit n-1 prohibits region n, so 0xFE leaves just bit 0 clear.
  header[0x23] = 0xFE;  // every region but 1 prohibited
  // The text holds a real backslash followed by the characters 01, then one control byte of value
  // 1. The backslash is itself escaped, as \x5c, so that the two stay distinct in the result.
  const std::string provider = "STUDIO\\01\x01";
  std::copy(provider.begin(), provider.end(), header.begin() + 0x40);
  header[0x40 + provider.size()] = ' ';  // trailing blanks and NULs are cut
  const ManagerFacts facts = ifoManagerFacts(viewOf(header));
  EXPECT_EQ(facts.category, 0x00FE0000U);
  EXPECT_EQ(facts.regions, std::vector<unsigned>{1});
  EXPECT_EQ(facts.providerId, "STUDIO\\x5c01\\x01");

  header[0x23] = 0x00;
  EXPECT_EQ(ifoManagerFacts(viewOf(header)).regions,
            (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7, 8}));
  header[0x23] = 0xFF;
  EXPECT_EQ(ifoManagerFacts(viewOf(header)).regions, std::vector<unsigned>{});
  header[0x22] = 0x01;
  // The title set category is read from the same four bytes at 0x22 as the manager's, here 01 FF
  // 00 00.
  EXPECT_EQ(ifoTitleSetCategory(viewOf(header)), 0x01FF0000U);
}

}  // namespace
