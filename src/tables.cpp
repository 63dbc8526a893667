/*
 * Prints tables of an information file as text: the time map, the title search table, the cell
 * address tables and the VOBU address maps. A printer takes the number of entries to expect from
 * the table's own header, as a count or worked out from an end address, and prints those that lie
 * whole inside the view. When the view ends first, it warns with the position and how far it got,
 * adding table.origin() to offsets that are otherwise relative to the table. The menu and title
 * set functions print a heading word, fetch their slot and hand it to a printer they share.
 */
#include "tables.hpp"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kTimeMapOffsetsAt = 0x08;
constexpr std::size_t kTimeMapWordSize = 4;
constexpr std::size_t kTitleSearchEntriesAt = 0x08;
constexpr std::size_t kTitleSearchEntrySize = 12;
constexpr std::size_t kCellAddrEntriesAt = 0x08;
constexpr std::size_t kCellAddrEntrySize = 12;
constexpr std::size_t kVobuMapEntriesAt = 0x04;
constexpr std::size_t kVobuMapEntrySize = 4;
// The top bit of an entry is a flag; the remaining 31 bits are the value printed.
constexpr std::uint32_t kTimeMapFlag = 0x80000000U;

// The entries from the time unit's word on, up to the end address, whichever map they
// belong to: the map offsets are printed, not followed.
void printTimeMapEntries(Output& out, ByteView table, std::size_t first, std::uint32_t endAddress) {
  // `first` and the end address are both offsets from the start of the table, and the end address
  // itself is excluded. An end address at or below `first` prints nothing.
  for (std::size_t p = first; p < endAddress; p += kTimeMapWordSize) {
    // The end address comes from the file and may lie beyond the view, so the fit is tested before
    // each read. The first word that does not fit ends the listing.
    if (!table.fits(p, kTimeMapWordSize)) {
      out.warn<
          "time map table: the entry at 0x%x, below the end address 0x%x, runs past the end "
          "of the table at 0x%x; the entries from there are left out">(
          table.origin() + p, endAddress, table.origin() + table.size());
      return;
    }
    const std::uint32_t word = table.be32(p);
    // The flag is split from the value: 0x80000123 prints as "0x000123*", and 0x00000123 as
    // "0x000123" with a space in the star's place.
    const char flag = (word & kTimeMapFlag) != 0 ? '*' : ' ';
    out.print<"0x%06x%c ">(word & ~kTimeMapFlag, flag);
  }
}

}  // namespace

// Prints nothing at all, not even a heading, when the slot is empty. The layout is walked front to
// back: the header, one offset per map, then the time unit and the entries, and a part that runs
// past the end stops the walk there.
void ifoPrintTimeMap(Output& out, const ifo_t& ifo) {
  const std::optional<ByteView> slot = ifoSlot(ifo, SLOT_TIME_MAP);
  if (!slot) {
    return;
  }
  const ByteView table = *slot;
  const std::uint16_t maps = table.be16(0x00);
  const std::uint32_t endAddress = table.be32(0x04);
  out.print<"\nTIME MAP TABLE\n">();
  out.print<"---\n">();
  out.print<"number of maps: %d\n">(maps);
  out.print<"length of table: %d\n">(endAddress);

  const std::size_t listed = table.wholeEntries(kTimeMapOffsetsAt, kTimeMapWordSize, maps);
  for (std::size_t i = 0; i < listed; ++i) {
    out.print<"%d start 0x%x\n">(i, table.be32(kTimeMapOffsetsAt + kTimeMapWordSize * i));
  }
  if (listed < maps) {
    // The time unit follows the offsets, so it lies past the end as well.
    out.warn<
        "time map table: map offset %d at 0x%x runs past the end of the table at 0x%x; %d of "
        "%d start lines printed, the time unit and the entries are left out">(
        listed, table.origin() + kTimeMapOffsetsAt + kTimeMapWordSize * listed,
        table.origin() + table.size(), listed, maps);
    return;
  }

  // Only the first map's time unit is read, from the byte after the offsets.
  const std::size_t timeUnitAt = kTimeMapOffsetsAt + kTimeMapWordSize * maps;
  // The offsets can fit exactly and leave nothing behind them, so the time unit needs its own
  // test. With 2 maps the offsets take 0x08 to 0x0f and the time unit is the byte at 0x10.
  if (!table.fits(timeUnitAt, 1)) {
    out.warn<
        "time map table: the time unit at 0x%x lies past the end of the table at 0x%x; the "
        "time unit and the entries are left out">(table.origin() + timeUnitAt,
                                                  table.origin() + table.size());
    return;
  }
  out.print<"time unit (in seconds): %d\n">(table.u8(timeUnitAt));
  // The time unit is one byte but its word takes four, so the entries start a whole word later: at
  // 0x14 for 2 maps.
  printTimeMapEntries(out, table, timeUnitAt + kTimeMapWordSize, endAddress);
}

