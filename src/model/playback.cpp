#include "model/playback.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "decode/chain_tables.hpp"
#include "decode/part_of_title.hpp"
#include "decode/pgc_layout.hpp"
#include "decode/title_search.hpp"
#include "io/byte_view.hpp"
#include "io/entry_list.hpp"
#include "io/format.hpp"
#include "model/disc_files.hpp"
#include "model/disc_map.hpp"
#include "model/main_title.hpp"
#include "model/play_registers.hpp"
#include "model/title_detail.hpp"
#include "model/title_overview.hpp"
#include "report/ifo_main.hpp"

namespace {

// ---------------------------------------------------------------- the machine's state

enum class Phase : std::uint8_t { PRE, CELLS, CELL_COMMAND, BUTTONS, POST };

// A chain and where in it the machine stands.
struct Position {
  PlayDomain domain = PlayDomain::FIRST_PLAY;
  unsigned titleSet = 0;
  unsigned languageUnit = 0;
  unsigned chain = 0;
  Phase phase = Phase::PRE;
  unsigned index = 0;  // the line (from 0) of PRE and POST, the cell (from 1) otherwise
};

inline constexpr std::uint16_t ALL_GPRMS = 0xFFFF;

// A state's two hashes: of its place with every register, and of its place with the
// general registers of `steering` (bit n: GPRM n counts), the mask itself mixed in so
// that states hashed under two masks never meet.
struct StateHashPair {
  std::uint64_t steering = 0;
  std::uint64_t all = 0;
};

// The registers four to a word as memory holds them, and the mask of `steering` over
// those words, laid out the same way whatever the byte order.
using RegisterWords = std::array<std::uint64_t, GPRM_COUNT / 4>;
inline RegisterWords steeringWords(std::uint16_t steering) {
  std::array<std::uint16_t, GPRM_COUNT> lanes{};
  for (std::size_t i = 0; i < GPRM_COUNT; ++i) {
    lanes[i] = (unsigned{steering} >> i & 1U) != 0 ? std::uint16_t{0xFFFF} : std::uint16_t{0};
  }
  RegisterWords words{};
  std::memcpy(words.data(), lanes.data(), sizeof words);
  return words;
}

inline StateHashPair hashState(const Position& at, const Registers& registers,
                               std::uint16_t steering, const RegisterWords& mask) {
  // A multiply per word and one finishing mix (splitmix64's): cheap at every step, and
  // states that differ in one bit differ in half the hash's bits. The place and the
  // system registers are mixed once for both.
  const auto mix = [](std::uint64_t into, std::uint64_t value) {
    return (into ^ value) * 0x9E3779B97F4A7C15ULL;
  };
  static_assert(sizeof registers.sprm % 8 == 0 && sizeof registers.gprm % 8 == 0);
  std::array<std::uint64_t, sizeof registers.sprm / 8> system{};
  std::memcpy(system.data(), registers.sprm.data(), sizeof system);
  RegisterWords general{};
  std::memcpy(general.data(), registers.gprm.data(), sizeof general);
  std::uint64_t hash =
      mix(0, static_cast<std::uint64_t>(at.domain) << 40U | std::uint64_t{at.titleSet} << 32U |
                 std::uint64_t{at.languageUnit} << 16U | static_cast<std::uint64_t>(at.phase));
  hash = mix(hash, std::uint64_t{at.chain} << 32U | at.index);
  for (const std::uint64_t word : system) {
    hash = mix(hash, word);
  }
  std::uint64_t all = hash;
  std::uint64_t steered = mix(hash, steering);
  for (std::size_t i = 0; i < general.size(); ++i) {
    all = mix(all, general[i]);
    steered = mix(steered, general[i] & mask[i]);
  }
  const auto finish = [](std::uint64_t h) {
    h = (h ^ (h >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 27U)) * 0x94D049BB133111EBULL;
    return h ^ (h >> 31U);
  };
  return {finish(steered), finish(all)};
}

// The states a trace has been in, each by a 64-bit hash of its place and the registers
// that steer, beside the hash of all its registers, in an open-addressed table that
// doubles as it fills: a hundred thousand states cost 4 MiB and a few nanoseconds each.
// Two states of one hash (about one trace in 10^9 at the step limit) would be taken for
// a loop.
class StateHashes {
 public:
  enum class Seen : std::uint8_t {
    NEW,
    SAME,           // the place and every register
    SAME_STEERING,  // the place and the registers that steer; others differ
  };

  Seen insert(std::uint64_t steering, std::uint64_t all) {
    steering |= 1U;  // 0 marks an empty slot
    if ((count_ + 1) * 2 > slots_.size()) {
      grow();
    }
    std::size_t at = static_cast<std::size_t>(steering) & (slots_.size() - 1);
    while (slots_[at].steering != 0) {
      if (slots_[at].steering == steering) {
        return slots_[at].all == all ? Seen::SAME : Seen::SAME_STEERING;
      }
      at = (at + 1) & (slots_.size() - 1);
    }
    slots_[at] = {steering, all};
    ++count_;
    return Seen::NEW;
  }
  // False when the hash was there already.
  bool insert(std::uint64_t hash) { return insert(hash, hash) == Seen::NEW; }

 private:
  struct Slot {
    std::uint64_t steering = 0;
    std::uint64_t all = 0;
  };
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.steering != 0) {
        insert(slot.steering, slot.all);
      }
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// Where a CallSS left the title.
struct Resume {
  unsigned titleSet = 0;
  unsigned chain = 0;
  unsigned cell = 1;
  std::array<std::uint16_t, 4> titleRegisters{};  // SPRM 4 to 7
};

// ---------------------------------------------------------------- the disc

std::uint16_t languageWord(std::string_view language) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(language[0]) << 8U |
                                    static_cast<unsigned char>(language[1]));
}

// A chain as the machine reads it.
struct ChainView {
  ByteView pgc;
  std::optional<CommandLists> lists;
  ChainLinks links;
  unsigned programs = 0;
  unsigned cells = 0;  // whole cell playback entries
  ByteView programMap;
  ByteView cellTable;
  std::optional<unsigned> menuType;  // a menu chain's entry type
  std::string language;              // a menu chain's unit's language
};

// The files the machine reads, from the run's one copy of the disc's files: the video
// manager, and the last few title sets it used, kept while the chains' views point into
// them.
class PlayFiles {
 public:
  PlayFiles(DiscFiles& files, Output& quiet) : files_(files), quiet_(quiet) {
    if (files.disc().hasManager) {
      manager_ = files.file(quiet, VIDEO_MANAGER);
      if (manager_ && ifoIsVMG(*manager_) != 0) {
        manager_.reset();
      }
    }
  }

  const ifo_t* manager() const { return manager_.get(); }

  // Title set `number`, when it loads as one.
  const ifo_t* titleSet(unsigned number) {
    for (auto& [n, ifo] : sets_) {
      if (n == number) {
        return ifo.get();
      }
    }
    const std::vector<unsigned>& titleSets = files_.disc().titleSets;
    if (std::find(titleSets.begin(), titleSets.end(), number) == titleSets.end()) {
      return nullptr;
    }
    std::shared_ptr<const ifo_t> ifo = files_.file(quiet_, number);
    if (!ifo || ifoIsVTS(*ifo) != 0) {
      return nullptr;
    }
    if (sets_.size() >= KEPT) {
      sets_.erase(sets_.begin());
    }
    sets_.emplace_back(number, std::move(ifo));
    return sets_.back().second.get();
  }

  const ifo_t* fileOf(PlayDomain domain, unsigned titleSet) {
    return domain == PlayDomain::FIRST_PLAY || domain == PlayDomain::MANAGER_MENU
               ? manager()
               : this->titleSet(titleSet);
  }

 private:
  static constexpr std::size_t KEPT = 4;
  DiscFiles& files_;
  Output& quiet_;
  std::shared_ptr<const ifo_t> manager_;
  std::vector<std::pair<unsigned, std::shared_ptr<const ifo_t>>> sets_;
};

std::optional<ChainView> chainView(Output& quiet, ByteView pgc) {
  if (!pgc.fits(0, PGC_FIXED_SIZE)) {
    return std::nullopt;
  }
  ChainView view;
  view.pgc = pgc;
  view.lists = ifoCommandLists(quiet, pgc);
  view.links = ifoChainLinks(pgc).value_or(ChainLinks{});
  view.programs = static_cast<unsigned>(std::max(ifoGetProgramMap(pgc, view.programMap), 0));
  const int cellCount = ifoGetCellPlayback(pgc, view.cellTable);
  const EntryList cells("cell playback table", "cells", view.cellTable, 0, CELL_PLAYBACK_SIZE,
                        static_cast<std::size_t>(std::max(cellCount, 0)));
  view.cells = static_cast<unsigned>(cells.whole());
  return view;
}

// The language unit of `table` for the menu language `want`: the unit of that language,
// else the first. Nothing when the table has no whole unit.
std::optional<unsigned> chooseUnit(ByteView table, std::uint16_t want) {
  const EntryList units = ifoSearchEntries("menu program chain unit table", table);
  const std::size_t whole = units.whole();
  if (whole == 0) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < whole; ++i) {
    if (units.entry(i).be16(0) == want) {
      return static_cast<unsigned>(i + 1);
    }
  }
  return 1U;
}

