#include "model/overview.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "decode/chain_tables.hpp"
#include "decode/part_of_title.hpp"
#include "decode/pgc_layout.hpp"
#include "decode/stream_attributes.hpp"
#include "decode/title_search.hpp"
#include "io/byte_view.hpp"
#include "io/entry_list.hpp"
#include "io/view_text.hpp"
#include "model/disc_files.hpp"
#include "model/main_title.hpp"
#include "report/ifo_main.hpp"

namespace {

// The video manager.
constexpr std::size_t TITLE_SET_COUNT_AT = 0x3E;

constexpr std::uint64_t TICKS_PER_SECOND = 30000;

unsigned framesPerSecond(FrameRate rate) {
  return rate == FrameRate::PAL_25 ? 25 : 30;
}

using Time = PlaybackTime;

// A sum of times, in frames while they share a rate and in 1/30000 s always: times of
// two rates make a sum that has no frame count, but still a length.
struct Sum {
  std::uint64_t frames = 0;
  std::uint64_t ticks = 0;
  std::optional<FrameRate> rate;
  bool mixed = false;

  void add(const Time& time) { add(time, ifoTicks(time)); }
  // The same, with the time's ticks already counted.
  void add(const Time& time, std::uint64_t timeTicks) {
    addRate(time.rate);
    frames += time.frames;
    ticks += timeTicks;
  }
  void add(const Sum& sum) {
    addRate(sum.rate);
    mixed = mixed || sum.mixed;
    frames += sum.frames;
    ticks += sum.ticks;
  }

