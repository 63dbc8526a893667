/*
 * Assembles whole discs in memory, file name to bytes, with tables that agree with one another.
 * `realisticDisc` builds the title sets first: each call of `titleSet` advances the running title
 * number and disc sector, and the manager's search table needs the start sectors this yields. Menu
 * VOBs come after the information file they belong to, because they are built from its finished
 * bytes. Within a file, tables follow one another in whole sectors from sector 1. The two loop
 * discs go through the play-disc fixtures instead and carry their loop in the first-play chain.
 */
#include "realistic_disc.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fixture/ifo_builder.hpp"
#include "fixture/play_discs.hpp"
#include "fixture/program_chain.hpp"
#include "fixture/table_builders.hpp"
#include "fixture/title_discs.hpp"
#include "source/disc.hpp"

namespace bench {

namespace {

using fixture::Bytes;
using fixture::Command;

// A whole multiple of SECTORS_PER_VOBU, so that a cell holds exactly 50 VOBUs and its last VOBU
// start is also an entry of the VOBU map.
constexpr std::uint32_t SECTORS_PER_CELL = 500;
constexpr std::uint32_t SECTORS_PER_VOBU = 10;  // in the titles' VOBU maps
constexpr std::uint32_t MENU_SECTORS_PER_VOBU = 2;
constexpr std::size_t FIRST_PLAY_OFFSET_AT = 0x84;
constexpr std::size_t FIRST_PLAY_AT = 0x400;
constexpr std::uint32_t LANGUAGE_EN = 0x656E0080;  // unit table entry: "en", menus held
constexpr std::uint8_t TITLE_MENU_ENTRY = 0x82;
constexpr std::uint8_t ROOT_MENU_ENTRY = 0x83;
constexpr unsigned MENU_BUTTONS = 6;
// The header words of the menu cell address table and menu VOBU map, in either kind of
// information file.
constexpr std::size_t MENU_CELL_ADDRESSES_AT = 0xD8;
constexpr std::size_t MENU_VOBU_MAP_AT = 0xDC;

// The length of each cell of title `title`: titles of many lengths, the longest of them
// titles 39, 79, 119, ...
unsigned cellSecondsOf(unsigned title) {
  // Ranges from 20 to 59 seconds: title 39 gets 59 and title 40 drops back to 20.
  return 20 + title % 40;
}

std::uint32_t palSeconds(unsigned seconds) {
  // Splits into hours, minutes and seconds: 5355, the length of title 1 with 255 cells of 21
  // seconds, gives 1:29:15.
  return fixture::palTime(seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Rounds up, so a table one byte longer than a sector takes two and the next table cannot overlap
// it.
std::uint32_t sectorsOf(const Bytes& table) {
  return static_cast<std::uint32_t>((table.size() + SECTOR_SIZE - 1) / SECTOR_SIZE);
}

std::uint8_t byteOf(unsigned value) {
  return static_cast<std::uint8_t>(value);
}

// Pre commands as a title's chain holds them: stream settings, register set-up and tests
// that skip ahead, `count` of them, cycling through the registers.
std::vector<Command> preCommands(unsigned count) {
  std::vector<Command> commands;
  for (unsigned i = 0; i < count; ++i) {
    // Only GPRM0 to GPRM13 are cycled through; 14 is kept for the tests and 15 for the value
    // copied into it.
    const std::uint8_t r = byteOf(i % 14);
    const unsigned forward = std::min(count, i + 3);  // a Goto to a later line
    switch (i % 6) {
      case 0:  // SetSTN audio 0, sub-picture 0 shown
        commands.push_back({0x51, 0x00, 0x00, 0x80, 0xC0, 0x00, 0x00, 0x00});
        break;
      case 1:  // GPRMr = i
        commands.push_back({0x71, 0x00, 0x00, r, 0x00, byteOf(i), 0x00, 0x00});
        break;
      case 2:  // if (GPRM14 == 1) Goto forward
        commands.push_back({0x00, 0xA1, 0x00, 0x0E, 0x00, 0x01, 0x00, byteOf(forward)});
        break;
      case 3:  // GPRMr += 1
        commands.push_back({0x73, 0x00, 0x00, r, 0x00, 0x01, 0x00, 0x00});
        break;
      case 4:  // GPRM14 = GPRM15
        commands.push_back({0x61, 0x00, 0x00, 0x0E, 0x00, 0x0F, 0x00, 0x00});
        break;
      default:  // if (GPRM14 == 3) GPRMr = 1
        commands.push_back({0x71, 0xA0, 0x0E, r, 0x00, 0x01, 0x00, 0x03});
        break;
    }
  }
  return commands;
}

// A menu chain of one cell over `vobus` VOBUs from sector 0, two sectors each.
fixture::ProgramChain menuChain(unsigned vobus) {
  fixture::ProgramChain pgc;
  pgc.playbackTime = fixture::palTime(0, 0, 30);
  pgc.programMap = {1};
  // `vobus` must be at least 1, or the subtraction wraps. 8192 VOBUs give a last start of 16382
  // and a last sector of 16383.
  const std::uint32_t last = (vobus - 1) * MENU_SECTORS_PER_VOBU;
  pgc.cellPlayback.push_back({.still = 0xFF,
                              .playbackTime = fixture::palTime(0, 0, 30),
                              .firstVobuStart = 0,
                              .lastVobuStart = last,
                              .lastVobuEnd = last + MENU_SECTORS_PER_VOBU - 1});
  pgc.cellPosition.push_back({.vob = 1, .cell = 1});
  return pgc;
}

Bytes menuUnitTable(std::uint8_t entry, unsigned vobus) {
  const std::vector<fixture::SearchEntry> chains{
      {.category = std::uint32_t{entry} << 24U, .record = fixture::programChain(menuChain(vobus))}};
  return fixture::menuProgramChainUnitTable(
      {{.category = LANGUAGE_EN, .record = fixture::languageUnit(chains)}});
}

std::vector<std::uint32_t> menuVobuSectors(unsigned vobus) {
  std::vector<std::uint32_t> sectors;
  for (unsigned v = 0; v < vobus; ++v) {
    sectors.push_back(v * MENU_SECTORS_PER_VOBU);
  }
  return sectors;
}

// The buttons of a menu, in a row, each running `command(n)`.
template <class CommandOf>
fixture::HighlightSpec menuButtons(CommandOf command) {
  fixture::HighlightSpec highlight;
  for (unsigned n = 1; n <= MENU_BUTTONS; ++n) {
    // Buttons count from 1 and wrap at both ends: left of 1 is 6, and right of 6 is 1. The boxes
    // are 80 wide with gaps of 20, from 100 to 680.
    highlight.buttons.push_back({.xStart = 100 * n,
                                 .xEnd = 100 * n + 80,
                                 .yStart = 400,
                                 .yEnd = 440,
                                 .left = n == 1 ? MENU_BUTTONS : n - 1,
                                 .right = n == MENU_BUTTONS ? 1 : n + 1,
                                 .command = command(n)});
  }
  return highlight;
}

// Places the menu tables after `next`: the unit table, the menu cell address table and
// the menu VOBU map.
void placeMenu(fixture::IfoBuilder& builder, std::uint32_t next, std::uint8_t entry,
               unsigned vobus) {
  const Bytes units = menuUnitTable(entry, vobus);
  builder.slot(SLOT_MENU_PGCIT, next, units);
  next += sectorsOf(units);
  // Must be the same last sector as menuChain gives its cell, 16383 for 8192 VOBUs, as both
  // describe cell 1 of VOB 1.
  const std::uint32_t last = vobus * MENU_SECTORS_PER_VOBU - 1;
  const Bytes cells = fixture::cellAddressTable({{.vob = 1, .cell = 1, .start = 0, .end = last}});
  builder.table(MENU_CELL_ADDRESSES_AT, next, cells);
  next += sectorsOf(cells);
  builder.table(MENU_VOBU_MAP_AT, next, fixture::vobuMap(menuVobuSectors(vobus)));
}

void addFile(fixture::DiscFolder& folder, unsigned number, const std::vector<std::uint8_t>& ifo) {
  const std::string name = ifoInformationFileName(number);
  folder[name] = {.bytes = ifo};
  // The backup holds the same bytes under the same name, with the three letters of the extension
  // replaced: VIDEO_TS.IFO gives VIDEO_TS.BUP.
  folder[name.substr(0, name.size() - 3) + "BUP"] = {.bytes = ifo};
}

std::vector<std::uint8_t> titleSet(const RealisticShape& shape, unsigned set, unsigned& firstTitle,
                                   std::uint32_t& sector) {
  fixture::IfoBuilder builder = fixture::IfoBuilder::titleSet();
  Bytes& header = builder.header();
  header.u8(0x200, 0x5C).u8(0x201, 0x00);  // MPEG-2, PAL, 16:9, 720x576
  const std::uint8_t audio[2][4] = {{0x04, 0x05, 'e', 'n'}, {0x04, 0x01, 'f', 'r'}};
  header.be16(0x202, 2);
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t b = 0; b < 4; ++b) {
      // Audio records lie 8 bytes apart, the second at 0x20C; only the first four bytes of each
      // are written here.
      header.u8(0x204 + 8 * i + b, audio[i][b]);
    }
  }
  const char subpictures[3][2] = {{'e', 'n'}, {'f', 'r'}, {'d', 'e'}};
  header.be16(0x254, 3);
  for (std::size_t i = 0; i < 3; ++i) {
    header.u8(0x256 + 6 * i, 0x01)
        .u8(0x258 + 6 * i, byteOf(static_cast<unsigned char>(subpictures[i][0])))
        .u8(0x259 + 6 * i, byteOf(static_cast<unsigned char>(subpictures[i][1])));
  }

  // `sector` runs on across the disc, while cells and VOBUs are numbered from the start of their
  // own title set, so this start is subtracted below.
  const std::uint32_t setStart = sector;
  std::vector<fixture::SearchEntry> chains;
  std::vector<fixture::Title> titles;
  std::vector<fixture::CellAddress> cellAddresses;
  std::vector<std::uint32_t> vobus;
  // May not exceed 255: cell numbers and program map entries are narrowed to one byte. The default
  // shape reaches the limit with 15 * 17.
  const unsigned cells = shape.chaptersPerTitle * shape.cellsPerChapter;
  for (unsigned inSet = 1; inSet <= shape.titlesPerSet; ++inSet) {
    const unsigned title = firstTitle + inSet - 1;
    const unsigned cellSeconds = cellSecondsOf(title);
    fixture::ProgramChain pgc;
    pgc.playbackTime = palSeconds(cells * cellSeconds);
    for (std::size_t i = 0; i < 2; ++i) {
      pgc.audioControl[i] = static_cast<std::uint16_t>(0x8000U | i << 8U);
    }
    for (std::size_t i = 0; i < 3; ++i) {
      // The stream number is repeated in all four bytes under the high bit, so stream 2 gives
      // 0x82020202.
      pgc.subpictureControl[i] =
          static_cast<std::uint32_t>(0x80000000U | i << 24U | i << 16U | i << 8U | i);
    }
    // After the title, back to the disc's title menu.
    pgc.commands = fixture::CommandTable{.pre = preCommands(shape.preCommands),
                                         .post = {{0x30, 0x06, 0x00, 0x00, 0x00, 0x42, 0, 0}}};
    fixture::Title ptt;
    for (unsigned chapter = 0; chapter < shape.chaptersPerTitle; ++chapter) {
      // The program map holds the first cell of each chapter, counted from 1: 1, 18, 35 and so on
      // to 239 with 17 cells a chapter.
      pgc.programMap.push_back(byteOf(chapter * shape.cellsPerChapter + 1));
      ptt.chapters.push_back({.programChain = static_cast<std::uint16_t>(inSet),
                              .program = static_cast<std::uint16_t>(chapter + 1)});
    }
    for (unsigned cell = 0; cell < cells; ++cell) {
      const std::uint32_t start = sector - setStart;
      const std::uint32_t end = start + SECTORS_PER_CELL - 1;
      // For the second cell of a set, `start` is 500, `end` 999 and the last VOBU starts at 990.
      pgc.cellPlayback.push_back({.playbackTime = palSeconds(cellSeconds),
                                  .firstVobuStart = start,
                                  .lastVobuStart = end + 1 - SECTORS_PER_VOBU,
                                  .lastVobuEnd = end});
      pgc.cellPosition.push_back(
          {.vob = static_cast<std::uint16_t>(inSet), .cell = static_cast<std::uint16_t>(cell + 1)});
      if (shape.titleSetTables) {
        cellAddresses.push_back({.vob = static_cast<std::uint16_t>(inSet),
                                 .cell = byteOf(cell + 1),
                                 .start = start,
                                 .end = end});
        for (std::uint32_t vobu = start; vobu <= end; vobu += SECTORS_PER_VOBU) {
          vobus.push_back(vobu);
        }
      }
      // Even the stress shape, 9,801 titles of 255 cells, ends at sector 1,249,627,500 and fits 32
      // bits.
      sector += SECTORS_PER_CELL;
    }
    chains.push_back({.category = 0x81000000, .record = fixture::programChain(pgc)});
    titles.push_back(std::move(ptt));
  }
  firstTitle += shape.titlesPerSet;

  const Bytes ptt = fixture::partOfTitleTable(titles);
  const Bytes pgcit = fixture::titleProgramChainTable(chains);
  // Sector 0 is the header's, so tables start at 1, each placed behind the rounded-up length of
  // the one before.
  builder.slot(SLOT_TITLE_INDEX, 1, ptt).slot(SLOT_TITLE_PGCIT, 1 + sectorsOf(ptt), pgcit);
  std::uint32_t next = 1 + sectorsOf(ptt) + sectorsOf(pgcit);
  if (!cellAddresses.empty()) {
    const Bytes table = fixture::cellAddressTable(cellAddresses);
    builder.slot(SLOT_TITLE_CELL_ADDR, next, table);
    next += sectorsOf(table);
    const Bytes map = fixture::vobuMap(vobus);
    builder.slot(SLOT_TITLE_VOBU_MAP, next, map);
    next += sectorsOf(map);
  }
  // `next` already lies past the cell address table and VOBU map when these were placed, so the
  // menu tables follow without a gap either way.
  if (set == 1 && shape.menuVobus > 0) {
    placeMenu(builder, next, ROOT_MENU_ENTRY, shape.menuVobus);
  }
  return builder.image();
}

}  // namespace

RealisticShape stressShape() {
  return {.titleSets = 99, .titlesPerSet = 99, .titleSetTables = false};
}

fixture::DiscFolder realisticDisc(const RealisticShape& shape) {
  fixture::DiscFolder folder;
  std::vector<fixture::TitleSearchEntry> search;
  unsigned title = 1;
  std::uint32_t sector = 0;
  for (unsigned set = 1; set <= shape.titleSets; ++set) {
    // Taken before titleSet moves `sector` on; every title of the set carries this same start in
    // the search table.
    const std::uint32_t setStart = sector;
    for (unsigned inSet = 1; inSet <= shape.titlesPerSet; ++inSet) {
      search.push_back({.angles = 1,
                        .chapters = static_cast<std::uint16_t>(shape.chaptersPerTitle),
                        .titleSet = byteOf(set),
                        .titleInSet = byteOf(inSet),
                        .startSector = setStart});
    }
    const std::vector<std::uint8_t> ifo = titleSet(shape, set, title, sector);
    addFile(folder, set, ifo);
    if (set == 1 && shape.menuVobus > 0) {
      // The root menu's buttons play the title's chapters.
      const fixture::HighlightSpec buttons = menuButtons(
          [](unsigned n) { return Command{0x30, 0x05, 0x00, byteOf(n), 0x00, 0x01, 0x00, 0x00}; });
      folder[fixture::menuVobName(set)] = {.bytes = fixture::menuVob(ifo, {{{1, 1, 1}, buttons}})};
    }
  }
  const unsigned titles = title - 1;

  fixture::IfoBuilder manager = fixture::IfoBuilder::videoManager();
  manager.header().be16(0x3E, static_cast<std::uint16_t>(shape.titleSets));
  // First play as discs hold it: a region check, then the title menu.
  fixture::ProgramChain firstPlay;
  firstPlay.commands = fixture::CommandTable{
      .pre = {{0x00, 0x91, 0x00, 0x94, 0x00, 0x01, 0x00, 0x03},    // if (SPRM20 & 1) Goto 3
              {0x30, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},    // Exit
              {0x30, 0x06, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00}}};  // JumpSS title menu
  // The first-play chain sits in the header itself, so its pointer is a byte offset, whereas slots
  // take sector numbers.
  manager.header()
      .be32(FIRST_PLAY_OFFSET_AT, FIRST_PLAY_AT)
      .put(FIRST_PLAY_AT, fixture::programChain(firstPlay));
  const Bytes searchTable = fixture::titleSearchTable(search);
  manager.slot(SLOT_TITLE_INDEX, 1, searchTable);
  if (shape.menuVobus > 0) {
    placeMenu(manager, 1 + sectorsOf(searchTable), TITLE_MENU_ENTRY, shape.menuVobus);
  }
  const std::vector<std::uint8_t> ifo = manager.image();
  addFile(folder, 0, ifo);
  if (shape.menuVobus > 0) {
    // The title menu's first button plays the longest title a jump can name (its number
    // has 7 bits), the others titles 1 to 5.
    unsigned longest = 1;
    // The strict comparison keeps the first of equal lengths, so 99 titles give title 39, not 79.
    for (unsigned t = 1; t <= std::min(titles, 127U); ++t) {
      longest = cellSecondsOf(t) > cellSecondsOf(longest) ? t : longest;
    }
    const fixture::HighlightSpec buttons = menuButtons([longest](unsigned n) {
      // On a disc of few titles the last is the longest, so `longest` also keeps the other buttons
      // on titles that exist: with 3 titles, buttons 4 to 6 all play title 3.
      const unsigned target = n == 1 ? longest : std::min(n - 1, longest);
      return Command{0x30, 0x02, 0x00, 0x00, 0x00, byteOf(target), 0x00, 0x00};
    });
    folder[fixture::menuVobName(0)] = {.bytes = fixture::menuVob(ifo, {{{1, 1, 1}, buttons}})};
  }
  return folder;
}

namespace {

fixture::DiscFolder firstPlayLoopDisc(const std::vector<Command>& loop) {
  fixture::PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = loop};
  disc.titleSets = {{.chains = {fixture::playChain({fixture::palTime(1, 30, 0)}, 5000)},
                     .titles = {{.chapters = {{.programChain = 1, .program = 1}}}}}};
  disc.titles = {{.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 1}};
  fixture::DiscFolder folder;
  for (const auto& [number, bytes] : fixture::playDiscFiles(disc)) {
    addFile(folder, number, bytes);
  }
  return folder;
}

constexpr Command ADD_ONE_TO_GPRM0 = {0x73, 0, 0, 0, 0, 1, 0, 0};

}  // namespace

fixture::DiscFolder registerLoopDisc() {
  // The last byte is the line to go to, 1; the second byte makes the jump depend on GPRM0
  // differing from zero.
  return firstPlayLoopDisc({ADD_ONE_TO_GPRM0, {0x00, 0xB1, 0, 0, 0, 0, 0, 1}});
}

fixture::DiscFolder counterLoopDisc() {
  // Differs from the other loop only in the second byte of its Goto, which drops the test and
  // makes the jump unconditional.
  return firstPlayLoopDisc({ADD_ONE_TO_GPRM0, {0x00, 0x01, 0, 0, 0, 0, 0, 1}});
}

}  // namespace bench