// ---------------------------------------------------------------- the machine

std::string playTicksText(std::uint64_t ticks) {
  return ifoTicksText(ticks);
}

class Machine {
 public:
  Machine(DiscFiles& files, const DiscOverview& overview, const PlayOptions& options,
          const ButtonSource& buttons, PlayTrace& trace, std::uint16_t steeringSeed = 0)
      : quietOut_(Output::Discarding::ALL),
        files_(files, quietOut_),
        overview_(overview),
        options_(options),
        buttons_(buttons),
        trace_(trace),
        steering_(steeringSeed) {}

  // Insertion: the region check and the first-play chain; false when the disc does not
  // play.
  bool begin() {
    const ifo_t* manager = files_.manager();
    if (manager == nullptr) {
      stop(PlayStop::NO_FIRST_PLAY, "no video manager: nothing plays at insertion");
      return false;
    }
    setUp(*manager);
    if (const std::optional<std::string> refused = regionRefused(*manager)) {
      stop(PlayStop::REGION, *refused);
      return false;
    }
    const ByteView header = ifoHeader(*manager);
    const std::uint32_t offset = ifoFirstPlayOffset(header);
    if (offset == 0 || offset >= header.size()) {
      stop(PlayStop::NO_FIRST_PLAY, "the disc has no first-play chain");
      return false;
    }
    at_ = {.domain = PlayDomain::FIRST_PLAY, .phase = Phase::PRE, .index = 0};
    trace_.path.push_back("first play");
    return true;
  }

  void run() {
    if (!begin()) {
      return;
    }
    // The states grow with the steps, as most traces end in a few dozen: room for the
    // step limit's hundred thousand up front would cost every trace a megabyte of fresh
    // pages, more than the rest of a short trace.
    while (!stopped_) {
      if (stepsTaken_ >= options_.stepLimit) {
        stop(PlayStop::STEP_LIMIT, format<"%d steps: the trace ends there">(options_.stepLimit));
        break;
      }
      const StateHashPair hashes = stateHashes();
      const StateHashes::Seen seen = seen_.insert(hashes.steering, hashes.all);
      if (seen == StateHashes::Seen::SAME) {
        stop(PlayStop::LOOP, "a state seen before: the same chain, place in it and registers");
        break;
      }
      if (seen == StateHashes::Seen::SAME_STEERING) {
        stop(PlayStop::LOOP,
             "a state seen before: the same chain, place in it and registers, but for "
             "registers no command tests");
        break;
      }
      step();
      if (const std::optional<std::size_t> row = takeTitleStarted();
          row && std::find(trace_.titlesStarted.begin(), trace_.titlesStarted.end(), *row) ==
                     trace_.titlesStarted.end()) {
        trace_.titlesStarted.push_back(*row);
      }
    }
    chooseFilm();
  }

  // ------------------------------------------------------------ for the map

  // What the machine is, between two steps: enough to go on from there along another
  // choice.
  struct Snapshot {
    Position at;
    Registers registers;
    std::optional<unsigned> startCell;
    unsigned lastCell = 0;
    std::optional<Resume> resume;
    MenuHighlight highlight;
    bool fromStart = false;
    bool cellsBegun = false;
  };
  Snapshot snapshot() const {
    return {at_, registers_, startCell_, lastCell_, resume_, highlight_, fromStart_, cellsBegun_};
  }
  void restore(const Snapshot& saved) {
    at_ = saved.at;
    registers_ = saved.registers;
    startCell_ = saved.startCell;
    lastCell_ = saved.lastCell;
    resume_ = saved.resume;
    highlight_ = saved.highlight;
    fromStart_ = saved.fromStart;
    cellsBegun_ = saved.cellsBegun;
    trace_.path.clear();  // the path from here on; the explorer keeps what came before
    stopped_ = false;
    titleStarted_.reset();
  }
  std::uint64_t stateHash() { return stateHashes().steering; }
  // The registers that steered the commands met so far.
  std::uint16_t steering() const { return steering_.mask(); }
  bool stopped() const { return stopped_; }
  const PlayTrace& trace() const { return trace_; }
  void stepOnce() { step(); }

  // A menu cell waits for the viewer: its buttons are selected, the press is next.
  bool atChoice() const { return !stopped_ && at_.phase == Phase::BUTTONS; }
  const MenuHighlight& highlight() const { return highlight_; }
  // The menu cell waiting, as --play names it.
  PlayPlace choicePlace() {
    loadChain();
    PlayPlace where = place();
    where.cell = at_.index;
    return where;
  }
  // Whether the menu cell waiting ends by itself: a selection time with a forced-activate
  // button, or a still that runs out.
  bool choiceTimesOut() {
    loadChain();
    const unsigned count = static_cast<unsigned>(highlight_.buttons.size());
    if (highlight_.forcedActivate >= 1 && highlight_.forcedActivate <= count &&
        highlight_.selectionEnd != 0) {
      return true;
    }
    return stillOf(at_.index) != STILL_INFINITE;
  }
  // The next press: button `number` selected and pressed, or (0) the viewer waits.
  void choose(unsigned number) { choice_ = number; }

  // The title whose cells began at its start since the last call.
  std::optional<std::size_t> takeTitleStarted() {
    const std::optional<std::size_t> row = titleStarted_;
    titleStarted_.reset();
    return row;
  }

 private:
  StateHashPair stateHashes() {
    if (steering_.mask() != wordsMask_) {
      wordsMask_ = steering_.mask();
      steeringWords_ = steeringWords(wordsMask_);
    }
    return hashState(at_, registers_, wordsMask_, steeringWords_);
  }

  // ------------------------------------------------------------ set-up

  void setUp(const ifo_t& manager) {
    unsigned region = 1;
    if (options_.region) {
      region = *options_.region;
      trace_.regionFromDisc = false;
    } else {
      // The first region the disc allows; region 8 when it allows none.
      const std::vector<unsigned> allowed = ifoManagerFacts(ifoHeader(manager)).regions;
      region = allowed.empty() ? 8 : allowed.front();
    }
    trace_.region = region;
    registers_.sprm[20] = static_cast<std::uint16_t>(1U << (region - 1));
    if (options_.language) {
      trace_.language = *options_.language;
      const std::uint16_t word = languageWord(*options_.language);
      registers_.sprm[0] = word;
      registers_.sprm[16] = word;
      registers_.sprm[18] = word;
    }
    trace_.plausibleTicks = ifoPlausibleLongestTicks(overview_.titles);
  }

  // A player set to a region the disc prohibits refuses the disc before first play:
  // "the disc does not play in region 3 (it allows 1, 2)".
  std::optional<std::string> regionRefused(const ifo_t& manager) const {
    const std::vector<unsigned> regions = ifoManagerFacts(ifoHeader(manager)).regions;
    if (std::find(regions.begin(), regions.end(), trace_.region) != regions.end()) {
      return std::nullopt;
    }
    std::string allowed;
    for (const unsigned region : regions) {
      formatInto<"%s%d">(allowed, allowed.empty() ? "" : ", ", region);
    }
    return format<"the disc does not play in region %d (it allows %s)">(
        trace_.region, allowed.empty() ? std::string("none") : allowed);
  }

  // ------------------------------------------------------------ steps

  void stop(PlayStop why, std::string text) {
    trace_.stop = why;
    trace_.stopText = std::move(text);
    trace_.settled = why == PlayStop::ENDED || why == PlayStop::LOOP || why == PlayStop::MENU_WAITS;
    stopped_ = true;
  }

  // The film: the longest plausible title the path played in full, and at least a tenth
  // of the longest plausible title. A path cut before it came to rest keeps one only when
  // it is at least half the longest plausible title: what came after might have led
  // elsewhere.
  static constexpr std::uint64_t FILM_SHARE_TENTHS = 10;
  void chooseFilm() {
    std::optional<std::size_t> film;
    const auto ticks = [&](std::size_t row) {
      return overview_.titles[row].evidence.plausibleTicks;
    };
    for (const std::size_t row : trace_.playedInFull) {
      const TitleEvidence& evidence = overview_.titles[row].evidence;
      if (!evidence.cellTicks || evidence.impossibleRate || !evidence.plays.empty()) {
        continue;
      }
      if (!film || ticks(row) > ticks(*film)) {
        film = row;
      }
    }
    // Under a tenth of the longest plausible title is a warning, a trailer or an intro.
    if (film && ticks(*film) * FILM_SHARE_TENTHS < trace_.plausibleTicks) {
      film.reset();
    }
    if (film && !trace_.settled && ticks(*film) * 2 < trace_.plausibleTicks) {
      film.reset();
    }
    if (!film) {
      return;
    }
    const TitleOverview& title = overview_.titles[*film];
    trace_.filmRow = film;
    trace_.filmTitle = title.title;
    trace_.filmTitleSet = title.titleSet;
    trace_.filmTitleInSet = title.titleInSet;
    trace_.filmTicks = *title.evidence.cellTicks;
    // The path in short ends at the film; the deciding steps too.
    const auto step = firstCells_.find(*film);
    if (step != firstCells_.end()) {
      trace_.filmStep = step->second.step;
      std::string& effect = trace_.steps[step->second.step].effect;
      effect = effect.empty() ? "the film" : effect + ", the film";
      trace_.path.resize(step->second.path);
      if (options_.steps == PlaySteps::DECIDING) {
        trace_.steps.resize(step->second.step + 1);
      }
    }
    trace_.stopText += "; the film: " + ifoTitleName(title) + ", " +
                       playTicksText(trace_.filmTicks) +
                       ", the longest plausible title the path played in full";
  }