 private:
  void addRate(std::optional<FrameRate> other) {
    if (other) {
      if (rate && *rate != *other) {
        mixed = true;
      }
      rate = other;
    }
  }
};

// `sum` as a length at `rate`, or in 1/30000 s where the title's times mix rates.
FrameCount lengthAt(const Sum& sum, FrameRate rate) {
  return rate == FrameRate::MIXED ? FrameCount{sum.ticks, FrameRate::MIXED}
                                  : FrameCount{sum.frames, rate};
}

struct CellRef {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend bool operator==(const CellRef&, const CellRef&) = default;
  friend auto operator<=>(const CellRef&, const CellRef&) = default;
};

// A program chain as a title uses it; decoded once per title set however many titles
// play it.
struct Chain {
  bool readable = false;
  std::string why;           // when not readable, in the words a title's reason uses
  std::size_t recordAt = 0;  // where its record lies, to tell two numbers for one record
  std::shared_ptr<const ChainFacts> facts;  // what the titles' facts take from it
  Time time;
  unsigned cells = 0;
  std::vector<std::uint8_t> entryCells;  // by program, the whole entries of its map
  // By program: the counted cells before its entry cell (nothing for an entry past the
  // cells, which no title reads); and every counted cell.
  std::vector<Sum> programStarts;
  Sum countedSum;
  std::vector<PlayedCell> counted;  // the cells that play, angle blocks once, with their ticks
  // The cells whose times name no rate (bits 0 or 2), read at the title set's video
  // standard, by the bits; and the chain time's bits when it names none.
  std::array<std::vector<unsigned>, 4> unlabelledCells;
  std::optional<std::uint8_t> unlabelledTime;
  bool outOfOrder = false;
  bool repeated = false;
  bool zeroLength = false;
  bool lengthDiffers = false;
};

bool hasDuplicates(std::span<const PlayedCell> played) {
  std::vector<CellRef> cells;
  cells.reserve(played.size());
  for (const PlayedCell& cell : played) {
    cells.push_back({cell.first, cell.last});
  }
  std::sort(cells.begin(), cells.end());
  return std::adjacent_find(cells.begin(), cells.end()) != cells.end();
}

// `cellStarts` is the caller's room for the start of each cell, kept from chain to chain:
// the chain keeps its programs' alone. Past 80 lines: one walk down the chain's tables,
// each step able to end it with the reason it cannot be read.
Chain decodeChain(Output& out, ByteView chainTable, unsigned number,
                  const CellAddressMap& addresses, bool withCells,
                  std::optional<FrameRate> standard, std::vector<Sum>& cellStarts) {
  Chain chain;
  // The reason is written where the chain turns out unreadable: a readable one, as most
  // are, costs no string.
  ByteView located;
  if (ifoGetPGC(out, chainTable, static_cast<int>(number) - 1, located) != 0) {
    chain.why = format<"program chain %d cannot be read">(number);
    return chain;
  }
  const std::optional<ByteView> checked = ifoProgramChain(out, located);
  if (!checked) {
    chain.why = format<"program chain %d cannot be read">(number);
    return chain;
  }
  const ByteView pgc = *checked;
  chain.recordAt = pgc.origin();
  const std::optional<Time> time = ifoPlaybackTime(pgc, PGC_PLAYBACK_TIME_AT, standard);
  if (!time) {
    chain.why = format<"the playback time of program chain %d is not a time">(number);
    return chain;
  }
  chain.time = *time;
  chain.unlabelledTime = time->unlabelledRate;

  ByteView programMap;
  const int programs = ifoGetProgramMap(pgc, programMap);
  const EntryList map("program map", "programs", programMap, 0, 1,
                      static_cast<std::size_t>(std::max(programs, 0)));
  const std::size_t wholePrograms = wholeEntries(out, map);
  chain.entryCells.reserve(wholePrograms);
  for (std::size_t p = 0; p < wholePrograms; ++p) {
    chain.entryCells.push_back(programMap.u8(p));
  }

  ByteView cellPlayback;
  const int cells = ifoGetCellPlayback(pgc, cellPlayback);
  chain.cells = static_cast<unsigned>(std::max(cells, 0));
  const EntryList playback("cell playback table", "cells", cellPlayback, 0, CELL_PLAYBACK_SIZE,
                           chain.cells);
  if (wholeEntries(out, playback) < chain.cells) {
    chain.why = format<"the cell playback table of program chain %d is cut">(number);
    return chain;
  }
  // The facts of the titles that play it, read in the same walk; the position entries
  // that lie inside.
  ByteView cellPosition;
  ifoGetCellPosition(pgc, cellPosition);
  const EntryList positions("cell position table", "cells", cellPosition, 0, CELL_POSITION_SIZE,
                            chain.cells);
  ChainFacts facts = ifoChainHead(number, pgc, chain.cells, withCells);
  // Sized once: the cells lie wholly inside the table, so the count is bounded by it.
  cellStarts.clear();
  cellStarts.reserve(std::size_t{chain.cells} + 1);
  chain.counted.reserve(chain.cells);
  Sum sum;
  std::uint64_t cellTicks = 0;
  for (std::size_t i = 0; i < chain.cells; ++i) {
    const ByteView cell = playback.entry(i);
    cellStarts.push_back(sum);
    const CellPlayback entry = ifoCellPlayback(cell);
    const std::optional<CellPosition> position =
        i < positions.whole() ? std::optional(ifoCellPosition(positions.entry(i))) : std::nullopt;
    if (entry.blockType == 1 && (entry.blockMode == 2 || entry.blockMode == 3)) {
      ifoAddCell(facts, cell, entry, std::nullopt, position, addresses);
      continue;  // another angle of the block's first cell
    }
    const std::optional<Time> cellTime = ifoPlaybackTime(cell, CELL_TIME_AT, standard);
    if (!cellTime) {
      chain.why =
          format<"the playback time of cell %d of program chain %d is not a time">(i + 1, number);
      return chain;
    }
    ifoAddCell(facts, cell, entry, cellTime, position, addresses);
    if (cellTime->unlabelledRate) {
      chain.unlabelledCells[*cellTime->unlabelledRate].push_back(static_cast<unsigned>(i + 1));
    }
    const std::uint64_t ticks = ifoTicks(*cellTime);
    sum.add(*cellTime, ticks);
    cellTicks += ticks;
    chain.zeroLength = chain.zeroLength || cellTime->frames == 0;
    if (!chain.counted.empty() && entry.firstSector <= chain.counted.back().last) {
      chain.outOfOrder = true;
    }
    chain.counted.push_back({entry.firstSector, entry.lastSector, ticks});
  }
  chain.countedSum = sum;
  chain.programStarts.reserve(chain.entryCells.size());
  for (const std::uint8_t entryCell : chain.entryCells) {
    chain.programStarts.push_back(
        entryCell >= 1 && entryCell <= chain.cells ? cellStarts[entryCell - 1] : Sum{});
  }
  const std::uint64_t chainTicks = ifoTicks(chain.time);
  const std::uint64_t difference =
      chainTicks > cellTicks ? chainTicks - cellTicks : cellTicks - chainTicks;
  chain.lengthDiffers = difference > TICKS_PER_SECOND;
  // In disc order no cell can come twice.
  chain.repeated = chain.outOfOrder && hasDuplicates(chain.counted);
  ifoEndChain(facts);
  chain.facts = std::make_shared<const ChainFacts>(std::move(facts));
  chain.readable = true;
  return chain;
}

// The flags of the times in `played` that name no rate, read at `standard`: "cells 3,
// 4: no frame rate in their times (bits 10): read at 25 frames/s", the chain named where
// the title plays several, and "program chain 1: no frame rate in its time (bits 00):
// ..." for a chain's own time.
std::vector<std::string> rateFlagsOf(const std::vector<const Chain*>& played,
                                     std::optional<FrameRate> standard) {
  std::vector<std::string> flags;
  if (!standard) {
    return flags;  // no time that names no rate was read
  }
  const unsigned perSecond = framesPerSecond(*standard);
  for (const Chain* chain : played) {
    const unsigned number = chain->facts ? chain->facts->chain : 0;
    if (chain->unlabelledTime) {
      flags.push_back(
          format<"program chain %d: no frame rate in its time (bits %s): read at "
                 "%d frames/s">(number, *chain->unlabelledTime == 0 ? "00" : "10", perSecond));
    }
    for (const std::uint8_t bits : {std::uint8_t{0}, std::uint8_t{2}}) {
      const std::vector<unsigned>& cells = chain->unlabelledCells[bits];
      if (cells.empty()) {
        continue;
      }
      const std::string which = played.size() > 1 ? format<"program chain %d, ">(number) : "";
      flags.push_back(format<"%s%s %s: no frame rate in %s (bits %s): read at %d frames/s">(
          std::string_view(which), cells.size() == 1 ? "cell" : "cells", ifoNumberRuns(cells),
          cells.size() == 1 ? "its time" : "their times", bits == 0 ? "00" : "10", perSecond));
    }
  }
  return flags;
}

// A title of a title set, from its part-of-title entries; decoded once however many
// titles of the title search table name it.
struct SetTitle {
  bool readable = false;
  std::string why;  // when not readable
  // The chapters its part-of-title entry lists; null when that entry cannot be read.
  std::optional<unsigned> listedChapters;
  std::shared_ptr<const std::vector<unsigned>> programChains;
  std::optional<FrameCount> length;
  std::optional<unsigned> cells;
  std::shared_ptr<const std::vector<FrameCount>> chapterStarts;
  bool outOfOrder = false;
  bool repeated = false;
  bool zeroLength = false;
  bool lengthDiffers = false;
  // "cells 3, 4: no frame rate in their times (bits 10): read at 25 frames/s", "its
  // cells mix 25 and 30 frames/s": flags in the order they come.
  std::vector<std::string> rateFlags;
  std::size_t countedCells = 0;
  // In play order, while the title set is loaded: the chain's own list for a title of one
  // chain, as most are; else ownCells, whose buffer moves with the title.
  std::span<const PlayedCell> playedCells;
  std::vector<PlayedCell> ownCells;
  std::vector<PlayedCell> distinctCells;  // of playedCells, by sectors, while the set is loaded
  // The distinct cells are the played ones as they stand (cells in disc order, each once, as
  // most titles play them), and distinctCells is left empty.
  bool distinctArePlayed = false;
  TitleCellKeys keys;  // of playedCells
  std::shared_ptr<const TitleFacts> facts;
};

// One title set while it is loaded: its tables and the chains decoded so far.
class TitleSet {
 public:
  TitleSet(Output& out, const ifo_t& ifo, bool withCells)
      : out_(out), ifo_(ifo), withCells_(withCells) {
    if (const std::optional<ByteView> ptt = ifoSlot(ifo, SLOT_TITLE_INDEX)) {
      ptt_ = *ptt;
      titlesWhole_ = wholeEntries(out, ifoPttTitleOffsets(*ptt_));
    }
    chainTable_ = ifoSlot(ifo, SLOT_TITLE_PGCIT);
    if (chainTable_) {
      chains_.resize(ifoSearchEntries("title program chain table", *chainTable_).count);
      visits_.resize(chains_.size());
    }
    video_ = std::make_shared<const VideoAttributes>(decodeVideo());
    audio_ = std::make_shared<const std::vector<AudioStream>>(decodeAudio());
    subpictures_ = std::make_shared<const std::vector<SubpictureStream>>(decodeSubpictures());
  }

