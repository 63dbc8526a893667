// Small well-formed IFO images with a table in every slot their kind loads, the
// starting points of the fuzzer and a check that the reports pass them clean.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace seeds {

struct Seed {
  std::string name;
  std::vector<std::uint8_t> image;
};

std::vector<Seed> all();

}  // namespace seeds
