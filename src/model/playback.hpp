// Playback from insertion, as a player runs it without video: a small machine over the
// disc's program chains, with 16 general and 24 system parameters, that runs pre, cell
// and post commands, follows every link, jump, call and resume, plays cells and presses
// the menus' buttons, one step at a time, along the path of one viewer, until playback
// ends or returns to a state seen before, and says why it stopped. The film is the
// longest plausible title that path played in full.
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
#include "model/disc_files.hpp"
#include "model/overview.hpp"
#include "model/play_step.hpp"
#include "source/disc.hpp"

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

inline constexpr std::size_t PLAY_STEP_LIMIT = 100000;

// Which steps a trace keeps: every one, formatted (--play), or only those that decide the
// film (the first-play command, each menu and button pressed, each transfer, each title's
// first cells), for the main title's play path; the others are run and not formatted.
// NONE keeps no step at all: the map's exploration.
enum class PlaySteps : std::uint8_t { ALL, DECIDING, NONE };

struct PlayOptions {
  std::optional<unsigned> region{};       // 1 to 8; by default the first the disc allows
  std::optional<std::string> language{};  // two letters; the menu language is "en" without it
  std::size_t stepLimit = PLAY_STEP_LIMIT;
  PlayViewer viewer = PlayViewer::ENTER;
  PlaySteps steps = PlaySteps::ALL;
};

// Plays the disc from insertion, reading the run's copy of its files. `overview` gives
// the titles' lengths.
PlayTrace ifoPlay(DiscFiles& files, const DiscOverview& overview, const PlayOptions& options,
                  const ButtonSource& buttons);
// The same over a copy of its own.
PlayTrace ifoPlay(const Disc& disc, const DiscOverview& overview, const PlayOptions& options,
                  const ButtonSource& buttons);