  // The titles whose offset word lies inside the table.
  std::size_t titlesWhole() const { return titlesWhole_; }
  // Shared by every row of the set.
  const std::shared_ptr<const VideoAttributes>& video() const { return video_; }
  const std::shared_ptr<const std::vector<AudioStream>>& audio() const { return audio_; }
  const std::shared_ptr<const std::vector<SubpictureStream>>& subpictures() const {
    return subpictures_;
  }

  // Title `k` of the set, counted from 1, with every chapter its part-of-title table lists.
  const SetTitle& title(unsigned k) {
    auto found = titles_.find(k);
    if (found == titles_.end()) {
      found = titles_.emplace(k, decodeTitle(k)).first;
    }
    return found->second;
  }

 private:
  const Chain* findChain(unsigned number) {
    if (number == 0 || number > chains_.size()) {
      return nullptr;
    }
    std::unique_ptr<Chain>& slot = chains_[number - 1];
    if (!slot) {
      slot = std::make_unique<Chain>(decodeChain(out_, *chainTable_, number, addresses(),
                                                 withCells_, standard(), scratch_.cellStarts));
    }
    return slot.get();
  }

  // Sorted once, when a chain of the set is first decoded: a set none of whose titles is
  // read (all past the rows its caller prints) costs no sort of its cell address table.
  const CellAddressMap& addresses() {
    if (!addresses_) {
      addresses_ = ifoCellAddressMap(ifoSlot(ifo_, SLOT_TITLE_CELL_ADDR));
    }
    return *addresses_;
  }

  // The rate of the title set's video standard: what a time that names no rate is read
  // at.
  std::optional<FrameRate> standard() const {
    const std::optional<std::string>& tv = video_->tvSystem;
    if (!tv) {
      return std::nullopt;
    }
    return *tv == "PAL" ? FrameRate::PAL_25 : FrameRate::NTSC_30;
  }

  SetTitle decodeTitle(unsigned k);
  VideoAttributes decodeVideo() const;
  std::vector<AudioStream> decodeAudio();
  std::vector<SubpictureStream> decodeSubpictures();

