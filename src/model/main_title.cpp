#include "model/main_title.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

#include "io/format.hpp"

namespace {

constexpr std::uint64_t HASH_FACTOR = 0x100000001B3ULL;  // odd, so powers never vanish
// Comparing slices of a title against the set's titles is bounded on hostile sets: past
// this many comparisons the remaining titles are taken as no sequence.
constexpr std::size_t SEQUENCE_BUDGET = std::size_t{1} << 22U;

std::uint64_t hashCell(const PlayedCell& cell) {
  return (std::uint64_t{cell.first} << 32U | cell.last) * 0x9E3779B97F4A7C15ULL + 1;
}

// A second mix for the order-free sum, so that it is not a plain sum of the ordered terms.
std::uint64_t mixed(std::uint64_t value) {
  value ^= value >> 33U;
  value *= 0xFF51AFD7ED558CCDULL;
  value ^= value >> 33U;
  return value;
}

bool sameSectors(const PlayedCell& a, const PlayedCell& b) {
  return a.first == b.first && a.last == b.last;
}

// The cells sorted by sectors, the first of each play of the same sectors kept.
std::vector<PlayedCell> distinctCells(std::span<const PlayedCell> cells) {
  std::vector<PlayedCell> sorted(cells.begin(), cells.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const PlayedCell& a, const PlayedCell& b) {
    return std::tie(a.first, a.last) < std::tie(b.first, b.last);
  });
  sorted.erase(std::unique(sorted.begin(), sorted.end(), sameSectors), sorted.end());
  return sorted;
}

bool hasFlag(const TitleOverview& title, std::string_view flag) {
  return std::find(title.flags.begin(), title.flags.end(), flag) != title.flags.end();
}

// After the flags of the title's own cells, before those of its title set.
void insertComparing(TitleOverview& title, std::string flag) {
  std::vector<std::string>& flags = title.flags;
  const auto before = std::find_if(flags.begin(), flags.end(), [](const std::string& f) {
    return f == FLAG_TITLE_SET_MISSING || f == FLAG_UNREADABLE;
  });
  flags.insert(before, std::move(flag));
}

std::string plural(std::size_t count, const char* one, const char* many) {
  return format<"%d %s">(count, count == 1 ? one : many);
}

bool rankable(const TitleOverview& title) {
  return title.evidence.cellTicks && !title.titleSetUnreadable &&
         !hasFlag(title, FLAG_TITLE_SET_MISSING) && !hasFlag(title, FLAG_UNREADABLE);
}

std::uint64_t claimTicks(const TitleOverview& title) {
  return title.length ? ifoTicks(*title.length) : 0;
}

}  // namespace

TitleCellKeys ifoTitleCellKeys(std::span<const PlayedCell> cells) {
  TitleCellKeys keys;
  for (const PlayedCell& cell : cells) {
    keys.orderedHash = keys.orderedHash * HASH_FACTOR + hashCell(cell);
  }
  keys.count = cells.size();
  const std::vector<PlayedCell> distinct = distinctCells(cells);
  for (const PlayedCell& cell : distinct) {
    keys.sectorHash += mixed(hashCell(cell));
  }
  keys.distinct = distinct.size();
  return keys;
}

std::uint64_t ifoDistinctTicks(std::span<const PlayedCell> cells) {
  const std::vector<PlayedCell> distinct = distinctCells(cells);
  return std::accumulate(
      distinct.begin(), distinct.end(), std::uint64_t{0},
      [](std::uint64_t sum, const PlayedCell& cell) { return sum + cell.ticks; });
}

