// The navigation commands of a whole disc: every program chain in disc order, each
// command decoded and its targets checked against the disc. The text and JSON printers
// (command_listing_print, command_listing_json) only format what this model hands them.
//
// Two passes over the disc's files, each file loaded once for both: the first gathers what
// the checks need of other files (the disc's titles, each title set's titles, chapters
// and menu types) and decodes each part-of-title table for the headings too, the second
// decodes each chain and each of its commands into plain records and hands them on as it
// goes, so that memory holds one command at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/nav_command.hpp"
#include "decode/nav_pack.hpp"
#include "io/output.hpp"
#include "model/disc_files.hpp"
#include "source/disc.hpp"

enum class ChainDomain : std::uint8_t { FIRST_PLAY, MANAGER_MENU, TITLE_SET_MENU, TITLE_SET_TITLE };
enum class CommandList : std::uint8_t { PRE, POST, CELL };

struct ListedCommand {
  CommandList list = CommandList::PRE;
  unsigned line = 0;  // counted from 1 within its list
  std::array<std::uint8_t, NAV_COMMAND_SIZE> bytes{};
  NavCommand decoded;
  std::vector<std::string> problems;
  std::vector<unsigned> cells;  // a cell command: the cells that run it, ascending
};

// One button of a menu VOBU, its command decoded and checked.
struct ListedButton {
  Button button;
  NavCommand decoded;
  std::vector<std::string> problems;  // of its neighbours, rectangle and command
};

// The highlight of a menu VOBU that brings buttons, with its buttons.
struct ListedHighlight {
  unsigned cell = 0;  // from 1 within the chain
  std::uint32_t vobuSector = 0;
  Highlight highlight;  // its buttons are in `buttons`
  std::vector<std::string> problems;
  std::vector<ListedButton> buttons;
};

// A title whose part-of-title entries name the chain, and which of its chapters do.
struct ChainTitle {
  unsigned title = 0;                 // within the title set, from 1
  std::optional<unsigned> discTitle;  // its number on the disc, when the disc lists it
  bool discTitleUnknown = false;      // the video manager, which lists them, cannot be read
  std::vector<unsigned> chapters;     // ascending, from 1
};

struct ListedChain {
  ChainDomain domain = ChainDomain::FIRST_PLAY;
  std::optional<unsigned> titleSet;       // title set domains only
  std::optional<unsigned> languageUnit;   // menus only, from 1
  std::optional<std::string> language;    // menus only: "en", or the code in hex
  unsigned pgc = 1;                       // from 1 within its table or language unit
  std::optional<unsigned> entryMenuType;  // menus: the type this chain is the entry of
  std::vector<ChainTitle> titles;         // title chains: what reaches it
  std::vector<ListedCommand> commands;
};

// What the checks need of files other than the one being listed.
struct TitleSetFacts {
  bool present = false;                 // its information file loaded as a title set
  std::vector<std::uint32_t> chapters;  // chapters of each title, from its part-of-title table
  // The program chain of each chapter, title after title, as far as the listing's headings
  // walk them (131,072 in all): the part-of-title table is decoded once, for the checks
  // and the headings both.
  std::vector<std::uint16_t> chapterChains;
  // What decoding that table said (whole lines), said where the title chains are listed;
  // when it said more than is worth keeping (a hostile table's line per title), nothing
  // is kept and the second pass decodes the table again to say it.
  std::string chapterLines{};
  bool chapterLinesDropped = false;
  std::uint16_t menuTypes = 0;  // bit t set when a language unit has the entry of type t
  bool menuTypesKnown = false;  // false when the menu tables were too large to walk
  // When its file is on the disc but cannot be read: the view's words for why.
  std::string unreadable{};
};

struct DiscTitle {
  unsigned titleSet = 0;
  unsigned titleInSet = 0;
};

struct DiscFacts {
  bool managerPresent = false;
  // When VIDEO_TS.IFO is on the disc but cannot be read: the view's words for why.
  std::string managerUnreadable{};
  std::vector<DiscTitle> titles;  // the video manager's title search table, in order
  std::uint16_t managerMenuTypes = 0;
  bool managerMenuTypesKnown = false;
  std::array<TitleSetFacts, LAST_TITLE_SET + 1> titleSets{};  // indexed by title set number
};

struct ListingSummary {
  std::size_t commands = 0;
  std::size_t chains = 0;
  std::size_t buttons = 0;
  std::size_t problems = 0;
  // PRINTED after a listing, findings or not; FAILED when no information file of the
  // disc loaded as what its name says it is.
  ViewOutcome outcome = ViewOutcome::PRINTED;
};

// The first pass: reads each file of the disc, quietly (the second pass says what their
// loads said).
DiscFacts gatherDiscFacts(DiscFiles& files);

// The word of a command list: "pre", "post" or "cell".
std::string_view ifoCommandListName(CommandList list);

// Where the second pass hands what it reads, in disc order: each chain's heading, each
// of its commands as it is read, then the chain's end.
class ListingSink {
 public:
  ListingSink() = default;
  ListingSink(const ListingSink&) = delete;
  ListingSink& operator=(const ListingSink&) = delete;
  virtual ~ListingSink() = default;
  virtual void chain(const ListedChain& chain) = 0;
  virtual void command(const ListedCommand& command) = 0;
  // A menu chain's buttons, after its commands: each VOBU that brings buttons, then the
  // problems of the chain's menu as a whole (sectors that are no navigation pack, a
  // chain that selects buttons its VOBUs do not have).
  virtual void highlight(const ListedHighlight& highlight) = 0;
  virtual void menuProblems(const std::vector<std::string>& problems) = 0;
  virtual void chainEnd() = 0;
  // A line about the disc's menus, before the chains it concerns: "VTS_01_0.VOB is not
  // on the disc: the buttons of title set 1's menus are not read".
  virtual void note(std::string_view note) = 0;
};

// Both passes: every chain of the disc, with its commands decoded and checked, handed to
// `sink`; the walk ends early when `out` stops. Warnings go to `out`.
ListingSummary ifoWalkCommands(Output& out, const Disc& disc, ListingSink& sink);
