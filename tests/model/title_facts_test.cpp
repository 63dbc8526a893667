#include "model/title_facts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "io/byte_view.hpp"

namespace {

using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The cell address table of a title set: cell 2 of VOB 1 in two pieces, and a cell of a
// second VOB; sorted by VOB id, cell id and first sector, as the map keeps it.
CellAddressMap addresses() {
  return CellAddressMap{
      {{1, 1, 0, 9}, {1, 2, 10, 19}, {1, 2, 30, 39}, {1, 3, 20, 29}, {2, 1, 100, 109}}};
}

// The sectors of a chain that plays `cells` in that order: each cell's pieces in the
// table, or else the span of its playback entry (sector 9000 here), merged.
Runs sectorsOf(const std::vector<CellPosition>& cells) {
  const CellAddressMap map = addresses();
  const std::array<std::uint8_t, 256> record{};
  ChainFacts chain = ifoChainHead(1, ByteView(record), cells.size(), false);
  const std::array<std::uint8_t, 24> entry{};
  CellPlayback playback;
  playback.firstSector = 9000;
  playback.lastSector = 9000;
  for (const CellPosition& position : cells) {
    ifoAddCell(chain, ByteView(entry), playback, std::nullopt, position, map);
  }
  ifoEndChain(chain);
  Runs runs;
  for (const ChainFacts::Run& run : chain.runs) {
    runs.emplace_back(run.first, run.last);
  }
  return runs;
}

TEST(TitleFacts, EachCellFindsItsPiecesInWhateverOrderTheChainPlaysThem) {
  const struct {
    const char* name;
    std::vector<CellPosition> cells;
    Runs runs;
  } cases[] = {
      {"in the table's order", {{1, 1}, {1, 2}, {1, 3}}, {{0, 39}}},
      {"out of order, across VOBs", {{1, 3}, {1, 1}, {2, 1}, {1, 2}}, {{0, 39}, {100, 109}}},
      {"one cell twice", {{1, 2}, {1, 2}}, {{10, 19}, {30, 39}}},
      {"after the table's last cell, back to its first", {{2, 1}, {1, 1}}, {{0, 9}, {100, 109}}},
      {"a cell the table lacks: its entry's span", {{1, 1}, {1, 4}}, {{0, 9}, {9000, 9000}}},
      {"a cell between two the table holds",
       {{1, 3}, {2, 0}, {2, 1}},
       {{20, 29}, {100, 109}, {9000, 9000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sectorsOf(c.cells), c.runs);
  }
}

}  // namespace
