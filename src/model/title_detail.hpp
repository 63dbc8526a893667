// What a title's program chains say beyond their lengths: the user operations they
// prohibit, their stream control words, and every cell with its place in the video
// objects; the disc's own facts in the video manager's header. Reading only: the views
// format what these return. The cell address table that places the cells is
// decode/cell_address's, included here for the modules that read both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode/cell_address.hpp"  // the title set's cell address table
#include "io/byte_view.hpp"
#include "io/entry_list.hpp"

// ---------------------------------------------------------------- user operations

// A program chain's prohibited user operations: the 32-bit word at 0x08, bit n set when
// operation n is prohibited. The title search entry's byte 0 prohibits operations 0
// and 1 in its bits 0 and 1.
inline constexpr std::size_t CHAIN_USER_OPERATIONS_AT = 0x08;
inline constexpr unsigned USER_OPERATION_COUNT = 25;
inline constexpr unsigned NEXT_CHAPTER_OPERATION = 7;

// "time play", "chapter play", "title play", "stop", "go up", "time or chapter search",
// "previous chapter", "next chapter", "fast forward", "rewind", "title menu call", "root
// menu call", "sub-picture menu call", "audio menu call", "angle menu call", "chapter
// menu call", "resume", "button select", "still off", "pause", "audio change",
// "sub-picture change", "angle change", "karaoke mode change", "video mode change";
// null for the reserved bits 25 to 31.
const char* ifoUserOperationName(unsigned bit);

// The names of the operations whose bits are set, in bit order; a reserved bit set is
// named "reserved bit N".
std::vector<std::string> ifoUserOperationNames(std::uint32_t prohibited);

// The operations a title search entry prohibits: bits 1-0 of its byte 0 as operations
// 1 and 0.
std::uint32_t ifoTitleSearchProhibited(std::uint8_t titleType);

// ---------------------------------------------------------------- cells

// A cell playback entry, 24 bytes: byte 0 bits 7-6 the block mode, bits 5-4 the block
// type, bit 3 seamless play, bit 2 interleaved, bit 1 a discontinuity of the system
// time clock, bit 0 seamless angle change; byte 1 bit 6 a still after each VOBU, bit 5
// restricted; byte 2 the still time; byte 3 the cell command; the time at 0x04; the
// first sector at 0x08, the first interleaved unit's end at 0x0C, the last VOBU's start
// at 0x10, the last sector at 0x14.
struct CellPlayback {
  unsigned blockMode = 0;  // 0 none, 1 first of a block, 2 inside, 3 last
  unsigned blockType = 0;  // 1: an angle block
  bool seamless = false;
  bool interleaved = false;
  bool stcDiscontinuity = false;
  bool seamlessAngle = false;
  bool vobuStill = false;
  bool restricted = false;
  std::uint8_t stillTime = 0;  // seconds; 0 none, 255 infinite
  std::uint8_t command = 0;    // 0 none
  std::uint32_t firstSector = 0;
  std::uint32_t firstInterleavedEnd = 0;
  std::uint32_t lastVobuStart = 0;
  std::uint32_t lastSector = 0;
};
CellPlayback ifoCellPlayback(ByteView entry);
// Where the entry's playback time lies, for ifoPlaybackTime.
inline constexpr std::size_t CELL_TIME_AT = 0x04;

inline constexpr std::uint8_t STILL_INFINITE = 0xFF;

// A cell position entry, 4 bytes: the VOB id at 0x00, the cell id at 0x03.
struct CellPosition {
  unsigned vobId = 0;
  unsigned cellId = 0;
};
CellPosition ifoCellPosition(ByteView entry);

// The block mode and type as a word: "angle block first", "angle block", "angle block
// last"; null for a cell in no block. A block of another type is "block first" etc.
const char* ifoBlockName(const CellPlayback& cell);

// ---------------------------------------------------------------- the disc

// The video manager's header: the category at 0x22 (its byte 0x23 the mask of the
// regions the disc may not play in), the provider id at 0x40, 32 bytes. A title set's
// category at 0x22 (1: karaoke).
struct ManagerFacts {
  std::uint32_t category = 0;
  std::vector<unsigned> regions;  // allowed, 1 to 8, ascending
  std::string providerId;         // trailing NULs and blanks cut; other bytes as \xHH
};
ManagerFacts ifoManagerFacts(ByteView header);
// The byte offset of the first-play program chain in the video manager's header, at
// 0x84; 0 when the disc has none.
std::uint32_t ifoFirstPlayOffset(ByteView header);
std::uint32_t ifoTitleSetCategory(ByteView header);
