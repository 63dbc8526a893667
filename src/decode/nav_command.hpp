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

// An operand as the command gives it: a number held in the command, or a register.
struct NavOperand {
  enum class Kind : std::uint8_t { NUMBER, GPRM, SPRM };
  Kind kind = Kind::NUMBER;
  std::uint16_t value = 0;  // the number, or the register's number (GPRM 0-15, SPRM 0-23)
  friend bool operator==(const NavOperand&, const NavOperand&) = default;
};

// A comparison: operator 1 "&" (any bit in common), 2 "==", 3 "!=", 4 ">=", 5 ">", 6 "<=",
// 7 "<", unsigned.
struct NavCondition {
  unsigned compare = 0;
  NavOperand left;
  NavOperand right;
};

enum class NavSettingKind : std::uint8_t {
  ARITHMETIC,        // GPRM destination op= source: operation 1 Mov ... 11 Xor
  STREAMS,           // SetSTN: SPRM 1-3 from the streams given
  NAVIGATION_TIMER,  // SetNVTMR: SPRM 9 the seconds (source), SPRM 10 the chain
  GPRM_MODE,         // SetGPRMMD: GPRM destination = source, in counter or register mode
  KARAOKE_MODE,      // SetAMXMD: SPRM 11 = source
  HIGHLIGHT_BUTTON,  // SetHL_BTNN: SPRM 8 = source's bits 15-10 (the button times 1024)
  PARENTAL_LEVEL,    // SetTmpPML: SPRM 13 = source
};

struct NavSetting {
  NavSettingKind kind = NavSettingKind::ARITHMETIC;
  unsigned operation = 0;    // ARITHMETIC: 1 Mov, 2 Swp, ... 8 Rnd, ... 11 Xor
  unsigned destination = 0;  // ARITHMETIC and GPRM_MODE: the GPRM written
  NavOperand source;
  bool counter = false;     // GPRM_MODE: counter mode
  std::uint16_t chain = 0;  // NAVIGATION_TIMER: the chain the timer links to
  // STREAMS: audio, sub-picture and angle, each when the command gives it.
  std::array<std::optional<NavOperand>, 3> streams{};
};

// The link sub-instructions a LINK transfer carries as its number.
inline constexpr unsigned LINK_NO_LINK = 0;
inline constexpr unsigned LINK_TOP_C = 1;
inline constexpr unsigned LINK_NEXT_C = 2;
inline constexpr unsigned LINK_PREV_C = 3;
inline constexpr unsigned LINK_TOP_PG = 5;
inline constexpr unsigned LINK_NEXT_PG = 6;
inline constexpr unsigned LINK_PREV_PG = 7;
inline constexpr unsigned LINK_TOP_PGC = 9;
inline constexpr unsigned LINK_NEXT_PGC = 10;
inline constexpr unsigned LINK_PREV_PGC = 11;
inline constexpr unsigned LINK_GO_UP_PGC = 12;
inline constexpr unsigned LINK_TAIL_PGC = 13;
inline constexpr unsigned LINK_RESUME = 16;

enum class NavTransferKind : std::uint8_t {
  GOTO,  // number: the line
  BREAK,
  LINK,       // number: the link sub-instruction (0 LinkNoLink ... 16 RSM)
  LINK_PGCN,  // number: the chain
  LINK_PTTN,  // number: the chapter
  LINK_PGN,   // number: the program
  LINK_CN,    // number: the cell
  EXIT,
  JUMP_TT,       // number: the disc's title
  JUMP_VTS_TT,   // number: the title set's title
  JUMP_VTS_PTT,  // number: the title set's title, and its chapter
  JUMP_SS,
  CALL_SS,
};

// Where JumpSS and CallSS go (b5 bits 7-6).
enum class SystemSpace : std::uint8_t {
  FIRST_PLAY,
  MANAGER_MENU,        // by menu type
  TITLE_SET_MENU,      // by menu type: JumpSS of the title set and title it names, CallSS its own
  MANAGER_MENU_CHAIN,  // number: the video manager's menu chain
};

struct NavTransfer {
  NavTransferKind kind = NavTransferKind::GOTO;
  unsigned number = 0;
  unsigned chapter = 0;                         // JUMP_VTS_PTT
  unsigned button = 0;                          // the button a link highlights; 0 leaves it
  SystemSpace space = SystemSpace::FIRST_PLAY;  // JUMP_SS, CALL_SS
  unsigned menuType = 0;
  unsigned titleSet = 0;    // JumpSS to a title set's menu
  unsigned titleInSet = 0;  // JumpSS to a title set's menu: the title it plays from there
  unsigned resumeCell = 0;  // CallSS: the cell to resume at; 0 the cell playing
};

// What the condition guards: the whole command (types 0 to 3, 5), the link after a setting
// that runs first (type 4, whose condition reads the register just set), or the setting
// only, the link running in any case (type 6).
enum class NavGuard : std::uint8_t { ALL, LINK, SETTING };

// A command as it runs: the condition, then the setting, then the transfer, each when the
// command has one. Only the operands the command uses are given.
struct NavOperation {
  std::optional<NavCondition> condition;
  NavGuard guards = NavGuard::ALL;
  std::optional<NavSetting> setting;
  std::optional<NavTransfer> transfer;
};

// The part of a command the decoding stops at.
enum class NavUndecoded : std::uint8_t {
  NONE,
  COMMAND,    // the whole command: "not decoded"
  CONDITION,  // "; its condition not decoded"
  LINK,       // "; its link not decoded"
  REST,       // bytes the form keeps zero are not: "; the rest not decoded"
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
  // The command as it runs; complete only when fullyDecoded.
  NavOperation operation;
  NavUndecoded undecoded = NavUndecoded::COMMAND;
  // What the bytes themselves get wrong (a register operand byte that names no
  // register), whatever the disc around them.
  std::vector<std::string> problems;
};

NavCommand decodeNavCommand(std::span<const std::uint8_t, NAV_COMMAND_SIZE> bytes);

// "root", "title", ...; nothing for a code that names no menu type.
std::optional<std::string_view> menuTypeWord(unsigned code);
// "root menu"; a type without a word keeps its number: "menu of type 9".
std::string menuName(unsigned code);
