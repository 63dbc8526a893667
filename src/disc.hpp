// A disc as the views over all of its information files see it: which files it holds
// and how to load each one. The source that opened the disc builds it; the views never
// learn where the bytes come from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_names.hpp"
#include "ifo_main.hpp"
#include "output.hpp"

// How a view over a disc ended. Views return it; the driver alone turns it into the
// process's exit status.
enum class ViewOutcome : std::uint8_t {
  PRINTED,  // the view was printed, findings or not
  FAILED,   // no file of the disc loaded as what its name says, or no such title
};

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