  // Whether a step is kept: every step for --play, only the deciding ones otherwise, and
  // of those only the first DECIDING_STEPS: a hostile loop of jumps decides nothing more.
  static constexpr std::size_t DECIDING_STEPS = 1000;
  bool keeps(bool deciding) const {
    return options_.steps == PlaySteps::ALL || (options_.steps == PlaySteps::DECIDING && deciding &&
                                                trace_.steps.size() < DECIDING_STEPS);
  }

  PlayPlace place() const {
    PlayPlace where;
    where.domain = at_.domain;
    where.titleSet = at_.titleSet;
    where.languageUnit = at_.languageUnit;
    where.chain = at_.chain;
    if (chain_) {
      where.menuType = chain_->menuType;
      where.language = chain_->language;
    }
    if (at_.domain == PlayDomain::TITLE) {
      const std::optional<std::size_t> row = titleRow();
      if (row && overview_.titles[*row].title) {
        where.title = overview_.titles[*row].title;
      }
      where.chapter = registers_.sprm[7];
    }
    return where;
  }

  void record(PlayPlace where, std::string command, std::string effect) {
    if (options_.steps != PlaySteps::NONE) {
      trace_.steps.push_back({std::move(where), std::move(command), std::move(effect)});
    }
  }

  // The chain the position names, read afresh when the position moves to another chain.
  bool loadChain() {
    if (chain_ && chainAt_.domain == at_.domain && chainAt_.titleSet == at_.titleSet &&
        chainAt_.languageUnit == at_.languageUnit && chainAt_.chain == at_.chain) {
      return true;
    }
    chain_.reset();
    const ifo_t* file = files_.fileOf(at_.domain, at_.titleSet);
    if (file == nullptr) {
      return false;
    }
    std::optional<ByteView> pgc;
    std::optional<unsigned> menuType;
    std::string language;
    if (at_.domain == PlayDomain::FIRST_PLAY) {
      const ByteView header = ifoHeader(*file);
      pgc = header.sub(ifoFirstPlayOffset(header));
    } else if (at_.domain == PlayDomain::TITLE) {
      if (const std::optional<ByteView> table = ifoSlot(*file, SLOT_TITLE_PGCIT)) {
        ByteView found;
        if (at_.chain >= 1 && at_.chain <= table->be16(0) &&
            ifoGetPGC(quietOut_, *table, static_cast<int>(at_.chain) - 1, found) == 0) {
          pgc = found;
        }
      }
    } else if (const std::optional<ByteView> table = ifoSlot(*file, SLOT_MENU_PGCIT)) {
      ByteView unit;
      const EntryList units = ifoSearchEntries("menu program chain unit table", *table);
      if (at_.languageUnit >= 1 && at_.languageUnit <= units.whole() &&
          ifoGetPGC(quietOut_, *table, static_cast<int>(at_.languageUnit) - 1, unit) == 0 &&
          ifoLanguageUnitFits(quietOut_, unit)) {
        language = ifoUnitLanguage(units.entry(at_.languageUnit - 1));
        const EntryList chains = ifoSearchEntries("language unit", unit);
        ByteView found;
        if (at_.chain >= 1 && at_.chain <= chains.whole() &&
            ifoGetPGC(quietOut_, unit, static_cast<int>(at_.chain) - 1, found) == 0) {
          pgc = found;
          menuType = ifoEntryMenuType(chains.entry(at_.chain - 1));
        }
      }
    }
    if (!pgc) {
      return false;
    }
    chain_ = chainView(quietOut_, *pgc);
    if (!chain_) {
      return false;
    }
    chain_->menuType = menuType;
    chain_->language = std::move(language);
    chainAt_ = at_;
    return true;
  }

  std::string chainName() const {
    switch (at_.domain) {
      case PlayDomain::FIRST_PLAY:
        return "the first-play chain";
      case PlayDomain::TITLE:
        return format<"chain %d of title set %d">(at_.chain, at_.titleSet);
      case PlayDomain::MANAGER_MENU:
        return format<"menu chain %d of the video manager's language unit %d">(at_.chain,
                                                                               at_.languageUnit);
      case PlayDomain::TITLE_SET_MENU:
        return format<"menu chain %d of title set %d's language unit %d">(at_.chain, at_.titleSet,
                                                                          at_.languageUnit);
    }
    return "";
  }

  // Every step counts against the limit, kept or not.
  void step() {
    ++stepsTaken_;
    if (!loadChain()) {
      stop(PlayStop::NOWHERE, chainName() + " is not on the disc or cannot be read");
      return;
    }
    switch (at_.phase) {
      case Phase::PRE:
        listStep(PlayList::PRE);
        break;
      case Phase::POST:
        listStep(PlayList::POST);
        break;
      case Phase::CELLS:
        cellsStep();
        break;
      case Phase::CELL_COMMAND:
        cellCommandStep();
        break;
      case Phase::BUTTONS:
        buttonStep();
        break;
    }
  }

  std::optional<std::array<std::uint8_t, NAV_COMMAND_SIZE>> commandOf(const EntryList& list,
                                                                      std::size_t i) const {
    if (i >= list.whole()) {
      return std::nullopt;
    }
    std::array<std::uint8_t, NAV_COMMAND_SIZE> bytes{};
    const ByteView entry = list.entry(i);
    for (std::size_t k = 0; k < NAV_COMMAND_SIZE; ++k) {
      bytes[k] = entry.u8(k);
    }
    return bytes;
  }

  // Runs one command; returns what it did, or nothing when the trace stopped.
  // A button press (its prefix given) and a transfer that leaves the chain are deciding
  // steps.
  // Where in the chain a command runs; the step's place is made only when it is kept.
  struct CommandAt {
    std::optional<unsigned> cell;
    PlayList list = PlayList::NONE;
    unsigned line = 0;
  };
  PlayPlace placeOf(const CommandAt& at) const {
    PlayPlace where = place();
    where.cell = at.cell;
    where.list = at.list;
    where.line = at.line;
    return where;
  }

  // What a command that ran does next: its transfer, if any.
  struct Ran {
    std::optional<NavTransfer> transfer;
  };
  std::optional<Ran> execute(const CommandAt& at,
                             const std::array<std::uint8_t, NAV_COMMAND_SIZE>& bytes,
                             std::string_view prefix) {
    const NavCommand& decoded = decode(bytes);
    if (!decoded.fullyDecoded) {
      record(placeOf(at), std::string(prefix) + decoded.text, "");
      stop(PlayStop::NOT_DECODED, "a command that is not decoded: " + decoded.text);
      return std::nullopt;
    }
    const bool all = options_.steps == PlaySteps::ALL;
    OperationRun ran = ifoRunOperation(decoded.operation, registers_, all);
    const bool leaves = ran.transfer && ran.transfer->kind >= NavTransferKind::EXIT;
    if (keeps(!prefix.empty() || leaves)) {
      record(placeOf(at), std::string(prefix) + decoded.text,
             all ? std::move(ran.effect) : std::string());
    }
    lastCommand_ = &decoded;
    return Ran{ran.transfer};
  }

  std::string lastCommandText() const {
    return lastCommand_ != nullptr ? lastCommand_->text : std::string();
  }

  // The decoded command of `bytes`, decoded once per distinct command: a loop runs the
  // same few commands a hundred thousand times.
  const NavCommand& decode(const std::array<std::uint8_t, NAV_COMMAND_SIZE>& bytes) {
    std::uint64_t key = 0;
    for (const std::uint8_t byte : bytes) {
      key = key << 8U | byte;
    }
    // The last few commands by the key's low bits, before the table.
    RecentCommand& recent = recent_[key % recent_.size()];
    if (recent.command != nullptr && recent.key == key) {
      return *recent.command;
    }
    auto found = decoded_.find(key);
    if (found == decoded_.end()) {
      found = decoded_.emplace(key, decodeNavCommand(bytes)).first;
      steering_.note(found->second.operation);
    }
    recent = {key, &found->second};
    return found->second;
  }

  // A transfer after which the list, the cell or the menu goes on: none, or LinkNoLink
  // (at most a button is selected, as it ran).
  static bool goesOn(const std::optional<NavTransfer>& transfer) {
    return !transfer ||
           (transfer->kind == NavTransferKind::LINK && transfer->number == LINK_NO_LINK);
  }

