#include "model/command_listing.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "decode/chain_tables.hpp"
#include "decode/part_of_title.hpp"
#include "decode/pgc_layout.hpp"
#include "decode/title_search.hpp"
#include "io/byte_view.hpp"
#include "io/entry_list.hpp"
#include "io/view_text.hpp"
#include "model/disc_files.hpp"
#include "model/menu_buttons.hpp"
#include "model/title_detail.hpp"
#include "report/ifo_main.hpp"

namespace {

constexpr unsigned MAX_BUTTONS = 36;

// Bounds on the work of walks that hostile tables make quadratic (search entries that
// locate the same huge language unit, or overlapping ones; part-of-title offsets that
// give every title nearly the whole table). Real discs stay below them: a title set has
// at most 99 titles of at most 999 chapters, and its menus a few hundred chains.
constexpr std::size_t MENU_ENTRY_WALK_LIMIT = std::size_t{1} << 14;
constexpr std::size_t CHAPTER_WALK_LIMIT = std::size_t{1} << 17;
// The most of what decoding a part-of-title table says that the first pass keeps for the
// second: a damaged table's few lines, not a hostile one's line for each of 65,535 titles.
constexpr std::size_t KEPT_CHAPTER_LINES = std::size_t{64} << 10;

// The menu types that have an entry chain in the file's language units; nothing when
// the units are too many to walk.
std::optional<std::uint16_t> menuTypesOf(Output& out, const ifo_t& ifo) {
  const std::optional<ByteView> table = ifoSlot(ifo, SLOT_MENU_PGCIT);
  std::uint16_t types = 0;
  if (!table) {
    return types;
  }
  std::size_t walked = 0;
  bool tooMany = false;
  // A unit that several entries locate counts once: by its offset in the table.
  std::vector<bool> unitsSeen(table->size());
  forEachEntry(
      out, ifoSearchEntries("menu program chain unit table", *table), [&](ByteView, std::size_t i) {
        ByteView lu;
        if (ifoGetPGC(out, *table, static_cast<int>(i), lu) != 0 || !ifoLanguageUnitFits(out, lu)) {
          return true;
        }
        const std::size_t at = lu.origin() - table->origin();
        if (at >= unitsSeen.size() || unitsSeen[at]) {
          return true;  // the unit lies inside the table: never past it
        }
        unitsSeen[at] = true;
        const EntryList entries = ifoSearchEntries("language unit", lu);
        walked += entries.whole();
        if (walked > MENU_ENTRY_WALK_LIMIT) {
          tooMany = true;
          return false;
        }
        if (types == UINT16_MAX) {
          return true;  // every type is seen: only the count goes on
        }
        forEachEntry(out, entries, [&](ByteView entry, std::size_t) {
          if (const std::optional<unsigned> type = ifoEntryMenuType(entry)) {
            types = static_cast<std::uint16_t>(types | (1U << *type));
          }
        });
        return true;
      });
  if (tooMany) {
    return std::nullopt;
  }
  return types;
}

bool hasMenuType(std::uint16_t types, unsigned type) {
  return type < 16 && ((unsigned{types} >> type) & 1U) != 0;
}

// What the checks of one chain count against.
struct ChainContext {
  const DiscFacts& disc;
  std::optional<unsigned> titleSet;  // the chain's own title set
  std::string_view domainName;       // "title program chain table", "language unit"
  std::size_t domainChains = 0;
  unsigned programs = 0;
  unsigned cells = 0;
  const std::vector<ChainTitle>* titles = nullptr;  // title chains: the titles naming it
};

const TitleSetFacts* titleSetFacts(const DiscFacts& disc, unsigned number) {
  if (number >= disc.titleSets.size() || !disc.titleSets[number].present) {
    return nullptr;
  }
  return &disc.titleSets[number];
}

// The problem of a target in title set `number`, which the disc lacks or cannot read;
// `title` names the disc title that lies in it.
std::string missingTitleSet(const DiscFacts& disc, unsigned number,
                            std::optional<unsigned> title = std::nullopt) {
  if (number < disc.titleSets.size() && !disc.titleSets[number].unreadable.empty()) {
    return format<"title set %d cannot be read: %s">(
        number, std::string_view(disc.titleSets[number].unreadable));
  }
  if (title) {
    return format<"no title set %d on the disc (title %d lies in it)">(number, *title);
  }
  return format<"no title set %d on the disc">(number);
}

void checkLinkTargets(const ChainContext& ctx, const NavCommand& command,
                      std::vector<std::string>& problems) {
  if (command.chain && (*command.chain == 0 || *command.chain > ctx.domainChains)) {
    problems.push_back(format<"no program chain %d in the %s (chains: %d)">(
        *command.chain, ctx.domainName, ctx.domainChains));
  }
  if (command.program && (*command.program == 0 || *command.program > ctx.programs)) {
    problems.push_back(
        format<"no program %d in the chain (programs: %d)">(*command.program, ctx.programs));
  }
  if (command.cell && (*command.cell == 0 || *command.cell > ctx.cells)) {
    problems.push_back(format<"no cell %d in the chain (cells: %d)">(*command.cell, ctx.cells));
  }
  // A chapter of the title this chain plays; a menu or a chain no title names has none
  // to count against.
  if (command.chapter && ctx.titles != nullptr && !ctx.titles->empty() && ctx.titleSet) {
    const TitleSetFacts* facts = titleSetFacts(ctx.disc, *ctx.titleSet);
    const unsigned title = ctx.titles->front().title;
    if (facts != nullptr && title <= facts->chapters.size()) {
      const std::uint32_t chapters = facts->chapters[title - 1];
      if (*command.chapter == 0 || *command.chapter > chapters) {
        problems.push_back(
            format<"no chapter %d in title %d (chapters: %d)">(*command.chapter, title, chapters));
      }
    }
  }
}

void checkTitleSetTitle(const ChainContext& ctx, const NavCommand& command,
                        std::vector<std::string>& problems) {
  if (!ctx.titleSet || !command.title) {
    return;  // from the video manager there is no "this title set"
  }
  const TitleSetFacts* facts = titleSetFacts(ctx.disc, *ctx.titleSet);
  if (facts == nullptr) {
    return;
  }
  const unsigned title = *command.title;
  if (title == 0 || title > facts->chapters.size()) {
    problems.push_back(format<"no title %d in title set %d (titles: %d)">(title, *ctx.titleSet,
                                                                          facts->chapters.size()));
    return;
  }
  const std::uint32_t chapters = facts->chapters[title - 1];
  if (command.chapter && (*command.chapter == 0 || *command.chapter > chapters)) {
    problems.push_back(format<"no chapter %d in title %d of title set %d (chapters: %d)">(
        *command.chapter, title, *ctx.titleSet, chapters));
  }
}

// A link after a setting, checked as a link of the domain is.
void checkCombinedLink(const ChainContext& ctx, const CommandLink& link,
                       std::vector<std::string>& problems) {
  NavCommand asLink;
  asLink.chain = link.chain;
  asLink.program = link.program;
  asLink.cell = link.cell;
  asLink.chapter = link.chapter;
  checkLinkTargets(ctx, asLink, problems);
}

std::vector<std::string> checkCommand(const ChainContext& ctx, const NavCommand& command,
                                      CommandList list, std::size_t listLength) {
  // What the bytes get wrong by themselves comes first.
  std::vector<std::string> problems = command.problems;
  if (command.link) {
    checkCombinedLink(ctx, *command.link, problems);
  }
  switch (command.reach) {
    case CommandReach::SAME_LIST:
      if (command.line && (*command.line == 0 || *command.line > listLength)) {
        problems.push_back(format<"no line %d in the %s commands (lines: %d)">(
            *command.line, ifoCommandListName(list), listLength));
      }
      break;
    case CommandReach::SAME_DOMAIN:
      checkLinkTargets(ctx, command, problems);
      break;
    case CommandReach::DISC_TITLE:
      if (ctx.disc.managerPresent && command.title &&
          (*command.title == 0 || *command.title > ctx.disc.titles.size())) {
        problems.push_back(
            format<"no title %d on the disc (titles: %d)">(*command.title, ctx.disc.titles.size()));
      } else if (ctx.disc.managerPresent && command.title) {
        // A title the video manager lists, in a title set whose file is not there.
        const unsigned number = ctx.disc.titles[*command.title - 1].titleSet;
        if (titleSetFacts(ctx.disc, number) == nullptr) {
          problems.push_back(missingTitleSet(ctx.disc, number, *command.title));
        }
      }
      break;
    case CommandReach::TITLE_SET_TITLE:
      checkTitleSetTitle(ctx, command, problems);
      break;
    case CommandReach::MANAGER_MENU:
      if (!ctx.disc.managerUnreadable.empty()) {
        problems.push_back(format<"the video manager cannot be read: %s">(
            std::string_view(ctx.disc.managerUnreadable)));
      } else if (!ctx.disc.managerPresent) {
        problems.push_back(format<"no %s: the disc has no video manager">(
            std::string_view(menuName(command.menuType.value_or(0)))));
      } else if (ctx.disc.managerMenuTypesKnown &&
                 !hasMenuType(ctx.disc.managerMenuTypes, command.menuType.value_or(0))) {
        problems.push_back(format<"no %s in the video manager">(
            std::string_view(menuName(command.menuType.value_or(0)))));
      }
      break;
    case CommandReach::TITLE_SET_MENU: {
      const unsigned number = command.titleSet.value_or(0);
      const TitleSetFacts* facts = titleSetFacts(ctx.disc, number);
      if (facts == nullptr) {
        problems.push_back(missingTitleSet(ctx.disc, number));
      } else if (facts->menuTypesKnown &&
                 !hasMenuType(facts->menuTypes, command.menuType.value_or(0))) {
        problems.push_back(format<"no %s in title set %d">(
            std::string_view(menuName(command.menuType.value_or(0))), number));
      }
      break;
    }
    case CommandReach::OWN_TITLE_SET_MENU:
      if (ctx.titleSet) {
        const TitleSetFacts* facts = titleSetFacts(ctx.disc, *ctx.titleSet);
        if (facts != nullptr && facts->menuTypesKnown &&
            !hasMenuType(facts->menuTypes, command.menuType.value_or(0))) {
          problems.push_back(format<"no %s in title set %d">(
              std::string_view(menuName(command.menuType.value_or(0))), *ctx.titleSet));
        }
      }
      break;
    case CommandReach::HIGHLIGHTED_BUTTON:
      if (command.button && *command.button == 0) {
        problems.push_back("no button 0: buttons count from 1");
      } else if (command.button && *command.button > MAX_BUTTONS) {
        problems.push_back(
            format<"no button %d: a menu has at most %d buttons">(*command.button, MAX_BUTTONS));
      }
      break;
    default:
      break;
  }
  return problems;
}

// For each cell command, from 0, the cells whose playback entry (byte 3) names it.
std::vector<std::vector<unsigned>> cellsRunning(ByteView pgc, std::size_t cellCommands) {
  std::vector<std::vector<unsigned>> cells(cellCommands);
  ByteView playback;
  const int count = ifoGetCellPlayback(pgc, playback);
  if (count <= 0) {
    return cells;
  }
  const std::size_t whole =
      playback.wholeEntries(0, CELL_PLAYBACK_SIZE, static_cast<std::size_t>(count));
  for (std::size_t c = 0; c < whole; ++c) {
    const unsigned number = ifoCellPlayback(playback.sub(CELL_PLAYBACK_SIZE * c)).command;
    if (number != 0 && number <= cellCommands) {
      cells[number - 1].push_back(static_cast<unsigned>(c + 1));
    }
  }
  return cells;
}

// The button a command selects: SetHL_BTNN's, or a link's (after a setting too).
std::optional<unsigned> selectedButton(const NavCommand& command) {
  if (command.link && command.link->button) {
    return command.link->button;
  }
  return command.button;
}

// Decodes and checks the commands of one chain, handing each to `take` as it is read.
template <class Take>
void readCommands(Output& out, ByteView pgc, ChainContext& ctx, Take&& take) {
  if (!ifoProgramChain(out, pgc)) {
    return;
  }
  const ChainCounts counts = ifoChainCounts(pgc).value_or(ChainCounts{});  // the fixed part fits
  ctx.programs = counts.programs;
  ctx.cells = counts.cells;
  const std::optional<CommandLists> commandLists = ifoCommandLists(out, pgc);
  if (!commandLists) {
    return;
  }
  const std::vector<std::vector<unsigned>> cellsByCommand =
      cellsRunning(pgc, commandLists->cell.whole());
  const EntryList lists[] = {commandLists->pre, commandLists->post, commandLists->cell};
  const CommandList names[] = {CommandList::PRE, CommandList::POST, CommandList::CELL};
  for (std::size_t l = 0; l < std::size(lists); ++l) {
    const std::size_t length = lists[l].whole();
    forEachEntry(out, lists[l], [&](ByteView entry, std::size_t i) {
      ListedCommand command;
      command.list = names[l];
      command.line = static_cast<unsigned>(i + 1);
      for (std::size_t b = 0; b < NAV_COMMAND_SIZE; ++b) {
        command.bytes[b] = entry.u8(b);
      }
      command.decoded = decodeNavCommand(command.bytes);
      command.problems = checkCommand(ctx, command.decoded, command.list, length);
      if (command.list == CommandList::CELL) {
        command.cells = cellsByCommand[i];
      }
      take(command);
    });
  }
}

// The menu VOB of one file and what finds a cell's VOBUs in it.
struct MenuReading {
  MenuVob& vob;
  const std::vector<std::uint32_t>* map;  // sorted; null when the file has none
};

// A command of the chain that selects a button, for the checks against the buttons the
// chain's VOBUs bring.
struct ButtonReference {
  CommandList list;
  unsigned line;
  unsigned button;
};

// The checks of a button beyond its highlight's own: its command's targets in the chain's
// domain, and the button it selects among the menu's.
std::vector<std::string> checkButton(const ChainContext& ctx, const Button& button,
                                     const NavCommand& command, unsigned buttons) {
  // A button's command stands in no list: a Goto's line is not counted.
  std::vector<std::string> problems =
      checkCommand(ctx, command, CommandList::PRE, std::numeric_limits<std::size_t>::max());
  if (const std::optional<unsigned> selected = selectedButton(command);
      selected && *selected > buttons) {
    problems.push_back(format<"no button %d in this menu (buttons: %d)">(*selected, buttons));
  }
  if (button.autoAction > 1) {
    problems.push_back(format<"auto-action %d: the field is 0 or 1">(button.autoAction));
  }
  return problems;
}

// Where each listed chain goes: to the sink, its heading, then each command as it is
// read, then a menu chain's buttons, VOBU by VOBU, so that memory holds one command or
// one VOBU's buttons however large the disc, and a listing cut at its budget stops
// reading.
class ChainWalk {
 public:
  explicit ChainWalk(ListingSink& sink) : sink_(sink) {}

