// The disc's map: every menu, button and title a path from first play reaches. The
// machine of --play explores each choice a viewer has (each button of each menu cell,
// the timeout of a still or selection time that runs out, the end of each title and its
// post commands), in every menu language unit the disc holds, from one region; a state
// is the machine's place with its registers, and states seen before are not explored
// again. Plain records, for the printers and the main title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/disc_files.hpp"
#include "model/main_title.hpp"
#include "model/overview.hpp"
#include "model/play_step.hpp"
#include "model/playback.hpp"
#include "model/title_overview.hpp"

// The most states an exploration takes, over all its languages.
inline constexpr std::size_t MAP_STATE_LIMIT = 200000;

// A place of the map: first play, a menu cell where the viewer chooses, or a title.
struct MapNode {
  enum class Kind : std::uint8_t { FIRST_PLAY, MENU, TITLE };
  Kind kind = Kind::FIRST_PLAY;
  std::size_t index = 0;  // the menu's index in DiscMap::menus, the title's row
  friend bool operator==(const MapNode&, const MapNode&) = default;
};

// Where a choice leads: the first menu or title it reaches, or why it reaches none.
struct MapTarget {
  enum class Kind : std::uint8_t {
    NODE,         // a menu or title
    ENDS,         // playback ends
    NOWHERE,      // a command or link points nowhere
    NOT_DECODED,  // a command that is not decoded
    WAITS,        // a menu with no button that waits for ever
    UNKNOWN,      // a menu whose buttons are unknown
    LOOPS,        // it runs round without reaching a menu or title
    CUT,          // the bound stopped it first
  };
  Kind kind = Kind::ENDS;
  MapNode node{};
  std::string why{};  // for the kinds but NODE: the trace's words
};

struct MapChoice {
  unsigned button = 0;  // 0: the timeout
  MapTarget target{};
};

// A menu cell where the viewer chooses, or one whose buttons are unknown.
struct MapMenu {
  PlayPlace where{};  // as --play names it, with its cell
  bool buttonsKnown = true;
  std::string unknownWhy{};  // when not: what could not be read
  std::size_t buttons = 0;
  std::vector<MapChoice> choices{};  // each button in order, then the timeout
};

struct MapTitle {
  bool reachable = false;
  // The shortest path that reaches it, in --play's notation: "first play", "JumpSS the
  // video manager's title menu", "button 2 pressed", "JumpTT 3".
  std::vector<std::string> path;
  std::size_t buttonsLeadingHere = 0;  // distinct menu buttons whose press reaches it first
};

struct MapEdge {
  enum class By : std::uint8_t { COMMAND, BUTTON, TIMEOUT, END };
  MapNode from;
  MapNode to;
  By by = By::COMMAND;
  unsigned button = 0;  // for BUTTON
  friend bool operator==(const MapEdge&, const MapEdge&) = default;
};

struct DiscMap {
  std::string source;
  unsigned region = 1;
  bool regionFromDisc = true;
  std::vector<std::string> languages;  // the menu languages explored, the default first
  std::vector<MapTitle> titles;        // by the overview's rows
  std::vector<MapMenu> menus;          // in the order first reached
  std::vector<MapEdge> edges;          // each once, in the order found
  std::size_t states = 0;              // explored
  // The bound stopped the exploration, and where it stood.
  bool cut = false;
  PlayPlace cutAt;
  // Why nothing plays at all (no first play, a region refused); empty otherwise.
  std::string refused;
  // Every menu cell reached had its buttons read: only then is a title no path reaches
  // known to be one.
  bool buttonsKnown() const;
};

struct MapOptions {
  std::optional<unsigned> region{};
  std::optional<std::string> language{};  // only this menu language; every one by default
  std::size_t stateLimit = MAP_STATE_LIMIT;
};

// Explores the disc from insertion.
DiscMap ifoExploreMap(DiscFiles& files, const DiscOverview& overview, const MapOptions& options,
                      const ButtonSource& buttons);
DiscMap ifoExploreMap(const Disc& disc, const DiscOverview& overview, const MapOptions& options,
                      const ButtonSource& buttons);

// Each title's reach, by row, for the main title: NONE only when the map was not cut and
// every menu's buttons are known.
std::vector<TitleReach> ifoTitleReach(const DiscMap& map);

// The same from the trace of the viewer who presses Enter, when it settles the map alone:
// it met no menu waiting for the viewer and the disc has one menu language, so the map
// would explore that one path. Nothing when the map must be made.
std::optional<std::vector<TitleReach>> ifoTitleReachOfTrace(const DiscOverview& overview,
                                                            const PlayTrace& trace);

// Flags each title no path reaches, when the map knows it: "no path reaches it".
void ifoFlagUnreached(std::vector<TitleOverview>& titles, const std::vector<TitleReach>& reach);

inline constexpr const char* FLAG_UNREACHED = "no path reaches it";
