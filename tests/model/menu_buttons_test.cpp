// Reading a menu chain's buttons from its menu VOB: one sector per VOBU that the menu
// VOBU address map lists in a cell's range, the faults of hostile VOBs said once per
// cell, and a ceiling on the VOBUs read.
#include "model/menu_buttons.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "decode/chain_tables.hpp"
#include "decode/nav_command.hpp"
#include "fixture/authored_menus.hpp"
#include "fixture/menu_vobs.hpp"
#include "fixture/temp_file.hpp"
#include "io/descriptor.hpp"
#include "report/ifo_main.hpp"

namespace {

// A disc folder written out, and what reading one of its title set 1 menu chains found.
struct Read {
  std::string report;
  std::string diagnostics;
  ChainButtons buttons;
  std::vector<MenuVobu> vobus;
  std::uint64_t sectorsRead = 0;
  VobuAllowance allowance;  // what the reading left
};

Read readMenuChain(const fixture::DiscFolder& folder, unsigned unit, unsigned chain,
                   VobuAllowance allowance = {}, VobusRead mode = VobusRead::EVERY) {
  Read read;
  const fixture::TempDirectory directory;
  fixture::writeFolder(folder, directory.path());
  Output out(read.report, read.diagnostics);
  const Descriptor ifoFile(::open(directory.file("VTS_01_0.IFO").c_str(), O_RDONLY | O_CLOEXEC));
  const auto vobFile = std::make_shared<const Descriptor>(
      ::open(directory.file("VTS_01_0.VOB").c_str(), O_RDONLY | O_CLOEXEC));
  const std::unique_ptr<ifo_t> ifo = ifoInit(out, FileLocation::from(ifoFile.get(), 0));
  if (!ifo) {
    ADD_FAILURE() << "no information file";
    return read;
  }
  const std::optional<ByteView> units = ifoSlot(*ifo, SLOT_MENU_PGCIT);
  const std::optional<ByteView> map = ifoSlot(*ifo, SLOT_MENU_VOBU_MAP);
  ByteView lu;
  ByteView pgc;
  if (!units || !map || ifoGetPGC(out, *units, static_cast<int>(unit) - 1, lu) != 0 ||
      ifoGetPGC(out, lu, static_cast<int>(chain) - 1, pgc) != 0) {
    ADD_FAILURE() << "no menu chain";
    return read;
  }
  MenuVob vob("VTS_01_0.VOB", FileLocation::from(vobFile->get(), 0), LoadSettings{}, vobFile);
  const std::vector<std::uint32_t> sorted = sortedVobuMap(*map);
  read.buttons = readChainButtons(
      out, pgc, &sorted, vob, allowance, [&](const MenuVobu& vobu) { read.vobus.push_back(vobu); },
      mode);
  EXPECT_EQ(read.buttons.vobusWithButtons, read.vobus.size());
  read.sectorsRead = vob.sectorsRead();
  read.allowance = allowance;
  return read;
}

TEST(MenuButtons, AStillMenuBringsItsButtonsWithItsFirstVobu) {
  const Read read = readMenuChain(fixture::authoredDiscFolder("pal_16x9"), 1, 1);
  EXPECT_EQ(read.diagnostics, "");
  EXPECT_TRUE(read.buttons.problems.empty());
  EXPECT_EQ(read.buttons.vobusListed, 1U);
  EXPECT_EQ(read.sectorsRead, 1U);
  ASSERT_EQ(read.vobus.size(), 1U);
  const MenuVobu& vobu = read.vobus[0];
  EXPECT_EQ(vobu.cell, 1U);
  EXPECT_EQ(vobu.sector, 0U);
  ASSERT_EQ(vobu.highlight.buttons.size(), 2U);
  EXPECT_EQ(decodeNavCommand(vobu.highlight.buttons[1].command).text, "JumpVTS_TT 2");
}

// menu_langs's first chain has one cell of two VOBUs (sectors 0 and 11); only the first
// brings buttons, the second keeps them. Each VOBU costs one sector read.
TEST(MenuButtons, OneSectorIsReadPerListedVobuAndOnlyNewButtonsAreKept) {
  const Read read = readMenuChain(fixture::authoredDiscFolder("menu_langs"), 2, 2);
  EXPECT_EQ(read.diagnostics, "");
  EXPECT_EQ(read.buttons.vobusListed, 2U);
  EXPECT_EQ(read.sectorsRead, 2U);
  ASSERT_EQ(read.vobus.size(), 1U);
  EXPECT_EQ(read.vobus[0].sector, 111U);
  EXPECT_EQ(decodeNavCommand(read.vobus[0].highlight.buttons[0].command).text,
            "GPRM15 = 1; LinkTailPGC");
}

// A chain without cells reads nothing.
TEST(MenuButtons, AChainWithoutCellsReadsNothing) {
  const Read read = readMenuChain(fixture::authoredDiscFolder("pal_16x9"), 1, 2);
  EXPECT_EQ(read.sectorsRead, 0U);
  EXPECT_TRUE(read.vobus.empty());
  EXPECT_TRUE(read.buttons.problems.empty());
}

struct HostileCase {
  fixture::HostileMenu kind;
  std::vector<std::string> problems;
  std::size_t vobusWithButtons;
  std::uint64_t sectorsRead;
};

TEST(MenuButtons, AHostileVobIsReadWithinItsCellsAndEachFaultIsAProblem) {
  using fixture::HostileMenu;
  const HostileCase cases[] = {
      {HostileMenu::PACK_WITHOUT_START_CODES,
       {"cell 1: the VOBU at sector 0 is not a navigation pack: no system header (00 00 01 bb) "
        "at 0x00e"},
       0,
       1},
      {HostileMenu::VOBU_MAP_PAST_THE_VOB,
       {"cell 1: its VOBUs from sector 1000000 on (1 of them) lie past the end of VTS_01_0.VOB"},
       1,
       2},
      {HostileMenu::VOB_CUT_SHORT,
       {"cell 1: the VOBU at sector 0 is not a navigation pack: 1000 bytes, not a whole sector "
        "of 2048"},
       0,
       1},
      // The highlight's own faults are the listing's to print with its buttons.
      {HostileMenu::BUTTON_COUNT_OVER_36, {}, 1, 1},
      {HostileMenu::NEIGHBOURS_PAST_THE_COUNT, {}, 1, 1},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const Read read = readMenuChain(fixture::hostileMenuDisc(c.kind), 1, 1);
    EXPECT_EQ(read.diagnostics, "");
    EXPECT_EQ(read.buttons.problems, c.problems);
    EXPECT_EQ(read.vobus.size(), c.vobusWithButtons);
    EXPECT_EQ(read.sectorsRead, c.sectorsRead);
  }
}

// 10^6 VOBUs in a 4 GB sparse VOB: read up to the ceiling, one warning, quickly.
TEST(MenuButtons, AMillionVobusAreReadUpToTheCeiling) {
  const auto start = std::chrono::steady_clock::now();
  const Read read =
      readMenuChain(fixture::hostileMenuDisc(fixture::HostileMenu::MILLION_VOBUS), 1, 1);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(read.buttons.vobusListed, 1000000U);
  EXPECT_EQ(read.sectorsRead, MENU_VOBU_CEILING);
  EXPECT_EQ(read.diagnostics,
            "ifo-report: warning: the menus' VOBU address maps list more than 16384 VOBUs; the "
            "buttons of the first 16384 are read\n");
  ASSERT_EQ(read.vobus.size(), 1U);
  EXPECT_EQ(read.buttons.problems,
            (std::vector<std::string>{"cell 1: 16383 VOBUs are not navigation packs, the first "
                                      "at sector 2: no pack header (00 00 01 ba) at 0x000"}));
  EXPECT_LT(took, std::chrono::seconds(5));
}

// The allowance is the disc's: a chain read after it ran out reads nothing more.
TEST(MenuButtons, TheCeilingHoldsAcrossChains) {
  const Read read =
      readMenuChain(fixture::authoredDiscFolder("menu_langs"), 1, 1, VobuAllowance{.left = 1});
  EXPECT_EQ(read.sectorsRead, 1U);
  EXPECT_EQ(read.vobus.size(), 1U);
  EXPECT_NE(read.diagnostics.find("list more than 16384 VOBUs"), std::string::npos);
}

// The trace reads a cell only up to its first buttons: it takes the same first VOBU with
// buttons of each cell and leaves the allowance as reading every VOBU does, stopping
// where that stops (the ceiling, the end of the VOB), with fewer sectors read.
TEST(MenuButtons, ReadingUntilTheButtonsLeavesTheAllowanceAsReadingEveryVobu) {
  struct Case {
    const char* name;
    fixture::DiscFolder folder;
    unsigned unit;
    unsigned chain;
    VobuAllowance allowance;
    std::uint64_t sectorsUntilButtons;
  };
  using fixture::HostileMenu;
  const Case cases[] = {
      {"a VOBU after the buttons", fixture::authoredDiscFolder("menu_langs"), 2, 2, {}, 1},
      {"the ceiling inside the cell", fixture::authoredDiscFolder("menu_langs"), 2, 2,
       VobuAllowance{.left = 1}, 1},
      {"a VOBU past the VOB's end",
       fixture::hostileMenuDisc(HostileMenu::VOBU_MAP_PAST_THE_VOB),
       1,
       1,
       {},
       1},
      {"a million VOBUs", fixture::hostileMenuDisc(HostileMenu::MILLION_VOBUS), 1, 1, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read every = readMenuChain(c.folder, c.unit, c.chain, c.allowance);
    const Read until =
        readMenuChain(c.folder, c.unit, c.chain, c.allowance, VobusRead::UNTIL_BUTTONS);
    ASSERT_FALSE(every.vobus.empty());
    ASSERT_EQ(until.vobus.size(), 1U);
    EXPECT_EQ(until.vobus[0].sector, every.vobus[0].sector);
    EXPECT_EQ(until.allowance.left, every.allowance.left);
    EXPECT_EQ(until.allowance.warned, every.allowance.warned);
    EXPECT_EQ(until.diagnostics, every.diagnostics);
    EXPECT_EQ(until.sectorsRead, c.sectorsUntilButtons);
    EXPECT_LE(until.sectorsRead, every.sectorsRead);
  }
}

}  // namespace
