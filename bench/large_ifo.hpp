// A large, well-formed title-set IFO built from the test fixtures: every table the header
// points to, each with consistent counts and end addresses, sized so that the report of
// it is tens of megabytes of text.
#pragma once

#include <cstdint>
#include <vector>

#include "fixture/ifo_builder.hpp"

namespace bench {

// How many of everything. The defaults make about 16 MiB of tables.
struct LargeIfoShape {
  std::uint32_t titleProgramChains = 420;
  std::uint32_t menuLanguageUnits = 4;
  std::uint32_t menuProgramChainsPerUnit = 56;
  std::uint8_t cellsPerProgramChain = 255;
  std::uint8_t programsPerProgramChain = 128;
  std::uint16_t preCommands = 40;
  std::uint16_t postCommands = 40;
  std::uint16_t cellCommands = 16;
  std::uint32_t titleVobus = 1'572'864;  // title VOBU address map entries
  std::uint32_t menuVobus = 262'144;
  std::uint32_t titleCells = 131'072;  // title cell address table entries
  std::uint32_t menuCells = 32'768;
  std::uint32_t timeMapEntriesPerMap = 1'200;  // one map per title program chain
  std::uint16_t titles = 99;                   // part-of-title table
};

// A few of everything: the same structure at a size a unit test can report quickly.
LargeIfoShape smallShape();

fixture::IfoBuilder largeTitleSet(const LargeIfoShape& shape = {});

}  // namespace bench
