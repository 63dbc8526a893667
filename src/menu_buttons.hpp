// The buttons of a disc's menus: each menu cell's video object units, found through the
// menu VOBU address map between the cell's first and last VOBU sectors, and the
// navigation pack that begins each, read one sector at a time from the menu VOB where
// it lies on the disc.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_view.hpp"
#include "descriptor.hpp"
#include "file_location.hpp"
#include "misc.hpp"
#include "nav_pack.hpp"
#include "output.hpp"

// At most this many VOBUs of a disc's menus are read, one sector each; a menu VOBU map
// that lists more (a hostile one: 10^6 VOBUs over a 4 GiB VOB) is read up to it, with
// one warning. Real menus stay far below: half a second a VOBU, 16384 VOBUs are over two
// hours of menus.
inline constexpr std::size_t MENU_VOBU_CEILING = std::size_t{1} << 14;

// One menu VOB of the disc (VIDEO_TS.VOB, VTS_nn_0.VOB), read through the loader's read
// path a sector at a time.
class MenuVob {
 public:
  MenuVob(std::string name, FileLocation location, LoadSettings settings,
          std::shared_ptr<const Descriptor> owner = nullptr);

  const std::string& name() const { return name_; }
  // Sector `n` from the VOB's first byte: its bytes, fewer than a sector when the VOB
  // ends inside it, none past its end; nothing when it cannot be read (one warning,
  // with the disc's sector numbers too when the VOB lies in an image).
  std::optional<std::vector<std::uint8_t>> sector(Output& out, std::uint32_t n);
  // The sectors read so far.
  std::uint64_t sectorsRead() const { return sectorsRead_; }

 private:
  std::string name_;
  FileLocation location_;
  LoadSettings settings_;
  std::shared_ptr<const Descriptor> owner_;  // keeps a folder's file open
  std::uint64_t sectorsRead_ = 0;
};

// What the listing shows of one VOBU that brings buttons.
struct MenuVobu {
  unsigned cell = 0;  // from 1 within the chain
  std::uint32_t sector = 0;
  Highlight highlight{};
  HighlightProblems problems{};
};

// What reading a chain's cells found.
struct ChainButtons {
  std::vector<MenuVobu> vobus;        // those that bring buttons, in cell and sector order
  std::vector<std::string> problems;  // of the cells: sectors that are no navigation pack, ...
  std::size_t vobusListed = 0;        // VOBUs of the chain's cells that the map lists
};

// The VOBUs and their sectors that a disc's menus may still read.
struct VobuAllowance {
  std::size_t left = MENU_VOBU_CEILING;
  bool warned = false;
};

// The menu VOBU address map's entries in ascending order, so that a cell's VOBUs are
// found by search; a hostile map out of order is searched as well as a real one.
std::vector<std::uint32_t> sortedVobuMap(ByteView map);

// Reads the navigation packs of the cells of menu chain `pgc` (its cell playback table
// at 0xE8, a cell's first VOBU sector at entry offset 8 and its last at 16), one sector
// per VOBU that `map` lists within a cell's range, and keeps those that bring buttons.
ChainButtons readChainButtons(Output& out, ByteView pgc, const std::vector<std::uint32_t>& map,
                              MenuVob& vob, VobuAllowance& allowance);
