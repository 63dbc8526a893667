// The regression corpus of broken files, stated in code: each case builds its file with
// the fixture library and spells out, from the report's format strings, the standard
// output and standard error it must give. tests/corpus/ holds the same files, written by
// corpus_generator, for the replay test and as fuzzing seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corpus {

struct Case {
  std::string name;    // the file is NAME.ifo
  std::string broken;  // what is broken in it, one line
  std::vector<std::uint8_t> image;
  std::string out;  // standard output, exactly
  std::string err;  // standard error, exactly
  int status = 0;
};

std::vector<Case> cases();

}  // namespace corpus
