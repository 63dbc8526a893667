#include "model/title_facts.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "decode/pgc_layout.hpp"
#include "io/entry_list.hpp"
#include "model/title_detail.hpp"

namespace {

using Run = ChainFacts::Run;

// A cell's vob id and cell id as one number, ordered as the pair is: a hostile table of
// 20,000 entries is sorted with one comparison where the pair took two.
std::uint64_t cellOf(const CellAddress& a) {
  return std::uint64_t{a.vobId} << 32U | a.cellId;
}

bool byCell(const CellAddress& a, const CellAddress& b) {
  const std::uint64_t cellA = cellOf(a);
  const std::uint64_t cellB = cellOf(b);
  return cellA != cellB ? cellA < cellB : a.firstSector < b.firstSector;
}

bool sameCell(const CellAddress& a, const CellAddress& b) {
  return cellOf(a) < cellOf(b);
}

using Pieces = std::vector<CellAddress>;

// The pieces of `cell` (its vob id and cell id) in `pieces`, sorted by cell. A chain's
// cells mostly come in the order of the table, so the search begins where the chain's
// previous cell's pieces ended (`next`, moved past these), and halves the table only when
// they are not there.
std::pair<Pieces::const_iterator, Pieces::const_iterator> piecesOf(const Pieces& pieces,
                                                                   const CellAddress& cell,
                                                                   std::size_t& next) {
  const std::uint64_t wanted = cellOf(cell);
  const bool firstAtNext = next < pieces.size() && cellOf(pieces[next]) == wanted &&
                           (next == 0 || cellOf(pieces[next - 1]) < wanted);
  const auto begin = firstAtNext ? pieces.begin() + static_cast<std::ptrdiff_t>(next)
                                 : std::lower_bound(pieces.begin(), pieces.end(), cell, sameCell);
  auto end = begin;
  while (end != pieces.end() && cellOf(*end) == wanted) {
    ++end;
  }
  next = static_cast<std::size_t>(end - pieces.begin());
  return {begin, end};
}

// `runs` sorted and merged in place: ascending, none overlapping or touching another.
std::vector<Run> merged(std::vector<Run> runs) {
  const auto before = [](const Run& a, const Run& b) {
    return a.first != b.first ? a.first < b.first : a.last < b.last;
  };
  if (!std::is_sorted(runs.begin(), runs.end(), before)) {
    std::sort(runs.begin(), runs.end(), before);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (kept > 0 && std::uint64_t{runs[i].first} <= std::uint64_t{runs[kept - 1].last} + 1) {
      runs[kept - 1].last = std::max(runs[kept - 1].last, runs[i].last);
    } else {
      runs[kept++] = runs[i];
    }
  }
  runs.resize(kept);
  return runs;
}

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
  std::vector<Run> all;
  for (const auto& chain : chains) {
    all.insert(all.end(), chain->runs.begin(), chain->runs.end());
  }
  return sectorsOf(merged(std::move(all)));
}

template <class Enabled>
const Enabled* enabledStream(const std::vector<Enabled>& enabled, std::size_t stream) {
  const auto found = std::find_if(enabled.begin(), enabled.end(),
                                  [stream](const Enabled& e) { return e.stream == stream; });
  return found == enabled.end() ? nullptr : &*found;
}

}  // namespace

const TitleAudioStream* ifoEnabledAudio(const TitleFacts& facts, std::size_t stream) {
  return enabledStream(facts.audio, stream);
}

const TitleSubpictureStream* ifoEnabledSubpicture(const TitleFacts& facts, std::size_t stream) {
  return enabledStream(facts.subpictures, stream);
}

CellAddressMap ifoCellAddressMap(std::optional<ByteView> table) {
  CellAddressMap map;
  if (!table) {
    return map;
  }
  const EntryList entries = ifoCellAddressEntries(*table);
  map.pieces.reserve(entries.whole());
  for (std::size_t i = 0; i < entries.whole(); ++i) {
    const CellAddress address = ifoCellAddress(entries.entry(i));
    if (address.lastSector >= address.firstSector) {
      map.pieces.push_back(address);
    }
  }
  if (!std::is_sorted(map.pieces.begin(), map.pieces.end(), byCell)) {
    std::sort(map.pieces.begin(), map.pieces.end(), byCell);
  }
  return map;
}

ChainFacts ifoChainHead(unsigned number, ByteView record, std::size_t cells, bool withCells) {
  ChainFacts chain;
  chain.chain = number;
  chain.cellsRead = withCells;
  const std::uint32_t prohibited = record.be32(CHAIN_USER_OPERATIONS_AT);
  // By name only for the views that print a title in full: the rows say "no skip" alone.
  if (withCells) {
    chain.prohibited = ifoUserOperationNames(prohibited);
  }
  chain.noSkip = (prohibited >> NEXT_CHAPTER_OPERATION & 1U) != 0;
  for (std::size_t i = 0; i < AUDIO_CONTROL_COUNT; ++i) {
    chain.audio[i] = ifoAudioControl(record, i);
  }
  if (record.fits(SUBPICTURE_CONTROL_AT, chain.subpictureControls.size())) {
    const auto words =
        record.bytes().subspan(SUBPICTURE_CONTROL_AT, chain.subpictureControls.size());
    std::copy(words.begin(), words.end(), chain.subpictureControls.begin());
  }

  ByteView programMap;
  const int programs = std::max(ifoGetProgramMap(record, programMap), 0);
  const std::size_t wholePrograms = std::min(static_cast<std::size_t>(programs), programMap.size());
  chain.entryCells.assign(programMap.bytes().begin(),
                          programMap.bytes().begin() + static_cast<std::ptrdiff_t>(wholePrograms));
  if (withCells) {
    chain.cells.reserve(cells);
  }
  chain.runs.reserve(cells);
  return chain;
}

