#include "model/play_buttons.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "source/file_names.hpp"
#include "io/format.hpp"
#include "report/ifo_main.hpp"
#include "model/menu_buttons.hpp"
#include "decode/nav_pack.hpp"

namespace {

// The menu VOBU address map's sector, in a title set's header and a video manager's alike.
constexpr std::size_t MENU_VOBU_MAP_AT = 0xDC;

// The first group's buttons, numbered 1 to the count, as the machine presses them.
MenuHighlight highlightOf(const Highlight& found) {
  MenuHighlight highlight;
  highlight.forcedSelect = found.forcedSelect;
  highlight.forcedActivate = found.forcedActivate;
  highlight.selectionEnd = found.selectionEndTime;
  for (const Button& button : found.buttons) {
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
  explicit DiscButtons(const Disc& disc) : disc_(disc), quiet_(Output::Discarding::ALL) {}

  CellButtons operator()(const MenuCell& cell) {
    Menus& menus = menusOf(cell.titleSet);
    if (!menus.vob) {
      return {.found = ButtonsFound::VOB_MISSING, .highlight = {}, .why = menus.missing};
    }
    const auto key = std::make_pair(cell.languageUnit, cell.chain);
    auto chain = menus.chains.find(key);
    if (chain == menus.chains.end()) {
      std::map<unsigned, Highlight> cells;
      readChainButtons(quiet_, cell.pgc, menus.hasMap ? &menus.map : nullptr, *menus.vob,
                       allowance_,
                       [&](const MenuVobu& vobu) { cells.try_emplace(vobu.cell, vobu.highlight); });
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
    const auto [at, added] = files_.try_emplace(number);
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
    const std::unique_ptr<ifo_t> ifo = disc_.load(quiet_, number);
    if (!ifo) {
      return menus;
    }
    if (number == VIDEO_MANAGER) {
      // A video manager's loader does not load its menu VOBU map.
      const std::uint32_t sector = ifoHeader(*ifo).be32(MENU_VOBU_MAP_AT);
      if (sector != 0 && disc_.loadTable) {
        const std::vector<std::uint8_t> table = disc_.loadTable(
            quiet_, number,
            TableRequest{.sector = sector, .name = "menu VOBU address map", .endAddressAt = 0});
        if (!table.empty()) {
          menus.map = sortedVobuMap(ByteView(table));
          menus.hasMap = true;
        }
      }
    } else if (const std::optional<ByteView> map = ifoSlot(*ifo, SLOT_MENU_VOBU_MAP)) {
      menus.map = sortedVobuMap(*map);
      menus.hasMap = true;
    }
    return menus;
  }

  const Disc& disc_;
  Output quiet_;
  VobuAllowance allowance_;
  std::map<unsigned, Menus> files_;
};

}  // namespace

ButtonSource ifoDiscButtons(const Disc& disc) {
  auto buttons = std::make_shared<DiscButtons>(disc);
  return [buttons](const MenuCell& cell) { return (*buttons)(cell); };
}
