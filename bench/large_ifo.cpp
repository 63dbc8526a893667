/*
 * Builds a synthetic title set IFO in memory, with the size of its tables set by a LargeIfoShape.
 * largeTitleSet calls one helper per table; the helper fills fixture structures with values
 * computed from loop counters, and the fixture code turns them into bytes. The finished tables are
 * then laid out one after another in whole sectors, and the header is given the last sector used.
 * Nothing is random and the helpers share no mutable state, so equal shapes give equal content.
 * Title and menu tables both draw their program chains from the same helper, told apart by a
 * serial number and a first sector.
 */
#include "large_ifo.hpp"

#include <utility>
#include <vector>

#include "fixture/program_chain.hpp"
#include "fixture/table_builders.hpp"
#include "report/ifo_main.hpp"

namespace bench {

namespace {

// Size in bytes of one command, matching the eight values that command() returns.
constexpr std::size_t COMMAND = 8;

// Packs two decimal digits into a byte: 59 becomes 0x59. Hundreds are dropped.
std::uint8_t bcd(std::uint32_t value) {
  return static_cast<std::uint8_t>(((value / 10 % 10) << 4) | (value % 10));
}

// For values that may wrap at 256, such as serial numbers used as filler.
std::uint8_t low8(std::uint32_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

constexpr auto narrow16 = fixture::narrow<std::uint16_t>;
constexpr auto narrow32 = fixture::narrow<std::uint32_t>;

// PAL: bit 6 of the frame byte set, bit 7 clear.
std::uint32_t playbackTime(std::uint32_t seconds) {
  // One byte each for hours, minutes, seconds and frames. 5,100 seconds, the length of 255 cells
  // of 20 seconds, become 0x01250040. The frame number is only filler taken from the seconds;
  // being below 25, it is at most 0x24 in BCD and leaves bits 6 and 7 alone.
  return std::uint32_t{bcd(seconds / 3600)} << 24 | std::uint32_t{bcd(seconds / 60 % 60)} << 16 |
         std::uint32_t{bcd(seconds % 60)} << 8 | std::uint32_t{0x40} | bcd(seconds % 25);
}

// Depends on the serial alone. Serial 8 takes the third kind and the operand 56, which gives the
// bytes 30 06 00 08 00 38 00 88.
fixture::Command command(std::uint32_t serial) {
  // Jumps, links and set instructions of the usual kinds, with varying operands.
  static constexpr std::uint8_t KINDS[][2] = {{0x30, 0x02}, {0x20, 0x04}, {0x30, 0x06},
                                              {0x00, 0x00}, {0x20, 0x05}, {0x71, 0x00}};
  const auto& kind = KINDS[serial % std::size(KINDS)];
  const auto operand = static_cast<std::uint16_t>(serial * 7 & 0xFFFF);
  return {kind[0],
          kind[1],
          static_cast<std::uint8_t>(serial >> 8 & 0x0F),
          low8(serial),
          static_cast<std::uint8_t>(operand >> 8),
          static_cast<std::uint8_t>(operand),
          0x00,
          static_cast<std::uint8_t>(0x80 | (serial & 0x0F))};
}

// `serial` varies the links, commands and VOB number from chain to chain, and `firstSector` is
// where the first cell starts. The cells follow one another without gaps.
fixture::Bytes programChain(const LargeIfoShape& shape, std::uint32_t serial,
                            std::uint32_t firstSector) {
  const std::uint8_t cells = shape.cellsPerProgramChain;
  const std::uint8_t programs = shape.programsPerProgramChain;
  constexpr std::uint32_t CELL_SECONDS = 20;
  constexpr std::uint32_t CELL_SECTORS = 4096;

  // Title chains are numbered from 1, so serial i is chain i + 1, with i + 2 after it and i before
  // it; the first has 0 as its previous chain. The links keep only their low 8 bits.
  fixture::ProgramChain pgc{
      .playbackTime = playbackTime(CELL_SECONDS * cells),
      .audioControl = {0x8000, 0x8100},
      .subpictureControl = {0x80000000, 0x81010101},
      .nextPgc = low8(serial + 2),
      .previousPgc = low8(serial),
      .goUpPgc = 1,
  };
  for (std::uint32_t colour = 0; colour < 16; ++colour) {
    // One byte for each of three components, none of which overflows for 16 colours: the last
    // entry is 0x00D3CB53.
    pgc.palette[colour] = std::uint32_t{low8(0x10 + 13 * colour)} << 16 |
                          std::uint32_t{low8(0x80 + 5 * colour)} << 8 | low8(0x80 - 3 * colour);
  }

  fixture::CommandTable commands;
  // One counter runs through the pre, post and cell commands in turn, so neighbouring commands
  // differ.
  std::uint32_t next = serial * 31;
  for (auto [list, count] :
       {std::pair{&commands.pre, shape.preCommands}, std::pair{&commands.post, shape.postCommands},
        std::pair{&commands.cell, shape.cellCommands}}) {
    for (std::uint16_t k = 0; k < count; ++k) {
      list->push_back(command(next++));
    }
  }
  const std::size_t total =
      std::size_t{shape.preCommands} + shape.postCommands + shape.cellCommands;
  // The offset of the last byte, not the size: eight bytes precede the commands. The four commands
  // of smallShape give 8 + 32 - 1 = 39.
  commands.endAddress = narrow16(8 + COMMAND * total - 1);
  pgc.commands = commands;

  // Programs start at evenly spread cells, numbered from 1.
  for (std::size_t program = 0; program < programs; ++program) {
    // With 5 cells and 3 programs the starts are cells 1, 2 and 4. More programs than cells would
    // make some of them share a start.
    pgc.programMap.push_back(low8(narrow32(1 + program * cells / programs)));
  }

  for (std::size_t cell = 0; cell < cells; ++cell) {
    // Each cell takes 4,096 sectors and its end is inclusive: from first sector 0, the second cell
    // starts at 4,096, its last VOBU starts at 8,128 and it ends at 8,191. Cells 0, 17, 34 and so
    // on name cell command 1, the others none.
    const std::uint32_t start = firstSector + narrow32(cell) * CELL_SECTORS;
    pgc.cellPlayback.push_back({.command = cell % 17 == 0 ? std::uint8_t{1} : std::uint8_t{0},
                                .playbackTime = playbackTime(CELL_SECONDS),
                                .firstVobuStart = start,
                                .lastVobuStart = start + CELL_SECTORS - 0x40,
                                .lastVobuEnd = start + CELL_SECTORS - 1});
    pgc.cellPosition.push_back({.vob = low8(serial + 1), .cell = narrow16(cell + 1)});
  }
  return fixture::programChain(pgc);
}

// Chains start 0x100000 sectors apart. A chain has at most 255 cells of 4,096 sectors, 0xFF000 in
// all, so no two overlap. The title number shares its byte with bit 31, so it must stay below 128;
// the second title's category is 0x82000000. Chains beyond the number of titles get 0.
fixture::Bytes titleProgramChains(const LargeIfoShape& shape) {
  std::vector<fixture::SearchEntry> chains;
  for (std::uint32_t i = 0; i < shape.titleProgramChains; ++i) {
    // The entry program chain of a title: bit 31 and the title number.
    chains.push_back({.category = i < shape.titles ? 0x80000000u | ((i + 1) << 24) : 0u,
                      .record = programChain(shape, i, i * 0x100000)});
  }
  return fixture::titleProgramChainTable(chains);
}

fixture::Bytes menuProgramChains(const LargeIfoShape& shape) {
  static constexpr char LANGUAGES[][3] = {"en", "fr", "de", "es", "it", "nl", "ja", "sv"};
  std::vector<fixture::SearchEntry> units;
  for (std::uint32_t unit = 0; unit < shape.menuLanguageUnits; ++unit) {
    // Serials step by 1,000 from unit to unit, so chains of different units get different serials
    // as long as a unit has no more than 1,000.
    std::vector<fixture::SearchEntry> chains;
    for (std::uint32_t i = 0; i < shape.menuProgramChainsPerUnit; ++i) {
      // The first is the root menu (type 3), with a menu value; the others none.
      chains.push_back({.category = i == 0 ? 0x83003A05u : 0u,
                        .record = programChain(shape, unit * 1000 + i, i * 0x10000)});
    }
    // Languages repeat after the eighth unit. The two letters fill the top bytes of the category:
    // "en" gives 0x656E0080.
    const char* language = LANGUAGES[unit % std::size(LANGUAGES)];
    units.push_back({.category = (std::uint32_t{static_cast<std::uint8_t>(language[0])} << 24) |
                                 (std::uint32_t{static_cast<std::uint8_t>(language[1])} << 16) |
                                 0x80u,
                     .record = fixture::languageUnit(chains)});
  }
  return fixture::menuProgramChainUnitTable(units);
}

// Start sectors strictly increase, by 180 to 579 each: from 0 they run 0, 180, 397.
fixture::Bytes vobuMap(std::uint32_t entries, std::uint32_t firstSector) {
  std::vector<std::uint32_t> vobus;
  std::uint32_t sector = firstSector;
  for (std::size_t i = 0; i < entries; ++i) {
    vobus.push_back(sector);
    sector += 180 + narrow32(i * 37 % 400);  // VOBUs vary in length
  }
  return fixture::vobuMap(vobus);
}

// Cells are numbered from 1 within each VOB: with 16 to a VOB, entry 16 is cell 1 of VOB 2.
// `cellsPerVob` must not be 0, and 255 is the most that keeps the cell number within its byte.
fixture::Bytes cellAddresses(std::uint32_t entries, std::uint16_t cellsPerVob) {
  std::vector<fixture::CellAddress> cells;
  std::uint32_t sector = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Ends are inclusive and the next cell starts one sector later: the first covers 0 to 1,999,
    // the second 2,000 to 4,012.
    const std::uint32_t length = 2000 + i * 13 % 6000;
    cells.push_back({.vob = narrow16(1 + i / cellsPerVob),
                     .cell = low8(1 + i % cellsPerVob),
                     .start = sector,
                     .end = sector + length - 1});
    sector += length;
  }
  return fixture::cellAddressTable(cells);
}

// One map per title program chain.
fixture::Bytes timeMap(std::uint32_t maps, std::uint32_t entriesPerMap) {
  std::vector<fixture::TimeMap> table;
  for (std::uint32_t map = 0; map < maps; ++map) {
    fixture::TimeMap entries{.timeUnit = 2};
    // The same spacing as in titleProgramChains, so each map begins at the first sector of its
    // chain.
    std::uint32_t sector = map * 0x100000;
    for (std::size_t i = 0; i < entriesPerMap; ++i) {
      // Bit 31 marks an entry whose VOBU is not contiguous with the one before.
      const std::uint32_t discontinuous = i % 97 == 96 ? 0x80000000u : 0u;
      // The mark and the sector share one word, so sectors have to stay below 0x80000000.
      entries.entries.push_back(discontinuous | sector);
      sector += 700 + narrow32(i * 11 % 300);
    }
    table.push_back(std::move(entries));
  }
  return fixture::timeMapTable(table);
}

fixture::Bytes partOfTitle(std::uint16_t titles, std::uint32_t programChains,
                           std::uint8_t chaptersPerTitle) {
  std::vector<fixture::Title> table;
  for (std::uint16_t title = 0; title < titles; ++title) {
    fixture::Title chapters;
    for (std::size_t chapter = 0; chapter < chaptersPerTitle; ++chapter) {
      // Chapter k leads to program k of the title's chain. The caller passes the number of
      // programs per chain as the number of chapters, so each chapter names a program that exists.
      // Titles beyond the number of chains start again at chain 1; `programChains` must not be 0.
      chapters.chapters.push_back({narrow16(1 + title % programChains), narrow16(chapter + 1)});
    }
    table.push_back(std::move(chapters));
  }
  // The largest offset is the size less one, so a table of exactly 65,536 bytes still fits.
  const fixture::Bytes bytes = fixture::partOfTitleTable(table);
  // Offsets here must stay below 0x10000: readers keep their low 16 bits.
  narrow16(bytes.size() - 1);
  return bytes;
}

std::uint32_t sectorsFor(std::size_t bytes) {
  // Rounds up: one byte takes a whole sector, a full sector takes one, and one byte more takes
  // two.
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
  // Enough for two marked entries in each map, at 96 and 193.
  shape.timeMapEntriesPerMap = 200;
  shape.titles = 2;
  return shape;
}

fixture::IfoBuilder largeTitleSet(const LargeIfoShape& shape) {
  fixture::IfoBuilder ifo = fixture::IfoBuilder::titleSet();
  // MPEG-2, PAL, 16:9, pan-scan; 720x576.
  ifo.videoAttributes(0x5D, 0x00);
  // A reference into `ifo`, used again at the end, when the last sector is known.
  fixture::Bytes& header = ifo.header();
  header.be16(0x20, 0x0011).be32(0x80, 0x3FF);
  // Two AC3 5.1 streams and two sub-picture streams.
  ifo.audioStreams(
      {{.byte0 = 0x05, .language = "en", .caption = 1}, {.byte0 = 0x05, .language = "fr"}});
  ifo.subpictureStreams({{.language = "en", .caption = 1}, {.language = "de"}});

  // The order ties each table to its slot: the loop below walks this list and TABLE_SLOTS in step,
  // so moving a line here would file a table under another slot.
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
    // `sector` is now the first free one, so two tables never share a sector.
    sector += sectorsFor(table.size());
  }
  // After the loop `sector` is one past the last table, hence the - 1 in both fields. It is also
  // the length of the image in sectors, which the placing of the final byte relies on.
  header.be32(0x1C, sector - 1);  // last sector of the IFO
  header.be32(0x0C, sector - 1);
  // The file ends on a sector boundary, as an authored IFO does.
  ifo.place(std::size_t{sector} * SECTOR_SIZE - 1, fixture::Bytes{0});
  return ifo;
}

}  // namespace bench