  void listStep(PlayList which) {
    const EntryList* list = nullptr;
    if (chain_->lists) {
      list = which == PlayList::PRE ? &chain_->lists->pre : &chain_->lists->post;
    }
    const std::size_t count = list != nullptr ? list->whole() : 0;
    if (at_.index >= count) {
      endOfList(which);
      return;
    }
    const std::optional<std::array<std::uint8_t, NAV_COMMAND_SIZE>> bytes =
        commandOf(*list, at_.index);
    const std::optional<Ran> ran =
        execute({.cell = std::nullopt, .list = which, .line = at_.index + 1}, *bytes, "");
    if (!ran) {
      return;
    }
    const std::optional<NavTransfer>& transfer = ran->transfer;
    if (goesOn(transfer)) {
      ++at_.index;
      return;
    }
    switch (transfer->kind) {
      case NavTransferKind::GOTO:
        if (transfer->number == 0 || transfer->number > count) {
          stop(PlayStop::NOWHERE, format<"Goto %d: the list has %d command%s">(
                                      transfer->number, count, count == 1 ? "" : "s"));
          return;
        }
        at_.index = transfer->number - 1;
        break;
      case NavTransferKind::BREAK:
        endOfList(which);
        break;
      default:
        follow(*transfer);
        break;
    }
  }

  void endOfList(PlayList which) {
    if (which == PlayList::PRE) {
      if (at_.domain == PlayDomain::FIRST_PLAY || chain_->cells == 0) {
        at_.phase = Phase::POST;
        at_.index = 0;
        return;
      }
      enterCells(startCell_.value_or(1));
      return;
    }
    // The post commands went nowhere.
    const unsigned next = chain_->links.next;
    if (next != 0 && at_.domain != PlayDomain::FIRST_PLAY) {
      if (keeps(false)) {
        record(place(), "the post commands end without a jump", format<"the next chain: %d">(next));
      }
      startChain(next);
      return;
    }
    if (keeps(true)) {
      record(place(), "the post commands end without a jump", "no next chain");
    }
    stop(PlayStop::ENDED, "playback ends: the post commands go nowhere and there is no next chain");
  }

  // The title playing: the one SPRM 4 and 5 name when it plays the current chain, else
  // the first of the title set that plays it, else the one they name.
  std::optional<std::size_t> titleRow() const {
    if (at_.domain != PlayDomain::TITLE) {
      return std::nullopt;
    }
    const unsigned discTitle = registers_.sprm[4];
    const unsigned inSet = registers_.sprm[5];
    const auto plays = [&](const TitleOverview& row) {
      return row.programChains && std::find(row.programChains->begin(), row.programChains->end(),
                                            at_.chain) != row.programChains->end();
    };
    std::optional<std::size_t> named;
    std::optional<std::size_t> playing;
    for (std::size_t i = 0; i < overview_.titles.size(); ++i) {
      const TitleOverview& row = overview_.titles[i];
      if (row.titleSet != at_.titleSet) {
        continue;
      }
      const bool isNamed = row.titleInSet == inSet && (!row.title || *row.title == discTitle);
      if (isNamed && plays(row)) {
        return i;
      }
      if (isNamed && !named) {
        named = i;
      }
      if (plays(row) && !playing) {
        playing = i;
      }
    }
    return playing ? playing : named;
  }

  void enterCells(unsigned cell) {
    at_.phase = Phase::CELLS;
    at_.index = cell;
    startCell_.reset();
    if (at_.domain != PlayDomain::TITLE) {
      return;
    }
    followChapter(cell);
  }

  // The chain's cells ended as they play, not by a link: the title whose last chain it is
  // played in full when they began at its start.
  void cellsEnded() {
    if (at_.domain != PlayDomain::TITLE || !fromStart_) {
      return;
    }
    fromStart_ = false;
    const std::optional<std::size_t> row = titleRow();
    if (!row) {
      return;
    }
    const TitleOverview& title = overview_.titles[*row];
    if (title.programChains && !title.programChains->empty() &&
        title.programChains->back() != at_.chain) {
      return;
    }
    if (std::find(trace_.playedInFull.begin(), trace_.playedInFull.end(), *row) ==
        trace_.playedInFull.end()) {
      trace_.playedInFull.push_back(*row);
    }
  }

  ByteView cellEntry(unsigned cell) const {
    return ByteView(
        chain_->cellTable.bytes().subspan(CELL_PLAYBACK_SIZE * (cell - 1), CELL_PLAYBACK_SIZE),
        chain_->cellTable.origin() + CELL_PLAYBACK_SIZE * (cell - 1));
  }

  CellPlayback cellAt(unsigned cell) const { return ifoCellPlayback(cellEntry(cell)); }

  std::uint64_t cellTicks(unsigned cell) const {
    return ifoTicks(ifoPlaybackTime(cellEntry(cell), CELL_TIME_AT).value_or(PlaybackTime{}));
  }

  void cellsStep() {
    const unsigned first = at_.index;
    if (first == 0 || first > chain_->cells) {
      if (first != 0) {
        cellsEnded();
      }
      at_.phase = Phase::POST;
      at_.index = 0;
      return;
    }
    lastCell_ = first;
    if (at_.domain == PlayDomain::MANAGER_MENU || at_.domain == PlayDomain::TITLE_SET_MENU) {
      menuCell(first);
      return;
    }
    followChapter(first);
    // A run of cells up to one with a cell command, as one step.
    unsigned last = first;
    std::uint64_t ticks = cellTicks(first);
    while (cellAt(last).command == 0 && last < chain_->cells) {
      ++last;
      ticks += cellTicks(last);
    }
    // The first cells of a title played from its start decide: one of them may be the
    // film's.
    const std::optional<std::size_t> row = fromStart_ ? titleRow() : std::nullopt;
    if (!cellsBegun_) {
      cellsBegun_ = true;
      titleStarted_ = titleRow();
    }
    const bool titleStarts = row && firstCells_.find(*row) == firstCells_.end();
    if (keeps(titleStarts) || (titleStarts && options_.steps == PlaySteps::DECIDING)) {
      PlayPlace where = place();
      where.cell = first;
      if (last > first) {
        where.lastCell = last;
      }
      if (titleStarts) {
        firstCells_.emplace(*row, FirstCells{trace_.steps.size(), trace_.path.size()});
      }
      record(where,
             (last > first ? format<"plays cells %d-%d, ">(first, last)
                           : format<"plays cell %d, ">(first)) +
                 playTicksText(ticks),
             "");
    }
    lastCell_ = last;
    if (cellAt(last).command != 0) {
      at_.phase = Phase::CELL_COMMAND;
      at_.index = last;
    } else {
      cellsEnded();
      at_.phase = Phase::POST;
      at_.index = 0;
    }
  }

  void cellCommandStep() {
    const unsigned cell = at_.index;
    const unsigned number = cellAt(cell).command;
    const std::optional<std::array<std::uint8_t, NAV_COMMAND_SIZE>> bytes =
        chain_->lists && number != 0 ? commandOf(chain_->lists->cell, number - 1) : std::nullopt;
    if (!bytes) {
      stop(PlayStop::NOWHERE,
           format<"cell %d names cell command %d, which the chain has not">(cell, number));
      return;
    }
    const std::optional<Ran> ran =
        execute({.cell = cell, .list = PlayList::CELL, .line = number}, *bytes, "");
    if (!ran) {
      return;
    }
    const std::optional<NavTransfer>& transfer = ran->transfer;
    if (goesOn(transfer) || transfer->kind == NavTransferKind::GOTO ||
        transfer->kind == NavTransferKind::BREAK) {
      at_.phase = Phase::CELLS;
      at_.index = cell + 1;
      return;
    }
    follow(*transfer);
  }

  // SPRM 7 follows playback as a player's does: the chapter of the title playing (SPRM 5)
  // whose program in this chain starts last at or before `cell`. A chain the title's
  // chapters do not name leaves it as it is. The chain's chapter starts are read once
  // per title and chain, so a trace that loops through a title's cells does not walk
  // its chapters at every step.
  void followChapter(unsigned cell) {
    const unsigned titleInSet = registers_.sprm[5];
    if (!chapterStarts_ || chapterStarts_->titleSet != at_.titleSet ||
        chapterStarts_->titleInSet != titleInSet || chapterStarts_->chain != at_.chain) {
      chapterStarts_ = ChapterStarts{.titleSet = at_.titleSet,
                                     .titleInSet = titleInSet,
                                     .chain = at_.chain,
                                     .starts = chapterStartsOf(titleInSet)};
    }
    const std::vector<std::pair<unsigned, unsigned>>& starts = chapterStarts_->starts;
    // The last start at or before the cell; of equal starts, the last chapter.
    const auto after = std::upper_bound(starts.begin(), starts.end(),
                                        std::pair<unsigned, unsigned>(cell, UINT_MAX));
    if (after != starts.begin()) {
      registers_.sprm[7] = static_cast<std::uint16_t>(std::prev(after)->second);
    }
  }

  // The current chain's chapters in title `titleInSet` of the current title set: (first
  // cell, chapter) pairs, sorted.
  std::vector<std::pair<unsigned, unsigned>> chapterStartsOf(unsigned titleInSet) {
    std::vector<std::pair<unsigned, unsigned>> starts;
    const std::optional<EntryList> chapters = titleChapters(at_.titleSet, titleInSet);
    for (std::size_t i = 0; chapters && i < chapters->whole(); ++i) {
      const ptt_chapter_t entry = ifoPttChapterEntry(chapters->entry(i));
      if (entry.pgc_number != at_.chain) {
        continue;
      }
      if (const unsigned first = programCell(entry.pg_number); first != 0) {
        starts.emplace_back(first, static_cast<unsigned>(i + 1));
      }
    }
    std::sort(starts.begin(), starts.end());
    return starts;
  }

