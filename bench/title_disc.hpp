// A disc of many titles built from the test fixtures: a video manager whose title search
// table names every title, and title sets whose chains play their cells in disc order,
// so that the overview decodes every title in full and flags none.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

// How the titles are spread: the default is 99 title sets of one title each.
struct TitleDiscShape {
  unsigned titleSets = 99;
  unsigned titlesPerSet = 1;
  std::uint8_t chaptersPerTitle = 12;
  std::uint8_t cellsPerChapter = 2;
};

// The disc's information files by number: 0 the video manager, 1 to 99 the title sets.
std::map<unsigned, std::vector<std::uint8_t>> titleDisc(const TitleDiscShape& shape = {});

// VIDEO_TS.IFO for 0, VTS_NN_0.IFO for a title set.
std::string informationFileName(unsigned number);

}  // namespace bench
