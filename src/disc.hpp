// A disc as the views over all of its information files see it: which files it holds
// and how to load each one. The source that opened the disc builds it; the views never
// learn where the bytes come from.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ifo_main.hpp"
#include "output.hpp"

// The file number of VIDEO_TS.IFO; title sets are numbered 1 to 99.
inline constexpr unsigned VIDEO_MANAGER = 0;
inline constexpr unsigned LAST_TITLE_SET = 99;

// A file's name as DVD-Video spells it: VIDEO_TS.IFO, VTS_01_0.IFO, or .BUP for the
// backup. `number` is VIDEO_MANAGER or a title set.
inline std::string ifoInformationFileName(unsigned number, bool backup = false) {
  std::string name = "VIDEO_TS";
  if (number != VIDEO_MANAGER) {
    name = "VTS_00_0";
    name[4] = static_cast<char>('0' + number / 10 % 10);
    name[5] = static_cast<char>('0' + number % 10);
  }
  return name + (backup ? ".BUP" : ".IFO");
}

struct Disc {
  std::string source;                 // the disc as output names it: the argument as given
  std::optional<std::string> volume;  // the file system's volume name (images and drives)
  bool hasManager = false;            // VIDEO_TS.IFO is on the disc
  std::vector<unsigned> titleSets;    // title sets whose information file is there, ascending
  // Loads file `number` (VIDEO_MANAGER, or one of titleSets) with its read diagnostics
  // on `out`; null when it is not there or cannot be read. Each call loads afresh, so a
  // view holds one file at a time.
  std::function<std::unique_ptr<ifo_t>(Output& out, unsigned number)> load;
};
