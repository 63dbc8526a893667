// A menu VOB of a disc (VIDEO_TS.VOB, VTS_nn_0.VOB) where it lies: in a folder, or in
// an image or on a drive, read one sector at a time through the loader's read path.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/file_location.hpp"
#include "io/misc.hpp"
#include "io/output.hpp"

// One menu VOB of the disc (VIDEO_TS.VOB, VTS_nn_0.VOB), read through the loader's read
// path a sector at a time.
class MenuVob {
 public:
  MenuVob(std::string name, FileLocation location, LoadSettings settings,
          std::shared_ptr<const void> owner = nullptr);

  const std::string& name() const { return name_; }
  // Sector `n` from the VOB's first byte: its bytes, fewer than a sector when the VOB
  // ends inside it, none past its end; nothing when it cannot be read (one warning,
  // with the disc's sector numbers too when the VOB lies in an image).
  std::optional<std::vector<std::uint8_t>> sector(Output& out, std::uint32_t n);
  // The sectors read so far.
  std::uint64_t sectorsRead() const { return sectorsRead_; }

 private:
  std::string name_;
  FileLocation location_;
  LoadSettings settings_;
  std::shared_ptr<const void> owner_;  // keeps its descriptor open: a folder's file, an image
  std::uint64_t sectorsRead_ = 0;
};
