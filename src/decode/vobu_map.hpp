// A VOBU address map, as the menus' and the titles' are laid out: its end address (the
// offset of its last byte) at 0x00, then the first sector of each VOBU, 32 bits each,
// from 0x04. It holds the end address shifted right by 2 entries: 4·N + 3 for N.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/byte_view.hpp"

inline constexpr std::size_t VOBU_MAP_ENTRIES_AT = 0x04;
inline constexpr std::size_t VOBU_MAP_ENTRY_SIZE = 4;

// The entries the map's end address claims; those wholly inside the bytes at hand are
// the caller's to count.
inline std::uint32_t ifoVobuMapEntryCount(ByteView map) {
  return map.be32(0) >> 2U;
}
