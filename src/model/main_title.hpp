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

#include "model/overview.hpp"

// A cell as a title plays it: its sectors within the title set, and its length in
// 1/30000 s.
struct PlayedCell {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint64_t ticks = 0;
};

// What the flags that compare titles keep of a title's cells: the cells in play order,
// and the set of sectors whatever the order.
struct TitleCellKeys {
  std::uint64_t orderedHash = 0;
  std::size_t count = 0;
  std::uint64_t sectorHash = 0;
  std::size_t distinct = 0;
};

TitleCellKeys ifoTitleCellKeys(std::span<const PlayedCell> cells);

// What the cells hold, each distinct cell (by its sectors) counted once.
std::uint64_t ifoDistinctTicks(std::span<const PlayedCell> cells);

// For each title of one title set, the indexes of the titles whose cells it plays in
// sequence, two or more of them; empty for a title that is not such a sequence. Titles
// with the same cells are one title, named by the lowest index.
std::vector<std::vector<std::size_t>> ifoFindSequences(
    const std::vector<std::span<const PlayedCell>>& titles);

// Adds the flags that compare titles: "same cells as title N", "same sectors as title N,
// claims A against B" and "plays titles 2-5"; fills each title's plausible length.
// `keys` is by row; a row of no cells has count 0.
void ifoFlagSharedCells(std::vector<TitleOverview>& titles, const std::vector<TitleCellKeys>& keys);

// The choice by length, with its reasons.
MainTitle ifoChooseByLength(const std::vector<TitleOverview>& titles);

// The longest plausible title's length in 1/30000 s: the longest title that does not play
// other titles, a title that shares its sectors with another length counting at the
// shortest length they are played with. 0 when no title has a known length.
std::uint64_t ifoPlausibleLongestTicks(const std::vector<TitleOverview>& titles);

// A length in 1/30000 s as h:mm:ss.mmm, rounded to the millisecond.
std::string ifoTicksText(std::uint64_t ticks);

// "titles 2-5", "titles 2, 4, 3" or "title 2": the titles of `rows` by their names.
std::string ifoTitleList(const std::vector<TitleOverview>& titles,
                         const std::vector<std::size_t>& rows);