  void chain(Output& out, const ListedChain& chain, ByteView pgc, ChainContext& ctx,
             MenuReading* menu = nullptr) {
    ++summary_.chains;
    sink_.chain(chain);
    std::vector<ButtonReference> references;
    readCommands(out, pgc, ctx, [&](const ListedCommand& command) {
      ++summary_.commands;
      summary_.problems += command.problems.size();
      if (const std::optional<unsigned> button = selectedButton(command.decoded);
          button && *button != 0) {
        references.push_back({command.list, command.line, *button});
      }
      sink_.command(command);
    });
    if (menu != nullptr && !out.stopped()) {
      readButtons(out, pgc, ctx, *menu, references);
    }
    sink_.chainEnd();
  }

  void note(std::string_view text) { sink_.note(text); }

  ListingSummary summary() const { return summary_; }

 private:
  void readButtons(Output& out, ByteView pgc, const ChainContext& ctx, MenuReading& menu,
                   const std::vector<ButtonReference>& references) {
    unsigned mostButtons = 0;
    const ChainButtons found =
        readChainButtons(out, pgc, menu.map, menu.vob, allowance_, [&](const MenuVobu& vobu) {
          ListedHighlight listed{.cell = vobu.cell,
                                 .vobuSector = vobu.sector,
                                 .highlight = vobu.highlight,
                                 .problems = vobu.problems.highlight,
                                 .buttons = {}};
          listed.highlight.buttons.clear();
          mostButtons = std::max(mostButtons, vobu.highlight.buttonCount);
          for (std::size_t b = 0; b < vobu.highlight.buttons.size(); ++b) {
            const Button& button = vobu.highlight.buttons[b];
            ListedButton entry{.button = button,
                               .decoded = decodeNavCommand(button.command),
                               .problems = vobu.problems.buttons[b]};
            for (std::string& problem :
                 checkButton(ctx, button, entry.decoded, vobu.highlight.buttonCount)) {
              entry.problems.push_back(std::move(problem));
            }
            summary_.problems += entry.problems.size();
            listed.buttons.push_back(std::move(entry));
          }
          out.extendBudget(BUDGET_PER_LISTED_VOBU);
          summary_.buttons += listed.buttons.size();
          summary_.problems += listed.problems.size();
          sink_.highlight(listed);
        });
    std::vector<std::string> problems = found.problems;
    // A VOBU that could not be read may hold the buttons: nothing is said of them then.
    if (found.vobusListed != 0 && found.vobusWithButtons == 0 && found.vobusUnreadable == 0 &&
        !references.empty()) {
      const ButtonReference& first = references.front();
      problems.push_back(
          format<"%s %d selects button %d, but the VOBUs of the chain's cells carry no buttons">(
              ifoCommandListName(first.list), first.line, first.button));
    } else if (found.vobusWithButtons != 0) {
      for (const ButtonReference& reference : references) {
        if (reference.button > mostButtons) {
          problems.push_back(format<"%s %d selects button %d, but the menu has %s">(
              ifoCommandListName(reference.list), reference.line, reference.button,
              counted(mostButtons, "button")));
        }
      }
    }
    summary_.problems += problems.size();
    if (!problems.empty()) {
      sink_.menuProblems(problems);
    }
  }

