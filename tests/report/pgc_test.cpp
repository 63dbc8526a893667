/*
 * Checks the text report for one program chain, the lookups of its tables and the wording of
 * navigation commands. Most tests describe a chain by its fields, have the fixture lay it out as
 * bytes, print it through a capturing output and compare the report and the warnings separately.
 * Expected text is either spelled out in full or built from the fixture's text for an all-zero
 * fixed part plus the tables that follow. The bounds tests cut the bytes short and expect the
 * entries that still fit, with a warning for what is missing.
 */
#include "report/pgc.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixture/expected_text.hpp"
#include "fixture/program_chain.hpp"
#include "fixture/run.hpp"
#include "decode/pgc_layout.hpp"

namespace {

using fixture::Bytes;
using fixture::CellPlayback;
using fixture::CommandTable;
using fixture::occurrences;
using fixture::ProgramChain;
using fixture::programChain;
using fixture::zeroProgramChain;

// Takes a view, not a whole buffer, so a test can pass a chain that starts inside a larger buffer.
// Warnings then carry offsets counted from the start of that buffer.
fixture::Run printPGC(ByteView pgc) {
  return fixture::capture([&](Output& out) { ifoPrintPGC(out, pgc); });
}

// Pins how each field of the fixed part is printed, including bytes of 0x80 and up that appear
// sign-extended. The playback time 0x01599CC5 prints as 01:59:ffffff9c:45: the third byte is
// widened with its sign, and the last loses only bit 7. The audio word 0x859C has its top bit set,
// so it is listed, with 0x05 from the rest of the high byte and 0xffffff9c from the low byte.
TEST(ProgramChain, WellFormedBlockLineByLine) {
  // The command table at 0xEC (8 + 5 * 8 bytes), the program map at 0x11C, the cell
  // playback table at 0x120 (2 * 24 bytes), the cell position table at 0x150.
  ProgramChain pgc{
      .foo1 = {0x81, 0x02},
      .playbackTime = 0x01599CC5,
      .userOperations = 0x0182F003,
      // Audio entries 0 and 3 are on, 5 is off.
      .audioControl = {0x8000, 0, 0, 0x859C, 0, 0x0511},
      // The dump's bytes: 00 01 7f 80 ff 10 20 30.
      .nextPgc = 0x0001,
      .previousPgc = 0x7F80,
      .goUpPgc = 0xFF10,
      .stillTime = 0x20,
      .playbackMode = 0x30,
      .palette = {0x00108080, 0xFF00FF05},
      .commands = CommandTable{.pre = {{0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00},
                                       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                                       {0x20, 0x04, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x07}},
                               .post = {{0x30, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                                        {0x40, 0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
                               .cellCount = 1,
                               .endAddress = 0xFFFF},
      .programMap = {0x01, 0x02, 0x80},
      .cellPlayback = {{.still = 0xFF,
                        .playbackTime = 0x010203C5,
                        .firstIlvuEnd = 0x12,
                        .lastVobuStart = 0xDEADBEEF,
                        .lastVobuEnd = 0xFFFFFFFF},
                       {.still = 0x05,
                        .command = 0x1A,
                        .playbackTime = 0x00005945,
                        .firstVobuStart = 1,
                        .firstIlvuEnd = 2,
                        .lastVobuStart = 3,
                        .lastVobuEnd = 4}},
      .cellPosition = {{1, 1}, {2, 0x102}},
  };
  // Sub-picture entries 1 and 31 are on, 2 is off.
  pgc.subpictureControl[1] = 0x81018203;
  // The first byte is 0x7F, every bit but the top one, so this entry would be listed if a nonzero
  // byte were enough to switch it on. Only bit 31 counts.
  pgc.subpictureControl[2] = 0x7F010101;
  // With the top bit masked off, 0xFF prints as 0x7f. The entry's index is hexadecimal too, so 31
  // appears as 0x1f.
  pgc.subpictureControl[31] = 0xFF7F8000;

  // The top byte of a colour word is not shown: 0xFF00FF05 gives Y 0x0, Cr 0xff and Cb 0x5. Unlike
  // the control words above, these bytes print without sign extension.
  std::string palette =
      "\n\t\tCLUT:\n"
      "\t\t\t0xY:0x10 Cr:0x80 Cb:0x80\n"
      "\t\t\t0xY:0x0 Cr:0xff Cb:0x5\n";
  // The palette always prints 16 entries, so the 14 left at zero need their lines as well.
  for (int i = 2; i < 16; ++i) {
    palette += "\t\t\t0xY:0x0 Cr:0x0 Cb:0x0\n";
  }
  // The user operations 0x0182F003 print pairwise with the second byte first: 82 then 1, 03 then
  // f0. In a command, the first two bytes turn into words and the other six follow as plain
  // two-digit hex, so 0xFF is ff there but ffffffff in the dump line. The cell command count is
  // printed without any listing of those commands.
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

  const fixture::Run run = printPGC(programChain(pgc).view());
  EXPECT_EQ(run.out, expected);
  // The command table claims the end address 0xFFFF, and the empty error text shows that this
  // claim alone draws no warning.
  EXPECT_EQ(run.err, "");
}

// Bit 7 of the frames byte picks the rate and is masked off before printing, while bit 6 stays
// part of the number: 0xC5 prints as 45, not 05. The chain time and the cell time must agree on
// this.
TEST(ProgramChain, OnlyBitSevenSelectsTheFrameRate) {
  struct Case {
    std::uint8_t frames;
    const char* field;
    const char* rate;
  };
  // The first two bytes differ in bit 7 alone, and the last two are complements, so a test of some
  // other bit would fail at least one case.
  const std::vector<Case> cases = {
      {0xC5, "45", "30"},
      {0x45, "45", "25 non-drop"},
      {0x80, "00", "30"},
      {0x7F, "7f", "25 non-drop"},
  };
  for (const Case& c : cases) {
    // One cell, its playback entry at 0xEC; the cell position table is the chain's own
    // first bytes (offset 0).
    const Bytes pgc =
        programChain({.playbackTime = c.frames, .cellPlayback = {{.playbackTime = c.frames}}});
    // Held as strings because a string literal and a plain character pointer cannot be joined with
    // +.
    const std::string field = c.field;
    const std::string rate = c.rate;
    const fixture::Run run = printPGC(pgc.view());
    // The frames value is the lowest byte of the 32-bit time, hence the zero hours, minutes and
    // seconds. The chain prints its rate on the next line; a cell prints it at the end of its own
    // line.
    EXPECT_NE(run.out.find("\n\t\tchain time: 00:00:00:" + field + "\n" + rate + "frames/s\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("len: 00:00:00:" + field + "\t1st_vobu_start"), std::string::npos);
    EXPECT_NE(run.out.find("\t(" + rate + "frames/s)\n"), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
}

// For the command table, offset 0 means that there is none, so the chain's first bytes are not
// read as a table header. The program map and the cell tables have offsets of their own and still
// print.
TEST(ProgramChain, CommandTableOffsetZeroLeavesOutOnlyTheListing) {
  // No command table; the program map at 0xEC, the cell tables at 0xF0 and 0x108.
  const Bytes pgc = programChain({.programMap = {0x07},
                                  .cellPlayback = {{.still = 0x01,
                                                    .command = 0x02,
                                                    .playbackTime = 0x00000001,
                                                    .firstVobuStart = 5,
                                                    .firstIlvuEnd = 6,
                                                    .lastVobuStart = 7,
                                                    .lastVobuEnd = 8}},
                                  .cellPosition = {{1, 2}}});
  const fixture::Run run = printPGC(pgc.view());
  // The second and third arguments are the program and cell counts that the fixed part shows.
  EXPECT_EQ(run.out, zeroProgramChain(0, 1, 1) +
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

// The counts decide whether these tables appear, not the offsets. The command table differs: its
// three headings print even when no command is listed.
TEST(ProgramChain, CountsOfZeroLeaveOutTheMapAndCellTables) {
  // The offsets point at bytes that would print if the counts were not 0.
  const Bytes pgc = programChain({.programMapOffset = 0x00,
                                  .cellPlaybackOffset = 0x10,
                                  .cellPositionOffset = 0x20,
                                  .commands = CommandTable{.cellCount = 5, .endAddress = 0x1234}});
  const fixture::Run run = printPGC(pgc.view());
  EXPECT_EQ(run.out, zeroProgramChain() +
                         "\n\t\tcell commands: (num: 0x05)"
                         "\n\t\tpre commands: (num: 0x00)"
                         "\n\n\t\tpost commands: (num: 0x00)");
  EXPECT_EQ(run.err, "");
}

// 200 does not fit a signed byte, where it would become -56 and leave both lists empty.
TEST(ProgramChain, CellCountOf200PrintsBothCellTablesWhole) {
  ProgramChain pgc{.cellPlayback = std::vector<CellPlayback>(200)};
  // Numbering the entries from 0 to 199 lets the end of the report prove that the last ones were
  // reached in order: 198 is c6 and 199 is c7.
  for (std::uint16_t i = 0; i < 200; ++i) {
    pgc.cellPosition.push_back({i, 1});
  }
  const fixture::Run run = printPGC(programChain(pgc).view());
  EXPECT_EQ(occurrences(run.out, "\n\tCELL PLAY INFO (num: 200)\n"), 1U);
  EXPECT_EQ(occurrences(run.out, "\n\tCELL POSITION (num: 200)\n"), 1U);
  EXPECT_EQ(occurrences(run.out, "\t\tstill_time: "), 200U);
  EXPECT_EQ(occurrences(run.out, "\t\tVOB ID: "), 200U);
  EXPECT_TRUE(run.out.ends_with("\t\tVOB ID: c6 Cell ID: 01\n\t\tVOB ID: c7 Cell ID: 01\n"));
  EXPECT_EQ(run.err, "");
}

// Both lists number their commands from 0, in four hex digits. The counts are hex as well, so 16
// shows as 0x10 and 256 as 0x100, unlike the decimal counts of the cell tables.
TEST(Commands, CountsAndIndexesAreHexadecimal) {
  // 16 pre commands and 256 post commands.
  CommandTable commands{.pre = std::vector<fixture::Command>(16),
                        .post = std::vector<fixture::Command>(256),
                        .cellCount = 0x100};
  // Marker bytes aa, bb and cc tag the last pre command and the first and last post commands,
  // which shows where one list stops and the other starts.
  commands.pre[15] = {0x30, 0x03, 0xAA, 0, 0, 0, 0, 0};
  commands.post[0] = {0x20, 0x05, 0xBB, 0, 0, 0, 0, 0};
  commands.post[255] = {0x31, 0x06, 0xCC, 0, 0, 0, 0, 0};
  const fixture::Run run = printPGC(programChain({.commands = commands}).view());
  EXPECT_NE(run.out.find("\n\t\tcell commands: (num: 0x100)\n\t\tpre commands: (num: 0x10)"),
            std::string::npos);
  EXPECT_NE(run.out.find("\n\t\t\t0x000f: Jmp VTS Title nn aa 00 00 00 00 00 "
                         "\n\n\t\tpost commands: (num: 0x100)"
                         "\n\t\t\t0x0000: Lnk PTT bb 00 00 00 00 00 "),
            std::string::npos);
  EXPECT_TRUE(run.out.ends_with("\n\t\t\t0x00ff: Program nn This PGC cc 00 00 00 00 00 "));
  // Counts the command lines by their index prefix. This works because the chain has no programs
  // and no audio entry switched on, whose lines would begin the same way.
  EXPECT_EQ(occurrences(run.out, "\n\t\t\t0x0"), 16U + 256U);
  EXPECT_EQ(run.err, "");
}

// Each half of the word is looked up separately and adds its own text, so an unknown half adds
// nothing: 0x20FF gives only the high byte's word, 0xFF06 only the low byte's, and 0x2108 nothing.
// The high byte must match whole, as 0x21 and 0x31 are not taken for 0x20 and 0x30.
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

// The counts are above 127 on purpose: read as a signed byte, 255 would come back as -1, the value
// that reports failure. A table's origin is counted from the start of the buffer, so the chain at
// 0x10 with a map offset of 0x100 gives 0x110.
TEST(Locators, StoreTheirTablesAndReturnTheCounts) {
  Bytes buffer(0x10);
  buffer.put(0x10, programChain({.programs = 0xFF,
                                 .cells = 0x80,
                                 .programMapOffset = 0x100,
                                 .cellPlaybackOffset = 0x200,
                                 .cellPositionOffset = 0x300}));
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
  // The offset 0x300 lies past the end of the buffer. The view is then empty but keeps the origin
  // where the table would start, which a warning can name.
  EXPECT_EQ(table.size(), 0U);
  const std::optional<ChainCounts> counts = ifoChainCounts(pgc);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->programs, 255U);
  EXPECT_EQ(counts->cells, 128U);

  // A program chain too short for its fixed part: -1, and the chain itself is stored.
  const ByteView shortChain = buffer.view().sub(0x10 + 1);
  for (auto locator : {ifoGetCLUT, ifoGetProgramMap, ifoGetCellPlayback, ifoGetCellPosition}) {
    // Cleared on each pass, so that a result left by the previous locator cannot satisfy the
    // checks.
    table = ByteView();
    EXPECT_EQ(locator(shortChain, table), -1);
    EXPECT_EQ(table.origin(), shortChain.origin());
    EXPECT_EQ(table.size(), shortChain.size());
  }
  EXPECT_FALSE(ifoChainCounts(shortChain));
}

TEST(ProgramChainBounds, ShortChainIsLeftOutWhole) {
  Bytes buffer(0x15);
  buffer.put(0x15, programChain({.programs = 1, .cells = 1}));
  // Cuts a single byte off the fixed part, the smallest shortage that must suppress the whole
  // chain.
  buffer.resize(0x15 + PGC_FIXED_SIZE - 1);
  const fixture::Run run = printPGC(buffer.view().sub(0x15));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "ifo-report: warning: program chain at 0x15: its first 0xec bytes run past the end "
            "of the table\n");
}

// A header that does not fit costs only the command listing. The four bytes from 0xEC to 0xEF are
// too few for it, yet the map in the last of them is still printed.
TEST(ProgramChainBounds, CommandTableHeaderPastTheEnd) {
  // 4 bytes of command table, the last the program map.
  const Bytes pgc =
      programChain({.commandTableOffset = 0xEC, .programMapOffset = 0xEF, .programMap = {0x09}});
  const fixture::Run run = printPGC(pgc.view());
  EXPECT_EQ(run.out, zeroProgramChain(0, 1, 0) +
                         "\n\n\t\tcell links: (num: 1)\n"
                         "\t\t\t0x00 -> 0x09\n");
  EXPECT_EQ(run.err,
            "ifo-report: warning: navigation command table at 0xec: its 8-byte header runs past "
            "the end of the table\n");
}

// A list prints the entries that fit whole, under a heading that keeps the declared count, and one
// warning says how many of them are missing. The tables after it are still printed.
TEST(ProgramChainBounds, ListsEndAtTheFirstEntryOutside) {
  // Each chain lies at 0x10 in its buffer, so the warnings name buffer offsets.
  constexpr std::size_t at = 0x10;
  struct Case {
    const char* name;
    Bytes pgc;
    // These are the declared counts, which the fixed part prints even when fewer entries fit.
    std::uint8_t programs;
    std::uint8_t cells;
    // What follows the fixed part in the report.
    std::string tail;
    std::string warnings;
  };
  const std::string nop = "NoP 00 00 00 00 00 00 ";
  const fixture::Command zero{};
  const std::string zeroCell =
      "\t\tstill_time: 00s\t cell_cmd: 0x0\tlen: 00:00:00:00"
      "\t1st_vobu_start : 0x00000000 \t1st_ilvu_end : 0x00000000 "
      "\tlast_vobu_start: 0x00000000 \tlast_vobu_end: 0x00000000"
      "\t(25 non-dropframes/s)\n";
  // Each warning gives the place of the first missing entry, not the start of its list. For the
  // pre commands that is 0x10 + 0xEC + 8 + 8 = 0x10c: the chain's place, the table's offset, its
  // header and the one command that fits.
  std::vector<Case> cases;

  // Room for one of three pre commands; the post heading still follows.
  cases.push_back(
      {"pre commands",
       programChain({.commands = CommandTable{.pre = {zero, zero, zero}}}).resize(0xEC + 8 + 8 + 4),
       0, 0,
       "\n\t\tcell commands: (num: 0x00)"
       "\n\t\tpre commands: (num: 0x03)"
       "\n\t\t\t0x0000: " +
           nop + "\n\n\t\tpost commands: (num: 0x00)",
       "ifo-report: warning: navigation command table at 0x10c: 2 of 3 pre commands lie past "
       "the end of the table\n"});
  // One pre command, room for one of two post commands.
  cases.push_back(
      {"post commands",
       programChain({.commands = CommandTable{.pre = {zero}, .post = {zero, zero}}})
           .resize(0xEC + 32 - 1),
       0, 0,
       "\n\t\tcell commands: (num: 0x00)"
       "\n\t\tpre commands: (num: 0x01)"
       "\n\t\t\t0x0000: " +
           nop + "\n\n\t\tpost commands: (num: 0x02)\n\t\t\t0x0000: " + nop,
       "ifo-report: warning: navigation command table at 0x114: 1 of 2 post commands lie past "
       "the end of the table\n"});
  // Two of five program map bytes at the end; the cell tables before it still follow.
  cases.push_back({"program map",
                   programChain({.programs = 5,
                                 .programMapOffset = 0x108,
                                 .cellPlaybackOffset = 0xEC,
                                 .cellPositionOffset = 0x104,
                                 .programMap = {0xA0, 0xA1},
                                 .cellPlayback = {{}},
                                 .cellPosition = {{}}}),
                   5, 1,
                   "\n\n\t\tcell links: (num: 5)\n"
                   "\t\t\t0x00 -> 0xa0\n"
                   "\t\t\t0x01 -> 0xa1\n"
                   "\n\tCELL PLAY INFO (num: 1)\n" +
                       zeroCell + "\n\tCELL POSITION (num: 1)\n\t\tVOB ID: 00 Cell ID: 00\n",
                   "ifo-report: warning: program map at 0x11a: 3 of 5 entries lie past the end of "
                   "the table\n"});
  // One of two cell playback entries; both cell position entries fit after it.
  cases.push_back(
      {"cell playback",
       programChain({.cells = 2, .cellPlaybackOffset = 0xEC, .cellPositionOffset = 0x104})
           .resize(0xEC + 24 + 10),
       0, 2,
       "\n\tCELL PLAY INFO (num: 2)\n" + zeroCell +
           "\n\tCELL POSITION (num: 2)\n"
           "\t\tVOB ID: 00 Cell ID: 00\n"
           "\t\tVOB ID: 00 Cell ID: 00\n",
       "ifo-report: warning: cell playback table at 0x114: 1 of 2 entries lie past the "
       "end of the table\n"});
  // One of two cell position entries.
  cases.push_back(
      {"cell position",
       programChain({.cells = 2, .cellPlaybackOffset = 0xEC, .cellPositionOffset = 0x11C})
           .resize(0x11C + 6),
       0, 2,
       "\n\tCELL PLAY INFO (num: 2)\n" + zeroCell + zeroCell +
           "\n\tCELL POSITION (num: 2)\n"
           "\t\tVOB ID: 00 Cell ID: 00\n",
       "ifo-report: warning: cell position table at 0x130: 1 of 2 entries lie past the "
       "end of the table\n"});
  // A table far past the end: its heading alone, and the warning names where it would be.
  cases.push_back(
      {"far offset",
       programChain({.cells = 1, .cellPlaybackOffset = 0xFFFF, .cellPositionOffset = 0xEC})
           .resize(0xF0),
       0, 1,
       "\n\tCELL PLAY INFO (num: 1)\n"
       "\n\tCELL POSITION (num: 1)\n"
       "\t\tVOB ID: 00 Cell ID: 00\n",
       "ifo-report: warning: cell playback table at 0x1000f: 1 of 1 entries lie past "
       "the end of the table\n"});

  for (const Case& c : cases) {
    // The buffer ends where the chain's bytes end, so the cuts made above are also the end of the
    // table. The bytes in front make an offset counted from the chain come out 0x10 too low.
    Bytes buffer(at);
    buffer.put(at, c.pgc);
    const fixture::Run run = printPGC(buffer.view().sub(at));
    EXPECT_EQ(run.out, zeroProgramChain(0, c.programs, c.cells) + c.tail) << c.name;
    EXPECT_EQ(run.err, c.warnings) << c.name;
  }
}

}  // namespace
