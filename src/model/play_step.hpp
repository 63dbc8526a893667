// A playback trace: its steps (where each ran, what ran, what changed) and why it
// stopped. Plain records, for the machine, the main title that the trace leads to, and
// the printers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

enum class PlayStop : std::uint8_t {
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

// What the viewer does at a menu: presses Enter on the highlighted button at once, or
// waits, letting stills and selection times run out.
enum class PlayViewer : std::uint8_t { ENTER, WAIT };

struct PlayTrace {
  std::string source;
  PlayViewer viewer = PlayViewer::ENTER;
  unsigned region = 1;
  bool regionFromDisc = true;  // the first region the disc allows, not --region
  std::string language = "en";
  std::vector<PlayStep> steps;
  PlayStop stop = PlayStop::ENDED;
  std::string stopText;  // why it stopped, in words
  // The path came to rest: playback ended, returned to a state seen before or waits at a
  // menu. False when it was cut: buttons unknown, a command not decoded or pointing
  // nowhere, the step limit, no first play, a region refused.
  bool settled = false;
  // The viewer pressed Enter at some menu: a viewer who waits may take another path.
  bool viewerChose = false;
  // Some menu cell waited for the viewer with its buttons: the path made a choice.
  bool metChoice = false;
  // The rows of the titles whose cells began, in the order they first did.
  std::vector<std::size_t> titlesStarted;
  // The rows of the titles the path played in full (all their cells from the first, to
  // their post commands), in the order they first ended.
  std::vector<std::size_t> playedInFull;
  // The film: the longest plausible title the path played in full (of an unsettled path,
  // only one at least half the longest plausible title); its row among the overview's
  // titles, and its length in 1/30000 s.
  std::optional<std::size_t> filmRow;
  std::optional<unsigned> filmTitle;  // its number on the disc, when it has one
  unsigned filmTitleSet = 0;
  unsigned filmTitleInSet = 0;
  std::uint64_t filmTicks = 0;
  std::uint64_t plausibleTicks = 0;  // the longest plausible title
  // The step where the film's cells began, when it was kept.
  std::optional<std::size_t> filmStep;
  // The path to the film in short: "first play", "JumpSS the title menu", "button 1
  // pressed", "JumpTT 3".
  std::vector<std::string> path;
};