  Output& out_;
  const ifo_t& ifo_;
  bool withCells_ = true;  // the titles' facts keep their cell lists
  std::optional<ByteView> ptt_;
  std::size_t titlesWhole_ = 0;
  std::optional<ByteView> chainTable_;
  std::optional<CellAddressMap> addresses_;  // once a chain is decoded
  std::vector<std::unique_ptr<Chain>> chains_;
  TitleSetStreams streams_;  // the records as the title's facts read them
  // By chain number: the title being decoded that last played the chain, and where in
  // that title's chains it stands; decodeTitle's scratch, reused from title to title so
  // that looking a chain up costs no allocation.
  struct ChainVisit {
    std::uint32_t title = 0;
    std::uint32_t played = 0;
  };
  std::vector<ChainVisit> visits_;
  // decodeTitle's lists of the title being decoded, reused likewise.
  struct TitleScratch {
    std::vector<const Chain*> played;
    std::vector<Sum> chainStarts;
    std::vector<Sum> starts;
    std::vector<ChapterEntry> chapterEntries;
    std::vector<Sum> cellStarts;  // decodeChain's
  };
  TitleScratch scratch_;
  std::uint32_t decoding_ = 0;  // titles decoded so far, the current one included
  std::string entriesName_;     // of the current title's chapter entries, for warnings
  std::map<unsigned, SetTitle> titles_;
  std::shared_ptr<const VideoAttributes> video_;
  std::shared_ptr<const std::vector<AudioStream>> audio_;
  std::shared_ptr<const std::vector<SubpictureStream>> subpictures_;
};

// The language a record names when its type says it holds a code.
std::optional<std::string> streamLanguage(unsigned languageType, const std::uint8_t (&code)[2]) {
  if (languageType != 1) {
    return std::nullopt;
  }
  return ifoLanguageCode(code[0], code[1]);
}

VideoAttributes TitleSet::decodeVideo() const {
  const VideoRecord record = ifoVideoRecord(ifoHeader(ifo_).sub(TITLE_SET_VIDEO_AT));
  VideoAttributes video;
  video.mpeg = ifoVideoMpegVersion(record);
  if (const char* tvSystem = ifoTvSystemName(record)) {
    video.tvSystem = tvSystem;
  }
  if (const char* aspectRatio = ifoAspectRatioName(record)) {
    video.aspectRatio = aspectRatio;
  }
  video.resolution = ifoVideoResolution(record);
  return video;
}

std::vector<AudioStream> TitleSet::decodeAudio() {
  const ByteView header = ifoHeader(ifo_);
  const ByteView records(
      header.bytes().subspan(TITLE_SET_AUDIO_AT, AUDIO_RECORD_SIZE * MAX_AUDIO_STREAMS),
      TITLE_SET_AUDIO_AT);
  const EntryList list("audio attributes", "audio streams", records, 0, AUDIO_RECORD_SIZE,
                       header.be16(TITLE_SET_AUDIO_COUNT_AT));
  std::vector<AudioStream> streams;
  forEachEntry(out_, list, [&](ByteView bytes, std::size_t) {
    const AudioRecord record = ifoAudioRecord(bytes);
    AudioStream stream;
    if (record.coding) {
      stream.coding = ifoAudioCodingName(*record.coding);
    }
    stream.language = streamLanguage(record.languageType, record.language);
    stream.sampleRateHz = ifoSampleRateHz(record);
    stream.channels = record.channels;
    stream.quantizationBits = ifoQuantizationBits(record);
    stream.dynamicRangeControl = ifoDynamicRangeControl(record);
    if (const char* extension = ifoAudioCodeExtensionName(record.codeExtension)) {
      stream.codeExtension = extension;
    }
    if (const char* mode = ifoApplicationModeName(record.applicationMode)) {
      stream.applicationMode = mode;
    }
    stream.multichannelExtension = record.multichannelExtension;
    streams.push_back(std::move(stream));
    streams_.audio.push_back(record);
  });
  return streams;
}

std::vector<SubpictureStream> TitleSet::decodeSubpictures() {
  const ByteView header = ifoHeader(ifo_);
  const ByteView records(header.bytes().subspan(TITLE_SET_SUBPICTURE_AT,
                                                SUBPICTURE_RECORD_SIZE * MAX_SUBPICTURE_STREAMS),
                         TITLE_SET_SUBPICTURE_AT);
  const EntryList list("sub-picture attributes", "sub-picture streams", records, 0,
                       SUBPICTURE_RECORD_SIZE, header.be16(TITLE_SET_SUBPICTURE_COUNT_AT));
  std::vector<SubpictureStream> streams;
  forEachEntry(out_, list, [&](ByteView bytes, std::size_t) {
    const SubpictureRecord record = ifoSubpictureRecord(bytes);
    SubpictureStream stream{streamLanguage(record.languageType, record.language), std::nullopt};
    if (const char* extension = ifoSubpictureCodeExtensionName(record.codeExtension)) {
      stream.codeExtension = extension;
    }
    streams.push_back(std::move(stream));
  });
  streams_.subpictures = streams.size();
  return streams;
}

// Past 80 lines: one walk of the title's chapters gathers its chains, starts and cells,
// and the lengths, lists and flags are made from what that walk holds.
SetTitle TitleSet::decodeTitle(unsigned k) {
  SetTitle title;
  if (!ptt_) {
    title.why = "its title set has no part-of-title table";
    return title;
  }
  if (!chainTable_) {
    title.why = "its title set has no program chain table";
    return title;
  }
  if (k == 0 || k > titlesWhole_) {
    title.why = format<"the part-of-title table holds no title %d">(k);
    return title;
  }
  const ByteView ptt = *ptt_;
  const std::optional<PttTitleExtent> extent = ifoPttTitleExtent(ptt, k);
  if (!extent) {
    title.why = format<"the part-of-title table is cut in title %d">(k);
    return title;  // the next title's offset is cut
  }
  // A title that ends before it begins has no chapters here.
  const std::uint64_t listed = extent->ascending();
  title.listedChapters = static_cast<unsigned>(std::min<std::uint64_t>(listed, UINT32_MAX));
  const std::size_t wanted = *title.listedChapters;
  // More chapters than any title holds: a list of 64 Ki chapters named by each of 64 Ki
  // titles would cost the square of the disc's size.
  if (wanted > MAX_CHAPTERS) {
    title.why = format<"it claims %d chapters, more than a title holds (%d)">(wanted, MAX_CHAPTERS);
    return title;
  }
  entriesName_.clear();
  formatInto<"chapters of title %d">(entriesName_, k);
  const EntryList entries = ifoPttChapterList(ptt, *extent, entriesName_, wanted);

  ++decoding_;  // at most one per title of the title search table: no wrap
  std::vector<unsigned> order;
  // The set's scratch lists, emptied for this title: their room stays from title to title.
  std::vector<const Chain*>& played = scratch_.played;
  std::vector<Sum>& chainStarts = scratch_.chainStarts;  // by played chain: the chains before it
  std::vector<Sum>& starts = scratch_.starts;
  std::vector<ChapterEntry>& chapterEntries = scratch_.chapterEntries;
  played.clear();
  chainStarts.clear();
  starts.clear();
  starts.reserve(wanted);  // at most MAX_CHAPTERS
  chapterEntries.clear();
  chapterEntries.reserve(wanted);
  std::vector<std::shared_ptr<const ChainFacts>> playedChains;
  Sum length;
  bool readable = true;
  const std::size_t whole = forEachEntry(out_, entries, [&](ByteView entry, std::size_t) {
    const ptt_chapter_t chapter = ifoPttChapterEntry(entry);
    const unsigned number = chapter.pgc_number;
    const unsigned program = chapter.pg_number;
    const bool seen =
        number >= 1 && number <= visits_.size() && visits_[number - 1].title == decoding_;
    if (order.size() < 0xFFFF && !seen) {
      order.push_back(number);
    }
    const Chain* chain = findChain(number);  // found: number lies within visits_
    if (chain == nullptr) {
      title.why = format<"chapter %d names program chain %d, which the title set has not">(
          starts.size() + 1, number);
      readable = false;
      return false;
    }
    if (!chain->readable) {
      title.why = chain->why;
      readable = false;
      return false;
    }
    ChainVisit& visit = visits_[number - 1];
    if (!seen) {
      visit = {decoding_, static_cast<std::uint32_t>(played.size())};
      played.push_back(chain);
      playedChains.push_back(chain->facts);
      chainStarts.push_back(length);
      length.add(chain->time);
    }
    if (program == 0 || program > chain->entryCells.size()) {
      title.why = format<"chapter %d names program %d of program chain %d, past its program map">(
          starts.size() + 1, program, number);
      readable = false;
      return false;
    }
    const unsigned entryCell = chain->entryCells[program - 1];
    if (entryCell == 0 || entryCell > chain->cells) {
      title.why = format<"program %d of program chain %d enters cell %d, past its %s">(
          program, number, entryCell, counted(chain->cells, "cell"));
      readable = false;
      return false;
    }
    chapterEntries.push_back({number, program});
    Sum chapterStart = chainStarts[visit.played];
    chapterStart.add(chain->programStarts[program - 1]);
    starts.push_back(chapterStart);
    return true;
  });
  title.programChains = std::make_shared<const std::vector<unsigned>>(std::move(order));
  if (readable && whole < wanted) {
    title.why = format<"the part-of-title table is cut after %d of its %s">(
        whole, counted(wanted, "chapter"));
  } else if (readable && played.empty()) {
    title.why = "it has no chapters";
  }
  if (!readable || whole < wanted || played.empty()) {
    return title;
  }

  // The rate of the title's times, chains' and cells' alike; an all-zero title takes its
  // title set's. Times of two rates give a length and chapter starts in 1/30000 s, each
  // cell counted at its own rate.
  Sum every;
  for (const Chain* chain : played) {
    every.add(chain->time);
    every.add(chain->countedSum);
  }
  std::optional<FrameRate> rate = every.mixed ? FrameRate::MIXED : every.rate;
  if (!rate) {
    rate = standard();
  }
  if (rate) {
    title.length = lengthAt(length, *rate);
    std::vector<FrameCount> chapterStarts;
    chapterStarts.reserve(starts.size());
    for (const Sum& sum : starts) {
      chapterStarts.push_back(lengthAt(sum, *rate));
    }
    title.chapterStarts = std::make_shared<const std::vector<FrameCount>>(std::move(chapterStarts));
  }
  title.rateFlags = rateFlagsOf(played, standard());
  if (every.mixed) {
    title.rateFlags.emplace_back("its cells mix 25 and 30 frames/s");
  }

  unsigned cells = 0;
  const PlayedCell* previous = nullptr;
  for (const Chain* chain : played) {
    cells += chain->cells;
    title.outOfOrder = title.outOfOrder || chain->outOfOrder;
    title.repeated = title.repeated || chain->repeated;
    title.zeroLength = title.zeroLength || chain->zeroLength;
    title.lengthDiffers = title.lengthDiffers || chain->lengthDiffers;
    if (!chain->counted.empty()) {
      if (previous != nullptr && chain->counted.front().first <= previous->last) {
        title.outOfOrder = true;
      }
      previous = &chain->counted.back();
    }
    title.countedCells += chain->counted.size();
  }
  if (played.size() == 1) {
    title.playedCells = played.front()->counted;
  } else {
    title.ownCells.reserve(title.countedCells);
    for (const Chain* chain : played) {
      title.ownCells.insert(title.ownCells.end(), chain->counted.begin(), chain->counted.end());
    }
    title.playedCells = title.ownCells;
  }
  title.cells = cells;
  DistinctCells distinct = ifoDistinctCells(title.playedCells);
  title.keys = distinct.keys;
  title.distinctArePlayed =
      std::equal(distinct.cells.begin(), distinct.cells.end(), title.playedCells.begin(),
                 title.playedCells.end(), [](const PlayedCell& a, const PlayedCell& b) {
                   return a.first == b.first && a.last == b.last && a.ticks == b.ticks;
                 });
  if (!title.distinctArePlayed) {
    title.distinctCells = std::move(distinct.cells);
  }
  TitleFacts facts = ifoTitleFacts(std::move(playedChains), chapterEntries, streams_);
  if (!withCells_) {
    // The rows read the title's own facts alone: its chains' go with the title set.
    facts.chains = {};
  }
  title.facts = std::make_shared<const TitleFacts>(std::move(facts));
  // Cells in disc order cannot come twice; otherwise two chain numbers for one record
  // play its cells twice, and distinct records are compared cell by cell.
  if (title.outOfOrder && !title.repeated) {
    std::vector<std::size_t> records;
    for (const Chain* chain : played) {
      if (!chain->counted.empty()) {
        records.push_back(chain->recordAt);
      }
    }
    std::sort(records.begin(), records.end());
    if (std::adjacent_find(records.begin(), records.end()) != records.end()) {
      title.repeated = true;
    } else {
      std::vector<PlayedCell> all;
      for (const Chain* chain : played) {
        all.insert(all.end(), chain->counted.begin(), chain->counted.end());
      }
      title.repeated = hasDuplicates(all);
    }
  }
  title.readable = true;
  return title;
}

void fillFromSet(TitleOverview& row, TitleSet& set, const SetTitle& decoded, TitleCellKeys& cells) {
  row.video = set.video();
  row.audio = set.audio();
  row.subpictures = set.subpictures();
  // The chapters are the part-of-title table's; a title search entry that claims another
  // count says so, and changes nothing else.
  if (decoded.listedChapters) {
    if (row.title && row.chapters != *decoded.listedChapters) {
      row.flags.push_back(format<"the title search table claims %d chapter%s, the part-of-title "
                                 "table lists %d">(row.chapters, row.chapters == 1 ? "" : "s",
                                                   *decoded.listedChapters));
    }
    row.chapters = *decoded.listedChapters;
  } else if (!row.title) {
    row.chapters = 0;
  }
  row.programChains = decoded.programChains;
  if (!decoded.readable) {
    row.flags.push_back(FLAG_UNREADABLE);
    row.unreadable = decoded.why;
    return;
  }
  row.length = decoded.length;
  row.cells = decoded.cells;
  row.chapterStarts = decoded.chapterStarts;
  row.facts = decoded.facts;
  if (decoded.outOfOrder) {
    row.flags.push_back(FLAG_OUT_OF_ORDER);
  }
  if (decoded.repeated) {
    row.flags.push_back(FLAG_REPEATED);
  }
  if (decoded.zeroLength) {
    row.flags.push_back(FLAG_ZERO_LENGTH);
  }
  if (decoded.lengthDiffers) {
    row.flags.push_back(FLAG_LENGTH_DIFFERS);
  }
  row.flags.insert(row.flags.end(), decoded.rateFlags.begin(), decoded.rateFlags.end());
  // A title of no length (its times mix rates or are not BCD) is not ranked either.
  if (decoded.length) {
    row.evidence.cellTicks = decoded.keys.distinctTicks;
  }
  cells = decoded.keys;
}

}  // namespace

