/*
 * Gathers what a title's chains say into facts a report can use: cells, streams, chapters, angles
 * and the sectors covered. The steps build on each other: ifoCellAddressMap indexes the sector
 * runs by VOB and cell, ifoChainFacts uses that index to describe one chain, and ifoTitleFacts
 * combines finished chains with the title's chapters and streams. Runs are inclusive sector
 * ranges. A chain's runs are kept sorted and disjoint, which the sector count of a title relies
 * on.
 */
#include "title_facts.hpp"

#include <algorithm>
#include <utility>

#include "entry_list.hpp"
#include "pgc_layout.hpp"
#include "title_detail.hpp"

namespace {

using Run = ChainFacts::Run;

// `runs` sorted and merged: ascending, none overlapping or touching another.
std::vector<Run> merged(std::vector<Run> runs) {
  // Sorted by first sector, a run can only join the last one in the result, so one pass is enough.
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
    return a.first != b.first ? a.first < b.first : a.last < b.last;
  });
  std::vector<Run> result;
  for (const Run& run : runs) {
    // The sum is taken in 64 bits because a last sector of 0xffffffff plus 1 would wrap to 0. The
    // + 1 joins neighbours: 10-19 and 20-29 become 10-29, while 40-49 stays apart.
    if (!result.empty() && std::uint64_t{run.first} <= std::uint64_t{result.back().last} + 1) {
      // The larger end is kept because a run may lie inside the one before it, as 12-15 does in
      // 10-30.
      result.back().last = std::max(result.back().last, run.last);
    } else {
      result.push_back(run);
    }
  }
  return result;
}

// Both ends count, so 10-19 is 10 sectors. The runs must not overlap, or sectors count twice, and
// none may end before it starts, or the subtraction wraps.
std::uint64_t sectorsOf(const std::vector<Run>& runs) {
  std::uint64_t sectors = 0;
  for (const Run& run : runs) {
    sectors += std::uint64_t{run.last} - run.first + 1;
  }
  return sectors;
}

// Every sector of the chains' runs, each once. Chains that follow each other on the
// disc, as a title's chains mostly do, are added up; others are merged.
std::uint64_t titleSectors(const std::vector<std::shared_ptr<const ChainFacts>>& chains) {
  std::uint64_t sectors = 0;
  const Run* previous = nullptr;
  bool ascending = true;
  for (const auto& chain : chains) {
    if (chain->runs.empty()) {
      continue;
    }
    // Since a chain's runs are sorted, its first and last runs bound it, and comparing these is
    // enough. A chain listed twice fails this test too and goes to the merge, where it counts
    // once.
    if (previous != nullptr && chain->runs.front().first <= previous->last) {
      ascending = false;
      break;
    }
    sectors += sectorsOf(chain->runs);
    previous = &chain->runs.back();
  }
  if (ascending) {
    return sectors;
  }
  // The partial sum is dropped and the count starts over from the runs of all the chains.
  std::vector<Run> all;
  for (const auto& chain : chains) {
    all.insert(all.end(), chain->runs.begin(), chain->runs.end());
  }
  return sectorsOf(merged(std::move(all)));
}

}  // namespace

CellAddressMap ifoCellAddressMap(std::optional<ByteView> table) {
  CellAddressMap map;
  if (!table) {
    return map;
  }
  const EntryList entries = ifoCellAddressEntries(*table);
  for (std::size_t i = 0; i < entries.whole(); ++i) {
    const CellAddress address = ifoCellAddress(entries.entry(i));
    // An entry that ends before it starts is left out, which keeps sectorsOf from wrapping.
    if (address.lastSector >= address.firstSector) {
      // Several entries may share a VOB and cell number; their ranges collect under one key, in
      // table order.
      map.pieces[{address.vobId, address.cellId}].push_back(
          {address.firstSector, address.lastSector});
    }
  }
  return map;
}

