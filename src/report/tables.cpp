#include "report/tables.hpp"

#include <cstddef>
#include <cstdint>
#include <tuple>

#include "decode/cell_address.hpp"
#include "decode/title_search.hpp"
#include "decode/vobu_map.hpp"
#include "io/entry_list.hpp"

namespace {

constexpr std::size_t TIME_MAP_OFFSETS_AT = 0x08;
constexpr std::size_t TIME_MAP_WORD_SIZE = 4;
constexpr std::uint32_t TIME_MAP_FLAG = 0x80000000U;

}  // namespace

void ifoPrintTimeMap(Output& out, const ifo_t& ifo) {
  const std::optional<ByteView> slot = ifoSlot(ifo, SLOT_TIME_MAP);
  if (!slot) {
    return;
  }
  const ByteView table = *slot;
  const std::uint32_t endAddress = table.be32(0x04);
  const EntryList offsets("time map table", "map offsets", table, TIME_MAP_OFFSETS_AT,
                          TIME_MAP_WORD_SIZE, table.be16(0x00));
  out.print<"\nTIME MAP TABLE\n">();
  out.print<"---\n">();
  out.print<"number of maps: %d\n">(offsets.count);
  out.print<"length of table: %d\n">(endAddress);

  const std::size_t started = forEachEntry(out, offsets, [&](ByteView word, std::size_t i) {
    out.print<"%d start 0x%x\n">(i, word.be32(0));
  });
  if (started < offsets.count) {
    return;  // the time unit and the entries follow the offsets, past the end as well
  }

  // Only the first map's time unit is read, from the byte after the offsets.
  const std::size_t timeUnitAt = TIME_MAP_OFFSETS_AT + TIME_MAP_WORD_SIZE * offsets.count;
  if (!table.fits(timeUnitAt, 1)) {
    out.warn<
        "time map table: the time unit at 0x%x lies past the end of the table at 0x%x; the "
        "time unit and the entries are left out">(table.origin() + timeUnitAt,
                                                  table.origin() + table.size());
    return;
  }
  out.print<"time unit (in seconds): %d\n">(table.u8(timeUnitAt));

  // Every word from there up to the end address, whichever map it belongs to: the map
  // offsets are printed, not followed. A word that begins below the end address counts.
  const std::size_t first = timeUnitAt + TIME_MAP_WORD_SIZE;
  const std::size_t words =
      endAddress > first ? (endAddress - first + TIME_MAP_WORD_SIZE - 1) / TIME_MAP_WORD_SIZE : 0;
  const EntryList entries("time map table", "entries", table, first, TIME_MAP_WORD_SIZE, words);
  printEachEntry<"0x%06x%c ">(out, entries, [](ByteView entry) {
    const std::uint32_t word = entry.be32(0);
    const char flag = (word & TIME_MAP_FLAG) != 0 ? '*' : ' ';
    return std::tuple(word & ~TIME_MAP_FLAG, flag);
  });
}

void ifoPrintTitleSearch(Output& out, std::optional<ByteView> table) {
  if (!table) {
    return;
  }
  const EntryList entries = ifoTitleSearchEntries(*table);
  out.print<"TOAST TABLE\n">();
  out.print<"---\n">();
  out.print<"number of maps: %d\n">(entries.count);
  out.print<"length of table: %d\n">(ifoTitleSearchEnd(*table));
  // The entry's three words as they stand.
  forEachEntry(out, entries, [&](ByteView entry, std::size_t) {
    out.print<"%08x %08x %08x\n">(entry.be32(0), entry.be32(4), entry.be32(8));
  });
}

void ifoPrintCellAddr(Output& out, std::optional<ByteView> table) {
  if (!table) {
    return;
  }
  const std::uint32_t endAddress = table->be32(CELL_ADDRESS_END_AT);
  // Bytes 0x02-0x03 print moved into the upper half of a 32-bit word.
  const std::uint32_t unknown =
      (std::uint32_t{table->u8(0x02)} << 24) | (std::uint32_t{table->u8(0x03)} << 16);
  out.print<"CELL ADDRESS\n">();
  out.print<"---\n">();
  out.print<"number of VOBs: %d\n">(table->be16(0x00));
  out.print<"???: 0x%x\n">(unknown);
  out.print<"len: 0x%x\n">(endAddress);
  // 12·N + 7 for N entries; the report counts any other end address by its quotient,
  // where the views count the entries that end the table (ifoCellAddressEntries).
  const EntryList entries("cell address table", "entries", *table, CELL_ADDRESS_ENTRIES_AT,
                          CELL_ADDRESS_ENTRY_SIZE, endAddress / CELL_ADDRESS_ENTRY_SIZE);
  printEachEntry<"\tVOB ID: 0x%x Cell ID: 0x%x Start: 0x%x End: 0x%x\n">(
      out, entries, [](ByteView entry) {
        const CellAddress address = ifoCellAddress(entry);
        return std::tuple(address.vobId, address.cellId, address.firstSector, address.lastSector);
      });
  out.print<"\n\n\n">();
}

void ifoPrintVobuMap(Output& out, ByteView table) {
  const std::uint32_t endAddress = table.be32(0x00);
  const std::uint32_t units = ifoVobuMapEntryCount(table);
  out.print<"VIDEO OBJECT ADDRESS MAP\n">();
  out.print<"---\n">();
  out.print<"number of units: %d\n\n">(units);
  out.print<"len of units: %d\n\n">(endAddress);
  const EntryList entries("VOBU address map", "entries", table, VOBU_MAP_ENTRIES_AT,
                          VOBU_MAP_ENTRY_SIZE, units);
  printEachEntry<"0x%07x ">(out, entries, [](ByteView entry) { return std::tuple(entry.be32(0)); });
  out.print<"\n\n\n">();
}

namespace {

// One address table of a domain: its heading word, printed even over an empty slot (the
// section continues its line), then the table of its slot when there is one.
void printAddressTable(Output& out, const ifo_t& ifo, Slot slot) {
  const bool menu = slot == SLOT_MENU_CELL_ADDR || slot == SLOT_MENU_VOBU_MAP;
  if (menu) {
    out.print<"\nMENU ">();
  } else {
    out.print<"\nTITLE SET ">();
  }
  const std::optional<ByteView> table = ifoSlot(ifo, slot);
  if (ifoEndAddressAt(slot) == 0x04) {
    ifoPrintCellAddr(out, table);
  } else if (table) {
    ifoPrintVobuMap(out, *table);
  }
}

}  // namespace

void ifoPrintMenuCellAddr(Output& out, const ifo_t& ifo) {
  printAddressTable(out, ifo, SLOT_MENU_CELL_ADDR);
}

void ifoPrintTitleCellAddr(Output& out, const ifo_t& ifo) {
  printAddressTable(out, ifo, SLOT_TITLE_CELL_ADDR);
}

void ifoPrintMenuVobuMap(Output& out, const ifo_t& ifo) {
  printAddressTable(out, ifo, SLOT_MENU_VOBU_MAP);
}

void ifoPrintTitleVobuMap(Output& out, const ifo_t& ifo) {
  printAddressTable(out, ifo, SLOT_TITLE_VOBU_MAP);
}
