// The navigation pack that begins each video object unit of a menu VOB: its start codes,
// and the highlight information of its presentation control packet (the buttons, their
// rectangles, neighbours and commands). Pure: it reads only the sector it is given,
// through a bounded view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode/nav_command.hpp"
#include "io/byte_view.hpp"

inline constexpr std::size_t NAV_PACK_SIZE = 2048;
inline constexpr std::size_t BUTTON_ENTRY_SIZE = 18;
inline constexpr unsigned MAX_HIGHLIGHT_BUTTONS = 36;
// The picture a rectangle lies in, at most: PAL's 720 x 576.
inline constexpr unsigned PICTURE_WIDTH = 720;
inline constexpr unsigned PICTURE_HEIGHT = 576;

// Where the parts of a navigation pack stand within its sector.
inline constexpr std::size_t PACK_HEADER_AT = 0x000;
inline constexpr std::size_t SYSTEM_HEADER_AT = 0x00E;
inline constexpr std::size_t PCI_PACKET_AT = 0x026;
inline constexpr std::size_t PCI_DATA_AT = 0x02D;  // PCI offset 0
inline constexpr std::size_t DSI_PACKET_AT = 0x400;
inline constexpr std::uint16_t PCI_PACKET_LENGTH = 0x03D4;
inline constexpr std::uint16_t DSI_PACKET_LENGTH = 0x03FA;

// Offsets of the highlight information within the PCI data.
inline constexpr std::size_t HIGHLIGHT_STATUS_AT = 0x60;
inline constexpr std::size_t BUTTON_TABLE_AT = 0x8E;

enum class HighlightStatus : std::uint8_t {
  NONE = 0,          // no highlight
  NEW = 1,           // new buttons
  AS_BEFORE = 2,     // as in the previous VOBU
  NEW_COMMANDS = 3,  // as before, but the commands are this VOBU's
};

struct Button {
  unsigned number = 0;     // from 1 within its group
  unsigned group = 1;      // from 1
  unsigned colourSet = 0;  // 1 to 3, 0 none
  unsigned xStart = 0;
  unsigned xEnd = 0;
  unsigned yStart = 0;
  unsigned yEnd = 0;
  // Bits 1-0 of the auto-action field as found: 1 the button is activated as soon as it
  // is selected (sources disagree; this is the authoring manuals' meaning).
  unsigned autoAction = 0;
  unsigned up = 0;  // neighbours, 0 none
  unsigned down = 0;
  unsigned left = 0;
  unsigned right = 0;
  std::array<std::uint8_t, NAV_COMMAND_SIZE> command{};
};

struct Highlight {
  std::uint32_t packSector = 0;  // the pack's logical sector, as the PCI records it
  unsigned status = 0;           // bits 1-0 of the status word
  std::uint32_t startTime = 0;   // 90 kHz
  std::uint32_t endTime = 0;
  std::uint32_t selectionEndTime = 0;
  std::uint16_t buttonMode = 0;  // raw: groups at bits 13-12, display types below
  unsigned groups = 0;           // bits 13-12 of the mode
  unsigned buttonOffset = 0;
  unsigned buttonCount = 0;  // as recorded: one group's buttons
  unsigned numericButtons = 0;
  unsigned forcedSelect = 0;
  unsigned forcedActivate = 0;
  std::array<std::uint8_t, 24> colours{};
  std::vector<Button> buttons;  // each group's, in table order, as many as the table holds
};

struct NavPackReading {
  std::optional<Highlight> highlight;  // set when the sector is a navigation pack
  std::string fault;                   // why it is not: "no PCI packet at 0x026", ...
};

// Which buttons of a highlight are read: all, or only those of one that brings buttons
// (bringsButtons), which is all a reader of every VOBU of a menu looks at.
enum class ButtonsRead : std::uint8_t { ALWAYS, WHEN_BROUGHT };

// Reads one sector as a navigation pack: its start codes first; a sector that does not
// show them is not decoded. With WHEN_BROUGHT, a highlight that brings no buttons holds
// its pack's sector and its status alone.
NavPackReading readNavPack(ByteView sector, ButtonsRead buttons = ButtonsRead::ALWAYS);

// True when the VOBU brings buttons of its own (status 1, or 3 for new commands).
bool bringsButtons(const Highlight& highlight);

// What a highlight gets wrong by itself, without the disc around it: a button count
// over what its groups hold, a group count outside 1 to 3, a forced button past the
// count, and per button (in `buttonProblems`, one list per entry of `buttons`) a
// neighbour past the count or a rectangle reversed or outside the picture.
struct HighlightProblems {
  std::vector<std::string> highlight;
  std::vector<std::vector<std::string>> buttons;
};
HighlightProblems checkHighlight(const Highlight& highlight);
