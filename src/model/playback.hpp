// Playback from insertion, as a player runs it without video: a small machine over the
// disc's program chains, with 16 general and 24 system parameters, that runs pre, cell
// and post commands, follows every link, jump, call and resume, plays cells and presses
// the menus' buttons, one step at a time. It stops when a title plays that is at least
// half as long as the disc's longest plausible title ("the film"), and otherwise says
// why it stopped.
//
// The buttons of a menu cell come from a source given to the machine, so that the
// machine does not depend on how menu VOBs are read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decode/nav_command.hpp"
#include "io/byte_view.hpp"
#include "model/overview.hpp"
#include "model/play_step.hpp"
#include "source/disc.hpp"

enum class PlayStop : std::uint8_t {
  FILM,              // a title at least half as long as the longest plausible title
  ENDED,             // playback ends
  LOOP,              // a state seen before
  STEP_LIMIT,        // the steps ran out
  NOT_DECODED,       // a command not decoded
  NOWHERE,           // a command or a link that points nowhere
  MENU_WAITS,        // a menu that waits with no button to press
  MENU_VOB_MISSING,  // a menu whose buttons are not known
  NO_FIRST_PLAY,     // no video manager, or no first-play chain
  REGION,            // the disc does not play in the player's region
};

// A menu's buttons, as the highlight information of the cell's first navigation pack
// gives them.
struct MenuButton {
  unsigned number = 0;  // from 1
  bool autoAction = false;
  std::array<std::uint8_t, NAV_COMMAND_SIZE> command{};
};

struct MenuHighlight {
  std::vector<MenuButton> buttons;  // in their numbers' order
  unsigned forcedSelect = 0;        // 0: none
  unsigned forcedActivate = 0;      // 0: none
  std::uint32_t selectionEnd = 0;   // 90 kHz; 0 keeps the menu live
};

enum class ButtonsFound : std::uint8_t { BUTTONS, NONE, VOB_MISSING };

struct CellButtons {
  ButtonsFound found = ButtonsFound::VOB_MISSING;
  MenuHighlight highlight;
  std::string why;  // for VOB_MISSING: what could not be read
};

// A menu cell as the button source is asked for it: its chain and its VOBU sectors within
// the menu VOB.
struct MenuCell {
  PlayDomain domain = PlayDomain::MANAGER_MENU;
  unsigned titleSet = 0;  // 0 for the video manager's menus
  unsigned languageUnit = 0;
  unsigned chain = 0;
  unsigned cell = 0;
  std::uint32_t firstSector = 0;
  std::uint32_t lastSector = 0;
  ByteView pgc;  // the menu chain's bytes, for the length of the call
};

using ButtonSource = std::function<CellButtons(const MenuCell&)>;

// A source for a disc whose menu VOBs are not read: every menu cell's buttons unknown.
CellButtons ifoNoMenuButtons(const MenuCell& cell);

inline constexpr std::size_t PLAY_STEP_LIMIT = 100000;

struct PlayOptions {
  std::optional<unsigned> region{};       // 1 to 8; by default the first the disc allows
  std::optional<std::string> language{};  // two letters; the menu language is "en" without it
  std::size_t stepLimit = PLAY_STEP_LIMIT;
};

struct PlayTrace {
  std::string source;
  unsigned region = 1;
  bool regionFromDisc = true;  // the first region the disc allows, not --region
  std::string language = "en";
  std::vector<PlayStep> steps;
  PlayStop stop = PlayStop::ENDED;
  std::string stopText;  // why it stopped, in words
  // The film: its row among the overview's titles, and its length in 1/30000 s.
  std::optional<std::size_t> filmRow;
  std::optional<unsigned> filmTitle;  // its number on the disc, when it has one
  unsigned filmTitleSet = 0;
  unsigned filmTitleInSet = 0;
  std::uint64_t filmTicks = 0;
  std::uint64_t plausibleTicks = 0;  // the longest plausible title
  // The path to the film in short: "first play", "JumpSS the title menu", "button 1
  // pressed", "JumpTT 3".
  std::vector<std::string> path;
};

// Plays the disc from insertion. `overview` gives the titles' lengths.
PlayTrace ifoPlay(const Disc& disc, const DiscOverview& overview, const PlayOptions& options,
                  const ButtonSource& buttons);

// The main title from the trace: the title it stops at when it finds the film, its
// reasons saying so and whether the length evidence agrees; otherwise the choice by
// length stays, with the reason no path was found first. The trace's steps are kept as
// the main title's play path.
void ifoChooseByPlay(DiscOverview& overview, const PlayTrace& trace);

// The policy the trace applies, as its first line says it, naming the source as
// `source` spells it: printableName's spelling in text, the name itself in JSON.
std::string ifoPlayPolicy(const PlayTrace& trace, std::string_view source);
// A step's place in words: "first play, pre 1", "title 3 (title set 1, chain 1), cells 1-4".
std::string ifoPlayPlaceText(const PlayPlace& where);
// The stop's name as JSON gives it: "film", "ended", "loop", ...
const char* ifoPlayStopCode(PlayStop stop);

// The trace as text: the policy line, a line per step, the stop line.
void ifoPrintPlay(Output& out, const PlayTrace& trace);
