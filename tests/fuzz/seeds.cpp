#include "seeds.hpp"

#include <cstddef>
#include <cstdint>

#include "fixture_builder.hpp"
#include "ifo_main.hpp"

namespace seeds {

namespace {

using fixture::Bytes;
using fixture::IfoBuilder;

// Sets the end address at offset 4 from the table's size.
Bytes& withEndAddress(Bytes& table) {
  return table.be32(4, static_cast<std::uint32_t>(table.size() - 1));
}

// A program chain with a stream of each kind, a palette, one pre and one post command,
// two programs and two cells. The command table, program map and cell tables follow
// the fixed part at 0xEC.
Bytes programChain() {
  constexpr std::size_t commands = 0xEC;
  constexpr std::size_t programMap = commands + 8 + 2 * 8;
  constexpr std::size_t cellPlayback = programMap + 4;
  constexpr std::size_t cellPosition = cellPlayback + 2 * 24;
  Bytes pgc(cellPosition + 2 * 4);
  pgc.u8(0x02, 2).u8(0x03, 2);                                      // programs, cells
  pgc.u8(0x04, 0x01).u8(0x05, 0x23).u8(0x06, 0x45).u8(0x07, 0xD2);  // 01:23:45:52, 30/s
  pgc.u8(0x08, 0x01).u8(0x09, 0x02).u8(0x0A, 0x03).u8(0x0B, 0x04);
  pgc.u8(0x0C, 0x80).u8(0x0D, 0x00);                                // audio stream 0
  pgc.u8(0x0E, 0x81).u8(0x0F, 0x9C);                                // audio stream 1
  pgc.u8(0x1C, 0x80).u8(0x1D, 0x00).u8(0x1E, 0x00).u8(0x1F, 0x00);  // sub-picture 0
  for (std::size_t j = 0; j < 8; ++j) {
    pgc.u8(0x9C + j, static_cast<std::uint8_t>(0x10 * j));
  }
  for (std::size_t entry = 0; entry < 16; ++entry) {
    const auto value = static_cast<std::uint8_t>(0x10 + entry);
    pgc.u8(0xA4 + 4 * entry + 1, value)
        .u8(0xA4 + 4 * entry + 2, 0x80)
        .u8(0xA4 + 4 * entry + 3, 0x80);
  }
  pgc.be16(0xE4, commands).be16(0xE6, programMap).be16(0xE8, cellPlayback).be16(0xEA, cellPosition);
  pgc.be16(commands + 0, 1).be16(commands + 2, 1).be16(commands + 4, 0);
  pgc.put(commands + 8, Bytes{0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00});
  pgc.put(commands + 16, Bytes{0x20, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01});
  pgc.u8(programMap, 1).u8(programMap + 1, 2);
  for (std::size_t cell = 0; cell < 2; ++cell) {
    const std::size_t entry = cellPlayback + 24 * cell;
    const auto first = static_cast<std::uint32_t>(0x100 * cell);
    pgc.u8(entry + 0x02, 0).u8(entry + 0x03, 0).u8(entry + 0x07, 0x45);
    pgc.be32(entry + 0x08, first).be32(entry + 0x0C, first + 0x7F);
    pgc.be32(entry + 0x10, first + 0x80).be32(entry + 0x14, first + 0xFF);
    pgc.be16(cellPosition + 4 * cell, 1)
        .be16(cellPosition + 4 * cell + 2, static_cast<std::uint16_t>(cell + 1));
  }
  return pgc;
}

// A search table of `records`, each placed after the entries and located by its entry.
// `entryBytes` fills bytes 0 to 3 of every entry (the menu type and menu fields of a
// language unit; zero elsewhere).
Bytes searchTable(const std::vector<Bytes>& records, const Bytes& entryBytes = Bytes(4)) {
  Bytes table(8 + 8 * records.size());
  table.be16(0, static_cast<std::uint16_t>(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::size_t at = table.size();
    table.put(8 + 8 * i, entryBytes.span().first(4));
    table.be32(8 + 8 * i + 4, static_cast<std::uint32_t>(at));
    table.put(at, records[i]);
  }
  return withEndAddress(table);
}

Bytes titleProgramChains() {
  return searchTable({programChain(), programChain()});
}

Bytes menuProgramChains() {
  // Menu type 3 with its menu field set, as a root menu's entry reads.
  const Bytes unit = searchTable({programChain()}, Bytes{0x83, 0x00, 0x3A, 0x05});
  return searchTable({unit, searchTable({programChain()})});
}

// Two titles of two chapters each.
Bytes partOfTitle() {
  Bytes table(0x20);
  table.be16(0, 2).be32(0x08, 0x10).be32(0x0C, 0x18);
  table.be16(0x10, 1).be16(0x12, 1).be16(0x14, 1).be16(0x16, 2);
  table.be16(0x18, 2).be16(0x1A, 1).be16(0x1C, 2).be16(0x1E, 2);
  return withEndAddress(table);
}

// One map with a time unit of 1 second and `entries` entry words.
Bytes timeMap(std::size_t entries) {
  Bytes table(0x10 + 4 * entries);
  table.be16(0, 1).be32(0x08, 0x0C).u8(0x0C, 1);
  for (std::size_t i = 0; i < entries; ++i) {
    const auto word = static_cast<std::uint32_t>(0x40 * i) | (i % 3 == 0 ? 0x80000000U : 0U);
    table.be32(0x10 + 4 * i, word);
  }
  return withEndAddress(table);
}

Bytes cellAddresses() {
  Bytes table(8 + 12 * 2);
  table.be16(0, 1);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t entry = 8 + 12 * i;
    const auto start = static_cast<std::uint32_t>(0x100 * i);
    table.be16(entry, 1).u8(entry + 2, static_cast<std::uint8_t>(i + 1));
    table.be32(entry + 4, start).be32(entry + 8, start + 0xFF);
  }
  return withEndAddress(table);
}

// A VOBU address map keeps its end address at offset 0.
Bytes vobuMap(std::size_t entries) {
  Bytes table(4 + 4 * entries);
  table.be32(0, static_cast<std::uint32_t>(table.size() - 1));
  for (std::size_t i = 0; i < entries; ++i) {
    table.be32(4 + 4 * i, static_cast<std::uint32_t>(0x10 * i));
  }
  return table;
}

// Three entries of three words.
Bytes titleSearch() {
  Bytes table(8 + 12 * 3);
  table.be16(0, 3);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto title = static_cast<std::uint32_t>(i + 1);
    table.be32(8 + 12 * i, 0x01000000 | title)
        .be32(12 + 12 * i, 0x00010001)
        .be32(16 + 12 * i, title);
  }
  return withEndAddress(table);
}

// The header fields the attribute reports read: PAL 16:9 video, two audio streams and
// one sub-picture stream.
IfoBuilder& withAttributes(IfoBuilder& builder, bool streams) {
  builder.videoAttributes(0x5E, 0x3F);
  if (streams) {
    Bytes& header = builder.header();
    header.u8(0x203, 2);
    header.u8(0x204, 0x0A).u8(0x205, 0x00).text(0x206, "en").u8(0x209, 1);
    header.u8(0x20C, 0x02).u8(0x20D, 0x01).text(0x20E, "fr").u8(0x211, 0);
    header.u8(0x255, 1);
    header.text(0x258, "en").u8(0x25B, 1);
  }
  return builder;
}

std::vector<std::uint8_t> titleSet(std::size_t timeMapEntries) {
  IfoBuilder builder = IfoBuilder::titleSet();
  withAttributes(builder, true);
  builder.slot(SLOT_TITLE_INDEX, 1, partOfTitle());
  builder.slot(SLOT_TITLE_PGCIT, 2, titleProgramChains());
  builder.slot(SLOT_MENU_PGCIT, 3, menuProgramChains());
  // A long time map needs more than its one sector: the tables after it move up.
  const Bytes map = timeMap(timeMapEntries);
  builder.slot(SLOT_TIME_MAP, 4, map);
  const auto next = static_cast<std::uint32_t>(4 + (map.size() + SECTOR_SIZE - 1) / SECTOR_SIZE);
  builder.slot(SLOT_MENU_CELL_ADDR, next, cellAddresses());
  builder.slot(SLOT_MENU_VOBU_MAP, next + 1, vobuMap(2));
  builder.slot(SLOT_TITLE_CELL_ADDR, next + 2, cellAddresses());
  builder.slot(SLOT_TITLE_VOBU_MAP, next + 3, vobuMap(3));
  return builder.image();
}

std::vector<std::uint8_t> videoManager() {
  IfoBuilder builder = IfoBuilder::videoManager();
  withAttributes(builder, false);
  builder.slot(SLOT_TITLE_INDEX, 1, titleSearch());
  builder.slot(SLOT_MENU_PGCIT, 2, menuProgramChains());
  // The table at 0xD0 is loaded but never reported.
  builder.slot(SLOT_TIME_MAP, 3, withEndAddress(Bytes(0x10).be16(0, 1)));
  builder.slot(SLOT_TITLE_CELL_ADDR, 4, cellAddresses());
  builder.slot(SLOT_TITLE_VOBU_MAP, 5, vobuMap(2));
  return builder.image();
}

}  // namespace

std::vector<Seed> all() {
  IfoBuilder neither = IfoBuilder::other("DVDVIDEO-XYZ");
  withAttributes(neither, true);
  return {
      {"title_set", titleSet(4)},
      // 700 entry words: a table longer than one sector, loaded by the second read.
      {"title_set_long_time_map", titleSet(700)},
      {"video_manager", videoManager()},
      {"neither_kind", neither.image()},
  };
}

}  // namespace seeds
