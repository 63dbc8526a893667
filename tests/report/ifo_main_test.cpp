#include "report/ifo_main.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "fixture/expected_text.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "app/main.hpp"
#include "source/source.hpp"

namespace {

using fixture::Bytes;
using fixture::IfoBuilder;

struct Loaded {
  std::unique_ptr<ifo_t> ifo;
  std::string err;

  std::size_t slotSize(Slot slot) const {
    const auto view = ifoSlot(*ifo, slot);
    return view ? view->size() : 0;
  }
};

Loaded load(const std::vector<std::uint8_t>& image) {
  const fixture::TempFile file(image);
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  Loaded loaded;
  const auto run =
      fixture::capture([&](Output& out) { loaded.ifo = ifoInit(out, FileLocation::from(fd, 0)); });
  ::close(fd);
  loaded.err = run.err;
  EXPECT_EQ(run.out, "");
  return loaded;
}

// One sector of a table for `slot`, holding only its end address: at 0x04, or at 0x00
// for the VOBU maps.
Bytes table(Slot slot, std::uint32_t endAddress) {
  Bytes bytes(SECTOR_SIZE);
  return bytes.be32(ifoEndAddressAt(slot), endAddress);
}

// A slot is named, never counted.
static_assert(!std::is_invocable_v<decltype(ifoSlot), const ifo_t&, int>);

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
    titleSet.slot(slot, ifoSlotNumber(slot), table(slot, 0x7FF));
  }
  // Every pointer word of the header is set: a video manager must still load only its five.
  for (std::size_t pointer = 0xC4; pointer <= 0xE4; pointer += 4) {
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
  const Loaded vmg = load(IfoBuilder::videoManager()
                              .table(0xC4, 2, a.u8(0x10, 0xA1))
                              .table(0xC8, 3, b.u8(0x10, 0xB3))
                              .table(0xCC, 4, table(SLOT_TITLE_INDEX, 0x7FF).u8(0x10, 0xEE))
                              .table(0xD0, 5, c.u8(0x10, 0xC4))
                              .image());
  EXPECT_EQ(ifoSlot(*vmg.ifo, SLOT_TITLE_INDEX)->u8(0x10), 0xA1);
  EXPECT_EQ(ifoSlot(*vmg.ifo, SLOT_MENU_PGCIT)->u8(0x10), 0xB3);
  EXPECT_EQ(ifoSlot(*vmg.ifo, SLOT_TIME_MAP)->u8(0x10), 0xC4);
  EXPECT_FALSE(ifoSlot(*vmg.ifo, SLOT_TITLE_PGCIT));
}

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
      // A table of exactly a sector, which the file cuts short, is still a sector.
      {SLOT_TIME_MAP, 0x7FF, 100, SECTOR_SIZE, false},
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
      const char* name =
          c.slot == SLOT_MENU_CELL_ADDR ? "menu cell address table" : "title VOBU address map";
      char line[200];
      std::snprintf(line, sizeof line,
                    "ifo-report: warning: %s at sector 0x1: end address 0x%x runs past the end "
                    "of the file; %zu bytes loaded\n",
                    name, c.endAddress, c.expectedSize);
      EXPECT_EQ(loaded.err, line);
      EXPECT_EQ(std::count(loaded.err.begin(), loaded.err.end(), '\n'), 1);
    } else {
      EXPECT_EQ(loaded.err, "");
    }
  }
}

TEST(Slots, AbsentAndUnreachableTables) {
  // Pointer 0: absent, silently. Pointers at or past the end of the file, also those
  // whose byte position needs more than 32 bits: the read finds nothing, and says so.
  IfoBuilder builder =
      IfoBuilder::titleSet().slot(SLOT_TITLE_INDEX, 1, table(SLOT_TITLE_INDEX, 0x7FF));
  builder.header().be32(0xCC, 2).be32(0xD0, 1U << 21).be32(0xD4, 0xFFFFFFFF);
  const Loaded loaded = load(builder.image());
  ASSERT_NE(loaded.ifo, nullptr);
  EXPECT_EQ(loaded.slotSize(SLOT_TITLE_INDEX), SECTOR_SIZE);
  for (const Slot slot : TABLE_SLOTS) {
    if (slot != SLOT_TITLE_INDEX) {
      EXPECT_EQ(loaded.slotSize(slot), 0U) << ifoSlotNumber(slot);
    }
  }
  EXPECT_EQ(loaded.err,
            "ifoReadLB: title program chain table at sector 0x2 lies past the end of the file\n"
            "ifoReadLB: menu program chain unit table at sector 0x200000 lies past the end of "
            "the file\n"
            "ifoReadLB: time map table at sector 0xffffffff lies past the end of the file\n");
}

