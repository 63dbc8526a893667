// A cell address table, as the menus' and the titles' are laid out: its VOB count at
// 0x00, the offset of its last byte at 0x04, then a 12-byte entry for each piece of a
// cell from 0x08 (VOB id at 0x00, cell id at 0x02, first sector at 0x04, last sector at
// 0x08). A table of N entries ends at 12·N + 7.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/byte_view.hpp"
#include "io/entry_list.hpp"

inline constexpr std::size_t CELL_ADDRESS_END_AT = 0x04;
inline constexpr std::size_t CELL_ADDRESS_ENTRIES_AT = 0x08;
inline constexpr std::size_t CELL_ADDRESS_ENTRY_SIZE = 12;

struct CellAddress {
  unsigned vobId = 0;
  unsigned cellId = 0;
  std::uint32_t firstSector = 0;
  std::uint32_t lastSector = 0;
};

// The entries that end the table at its end address: (end + 1 - 8) / 12 of them, none
// below 7.
EntryList ifoCellAddressEntries(ByteView table);
CellAddress ifoCellAddress(ByteView entry);
