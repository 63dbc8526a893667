#include "large_ifo.hpp"

#include <stdexcept>

#include "ifo_main.hpp"

namespace bench {

namespace {

// The fixed fields of a program chain end where its command table begins.
constexpr std::size_t kProgramChainFixed = 0xEC;
constexpr std::size_t kCellPlaybackEntry = 24;
constexpr std::size_t kCellPositionEntry = 4;
constexpr std::size_t kCommand = 8;
constexpr std::size_t kSearchEntry = 8;

std::uint8_t bcd(std::uint32_t value) {
  return static_cast<std::uint8_t>(((value / 10 % 10) << 4) | (value % 10));
}

std::uint8_t low8(std::uint32_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

std::uint16_t narrow16(std::size_t value) {
  if (value > 0xFFFF) {
    throw std::length_error("a 16-bit field cannot hold this offset or count");
  }
  return static_cast<std::uint16_t>(value);
}

std::uint32_t narrow32(std::size_t value) {
  if (value > 0xFFFFFFFF) {
    throw std::length_error("a 32-bit field cannot hold this offset");
  }
  return static_cast<std::uint32_t>(value);
}

// PAL: bit 6 of the frame byte set, bit 7 clear.
void putPlaybackTime(fixture::Bytes& bytes, std::size_t at, std::uint32_t seconds) {
  bytes.u8(at, bcd(seconds / 3600))
      .u8(at + 1, bcd(seconds / 60 % 60))
      .u8(at + 2, bcd(seconds % 60))
      .u8(at + 3, static_cast<std::uint8_t>(0x40 | bcd(seconds % 25)));
}

std::size_t programChainSize(const LargeIfoShape& shape) {
  const std::size_t commands =
      std::size_t{shape.preCommands} + shape.postCommands + shape.cellCommands;
  const std::size_t programMap = (std::size_t{shape.programsPerProgramChain} + 1) & ~std::size_t{1};
  return kProgramChainFixed + 8 + kCommand * commands + programMap +
         (kCellPlaybackEntry + kCellPositionEntry) * shape.cellsPerProgramChain;
}

void putCommand(fixture::Bytes& pgc, std::size_t at, std::uint32_t serial) {
  // Jumps, links and set instructions of the usual kinds, with varying operands.
  static constexpr std::uint8_t kKinds[][2] = {{0x30, 0x02}, {0x20, 0x04}, {0x30, 0x06},
                                               {0x00, 0x00}, {0x20, 0x05}, {0x71, 0x00}};
  const auto& kind = kKinds[serial % std::size(kKinds)];
  pgc.u8(at, kind[0])
      .u8(at + 1, kind[1])
      .be16(at + 2, static_cast<std::uint16_t>(serial & 0x0FFF))
      .be16(at + 4, static_cast<std::uint16_t>(serial * 7 & 0xFFFF))
      .be16(at + 6, static_cast<std::uint16_t>(0x80 | (serial & 0x0F)));
}

fixture::Bytes programChain(const LargeIfoShape& shape, std::uint32_t serial,
                            std::uint32_t firstSector) {
  const std::size_t size = programChainSize(shape);
  fixture::Bytes pgc(size);
  const std::uint8_t cells = shape.cellsPerProgramChain;
  const std::uint8_t programs = shape.programsPerProgramChain;
  constexpr std::uint32_t kCellSeconds = 20;
  constexpr std::uint32_t kCellSectors = 4096;

  pgc.u8(0x02, programs).u8(0x03, cells);
  putPlaybackTime(pgc, 0x04, kCellSeconds * cells);
  for (std::uint8_t stream = 0; stream < 2; ++stream) {
    pgc.u8(0x0C + 2 * std::size_t{stream}, static_cast<std::uint8_t>(0x80 | stream));
  }
  for (std::uint8_t stream = 0; stream < 2; ++stream) {
    const std::size_t entry = 0x1C + 4 * std::size_t{stream};
    pgc.u8(entry, static_cast<std::uint8_t>(0x80 | stream))
        .u8(entry + 1, stream)
        .u8(entry + 2, stream)
        .u8(entry + 3, stream);
  }
  // Next, previous and go-up program chain numbers, playback mode, still time.
  pgc.be16(0x9C, low8(serial + 2)).be16(0x9E, low8(serial)).be16(0xA0, 1);
  for (std::uint32_t colour = 0; colour < 16; ++colour) {
    const std::size_t entry = 0xA4 + 4 * colour;
    pgc.u8(entry + 1, low8(0x10 + 13 * colour))
        .u8(entry + 2, low8(0x80 + 5 * colour))
        .u8(entry + 3, low8(0x80 - 3 * colour));
  }

  const std::size_t commandTable = kProgramChainFixed;
  const std::size_t commands =
      std::size_t{shape.preCommands} + shape.postCommands + shape.cellCommands;
  const std::size_t programMap = commandTable + 8 + kCommand * commands;
  const std::size_t cellPlayback = programMap + ((std::size_t{programs} + 1) & ~std::size_t{1});
  const std::size_t cellPosition = cellPlayback + kCellPlaybackEntry * cells;
  pgc.be16(0xE4, narrow16(commandTable))
      .be16(0xE6, narrow16(programMap))
      .be16(0xE8, narrow16(cellPlayback))
      .be16(0xEA, narrow16(cellPosition));

  // The command table's fourth word is the offset of its last byte.
  pgc.be16(commandTable, shape.preCommands)
      .be16(commandTable + 2, shape.postCommands)
      .be16(commandTable + 4, shape.cellCommands)
      .be16(commandTable + 6, narrow16(8 + kCommand * commands - 1));
  for (std::size_t k = 0; k < commands; ++k) {
    putCommand(pgc, commandTable + 8 + kCommand * k, narrow32(serial * 31 + k));
  }

  // Programs start at evenly spread cells, numbered from 1.
  for (std::size_t program = 0; program < programs; ++program) {
    pgc.u8(programMap + program, low8(narrow32(1 + program * cells / programs)));
  }

  for (std::size_t cell = 0; cell < cells; ++cell) {
    const std::size_t entry = cellPlayback + kCellPlaybackEntry * cell;
    const std::uint32_t start = firstSector + narrow32(cell) * kCellSectors;
    pgc.u8(entry + 0x03, cell % 17 == 0 ? std::uint8_t{1} : std::uint8_t{0});
    putPlaybackTime(pgc, entry + 0x04, kCellSeconds);
    pgc.be32(entry + 0x08, start)
        .be32(entry + 0x0C, 0)
        .be32(entry + 0x10, start + kCellSectors - 0x40)
        .be32(entry + 0x14, start + kCellSectors - 1);
    const std::size_t position = cellPosition + kCellPositionEntry * cell;
    pgc.be16(position, low8(serial + 1)).be16(position + 2, narrow16(cell + 1));
  }
  return pgc;
}

// A search table whose entries each locate a record that follows the entries; the
// category word of each entry comes from `category`.
template <class Record, class Category>
fixture::Bytes searchTable(std::uint32_t count, Record record, Category category) {
  fixture::Bytes table(8 + kSearchEntry * count);
  table.be16(0, narrow16(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 8 + kSearchEntry * i;
    const fixture::Bytes bytes = record(i);
    const std::size_t offset = table.size();
    table.be32(entry, category(i)).be32(entry + 4, narrow32(offset));
    table.put(offset, bytes);
  }
  table.be32(4, narrow32(table.size() - 1));
  return table;
}

fixture::Bytes titleProgramChains(const LargeIfoShape& shape) {
  return searchTable(
      shape.titleProgramChains,
      [&](std::uint32_t i) { return programChain(shape, i, i * 0x100000); },
      [&](std::uint32_t i) {
        // Entry program chain of its title: bit 31 and the title number.
        return i < shape.titles ? 0x80000000u | ((i + 1) << 24) : 0u;
      });
}

fixture::Bytes menuProgramChains(const LargeIfoShape& shape) {
  static constexpr char kLanguages[][3] = {"en", "fr", "de", "es", "it", "nl", "ja", "sv"};
  fixture::Bytes table = searchTable(
      shape.menuLanguageUnits,
      [&](std::uint32_t unit) {
        return searchTable(
            shape.menuProgramChainsPerUnit,
            [&](std::uint32_t i) { return programChain(shape, unit * 1000 + i, i * 0x10000); },
            [](std::uint32_t i) {
              // The first is the root menu (type 3), with a menu value; the others none.
              return i == 0 ? 0x83003A05u : 0u;
            });
      },
      [](std::uint32_t unit) {
        const char* language = kLanguages[unit % std::size(kLanguages)];
        return (std::uint32_t{static_cast<std::uint8_t>(language[0])} << 24) |
               (std::uint32_t{static_cast<std::uint8_t>(language[1])} << 16) | 0x80u;
      });
  return table;
}

fixture::Bytes vobuMap(std::uint32_t entries, std::uint32_t firstSector) {
  fixture::Bytes map(4 + 4 * std::size_t{entries});
  map.be32(0, narrow32(map.size() - 1));
  std::uint32_t sector = firstSector;
  for (std::size_t i = 0; i < entries; ++i) {
    map.be32(4 + 4 * i, sector);
    sector += 180 + narrow32(i * 37 % 400);  // VOBUs vary in length
  }
  return map;
}

fixture::Bytes cellAddresses(std::uint32_t entries, std::uint16_t cellsPerVob) {
  fixture::Bytes table(8 + 12 * std::size_t{entries});
  const std::uint32_t vobs = (entries + cellsPerVob - 1) / cellsPerVob;
  table.be16(0, narrow16(vobs)).be32(4, narrow32(table.size() - 1));
  std::uint32_t sector = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t entry = 8 + 12 * std::size_t{i};
    const std::uint32_t length = 2000 + i * 13 % 6000;
    table.be16(entry, narrow16(1 + i / cellsPerVob))
        .u8(entry + 2, low8(1 + i % cellsPerVob))
        .be32(entry + 4, sector)
        .be32(entry + 8, sector + length - 1);
    sector += length;
  }
  return table;
}

// One map per title program chain: time unit, a reserved byte, the entry count, entries.
fixture::Bytes timeMap(std::uint32_t maps, std::uint32_t entriesPerMap) {
  const std::size_t mapSize = 4 + 4 * std::size_t{entriesPerMap};
  fixture::Bytes table(8 + 4 * std::size_t{maps} + mapSize * maps);
  table.be16(0, narrow16(maps)).be32(4, narrow32(table.size() - 1));
  for (std::uint32_t map = 0; map < maps; ++map) {
    const std::size_t at = 8 + 4 * std::size_t{maps} + mapSize * map;
    table.be32(8 + 4 * std::size_t{map}, narrow32(at));
    table.u8(at, 2).be16(at + 2, narrow16(entriesPerMap));
    std::uint32_t sector = map * 0x100000;
    for (std::size_t i = 0; i < entriesPerMap; ++i) {
      // Bit 31 marks an entry whose VOBU is not contiguous with the one before.
      const std::uint32_t discontinuous = i % 97 == 96 ? 0x80000000u : 0u;
      table.be32(at + 4 + 4 * i, discontinuous | sector);
      sector += 700 + narrow32(i * 11 % 300);
    }
  }
  return table;
}

// Offsets here must stay below 0x10000: readers keep their low 16 bits.
fixture::Bytes partOfTitle(std::uint16_t titles, std::uint32_t programChains,
                           std::uint8_t chaptersPerTitle) {
  const std::size_t first = 8 + 4 * std::size_t{titles};
  fixture::Bytes table(first + 4 * std::size_t{titles} * chaptersPerTitle);
  table.be16(0, titles).be32(4, narrow32(table.size() - 1));
  for (std::uint16_t title = 0; title < titles; ++title) {
    const std::size_t at = first + 4 * std::size_t{title} * chaptersPerTitle;
    table.be32(8 + 4 * std::size_t{title}, narrow16(at));
    for (std::size_t chapter = 0; chapter < chaptersPerTitle; ++chapter) {
      table.be16(at + 4 * chapter, narrow16(1 + title % programChains))
          .be16(at + 4 * chapter + 2, narrow16(chapter + 1));
    }
  }
  narrow16(table.size() - 1);
  return table;
}

std::uint32_t sectorsFor(std::size_t bytes) {
  return narrow32((bytes + SECTOR_SIZE - 1) / SECTOR_SIZE);
}

}  // namespace

LargeIfoShape smallShape() {
  LargeIfoShape shape;
  shape.titleProgramChains = 3;
  shape.menuLanguageUnits = 2;
  shape.menuProgramChainsPerUnit = 2;
  shape.cellsPerProgramChain = 5;
  shape.programsPerProgramChain = 3;
  shape.preCommands = 2;
  shape.postCommands = 1;
  shape.cellCommands = 1;
  shape.titleVobus = 700;  // past one sector, so the loader grows the buffer
  shape.menuVobus = 3;
  shape.titleCells = 200;
  shape.menuCells = 2;
  shape.timeMapEntriesPerMap = 200;
  shape.titles = 2;
  return shape;
}

fixture::IfoBuilder largeTitleSet(const LargeIfoShape& shape) {
  fixture::IfoBuilder ifo = fixture::IfoBuilder::titleSet();
  // MPEG-2, PAL, 16:9, pan-scan; 720x576.
  ifo.videoAttributes(0x5D, 0x00);
  fixture::Bytes& header = ifo.header();
  header.be16(0x20, 0x0011).be32(0x80, 0x3FF);
  // Two AC3 5.1 streams and two sub-picture streams.
  header.u8(0x203, 2).u8(0x204, 0x05).text(0x206, "en").u8(0x209, 1);
  header.u8(0x20C, 0x05).text(0x20E, "fr");
  header.u8(0x255, 2).text(0x258, "en").u8(0x25B, 1).text(0x25E, "de");

  const fixture::Bytes tables[] = {
      partOfTitle(shape.titles, shape.titleProgramChains, shape.programsPerProgramChain),
      titleProgramChains(shape),
      menuProgramChains(shape),
      timeMap(shape.titleProgramChains, shape.timeMapEntriesPerMap),
      cellAddresses(shape.menuCells, 16),
      vobuMap(shape.menuVobus, 0),
      cellAddresses(shape.titleCells, 255),
      vobuMap(shape.titleVobus, 0),
  };
  // Slots 1 to 8, each table in the sectors after the one before.
  std::uint32_t sector = 1;
  auto slot = TABLE_SLOTS.begin();
  for (const fixture::Bytes& table : tables) {
    ifo.slot(*slot++, sector, table);
    sector += sectorsFor(table.size());
  }
  header.be32(0x1C, sector - 1);  // last sector of the IFO
  header.be32(0x0C, sector - 1);
  // The file ends on a sector boundary, as an authored IFO does.
  ifo.place(std::size_t{sector} * SECTOR_SIZE - 1, fixture::Bytes{0});
  return ifo;
}

}  // namespace bench
