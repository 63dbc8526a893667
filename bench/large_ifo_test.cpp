// The benchmark's IFO must be well-formed, or the benchmark times diagnostics and cut
// lists instead of the report.
#include "large_ifo.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "report/ifo_main.hpp"

namespace {

TEST(LargeIfo, SmallShapeReportsWithoutDiagnostics) {
  const fixture::Run run = fixture::dump(bench::largeTitleSet(bench::smallShape()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

// Every table loads whole from its own sectors, in the slot its kind belongs to, and
// its end address has the form its entries give.
TEST(LargeIfo, FullShapeLoadsEveryTableWithoutOverlap) {
  const bench::LargeIfoShape shape;
  const std::vector<std::uint8_t> image = bench::largeTitleSet(shape).image();
  EXPECT_GT(image.size(), 15u << 20);
  EXPECT_LT(image.size(), 18u << 20);
  const fixture::TempFile file(image);
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);

  const fixture::Run run = fixture::capture([&](Output& out) {
    std::unique_ptr<ifo_t> ifo = ifoInit(out, FileLocation::from(fd, 0));
    ASSERT_TRUE(ifo);
    ASSERT_EQ(ifoIsVTS(*ifo), 0);
    const ByteView header = ifoHeader(*ifo);
    std::size_t previousEnd = SECTOR_SIZE;
    for (const Slot slot : TABLE_SLOTS) {
      SCOPED_TRACE(ifoSlotNumber(slot));
      const std::optional<ByteView> table = ifoSlot(*ifo, slot);
      ASSERT_TRUE(table);
      const auto sector = header.be32(ifoTablePointer(FileKind::TitleSet, slot)->headerOffset);
      const std::size_t start = std::size_t{sector} * SECTOR_SIZE;
      EXPECT_GE(start, previousEnd);
      previousEnd = start + table->size();
    }
    EXPECT_LE(previousEnd, image.size());

    const auto endAddress = [&](Slot slot, std::size_t at) {
      return ifoSlot(*ifo, slot)->be32(at);
    };
    const auto count = [&](Slot slot) { return ifoSlot(*ifo, slot)->be16(0); };
    EXPECT_EQ(endAddress(SLOT_TITLE_VOBU_MAP, 0), 4 * shape.titleVobus + 3);
    EXPECT_EQ(endAddress(SLOT_MENU_VOBU_MAP, 0), 4 * shape.menuVobus + 3);
    EXPECT_EQ(endAddress(SLOT_TITLE_CELL_ADDR, 4), 12 * shape.titleCells + 7);
    EXPECT_EQ(endAddress(SLOT_MENU_CELL_ADDR, 4), 12 * shape.menuCells + 7);
    EXPECT_EQ(count(SLOT_TIME_MAP), shape.titleProgramChains);
    EXPECT_EQ(endAddress(SLOT_TIME_MAP, 4) + 1,
              8 + 4 * shape.titleProgramChains +
                  shape.titleProgramChains * (4 + 4 * shape.timeMapEntriesPerMap));
    // Readers keep only the low 16 bits of the part-of-title offsets.
    EXPECT_EQ(count(SLOT_TITLE_INDEX), shape.titles);
    EXPECT_LT(endAddress(SLOT_TITLE_INDEX, 4), 0x10000u);
    EXPECT_EQ(count(SLOT_TITLE_PGCIT), shape.titleProgramChains);
    EXPECT_EQ(count(SLOT_MENU_PGCIT), shape.menuLanguageUnits);
    ifoFree(std::move(ifo));
  });
  ::close(fd);
  EXPECT_EQ(run.err, "");
}

}  // namespace