std::string ifoUnreadReason(const DiscOverview& overview, const TitleOverview& title) {
  if (title.titleSetUnreadable && !title.flags.empty()) {
    return title.flags.front();  // the file's own flag, with its remedy
  }
  for (const std::string& flag : title.flags) {
    if (flag == FLAG_TITLE_SET_MISSING) {
      return format<"%s: neither VTS_%02d_0.IFO nor its backup is on the disc">(
          std::string_view(flag), title.titleSet);
    }
    if (flag == FLAG_UNREADABLE) {
      std::string reason = title.unreadable.empty() ? flag : flag + ": " + title.unreadable;
      if (std::binary_search(overview.backupsAtHand.begin(), overview.backupsAtHand.end(),
                             title.titleSet)) {
        reason += "; try --backup";
      }
      return reason;
    }
  }
  return {};
}

std::optional<std::uint64_t> ifoMeanBitRate(const TitleOverview& title) {
  if (!title.facts || !title.length || title.length->frames == 0) {
    return std::nullopt;
  }
  // In double: sectors × 16384 bits over the length's 1/30000 s ticks; exact enough for
  // a mean, and no product can wrap.
  const double bits = static_cast<double>(title.facts->sectors) * 2048.0 * 8.0;
  const double seconds = static_cast<double>(ifoTicks(*title.length)) / 30000.0;
  return static_cast<std::uint64_t>(bits / seconds + 0.5);
}

