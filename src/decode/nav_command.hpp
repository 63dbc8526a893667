// One 8-byte navigation command, decoded into its operation, its text and the numbers
// it points at. Pure: it reads only the eight bytes it is given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t NAV_COMMAND_SIZE = 8;

// What a command's numbers count within, so that a check knows what to count them
// against.
enum class CommandReach : std::uint8_t {
  NONE,                // no number that points anywhere
  SAME_LIST,           // Goto, SetTmpPML: a line of the same list
  SAME_DOMAIN,         // links: a chain, program, cell or chapter of the chain's domain
  DISC_TITLE,          // JumpTT: a title of the disc
  TITLE_SET_TITLE,     // JumpVTS_TT, JumpVTS_PTT: a title (and chapter) of this title set
  FIRST_PLAY,          // JumpSS, CallSS to the first-play chain
  MANAGER_MENU,        // JumpSS, CallSS to a video manager menu, by menu type
  TITLE_SET_MENU,      // JumpSS to a menu of the title set it names, by menu type
  OWN_TITLE_SET_MENU,  // CallSS to a menu of this title set, by menu type
  MANAGER_MENU_CHAIN,  // JumpSS, CallSS to a video manager menu chain by number
  HIGHLIGHTED_BUTTON,  // SetHL_BTNN with its button given
};

// A link that runs after a setting in the same command (types 2 to 6): checked as any
// link of the chain's domain is.
struct CommandLink {
  std::string_view op;  // "LinkPGCN", "LinkTailPGC", ...
  std::optional<unsigned> chain;
  std::optional<unsigned> program;
  std::optional<unsigned> cell;
  std::optional<unsigned> chapter;
  std::optional<unsigned> button;  // the button it highlights; 0 is not kept
};

struct NavCommand {
  // The operation's name, "unknown" for a form not decoded. A command that sets and links
  // is named for its setting; one of types 4 to 6 without a setting for its link.
  std::string_view op = "unknown";
  std::string text;  // the decoded text, "not decoded" for what is not
  // False when any part of the text says "not decoded", or an operand names no register.
  bool fullyDecoded = false;
  CommandReach reach = CommandReach::NONE;
  // The numbers the command points at; only those it names are set.
  std::optional<unsigned> line;
  std::optional<unsigned> chain;
  std::optional<unsigned> program;
  std::optional<unsigned> cell;  // for CallSS, the cell to resume at
  std::optional<unsigned> chapter;
  std::optional<unsigned> title;
  std::optional<unsigned> titleSet;
  std::optional<unsigned> menuType;
  std::optional<unsigned> button;
  std::optional<CommandLink> link;  // a link after the command's setting
  // What the bytes themselves get wrong (a register operand byte that names no
  // register), whatever the disc around them.
  std::vector<std::string> problems;
};

NavCommand decodeNavCommand(std::span<const std::uint8_t, NAV_COMMAND_SIZE> bytes);

// "root", "title", ...; nothing for a code that names no menu type.
std::optional<std::string_view> menuTypeWord(unsigned code);
// "root menu"; a type without a word keeps its number: "menu of type 9".
std::string menuName(unsigned code);