  MenuCell menuCellOf(unsigned cell) const {
    const CellPlayback entry = cellAt(cell);
    return {.domain = at_.domain,
            .titleSet = at_.domain == PlayDomain::TITLE_SET_MENU ? at_.titleSet : 0,
            .languageUnit = at_.languageUnit,
            .chain = at_.chain,
            .cell = cell,
            .firstSector = entry.firstSector,
            .lastSector = entry.lastVobuStart,
            .pgc = chain_->pgc};
  }

  void menuCell(unsigned cell) {
    const CellButtons found = buttons_(menuCellOf(cell));
    PlayPlace where = place();
    where.cell = cell;
    const bool still = cellAt(cell).stillTime == STILL_INFINITE ||
                       (cell == chain_->cells && chain_->links.stillTime == STILL_INFINITE);
    if (found.found == ButtonsFound::VOB_MISSING) {
      record(where, "plays menu cell " + format<"%d">(cell), "");
      stop(PlayStop::MENU_VOB_MISSING,
           "the menu's buttons are unknown: " +
               (found.why.empty() ? std::string("its VOB is missing") : found.why));
      return;
    }
    if (found.found == ButtonsFound::NONE || found.highlight.buttons.empty()) {
      if (keeps(still)) {
        record(where, format<"plays menu cell %d: no buttons">(cell), "");
      }
      if (still) {
        stop(PlayStop::MENU_WAITS, "the menu waits with no button to press");
        return;
      }
      if (cellAt(cell).command != 0) {
        at_.phase = Phase::CELL_COMMAND;
        at_.index = cell;
      } else {
        at_.index = cell + 1;
      }
      return;
    }
    highlight_ = found.highlight;
    const unsigned count = static_cast<unsigned>(highlight_.buttons.size());
    unsigned selected = registers_.sprm[8] / BUTTON_UNIT;
    if (highlight_.forcedSelect >= 1 && highlight_.forcedSelect <= count) {
      selected = highlight_.forcedSelect;
    }
    if (selected == 0 || selected > count) {
      selected = 1;
    }
    registers_.sprm[8] = static_cast<std::uint16_t>(selected * BUTTON_UNIT);
    record(where,
           format<"menu cell %d: %d button%s, ">(cell, count, count == 1 ? "" : "s") +
               (highlight_.forcedSelect == selected ? "forced-select " : "") +
               format<"button %d selected">(selected),
           format<"SPRM8 = button %d">(selected));
    at_.phase = Phase::BUTTONS;
    at_.index = cell;
    trace_.metChoice = true;
  }

  // The menu cell's still: its own still time, or the chain's after its last cell; 0 for
  // none, STILL_INFINITE for one that holds until the viewer acts.
  unsigned stillOf(unsigned cell) const {
    const unsigned own = cellAt(cell).stillTime;
    if (own != 0 || cell != chain_->cells) {
      return own;
    }
    return chain_->links.stillTime;
  }

  // The viewer who waits presses nothing: the menu's still runs out and the cell goes on
  // to its cell command, the next cell or the post commands; a still that holds until
  // the viewer acts holds for ever.
  void waitOut(unsigned cell) {
    const unsigned still = stillOf(cell);
    PlayPlace where = place();
    where.cell = cell;
    if (still == STILL_INFINITE) {
      record(where, "the viewer waits: the menu holds until a button is pressed", "");
      stop(PlayStop::MENU_WAITS, "the menu waits for a button, and the viewer presses none");
      return;
    }
    record(where,
           still == 0 ? std::string("the viewer waits: the menu cell ends")
                      : format<"the viewer waits: the still of %d s runs out">(still),
           "");
    trace_.path.push_back(still == 0 ? std::string("the menu cell ends")
                                     : format<"the still of %d s runs out">(still));
    if (cellAt(cell).command != 0) {
      at_.phase = Phase::CELL_COMMAND;
      at_.index = cell;
    } else {
      at_.phase = Phase::CELLS;
      at_.index = cell + 1;
    }
  }

  void buttonStep() {
    const unsigned cell = at_.index;
    const unsigned count = static_cast<unsigned>(highlight_.buttons.size());
    unsigned selected = registers_.sprm[8] / BUTTON_UNIT;
    if (selected == 0 || selected > count) {
      selected = 1;
    }
    std::string press;
    unsigned pressed = selected;
    if (choice_) {
      const unsigned chosen = *choice_;
      choice_.reset();
      if (chosen == 0) {
        if (highlight_.forcedActivate >= 1 && highlight_.forcedActivate <= count &&
            highlight_.selectionEnd != 0) {
          pressed = highlight_.forcedActivate;
          press =
              format<"the selection time ends, forced-activate button %d is pressed: ">(pressed);
        } else {
          waitOut(cell);
          return;
        }
      } else {
        pressed = std::min(chosen, count);
        registers_.sprm[8] = static_cast<std::uint16_t>(pressed * BUTTON_UNIT);
        press = format<"the viewer selects and presses button %d: ">(pressed);
      }
    } else if (highlight_.buttons[selected - 1].autoAction) {
      press = format<"auto-action button %d is activated: ">(selected);
    } else if (highlight_.forcedActivate >= 1 && highlight_.forcedActivate <= count &&
               highlight_.selectionEnd != 0) {
      pressed = highlight_.forcedActivate;
      press = format<"the selection time ends, forced-activate button %d is pressed: ">(pressed);
    } else if (options_.viewer == PlayViewer::WAIT) {
      waitOut(cell);
      return;
    } else {
      press = format<"the viewer presses Enter on button %d: ">(selected);
    }
    trace_.viewerChose = trace_.viewerChose || (options_.viewer == PlayViewer::ENTER &&
                                                press.starts_with("the viewer presses"));
    const std::optional<Ran> ran =
        execute({.cell = cell, .list = PlayList::BUTTON, .line = pressed},
                highlight_.buttons[pressed - 1].command, press);
    if (!ran) {
      return;
    }
    trace_.path.push_back(format<"button %d pressed">(pressed));
    const std::optional<NavTransfer>& transfer = ran->transfer;
    if (goesOn(transfer) || transfer->kind == NavTransferKind::GOTO ||
        transfer->kind == NavTransferKind::BREAK) {
      return;  // the menu stays; the next press is a new state or a loop
    }
    follow(*transfer);
  }

  // ------------------------------------------------------------ transfers

  void nowhere(const std::string& why) { stop(PlayStop::NOWHERE, lastCommandText() + ": " + why); }

  // A chain entered at its pre commands has played no cell yet: a cell link there counts
  // from its first cell, not from where the chain before it stood.
  void startChain(unsigned chain, std::optional<unsigned> cell = std::nullopt) {
    at_.chain = chain;
    at_.phase = Phase::PRE;
    at_.index = 0;
    startCell_ = cell;
    lastCell_ = 0;
    cellsBegun_ = false;
    // A title chain started at its beginning plays in full when its cells end as they
    // play, wherever its own commands send them.
    if (at_.domain == PlayDomain::TITLE) {
      fromStart_ = !cell;
    }
  }

  // The cell that program `program` of the current chain starts at; 0 when none.
  unsigned programCell(unsigned program) const {
    if (program == 0 || program > chain_->programs) {
      return 0;
    }
    const unsigned cell = chain_->programMap.u8(program - 1);
    return cell <= chain_->cells ? cell : 0;
  }

  unsigned programOf(unsigned cell) const {
    unsigned program = 1;
    for (unsigned p = 1; p <= chain_->programs; ++p) {
      const unsigned start = chain_->programMap.u8(p - 1);
      if (start != 0 && start <= cell) {
        program = p;
      }
    }
    return program;
  }

  void toCell(unsigned cell) {
    if (cell == 0 || cell > chain_->cells) {
      nowhere(format<"the chain has %d cell%s">(chain_->cells, chain_->cells == 1 ? "" : "s"));
      return;
    }
    enterCells(cell);
  }

  void linkSub(const NavTransfer& t) {
    const unsigned current = lastCell_ == 0 ? 1 : lastCell_;
    switch (t.number) {
      case LINK_NO_LINK:
        return;
      case LINK_TOP_C:
        toCell(current);
        return;
      case LINK_NEXT_C:
        toCell(current + 1);
        return;
      case LINK_PREV_C:
        toCell(current - 1);
        return;
      case LINK_TOP_PG:
        toCell(programCell(programOf(current)));
        return;
      case LINK_NEXT_PG:
        toCell(programCell(programOf(current) + 1));
        return;
      case LINK_PREV_PG:
        toCell(programCell(programOf(current) - 1));
        return;
      case LINK_TOP_PGC:
        startChain(at_.chain);
        return;
      case LINK_NEXT_PGC:
      case LINK_PREV_PGC:
      case LINK_GO_UP_PGC: {
        const ChainLinks& links = chain_->links;
        const unsigned chain = t.number == LINK_NEXT_PGC   ? links.next
                               : t.number == LINK_PREV_PGC ? links.previous
                                                           : links.goUp;
        if (chain == 0) {
          nowhere("the chain has no such link");
          return;
        }
        startChain(chain);
        return;
      }
      case LINK_TAIL_PGC:
        at_.phase = Phase::POST;
        at_.index = 0;
        return;
      case LINK_RESUME:
        resume();
        return;
      default:
        nowhere("a link that is not decoded");
        return;
    }
  }

