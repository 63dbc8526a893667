// A menu VOB of a disc (VIDEO_TS.VOB, VTS_nn_0.VOB) where it lies: in a folder, or in
// an image or on a drive, read a sector or a run of nearby sectors at a time through the
// loader's read path.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/file_location.hpp"
#include "io/misc.hpp"
#include "io/output.hpp"

// One menu VOB of the disc (VIDEO_TS.VOB, VTS_nn_0.VOB), read through the loader's read
// path with positioned reads.
class MenuVob {
 public:
  // The most sectors one read takes in (256 KiB), and the most sectors not wanted that
  // it spans between two wanted: copying a few sectors costs less than a call.
  static constexpr std::uint32_t READ_AHEAD_SECTORS = 128;
  static constexpr std::uint32_t READ_AHEAD_GAP = 4;

  MenuVob(std::string name, FileLocation location, LoadSettings settings,
          std::shared_ptr<const void> owner = nullptr);

  const std::string& name() const { return name_; }
  // Sector `n` from the VOB's first byte: its bytes, fewer than a sector when the VOB
  // ends inside it, none past its end; nothing when it cannot be read (one warning,
  // with the disc's sector numbers too when the VOB lies in an image).
  std::optional<std::vector<std::uint8_t>> sector(Output& out, std::uint32_t n);
  // The same bytes, valid until the next call. Where sector `n` is not held yet, one read
  // takes in with it the caller's next wanted sectors (`next`, ascending) that follow on
  // closely (gaps of at most READ_AHEAD_GAP, READ_AHEAD_SECTORS in all), so that VOBUs a
  // sector or two apart cost one read between them. After a read of several sectors
  // fails, the VOB is read a sector at a time, so that a damaged disc is read no more
  // often than sector by sector.
  std::optional<std::span<const std::uint8_t>> heldSector(Output& out, std::uint32_t n,
                                                          std::span<const std::uint32_t> next);
  // The VOB's length in bytes, where the source knows it: past it, every sector reads as
  // none.
  std::optional<std::uint64_t> length() const { return ifoBytesFrom(location_, 0); }
  // The sectors read so far.
  std::uint64_t sectorsRead() const { return sectorsRead_; }

 private:
  std::string name_;
  FileLocation location_;
  LoadSettings settings_;
  std::shared_ptr<const void> owner_;  // keeps its descriptor open: a folder's file, an image
  std::uint64_t sectorsRead_ = 0;
  // The run last read: sectors from `runFirst_` on, `runBytes_` bytes of them there.
  std::vector<std::uint8_t> run_;
  std::uint32_t runFirst_ = 0;
  std::uint32_t runSectors_ = 0;
  std::size_t runBytes_ = 0;
  bool sectorBySector_ = false;
};
