#include "seeds.hpp"

#include <cstddef>
#include <cstdint>

#include "fixture/command_discs.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/program_chain.hpp"
#include "fixture/table_builders.hpp"
#include "report/ifo_main.hpp"

namespace seeds {

namespace {

using namespace fixture;

// A program chain with a stream of each kind, a palette, one pre and one post command,
// two programs and two cells.
Bytes programChain() {
  ProgramChain pgc{
      .playbackTime = 0x012345D2,  // 01:23:45:52, 30/s
      .userOperations = 0x01020304,
      .audioControl = {0x8000, 0x819C},
      .subpictureControl = {0x80000000},
      .nextPgc = 0x0010,
      .previousPgc = 0x2030,
      .goUpPgc = 0x4050,
      .stillTime = 0x60,
      .playbackMode = 0x70,
      .commands = CommandTable{.pre = {{0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}},
                               .post = {{0x20, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}}},
      .programMap = {1, 2},
  };
  for (std::size_t entry = 0; entry < pgc.palette.size(); ++entry) {
    pgc.palette[entry] = static_cast<std::uint32_t>((0x10 + entry) << 16 | 0x8080);
  }
  for (std::uint32_t cell = 0; cell < 2; ++cell) {
    const std::uint32_t first = 0x100 * cell;
    pgc.cellPlayback.push_back({.playbackTime = 0x45,
                                .firstVobuStart = first,
                                .firstIlvuEnd = first + 0x7F,
                                .lastVobuStart = first + 0x80,
                                .lastVobuEnd = first + 0xFF});
    pgc.cellPosition.push_back({.vob = 1, .cell = static_cast<std::uint16_t>(cell + 1)});
  }
  return fixture::programChain(pgc);
}

Bytes menuProgramChains() {
  // Menu type 3 with its menu field set, as a root menu's entry reads.
  const Bytes unit = languageUnit({{.category = 0x83003A05, .record = programChain()}});
  return menuProgramChainUnitTable(
      {{.record = unit}, {.record = languageUnit({{.record = programChain()}})}});
}

// One map with a time unit of 1 second and `entries` entry words. Its entry count stays
// 0: the report reads no map's count.
Bytes timeMap(std::size_t entries) {
  TimeMap map{.timeUnit = 1, .entryCount = 0};
  for (std::size_t i = 0; i < entries; ++i) {
    map.entries.push_back(static_cast<std::uint32_t>(0x40 * i) | (i % 3 == 0 ? 0x80000000U : 0U));
  }
  return timeMapTable({map});
}

// One VOB of two cells.
Bytes cellAddresses() {
  return cellAddressTable({{1, 1, 0x000, 0x0FF}, {1, 2, 0x100, 0x1FF}});
}

Bytes vobuMap(std::size_t entries) {
  std::vector<std::uint32_t> vobus;
  for (std::size_t i = 0; i < entries; ++i) {
    vobus.push_back(static_cast<std::uint32_t>(0x10 * i));
  }
  return fixture::vobuMap(vobus);
}

// Three titles.
Bytes titleSearch() {
  std::vector<TitleSearchEntry> titles;
  for (std::uint8_t title = 1; title <= 3; ++title) {
    titles.push_back({.titleType = 0x01,
                      .chapters = title,
                      .parentalMask = 0x0001,
                      .titleInSet = 0x01,
                      .startSector = title});
  }
  return titleSearchTable(titles);
}

// The header fields the attribute reports read: PAL 16:9 video, two audio streams and
// one sub-picture stream.
IfoBuilder& withAttributes(IfoBuilder& builder, bool streams) {
  builder.videoAttributes(0x5E, 0x3F);
  if (streams) {
    builder.audioStreams({{.byte0 = 0x0A, .language = "en", .caption = 1},
                          {.byte0 = 0x02, .byte1 = 0x01, .language = "fr"}});
    builder.subpictureStreams({{.language = "en", .caption = 1}});
  }
  return builder;
}

std::vector<std::uint8_t> titleSet(std::size_t timeMapEntries, std::size_t titleVobus = 3) {
  IfoBuilder builder = IfoBuilder::titleSet();
  withAttributes(builder, true);
  // Two titles of two chapters each.
  builder.slot(SLOT_TITLE_INDEX, 1,
               partOfTitleTable({{.chapters = {{1, 1}, {1, 2}}}, {.chapters = {{2, 1}, {2, 2}}}}));
  builder.slot(SLOT_TITLE_PGCIT, 2,
               titleProgramChainTable({{.record = programChain()}, {.record = programChain()}}));
  builder.slot(SLOT_MENU_PGCIT, 3, menuProgramChains());
  // A long time map needs more than its one sector: the tables after it move up.
  const Bytes map = timeMap(timeMapEntries);
  builder.slot(SLOT_TIME_MAP, 4, map);
  const auto next = static_cast<std::uint32_t>(4 + (map.size() + SECTOR_SIZE - 1) / SECTOR_SIZE);
  builder.slot(SLOT_MENU_CELL_ADDR, next, cellAddresses());
  builder.slot(SLOT_MENU_VOBU_MAP, next + 1, vobuMap(2));
  builder.slot(SLOT_TITLE_CELL_ADDR, next + 2, cellAddresses());
  builder.slot(SLOT_TITLE_VOBU_MAP, next + 3, vobuMap(titleVobus));
  return builder.image();
}

std::vector<std::uint8_t> videoManager() {
  IfoBuilder builder = IfoBuilder::videoManager();
  withAttributes(builder, false);
  builder.slot(SLOT_TITLE_INDEX, 1, titleSearch());
  builder.slot(SLOT_MENU_PGCIT, 2, menuProgramChains());
  // The table at 0xD0 is loaded but never reported: 16 bytes that count one entry.
  builder.slot(SLOT_TIME_MAP, 3, Bytes(0x10).be16(0x00, 1).be32(0x04, 0x0F));
  builder.slot(SLOT_TITLE_CELL_ADDR, 4, cellAddresses());
  builder.slot(SLOT_TITLE_VOBU_MAP, 5, vobuMap(2));
  return builder.image();
}

}  // namespace

std::vector<Seed> all() {
  IfoBuilder neither = IfoBuilder::other("DVDVIDEO-XYZ");
  withAttributes(neither, true);
  // Files whose chains hold commands of most kinds, some pointing where nothing is: the
  // command listing's starting points.
  const DiscFiles commands = problemDiscFiles();
  return {
      {"title_set", titleSet(4)},
      {"commands_video_manager", commands.at(VIDEO_MANAGER)},
      {"commands_title_set", commands.at(1)},
      // 700 entry words: a table longer than one sector, loaded by the second read.
      {"title_set_long_time_map", titleSet(700)},
      // Near the fuzzer's 256 KiB inputs: tables of some 240 KiB, so that the mutations
      // reach large tables, their cuts and the loader's shared ranges.
      {"title_set_large_time_map", titleSet(60000)},
      {"title_set_large_vobu_map", titleSet(4, 60000)},
      {"video_manager", videoManager()},
      {"neither_kind", neither.image()},
  };
}

}  // namespace seeds
