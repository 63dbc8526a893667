#include "pgc.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixture_builder.hpp"

namespace {

using fixture::Bytes;
using fixture::occurrences;

// Captures report and warnings separately, so a test can require that one stream is empty while
// the other has text. The view's origin survives into the warnings, which is why callers may pass
// a view into the middle of a larger buffer.
fixture::Run printPGC(ByteView pgc) {
  return fixture::capture([&](Output& out) { ifoPrintPGC(out, pgc); });
}

// The block of a program chain whose fixed part is zero but for its two counts, up to
// the end of the dump.
std::string zeroHead(const std::string& programs, const std::string& cells) {
  return "\n\tPROGRAM CHAIN\n"
         "\t---\n"
         "foo1: 0 0\n"
         "num_programs: " +
         programs + "  num_cells: " + cells +
         "\n"
         "\n\t\tchain time: 00:00:00:00\n"
         "25 non-dropframes/s\n"
         "foo2: 0 0\n"
         "foo3: 0 0\n"
         "\n\t\tAUDIO\n"
         "\n\t\tSUBPICTURE\n"
         "\n\t0x0000: 00  00  00  00  00  00  00  00  ";
}

std::string zeroPalette() {
  std::string text = "\n\t\tCLUT:\n";
  for (int i = 0; i < 16; ++i) {
    text += "\t\t\t0xY:0x0 Cr:0x0 Cb:0x0\n";
  }
  return text;
}

// A program chain with its counts and table offsets set and everything else zero.
Bytes chain(std::uint8_t programs, std::uint8_t cells, std::uint16_t commands,
            std::uint16_t programMap, std::uint16_t cellPlayback, std::uint16_t cellPosition) {
  Bytes pgc(PGC_FIXED_SIZE);
  pgc.u8(0x02, programs).u8(0x03, cells);
  pgc.be16(0xE4, commands).be16(0xE6, programMap).be16(0xE8, cellPlayback).be16(0xEA, cellPosition);
  return pgc;
}

Bytes command(std::initializer_list<std::uint8_t> bytes) {
  return Bytes(bytes);
}

Bytes cellPlaybackEntry(std::uint8_t still, std::uint8_t cellCommand, std::uint32_t time,
                        std::uint32_t firstStart, std::uint32_t firstEnd, std::uint32_t lastStart,
                        std::uint32_t lastEnd) {
  Bytes cell(24);
  cell.u8(0x02, still).u8(0x03, cellCommand).be32(0x04, time);
  cell.be32(0x08, firstStart).be32(0x0C, firstEnd).be32(0x10, lastStart).be32(0x14, lastEnd);
  return cell;
}

TEST(ProgramChain, WellFormedBlockLineByLine) {
  // Command table at 0xEC (8 + 5 * 8 bytes), program map at 0x11C, cell playback at
  // 0x120 (2 * 24 bytes), cell position at 0x150.
  Bytes pgc = chain(3, 2, 0xEC, 0x11C, 0x120, 0x150);
  pgc.u8(0x00, 0x81).u8(0x01, 0x02);
  pgc.u8(0x04, 0x01).u8(0x05, 0x59).u8(0x06, 0x9C).u8(0x07, 0xC5);
  pgc.u8(0x08, 0x01).u8(0x09, 0x82).u8(0x0A, 0xF0).u8(0x0B, 0x03);
  // Audio entries 0 and 3 are on, 5 is off; sub-picture entries 1 and 31 are on, 2 is off.
  pgc.u8(0x0C + 0, 0x80).u8(0x0D + 0, 0x00);
  pgc.u8(0x0C + 6, 0x85).u8(0x0D + 6, 0x9C);
  pgc.u8(0x0C + 10, 0x05).u8(0x0D + 10, 0x11);
  pgc.put(0x1C + 4, Bytes{0x81, 0x01, 0x82, 0x03});
  pgc.put(0x1C + 8, Bytes{0x7F, 0x01, 0x01, 0x01});
  pgc.put(0x1C + 124, Bytes{0xFF, 0x7F, 0x80, 0x00});
  pgc.put(0x9C, Bytes{0x00, 0x01, 0x7F, 0x80, 0xFF, 0x10, 0x20, 0x30});
  pgc.put(0xA4, Bytes{0x00, 0x10, 0x80, 0x80});
  pgc.put(0xA8, Bytes{0xFF, 0x00, 0xFF, 0x05});

  pgc.be16(0xEC, 3).be16(0xEE, 2).be16(0xF0, 1).be16(0xF2, 0xFFFF);
  pgc.put(0xF4, command({0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}));
  pgc.put(0xFC, command({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  pgc.put(0x104, command({0x20, 0x04, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x07}));
  pgc.put(0x10C, command({0x30, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  pgc.put(0x114, command({0x40, 0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}));

  pgc.put(0x11C, Bytes{0x01, 0x02, 0x80});
  pgc.put(0x120, cellPlaybackEntry(0xFF, 0x00, 0x010203C5, 0, 0x12, 0xDEADBEEF, 0xFFFFFFFF));
  pgc.put(0x138, cellPlaybackEntry(0x05, 0x1A, 0x00005945, 1, 2, 3, 4));
  pgc.put(0x150, Bytes{0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x01, 0x02});

  std::string palette =
      "\n\t\tCLUT:\n"
      "\t\t\t0xY:0x10 Cr:0x80 Cb:0x80\n"
      "\t\t\t0xY:0x0 Cr:0xff Cb:0x5\n";
  for (int i = 2; i < 16; ++i) {
    palette += "\t\t\t0xY:0x0 Cr:0x0 Cb:0x0\n";
  }
  const std::string expected =
      "\n\tPROGRAM CHAIN\n"
      "\t---\n"
      "foo1: 81 2\n"
      "num_programs: 3  num_cells: 2\n"
      "\n\t\tchain time: 01:59:ffffff9c:45\n"
      "30frames/s\n"
      "foo2: ffffff82 1\n"
      "foo3: 3 fffffff0\n"
      "\n\t\tAUDIO\n"
      "\t\t\t0x00->0x00 unknown:0x00\n"
      "\t\t\t0x03->0x05 unknown:0xffffff9c\n"
      "\n\t\tSUBPICTURE\n"
      "\t\t\t0x01 4:3 0x01 wide 0x01 letter 0xffffff82 pan 0x03\n"
      "\t\t\t0x1f 4:3 0x7f wide 0x7f letter 0xffffff80 pan 0x00\n"
      "\n\t0x0000: 00  01  7f  ffffff80  ffffffff  10  20  30  " +
      palette +
      "\n\t\tcell commands: (num: 0x01)"
      "\n\t\tpre commands: (num: 0x03)"
      "\n\t\t\t0x0000: Jmp VTS nn 00 00 00 01 00 00 "
      "\n\t\t\t0x0001: NoP 00 00 00 00 00 00 "
      "\n\t\t\t0x0002: Lnk PGC ff 80 00 00 00 07 "
      "\n\n\t\tpost commands: (num: 0x02)"
      "\n\t\t\t0x0000: Jmp Cell nn This PGC 00 00 00 00 00 00 "
      "\n\t\t\t0x0001: SIns/Exit 01 02 03 04 05 06 "
      "\n\n\t\tcell links: (num: 3)\n"
      "\t\t\t0x00 -> 0x01\n"
      "\t\t\t0x01 -> 0x02\n"
      "\t\t\t0x02 -> 0x80\n"
      "\n\tCELL PLAY INFO (num: 2)\n"
      "\t\tstill_time: ffs\t cell_cmd: 0x0\tlen: 01:02:03:45"
      "\t1st_vobu_start : 0x00000000 \t1st_ilvu_end : 0x00000012 "
      "\tlast_vobu_start: 0xdeadbeef \tlast_vobu_end: 0xffffffff"
      "\t(30frames/s)\n"
      "\t\tstill_time: 05s\t cell_cmd: 0x1a\tlen: 00:00:59:45"
      "\t1st_vobu_start : 0x00000001 \t1st_ilvu_end : 0x00000002 "
      "\tlast_vobu_start: 0x00000003 \tlast_vobu_end: 0x00000004"
      "\t(25 non-dropframes/s)\n"
      "\n\tCELL POSITION (num: 2)\n"
      "\t\tVOB ID: 01 Cell ID: 01\n"
      "\t\tVOB ID: 02 Cell ID: 102\n";

  const fixture::Run run = printPGC(pgc.view());
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");
}

TEST(ProgramChain, OnlyBitSevenSelectsTheFrameRate) {
  struct Case {
    std::uint8_t frames;
    const char* field;
    const char* rate;
  };
  const std::vector<Case> cases = {
      {0xC5, "45", "30"},
      {0x45, "45", "25 non-drop"},
      {0x80, "00", "30"},
      {0x7F, "7f", "25 non-drop"},
  };
  for (const Case& c : cases) {
    // One cell, its playback entry at 0xEC; the cell position table is the chain's
    // own first bytes (offset 0).
    Bytes pgc = chain(0, 1, 0, 0, 0xEC, 0);
    pgc.u8(0x07, c.frames);
    pgc.put(0xEC, cellPlaybackEntry(0, 0, c.frames, 0, 0, 0, 0));
    const std::string field = c.field;
    const std::string rate = c.rate;
    const fixture::Run run = printPGC(pgc.view());
    EXPECT_NE(run.out.find("\n\t\tchain time: 00:00:00:" + field + "\n" + rate + "frames/s\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("len: 00:00:00:" + field + "\t1st_vobu_start"), std::string::npos);
    EXPECT_NE(run.out.find("\t(" + rate + "frames/s)\n"), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
}

TEST(ProgramChain, CommandTableOffsetZeroLeavesOutOnlyTheListing) {
  Bytes pgc = chain(1, 1, 0, 0xEC, 0xF0, 0x108);
  pgc.u8(0xEC, 0x07);
  pgc.put(0xF0, cellPlaybackEntry(0x01, 0x02, 0x00000001, 5, 6, 7, 8));
  pgc.put(0x108, Bytes{0x00, 0x01, 0x00, 0x02});
  const fixture::Run run = printPGC(pgc.view());
  EXPECT_EQ(run.out, zeroHead("1", "1") + zeroPalette() +
                         "\n\n\t\tcell links: (num: 1)\n"
                         "\t\t\t0x00 -> 0x07\n"
                         "\n\tCELL PLAY INFO (num: 1)\n"
                         "\t\tstill_time: 01s\t cell_cmd: 0x2\tlen: 00:00:00:01"
                         "\t1st_vobu_start : 0x00000005 \t1st_ilvu_end : 0x00000006 "
                         "\tlast_vobu_start: 0x00000007 \tlast_vobu_end: 0x00000008"
                         "\t(25 non-dropframes/s)\n"
                         "\n\tCELL POSITION (num: 1)\n"
                         "\t\tVOB ID: 01 Cell ID: 02\n");
  EXPECT_EQ(run.err, "");
}

TEST(ProgramChain, CountsOfZeroLeaveOutTheMapAndCellTables) {
  // The offsets point at bytes that would print if the counts were not 0.
  Bytes pgc = chain(0, 0, 0xEC, 0x00, 0x10, 0x20);
  pgc.be16(0xEC, 0).be16(0xEE, 0).be16(0xF0, 5).be16(0xF2, 0x1234);
  const fixture::Run run = printPGC(pgc.view());
  EXPECT_EQ(run.out, zeroHead("0", "0") + zeroPalette() +
                         "\n\t\tcell commands: (num: 0x05)"
                         "\n\t\tpre commands: (num: 0x00)"
                         "\n\n\t\tpost commands: (num: 0x00)");
  EXPECT_EQ(run.err, "");
}

TEST(ProgramChain, CellCountOf200PrintsBothCellTablesWhole) {
  const std::size_t position = 0xEC + 200 * 24;
  Bytes pgc = chain(0, 0xC8, 0, 0, 0xEC, static_cast<std::uint16_t>(position));
  for (std::uint16_t i = 0; i < 200; ++i) {
    pgc.be16(position + 4U * i, i).be16(position + 4U * i + 2, 1);
  }
  const fixture::Run run = printPGC(pgc.view());
  EXPECT_EQ(occurrences(run.out, "\n\tCELL PLAY INFO (num: 200)\n"), 1U);
  EXPECT_EQ(occurrences(run.out, "\n\tCELL POSITION (num: 200)\n"), 1U);
  EXPECT_EQ(occurrences(run.out, "\t\tstill_time: "), 200U);
  EXPECT_EQ(occurrences(run.out, "\t\tVOB ID: "), 200U);
  EXPECT_TRUE(run.out.ends_with("\t\tVOB ID: c6 Cell ID: 01\n\t\tVOB ID: c7 Cell ID: 01\n"));
  EXPECT_EQ(run.err, "");
}

TEST(Commands, CountsAndIndexesAreHexadecimal) {
  // 16 pre commands and 256 post commands.
  const std::size_t commands = 8 + 8 * (16 + 256);
  Bytes pgc = chain(0, 0, 0xEC, 0, 0, 0);
  pgc.be16(0xEC, 16).be16(0xEE, 256).be16(0xF0, 0x100);
  pgc.resize(0xEC + commands);
  pgc.put(0xEC + 8 + 8 * 15, command({0x30, 0x03, 0xAA, 0, 0, 0, 0, 0}));
  pgc.put(0xEC + 8 + 8 * 16, command({0x20, 0x05, 0xBB, 0, 0, 0, 0, 0}));
  pgc.put(0xEC + 8 + 8 * 271, command({0x31, 0x06, 0xCC, 0, 0, 0, 0, 0}));
  const fixture::Run run = printPGC(pgc.view());
  EXPECT_NE(run.out.find("\n\t\tcell commands: (num: 0x100)\n\t\tpre commands: (num: 0x10)"),
            std::string::npos);
  EXPECT_NE(run.out.find("\n\t\t\t0x000f: Jmp VTS Title nn aa 00 00 00 00 00 "
                         "\n\n\t\tpost commands: (num: 0x100)"
                         "\n\t\t\t0x0000: Lnk PTT bb 00 00 00 00 00 "),
            std::string::npos);
  EXPECT_TRUE(run.out.ends_with("\n\t\t\t0x00ff: Program nn This PGC cc 00 00 00 00 00 "));
  EXPECT_EQ(occurrences(run.out, "\n\t\t\t0x0"), 16U + 256U);
  EXPECT_EQ(run.err, "");
}

// The two bytes of the word are looked up separately and their texts joined, each ending in a
// space: 0x2004 is "Lnk " and then "PGC ". A byte with no text adds nothing, so 0xFF06 prints the
// low part alone, 0x20FF the high part alone, and 0x2108 nothing. The high byte must match
// exactly, as 0x3100 shows: 0x31 is not taken for 0x30.
TEST(Commands, ClassificationByHighThenLowByte) {
  struct Case {
    std::uint16_t word;
    const char* printed;
  };
  const std::vector<Case> cases = {
      {0x0000, "NoP "},
      {0x2004, "Lnk PGC "},
      {0x3007, "Jmp Cell nn This PGC "},
      {0x4001, "SIns/Exit "},
      {0x2108, ""},
      {0x3100, ""},
      {0x0002, "NoP VTS nn "},
      {0x2003, "Lnk VTS Title nn "},
      {0x3005, "Jmp PTT "},
      {0xFF06, "Program nn This PGC "},
      {0x20FF, "Lnk "},
  };
  for (const Case& c : cases) {
    const fixture::Run run =
        fixture::capture([&](Output& out) { ifoPrintCommandType(out, c.word); });
    EXPECT_EQ(run.out, c.printed) << std::hex << c.word;
    EXPECT_EQ(run.err, "");
  }
}

TEST(Locators, StoreTheirTablesAndReturnTheCounts) {
  Bytes buffer(0x10);
  buffer.put(0x10, chain(0xFF, 0x80, 0, 0x100, 0x200, 0x300));
  const ByteView pgc = buffer.view().sub(0x10);
  ByteView table;
  EXPECT_EQ(ifoGetCLUT(pgc, table), 0);
  EXPECT_EQ(table.origin(), 0x10U + 0xA4);
  EXPECT_EQ(ifoGetProgramMap(pgc, table), 255);
  EXPECT_EQ(table.origin(), 0x110U);
  EXPECT_EQ(ifoGetCellPlayback(pgc, table), 128);
  EXPECT_EQ(table.origin(), 0x210U);
  EXPECT_EQ(ifoGetCellPosition(pgc, table), 128);
  EXPECT_EQ(table.origin(), 0x310U);
  EXPECT_EQ(table.size(), 0U);

  // A program chain too short for its fixed part: -1, and the chain itself is stored.
  const ByteView shortChain = buffer.view().sub(0x10 + 1);
  for (auto locator : {ifoGetCLUT, ifoGetProgramMap, ifoGetCellPlayback, ifoGetCellPosition}) {
    table = ByteView();
    EXPECT_EQ(locator(shortChain, table), -1);
    EXPECT_EQ(table.origin(), shortChain.origin());
    EXPECT_EQ(table.size(), shortChain.size());
  }
}

TEST(ProgramChainBounds, ShortChainIsLeftOutWhole) {
  Bytes buffer(0x15);
  buffer.put(0x15, chain(1, 1, 0, 0, 0, 0));
  buffer.resize(0x15 + PGC_FIXED_SIZE - 1);
  const fixture::Run run = printPGC(buffer.view().sub(0x15));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "ifo-report: warning: program chain at 0x15: its first 0xec bytes run past the end "
            "of the table\n");
}

TEST(ProgramChainBounds, CommandTableHeaderPastTheEnd) {
  Bytes pgc = chain(1, 0, 0xEC, 0xEF, 0, 0);
  pgc.u8(0xEF, 0x09);  // 4 bytes of command table, the last the program map
  const fixture::Run run = printPGC(pgc.view());
  EXPECT_EQ(run.out, zeroHead("1", "0") + zeroPalette() +
                         "\n\n\t\tcell links: (num: 1)\n"
                         "\t\t\t0x00 -> 0x09\n");
  EXPECT_EQ(run.err,
            "ifo-report: warning: navigation command table at 0xec: its 8-byte header runs past "
            "the end of the table\n");
}

TEST(ProgramChainBounds, ListsEndAtTheFirstEntryOutside) {
  // Each chain lies at 0x10 in its buffer, so the warnings name buffer offsets.
  constexpr std::size_t at = 0x10;
  struct Case {
    const char* name;
    Bytes pgc;
    std::string programs;
    std::string cells;
    std::string tail;
    std::string warnings;
  };
  const std::string nop = "NoP 00 00 00 00 00 00 ";
  const std::string zeroCell =
      "\t\tstill_time: 00s\t cell_cmd: 0x0\tlen: 00:00:00:00"
      "\t1st_vobu_start : 0x00000000 \t1st_ilvu_end : 0x00000000 "
      "\tlast_vobu_start: 0x00000000 \tlast_vobu_end: 0x00000000"
      "\t(25 non-dropframes/s)\n";
  std::vector<Case> cases;

  // Room for one of three pre commands; the post heading still follows.
  cases.push_back({"pre commands",
                   chain(0, 0, 0xEC, 0, 0, 0).be16(0xEC, 3).resize(0xEC + 8 + 8 + 4), "0", "0",
                   "\n\t\tcell commands: (num: 0x00)"
                   "\n\t\tpre commands: (num: 0x03)"
                   "\n\t\t\t0x0000: " +
                       nop + "\n\n\t\tpost commands: (num: 0x00)",
                   "ifo-report: warning: navigation command table at 0x10c: 2 of 3 pre commands "
                   "lie past the end of the table\n"});
  // One pre command, room for one of two post commands.
  cases.push_back(
      {"post commands",
       chain(0, 0, 0xEC, 0, 0, 0).be16(0xEC, 1).be16(0xEE, 2).resize(0xEC + 32 - 1), "0", "0",
       "\n\t\tcell commands: (num: 0x00)"
       "\n\t\tpre commands: (num: 0x01)"
       "\n\t\t\t0x0000: " +
           nop + "\n\n\t\tpost commands: (num: 0x02)\n\t\t\t0x0000: " + nop,
       "ifo-report: warning: navigation command table at 0x114: 1 of 2 post commands lie past "
       "the end of the table\n"});
  // Two of five program map bytes at the end; the cell tables before it still follow.
  cases.push_back({"program map",
                   chain(5, 1, 0, 0x108, 0xEC, 0x104).u8(0x108, 0xA0).u8(0x109, 0xA1), "5", "1",
                   "\n\n\t\tcell links: (num: 5)\n"
                   "\t\t\t0x00 -> 0xa0\n"
                   "\t\t\t0x01 -> 0xa1\n"
                   "\n\tCELL PLAY INFO (num: 1)\n" +
                       zeroCell + "\n\tCELL POSITION (num: 1)\n\t\tVOB ID: 00 Cell ID: 00\n",
                   "ifo-report: warning: program map at 0x11a: 3 of 5 entries lie past the end of "
                   "the table\n"});
  // One of two cell playback entries; both cell position entries fit after it.
  cases.push_back({"cell playback", chain(0, 2, 0, 0, 0xEC, 0x104).resize(0xEC + 24 + 10), "0", "2",
                   "\n\tCELL PLAY INFO (num: 2)\n" + zeroCell +
                       "\n\tCELL POSITION (num: 2)\n"
                       "\t\tVOB ID: 00 Cell ID: 00\n"
                       "\t\tVOB ID: 00 Cell ID: 00\n",
                   "ifo-report: warning: cell playback table at 0x114: 1 of 2 entries lie past the "
                   "end of the table\n"});
  // One of two cell position entries.
  cases.push_back({"cell position", chain(0, 2, 0, 0, 0xEC, 0x11C).resize(0x11C + 6), "0", "2",
                   "\n\tCELL PLAY INFO (num: 2)\n" + zeroCell + zeroCell +
                       "\n\tCELL POSITION (num: 2)\n"
                       "\t\tVOB ID: 00 Cell ID: 00\n",
                   "ifo-report: warning: cell position table at 0x130: 1 of 2 entries lie past the "
                   "end of the table\n"});
  // A table far past the end: its heading alone, and the warning names where it would be.
  cases.push_back({"far offset", chain(0, 1, 0, 0, 0xFFFF, 0xEC).resize(0xF0), "0", "1",
                   "\n\tCELL PLAY INFO (num: 1)\n"
                   "\n\tCELL POSITION (num: 1)\n"
                   "\t\tVOB ID: 00 Cell ID: 00\n",
                   "ifo-report: warning: cell playback table at 0x1000f: 1 of 1 entries lie past "
                   "the end of the table\n"});

  for (const Case& c : cases) {
    Bytes buffer(at);
    buffer.put(at, c.pgc);
    const fixture::Run run = printPGC(buffer.view().sub(at));
    EXPECT_EQ(run.out, zeroHead(c.programs, c.cells) + zeroPalette() + c.tail) << c.name;
    EXPECT_EQ(run.err, c.warnings) << c.name;
  }
}

}  // namespace