void ifoAddCell(ChainFacts& chain, ByteView entry, const CellPlayback& cell,
                const std::optional<PlaybackTime>& time, std::optional<CellPosition> position,
                const CellAddressMap& addresses) {
  const bool angle = cell.blockType == 1 && cell.blockMode != 0;
  if (angle && chain.angleMarks.empty()) {
    chain.angleMarks.resize(chain.cellsSeen, 0);
  }
  if (angle || !chain.angleMarks.empty()) {
    chain.angleMarks.push_back(angle ? (cell.blockMode == 1 ? 1 : 2) : 0);
  }
  ++chain.cellsSeen;
  // Its pieces in the cell address table, or else the span the entry gives.
  const auto [begin, end] =
      position ? piecesOf(addresses.pieces, CellAddress{position->vobId, position->cellId, 0, 0},
                          chain.nextPiece)
               : std::pair(addresses.pieces.end(), addresses.pieces.end());
  for (auto piece = begin; piece != end; ++piece) {
    chain.runs.push_back({piece->firstSector, piece->lastSector});
  }
  if (begin == end && cell.lastSector >= cell.firstSector) {
    chain.runs.push_back({cell.firstSector, cell.lastSector});
  }
  if (!chain.cellsRead) {
    return;
  }
  TitleCell row;
  row.chain = chain.chain;
  row.cell = static_cast<unsigned>(chain.cells.size() + 1);
  if (position) {
    row.vobId = position->vobId;
    row.cellId = position->cellId;
  }
  row.firstSector = cell.firstSector;
  row.lastSector = cell.lastSector;
  row.time = time ? time : ifoPlaybackTime(entry, CELL_TIME_AT);
  row.block = ifoBlockName(cell);
  row.stillTime = cell.stillTime;
  row.seamless = cell.seamless;
  row.interleaved = cell.interleaved;
  row.command = cell.command;
  chain.cells.push_back(row);
}

void ifoEndChain(ChainFacts& chain) {
  chain.runs = merged(std::move(chain.runs));
  // Room was made for a run a cell; the chain's facts live as long as the overview, and
  // a chain in disc order keeps one.
  chain.runs.shrink_to_fit();
  // A program runs from its entry cell to the next program's, or to the end of the chain.
  if (chain.angleMarks.empty()) {
    chain.programAngles.assign(chain.entryCells.size(), 1);
    return;
  }
  chain.programAngles.reserve(chain.entryCells.size());
  for (std::size_t p = 0; p < chain.entryCells.size(); ++p) {
    const std::size_t cells = chain.angleMarks.size();
    const std::size_t next =
        p + 1 < chain.entryCells.size() ? std::size_t{chain.entryCells[p + 1]} : cells + 1;
    unsigned angles = 1;
    unsigned run = 0;
    for (std::size_t c = chain.entryCells[p]; c >= 1 && c < next && c <= cells; ++c) {
      const std::uint8_t mark = chain.angleMarks[c - 1];
      run = mark == 1 ? 1 : mark == 2 ? run + 1 : 0;
      angles = std::max(angles, run);
    }
    chain.programAngles.push_back(angles);
  }
}

TitleFacts ifoTitleFacts(std::vector<std::shared_ptr<const ChainFacts>> chains,
                         const std::vector<ChapterEntry>& chapters,
                         const TitleSetStreams& streams) {
  TitleFacts facts;
  // A stream is the title's when a chain of it enables it; its number is the first
  // such chain's. Room is made once for as many as the title set has.
  facts.audio.reserve(std::min(streams.audio.size(), AUDIO_CONTROL_COUNT));
  facts.subpictures.reserve(std::min(streams.subpictures, SUBPICTURE_CONTROL_COUNT));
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
      const SubpictureControl control =
          ifoSubpictureControl(ByteView(chain->subpictureControls), i, 0);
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

  // By number, for the chapters: one list, searched by halves.
  std::vector<std::pair<unsigned, const ChainFacts*>> byNumber;
  const bool searched = chains.size() > 8;  // a few are looked through instead
  if (searched) {
    byNumber.reserve(chains.size());
    for (const auto& chain : chains) {
      byNumber.emplace_back(chain->chain, chain.get());
    }
    std::sort(byNumber.begin(), byNumber.end());
  }
  const auto findChain = [&](unsigned number) -> const ChainFacts* {
    if (!searched) {
      for (const auto& chain : chains) {
        if (chain->chain == number) {
          return chain.get();
        }
      }
      return nullptr;
    }
    const auto found = std::lower_bound(byNumber.begin(), byNumber.end(),
                                        std::pair<unsigned, const ChainFacts*>(number, nullptr));
    return found != byNumber.end() && found->first == number ? found->second : nullptr;
  };
  facts.chapters.reserve(chapters.size());
  for (const ChapterEntry& entry : chapters) {
    TitleChapter chapter{entry.chain, entry.program, 0, 1};
    const ChainFacts* chain = findChain(entry.chain);
    if (chain != nullptr && entry.program >= 1 && entry.program <= chain->entryCells.size()) {
      chapter.firstCell = chain->entryCells[entry.program - 1];
      chapter.angles = chain->programAngles[entry.program - 1];
    }
    facts.chapters.push_back(chapter);
  }
  facts.chains = std::move(chains);
  return facts;
}