std::vector<std::vector<std::size_t>> ifoFindSequences(
    const std::vector<std::span<const PlayedCell>>& titles) {
  std::vector<std::vector<std::size_t>> found(titles.size());
  const auto sameCells = [&](std::size_t a, std::size_t b) {
    return std::equal(titles[a].begin(), titles[a].end(), titles[b].begin(), titles[b].end(),
                      sameSectors);
  };
  // One representative of each list of cells, the lowest index; by its first cell, the
  // longest first.
  std::vector<std::uint64_t> hashes(titles.size());
  std::map<std::pair<std::uint64_t, std::size_t>, std::size_t> representative;
  std::vector<std::size_t> representativeOf(titles.size());
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::size_t>> byFirstCell;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    hashes[i] = ifoTitleCellKeys(titles[i]).orderedHash;
    const auto [at, added] = representative.try_emplace({hashes[i], titles[i].size()}, i);
    representativeOf[i] = at->second;
    if (added && !titles[i].empty()) {
      byFirstCell[{titles[i].front().first, titles[i].front().last}].push_back(i);
    } else if (!added && !sameCells(i, at->second)) {
      representativeOf[i] = i;  // a hash shared by other cells: on its own
    }
  }
  for (auto& [cell, list] : byFirstCell) {
    std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
      return titles[a].size() > titles[b].size();
    });
  }

  std::size_t budget = SEQUENCE_BUDGET;
  std::vector<std::uint64_t> prefix;
  std::vector<std::uint64_t> powers;
  for (std::size_t t = 0; t < titles.size() && budget > 0; ++t) {
    const std::span<const PlayedCell> cells = titles[t];
    if (representativeOf[t] != t || cells.size() < 2) {
      continue;
    }
    prefix.assign(1, 0);
    powers.assign(1, 1);
    for (const PlayedCell& cell : cells) {
      prefix.push_back(prefix.back() * HASH_FACTOR + hashCell(cell));
      powers.push_back(powers.back() * HASH_FACTOR);
    }
    std::vector<std::size_t> parts;
    std::size_t at = 0;
    while (at < cells.size() && budget > 0) {
      const auto candidates = byFirstCell.find({cells[at].first, cells[at].last});
      if (candidates == byFirstCell.end()) {
        break;
      }
      std::optional<std::size_t> part;
      for (const std::size_t u : candidates->second) {
        if (budget == 0) {
          break;
        }
        --budget;
        const std::size_t length = titles[u].size();
        if (u == t || length >= cells.size() || length > cells.size() - at) {
          continue;
        }
        const std::uint64_t slice = prefix[at + length] - prefix[at] * powers[length];
        if (slice == hashes[u] &&
            std::equal(titles[u].begin(), titles[u].end(),
                       cells.begin() + static_cast<std::ptrdiff_t>(at), sameSectors)) {
          part = u;
          break;
        }
      }
      if (!part) {
        break;
      }
      parts.push_back(*part);
      at += titles[*part].size();
    }
    if (at == cells.size() && parts.size() >= 2) {
      found[t] = std::move(parts);
    }
  }
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (representativeOf[i] != i) {
      found[i] = found[representativeOf[i]];
    }
  }
  return found;
}

std::string ifoTicksText(std::uint64_t ticks) {
  const std::uint64_t ms = (ticks + 15) / 30;
  return format<"%d:%02d:%02d.%03d">(ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

std::string ifoTitleList(const std::vector<TitleOverview>& titles,
                         const std::vector<std::size_t>& rows) {
  if (rows.empty()) {
    return "no title";
  }
  const bool numbered = std::all_of(rows.begin(), rows.end(),
                                    [&](std::size_t row) { return titles[row].title.has_value(); });
  const auto numberOf = [&](std::size_t row) {
    return numbered ? *titles[row].title : titles[row].titleInSet;
  };
  std::string text = rows.size() == 1 ? "title " : "titles ";
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t end = i + 1;
    while (end < rows.size() && numberOf(rows[end]) == numberOf(rows[end - 1]) + 1) {
      ++end;
    }
    if (i > 0) {
      text += ", ";
    }
    if (end - i >= 3) {
      formatInto<"%d-%d">(text, numberOf(rows[i]), numberOf(rows[end - 1]));
    } else {
      end = i + 1;
      formatInto<"%d">(text, numberOf(rows[i]));
    }
    i = end;
  }
  if (!numbered) {
    formatInto<" of title set %d">(text, titles[rows.front()].titleSet);
  }
  return text;
}

void ifoFlagSharedCells(std::vector<TitleOverview>& titles,
                        const std::vector<TitleCellKeys>& keys) {
  // Sectors count within a title set: sets are told apart.
  std::map<std::tuple<unsigned, std::uint64_t, std::size_t, std::uint64_t>, std::size_t> firstSame;
  std::map<std::tuple<unsigned, std::uint64_t, std::size_t>, std::vector<std::size_t>> bySectors;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    TitleOverview& title = titles[i];
    title.evidence.plausibleTicks = title.evidence.cellTicks.value_or(0);
    if (keys[i].count == 0 || !title.evidence.cellTicks) {
      continue;
    }
    const auto [at, added] = firstSame.try_emplace(
        {title.titleSet, keys[i].orderedHash, keys[i].count, *title.evidence.cellTicks}, i);
    if (!added) {
      insertComparing(title, "same cells as " + ifoTitleName(titles[at->second]));
    }
    bySectors[{title.titleSet, keys[i].sectorHash, keys[i].distinct}].push_back(i);
  }
  for (const auto& [key, rows] : bySectors) {
    const auto ticks = [&](std::size_t row) { return *titles[row].evidence.cellTicks; };
    const auto [shortest, longest] =
        std::minmax_element(rows.begin(), rows.end(),
                            [&](std::size_t a, std::size_t b) { return ticks(a) < ticks(b); });
    if (ticks(*shortest) == ticks(*longest)) {
      continue;
    }
    for (const std::size_t row : rows) {
      const std::size_t other = ticks(row) == ticks(*shortest) ? *longest : *shortest;
      TitleEvidence& evidence = titles[row].evidence;
      evidence.sameSectorsAs = other;
      evidence.sameSectorsOthers = static_cast<std::size_t>(std::count_if(
          rows.begin(), rows.end(), [&](std::size_t r) { return ticks(r) != ticks(row); }));
      evidence.plausibleTicks = ticks(*shortest);
      insertComparing(titles[row], "same sectors as " + ifoTitleName(titles[other]) + ", claims " +
                                       ifoTicksText(ticks(row)) + " against " +
                                       ifoTicksText(ticks(other)));
    }
  }
  for (TitleOverview& title : titles) {
    if (!title.evidence.plays.empty()) {
      insertComparing(title, "plays " + ifoTitleList(titles, title.evidence.plays));
    }
  }
}

