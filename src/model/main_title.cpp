#include "model/main_title.hpp"

#include <algorithm>
#include <cmath>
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

bool bySectors(const PlayedCell& a, const PlayedCell& b) {
  return std::tie(a.first, a.last) < std::tie(b.first, b.last);
}

// The cells sorted by sectors, the first of each play of the same sectors kept. Cells in
// disc order, as most titles play them, are kept as they stand, unsorted.
std::vector<PlayedCell> distinctCells(std::span<const PlayedCell> cells) {
  std::vector<PlayedCell> sorted(cells.begin(), cells.end());
  if (!std::is_sorted(sorted.begin(), sorted.end(), bySectors)) {
    std::stable_sort(sorted.begin(), sorted.end(), bySectors);
  }
  sorted.erase(std::unique(sorted.begin(), sorted.end(), sameSectors), sorted.end());
  return sorted;
}

// A title's sectors, each once: ascending runs that neither overlap nor touch, from its
// distinct cells.
struct SectorRun {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// `distinct`: sorted by sectors, each cell running forwards.
std::vector<SectorRun> sectorRuns(std::span<const PlayedCell> distinct) {
  std::vector<SectorRun> runs;
  for (const PlayedCell& cell : distinct) {  // sorted, each running forwards
    if (!runs.empty() && cell.first <= runs.back().last + 1) {
      runs.back().last = std::max<std::uint64_t>(runs.back().last, cell.last);
    } else {
      runs.push_back({cell.first, cell.last});
    }
  }
  return runs;
}

std::uint64_t sectorsIn(const std::vector<SectorRun>& runs) {
  return std::accumulate(
      runs.begin(), runs.end(), std::uint64_t{0},
      [](std::uint64_t sum, const SectorRun& run) { return sum + (run.last - run.first + 1); });
}

// The sectors two titles' runs share, counting each step of the walk against `budget`.
std::uint64_t sharedSectors(const std::vector<SectorRun>& a, const std::vector<SectorRun>& b,
                            std::size_t& budget) {
  std::uint64_t shared = 0;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size() && budget > 0) {
    --budget;
    const std::uint64_t first = std::max(a[i].first, b[j].first);
    const std::uint64_t last = std::min(a[i].last, b[j].last);
    if (first <= last) {
      shared += last - first + 1;
    }
    (a[i].last < b[j].last ? i : j) += 1;
  }
  return shared;
}

// Sorted runs of the sectors of cells whose first sector may lie after their last (a
// hostile entry): each cell is taken as the range between the two.
std::vector<SectorRun> runsOf(std::span<const PlayedCell> cells) {
  // Sorted cells that all run forwards, as distinct cells of a real title are, are their
  // own order.
  if (std::is_sorted(cells.begin(), cells.end(), bySectors) &&
      std::none_of(cells.begin(), cells.end(),
                   [](const PlayedCell& cell) { return cell.first > cell.last; })) {
    return sectorRuns(cells);
  }
  std::vector<PlayedCell> ordered(cells.begin(), cells.end());
  for (PlayedCell& cell : ordered) {
    if (cell.first > cell.last) {
      std::swap(cell.first, cell.last);
    }
  }
  std::sort(ordered.begin(), ordered.end(), bySectors);
  return sectorRuns(ordered);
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

// The mean bit rate of `sectors` over `ticks`, rounded to the nearest; in double, so that
// no product wraps.
std::uint64_t bitRate(std::uint64_t sectors, std::uint64_t ticks) {
  const double bits = static_cast<double>(sectors) * 2048.0 * 8.0;
  return static_cast<std::uint64_t>(bits * 30000.0 / static_cast<double>(ticks) + 0.5);
}

// "impossible bit rate: 27 bit/s over 5:00:00", on a title long enough to judge whose
// cells' time over their sectors no DVD-Video title can have.
void flagImpossibleRate(TitleOverview& title, std::uint64_t sectors) {
  title.evidence.sectors = sectors;
  const std::uint64_t ticks = *title.evidence.cellTicks;
  if (ticks <= IMPOSSIBLE_RATE_MIN_TICKS) {
    return;
  }
  const std::uint64_t rate = bitRate(sectors, ticks);
  if (rate >= IMPOSSIBLE_RATE_BELOW && rate <= IMPOSSIBLE_RATE_ABOVE) {
    return;
  }
  title.evidence.impossibleRate = true;
  insertComparing(
      title, "impossible bit rate: " + ifoBitRateText(rate) + " over " + ifoSecondsText(ticks));
}

std::uint64_t claimTicks(const TitleOverview& title) {
  return title.length ? ifoTicks(*title.length) : 0;
}

}  // namespace

