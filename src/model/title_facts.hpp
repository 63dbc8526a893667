// One title in full, as its program chains and its title set hold it: which streams it
// enables and where they are in the video objects, its cells in play order with their
// sectors, its chapters' cells and angles, and the user operations it prohibits. Read
// once per title of a title set, beside the overview's lengths; the views format it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decode/playback_time.hpp"
#include "decode/stream_attributes.hpp"
#include "io/byte_view.hpp"
#include "model/title_detail.hpp"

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
  const char* block = nullptr;  // "angle block first", ...; null outside a block
  std::uint8_t stillTime = 0;   // seconds; 255 for ever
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

// A program chain as the title's facts read it, once per title set however many
// titles play it: titles share their chains' facts instead of copying their cells.
struct ChainFacts {
  unsigned chain = 0;
  std::vector<std::string> prohibited;  // its user operations, by name; with its cells alone
  bool noSkip = false;                  // it prohibits "next chapter"
  std::array<AudioControl, AUDIO_CONTROL_COUNT> audio{};
  // The sub-picture control words' bytes as they stand: the title reads those of its
  // title set's streams alone.
  std::array<std::uint8_t, 4 * SUBPICTURE_CONTROL_COUNT> subpictureControls{};
  std::vector<std::uint8_t> entryCells;  // by program, the program map's whole entries
  // By program: the longest run of angle block cells from its entry cell to the next
  // program's (or the chain's end); 1 without a block, and for an entry cell past the
  // cells.
  std::vector<unsigned> programAngles;
  // In order, the whole entries; empty when the view asked for its rows alone.
  std::vector<TitleCell> cells;
  bool cellsRead = true;
  // By cell: 1 for the first cell of an angle block, 2 for another of its cells, else 0;
  // empty while no cell of the chain is in an angle block, as in most chains.
  std::vector<std::uint8_t> angleMarks;
  std::size_t cellsSeen = 0;  // the cell playback entries added
  // Where the last cell added ends in the cell address table: where the next cell's
  // pieces are looked for first.
  std::size_t nextPiece = 0;
  // Its sectors, each once: ascending runs that neither overlap nor touch.
  struct Run {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
  };
  std::vector<Run> runs;
};

struct TitleFacts {
  std::vector<TitleAudioStream> audio;  // the enabled ones, by stream
  std::vector<TitleSubpictureStream> subpictures;
  std::vector<TitleChapter> chapters;  // in the title's order
  std::uint64_t sectors = 0;           // every sector its cells span, each once
  bool noSkip = false;                 // a chain of the title prohibits "next chapter"
  // In play order; empty where the view asked for its rows alone.
  std::vector<std::shared_ptr<const ChainFacts>> chains;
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

// The title set's cell address table by VOB id and cell id: each cell's pieces, sorted
// by VOB id, cell id and first sector, in one list.
struct CellAddressMap {
  std::vector<CellAddress> pieces;
};
// Empty without the table; the entries that lie inside, without a warning (the fixed
// report is the one that says where a table is cut).
CellAddressMap ifoCellAddressMap(std::optional<ByteView> table);

// Chain `number`, whose record's fixed part lies inside `record`, read a step at a time
// by the walk over its cells that the overview makes for its lengths: the chain's own
// fields and room for `cells` cells; each cell playback entry, with its time when the
// walk has read it and its position entry when that lies inside; then the end, which
// merges the sectors and finds each program's angles. Throws std::bad_alloc.
ChainFacts ifoChainHead(unsigned number, ByteView record, std::size_t cells, bool withCells);
void ifoAddCell(ChainFacts& chain, ByteView entry, const CellPlayback& cell,
                const std::optional<PlaybackTime>& time, std::optional<CellPosition> position,
                const CellAddressMap& addresses);
void ifoEndChain(ChainFacts& chain);

// Stream `stream` of the title set (from 0) as the title enables it; null when the
// title's chains do not enable it.
const TitleAudioStream* ifoEnabledAudio(const TitleFacts& facts, std::size_t stream);
const TitleSubpictureStream* ifoEnabledSubpicture(const TitleFacts& facts, std::size_t stream);

// The facts of the title that plays `chains` (in play order, each once) with
// `chapters`. Throws std::bad_alloc.
TitleFacts ifoTitleFacts(std::vector<std::shared_ptr<const ChainFacts>> chains,
                         const std::vector<ChapterEntry>& chapters, const TitleSetStreams& streams);
