/*
 * Loads IFO images through ifoInit and checks the result: the kind the header names, which slots
 * are filled and from which pointers, the size of each buffer, and the messages written on the
 * way. An image built with IfoBuilder goes through load(), which writes it to a temporary file and
 * returns the handle with the captured messages; the tests then read the handle through ifoSlot
 * and ifoHeader. The Free test opens its file itself, because it needs the descriptor after the
 * load.
 */
#include "ifo_main.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "fixture/ifo_builder.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"

namespace {

using fixture::Bytes;
using fixture::IfoBuilder;

struct Loaded {
  std::unique_ptr<ifo_t> ifo;
  std::string err;

  // Gives 0 for an empty slot, so a test can compare sizes without checking for presence first.
  // The handle must not be null.
  std::size_t slotSize(Slot slot) const {
    const auto view = ifoSlot(*ifo, slot);
    return view ? view->size() : 0;
  }
};

// The descriptor is closed before the handle is returned, so whatever a test reads later must
// already be in memory. Loading may write messages to err but nothing to out. The checks are
// EXPECT_ because ASSERT_ cannot be used in a function that returns a value.
Loaded load(const std::vector<std::uint8_t>& image) {
  const fixture::TempFile file(image);
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  Loaded loaded;
  const auto run = fixture::capture([&](Output& out) { loaded.ifo = ifoInit(out, fd, 0); });
  ::close(fd);
  loaded.err = run.err;
  EXPECT_EQ(run.out, "");
  return loaded;
}

// One sector of a table for `slot`, holding only its end address: at 0x04, or at 0x00
// for the VOBU maps.
Bytes table(Slot slot, std::uint32_t endAddress) {
  Bytes bytes(SECTOR_SIZE);
  const bool endFirst = slot == SLOT_MENU_VOBU_MAP || slot == SLOT_TITLE_VOBU_MAP;
  return bytes.be32(endFirst ? 0 : 4, endAddress);
}

// A slot is named, never counted.
static_assert(!std::is_invocable_v<decltype(ifoSlot), const ifo_t&, int>);

// Both kind functions answer 0 for yes and -1 for no. The identifier is 12 bytes long and case
// counts, so the 11-byte image matches neither kind.
TEST(Kind, DecidedByTheFirstTwelveBytes) {
  struct Case {
    std::vector<std::uint8_t> image;
    int vts;
    int vmg;
  };
  const std::vector<Case> cases = {
      {IfoBuilder::titleSet().image(), 0, -1},
      {IfoBuilder::videoManager().image(), -1, 0},
      {IfoBuilder::other("DVDVIDEO-VTX").image(), -1, -1},
      {IfoBuilder::other("dvdvideo-vts").image(), -1, -1},
      // What follows the identifier plays no part.
      {IfoBuilder::other("DVDVIDEO-VTS-and-more").image(), 0, -1},
      {std::vector<std::uint8_t>{'D', 'V', 'D', 'V', 'I', 'D', 'E', 'O', '-', 'V', 'T'}, -1, -1},
      {std::vector<std::uint8_t>{}, -1, -1},
  };
  for (const Case& c : cases) {
    const Loaded loaded = load(c.image);
    ASSERT_NE(loaded.ifo, nullptr);
    EXPECT_EQ(ifoIsVTS(*loaded.ifo), c.vts);
    EXPECT_EQ(ifoIsVMG(*loaded.ifo), c.vmg);
    // Holds for the empty image too: the header buffer is a whole sector however little the file
    // has.
    EXPECT_EQ(loaded.slotSize(SLOT_HEADER), SECTOR_SIZE);
  }
}

TEST(Header, ShortReadLeavesTheRestZero) {
  const Loaded loaded = load({'D', 'V', 'D', 'V', 'I', 'D', 'E', 'O', '-', 'V', 'T', 'S', 7});
  ASSERT_NE(loaded.ifo, nullptr);
  EXPECT_EQ(ifoIsVTS(*loaded.ifo), 0);
  const ByteView header = ifoHeader(*loaded.ifo);
  EXPECT_EQ(header.u8(12), 7);
  for (std::size_t i = 13; i < SECTOR_SIZE; ++i) {
    ASSERT_EQ(header.u8(i), 0) << i;
  }
  EXPECT_EQ(loaded.err, "");
}

TEST(Slots, EachKindLoadsItsOwnTables) {
  IfoBuilder titleSet = IfoBuilder::titleSet();
  IfoBuilder videoManager = IfoBuilder::videoManager();
  for (const Slot slot : TABLE_SLOTS) {
    // The slot number doubles as the sector, which keeps the tables apart. End address 0x7FF is
    // the last byte of a 2048-byte sector, so each table fills exactly one.
    titleSet.slot(slot, ifoSlotNumber(slot), table(slot, 0x7FF));
  }
  // Every pointer word of the header is set: a video manager must still load only its five.
  for (std::size_t pointer = 0xC4; pointer <= 0xE4; pointer += 4) {
    // Pointer 0xC4 gets sector 4, 0xC8 sector 8, and so on up to sector 0x24 for 0xE4, so no two
    // tables overlap.
    videoManager.table(pointer, static_cast<std::uint32_t>(pointer - 0xC0),
                       table(SLOT_TITLE_INDEX, 0x7FF));
  }
  IfoBuilder other = IfoBuilder::other("DVDVIDEO-XYZ");
  for (std::size_t pointer = 0xC4; pointer <= 0xE4; pointer += 4) {
    other.table(pointer, 1, table(SLOT_TITLE_INDEX, 0x7FF));
  }

  const Loaded vts = load(titleSet.image());
  const Loaded vmg = load(videoManager.image());
  const Loaded neither = load(other.image());
  for (const Slot slot : TABLE_SLOTS) {
    const unsigned number = ifoSlotNumber(slot);
    EXPECT_EQ(vts.slotSize(slot), SECTOR_SIZE) << number;
    const bool vmgLoads = slot == SLOT_TITLE_INDEX || slot == SLOT_MENU_PGCIT ||
                          slot == SLOT_TIME_MAP || slot == SLOT_TITLE_CELL_ADDR ||
                          slot == SLOT_TITLE_VOBU_MAP;
    EXPECT_EQ(vmg.slotSize(slot), vmgLoads ? SECTOR_SIZE : 0) << number;
    EXPECT_EQ(neither.slotSize(slot), 0U) << number;
  }
  // Slot 1 of a video manager comes from 0xC4, slot 3 from 0xC8, slot 4 from 0xD0.
  EXPECT_EQ(ifoSlot(*vmg.ifo, SLOT_TITLE_INDEX)->bytes().data()[4], 0);
  EXPECT_EQ(vts.err + vmg.err + neither.err, "");
}

TEST(Slots, VideoManagerPointersNameTheirTables) {
  Bytes a = table(SLOT_TITLE_INDEX, 0x7FF);
  Bytes b = table(SLOT_MENU_PGCIT, 0x7FF);
  Bytes c = table(SLOT_TIME_MAP, 0x7FF);
  // Each table carries its own mark at byte 0x10, which shows which pointer filled a slot; sizes
  // alone could not tell them apart.
  const Loaded vmg = load(IfoBuilder::videoManager()
                              .table(0xC4, 2, a.u8(0x10, 0xA1))
                              .table(0xC8, 3, b.u8(0x10, 0xB3))
                              .table(0xCC, 4, table(SLOT_TITLE_INDEX, 0x7FF).u8(0x10, 0xEE))
                              .table(0xD0, 5, c.u8(0x10, 0xC4))
                              .image());
  EXPECT_EQ(ifoSlot(*vmg.ifo, SLOT_TITLE_INDEX)->u8(0x10), 0xA1);
  EXPECT_EQ(ifoSlot(*vmg.ifo, SLOT_MENU_PGCIT)->u8(0x10), 0xB3);
  EXPECT_EQ(ifoSlot(*vmg.ifo, SLOT_TIME_MAP)->u8(0x10), 0xC4);
  // The table marked 0xEE is in the file and 0xCC points to it, yet a video manager leaves this
  // slot empty.
  EXPECT_FALSE(ifoSlot(*vmg.ifo, SLOT_TITLE_PGCIT));
}

// A buffer has end address + 1 bytes, at least one sector, and beyond that no more than the file
// holds. End address 2048 gives 2049 bytes; 9999 asks for 10000 but gets the 6000 present, with a
// warning. For 0xFFFFFFFF the + 1 must not wrap to 0 in 32 bits, or the buffer would shrink to one
// sector instead of 4096 bytes.
TEST(Slots, BufferSizeFollowsTheEndAddressAndTheFile) {
  struct Case {
    Slot slot;
    std::uint32_t endAddress;
    std::size_t fileTableBytes;  // how much of the table the file holds
    std::size_t expectedSize;
    bool warned;
  };
  const std::vector<Case> cases = {
      {SLOT_TIME_MAP, 0x07, 0x08, SECTOR_SIZE, false},
      {SLOT_TIME_MAP, 2047, 2048, SECTOR_SIZE, false},
      {SLOT_TIME_MAP, 2048, 2049, 2049, false},
      {SLOT_TITLE_VOBU_MAP, 5000, 5001, 5001, false},
      // A table that runs past the end of the file gets what the file holds.
      {SLOT_MENU_CELL_ADDR, 9999, 6000, 6000, true},
      {SLOT_MENU_CELL_ADDR, 9999, 100, SECTOR_SIZE, true},
      {SLOT_TITLE_VOBU_MAP, 0xFFFFFFFF, 4096, 4096, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endAddress);
    Bytes contents = table(c.slot, c.endAddress);
    contents.resize(c.fileTableBytes);
    // Marks the last byte the file holds, so a read that stops one byte short is noticed.
    contents.u8(c.fileTableBytes - 1, 0x5A);
    const Loaded loaded = load(IfoBuilder::titleSet().slot(c.slot, 1, contents).image());
    ASSERT_EQ(loaded.slotSize(c.slot), c.expectedSize);
    const ByteView view = *ifoSlot(*loaded.ifo, c.slot);
    EXPECT_EQ(view.u8(c.fileTableBytes - 1), 0x5A);
    // What the file does not hold reads as zero.
    for (std::size_t i = c.fileTableBytes; i < view.size(); ++i) {
      ASSERT_EQ(view.u8(i), 0) << i;
    }
    if (c.warned) {
      EXPECT_TRUE(loaded.err.starts_with("ifo-report: warning: table at sector 0x1 ("))
          << loaded.err;
      // A cut table is reported once, on a single line.
      EXPECT_EQ(std::count(loaded.err.begin(), loaded.err.end(), '\n'), 1);
    } else {
      EXPECT_EQ(loaded.err, "");
    }
  }
}

TEST(Slots, AbsentAndUnreachableTables) {
  // Pointer 0: absent, silently. Pointers at or past the end of the file, also those
  // whose byte position needs more than 32 bits: the read finds nothing.
  IfoBuilder builder =
      IfoBuilder::titleSet().slot(SLOT_TITLE_INDEX, 1, table(SLOT_TITLE_INDEX, 0x7FF));
  // The file has two sectors, so sector 2 starts exactly at its end. Sector 1 << 21 lies at byte
  // 2^32, which cut to 32 bits would be 0 and load the header as a table.
  builder.header().be32(0xCC, 2).be32(0xD0, 1U << 21).be32(0xD4, 0xFFFFFFFF);
  const Loaded loaded = load(builder.image());
  ASSERT_NE(loaded.ifo, nullptr);
  EXPECT_EQ(loaded.slotSize(SLOT_TITLE_INDEX), SECTOR_SIZE);
  for (const Slot slot : TABLE_SLOTS) {
    if (slot != SLOT_TITLE_INDEX) {
      EXPECT_EQ(loaded.slotSize(slot), 0U) << ifoSlotNumber(slot);
    }
  }
  std::size_t lines = 0;
  // Walks the messages line by line; the prefix compared is 11 characters long. Three lines are
  // expected, one for each unreachable pointer, as the absent tables add none.
  for (std::size_t at = 0; at < loaded.err.size(); at = loaded.err.find('\n', at) + 1) {
    EXPECT_EQ(loaded.err.compare(at, 11, "ifoReadLB: "), 0) << loaded.err;
    ++lines;
  }
  EXPECT_EQ(lines, 3U) << loaded.err;
}

TEST(Free, ReleasesAndLeavesTheDescriptorOpen) {
  const fixture::TempFile file(IfoBuilder::titleSet().image());
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  std::unique_ptr<ifo_t> ifo;
  fixture::capture([&](Output& out) { ifo = ifoInit(out, fd, 0); });
  EXPECT_EQ(ifoFree(std::move(ifo)), 0);
  // F_GETFD returns the descriptor's flags, 0 here because it was opened without O_CLOEXEC, and -1
  // once it is closed. So ifoFree releases the handle but the caller still has to close the
  // descriptor.
  EXPECT_EQ(::fcntl(fd, F_GETFD), 0);
  ::close(fd);
}

}  // namespace