std::uint64_t ifoPlausibleLongestTicks(const std::vector<TitleOverview>& titles) {
  std::uint64_t longest = 0;
  for (const TitleOverview& title : titles) {
    if (rankable(title) && title.evidence.plays.empty()) {
      longest = std::max(longest, title.evidence.plausibleTicks);
    }
  }
  return longest;
}

MainTitle ifoChooseByLength(const std::vector<TitleOverview>& titles) {
  MainTitle main;
  main.evidence = MainTitleEvidence::LENGTH;
  const auto reason = [&](const char* code, std::string text) {
    main.reasons.push_back({code, std::move(text)});
  };
  if (titles.empty()) {
    reason("no-titles", "the disc lists no titles");
    return main;
  }
  // Ranked: titles that play other titles below the others, then the longest by their
  // cells first, ties to the earlier row.
  std::vector<std::size_t> ranked;
  std::size_t missing = 0;
  std::size_t unreadableSet = 0;
  std::size_t unreadable = 0;
  std::size_t unknown = 0;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const TitleOverview& title = titles[i];
    if (hasFlag(title, FLAG_TITLE_SET_MISSING)) {
      ++missing;
    } else if (title.titleSetUnreadable) {
      ++unreadableSet;
    } else if (hasFlag(title, FLAG_UNREADABLE)) {
      ++unreadable;
    } else if (!title.evidence.cellTicks) {
      ++unknown;
    } else {
      ranked.push_back(i);
    }
  }
  const auto ticks = [&](std::size_t row) { return *titles[row].evidence.cellTicks; };
  const auto plays = [&](std::size_t row) { return !titles[row].evidence.plays.empty(); };
  std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
    if (plays(a) != plays(b)) {
      return plays(b);
    }
    return ticks(a) > ticks(b);
  });
  const auto sequences =
      static_cast<std::size_t>(std::count_if(ranked.begin(), ranked.end(), plays));
  const std::size_t alone = ranked.size() - sequences;

  std::vector<MainTitleReason> counts;
  if (missing > 0) {
    counts.push_back(
        {"title-set-missing", plural(missing, "title", "titles") + " whose title set is missing"});
  }
  if (unreadableSet > 0) {
    counts.push_back({"title-set-unreadable", plural(unreadableSet, "title", "titles") +
                                                  " whose title set cannot be read"});
  }
  if (unreadable > 0) {
    counts.push_back(
        {"unreadable", plural(unreadable, "title", "titles") + " flagged as unreadable"});
  }
  if (unknown > 0) {
    counts.push_back({"unknown-length", plural(unknown, "title", "titles") + " of unknown length"});
  }
  if (ranked.empty()) {
    reason("none-ranked", titles.size() == 1 ? "the one title has no length to rank"
                                             : "no title has a length to rank");
    main.reasons.insert(main.reasons.end(), counts.begin(), counts.end());
    return main;
  }

  const std::size_t pick = ranked.front();
  const TitleOverview& chosen = titles[pick];
  const std::string name = ifoTitleName(chosen);
  main.title = chosen.title;
  main.row = pick;
  if (chosen.evidence.sameSectorsAs) {
    const std::size_t other = *chosen.evidence.sameSectorsAs;
    main.evidence = MainTitleEvidence::AMBIGUOUS;
    main.title.reset();
    main.row.reset();
    main.between = {std::min(pick, other), std::max(pick, other)};
    std::string text = "ambiguous: " + name + " plays the same sectors as " +
                       ifoTitleName(titles[other]) + " and claims " + ifoTicksText(ticks(pick)) +
                       " against " + ifoTicksText(ticks(other));
    if (chosen.evidence.sameSectorsOthers > 1) {
      text +=
          format<" (%d titles play them with other lengths)">(chosen.evidence.sameSectorsOthers);
    }
    reason("same-sectors", std::move(text));
  }
  if (alone == 1) {
    reason("only-title",
           name + (sequences > 0 ? " is the only title that does not play other titles"
                                 : " is the only title whose cells could be measured"));
  } else {
    reason("longest", name + " is the longest of " + plural(alone, "title", "titles") +
                          " by what their cells hold, " + ifoTicksText(ticks(pick)));
  }
  if (hasFlag(chosen, FLAG_OUT_OF_ORDER)) {
    reason("out-of-order", "its cells are out of order: it is ranked by their length all the same");
  }
  if (hasFlag(chosen, FLAG_REPEATED)) {
    reason("repeated-cells", "it plays cells more than once: each is counted once");
  }
  if (hasFlag(chosen, FLAG_ZERO_LENGTH)) {
    reason("zero-length-cells", "it has zero-length cells: they add nothing to its length");
  }
  if (hasFlag(chosen, FLAG_LENGTH_DIFFERS) && chosen.length) {
    reason("chain-claim", "its chains claim " + ifoLengthText(*chosen.length) +
                              ", its cells hold " + ifoTicksText(ticks(pick)));
  }
  // The longest title of all, the ones that play other titles too.
  const std::size_t longest =
      *std::max_element(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
        return ticks(a) < ticks(b) || (ticks(a) == ticks(b) && a > b);
      });
  if (ticks(longest) > 0 && ticks(pick) * 2 < ticks(longest)) {
    reason("under-half", format<"it is under half the longest title: %d percent of ">(
                             ticks(pick) * 100 / ticks(longest)) +
                             ifoTitleName(titles[longest]) + ", " + ifoTicksText(ticks(longest)));
  }
  if (sequences == 1) {
    const std::size_t row = ranked.back();
    reason("plays-titles", ifoTitleName(titles[row]) + " plays " +
                               ifoTitleList(titles, titles[row].evidence.plays) +
                               " and ranks below them");
  } else if (sequences > 1) {
    reason("plays-titles",
           format<"%d titles play other titles in sequence and rank below them">(sequences));
  }
  // Titles whose chains claim more than the pick holds, over cells that hold less.
  std::vector<std::size_t> claiming;
  for (const std::size_t row : ranked) {
    if (row != pick && claimTicks(titles[row]) > ticks(pick) && ticks(row) < ticks(pick)) {
      claiming.push_back(row);
    }
  }
  if (claiming.size() == 1) {
    const TitleOverview& title = titles[claiming.front()];
    reason("claims-ignored",
           ifoTitleName(title) + "'s chains claim " + ifoLengthText(*title.length) + " over " +
               ifoTicksText(ticks(claiming.front())) + " of cells: it is ranked by its cells");
  } else if (claiming.size() > 1) {
    reason("claims-ignored",
           format<"%d titles whose chains claim more than their cells hold are ranked by their "
                  "cells">(claiming.size()));
  }
  main.reasons.insert(main.reasons.end(), counts.begin(), counts.end());
  if (alone > 1) {
    const std::size_t next = ranked[1];
    if (ticks(next) == ticks(pick)) {
      reason("tie", "as long as " + ifoTitleName(titles[next]) + "; the lower number is taken");
    } else {
      reason("next-longest",
             "next longest: " + ifoTitleName(titles[next]) + ", " + ifoTicksText(ticks(next)));
    }
  }
  return main;
}
