// The buttons of a disc's menus: each menu cell's video object units, found through the
// menu VOBU address map between the cell's first and last VOBU sectors, and the
// navigation pack that begins each, read one sector at a time from the menu VOB where
// it lies on the disc.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decode/nav_pack.hpp"
#include "io/byte_view.hpp"
#include "io/output.hpp"
#include "source/menu_vob.hpp"

// At most this many VOBUs of a disc's menus are read, one sector each; a menu VOBU map
// that lists more (a hostile one: 10^6 VOBUs over a 4 GiB VOB) is read up to it, with
// one warning. Real menus stay far below: half a second a VOBU, 16384 VOBUs are over two
// hours of menus.
inline constexpr std::size_t MENU_VOBU_CEILING = std::size_t{1} << 14;

// What the listing of one VOBU's buttons may write at most, text or JSON: its line, 36
// buttons and their problems. The output budget grows by it for each VOBU whose buttons
// are listed, so that the budget counts the VOB sectors read that the listing shows; the
// sectors that show nothing (no navigation pack, no new buttons) add nothing, so that a
// hostile disc does not buy itself output by pointing at them.
inline constexpr std::uint64_t BUDGET_PER_LISTED_VOBU = std::uint64_t{64} << 10;

// What the listing shows of one VOBU that brings buttons.
struct MenuVobu {
  unsigned cell = 0;  // from 1 within the chain
  std::uint32_t sector = 0;
  Highlight highlight{};
  HighlightProblems problems{};
};

// What reading a chain's cells found, besides the VOBUs that bring buttons.
struct ChainButtons {
  std::vector<std::string> problems;  // of the cells: sectors that are no navigation pack, ...
  std::size_t vobusListed = 0;        // VOBUs of the chain's cells that the map lists
  std::size_t vobusWithButtons = 0;
  std::size_t vobusUnreadable = 0;  // warned, not read
};

// The VOBUs and their sectors that a disc's menus may still read.
struct VobuAllowance {
  std::size_t left = MENU_VOBU_CEILING;
  bool warned = false;
};

// The menu VOBU address map's entries in ascending order, so that a cell's VOBUs are
// found by search; a hostile map out of order is searched as well as a real one.
std::vector<std::uint32_t> sortedVobuMap(ByteView map);

// Which VOBUs of a cell are read: every one, or those up to the first that brings
// buttons, for a reader that wants no more of a cell (the trace). The VOBUs left unread
// count against the allowance as if read, up to the end of the VOB, so that what the
// allowance leaves to the disc's other menus is the same either way.
enum class VobusRead : std::uint8_t { EVERY, UNTIL_BUTTONS };

// Reads the navigation packs of the cells of menu chain `pgc` (its cell playback table
// at 0xE8, a cell's first VOBU sector at entry offset 8 and its last at 16), one sector
// per VOBU that `map` lists within a cell's range (without a map, the cell's first and
// last VOBU), and hands each that brings buttons to `take` as it is read, so that memory
// holds one VOBU's buttons at a time.
ChainButtons readChainButtons(Output& out, ByteView pgc, const std::vector<std::uint32_t>* map,
                              MenuVob& vob, VobuAllowance& allowance,
                              const std::function<void(const MenuVobu&)>& take,
                              VobusRead read = VobusRead::EVERY);