  void resume() {
    if (!resume_) {
      nowhere("nothing to resume");
      return;
    }
    const Resume saved = *resume_;
    cellsBegun_ = false;
    at_.domain = PlayDomain::TITLE;
    at_.titleSet = saved.titleSet;
    at_.languageUnit = 0;
    for (std::size_t i = 0; i < saved.titleRegisters.size(); ++i) {
      registers_.sprm[4 + i] = saved.titleRegisters[i];
    }
    at_.chain = saved.chain;
    if (!loadChain()) {
      nowhere(chainName() + " is not on the disc");
      return;
    }
    toCell(saved.cell);
  }

  // The chapters of title `titleInSet` of title set `titleSet` that lie in its
  // part-of-title table, in their order; nothing without the title.
  std::optional<EntryList> titleChapters(unsigned titleSet, unsigned titleInSet) {
    const ifo_t* file = files_.titleSet(titleSet);
    const std::optional<ByteView> ptt =
        file != nullptr ? ifoSlot(*file, SLOT_TITLE_INDEX) : std::nullopt;
    const std::optional<PttTitleExtent> extent =
        ptt && titleInSet >= 1 && titleInSet <= ptt->be16(0) ? ifoPttTitleExtent(*ptt, titleInSet)
                                                             : std::nullopt;
    if (!extent) {
      return std::nullopt;
    }
    return ifoPttChapterList(*ptt, *extent, "chapters", extent->ascending());
  }

  // Chapter `chapter` of title `titleInSet` of title set `titleSet`: its chain and program.
  std::optional<std::pair<unsigned, unsigned>> chapterEntry(unsigned titleSet, unsigned titleInSet,
                                                            unsigned chapter) {
    const std::optional<EntryList> chapters = titleChapters(titleSet, titleInSet);
    if (!chapters || chapter == 0 || chapter > chapters->whole()) {
      return std::nullopt;
    }
    const ptt_chapter_t entry = ifoPttChapterEntry(chapters->entry(chapter - 1));
    return std::make_pair(unsigned{entry.pgc_number}, unsigned{entry.pg_number});
  }

  // Starts title `titleInSet` of title set `titleSet` at `chapter`.
  void startTitle(unsigned titleSet, unsigned titleInSet, unsigned chapter,
                  std::optional<unsigned> discTitle) {
    const std::optional<std::pair<unsigned, unsigned>> entry =
        chapterEntry(titleSet, titleInSet, chapter);
    if (!entry) {
      nowhere(format<"title %d of title set %d has no chapter %d on the disc">(titleInSet, titleSet,
                                                                               chapter));
      return;
    }
    if (!discTitle) {
      // The disc's number of the title, from the title search table.
      if (const std::optional<ByteView> search = ifoSlot(*files_.manager(), SLOT_TITLE_INDEX)) {
        const EntryList titles = ifoTitleSearchEntries(*search, "titles");
        for (std::size_t i = 0; i < titles.whole(); ++i) {
          const TitleSearchEntry listed = ifoTitleSearchEntry(titles.entry(i));
          if (listed.titleSet == titleSet && listed.titleInSet == titleInSet) {
            discTitle = static_cast<unsigned>(i + 1);
            break;
          }
        }
      }
    }
    registers_.sprm[4] = static_cast<std::uint16_t>(discTitle.value_or(0));
    registers_.sprm[5] = static_cast<std::uint16_t>(titleInSet);
    registers_.sprm[6] = static_cast<std::uint16_t>(entry->first);
    registers_.sprm[7] = static_cast<std::uint16_t>(chapter);
    at_.domain = PlayDomain::TITLE;
    at_.titleSet = titleSet;
    at_.languageUnit = 0;
    startChain(entry->first);
    if (!loadChain()) {
      nowhere(chainName() + " is not on the disc");
      return;
    }
    const unsigned cell = programCell(entry->second);
    if (cell == 0) {
      nowhere(format<"chain %d has no program %d">(entry->first, entry->second));
      return;
    }
    startCell_ = cell;
    fromStart_ = chapter == 1;
  }

  // The menu of type `type` in the manager's or title set `titleSet`'s menus.
  void startMenu(PlayDomain domain, unsigned titleSet, unsigned type) {
    const ifo_t* file = files_.fileOf(domain, titleSet);
    if (file == nullptr) {
      nowhere(domain == PlayDomain::MANAGER_MENU
                  ? std::string("the video manager cannot be read")
                  : format<"title set %d is not on the disc">(titleSet));
      return;
    }
    const std::optional<ByteView> table = ifoSlot(*file, SLOT_MENU_PGCIT);
    const std::optional<unsigned> unit =
        table ? chooseUnit(*table, registers_.sprm[0]) : std::nullopt;
    if (!unit) {
      nowhere("no menus there");
      return;
    }
    ByteView lu;
    if (ifoGetPGC(quietOut_, *table, static_cast<int>(*unit) - 1, lu) != 0 ||
        !ifoLanguageUnitFits(quietOut_, lu)) {
      nowhere("its language unit cannot be read");
      return;
    }
    const EntryList chains = ifoSearchEntries("language unit", lu);
    for (std::size_t i = 0; i < chains.whole(); ++i) {
      if (ifoEntryMenuType(chains.entry(i)) == type) {
        at_.domain = domain;
        at_.titleSet = titleSet;
        at_.languageUnit = *unit;
        startChain(static_cast<unsigned>(i + 1));
        return;
      }
    }
    nowhere("no " + menuName(type) + " there");
  }

  void startManagerChain(unsigned chain) {
    const std::optional<ByteView> table = ifoSlot(*files_.manager(), SLOT_MENU_PGCIT);
    const std::optional<unsigned> unit =
        table ? chooseUnit(*table, registers_.sprm[0]) : std::nullopt;
    if (!unit) {
      nowhere("the video manager has no menus");
      return;
    }
    at_.domain = PlayDomain::MANAGER_MENU;
    at_.titleSet = 0;
    at_.languageUnit = *unit;
    startChain(chain);
  }

  void systemSpace(const NavTransfer& t) {
    switch (t.space) {
      case SystemSpace::FIRST_PLAY:
        at_ = {.domain = PlayDomain::FIRST_PLAY};
        startChain(0);
        return;
      case SystemSpace::MANAGER_MENU:
        startMenu(PlayDomain::MANAGER_MENU, 0, t.menuType);
        return;
      case SystemSpace::TITLE_SET_MENU:
        if (t.kind == NavTransferKind::CALL_SS) {
          startMenu(PlayDomain::TITLE_SET_MENU, at_.titleSet, t.menuType);
        } else {
          registers_.sprm[5] = static_cast<std::uint16_t>(t.titleInSet);
          startMenu(PlayDomain::TITLE_SET_MENU, t.titleSet, t.menuType);
        }
        return;
      case SystemSpace::MANAGER_MENU_CHAIN:
        startManagerChain(t.number);
        return;
    }
  }

  void follow(const NavTransfer& t) {
    const bool leaves = t.kind >= NavTransferKind::EXIT;
    if (leaves) {
      trace_.path.push_back(lastCommandText());
    }
    switch (t.kind) {
      case NavTransferKind::LINK:
        linkSub(t);
        return;
      case NavTransferKind::LINK_PGCN:
        startChain(t.number);
        return;
      case NavTransferKind::LINK_PGN:
        toCell(programCell(t.number));
        return;
      case NavTransferKind::LINK_CN:
        toCell(t.number);
        return;
      case NavTransferKind::LINK_PTTN: {
        if (at_.domain != PlayDomain::TITLE) {
          nowhere("a chapter link outside a title");
          return;
        }
        const std::optional<std::pair<unsigned, unsigned>> entry =
            chapterEntry(at_.titleSet, registers_.sprm[5], t.number);
        if (!entry) {
          nowhere(format<"the title has no chapter %d">(t.number));
          return;
        }
        registers_.sprm[7] = static_cast<std::uint16_t>(t.number);
        at_.chain = entry->first;
        if (!loadChain()) {
          nowhere(chainName() + " is not on the disc");
          return;
        }
        toCell(programCell(entry->second));
        return;
      }
      case NavTransferKind::EXIT:
        stop(PlayStop::ENDED, "playback ends: Exit");
        return;
      case NavTransferKind::JUMP_TT: {
        const std::optional<ByteView> search = ifoSlot(*files_.manager(), SLOT_TITLE_INDEX);
        const EntryList titles = ifoTitleSearchEntries(search ? *search : ByteView(), "titles");
        if (t.number == 0 || t.number > titles.whole()) {
          nowhere(
              format<"the disc lists %d title%s">(titles.whole(), titles.whole() == 1 ? "" : "s"));
          return;
        }
        const TitleSearchEntry entry = ifoTitleSearchEntry(titles.entry(t.number - 1));
        startTitle(entry.titleSet, entry.titleInSet, 1, t.number);
        return;
      }
      case NavTransferKind::JUMP_VTS_TT:
      case NavTransferKind::JUMP_VTS_PTT: {
        if (at_.domain != PlayDomain::TITLE && at_.domain != PlayDomain::TITLE_SET_MENU) {
          nowhere("a title set's jump outside a title set");
          return;
        }
        startTitle(at_.titleSet, t.number, t.kind == NavTransferKind::JUMP_VTS_PTT ? t.chapter : 1,
                   std::nullopt);
        return;
      }
      case NavTransferKind::CALL_SS:
        if (at_.domain == PlayDomain::TITLE) {
          resume_ = Resume{.titleSet = at_.titleSet,
                           .chain = at_.chain,
                           .cell = t.resumeCell != 0 ? t.resumeCell : std::max(lastCell_, 1U),
                           .titleRegisters = {registers_.sprm[4], registers_.sprm[5],
                                              registers_.sprm[6], registers_.sprm[7]}};
        }
        systemSpace(t);
        return;
      case NavTransferKind::JUMP_SS:
        systemSpace(t);
        return;
      default:
        return;
    }
  }

