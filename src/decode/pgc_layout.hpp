// A program chain's own tables, as its fixed part locates them: the palette, the program
// map, the cell playback and cell position tables, and the navigation command table.
//
// A program chain is handed over as a view from its first byte to the end of the
// buffer that holds it; every table behind its offsets is read through that view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "io/byte_view.hpp"
#include "io/entry_list.hpp"
#include "io/output.hpp"

// The fixed part of a program chain, up to and including the cell position offset.
inline constexpr std::size_t PGC_FIXED_SIZE = 0xEC;
// The chain's playback time, 4 bytes of BCD and a frame-rate code (decode/playback_time).
inline constexpr std::size_t PGC_PLAYBACK_TIME_AT = 0x04;
inline constexpr std::size_t CELL_PLAYBACK_SIZE = 24;
inline constexpr std::size_t CELL_POSITION_SIZE = 4;
inline constexpr std::size_t PALETTE_COUNT = 16;
inline constexpr std::size_t PALETTE_ENTRY_SIZE = 4;

// The program chain of `view` when its fixed part lies inside; nothing, with one
// warning, when it does not.
std::optional<ByteView> ifoProgramChain(Output& out, ByteView view);

// The counts of its fixed part: programs at 0x02, cells at 0x03.
struct ChainCounts {
  unsigned programs = 0;
  unsigned cells = 0;
};
// Nothing when the fixed part does not fit.
std::optional<ChainCounts> ifoChainCounts(ByteView pgc);

// The chains a program chain links to (0: none), from its fixed part: the next at 0x9C,
// the previous at 0x9E, the one up at 0xA0; and its still time at 0xA2 (seconds, 255
// until the viewer acts). Nothing when the fixed part does not fit.
struct ChainLinks {
  unsigned next = 0;
  unsigned previous = 0;
  unsigned goUp = 0;
  std::uint8_t stillTime = 0;
};
std::optional<ChainLinks> ifoChainLinks(ByteView pgc);

// The locators store the view of their table, from its first byte to the end of the
// program chain's view, and return its entry count (0 for the palette). They return
// -1, storing the program chain's view, when its fixed part does not fit.
int ifoGetCLUT(ByteView pgc, ByteView& clut);
int ifoGetProgramMap(ByteView pgc, ByteView& programMap);
int ifoGetCellPlayback(ByteView pgc, ByteView& cellPlayback);
int ifoGetCellPosition(ByteView pgc, ByteView& cellPosition);

// A program chain's navigation command table: after its 8-byte header of three counts,
// the pre, post and cell commands, 8 bytes each, back to back.
struct CommandLists {
  EntryList pre;
  EntryList post;
  EntryList cell;
};
// Nothing when the chain has no command table, and nothing, with one warning, when the
// table's header does not fit.
std::optional<CommandLists> ifoCommandLists(Output& out, ByteView pgc);
