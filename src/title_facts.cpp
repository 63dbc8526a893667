#include "title_facts.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "entry_list.hpp"
#include "pgc_layout.hpp"
#include "title_detail.hpp"

namespace {

// A run of sectors, first to last, both counted.
struct SectorRun {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend auto operator<=>(const SectorRun&, const SectorRun&) = default;
};

// Every sector of the runs, each once.
std::uint64_t sectorsOnce(std::vector<SectorRun> runs) {
  std::sort(runs.begin(), runs.end());
  std::uint64_t sectors = 0;
  std::uint64_t covered = 0;  // one past the last sector counted so far
  for (const SectorRun& run : runs) {
    const std::uint64_t end = std::uint64_t{run.last} + 1;
    const std::uint64_t begin = std::max<std::uint64_t>(run.first, covered);
    if (end > begin) {
      sectors += end - begin;
      covered = end;
    }
  }
  return sectors;
}

// The runs of the cell address table, by VOB id and cell id.
using AddressMap = std::map<std::pair<unsigned, unsigned>, std::vector<SectorRun>>;

AddressMap addressMap(std::optional<ByteView> table) {
  AddressMap map;
  if (!table) {
    return map;
  }
  const EntryList entries = ifoCellAddressEntries(*table);
  for (std::size_t i = 0; i < entries.whole(); ++i) {
    const CellAddress address = ifoCellAddress(entries.entry(i));
    if (address.lastSector >= address.firstSector) {
      map[{address.vobId, address.cellId}].push_back({address.firstSector, address.lastSector});
    }
  }
  return map;
}

void addStreams(TitleFacts& facts, ByteView pgc, const TitleSetStreams& streams) {
  for (std::size_t i = 0; i < streams.audio.size() && i < AUDIO_CONTROL_COUNT; ++i) {
    const AudioControl control = ifoAudioControl(pgc, i);
    const bool listed = std::any_of(facts.audio.begin(), facts.audio.end(),
                                    [&](const TitleAudioStream& s) { return s.stream == i; });
    if (control.enabled && !listed) {
      facts.audio.push_back(
          {i, control.number, ifoAudioStreamId(streams.audio[i].coding, control.number)});
    }
  }
  for (std::size_t i = 0; i < streams.subpictures && i < SUBPICTURE_CONTROL_COUNT; ++i) {
    const SubpictureControl control = ifoSubpictureControl(pgc, i);
    const bool listed = std::any_of(facts.subpictures.begin(), facts.subpictures.end(),
                                    [&](const TitleSubpictureStream& s) { return s.stream == i; });
    if (control.enabled && !listed) {
      facts.subpictures.push_back(
          {i, control.fourByThree, control.wide, control.letterbox, control.panScan});
    }
  }
}

}  // namespace

TitleFacts ifoTitleFacts(const std::vector<PlayedChain>& chains,
                         const std::vector<ChapterEntry>& chapters,
                         std::optional<ByteView> cellAddresses, const TitleSetStreams& streams) {
  TitleFacts facts;
  const AddressMap addresses = addressMap(cellAddresses);
  std::vector<SectorRun> runs;
  // By chain number: its cells, for the chapters' angles.
  std::map<unsigned, std::pair<std::size_t, std::size_t>> cellsOf;  // first, count
  for (const PlayedChain& chain : chains) {
    const ByteView pgc = chain.record;
    const std::uint32_t prohibited = pgc.be32(CHAIN_USER_OPERATIONS_AT);
    facts.chains.push_back({chain.number, ifoUserOperationNames(prohibited)});
    facts.noSkip = facts.noSkip || (prohibited >> NEXT_CHAPTER_OPERATION & 1U) != 0;
    addStreams(facts, pgc, streams);

    ByteView playbackTable;
    const int count = std::max(ifoGetCellPlayback(pgc, playbackTable), 0);
    ByteView positionTable;
    ifoGetCellPosition(pgc, positionTable);
    const EntryList playback("cell playback table", "cells", playbackTable, 0, CELL_PLAYBACK_SIZE,
                             static_cast<std::size_t>(count));
    const EntryList positions("cell position table", "cells", positionTable, 0, CELL_POSITION_SIZE,
                              static_cast<std::size_t>(count));
    cellsOf[chain.number] = {facts.cells.size(), playback.whole()};
    for (std::size_t i = 0; i < playback.whole(); ++i) {
      const CellPlayback cell = ifoCellPlayback(playback.entry(i));
      TitleCell row;
      row.chain = chain.number;
      row.cell = static_cast<unsigned>(i + 1);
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
      const auto found = row.vobId ? addresses.find({*row.vobId, *row.cellId}) : addresses.end();
      if (found != addresses.end()) {
        runs.insert(runs.end(), found->second.begin(), found->second.end());
      } else if (cell.lastSector >= cell.firstSector) {
        runs.push_back({cell.firstSector, cell.lastSector});
      }
      facts.cells.push_back(std::move(row));
    }
  }
  facts.sectors = sectorsOnce(std::move(runs));

  // A chapter runs from its program's entry cell to the next program's, or to the end of
  // its chain; its angles are the cells of the longest angle block in it.
  for (const ChapterEntry& entry : chapters) {
    TitleChapter chapter{entry.chain, entry.program, 0, 1};
    const auto chain = std::find_if(chains.begin(), chains.end(),
                                    [&](const PlayedChain& c) { return c.number == entry.chain; });
    const auto cells = cellsOf.find(entry.chain);
    if (chain != chains.end() && cells != cellsOf.end()) {
      ByteView programMap;
      const int programs = std::max(ifoGetProgramMap(chain->record, programMap), 0);
      const std::size_t whole =
          std::min<std::size_t>(static_cast<std::size_t>(programs), programMap.size());
      if (entry.program >= 1 && entry.program <= whole) {
        chapter.firstCell = programMap.u8(entry.program - 1);
        const std::size_t chainCells = cells->second.second;
        const std::size_t next =
            entry.program < whole ? std::size_t{programMap.u8(entry.program)} : chainCells + 1;
        unsigned run = 0;
        for (std::size_t c = chapter.firstCell; c >= 1 && c < next && c <= chainCells; ++c) {
          const TitleCell& cell = facts.cells[cells->second.first + c - 1];
          const bool inAngleBlock = cell.block && cell.block->starts_with("angle block");
          run = inAngleBlock ? (cell.block == "angle block first" ? 1 : run + 1) : 0;
          chapter.angles = std::max(chapter.angles, run);
        }
      }
    }
    facts.chapters.push_back(chapter);
  }
  return facts;
}