  ListingSink& sink_;
  ListingSummary summary_;
  VobuAllowance allowance_;
};

// The entries of one table that locate what an earlier entry of it located (a language
// unit, a program chain), by their offset: what they locate is listed once, under the
// first, and the later ones are named in one note per first. A hostile table of 65,535
// entries at one offset is then one listing and one note, not 65,535 listings.
class Repeats {
 public:
  // False for the first entry to locate `at`; true for a later one, which is noted.
  bool repeated(std::size_t at, unsigned number) {
    const auto [first, inserted] = first_.try_emplace(at, number);
    if (!inserted) {
      later_[first->second].push_back(number);
    }
    return !inserted;
  }
  // One note per first: "title set 1 menu, language units 2 to 65535: the same units as
  // unit 1, at the same offset", of `what` ("language unit", short `unit`).
  void note(ChainWalk& walk, std::string_view where, std::string_view what,
            std::string_view unit) const {
    for (const auto& [first, later] : later_) {
      const char* plural = later.size() == 1 ? "" : "s";
      walk.note(format<"%s%s%s %s: the same %s%s as %s %d, at the same offset">(
          where, what, plural, std::string_view(ifoNumberRuns(later)), unit, plural, unit, first));
    }
  }

 private:
  std::map<std::size_t, unsigned> first_;            // by offset in the table
  std::map<unsigned, std::vector<unsigned>> later_;  // by the first's number, ascending
};

void listFirstPlay(Output& out, const ifo_t& ifo, const DiscFacts& facts, ChainWalk& walk) {
  const ByteView header = ifoHeader(ifo);
  const std::uint32_t offset = ifoFirstPlayOffset(header);
  if (offset == 0) {
    return;  // the disc starts without a first-play chain
  }
  if (offset >= header.size()) {
    out.warn<"first-play program chain at 0x%x: past the end of the header sector">(offset);
    return;
  }
  ListedChain chain;
  ChainContext ctx{.disc = facts,
                   .titleSet = std::nullopt,
                   .domainName = "first-play domain",
                   .domainChains = 1};
  walk.chain(out, chain, header.sub(offset), ctx);
}

void listMenus(Output& out, const ifo_t& ifo, std::optional<unsigned> titleSet,
               const DiscFacts& facts, ChainWalk& walk, MenuReading* menu) {
  const std::optional<ByteView> table = ifoSlot(ifo, SLOT_MENU_PGCIT);
  if (!table) {
    return;
  }
  const std::string where =
      titleSet ? format<"title set %d menu, ">(*titleSet) : std::string("video manager menu, ");
  Repeats units;
  forEachEntry(out, ifoSearchEntries("menu program chain unit table", *table),
               [&](ByteView unit, std::size_t u) {
                 ByteView lu;
                 if (ifoGetPGC(out, *table, static_cast<int>(u), lu) != 0) {
                   return;
                 }
                 if (!ifoLanguageUnitFits(out, lu) ||
                     units.repeated(lu.origin() - table->origin(), static_cast<unsigned>(u + 1))) {
                   return;
                 }
                 const EntryList entries = ifoSearchEntries("language unit", lu);
                 const std::string language = ifoUnitLanguage(unit);
                 Repeats chains;
                 forEachEntry(out, entries, [&](ByteView entry, std::size_t i) {
                   ByteView pgc;
                   if (ifoGetPGC(out, lu, static_cast<int>(i), pgc) != 0 ||
                       chains.repeated(pgc.origin() - lu.origin(), static_cast<unsigned>(i + 1))) {
                     return;
                   }
                   ListedChain chain;
                   chain.domain =
                       titleSet ? ChainDomain::TITLE_SET_MENU : ChainDomain::MANAGER_MENU;
                   chain.titleSet = titleSet;
                   chain.languageUnit = static_cast<unsigned>(u + 1);
                   chain.language = language;
                   chain.pgc = static_cast<unsigned>(i + 1);
                   chain.entryMenuType = ifoEntryMenuType(entry);
                   ChainContext ctx{.disc = facts,
                                    .titleSet = titleSet,
                                    .domainName = "language unit",
                                    .domainChains = entries.whole()};
                   walk.chain(out, chain, pgc, ctx, menu);
                 });
                 chains.note(walk,
                             format<"%slanguage unit %d (%s), ">(std::string_view(where), u + 1,
                                                                 std::string_view(language)),
                             "program chain", "chain");
               });
  units.note(walk, where, "language unit", "unit");
}

// The menus of one file with their buttons: its menu VOB, found on the disc, and its
// menu VOBU address map (which a video manager's loader does not load: it is read here,
// and only when the VOB is there). A VOB the disc does not hold is one note.
void listFileMenus(Output& out, DiscFiles& files, const ifo_t& ifo, unsigned number,
                   const DiscFacts& facts, ChainWalk& walk, bool& notedNoVobs) {
  const Disc& disc = files.disc();
  const std::optional<unsigned> titleSet =
      number == VIDEO_MANAGER ? std::nullopt : std::optional<unsigned>(number);
  if (!ifoSlot(ifo, SLOT_MENU_PGCIT)) {
    return;
  }
  std::optional<MenuVob> vob;
  if (!disc.menuVob) {
    if (!notedNoVobs) {
      walk.note("the disc's menu VOBs are not at hand: the buttons of its menus are not read");
      notedNoVobs = true;
    }
  } else {
    vob = disc.menuVob(out, number);
    if (!vob) {
      const std::string whose =
          titleSet ? format<"title set %d's">(*titleSet) : std::string("the video manager's");
      walk.note(format<"%s is not on the disc: the buttons of %s menus are not read">(
          std::string_view(ifoMenuVobName(number)), std::string_view(whose)));
    }
  }
  if (!vob) {
    listMenus(out, ifo, titleSet, facts, walk, nullptr);
    return;
  }
  // A video manager's loader does not load its menu VOBU map: the disc's files read it.
  const std::optional<ByteView> map =
      number == VIDEO_MANAGER ? files.managerMenuVobuMap(out) : ifoSlot(ifo, SLOT_MENU_VOBU_MAP);
  const std::vector<std::uint32_t> sorted =
      map ? sortedVobuMap(*map) : std::vector<std::uint32_t>{};
  MenuReading reading{.vob = *vob, .map = map ? &sorted : nullptr};
  listMenus(out, ifo, titleSet, facts, walk, &reading);
}

// Says `lines`, whole lines of diagnostics captured elsewhere, one line at a time, as
// the warnings that made them would have been said here.
void sayLines(Output& out, std::string_view lines) {
  while (!lines.empty()) {
    const std::size_t end = std::min(lines.find('\n'), lines.size() - 1) + 1;
    out.error<"%s">(lines.substr(0, end));
    lines.remove_prefix(end);
  }
}

// For each chain of the title table, from 1, the titles and chapters that name it, from
// the part-of-title table as the first pass decoded it.
std::vector<std::vector<ChainTitle>> titlesByChain(Output& out, const ifo_t& ifo, unsigned titleSet,
                                                   std::size_t chains, const DiscFacts& facts) {
  std::vector<std::vector<ChainTitle>> byChain(chains + 1);
  const TitleSetFacts& set = facts.titleSets[titleSet];
  if (set.chapterLinesDropped) {
    // Only its lines are wanted: the walk below reads the first pass's decoding, which
    // says the same of every chapter.
    static_cast<void>(ifoReadPTT(out, &ifo, PttTitleRule::KEEP));
  } else {
    sayLines(out, set.chapterLines);
  }
  if (set.chapters.empty()) {
    return byChain;  // no table, or no title in it
  }
  std::vector<std::optional<unsigned>> discTitle(set.chapters.size());
  for (std::size_t d = 0; d < facts.titles.size(); ++d) {
    const DiscTitle& title = facts.titles[d];
    if (title.titleSet == titleSet && title.titleInSet >= 1 &&
        title.titleInSet <= discTitle.size() && !discTitle[title.titleInSet - 1]) {
      discTitle[title.titleInSet - 1] = static_cast<unsigned>(d + 1);
    }
  }
  std::size_t walked = 0;
  for (std::size_t k = 0; k < set.chapters.size(); ++k) {
    for (std::uint32_t j = 0; j < set.chapters[k]; ++j) {
      if (++walked > CHAPTER_WALK_LIMIT) {
        out.warn<
            "part-of-title table: more than %d chapter entries in all; the headings name the "
            "chains of the first %d">(CHAPTER_WALK_LIMIT, CHAPTER_WALK_LIMIT);
        return byChain;
      }
      const unsigned pgcn = set.chapterChains[walked - 1];
      if (pgcn == 0 || pgcn > chains) {
        continue;
      }
      std::vector<ChainTitle>& named = byChain[pgcn];
      if (named.empty() || named.back().title != k + 1) {
        named.push_back({.title = static_cast<unsigned>(k + 1),
                         .discTitle = discTitle[k],
                         .discTitleUnknown = !facts.managerUnreadable.empty(),
                         .chapters = {}});
      }
      named.back().chapters.push_back(j + 1);
    }
  }
  return byChain;
}

void listTitles(Output& out, const ifo_t& ifo, unsigned titleSet, const DiscFacts& facts,
                ChainWalk& walk) {
  const std::optional<ByteView> table = ifoSlot(ifo, SLOT_TITLE_PGCIT);
  // Nothing more is printed once the listing has stopped (its chains' walk would end at
  // the first): the headings' walk of up to 131,072 chapters is then not made.
  if (!table || out.stopped()) {
    return;
  }
  const EntryList entries = ifoSearchEntries("title program chain table", *table);
  const std::vector<std::vector<ChainTitle>> byChain =
      titlesByChain(out, ifo, titleSet, entries.whole(), facts);
  Repeats chains;
  forEachEntry(out, entries, [&](ByteView, std::size_t i) {
    ByteView pgc;
    if (ifoGetPGC(out, *table, static_cast<int>(i), pgc) != 0 ||
        chains.repeated(pgc.origin() - table->origin(), static_cast<unsigned>(i + 1))) {
      return;
    }
    ListedChain chain;
    chain.domain = ChainDomain::TITLE_SET_TITLE;
    chain.titleSet = titleSet;
    chain.pgc = static_cast<unsigned>(i + 1);
    chain.titles = byChain[i + 1];
    ChainContext ctx{.disc = facts,
                     .titleSet = titleSet,
                     .domainName = "title program chain table",
                     .domainChains = entries.whole(),
                     .titles = &chain.titles};
    walk.chain(out, chain, pgc, ctx);
  });
  chains.note(walk, format<"title set %d title, ">(titleSet), "program chain", "chain");
}

// The part-of-title table of a title set, decoded once for the checks (each title's
// chapters) and the headings (each chapter's chain). What the decoding says is kept for
// the second pass, which says it where it lists the title chains.
void decodeChapters(const ifo_t& ifo, TitleSetFacts& set) {
  std::optional<ptt_t> ptt;
  {
    std::string unused;
    Output captured(unused, set.chapterLines);
    ptt = ifoReadPTT(captured, &ifo, PttTitleRule::KEEP);
  }
  if (set.chapterLines.size() > KEPT_CHAPTER_LINES) {
    set.chapterLines = std::string();
    set.chapterLinesDropped = true;
  }
  if (!ptt) {
    return;
  }
  set.chapters.reserve(ptt->titles.size());
  for (const ptt_title_t& title : ptt->titles) {
    set.chapters.push_back(title.num_chapters);
    for (std::uint32_t j = 0; j < title.num_chapters; ++j) {
      if (set.chapterChains.size() == CHAPTER_WALK_LIMIT) {
        break;  // the headings' walk stops there: only the counts go on
      }
      set.chapterChains.push_back(ifoPttChapter(title, j).pgc_number);
    }
  }
}

}  // namespace