  Output quietOut_;
  PlayFiles files_;
  const DiscOverview& overview_;
  const PlayOptions& options_;
  const ButtonSource& buttons_;
  PlayTrace& trace_;

  Registers registers_;
  Position at_;
  Position chainAt_;
  std::optional<ChainView> chain_;
  std::optional<unsigned> startCell_;  // where the cells begin after the pre commands
  unsigned lastCell_ = 0;
  MenuHighlight highlight_;
  std::optional<Resume> resume_;
  struct ChapterStarts {
    unsigned titleSet = 0;
    unsigned titleInSet = 0;
    unsigned chain = 0;
    std::vector<std::pair<unsigned, unsigned>> starts;
  };
  std::optional<ChapterStarts> chapterStarts_;  // followChapter's, for the chain playing
  const NavCommand* lastCommand_ = nullptr;     // in decoded_, whose nodes stay put
  bool stopped_ = false;
  bool fromStart_ = false;  // the title chain playing was started at its beginning
  std::size_t stepsTaken_ = 0;
  std::optional<unsigned> choice_;           // the map's next press; 0 waits
  std::optional<std::size_t> titleStarted_;  // for the map: a title's cells began
  bool cellsBegun_ = false;                  // the chain playing has played a cell
  // A title's row: the step of its first cells, and the length of the path to them.
  struct FirstCells {
    std::size_t step = 0;
    std::size_t path = 0;
  };
  std::map<std::size_t, FirstCells> firstCells_;
  std::unordered_map<std::uint64_t, NavCommand> decoded_;
  struct RecentCommand {
    std::uint64_t key = 0;
    const NavCommand* command = nullptr;
  };
  std::array<RecentCommand, 16> recent_{};
  StateHashes seen_;
  SteeringRegisters steering_;
  // steering_'s mask over the register words, made again when the set grows.
  std::uint16_t wordsMask_ = 0;
  RegisterWords steeringWords_{};
};

}  // namespace

PlayTrace ifoPlay(DiscFiles& files, const DiscOverview& overview, const PlayOptions& options,
                  const ButtonSource& buttons) {
  PlayTrace trace;
  trace.source = files.disc().source;
  trace.viewer = options.viewer;
  Machine machine(files, overview, options, buttons, trace);
  machine.run();
  return trace;
}

PlayTrace ifoPlay(const Disc& disc, const DiscOverview& overview, const PlayOptions& options,
                  const ButtonSource& buttons) {
  DiscFiles files(disc);
  return ifoPlay(files, overview, options, buttons);
}

// ---------------------------------------------------------------- the map

namespace {

// The menu languages of the disc's menu language units, as the overview read them, "en"
// (the machine's default) first: the video manager's, then each title set's, each once.
std::vector<std::string> menuLanguages(const DiscOverview& overview) {
  std::vector<std::string> languages = {"en"};
  const auto addUnits = [&](const std::optional<std::vector<MenuLanguageUnit>>& units) {
    if (!units) {
      return;
    }
    for (const MenuLanguageUnit& unit : *units) {
      const std::array<std::uint8_t, 2>& code = unit.languageCode;
      const bool letters = code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z';
      const std::string language{static_cast<char>(code[0]), static_cast<char>(code[1])};
      if (letters && std::find(languages.begin(), languages.end(), language) == languages.end()) {
        languages.push_back(language);
      }
    }
  };
  addUnits(overview.managerMenuLanguages);
  for (const TitleSetOverview& set : overview.titleSetFacts) {
    addUnits(set.menuLanguages);
  }
  return languages;
}

// The exploration of one disc, language by language: breadth first over the choice
// points (menu cells waiting for the viewer), each explored once per state; between
// them the machine runs as --play runs it. A run between two choice points that comes
// back to a state of its own stops there. Its cost is the states it steps through.
class MapExplorer {
 public:
  MapExplorer(DiscFiles& files, const DiscOverview& overview, const MapOptions& options,
              const ButtonSource& buttons, DiscMap& map, std::uint16_t steering)
      : files_(files),
        overview_(overview),
        options_(options),
        buttons_(buttons),
        map_(map),
        seed_(steering),
        steering_(steering) {}

  // The registers that steered every command the exploration met, the seed among them.
  std::uint16_t steering() const { return steering_; }

  void explore(const std::string& language, bool named) {
    PlayTrace trace;
    const PlayOptions play{
        .region = options_.region,
        .language = named ? std::optional<std::string>(language) : options_.language,
        .stepLimit = PLAY_STEP_LIMIT,
        .viewer = PlayViewer::ENTER,
        .steps = PlaySteps::NONE};
    Machine machine(files_, overview_, play, buttons_, trace, seed_);
    const bool plays = machine.begin();
    map_.region = trace.region;
    map_.regionFromDisc = trace.regionFromDisc;
    if (!plays) {
      map_.refused = trace.stopText;
      return;
    }
    std::vector<std::string> head = machine.trace().path;  // "first play"
    if (named) {
      head.insert(head.begin(), "menu language " + language);
    }
    std::deque<Pending> queue;
    queue.push_back({machine.snapshot(),
                     {},
                     MapEdge::By::COMMAND,
                     0,
                     std::nullopt,
                     false,
                     extend(NO_PATH, head)});
    StateHashes choicesSeen;
    while (!queue.empty() && !map_.cut) {
      Pending next = std::move(queue.front());
      queue.pop_front();
      machine.restore(next.state);
      segment(machine, std::move(next), queue, choicesSeen);
    }
    steering_ = static_cast<std::uint16_t>(steering_ | machine.steering());
  }

 private:
  struct Pending {
    Machine::Snapshot state;
    MapNode from;
    MapEdge::By by = MapEdge::By::COMMAND;
    unsigned button = 0;
    // The menu choice this press is, whose target the run finds; none for first play
    // and for a menu met again with other registers.
    std::optional<std::pair<std::size_t, std::size_t>> choice;
    bool press = false;          // the state waits at a menu: choose, then step
    std::size_t path = NO_PATH;  // the path to the state, in pathSteps_
  };

  // The paths to the states waiting, as a tree of their steps: each state keeps its
  // last step's index, so that a deep exploration does not copy its paths.
  static constexpr std::size_t NO_PATH = SIZE_MAX;
  struct PathStep {
    std::size_t parent = NO_PATH;
    std::string step;
  };
  std::size_t extend(std::size_t at, const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      pathSteps_.push_back({at, step});
      at = pathSteps_.size() - 1;
    }
    return at;
  }
  std::vector<std::string> pathTo(std::size_t at, const std::vector<std::string>& more) const {
    std::vector<std::string> path;
    for (; at != NO_PATH; at = pathSteps_[at].parent) {
      path.push_back(pathSteps_[at].step);
    }
    std::reverse(path.begin(), path.end());
    path.insert(path.end(), more.begin(), more.end());
    return path;
  }

  // Each edge once, looked up by its ends and label: a hostile disc's thousands of menus
  // must not make every step walk the list.
  void edge(const MapNode& from, const MapNode& to, MapEdge::By by, unsigned button) {
    const MapEdge found{from, to, by, by == MapEdge::By::BUTTON ? button : 0};
    const auto word = [](const MapNode& node) {
      return static_cast<std::uint64_t>(node.kind) << 32U | node.index;
    };
    const std::tuple<std::uint64_t, std::uint64_t, unsigned> key{
        word(from), word(to), static_cast<unsigned>(by) << 16U | found.button};
    if (edgesSeen_.insert(key).second) {
      map_.edges.push_back(found);
    }
  }

  void resolve(std::optional<std::pair<std::size_t, std::size_t>>& choice, MapTarget target) {
    if (choice) {
      map_.menus[choice->first].choices[choice->second].target = std::move(target);
      choice.reset();
    }
  }

  std::size_t menuAt(const PlayPlace& where) {
    const std::tuple<unsigned, unsigned, unsigned, unsigned, unsigned> key{
        static_cast<unsigned>(where.domain), where.titleSet, where.languageUnit, where.chain,
        where.cell.value_or(0)};
    const auto [at, added] = menusSeen_.try_emplace(key, map_.menus.size());
    if (added) {
      map_.menus.push_back({.where = where});
    }
    return at->second;
  }