// Describes one chain from its record. Tables that are missing or cut short shorten the lists
// rather than failing: a negative count is taken as 0, and entries that are not whole are not
// read.
ChainFacts ifoChainFacts(unsigned number, ByteView record, const CellAddressMap& addresses) {
  ChainFacts chain;
  chain.chain = number;
  const std::uint32_t prohibited = record.be32(CHAIN_USER_OPERATIONS_AT);
  chain.prohibited = ifoUserOperationNames(prohibited);
  chain.noSkip = (prohibited >> NEXT_CHAPTER_OPERATION & 1U) != 0;
  for (std::size_t i = 0; i < AUDIO_CONTROL_COUNT; ++i) {
    chain.audio[i] = ifoAudioControl(record, i);
  }
  for (std::size_t i = 0; i < SUBPICTURE_CONTROL_COUNT; ++i) {
    chain.subpictures[i] = ifoSubpictureControl(record, i);
  }

  ByteView programMap;
  const int programs = std::max(ifoGetProgramMap(record, programMap), 0);
  // The program count and the map's size are separate figures, so the smaller one limits the
  // reads.
  const std::size_t wholePrograms = std::min(static_cast<std::size_t>(programs), programMap.size());
  chain.entryCells.reserve(wholePrograms);
  for (std::size_t p = 0; p < wholePrograms; ++p) {
    chain.entryCells.push_back(programMap.u8(p));
  }

  ByteView playbackTable;
  const int count = std::max(ifoGetCellPlayback(record, playbackTable), 0);
  ByteView positionTable;
  ifoGetCellPosition(record, positionTable);
  const EntryList playback("cell playback table", "cells", playbackTable, 0, CELL_PLAYBACK_SIZE,
                           static_cast<std::size_t>(count));
  const EntryList positions("cell position table", "cells", positionTable, 0, CELL_POSITION_SIZE,
                            static_cast<std::size_t>(count));
  std::vector<Run> runs;
  chain.cells.reserve(playback.whole());
  for (std::size_t i = 0; i < playback.whole(); ++i) {
    const CellPlayback cell = ifoCellPlayback(playback.entry(i));
    TitleCell row;
    row.chain = number;
    row.cell = static_cast<unsigned>(i + 1);
    // The position table may hold fewer whole entries than the playback table. Both numbers are
    // set together, so the lookup below tests vobId alone before using the two.
    if (i < positions.whole()) {
      const CellPosition position = ifoCellPosition(positions.entry(i));
      row.vobId = position.vobId;
      row.cellId = position.cellId;
    }
    row.firstSector = cell.firstSector;
    row.lastSector = cell.lastSector;
    row.time = ifoPlaybackTime(playback.entry(i), CELL_TIME_AT);
    row.block = ifoBlockName(cell);
    row.stillTime = cell.stillTime;
    row.seamless = cell.seamless;
    row.interleaved = cell.interleaved;
    row.command = cell.command;
    // Its pieces in the cell address table, or else the span the entry gives.
    const auto found =
        row.vobId ? addresses.pieces.find({*row.vobId, *row.cellId}) : addresses.pieces.end();
    if (found != addresses.pieces.end()) {
      // A cell with a reversed span and no pieces adds no run, but its row is still listed.
      runs.insert(runs.end(), found->second.begin(), found->second.end());
    } else if (cell.lastSector >= cell.firstSector) {
      runs.push_back({cell.firstSector, cell.lastSector});
    }
    chain.cells.push_back(std::move(row));
  }
  // Cells that share sectors, or follow one another, are joined here, so a sector counts once in
  // the chain.
  chain.runs = merged(std::move(runs));

  // A program runs from its entry cell to the next program's, or to the end of the chain.
  chain.programAngles.reserve(chain.entryCells.size());
  for (std::size_t p = 0; p < chain.entryCells.size(); ++p) {
    const std::size_t next = p + 1 < chain.entryCells.size() ? std::size_t{chain.entryCells[p + 1]}
                                                             : chain.cells.size() + 1;
    unsigned angles = 1;
    unsigned run = 0;
    // Cell numbers start at 1. An entry cell of 0 ends the loop at once, as does one at or past
    // the next program's, and the program keeps 1 angle. The last test covers entry cells beyond
    // the cells that were read.
    for (std::size_t c = chain.entryCells[p]; c >= 1 && c < next && c <= chain.cells.size(); ++c) {
      const std::optional<std::string>& block = chain.cells[c - 1].block;
      const bool angle = block && block->starts_with("angle block");
      // Counts the cells of the current angle block. A first cell restarts at 1, so two adjacent
      // blocks of 2 give 1, 2, 1, 2 and the program has 2 angles, not 4. A cell outside a block
      // resets the count to 0.
      run = angle ? (*block == "angle block first" ? 1 : run + 1) : 0;
      angles = std::max(angles, run);
    }
    chain.programAngles.push_back(angles);
  }
  return chain;
}

// Takes the chains over and keeps them in the result. The pointers in `chains` must not be null,
// as they are followed without a test.
TitleFacts ifoTitleFacts(std::vector<std::shared_ptr<const ChainFacts>> chains,
                         const std::vector<ChapterEntry>& chapters,
                         const TitleSetStreams& streams) {
  TitleFacts facts;
  // A stream is the title's when a chain of it enables it; its number is the first
  // such chain's.
  for (std::size_t i = 0; i < streams.audio.size() && i < AUDIO_CONTROL_COUNT; ++i) {
    for (const auto& chain : chains) {
      if (chain->audio[i].enabled) {
        const unsigned number = chain->audio[i].number;
        facts.audio.push_back({i, number, ifoAudioStreamId(streams.audio[i].coding, number)});
        break;
      }
    }
  }
  for (std::size_t i = 0; i < streams.subpictures && i < SUBPICTURE_CONTROL_COUNT; ++i) {
    for (const auto& chain : chains) {
      const SubpictureControl& control = chain->subpictures[i];
      if (control.enabled) {
        facts.subpictures.push_back(
            {i, control.fourByThree, control.wide, control.letterbox, control.panScan});
        break;
      }
    }
  }
  for (const auto& chain : chains) {
    facts.noSkip = facts.noSkip || chain->noSkip;
  }
  facts.sectors = titleSectors(chains);

  std::map<unsigned, const ChainFacts*> byNumber;
  for (const auto& chain : chains) {
    // If two chains carry the same number, emplace keeps the first.
    byNumber.emplace(chain->chain, chain.get());
  }
  facts.chapters.reserve(chapters.size());
  for (const ChapterEntry& entry : chapters) {
    // First cell 0 and one angle stand when the chapter's chain is not among these or its program
    // number is out of range.
    TitleChapter chapter{entry.chain, entry.program, 0, 1};
    const auto found = byNumber.find(entry.chain);
    if (found != byNumber.end() && entry.program >= 1 &&
        entry.program <= found->second->entryCells.size()) {
      // Program numbers start at 1: with entry cells 1, 4 and 9, program 3 starts at cell 9.
      // programAngles has one value per entry cell, so the same check covers both.
      chapter.firstCell = found->second->entryCells[entry.program - 1];
      chapter.angles = found->second->programAngles[entry.program - 1];
    }
    facts.chapters.push_back(chapter);
  }
  // Moved last, since the sector count, the stream loops and the chapter lookup all read `chains`
  // before this.
  facts.chains = std::move(chains);
  return facts;
}
