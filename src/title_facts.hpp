// One title in full, as its program chains and its title set hold it: which streams it
// enables and where they are in the video objects, its cells in play order with their
// sectors, its chapters' cells and angles, and the user operations it prohibits. Read
// once per title of a title set, beside the overview's lengths; the views format it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_view.hpp"
#include "playback_time.hpp"
#include "stream_attributes.hpp"

// An enabled audio stream of the title set (its index in the set's attributes) and its
// stream number and id in the video objects.
struct TitleAudioStream {
  std::size_t stream = 0;
  unsigned number = 0;
  std::optional<unsigned> streamId;
};

// An enabled sub-picture stream and its stream numbers by display.
struct TitleSubpictureStream {
  std::size_t stream = 0;
  unsigned fourByThree = 0;
  unsigned wide = 0;
  unsigned letterbox = 0;
  unsigned panScan = 0;
};

struct TitleCell {
  unsigned chain = 0;             // its program chain's number
  unsigned cell = 0;              // its number in the chain, from 1
  std::optional<unsigned> vobId;  // from the cell position table
  std::optional<unsigned> cellId;
  std::uint32_t firstSector = 0;
  std::uint32_t lastSector = 0;
  std::optional<PlaybackTime> time;
  std::optional<std::string> block;  // "angle block first", ...; null outside a block
  std::uint8_t stillTime = 0;        // seconds; 255 for ever
  bool seamless = false;
  bool interleaved = false;
  unsigned command = 0;  // its cell command's number; 0 none
};

struct TitleChapter {
  unsigned chain = 0;
  unsigned program = 0;
  unsigned firstCell = 0;  // the program's entry cell in its chain
  unsigned angles = 1;     // the cells of an angle block in the chapter; 1 without one
};

// The prohibited user operations of one program chain of the title.
struct ChainRestrictions {
  unsigned chain = 0;
  std::vector<std::string> prohibited;
};

struct TitleFacts {
  std::vector<TitleAudioStream> audio;  // the enabled ones, by stream
  std::vector<TitleSubpictureStream> subpictures;
  std::vector<TitleCell> cells;           // chains in play order, each chain's cells in order
  std::vector<TitleChapter> chapters;     // in the title's order
  std::uint64_t sectors = 0;              // every sector its cells span, each once
  std::vector<ChainRestrictions> chains;  // in play order
  bool noSkip = false;                    // a chain of the title prohibits "next chapter"
};

// A chapter as the part-of-title table names it.
struct ChapterEntry {
  unsigned chain = 0;
  unsigned program = 0;
};

struct TitleSetStreams {
  std::vector<AudioRecord> audio;
  std::size_t subpictures = 0;
};

// A program chain of the title: its number and its record, whose fixed part lies inside
// (from its first byte to the end of the table that holds it).
struct PlayedChain {
  unsigned number = 0;
  ByteView record;
};

// The facts of the title that plays `chains` (in play order, each once) with
// `chapters`, and the title set's cell address table (which may be missing). A table or
// entry that does not lie inside is left out without a warning: the overview's reading
// of the same chains has said so. Throws std::bad_alloc.
TitleFacts ifoTitleFacts(const std::vector<PlayedChain>& chains,
                         const std::vector<ChapterEntry>& chapters,
                         std::optional<ByteView> cellAddresses, const TitleSetStreams& streams);
