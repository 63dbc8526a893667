// Discs of the shapes the views are timed on, built from the test fixtures: a disc of
// the largest realistic shape (99 title sets, chains of 255 cells with 20 pre commands,
// menus of 8,192 VOBUs with buttons), a stress disc of 9,801 titles, and a disc whose
// first-play chain counts a register up for ever.
#pragma once

#include <string>

#include "fixture/menu_vobs.hpp"

namespace bench {

struct RealisticShape {
  unsigned titleSets = 99;
  unsigned titlesPerSet = 1;
  unsigned chaptersPerTitle = 15;
  unsigned cellsPerChapter = 17;  // 255 cells a chain
  unsigned preCommands = 20;
  // VOBUs of the video manager's title menu and of title set 1's root menu: together
  // the most the listing reads of a disc's menus.
  unsigned menuVobus = 8192;
  // Each title set's title cell address table and VOBU map, which every real disc holds.
  bool titleSetTables = true;
};

// The stress shape: 99 title sets of 99 titles, without the title sets' cell address
// tables and VOBU maps (which only --all reads).
RealisticShape stressShape();

// The disc's files by name (VIDEO_TS.IFO, VIDEO_TS.BUP, VIDEO_TS.VOB, VTS_01_0.IFO, ...).
fixture::DiscFolder realisticDisc(const RealisticShape& shape = {});

// A video manager whose first-play chain is GPRM0 += 1; if (GPRM0 != 0) Goto 1, and one
// title set of one title: the trace runs to its step limit, every state new.
fixture::DiscFolder registerLoopDisc();

// The same with GPRM0 += 1; Goto 1: a counter no command tests, which the trace sees
// come back to its first state.
fixture::DiscFolder counterLoopDisc();

}  // namespace bench
