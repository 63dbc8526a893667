/*
 * Serves sectors of a menu VOB from one buffered run, reading the file only when the wanted sector
 * lies outside it. Each new read replaces the run, so spans handed out earlier no longer hold.
 */
#include "source/menu_vob.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

MenuVob::MenuVob(std::string name, FileLocation location, LoadSettings settings,
                 std::shared_ptr<const void> owner)
    : name_(std::move(name)),
      location_(std::move(location)),
      settings_(std::move(settings)),
      owner_(std::move(owner)) {}

std::optional<std::vector<std::uint8_t>> MenuVob::sector(Output& out, std::uint32_t n) {
  // With no sectors to read ahead, a miss reads just this one; the bytes are copied out because
  // the span points into the reused buffer.
  const std::optional<std::span<const std::uint8_t>> held = heldSector(out, n, {});
  if (!held) {
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(held->begin(), held->end());
}

std::optional<std::span<const std::uint8_t>> MenuVob::heldSector(
    Output& out, std::uint32_t n, std::span<const std::uint32_t> next) {
  ++sectorsRead_;
  // Testing the lower bound first keeps the unsigned subtraction from wrapping.
  if (n < runFirst_ || n - runFirst_ >= runSectors_) {
    std::uint32_t last = n;  // the last sector the read takes in
    if (!sectorBySector_) {
      for (const std::uint32_t wanted : next) {
        // For n = 10 and next = {12, 17, 23}, 12 and 17 are taken (four sectors lie between them),
        // but 23 is too far from 17, so sectors 10 to 17 are read.
        if (wanted <= last || wanted - last > READ_AHEAD_GAP + 1 ||
            wanted - n >= READ_AHEAD_SECTORS) {
          break;
        }
        last = wanted;
      }
    }
    const std::uint32_t ahead = last - n + 1;
    ReadContext ctx{.out = out, .file = location_, .settings = settings_};
    const std::uint64_t offset = std::uint64_t{n} * SECTOR_SIZE;
    // Emptied before the buffer is overwritten, so a failed read cannot leave a run that looks
    // held.
    runSectors_ = 0;
    run_.resize(std::size_t{ahead} * SECTOR_SIZE);
    std::int64_t got = ifoPreadFully(ctx, offset, run_);
    if (got < 0 && ahead > 1) {
      sectorBySector_ = true;
      run_.resize(SECTOR_SIZE);
      got = ifoPreadFully(ctx, offset, run_);
    }
    if (got < 0) {
      // Saved at once, as later calls may change errno.
      const int error = errno;
      const std::optional<std::uint64_t> position = ifoPositionOf(location_, offset);
      if (settings_.discSectors && position) {
        out.warn<"%s: sector 0x%x (disc sector 0x%x) unreadable (%s); its VOBU is not read">(
            std::string_view(name_), n, *position / SECTOR_SIZE, std::strerror(error));
      } else {
        out.warn<"%s: sector 0x%x unreadable (%s); its VOBU is not read">(std::string_view(name_),
                                                                          n, std::strerror(error));
      }
      return std::nullopt;
    }
    runFirst_ = n;
    // Counted from the size asked for, not the bytes got, so sectors past the VOB's end count as
    // held and come back empty without another read.
    runSectors_ = static_cast<std::uint32_t>(run_.size() / SECTOR_SIZE);
    runBytes_ = static_cast<std::size_t>(got);
  }
  const std::size_t at = std::size_t{n - runFirst_} * SECTOR_SIZE;
  const std::size_t size = runBytes_ > at ? std::min<std::size_t>(SECTOR_SIZE, runBytes_ - at) : 0;
  return std::span<const std::uint8_t>(run_).subspan(at, size);
}