namespace {

// The menus by menu type; types 0 and 1 have none.
constexpr const char* MENU_NAMES[] = {nullptr,       nullptr, "title", "root",
                                      "sub-picture", "audio", "angle", "chapter"};

}  // namespace

const char* ifoMenuTypeName(unsigned type) {
  return type < std::size(MENU_NAMES) ? MENU_NAMES[type] : nullptr;
}

namespace {

// The menu language units of a file's menu program chain unit table, each with the
// menus its chains are the entries of, once each and in the order of their types; null
// without the table. Units that locate the same language unit read it once, and all
// the units together read at most four entries for each 8 bytes of the table: a
// hostile table of overlapping units costs its size, not its square, and the units past
// that bound have no menus read (null). Read quietly: the command listing is the view
// that reports a cut menu table.
std::optional<std::vector<MenuLanguageUnit>> menuLanguagesOf(const ifo_t& ifo) {
  const std::optional<ByteView> table = ifoSlot(ifo, SLOT_MENU_PGCIT);
  if (!table) {
    return std::nullopt;
  }
  Output quiet(Output::Discarding::ALL);
  struct Located {
    std::optional<std::uint8_t> menus;
    unsigned unit = 0;  // the first unit to locate it, from 1
  };
  std::map<std::size_t, Located> menusAt;            // by offset
  std::size_t budget = 4 * (table->size() / 8 + 1);  // entries left to read
  std::vector<MenuLanguageUnit> units;
  const EntryList entries = ifoSearchEntries("menu program chain unit table", *table);
  units.reserve(entries.whole());
  forEachEntry(quiet, entries, [&](ByteView entry, std::size_t i) {
    MenuLanguageUnit unit{{entry.u8(0), entry.u8(1)}, {}};
    const std::optional<ByteView> lu = ifoLocatedRecord(quiet, *table, entry, i);
    if (lu) {
      auto [found, added] =
          menusAt.try_emplace(lu->origin(), Located{{}, static_cast<unsigned>(i + 1)});
      if (!added) {
        // The same unit again: one more of the run before it, or a run of its own.
        MenuLanguageUnit* last = units.empty() ? nullptr : &units.back();
        if (last != nullptr && last->sameAs == found->second.unit &&
            last->languageCode == unit.languageCode) {
          ++last->units;
          return;
        }
        unit.sameAs = found->second.unit;
        unit.menuTypes = found->second.menus;
        units.push_back(std::move(unit));
        return;
      }
      if (ifoLanguageUnitFits(quiet, *lu)) {
        const EntryList chains = ifoSearchEntries("language unit", *lu);
        if (chains.whole() <= budget) {
          budget -= chains.whole();
          unsigned types = 0;  // bit n for menu type n
          forEachEntry(quiet, chains, [&](ByteView chain, std::size_t) {
            const std::optional<unsigned> type = ifoEntryMenuType(chain);
            if (type && ifoMenuTypeName(*type) != nullptr) {
              types |= 1U << *type;
            }
          });
          found->second.menus = static_cast<std::uint8_t>(types);
        }
      } else {
        found->second.menus = std::uint8_t{0};  // a unit whose header is cut has no chains
      }
      unit.menuTypes = found->second.menus;
    }
    units.push_back(std::move(unit));
  });
  return units;
}

// The titles the video manager's title search table lists, each by the title set it names
// in `bySet`.
void readManagerTitles(Output& out, DiscFiles& files, DiscOverview& overview,
                       std::vector<std::vector<std::size_t>>& bySet) {
  const Disc& disc = files.disc();
  if (disc.hasManager) {
    const std::shared_ptr<const ifo_t> manager = files.file(out, VIDEO_MANAGER);
    if (manager && ifoIsVMG(*manager) == 0) {
      overview.fromManager = true;
      overview.titleSets = ifoHeader(*manager).be16(TITLE_SET_COUNT_AT);
      overview.manager = ifoManagerFacts(ifoHeader(*manager));
      overview.managerMenuLanguages = menuLanguagesOf(*manager);
      if (const std::optional<ByteView> search = ifoSlot(*manager, SLOT_TITLE_INDEX)) {
        const EntryList entries = ifoTitleSearchEntries(*search, "titles");
        // Grown once: the rows are large, and growing them by doubling touches twice the
        // memory. The entries that lie inside the table bound it.
        overview.titles.reserve(entries.whole());
        forEachEntry(out, entries, [&](ByteView entry, std::size_t i) {
          const TitleSearchEntry title = ifoTitleSearchEntry(entry);
          TitleOverview row;
          row.title = static_cast<unsigned>(i + 1);
          row.angles = title.angles;
          row.chapters = title.chapters;
          row.titleSet = title.titleSet;
          row.titleInSet = title.titleInSet;
          row.prohibited = ifoUserOperationNames(ifoTitleSearchProhibited(title.type));
          bySet[row.titleSet].push_back(overview.titles.size());
          overview.titles.push_back(std::move(row));
        });
      }
    }
  }
}

// The titles of one title set (its `rows`) that play the set's other titles in sequence,
// and those that play most of another's sectors, among the rows read.
void findSequencesAndOverlaps(std::vector<TitleOverview>& titles, TitleSet& set,
                              const std::vector<std::size_t>& rows, std::size_t readRows) {
  // Titles that play the set's other titles in sequence, found while its cells are here,
  // among the rows read. A title alone in its set plays no other and overlaps none, as
  // each title of a disc of one title a set does.
  const std::size_t rowsRead = static_cast<std::size_t>(std::count_if(
      rows.begin(), rows.end(), [readRows](std::size_t row) { return row < readRows; }));
  if (rowsRead < 2) {
    return;
  }
  std::vector<std::span<const PlayedCell>> played;
  std::vector<std::span<const PlayedCell>> distinct;
  std::vector<std::uint64_t> orderedHashes;  // of each played list, as its keys hold it
  played.reserve(rows.size());
  distinct.reserve(rows.size());
  orderedHashes.reserve(rows.size());
  for (const std::size_t row : rows) {
    if (row >= readRows) {
      break;  // ascending: the rest are past it too
    }
    const SetTitle& decoded = set.title(titles[row].titleInSet);
    played.emplace_back(decoded.readable ? std::span<const PlayedCell>(decoded.playedCells)
                                         : std::span<const PlayedCell>());
    distinct.emplace_back(!decoded.readable ? std::span<const PlayedCell>()
                          : decoded.distinctArePlayed
                              ? std::span<const PlayedCell>(decoded.playedCells)
                              : std::span<const PlayedCell>(decoded.distinctCells));
    orderedHashes.push_back(decoded.readable ? decoded.keys.orderedHash
                                             : ifoTitleCellKeys({}).orderedHash);
  }
  const std::vector<std::vector<std::size_t>> sequences = ifoFindSequences(played, orderedHashes);
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    for (const std::size_t part : sequences[i]) {
      titles[rows[i]].evidence.plays.push_back(rows[part]);
    }
  }
  const std::vector<std::optional<SectorOverlap>> overlaps = ifoFindOverlaps(distinct);
  for (std::size_t i = 0; i < overlaps.size(); ++i) {
    if (overlaps[i]) {
      titles[rows[i]].evidence.overlaps =
          TitleEvidence::Overlap{rows[overlaps[i]->other], overlaps[i]->percent};
    }
  }
}