DiscFacts gatherDiscFacts(DiscFiles& files) {
  const Disc& disc = files.disc();
  DiscFacts facts;
  if (disc.hasManager) {
    // The first pass is quiet: the second walks the same files and says it all once,
    // the lines of their loads too.
    Output quiet(Output::Discarding::ALL);
    const std::shared_ptr<const ifo_t> ifo = files.file(quiet, VIDEO_MANAGER);
    if (ifo && ifoIsVMG(*ifo) == 0) {
      facts.managerPresent = true;
      if (const std::optional<ByteView> search = ifoSlot(*ifo, SLOT_TITLE_INDEX)) {
        forEachEntry(quiet, ifoTitleSearchEntries(*search), [&](ByteView entry, std::size_t) {
          const TitleSearchEntry title = ifoTitleSearchEntry(entry);
          facts.titles.push_back({.titleSet = title.titleSet, .titleInSet = title.titleInSet});
        });
      }
      const std::optional<std::uint16_t> types = menuTypesOf(quiet, *ifo);
      facts.managerMenuTypes = types.value_or(0);
      facts.managerMenuTypesKnown = types.has_value();
    }
  }
  for (const UnusableFile& file : disc.unusable) {
    if (file.number == VIDEO_MANAGER) {
      facts.managerUnreadable = file.flag;
    } else if (file.number < facts.titleSets.size()) {
      facts.titleSets[file.number].unreadable = file.flag;
    }
  }
  for (const unsigned number : disc.titleSets) {
    if (number >= facts.titleSets.size()) {
      continue;
    }
    Output quiet(Output::Discarding::ALL);
    const std::shared_ptr<const ifo_t> ifo = files.file(quiet, number);
    if (!ifo || ifoIsVTS(*ifo) != 0) {
      continue;
    }
    TitleSetFacts& set = facts.titleSets[number];
    set.present = true;
    decodeChapters(*ifo, set);
    const std::optional<std::uint16_t> types = menuTypesOf(quiet, *ifo);
    set.menuTypes = types.value_or(0);
    set.menuTypesKnown = types.has_value();
  }
  return facts;
}

