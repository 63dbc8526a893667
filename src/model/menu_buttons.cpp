#include "model/menu_buttons.hpp"

#include <algorithm>
#include <utility>

#include "decode/pgc_layout.hpp"
#include "decode/vobu_map.hpp"
#include "io/format.hpp"
#include "model/title_detail.hpp"

namespace {

// What a cell's VOBUs showed that is not a navigation pack, said once for the cell.
struct Faults {
  std::size_t notPacks = 0;
  std::uint32_t firstNotPack = 0;
  std::string firstFault;
  std::size_t pastTheEnd = 0;
  std::uint32_t firstPastTheEnd = 0;
};

void sayFaults(ChainButtons& found, unsigned cell, const Faults& faults, const MenuVob& vob) {
  if (faults.pastTheEnd != 0) {
    found.problems.push_back(
        format<"cell %d: its VOBUs from sector %d on (%d of them) lie past the end of %s">(
            cell, faults.firstPastTheEnd, faults.pastTheEnd, std::string_view(vob.name())));
  }
  if (faults.notPacks == 1) {
    found.problems.push_back(format<"cell %d: the VOBU at sector %d is not a navigation pack: %s">(
        cell, faults.firstNotPack, std::string_view(faults.firstFault)));
  } else if (faults.notPacks > 1) {
    found.problems.push_back(
        format<"cell %d: %d VOBUs are not navigation packs, the first at sector %d: %s">(
            cell, faults.notPacks, faults.firstNotPack, std::string_view(faults.firstFault)));
  }
}

// The VOBUs from `first` to `last` left unread, counted against the allowance as
// One VOBU of the disc's allowance, or false when it is spent, said once.
bool takeVobu(Output& out, VobuAllowance& allowance) {
  if (allowance.left == 0) {
    if (!allowance.warned) {
      out.warn<
          "the menus' VOBU address maps list more than %d VOBUs; the buttons of the "
          "first %d are read">(MENU_VOBU_CEILING, MENU_VOBU_CEILING);
      allowance.warned = true;
    }
    return false;
  }
  --allowance.left;
  return true;
}

// readChainButtons counts those it reads: up to the allowance, with its warning, and up
// to the first that lies past the end of the VOB, where reading them would stop. Where
// the VOB's length is not known they are read after all, their bytes unused.
void countUnread(Output& out, MenuVob& vob, VobuAllowance& allowance,
                 std::vector<std::uint32_t>::const_iterator first,
                 std::vector<std::uint32_t>::const_iterator last) {
  const std::optional<std::uint64_t> length = vob.length();
  for (auto vobu = first; vobu != last; ++vobu) {
    if (!takeVobu(out, allowance)) {
      return;
    }
    if (length) {
      if (std::uint64_t{*vobu} * SECTOR_SIZE >= *length) {
        return;
      }
    } else if (const std::optional<std::span<const std::uint8_t>> sector =
                   vob.heldSector(out, *vobu, {});
               sector && sector->empty()) {
      return;
    }
  }
}

}  // namespace

std::vector<std::uint32_t> sortedVobuMap(ByteView map) {
  std::vector<std::uint32_t> sectors;
  // The entries the end address claims, and only those wholly inside the loaded map.
  const std::size_t entries =
      map.wholeEntries(VOBU_MAP_ENTRIES_AT, VOBU_MAP_ENTRY_SIZE, ifoVobuMapEntryCount(map));
  sectors.reserve(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    sectors.push_back(map.be32(VOBU_MAP_ENTRIES_AT + VOBU_MAP_ENTRY_SIZE * i));
  }
  if (!std::is_sorted(sectors.begin(), sectors.end())) {  // a real map is in order
    std::sort(sectors.begin(), sectors.end());
  }
  sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
  return sectors;
}

ChainButtons readChainButtons(Output& out, ByteView pgc, const std::vector<std::uint32_t>* map,
                              MenuVob& vob, VobuAllowance& allowance,
                              const std::function<void(const MenuVobu&)>& take, VobusRead read) {
  ChainButtons found;
  ByteView playback;
  const int cells = ifoGetCellPlayback(pgc, playback);
  if (cells <= 0) {
    return found;
  }
  const std::size_t whole =
      playback.wholeEntries(0, CELL_PLAYBACK_SIZE, static_cast<std::size_t>(cells));
  for (std::size_t c = 0; c < whole && !out.stopped(); ++c) {
    const unsigned cell = static_cast<unsigned>(c + 1);
    const CellPlayback entry = ifoCellPlayback(playback.sub(CELL_PLAYBACK_SIZE * c));
    const std::uint32_t first = entry.firstSector;
    const std::uint32_t last = entry.lastVobuStart;
    if (first > last) {
      found.problems.push_back(
          format<"cell %d: its first VOBU sector %d is past its last, %d">(cell, first, last));
      continue;
    }
    const std::vector<std::uint32_t> ends =
        first == last ? std::vector<std::uint32_t>{first} : std::vector<std::uint32_t>{first, last};
    const std::vector<std::uint32_t>& listed = map != nullptr ? *map : ends;
    const auto begin = std::lower_bound(listed.begin(), listed.end(), first);
    const auto end = std::upper_bound(begin, listed.end(), last);
    found.vobusListed += static_cast<std::size_t>(end - begin);
    Faults faults;
    for (auto vobu = begin; vobu != end; ++vobu) {
      if (!takeVobu(out, allowance)) {
        break;
      }
      // The listed VOBUs close behind this one may come in with it, in one read.
      const std::optional<std::span<const std::uint8_t>> sector =
          vob.heldSector(out, *vobu, std::span<const std::uint32_t>(vobu + 1, end));
      if (!sector) {
        ++found.vobusUnreadable;  // warned
        continue;
      }
      if (sector->empty()) {
        // Past the VOB's end: every later VOBU of the map lies there too.
        faults.pastTheEnd = static_cast<std::size_t>(end - vobu);
        faults.firstPastTheEnd = *vobu;
        break;
      }
      NavPackReading reading = readNavPack(ByteView(*sector), ButtonsRead::WHEN_BROUGHT);
      if (!reading.highlight) {
        if (faults.notPacks++ == 0) {
          faults.firstNotPack = *vobu;
          faults.firstFault = std::move(reading.fault);
        }
        continue;
      }
      if (!bringsButtons(*reading.highlight)) {
        continue;
      }
      MenuVobu brought{.cell = cell, .sector = *vobu, .highlight = std::move(*reading.highlight)};
      brought.problems = checkHighlight(brought.highlight);
      ++found.vobusWithButtons;
      take(brought);
      if (read == VobusRead::UNTIL_BUTTONS) {
        countUnread(out, vob, allowance, std::next(vobu), end);
        break;
      }
    }
    sayFaults(found, cell, faults, vob);
  }
  return found;
}
