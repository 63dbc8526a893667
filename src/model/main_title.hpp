// The main title by the length evidence, which decoy discs cannot fool: a title is ranked
// by what its cells hold, each distinct cell once; what its chain claims is a flag and
// never a win. Titles that play the same sectors with different lengths are flagged
// against each other and make the choice between them ambiguous; a title that plays
// other titles in sequence ("play all") ranks below them. Every reason is true of the
// title it names, and every count counts each title once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/play_step.hpp"
#include "model/title_overview.hpp"

// A cell as a title plays it: its sectors within the title set, and its length in
// 1/30000 s.
struct PlayedCell {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint64_t ticks = 0;
};

// What the flags that compare titles keep of a title's cells: the cells in play order,
// and the set of sectors whatever the order; and what the cells hold, each distinct cell
// (by its sectors) counted once. Computed once per title, in one pass over its distinct
// cells.
struct TitleCellKeys {
  std::uint64_t orderedHash = 0;
  std::size_t count = 0;
  std::uint64_t sectorHash = 0;
  std::size_t distinct = 0;
  std::uint64_t sectors = 0;  // the sectors the cells span, each once
  std::uint64_t distinctTicks = 0;
};

TitleCellKeys ifoTitleCellKeys(std::span<const PlayedCell> cells);

// A title's cells sorted by sectors, the first play of each alone, and its keys: both
// from one pass, for the flags that compare the titles of its title set.
struct DistinctCells {
  std::vector<PlayedCell> cells;
  TitleCellKeys keys;
};
DistinctCells ifoDistinctCells(std::span<const PlayedCell> cells);

// For each title of one title set, the indexes of the titles whose cells it plays in
// sequence, two or more of them; empty for a title that is not such a sequence. Titles
// with the same cells are one title, named by the lowest index. `orderedHashes` holds
// each title's TitleCellKeys::orderedHash.
std::vector<std::vector<std::size_t>> ifoFindSequences(
    const std::vector<std::span<const PlayedCell>>& titles,
    std::span<const std::uint64_t> orderedHashes);

// The bounds of a mean bit rate that DVD-Video can have, in bit/s, for a title longer
// than IMPOSSIBLE_RATE_MIN_TICKS. Above: the format's greatest multiplexed rate. Below:
// every video object unit, at most a second of video, begins with a navigation pack of a
// sector, so a title holds at least a sector a second, 16,384 bit/s, however still or
// small its picture; its pictures and sound only add to that (an authored 352x240 title
// with one channel of MPEG-1 audio runs at 271 kbit/s). A title under it claims a time
// its sectors cannot hold. Shorter titles are not judged: rounding to whole frames and
// units rules them.
inline constexpr std::uint64_t IMPOSSIBLE_RATE_BELOW = 2048 * 8;
inline constexpr std::uint64_t IMPOSSIBLE_RATE_ABOVE = 10'080'000;
inline constexpr std::uint64_t IMPOSSIBLE_RATE_MIN_TICKS = 60 * 30'000;

// A title shares most of another's sectors when the sectors both play are at least four
// fifths of the smaller title's; the two claim different lengths for them when the cells
// both play (the same first and last sector) are given times that differ, in sum, by
// more than a second. An extended cut and its theatrical cut, a play-all title and its
// parts, the angles of a title share their cells with the same times; a decoy that
// replays a film's cells with doubled times does not.
struct SectorOverlap {
  std::size_t other = 0;  // its index among the titles given
  unsigned percent = 0;   // the share of the other's sectors this one plays, rounded down
};

// For each title of one title set (its distinct cells, as DistinctCells holds them), the
// title whose sectors it plays most of while the two claim different lengths for them;
// of several, the one sharing the most. Titles of the same set of sectors are left to
// the same-sectors flag. Bounded on hostile sets: past a budget of compared runs the
// rest are left unflagged.
std::vector<std::optional<SectorOverlap>> ifoFindOverlaps(
    const std::vector<std::span<const PlayedCell>>& distinctCells);

// "27 bit/s", "250 kbit/s", "10.50 Mbit/s".
std::string ifoBitRateText(std::uint64_t bitsPerSecond);

// A length in 1/30000 s as h:mm:ss, rounded to the second.
std::string ifoSecondsText(std::uint64_t ticks);

// Adds the flags that weigh and compare titles: "impossible bit rate: R over L", "same
// cells as title N", "same sectors as title N, claims A against B", "plays P % of title
// N's sectors, claims A against B" and "plays titles 2-5"; fills each title's sectors and
// plausible length.
// `keys` is by row; a row of no cells has count 0.
void ifoFlagSharedCells(std::vector<TitleOverview>& titles, const std::vector<TitleCellKeys>& keys);

// Whether some path from first play reaches a title, as the disc's map says: UNKNOWN
// where the map was not made or some menu's buttons are unknown.
enum class TitleReach : std::uint8_t { UNKNOWN, REACHED, NONE };

// The choice by length, with its reasons. A title no path reaches (`reach`, by row, when
// the map was made) ranks below every title some path may reach.
MainTitle ifoChooseByLength(const std::vector<TitleOverview>& titles,
                            const std::vector<TitleReach>& reach = {});

// The longest plausible title's length in 1/30000 s: the longest title that does not play
// other titles, a title that shares its sectors with another length counting at the
// shortest length they are played with. 0 when no title has a known length.
std::uint64_t ifoPlausibleLongestTicks(const std::vector<TitleOverview>& titles);

// A length in 1/30000 s as h:mm:ss.mmm, rounded to the millisecond.
std::string ifoTicksText(std::uint64_t ticks);

// "titles 2-5", "titles 2, 4, 3" or "title 2": the titles of `rows` by their names.
std::string ifoTitleList(const std::vector<TitleOverview>& titles,
                         const std::vector<std::size_t>& rows);

// The main title from the traces of the viewers (pressing Enter, then waiting): of the
// films they find, each the longest plausible title its path played in full, the longest
// plausible, its reasons saying so and whether the length evidence agrees; a longer title
// the paths do not play is named, with whether any path reaches it (`reach`, by row,
// when the map was made). Without a film the choice by length stays, with the reason no
// path was found first. The deciding steps up to the film are kept as the play path.
void ifoChooseByPlay(MainTitle& main, const std::vector<TitleOverview>& titles,
                     std::span<const PlayTrace> traces, const std::vector<TitleReach>& reach = {});
// The same with one trace.
void ifoChooseByPlay(MainTitle& main, const std::vector<TitleOverview>& titles,
                     const PlayTrace& trace);