// Tables whose byte ranges overlap in the file: each slot holds what it would hold alone
// (2048 bytes for a short table; else the table, cut at the end of the file, at least
// 2048 bytes, zero past the end), and overlapping long tables share one copy.
TEST(Slots, OverlappingTablesShareTheirBytes) {
  struct Placed {
    Slot slot;
    std::uint32_t sector;
    std::uint32_t endAddress;
  };
  struct Case {
    const char* name;
    std::size_t fileSize;
    std::vector<Placed> tables;
  };
  std::vector<Placed> eightAtOneSector;
  for (const Slot slot : TABLE_SLOTS) {
    eightAtOneSector.push_back({slot, 1, 0xFFFFFFFF});
  }
  const std::vector<Case> cases = {
      {"eight tables at one sector, each claiming 0xFFFFFFFF", 6 * SECTOR_SIZE + 100,
       eightAtOneSector},
      {"nested",
       8 * SECTOR_SIZE,
       {{SLOT_MENU_CELL_ADDR, 1, 0x2FFF},
        {SLOT_TITLE_VOBU_MAP, 2, 0x17FF},
        {SLOT_TITLE_CELL_ADDR, 3, 0x7FF}}},
      {"a chain of partial overlaps, the last ending inside a sector",
       11 * SECTOR_SIZE,
       {{SLOT_MENU_CELL_ADDR, 1, 0x27FF},
        {SLOT_TITLE_CELL_ADDR, 4, 0x27FF},
        {SLOT_MENU_VOBU_MAP, 8, 0x1000}}},
      {"touching and apart",
       9 * SECTOR_SIZE,
       {{SLOT_MENU_CELL_ADDR, 1, 0xFFF},
        {SLOT_TITLE_CELL_ADDR, 3, 0xFFF},
        {SLOT_TITLE_VOBU_MAP, 6, 0x1003}}},
      {"two running past the end of the file, over each other",
       5 * SECTOR_SIZE + 300,
       {{SLOT_TIME_MAP, 1, 0xFFFFFFFF},
        {SLOT_TITLE_PGCIT, 3, 0x1FFF},
        {SLOT_MENU_PGCIT, 5, 0x1FFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every byte tells where it stands, so that a view at the wrong place shows.
    Bytes contents(c.fileSize - SECTOR_SIZE);
    for (std::size_t i = 0; i < contents.size(); ++i) {
      contents.u8(i, static_cast<std::uint8_t>(i * 13 + i / SECTOR_SIZE));
    }
    IfoBuilder builder = IfoBuilder::titleSet().place(SECTOR_SIZE, contents);
    for (const Placed& t : c.tables) {
      builder.header().be32(ifoTablePointer(FileKind::TitleSet, t.slot)->headerOffset, t.sector);
      builder.place(t.sector * SECTOR_SIZE + ifoEndAddressAt(t.slot),
                    Bytes().be32(0, t.endAddress));
    }
    const std::vector<std::uint8_t> image = builder.image();
    ASSERT_EQ(image.size(), c.fileSize);
    const Loaded loaded = load(image);

    std::size_t runningPast = 0;
    for (const Placed& t : c.tables) {
      const std::size_t position = t.sector * SECTOR_SIZE;
      const std::size_t length = std::size_t{t.endAddress} + 1;
      const std::size_t available = c.fileSize - position;
      std::size_t size = std::max(length, SECTOR_SIZE);
      if (length > SECTOR_SIZE && length > available) {
        size = std::max(available, SECTOR_SIZE);
        ++runningPast;
      }
      const std::optional<ByteView> view = ifoSlot(*loaded.ifo, t.slot);
      ASSERT_TRUE(view) << ifoSlotNumber(t.slot);
      ASSERT_EQ(view->size(), size) << ifoSlotNumber(t.slot);
      for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t expected = position + i < image.size() ? image[position + i] : 0;
        ASSERT_EQ(view->u8(i), expected) << ifoSlotNumber(t.slot) << " at " << i;
      }
    }
    // Long tables that overlap are views of the same bytes.
    for (const Placed& a : c.tables) {
      for (const Placed& b : c.tables) {
        const auto first = ifoSlot(*loaded.ifo, a.slot)->bytes();
        const auto second = ifoSlot(*loaded.ifo, b.slot)->bytes();
        const std::size_t gap = (b.sector - a.sector) * SECTOR_SIZE;
        if (b.sector >= a.sector && gap < first.size() && first.size() > SECTOR_SIZE &&
            second.size() > SECTOR_SIZE) {
          EXPECT_EQ(first.data() + gap, second.data())
              << ifoSlotNumber(a.slot) << " and " << ifoSlotNumber(b.slot);
        }
      }
    }
    EXPECT_EQ(fixture::occurrences(loaded.err, "\n"), runningPast) << loaded.err;
    EXPECT_EQ(fixture::occurrences(loaded.err, "runs past the end of the file"), runningPast);
  }
}

// After a read error the file's backup copy is named, when one lies beside it.
TEST(BackupNote, NamesTheSiblingBackup) {
  struct Case {
    std::vector<std::string> files;  // a trailing "/" makes a directory
    std::string path;
    std::string backup;  // the name in the note; none when empty
  };
  const std::vector<Case> cases = {
      {{"VTS_01_0.IFO", "VTS_01_0.BUP"}, "VTS_01_0.IFO", "VTS_01_0.BUP"},
      {{"vts_01_0.ifo", "vts_01_0.bup"}, "vts_01_0.ifo", "vts_01_0.bup"},
      // The extension in either case; the name as it is.
      {{"VTS_01_0.IFO", "VTS_01_0.bup"}, "VTS_01_0.IFO", "VTS_01_0.bup"},
      {{"vts_01_0.ifo", "vts_01_0.BUP"}, "vts_01_0.ifo", "vts_01_0.BUP"},
      // Reporting the backup itself names the information file.
      {{"VIDEO_TS.BUP", "VIDEO_TS.IFO"}, "VIDEO_TS.BUP", "VIDEO_TS.IFO"},
      {{"video_ts.bup", "video_ts.ifo"}, "video_ts.bup", "video_ts.ifo"},
      {{"VIDEO_TS.IFO"}, "VIDEO_TS.IFO", ""},
      {{"VTS_01_0.IFO", "vts_01_0.bup"}, "VTS_01_0.IFO", ""},
      {{"VTS_01_0.IFO", "VTS_01_0.BUP/"}, "VTS_01_0.IFO", ""},
      {{"VTS_01_0", "VTS_01_0.BUP"}, "VTS_01_0", ""},
      {{"VTS_01_0.TXT", "VTS_01_0.BUP"}, "VTS_01_0.TXT", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const fixture::TempDirectory directory;
    for (const std::string& name : c.files) {
      if (name.ends_with("/")) {
        std::filesystem::create_directory(directory.file(name));
      } else {
        directory.write(name, Bytes().text(0, "DVDVIDEO-VTS").span());
      }
    }
    const std::string path = directory.file(c.path);
    const auto run = fixture::capture([&](Output& out) {
      const FileLocation none;
      const LoadSettings settings{.backupNote = ifoLooseFileBackupNote(path)};
      ReadContext ctx{.out = out, .file = none, .settings = settings};
      ifoNoteBackup(ctx);
      ifoNoteBackup(ctx);  // once a run
    });
    const std::string note = c.backup.empty()
                                 ? ""
                                 : "ifo-report: note: the backup " + directory.file(c.backup) +
                                       " holds the same tables; try it\n";
    EXPECT_EQ(run.err, note);
  }
}

// A sector past the end of the file is no read error: the backup would not help.
TEST(BackupNote, NotForATablePastTheEndOfTheFile) {
  const fixture::TempDirectory directory;
  IfoBuilder builder = IfoBuilder::titleSet();
  builder.header().be32(0xD4, 5);
  const std::string path = directory.write("VTS_01_0.IFO", builder.image());
  directory.write("VTS_01_0.BUP", builder.image());
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::unique_ptr<ifo_t> ifo;
  const auto run = fixture::capture([&](Output& out) {
    ifo = ifoInit(out, FileLocation::from(fd, 0), {.backupNote = ifoLooseFileBackupNote(path)});
  });
  ::close(fd);
  EXPECT_NE(ifo, nullptr);
  EXPECT_EQ(run.err, "ifoReadLB: time map table at sector 0x5 lies past the end of the file\n");
}

TEST(Free, ReleasesAndLeavesTheDescriptorOpen) {
  const fixture::TempFile file(IfoBuilder::titleSet().image());
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  std::unique_ptr<ifo_t> ifo;
  fixture::capture([&](Output& out) { ifo = ifoInit(out, FileLocation::from(fd, 0)); });
  EXPECT_EQ(ifoFree(std::move(ifo)), 0);
  EXPECT_EQ(::fcntl(fd, F_GETFD), 0);
  ::close(fd);
}

}  // namespace
