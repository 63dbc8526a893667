#include "source/menu_vob.hpp"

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
  std::vector<std::uint8_t> bytes(SECTOR_SIZE);
  ReadContext ctx{.out = out, .file = location_, .settings = settings_};
  const std::uint64_t offset = std::uint64_t{n} * SECTOR_SIZE;
  ++sectorsRead_;
  const std::int64_t got = ifoReadFully(ctx, offset, bytes);
  if (got < 0) {
    const int error = errno;
    const std::optional<std::uint64_t> position = ifoPositionOf(location_, offset);
    if (settings_.discSectors && position) {
      out.warn<"%s: sector 0x%x (disc sector 0x%x) unreadable (%s); its VOBU is not read">(
          std::string_view(name_), n, *position / SECTOR_SIZE, std::strerror(error));
    } else {
      out.warn<"%s: sector 0x%x unreadable (%s); its VOBU is not read">(std::string_view(name_), n,
                                                                        std::strerror(error));
    }
    return std::nullopt;
  }
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}
