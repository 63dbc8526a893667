/*
 * Derives the number of entries from a cell address table's end offset and unpacks the fields of a
 * single entry.
 */
#include "decode/cell_address.hpp"

EntryList ifoCellAddressEntries(ByteView table) {
  const std::uint32_t end = table.be32(CELL_ADDRESS_END_AT);
  // An end of 7 gives (7 + 1 - 8) / 12 = 0 entries; a smaller one would wrap the unsigned
  // subtraction to a huge count.
  const std::size_t count =
      end >= CELL_ADDRESS_ENTRIES_AT - 1
          ? (std::size_t{end} + 1 - CELL_ADDRESS_ENTRIES_AT) / CELL_ADDRESS_ENTRY_SIZE
          : 0;
  return {"cell address table",    "entries", table, CELL_ADDRESS_ENTRIES_AT,
          CELL_ADDRESS_ENTRY_SIZE, count};
}

CellAddress ifoCellAddress(ByteView entry) {
  return {entry.be16(0), entry.u8(2), entry.be32(4), entry.be32(8)};
}