TitleCellKeys ifoTitleCellKeys(std::span<const PlayedCell> cells) {
  return ifoDistinctCells(cells).keys;
}

DistinctCells ifoDistinctCells(std::span<const PlayedCell> cells) {
  DistinctCells result;
  TitleCellKeys& keys = result.keys;
  for (const PlayedCell& cell : cells) {
    keys.orderedHash = keys.orderedHash * HASH_FACTOR + hashCell(cell);
  }
  keys.count = cells.size();
  std::vector<PlayedCell> distinct = distinctCells(cells);
  for (const PlayedCell& cell : distinct) {
    keys.sectorHash += mixed(hashCell(cell));
    keys.distinctTicks += cell.ticks;
  }
  keys.distinct = distinct.size();
  keys.sectors = sectorsIn(runsOf(distinct));
  result.cells = std::move(distinct);
  return result;
}

// An index of the titles by first cell, then a walk of each title through it by rolling
// hashes, within one budget of comparisons for the whole set. Past 80 lines: the walk
// reads the index's tables, kept beside it.
std::vector<std::vector<std::size_t>> ifoFindSequences(
    const std::vector<std::span<const PlayedCell>>& titles,
    std::span<const std::uint64_t> orderedHashes) {
  std::vector<std::vector<std::size_t>> found(titles.size());
  const auto sameCells = [&](std::size_t a, std::size_t b) {
    return std::equal(titles[a].begin(), titles[a].end(), titles[b].begin(), titles[b].end(),
                      sameSectors);
  };
  // One representative of each list of cells, the lowest index; by its first cell, the
  // longest first. Both are sorted lists, where maps cost a node (and a list) per title.
  const std::span<const std::uint64_t> hashes = orderedHashes;
  struct Keyed {
    std::uint64_t hash = 0;
    std::size_t size = 0;
    std::size_t title = 0;
  };
  std::vector<Keyed> byHash;
  byHash.reserve(titles.size());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    byHash.push_back({hashes[i], titles[i].size(), i});
  }
  std::sort(byHash.begin(), byHash.end(), [](const Keyed& a, const Keyed& b) {
    return std::tie(a.hash, a.size, a.title) < std::tie(b.hash, b.size, b.title);
  });
  struct Starting {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::size_t size = 0;
    std::size_t title = 0;
  };
  std::vector<std::size_t> representativeOf(titles.size());
  std::vector<Starting> byFirstCell;
  std::size_t head = 0;  // the lowest index of the current run of one hash and length
  for (std::size_t k = 0; k < byHash.size(); ++k) {
    const std::size_t i = byHash[k].title;
    if (k == 0 || byHash[k - 1].hash != byHash[k].hash || byHash[k - 1].size != byHash[k].size) {
      head = i;
    }
    representativeOf[i] = head;
    if (head == i && !titles[i].empty()) {
      byFirstCell.push_back({titles[i].front().first, titles[i].front().last, titles[i].size(), i});
    } else if (head != i && !sameCells(i, head)) {
      representativeOf[i] = i;  // a hash shared by other cells: on its own
    }
  }
  // By first cell; among the titles of one first cell the longest first, in the order of
  // the titles.
  std::sort(byFirstCell.begin(), byFirstCell.end(), [](const Starting& a, const Starting& b) {
    if (a.first != b.first || a.last != b.last) {
      return std::tie(a.first, a.last) < std::tie(b.first, b.last);
    }
    return a.size != b.size ? a.size > b.size : a.title < b.title;
  });
  const auto startingWith = [&](const PlayedCell& cell) {
    return std::equal_range(byFirstCell.begin(), byFirstCell.end(),
                            Starting{cell.first, cell.last, 0, 0},
                            [](const Starting& a, const Starting& b) {
                              return std::tie(a.first, a.last) < std::tie(b.first, b.last);
                            });
  };

  std::size_t budget = SEQUENCE_BUDGET;
  std::vector<std::uint64_t> prefix;
  std::vector<std::uint64_t> powers;
  for (std::size_t t = 0; t < titles.size() && budget > 0; ++t) {
    const std::span<const PlayedCell> cells = titles[t];
    if (representativeOf[t] != t || cells.size() < 2) {
      continue;
    }
    // The title's hashes are made when a candidate first asks for them: most titles play
    // no other, and are asked none.
    bool hashed = false;
    std::vector<std::size_t> parts;
    std::size_t at = 0;
    while (at < cells.size() && budget > 0) {
      const auto [begin, end] = startingWith(cells[at]);
      if (begin == end) {
        break;
      }
      std::optional<std::size_t> part;
      for (auto candidate = begin; candidate != end; ++candidate) {
        const std::size_t u = candidate->title;
        if (budget == 0) {
          break;
        }
        --budget;
        const std::size_t length = titles[u].size();
        if (u == t || length >= cells.size() || length > cells.size() - at) {
          continue;
        }
        if (!hashed) {
          prefix.assign(1, 0);
          powers.assign(1, 1);
          for (const PlayedCell& cell : cells) {
            prefix.push_back(prefix.back() * HASH_FACTOR + hashCell(cell));
            powers.push_back(powers.back() * HASH_FACTOR);
          }
          hashed = true;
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

std::vector<std::optional<SectorOverlap>> ifoFindOverlaps(
    const std::vector<std::span<const PlayedCell>>& distinctCells) {
  const std::vector<std::span<const PlayedCell>>& titles = distinctCells;
  const std::vector<std::span<const PlayedCell>>& distinct = distinctCells;
  std::vector<std::optional<SectorOverlap>> found(titles.size());
  std::vector<std::vector<SectorRun>> runs(titles.size());
  std::vector<std::uint64_t> sectors(titles.size());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    runs[i] = runsOf(distinct[i]);
    sectors[i] = sectorsIn(runs[i]);
  }
  // The time each of two titles gives the cells both play (the same first and last
  // sector), each cell once, counting each step against `budget`.
  const auto claims = [&](std::size_t a, std::size_t b, std::size_t& budget) {
    std::pair<std::uint64_t, std::uint64_t> sums{0, 0};
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < distinct[a].size() && j < distinct[b].size() && budget > 0) {
      --budget;
      const PlayedCell& x = distinct[a][i];
      const PlayedCell& y = distinct[b][j];
      if (sameSectors(x, y)) {
        sums.first += x.ticks;
        sums.second += y.ticks;
        ++i;
        ++j;
      } else {
        (std::tie(x.first, x.last) < std::tie(y.first, y.last) ? i : j) += 1;
      }
    }
    return sums;
  };
  std::vector<std::uint64_t> bestShared(titles.size(), 0);
  std::size_t budget = SEQUENCE_BUDGET;
  for (std::size_t a = 0; a < titles.size() && budget > 0; ++a) {
    for (std::size_t b = a + 1; b < titles.size() && budget > 0; ++b) {
      if (sectors[a] == 0 || sectors[b] == 0) {
        continue;
      }
      const std::uint64_t shared = sharedSectors(runs[a], runs[b], budget);
      // The same set of sectors is the same-sectors flag's.
      if (shared * 5 < std::min(sectors[a], sectors[b]) * 4 ||
          (shared == sectors[a] && shared == sectors[b])) {
        continue;
      }
      const auto [claimA, claimB] = claims(a, b, budget);
      constexpr std::uint64_t SECOND = 30000;
      if ((claimA > claimB ? claimA - claimB : claimB - claimA) <= SECOND) {
        continue;
      }
      const auto keep = [&](std::size_t title, std::size_t other) {
        if (shared > bestShared[title]) {
          bestShared[title] = shared;
          found[title] = SectorOverlap{
              .other = other, .percent = static_cast<unsigned>(shared * 100 / sectors[other])};
        }
      };
      keep(a, b);
      keep(b, a);
    }
  }
  return found;
}

std::string ifoBitRateText(std::uint64_t bitsPerSecond) {
  if (bitsPerSecond < 1000) {
    return format<"%d bit/s">(bitsPerSecond);
  }
  if (bitsPerSecond < 1'000'000) {
    return format<"%d kbit/s">((bitsPerSecond + 500) / 1000);
  }
  const std::uint64_t hundredths = (bitsPerSecond + 5000) / 10000;
  return format<"%d.%02d Mbit/s">(hundredths / 100, hundredths % 100);
}

std::string ifoSecondsText(std::uint64_t ticks) {
  const std::uint64_t seconds = (ticks + 15000) / 30000;
  return format<"%d:%02d:%02d">(seconds / 3600, seconds / 60 % 60, seconds % 60);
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

// Past 80 lines: the two sorted lists, of the same cells and of the same sectors, are
// built in one pass and read side by side.
void ifoFlagSharedCells(std::vector<TitleOverview>& titles,
                        const std::vector<TitleCellKeys>& keys) {
  // Sectors count within a title set: sets are told apart. The titles of one key are
  // found in sorted lists, each title's rows in order, where maps cost a node (and a
  // list) per title.
  struct SameCells {
    std::tuple<unsigned, std::uint64_t, std::size_t, std::uint64_t> key;
    std::size_t row = 0;
  };
  struct SameSectors {
    std::tuple<unsigned, std::uint64_t, std::size_t> key;
    std::size_t row = 0;
  };
  std::vector<SameCells> byCells;
  std::vector<SameSectors> bySectors;
  byCells.reserve(titles.size());
  bySectors.reserve(titles.size());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    TitleOverview& title = titles[i];
    title.evidence.plausibleTicks = title.evidence.cellTicks.value_or(0);
    if (keys[i].count == 0 || !title.evidence.cellTicks) {
      continue;
    }
    flagImpossibleRate(title, keys[i].sectors);
    byCells.push_back(
        {{title.titleSet, keys[i].orderedHash, keys[i].count, *title.evidence.cellTicks}, i});
    bySectors.push_back({{title.titleSet, keys[i].sectorHash, keys[i].distinct}, i});
  }
  const auto byKeyThenRow = [](const auto& a, const auto& b) {
    return std::tie(a.key, a.row) < std::tie(b.key, b.row);
  };
  std::sort(byCells.begin(), byCells.end(), byKeyThenRow);
  std::sort(bySectors.begin(), bySectors.end(), byKeyThenRow);
  // Each title after the first of its cells says which that is.
  for (std::size_t k = 1, first = 0; k < byCells.size(); ++k) {
    if (byCells[k].key != byCells[first].key) {
      first = k;
      continue;
    }
    insertComparing(titles[byCells[k].row],
                    "same cells as " + ifoTitleName(titles[byCells[first].row]));
  }
  std::vector<std::size_t> rows;  // of one key, in order
  for (std::size_t k = 0; k < bySectors.size();) {
    std::size_t next = k;
    rows.clear();
    while (next < bySectors.size() && bySectors[next].key == bySectors[k].key) {
      rows.push_back(bySectors[next++].row);
    }
    k = next;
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
    const std::optional<TitleEvidence::Overlap>& overlap = title.evidence.overlaps;
    if (!overlap || !title.evidence.cellTicks || !titles[overlap->row].evidence.cellTicks) {
      continue;
    }
    const std::uint64_t own = *title.evidence.cellTicks;
    const std::uint64_t other = *titles[overlap->row].evidence.cellTicks;
    title.evidence.plausibleTicks = std::min(title.evidence.plausibleTicks, other);
    insertComparing(title, format<"plays %d">(overlap->percent) + " % of " +
                               ifoTitleName(titles[overlap->row]) + "'s sectors, claims " +
                               ifoSecondsText(own) + " against " + ifoSecondsText(other));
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
    if (rankable(title) && title.evidence.plays.empty() && !title.evidence.impossibleRate) {
      longest = std::max(longest, title.evidence.plausibleTicks);
    }
  }
  return longest;
}

namespace {

// The titles that can be ranked, in rank order (below the others the titles that play
// other titles and those of a bit rate no DVD has, then the longest by their cells first,
// ties to the earlier row), and the counts of those that cannot, as reasons.
struct Ranking {
  std::vector<std::size_t> ranked;
  std::size_t sequences = 0;    // ranked titles that play other titles
  std::size_t impossibles = 0;  // the others of a bit rate no DVD has
  std::size_t unreached = 0;    // ranked titles no path reaches, below all the others
  std::size_t alone = 0;        // the rest
  std::vector<MainTitleReason> counts;
  std::vector<std::uint8_t> noPath;  // by row, 1: no path from first play reaches it
};

Ranking rankTitles(const std::vector<TitleOverview>& titles, const std::vector<TitleReach>& reach) {
  Ranking ranking;
  std::vector<std::size_t>& ranked = ranking.ranked;
  ranking.noPath.assign(titles.size(), 0);
  for (std::size_t row = 0; row < titles.size() && row < reach.size(); ++row) {
    ranking.noPath[row] = reach[row] == TitleReach::NONE ? 1 : 0;
  }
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
  const auto impossible = [&](std::size_t row) { return titles[row].evidence.impossibleRate; };
  const auto unreached = [&](std::size_t row) { return ranking.noPath[row] != 0; };
  // Below the others: titles that play other titles, and titles of an impossible rate;
  // below all of them, titles no path reaches.
  const auto demoted = [&](std::size_t row) { return plays(row) || impossible(row); };
  std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
    if (unreached(a) != unreached(b)) {
      return unreached(b);
    }
    if (demoted(a) != demoted(b)) {
      return demoted(b);
    }
    return ticks(a) > ticks(b);
  });
  ranking.sequences = static_cast<std::size_t>(std::count_if(ranked.begin(), ranked.end(), plays));
  ranking.impossibles =
      static_cast<std::size_t>(std::count_if(ranked.begin(), ranked.end(), [&](std::size_t row) {
        return impossible(row) && !plays(row);
      }));
  ranking.unreached =
      static_cast<std::size_t>(std::count_if(ranked.begin(), ranked.end(), unreached));
  ranking.alone =
      ranked.size() - ranking.sequences - ranking.impossibles -
      static_cast<std::size_t>(std::count_if(ranked.begin(), ranked.end(), [&](std::size_t row) {
        return unreached(row) && !plays(row) && !impossible(row);
      }));
  std::vector<MainTitleReason>& counts = ranking.counts;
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
  return ranking;
}

// What is true of the pick itself: another title of its sectors that makes the choice
// ambiguous, why it wins, and the flags that did not keep it from winning.
void pickReasons(MainTitle& main, const std::vector<TitleOverview>& titles,
                 const Ranking& ranking) {
  const auto reason = [&](const char* code, std::string text) {
    main.reasons.push_back({code, std::move(text)});
  };
  const auto ticks = [&](std::size_t row) { return *titles[row].evidence.cellTicks; };
  const std::size_t pick = ranking.ranked.front();
  const TitleOverview& chosen = titles[pick];
  const std::string name = ifoTitleName(chosen);
  if (chosen.evidence.sameSectorsAs && ranking.noPath[*chosen.evidence.sameSectorsAs] == 0) {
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
  } else if (chosen.evidence.overlaps && ranking.noPath[chosen.evidence.overlaps->row] == 0) {
    const TitleEvidence::Overlap& overlap = *chosen.evidence.overlaps;
    main.evidence = MainTitleEvidence::AMBIGUOUS;
    main.title.reset();
    main.row.reset();
    main.between = {std::min(pick, overlap.row), std::max(pick, overlap.row)};
    reason("overlapping-sectors", "ambiguous: " + name + format<" plays %d">(overlap.percent) +
                                      " % of " + ifoTitleName(titles[overlap.row]) +
                                      "'s sectors: " + ifoSecondsText(ticks(pick)) + " against " +
                                      ifoSecondsText(ticks(overlap.row)));
  }
  // The one title of the first rank, set apart from the titles below it; or the one title
  // ranked at all, below the first rank (no path reaches it, say), which nothing sets apart.
  if (ranking.alone == 1 || ranking.ranked.size() == 1) {
    const bool apart = ranking.alone == 1;
    const std::size_t sequences = apart ? ranking.sequences : 0;
    const std::size_t impossibles = apart ? ranking.impossibles : 0;
    const char* only = sequences > 0 && impossibles > 0
                           ? " is the only title that neither plays other titles nor has a bit "
                             "rate no DVD has"
                       : sequences > 0   ? " is the only title that does not play other titles"
                       : impossibles > 0 ? " is the only title of a bit rate a DVD can have"
                                         : " is the only title whose cells could be measured";
    reason("only-title", name + only);
  } else {
    const std::size_t among = ranking.alone == 0 ? ranking.ranked.size() : ranking.alone;
    reason("longest", name + " is the longest of " + plural(among, "title", "titles") +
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
}

// How the pick compares with the other titles: those of a bit rate no DVD has, the
// longest of the others when the pick is under half of it, the titles that play others,
// and the chains' claims that were not believed.
void comparisonReasons(MainTitle& main, const std::vector<TitleOverview>& titles,
                       const Ranking& ranking) {
  const auto reason = [&](const char* code, std::string text) {
    main.reasons.push_back({code, std::move(text)});
  };
  const auto ticks = [&](std::size_t row) { return *titles[row].evidence.cellTicks; };
  const auto plays = [&](std::size_t row) { return !titles[row].evidence.plays.empty(); };
  const auto impossible = [&](std::size_t row) { return titles[row].evidence.impossibleRate; };
  const std::vector<std::size_t>& ranked = ranking.ranked;
  const std::size_t pick = ranked.front();
  if (ranking.impossibles == 1) {
    const auto row = *std::find_if(ranked.begin(), ranked.end(),
                                   [&](std::size_t r) { return impossible(r) && !plays(r); });
    const std::uint64_t sectors = titles[row].evidence.sectors.value_or(0);
    reason("impossible-rate", ifoTitleName(titles[row]) + "'s cells claim " +
                                  ifoSecondsText(ticks(row)) + " over " + ifoSizeText(sectors) +
                                  ", " + ifoBitRateText(bitRate(sectors, ticks(row))) +
                                  ": no DVD has that bit rate, and it ranks below the others");
  } else if (ranking.impossibles > 1) {
    reason("impossible-rate",
           format<"%d titles of a bit rate no DVD has rank below the others">(ranking.impossibles));
  }
  // The longest title of all, the ones that play other titles too, but for those of a
  // rate no DVD has.
  std::vector<std::size_t> possible;
  std::copy_if(ranked.begin(), ranked.end(), std::back_inserter(possible),
               [&](std::size_t row) { return !impossible(row); });
  if (possible.empty()) {
    possible = ranked;
  }
  const std::size_t longest =
      *std::max_element(possible.begin(), possible.end(), [&](std::size_t a, std::size_t b) {
        return ticks(a) < ticks(b) || (ticks(a) == ticks(b) && a > b);
      });
  if (ticks(longest) > 0 && ticks(pick) * 2 < ticks(longest)) {
    reason("under-half", format<"it is under half the longest title: %d percent of ">(
                             ticks(pick) * 100 / ticks(longest)) +
                             ifoTitleName(titles[longest]) + ", " + ifoTicksText(ticks(longest)));
  }
  if (ranking.sequences == 1) {
    const std::size_t row = *std::find_if(ranked.begin(), ranked.end(), plays);
    reason("plays-titles", ifoTitleName(titles[row]) + " plays " +
                               ifoTitleList(titles, titles[row].evidence.plays) +
                               " and ranks below them");
  } else if (ranking.sequences > 1) {
    reason("plays-titles", format<"%d titles play other titles in sequence and rank below them">(
                               ranking.sequences));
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
}

// Of the titles no path reaches, the longest when it is longer than the pick; and how
// many there are.
void unreachedReason(MainTitle& main, const std::vector<TitleOverview>& titles,
                     const Ranking& ranking) {
  if (ranking.unreached == 0 || ranking.unreached == ranking.ranked.size()) {
    return;
  }
  const auto ticks = [&](std::size_t row) { return *titles[row].evidence.cellTicks; };
  const std::size_t pick = ranking.ranked.front();
  std::optional<std::size_t> longer;
  for (const std::size_t row : ranking.ranked) {
    if (ranking.noPath[row] != 0 && !titles[row].evidence.impossibleRate &&
        ticks(row) > ticks(pick) && (!longer || ticks(row) > ticks(*longer))) {
      longer = row;
    }
  }
  std::string text;
  if (longer) {
    text = ifoTitleName(titles[*longer]) + " is longer, " + ifoSecondsText(ticks(*longer)) +
           ", but no path from first play reaches it";
    if (ranking.unreached > 1) {
      text += format<"; no path reaches %d titles">(ranking.unreached);
    }
  } else {
    text = format<"no path from first play reaches %d title%s: %s below the others">(
        ranking.unreached, ranking.unreached == 1 ? "" : "s",
        ranking.unreached == 1 ? "it ranks" : "they rank");
  }
  main.reasons.push_back({"unreached", std::move(text)});
}

}  // namespace

MainTitle ifoChooseByLength(const std::vector<TitleOverview>& titles,
                            const std::vector<TitleReach>& reach) {
  MainTitle main;
  main.evidence = MainTitleEvidence::LENGTH;
  if (titles.empty()) {
    main.reasons.push_back({"no-titles", "the disc lists no titles"});
    return main;
  }
  const Ranking ranking = rankTitles(titles, reach);
  if (ranking.ranked.empty()) {
    main.reasons.push_back({"none-ranked", titles.size() == 1
                                               ? "the one title has no length to rank"
                                               : "no title has a length to rank"});
    main.reasons.insert(main.reasons.end(), ranking.counts.begin(), ranking.counts.end());
    return main;
  }
  const std::size_t pick = ranking.ranked.front();
  main.title = titles[pick].title;
  main.row = pick;
  pickReasons(main, titles, ranking);
  comparisonReasons(main, titles, ranking);
  unreachedReason(main, titles, ranking);
  main.reasons.insert(main.reasons.end(), ranking.counts.begin(), ranking.counts.end());
  if (ranking.alone > 1) {
    const std::size_t next = ranking.ranked[1];
    const std::uint64_t nextTicks = *titles[next].evidence.cellTicks;
    if (nextTicks == *titles[pick].evidence.cellTicks) {
      main.reasons.push_back(
          {"tie", "as long as " + ifoTitleName(titles[next]) + "; the lower number is taken"});
    } else {
      main.reasons.push_back({"next-longest", "next longest: " + ifoTitleName(titles[next]) + ", " +
                                                  ifoTicksText(nextTicks)});
    }
  }
  return main;
}

namespace {

// The path in short; a hostile disc's long one keeps its ends.
std::string shortPath(const std::vector<std::string>& steps) {
  constexpr std::size_t HEAD = 6;
  constexpr std::size_t TAIL = 5;
  std::string path;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps.size() > HEAD + TAIL + 1 && i == HEAD) {
      formatInto<", ... %d more">(path, steps.size() - HEAD - TAIL);
      i = steps.size() - TAIL - 1;
      continue;
    }
    path += (i > 0 ? ", " : "") + steps[i];
  }
  return path;
}

// The longest plausible title no viewer's path played, when it is longer than the film
// in `row`.
std::optional<std::size_t> longestUnplayed(const std::vector<TitleOverview>& titles,
                                           std::span<const PlayTrace> traces, std::size_t row) {
  const auto played = [&](std::size_t other) {
    return std::any_of(traces.begin(), traces.end(), [&](const PlayTrace& t) {
      return std::find(t.playedInFull.begin(), t.playedInFull.end(), other) != t.playedInFull.end();
    });
  };
  const auto ticksOf = [&](std::size_t r) { return titles[r].evidence.plausibleTicks; };
  std::optional<std::size_t> longer;
  for (std::size_t r = 0; r < titles.size(); ++r) {
    const TitleEvidence& evidence = titles[r].evidence;
    if (r != row && rankable(titles[r]) && evidence.cellTicks && !evidence.impossibleRate &&
        evidence.plays.empty() && !played(r) && ticksOf(r) > ticksOf(row) &&
        (!longer || ticksOf(r) > ticksOf(*longer))) {
      longer = r;
    }
  }
  return longer;
}

// What the length evidence says of the film in `row`: it agrees, or it would choose
// another title (unless that is the longer one a later reason names), or none.
std::optional<MainTitleReason> lengthReason(const MainTitle& main,
                                            const std::vector<TitleOverview>& titles,
                                            std::size_t row, std::optional<std::size_t> longer) {
  if (main.row == row) {
    return MainTitleReason{"length-agrees",
                           "the length evidence agrees: " + ifoTitleName(titles[row]) +
                               " is the longest by what its cells hold"};
  }
  if (main.evidence == MainTitleEvidence::AMBIGUOUS && main.between.size() == 2) {
    return MainTitleReason{"length-differs", "the length evidence is ambiguous between " +
                                                 ifoTitleName(titles[main.between[0]]) + " and " +
                                                 ifoTitleName(titles[main.between[1]])};
  }
  if (main.row && main.row != longer) {
    const TitleOverview& chosen = titles[*main.row];
    return MainTitleReason{"length-differs",
                           "the length evidence would choose " + ifoTitleName(chosen) + ", " +
                               ifoTicksText(chosen.evidence.cellTicks.value_or(0))};
  }
  if (!main.row) {
    return MainTitleReason{"length-differs", "the length evidence chooses no title"};
  }
  return std::nullopt;
}

}  // namespace

void ifoChooseByPlay(MainTitle& main, const std::vector<TitleOverview>& titles,
                     const PlayTrace& trace) {
  ifoChooseByPlay(main, titles, std::span<const PlayTrace>(&trace, 1));
}

void ifoChooseByPlay(MainTitle& main, const std::vector<TitleOverview>& titles,
                     std::span<const PlayTrace> traces, const std::vector<TitleReach>& reach) {
  if (traces.empty()) {
    return;
  }
  // Of the films the viewers' paths find, the longest plausible; the first viewer's of
  // equal ones.
  const PlayTrace* found = nullptr;
  for (const PlayTrace& trace : traces) {
    if (trace.filmRow &&
        (found == nullptr || titles[*trace.filmRow].evidence.plausibleTicks >
                                 titles[*found->filmRow].evidence.plausibleTicks)) {
      found = &trace;
    }
  }
  if (found == nullptr) {
    main.playPath = traces.front().steps;
    std::string why = traces.front().stopText;
    if (traces.size() > 1 && traces[1].stopText != why) {
      why = "pressing Enter, " + why + "; waiting, " + traces[1].stopText;
    }
    main.reasons.insert(main.reasons.begin(), {"no-play-path", "no play path was found: " + why});
    return;
  }
  const PlayTrace& trace = *found;
  main.playPath = trace.filmStep
                      ? std::vector<PlayStep>(
                            trace.steps.begin(),
                            trace.steps.begin() + static_cast<std::ptrdiff_t>(*trace.filmStep + 1))
                      : trace.steps;
  const std::size_t row = *trace.filmRow;
  std::vector<MainTitleReason> reasons;
  reasons.push_back(
      {"play-path", (trace.viewer == PlayViewer::WAIT ? "Play leads to it when the viewer waits: "
                                                      : "Play leads to it: ") +
                        shortPath(trace.path)});
  const std::optional<std::size_t> longer = longestUnplayed(titles, traces, row);
  if (std::optional<MainTitleReason> length = lengthReason(main, titles, row, longer)) {
    reasons.push_back(std::move(*length));
  }
  const auto unreached = [&](std::size_t r) {
    return r < reach.size() && reach[r] == TitleReach::NONE;
  };
  if (longer) {
    // Whether any path reaches it, when the map says.
    reasons.push_back(
        {"longer-unplayed",
         ifoTitleName(titles[*longer]) + " is longer, " +
             ifoSecondsText(titles[*longer].evidence.cellTicks.value_or(0)) +
             (unreached(*longer) ? ", but no path from first play reaches it"
                                 : ", but the path from first play does not play it")});
  }
  std::vector<std::size_t> none;
  for (std::size_t r = 0; r < titles.size(); ++r) {
    if (unreached(r) && r != longer) {
      none.push_back(r);
    }
  }
  if (!none.empty()) {
    reasons.push_back(
        {"unreached", "no path from first play reaches " + ifoTitleList(titles, none) +
                          (none.size() > 1 ? format<" (%d titles)">(none.size()) : std::string())});
  }
  main.title = titles[row].title;
  main.row = row;
  main.evidence = MainTitleEvidence::PLAY_PATH;
  main.between.clear();
  main.reasons = std::move(reasons);
}