// An absent table prints nothing. The number of lines follows the count at 0x00; the length at
// 0x04 is printed but does not limit the listing.
void ifoPrintTitleSearch(Output& out, std::optional<ByteView> table) {
  if (!table) {
    return;
  }
  const std::uint16_t count = table->be16(0x00);
  out.print<"TOAST TABLE\n">();
  out.print<"---\n">();
  out.print<"number of maps: %d\n">(count);
  out.print<"length of table: %d\n">(table->be32(0x04));
  const std::size_t inside =
      table->wholeEntries(kTitleSearchEntriesAt, kTitleSearchEntrySize, count);
  for (std::size_t i = 0; i < inside; ++i) {
    // Entries are 12 bytes, printed as three raw 32-bit words: entry 2 starts at 0x08 + 24 = 0x20.
    const std::size_t entry = kTitleSearchEntriesAt + kTitleSearchEntrySize * i;
    out.print<"%08x %08x %08x\n">(table->be32(entry), table->be32(entry + 4),
                                  table->be32(entry + 8));
  }
  if (inside < count) {
    out.warn<
        "title search table: entry %d at 0x%x runs past the end of the table at 0x%x; %d of "
        "%d entries printed">(
        inside, table->origin() + kTitleSearchEntriesAt + kTitleSearchEntrySize * inside,
        table->origin() + table->size(), inside, count);
  }
}

// Shared by the menu and title set sections, which have already printed their heading word; an
// absent table adds nothing to it.
void ifoPrintCellAddr(Output& out, std::optional<ByteView> table) {
  if (!table) {
    return;
  }
  const std::uint32_t endAddress = table->be32(0x04);
  // Bytes 0x02-0x03 print moved into the upper half of a 32-bit word.
  const std::uint32_t unknown =
      (std::uint32_t{table->u8(0x02)} << 24) | (std::uint32_t{table->u8(0x03)} << 16);
  out.print<"CELL ADDRESS\n">();
  out.print<"---\n">();
  out.print<"number of VOBs: %d\n">(table->be16(0x00));
  out.print<"???: 0x%x\n">(unknown);
  out.print<"len: 0x%x\n">(endAddress);
  // 12·N + 7 for N entries; any other end address still gives its quotient.
  const std::uint32_t listed = endAddress / kCellAddrEntrySize;
  // The number of entries comes from the end address, not from the VOB count at 0x00, since a VOB
  // can have several cells. The end address is the offset of the last byte, so 3 entries after the
  // 8-byte header give 8 + 36 - 1 = 43, and 43 / 12 = 3.
  const std::size_t inside = table->wholeEntries(kCellAddrEntriesAt, kCellAddrEntrySize, listed);
  for (std::size_t i = 0; i < inside; ++i) {
    const std::size_t entry = kCellAddrEntriesAt + kCellAddrEntrySize * i;
    // The byte at offset 3 of an entry is skipped: the sectors start at offset 4.
    out.print<"\tVOB ID: 0x%x Cell ID: 0x%x Start: 0x%x End: 0x%x\n">(
        table->be16(entry), table->u8(entry + 2), table->be32(entry + 4), table->be32(entry + 8));
  }
  if (inside < listed) {
    out.warn<
        "cell address table: entry %d at 0x%x runs past the end of the table at 0x%x; %d of %d "
        "entries printed">(inside,
                           table->origin() + kCellAddrEntriesAt + kCellAddrEntrySize * inside,
                           table->origin() + table->size(), inside, listed);
  }
  out.print<"\n\n\n">();
}

// Takes a view rather than an optional, so callers test their slot first. The map has no count
// field: with a 4-byte header, 5 entries end at byte 23, and 23 >> 2 = 5. An end address below 4
// lists none.
void ifoPrintVobuMap(Output& out, ByteView table) {
  const std::uint32_t endAddress = table.be32(0x00);
  // 4·N + 3 for N entries.
  const std::uint32_t listed = endAddress >> 2;
  out.print<"VIDEO OBJECT ADDRESS MAP\n">();
  out.print<"---\n">();
  out.print<"number of units: %d\n\n">(listed);
  out.print<"len of units: %d\n\n">(endAddress);
  const std::size_t inside = table.wholeEntries(kVobuMapEntriesAt, kVobuMapEntrySize, listed);
  for (std::size_t i = 0; i < inside; ++i) {
    out.print<"0x%07x ">(table.be32(kVobuMapEntriesAt + kVobuMapEntrySize * i));
  }
  if (inside < listed) {
    out.warn<
        "VOBU address map: entry %d at 0x%x runs past the end of the map at 0x%x; %d of %d "
        "entries printed">(inside, table.origin() + kVobuMapEntriesAt + kVobuMapEntrySize * inside,
                           table.origin() + table.size(), inside, listed);
  }
  // Closes the line of addresses, which have no line breaks of their own, and is printed after a
  // cut map too.
  out.print<"\n\n\n">();
}

// The heading word is printed even over an empty slot; the section continues its line.
void ifoPrintMenuCellAddr(Output& out, const ifo_t& ifo) {
  out.print<"\nMENU ">();
  ifoPrintCellAddr(out, ifoSlot(ifo, SLOT_MENU_CELL_ADDR));
}

// The slot is tested here because ifoPrintVobuMap needs a table; an empty one leaves the heading
// word alone on its line.
void ifoPrintMenuVobuMap(Output& out, const ifo_t& ifo) {
  out.print<"\nMENU ">();
  if (const std::optional<ByteView> table = ifoSlot(ifo, SLOT_MENU_VOBU_MAP)) {
    ifoPrintVobuMap(out, *table);
  }
}

void ifoPrintTitleCellAddr(Output& out, const ifo_t& ifo) {
  out.print<"\nTITLE SET ">();
  ifoPrintCellAddr(out, ifoSlot(ifo, SLOT_TITLE_CELL_ADDR));
}

void ifoPrintTitleVobuMap(Output& out, const ifo_t& ifo) {
  out.print<"\nTITLE SET ">();
  if (const std::optional<ByteView> table = ifoSlot(ifo, SLOT_TITLE_VOBU_MAP)) {
    ifoPrintVobuMap(out, *table);
  }
}