ListingSummary ifoWalkCommands(Output& out, const Disc& disc, ListingSink& sink) {
  DiscFiles files(disc, LAST_TITLE_SET);  // both passes read every file: all are kept
  const DiscFacts facts = gatherDiscFacts(files);
  ChainWalk walk(sink);
  for (const UnusableFile& file : disc.unusable) {
    out.error<"%s">(std::string_view(file.line));
  }
  bool anyLoaded = false;
  bool notedNoVobs = false;
  if (disc.hasManager) {
    if (const std::shared_ptr<const ifo_t> ifo = files.file(out, VIDEO_MANAGER)) {
      if (ifoIsVMG(*ifo) == 0) {
        anyLoaded = true;
        listFirstPlay(out, *ifo, facts, walk);
        listFileMenus(out, files, *ifo, VIDEO_MANAGER, facts, walk, notedNoVobs);
      } else {
        out.warn<"%s is not a video manager's information file; its commands are passed over">(
            std::string_view(ifoInformationFileName(VIDEO_MANAGER)));
      }
    }
  }
  for (const unsigned number : disc.titleSets) {
    if (out.stopped()) {
      break;
    }
    if (const std::shared_ptr<const ifo_t> ifo = files.file(out, number)) {
      if (ifoIsVTS(*ifo) == 0 && number < facts.titleSets.size()) {
        anyLoaded = true;
        listFileMenus(out, files, *ifo, number, facts, walk, notedNoVobs);
        listTitles(out, *ifo, number, facts, walk);
      } else {
        out.warn<"%s is not a title set's information file; its commands are passed over">(
            std::string_view(ifoInformationFileName(number)));
      }
    }
  }
  ListingSummary summary = walk.summary();
  summary.outcome = anyLoaded ? ViewOutcome::PRINTED : ViewOutcome::FAILED;
  return summary;
}

std::string_view ifoCommandListName(CommandList list) {
  switch (list) {
    case CommandList::PRE:
      return "pre";
    case CommandList::POST:
      return "post";
    default:
      return "cell";
  }
}
