// The regression corpus of broken files, stated in code: each case builds its file with
// the fixture library and spells out, from the report's format strings, the standard
// output and standard error it must give. tests/corpus/ holds the same files, written by
// corpus_generator, for the replay test and as fuzzing seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The output budget that replaces the file's own in a case's run, so that a report cut
// at its budget stays small (written as NAME.budget); nothing for most cases.
std::optional<std::uint64_t> budgetOf(const Case& item);

// Title sets whose program chain tables locate themselves: every search entry of the
// table locates offset 0, so the table is its own language unit and its own program
// chain, and n entries print n x n program chains.
enum class SelfLocating {
  // 4 KiB: the title and the menu table pointers name the same 2 KiB table, whose
  // program chain has 255 programs and 85 cells.
  ProgramChainTables,
  // 8 KiB: the menu table pointer names a 6 KiB table of 767 entries, whose program
  // chain has 255 programs and 255 cells.
  MenuTable,
};

std::vector<std::uint8_t> selfLocatingImage(SelfLocating file);

// The report the formats give for the file, print by print, as far as it stays within
// `bytes` (the whole report when it does).
std::string selfLocatingReport(SelfLocating file, std::size_t bytes);

}  // namespace corpus