DiscOverview buildOverview(Output& out, DiscFiles& files, std::optional<unsigned> onlyTitle,
                           OverviewDetail detail, std::size_t readRows) {
  const Disc& disc = files.disc();
  DiscOverview overview;
  overview.source = disc.source;
  overview.volume = disc.volume;
  overview.vobFiles = disc.vobFiles;
  if (const UnusableFile* manager = disc.unusableFile(VIDEO_MANAGER)) {
    out.error<"%s">(std::string_view(manager->line));
  }

  // The video manager's titles; it is released before the first title set is loaded.
  std::vector<std::vector<std::size_t>> bySet(256);  // rows, by the title set they name
  readManagerTitles(out, files, overview, bySet);

  std::vector<TitleCellKeys> cells(overview.titles.size());
  std::vector<bool> present(256, false);
  for (const unsigned number : disc.titleSets) {
    if (number < present.size()) {
      present[number] = true;
    }
  }
  if (!overview.fromManager) {
    overview.titleSets = static_cast<unsigned>(disc.titleSets.size());
  }
  // The one title set that --chapters needs, when the video manager says which.
  std::optional<unsigned> needed;
  if (onlyTitle && overview.fromManager && *onlyTitle >= 1 &&
      *onlyTitle <= overview.titles.size()) {
    needed = overview.titles[*onlyTitle - 1].titleSet;
  }
  for (const UnusableFile& file : disc.unusable) {
    if (file.number == VIDEO_MANAGER || (needed && file.number != *needed)) {
      continue;
    }
    out.error<"%s">(std::string_view(file.line));
    if (file.number < bySet.size()) {
      for (const std::size_t row : bySet[file.number]) {
        overview.titles[row].flags.push_back(file.flag);
        overview.titles[row].titleSetUnreadable = true;
      }
    }
  }
  for (const unsigned number : disc.titleSets) {
    if (number >= bySet.size() || (overview.fromManager && bySet[number].empty()) ||
        (needed && number != *needed)) {
      continue;
    }
    const std::shared_ptr<const ifo_t> ifo = files.file(out, number);
    if (!ifo || ifoIsVTS(*ifo) != 0) {
      for (const std::size_t row : bySet[number]) {
        overview.titles[row].flags.push_back(FLAG_UNREADABLE);
        overview.titles[row].unreadable =
            ifo ? format<"VTS_%02d_0.IFO is not a title set's information file">(number)
                : format<"the information file of title set %d cannot be loaded">(number);
      }
      continue;
    }
    TitleSet set(out, *ifo, detail == OverviewDetail::FULL);
    overview.titleSetFacts.push_back(
        {number, ifoTitleSetCategory(ifoHeader(*ifo)), menuLanguagesOf(*ifo)});
    if (!overview.fromManager) {
      // Its own titles, from its part-of-title table: grown once per set (the rows are
      // large), and never by less than doubling, however many sets follow.
      const std::size_t rows =
          overview.titles.size() + std::min<std::size_t>(set.titlesWhole(), 0xFFFF);
      if (rows > overview.titles.capacity()) {
        overview.titles.reserve(std::max(rows, 2 * overview.titles.capacity()));
      }
      for (std::size_t k = 1; k <= set.titlesWhole() && k <= 0xFFFF; ++k) {
        bySet[number].push_back(overview.titles.size());
        TitleOverview& row = overview.titles.emplace_back();
        row.titleSet = number;
        row.titleInSet = static_cast<unsigned>(k);
      }
      cells.resize(overview.titles.size());
    }
    for (const std::size_t row : bySet[number]) {
      if (row >= readRows) {
        break;  // ascending: the rest are past it too
      }
      TitleOverview& title = overview.titles[row];
      fillFromSet(title, set, set.title(title.titleInSet), cells[row]);
    }
    // Sequences and overlaps, while the set's cells are here.
    findSequencesAndOverlaps(overview.titles, set, bySet[number], readRows);
  }
  if (overview.fromManager) {
    for (std::size_t number = 0; number < bySet.size(); ++number) {
      if (!present[number] && disc.unusableFile(static_cast<unsigned>(number)) == nullptr) {
        for (const std::size_t row : bySet[number]) {
          overview.titles[row].flags.push_back(FLAG_TITLE_SET_MISSING);
        }
      }
    }
  }
  // A title set's VOB that the image cut short flags each of its titles.
  for (const VobFile& vob : disc.vobFiles ? *disc.vobFiles : std::vector<VobFile>{}) {
    if (vob.held && vob.number < bySet.size()) {
      for (const std::size_t row : bySet[vob.number]) {
        overview.titles[row].flags.push_back(vob.name + ": it lies past the end of the image");
      }
    }
  }
  ifoFlagSharedCells(overview.titles, cells);
  overview.mainTitle = ifoChooseByLength(overview.titles);
  return overview;
}

}  // namespace

DiscOverview ifoBuildOverview(Output& out, DiscFiles& files, std::optional<unsigned> onlyTitle,
                              OverviewDetail detail, std::size_t readRows) {
  try {
    return buildOverview(out, files, onlyTitle, detail, readRows);
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (overview)\n">(SourceLocation::current());
    DiscOverview overview;
    overview.source = files.disc().source;
    overview.mainTitle.reasons.push_back({"no-memory", "the disc could not be read: no memory"});
    return overview;
  }
}

DiscOverview ifoBuildOverview(Output& out, const Disc& disc, std::optional<unsigned> onlyTitle,
                              OverviewDetail detail, std::size_t readRows) {
  DiscFiles files(disc);
  return ifoBuildOverview(out, files, onlyTitle, detail, readRows);
}

const TitleOverview* ifoFindTitle(const DiscOverview& overview, unsigned number) {
  if (number == 0 || number > overview.titles.size()) {
    return nullptr;
  }
  return &overview.titles[number - 1];
}