  bool counted(Machine& machine) {
    if (map_.states >= options_.stateLimit) {
      map_.cut = true;
      map_.cutAt = machine.choicePlace();
      return false;
    }
    ++map_.states;
    return true;
  }

  static MapTarget stopTarget(const PlayTrace& trace) {
    MapTarget target;
    target.why = trace.stopText;
    switch (trace.stop) {
      case PlayStop::NOT_DECODED:
        target.kind = MapTarget::Kind::NOT_DECODED;
        break;
      case PlayStop::MENU_WAITS:
        target.kind = MapTarget::Kind::WAITS;
        break;
      case PlayStop::MENU_VOB_MISSING:
        target.kind = MapTarget::Kind::UNKNOWN;
        break;
      case PlayStop::ENDED:
        target.kind = MapTarget::Kind::ENDS;
        break;
      default:
        target.kind = MapTarget::Kind::NOWHERE;
        break;
    }
    return target;
  }

  // Runs from a choice (or from first play) to the next choice point, a stop, a loop of
  // its own or the bound; every title whose cells begin on the way is reached. Past 80
  // lines: one walk whose cases share the place it stands at, kept together.
  void segment(Machine& machine, Pending run, std::deque<Pending>& queue,
               StateHashes& choicesSeen) {
    MapNode from = run.from;
    MapEdge::By by = run.by;
    unsigned button = run.button;
    if (run.press) {
      machine.choose(run.button);
      if (!counted(machine)) {
        resolve(run.choice, {.kind = MapTarget::Kind::CUT, .node = {}, .why = ""});
        return;
      }
      machine.stepOnce();
    }
    StateHashes own;
    std::size_t steps = 0;
    while (true) {
      if (const std::optional<std::size_t> row = machine.takeTitleStarted()) {
        const MapNode title{MapNode::Kind::TITLE, *row};
        edge(from, title, by, button);
        resolve(run.choice, {.kind = MapTarget::Kind::NODE, .node = title, .why = ""});
        MapTitle& reached = map_.titles[*row];
        if (!reached.reachable) {
          reached.reachable = true;
          reached.path = pathTo(run.path, machine.trace().path);
        }
        from = title;
        by = MapEdge::By::END;
        button = 0;
      }
      if (machine.stopped()) {
        const PlayTrace& trace = machine.trace();
        if (trace.stop == PlayStop::MENU_VOB_MISSING) {
          const std::size_t index = menuAt(machine.choicePlace());
          MapMenu& menu = map_.menus[index];
          menu.buttonsKnown = false;
          const std::string_view lead = "the menu's buttons are unknown: ";
          menu.unknownWhy = trace.stopText.starts_with(lead) ? trace.stopText.substr(lead.size())
                                                             : trace.stopText;
          const MapNode node{MapNode::Kind::MENU, index};
          edge(from, node, by, button);
          resolve(run.choice, {.kind = MapTarget::Kind::NODE, .node = node, .why = ""});
        }
        resolve(run.choice, stopTarget(trace));
        return;
      }
      if (machine.atChoice()) {
        const std::size_t index = menuAt(machine.choicePlace());
        const MapNode node{MapNode::Kind::MENU, index};
        edge(from, node, by, button);
        resolve(run.choice, {.kind = MapTarget::Kind::NODE, .node = node, .why = ""});
        if (!choicesSeen.insert(machine.stateHash())) {
          return;
        }
        const bool first = map_.menus[index].choices.empty();
        const auto count = static_cast<unsigned>(machine.highlight().buttons.size());
        map_.menus[index].buttons = count;
        const Machine::Snapshot here = machine.snapshot();
        const std::size_t path = extend(run.path, machine.trace().path);
        const auto add = [&](unsigned pressed, MapEdge::By kind) {
          std::optional<std::pair<std::size_t, std::size_t>> choice;
          if (first) {
            map_.menus[index].choices.push_back({.button = pressed, .target = {}});
            choice = std::make_pair(index, map_.menus[index].choices.size() - 1);
          }
          queue.push_back({here, node, kind, pressed, choice, true, path});
        };
        for (unsigned pressed = 1; pressed <= count; ++pressed) {
          add(pressed, MapEdge::By::BUTTON);
        }
        if (machine.choiceTimesOut()) {
          add(0, MapEdge::By::TIMEOUT);
        }
        return;
      }
      if (!own.insert(machine.stateHash()) || steps >= PLAY_STEP_LIMIT) {
        resolve(run.choice,
                {.kind = MapTarget::Kind::LOOPS,
                 .node = {},
                 .why = steps >= PLAY_STEP_LIMIT ? format<"%d steps without a menu or title">(steps)
                                                 : std::string("a state seen before")});
        return;
      }
      if (!counted(machine)) {
        resolve(run.choice, {.kind = MapTarget::Kind::CUT, .node = {}, .why = ""});
        return;
      }
      ++steps;
      machine.stepOnce();
    }
  }

  DiscFiles& files_;
  const DiscOverview& overview_;
  const MapOptions& options_;
  const ButtonSource& buttons_;
  DiscMap& map_;
  const std::uint16_t seed_;
  std::uint16_t steering_;
  std::vector<PathStep> pathSteps_;
  std::set<std::tuple<std::uint64_t, std::uint64_t, unsigned>> edgesSeen_;
  std::map<std::tuple<unsigned, unsigned, unsigned, unsigned, unsigned>, std::size_t> menusSeen_;
};

}  // namespace

bool DiscMap::buttonsKnown() const {
  return std::all_of(menus.begin(), menus.end(),
                     [](const MapMenu& menu) { return menu.buttonsKnown; });
}

namespace {

// One exploration, states told apart by the registers of `steering`; `met` the registers
// that steered the commands it ran.
DiscMap exploreOnce(DiscFiles& files, const DiscOverview& overview, const MapOptions& options,
                    const ButtonSource& buttons, std::uint16_t steering, std::uint16_t& met) {
  DiscMap map;
  map.source = files.disc().source;
  map.titles.resize(overview.titles.size());
  map.languages =
      options.language ? std::vector<std::string>{*options.language} : menuLanguages(overview);
  MapExplorer explorer(files, overview, options, buttons, map, steering);
  for (std::size_t i = 0; i < map.languages.size() && !map.cut && map.refused.empty(); ++i) {
    explorer.explore(map.languages[i], i > 0);
  }
  met = explorer.steering();
  return map;
}

}  // namespace

// States that differ only in registers no command tests are one state, so that a counter
// does not make every pass through a menu new. Which registers steer is known only once
// the commands have been met: an exploration whose commands turn out to test a register
// it took for idle merged states it should not have, and runs again knowing them; a
// third run, if those met still more, tells states apart by every register.
DiscMap ifoExploreMap(DiscFiles& files, const DiscOverview& overview, const MapOptions& options,
                      const ButtonSource& buttons) {
  std::uint16_t steering = 0;
  std::uint16_t met = 0;
  DiscMap map = exploreOnce(files, overview, options, buttons, steering, met);
  for (int run = 1; met != steering && run < 3; ++run) {
    steering = run == 1 ? met : ALL_GPRMS;
    map = exploreOnce(files, overview, options, buttons, steering, met);
  }
  for (const MapMenu& menu : map.menus) {
    for (const MapChoice& choice : menu.choices) {
      if (choice.button != 0 && choice.target.kind == MapTarget::Kind::NODE &&
          choice.target.node.kind == MapNode::Kind::TITLE) {
        ++map.titles[choice.target.node.index].buttonsLeadingHere;
      }
    }
  }
  return map;
}

DiscMap ifoExploreMap(const Disc& disc, const DiscOverview& overview, const MapOptions& options,
                      const ButtonSource& buttons) {
  DiscFiles files(disc);
  return ifoExploreMap(files, overview, options, buttons);
}

std::optional<std::vector<TitleReach>> ifoTitleReachOfTrace(const DiscOverview& overview,
                                                            const PlayTrace& trace) {
  if (trace.metChoice || menuLanguages(overview).size() > 1) {
    return std::nullopt;
  }
  const bool known = trace.settled;
  std::vector<TitleReach> reach(overview.titles.size(),
                                known ? TitleReach::NONE : TitleReach::UNKNOWN);
  for (const std::size_t row : trace.titlesStarted) {
    if (row < reach.size()) {
      reach[row] = TitleReach::REACHED;
    }
  }
  return reach;
}

std::vector<TitleReach> ifoTitleReach(const DiscMap& map) {
  const bool known = !map.cut && map.refused.empty() && map.buttonsKnown();
  std::vector<TitleReach> reach;
  reach.reserve(map.titles.size());
  for (const MapTitle& title : map.titles) {
    reach.push_back(title.reachable ? TitleReach::REACHED
                    : known         ? TitleReach::NONE
                                    : TitleReach::UNKNOWN);
  }
  return reach;
}

void ifoFlagUnreached(std::vector<TitleOverview>& titles, const std::vector<TitleReach>& reach) {
  for (std::size_t row = 0; row < titles.size() && row < reach.size(); ++row) {
    if (reach[row] == TitleReach::NONE) {
      titles[row].flags.push_back(FLAG_UNREACHED);
    }
  }
}
