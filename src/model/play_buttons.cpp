/*
 * Answers which buttons a menu cell shows, one cell at a time. A question first finds the title
 * set's menu VOB and VOBU map, then the chain's table of cells; each is read when first needed and
 * kept for later questions. A missing VOB and a cell without buttons are told apart in the result,
 * and only the first carries a reason.
 */
#include "model/play_buttons.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decode/nav_pack.hpp"
#include "io/format.hpp"
#include "model/disc_files.hpp"
#include "model/menu_buttons.hpp"
#include "report/ifo_main.hpp"
#include "source/file_names.hpp"

namespace {

// The first group's buttons, numbered 1 to the count, as the machine presses them.
MenuHighlight highlightOf(const Highlight& found) {
  MenuHighlight highlight;
  highlight.forcedSelect = found.forcedSelect;
  highlight.forcedActivate = found.forcedActivate;
  highlight.selectionEnd = found.selectionEndTime;
  for (const Button& button : found.buttons) {
    // The list stays without gaps, so button n stands at index n - 1: numbers 1, 2, 4 give two
    // buttons, since 3 is expected when 4 comes.
    if (button.group == 1 && button.number == highlight.buttons.size() + 1 &&
        button.number <= found.buttonCount) {
      highlight.buttons.push_back({.number = button.number,
                                   .autoAction = button.autoAction == 1,
                                   .command = button.command});
    }
  }
  return highlight;
}

class DiscButtons {
 public:
  explicit DiscButtons(DiscFiles& files)
      : files_(files), disc_(files.disc()), quiet_(Output::Discarding::ALL) {}

  CellButtons operator()(const MenuCell& cell) {
    Menus& menus = menusOf(cell.titleSet);
    if (!menus.vob) {
      return {.found = ButtonsFound::VOB_MISSING, .highlight = {}, .why = menus.missing};
    }
    const auto key = std::make_pair(cell.languageUnit, cell.chain);
    auto chain = menus.chains.find(key);
    // A chain without buttons is kept as an empty table, so it is not read again either.
    if (chain == menus.chains.end()) {
      std::map<unsigned, Highlight> cells;
      // The trace takes a cell's first buttons: the cell's later VOBUs are left unread.
      readChainButtons(
          quiet_, cell.pgc, menus.hasMap ? &menus.map : nullptr, *menus.vob, allowance_,
          [&](const MenuVobu& vobu) { cells.try_emplace(vobu.cell, vobu.highlight); },
          VobusRead::UNTIL_BUTTONS);
      chain = menus.chains.emplace(key, std::move(cells)).first;
    }
    const auto found = chain->second.find(cell.cell);
    if (found == chain->second.end()) {
      return {.found = ButtonsFound::NONE, .highlight = {}, .why = ""};
    }
    return {.found = ButtonsFound::BUTTONS, .highlight = highlightOf(found->second), .why = ""};
  }

 private:
  struct Menus {
    std::optional<MenuVob> vob;
    std::string missing;  // why there is no VOB
    std::vector<std::uint32_t> map;
    bool hasMap = false;
    std::map<std::pair<unsigned, unsigned>, std::map<unsigned, Highlight>> chains;
  };

  Menus& menusOf(unsigned number) {
    // The entry is added before anything is read, so a failure is kept with its reason and later
    // questions return it at once. References into a std::map stay valid as other title sets are
    // added.
    const auto [at, added] = menus_.try_emplace(number);
    Menus& menus = at->second;
    if (!added) {
      return menus;
    }
    if (!disc_.menuVob) {
      menus.missing = "the disc's menu VOBs are not at hand";
      return menus;
    }
    menus.vob = disc_.menuVob(quiet_, number);
    if (!menus.vob) {
      menus.missing = std::string(ifoMenuVobName(number)) + " is not on the disc";
      return menus;
    }
    // Without a map the chain is still read, with a null pointer in the map's place.
    if (const std::optional<ByteView> map = files_.menuVobuMap(quiet_, number)) {
      menus.map = sortedVobuMap(*map);
      menus.hasMap = true;
    }
    return menus;
  }

  DiscFiles& files_;
  const Disc& disc_;
  Output quiet_;
  VobuAllowance allowance_;
  std::map<unsigned, Menus> menus_;
};

}  // namespace

ButtonSource ifoDiscButtons(DiscFiles& files) {
  // Shared, so that copies of the returned source use one cache.
  auto buttons = std::make_shared<DiscButtons>(files);
  return [buttons](const MenuCell& cell) { return (*buttons)(cell); };
}

ButtonSource ifoDiscButtons(const Disc& disc) {
  struct Owned {
    explicit Owned(const Disc& disc) : files(disc), buttons(files) {}
    // Declared before the buttons, which keep a reference to it and so need it built first.
    DiscFiles files;
    DiscButtons buttons;
  };
  auto owned = std::make_shared<Owned>(disc);
  return [owned](const MenuCell& cell) { return owned->buttons(cell); };
}
