// One step of a playback trace: where it ran, what ran, what changed. Plain records, for
// the trace and for the main title that the trace leads to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class PlayDomain : std::uint8_t { FIRST_PLAY, MANAGER_MENU, TITLE_SET_MENU, TITLE };
enum class PlayList : std::uint8_t { NONE, PRE, CELL, POST, BUTTON };

// Where a step runs.
struct PlayPlace {
  PlayDomain domain = PlayDomain::FIRST_PLAY;
  unsigned titleSet = 0;             // title set domains
  unsigned languageUnit = 0;         // menus, from 1
  std::string language;              // menus: the unit's language as ifoLanguageText spells it
  unsigned chain = 0;                // from 1 within its table or unit; 0 for the first-play chain
  std::optional<unsigned> menuType;  // a menu chain that is the entry of a menu type
  std::optional<unsigned> title;     // the title domain: the disc's title, when listed
  std::optional<unsigned> chapter;
  std::optional<unsigned> cell;      // the cell, or the first of the cells played
  std::optional<unsigned> lastCell;  // the last of the cells played, when more than one
  PlayList list = PlayList::NONE;
  unsigned line = 0;  // in `list`, from 1; the button for BUTTON
};

struct PlayStep {
  PlayPlace where;
  std::string command;  // what ran: a command's text, a button press, the cells played
  std::string effect;   // what changed: "GPRM3 = 1, SPRM8 = button 2"; empty for nothing
};
