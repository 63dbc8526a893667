/*
 * Loads an information file into a handle and prints the program chains found in it. ifoInit reads
 * the header sector first, since the identifier there decides the kind, the kind picks the list of
 * table pointers, and the header holds each table's sector. Header and tables share the handle's
 * slot storage, and the views given out borrow from it, so they must not outlive the handle or a
 * clear of its slots. The printers follow search tables: the title table leads straight to program
 * chains, while the menu table leads to language units, each a search table itself.
 */
#include "ifo_main.hpp"

#include <algorithm>
#include <new>
#include <string_view>

#include "attributes.hpp"
#include "entry_list.hpp"
#include "pgc.hpp"

namespace {

// Returns 0 for a match and -1 otherwise, so callers compare with 0. A header view shorter than
// the identifier, an empty one included, does not match.
int hasIdentifier(const ifo_t& ifo, std::string_view identifier) {
  const auto header = ifoHeader(ifo).bytes();
  const bool equal = header.size() >= identifier.size() &&
                     std::equal(identifier.begin(), identifier.end(), header.begin());
  return equal ? 0 : -1;
}

void loadTables(ReadContext& ctx, ifo_t& ifo) {
  const std::span<const TablePointer> tables = ifoTablePointers(ifo.kind);
  const ByteView header = ifoHeader(ifo);
  // Sized by the title set's list whatever the kind, so no other kind's list may grow longer; both
  // arrays are cut to the actual count for the read.
  std::array<TableRequest, TITLE_SET_TABLES.size()> requests{};
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const TablePointer& table = tables[i];
    requests[i] = {.sector = header.be32(table.headerOffset),
                   .name = table.name,
                   .endAddressAt = ifoEndAddressAt(table.slot)};
  }
  std::array<TableBytes, TITLE_SET_TABLES.size()> loaded{};
  // Result i belongs to request i and so to tables[i]. The header's view already points into this
  // same storage, so allocating here must leave earlier allocations in place.
  ifoReadTables(ctx, std::span(requests).first(tables.size()),
                std::span(loaded).first(tables.size()), ifo.slots.storage());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    ifo.slots.view(tables[i].slot, loaded[i]);
  }
}

}  // namespace

// Copies the bytes into the handle's own storage, so the caller's buffer may go away afterwards.
void SlotBuffers::put(Slot slot, std::span<const std::uint8_t> bytes) {
  const std::span<std::uint8_t> copy = storage_.allocate(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  view(slot, copy);
}

void SlotBuffers::clear() {
  // Views go first, so that none is left pointing into released storage.
  views_ = {};
  storage_.clear();
}

std::optional<ByteView> ifoSlot(const ifo_t& ifo, Slot slot) {
  const TableBytes& bytes = ifo.slots[slot];
  if (!bytes) {
    return std::nullopt;
  }
  return ByteView(*bytes);
}

ByteView ifoHeader(const ifo_t& ifo) {
  return ifoSlot(ifo, SLOT_HEADER).value_or(ByteView());
}

std::span<const TablePointer> ifoTablePointers(FileKind kind) {
  switch (kind) {
    case FileKind::TitleSet:
      return TITLE_SET_TABLES;
    case FileKind::VideoManager:
      return VIDEO_MANAGER_TABLES;
    // No tables: the empty span makes loadTables request nothing and ifoTablePointer find nothing.
    case FileKind::Neither:
      break;
  }
  return {};
}

std::optional<TablePointer> ifoTablePointer(FileKind kind, Slot slot) {
  for (const TablePointer& pointer : ifoTablePointers(kind)) {
    if (pointer.slot == slot) {
      return pointer;
    }
  }
  return std::nullopt;
}

std::unique_ptr<ifo_t> ifoInit(Output& out, const FileLocation& file,
                               const LoadSettings& settings) {
  std::unique_ptr<ifo_t> ifo;
  try {
    ifo = std::make_unique<ifo_t>();
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (ifo)\n">(SourceLocation::current());
    return nullptr;
  }
  std::span<std::uint8_t> header;
  try {
    header = ifo->slots.storage().allocate(SECTOR_SIZE);
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (data)\n">(SourceLocation::current());
    return nullptr;
  }
  // A read of 100 bytes fills only bytes 0-99, so the zeros must be in place beforehand.
  std::fill(header.begin(), header.end(), std::uint8_t{0});
  ifo->pos = file.firstByte();
  ifo->fd = file.fd;

  // A short or empty header read is accepted; the rest of the sector stays zero.
  ReadContext ctx{.out = out, .file = file, .settings = settings};
  const std::int64_t got = ifoReadFully(ctx, 0, header);
  if (got < 0) {
    out.located<"%s/%d: something went wrong when reading file.\n">(SourceLocation::current());
    return nullptr;  // the caller ends the run, and says the backup note after it says so
  }
  // Records the bytes actually read, not the whole sector, before the count at the end is taken.
  ctx.held.push_back({0, static_cast<std::uint64_t>(got)});
  ifo->slots.view(SLOT_HEADER, header);

  // Must be settled before loadTables, which finds no tables for a handle of neither kind.
  ifo->kind = ifoIsVTS(*ifo) == 0   ? FileKind::TitleSet
              : ifoIsVMG(*ifo) == 0 ? FileKind::VideoManager
                                    : FileKind::Neither;
  loadTables(ctx, *ifo);
  ifo->fileBytesHeld = ifoBytesHeld(ctx);
  return ifo;
}

// Takes over the handle, which is destroyed with the parameter; null is accepted and the result is
// 0 either way.
int ifoFree(std::unique_ptr<ifo_t> ifo) {
  if (ifo) {
    ifo->slots.clear();
  }
  return 0;
}

int ifoIsVTS(const ifo_t& ifo) {
  return hasIdentifier(ifo, "DVDVIDEO-VTS");
}

int ifoIsVMG(const ifo_t& ifo) {
  return hasIdentifier(ifo, "DVDVIDEO-VMG");
}

namespace {

constexpr std::size_t SEARCH_ENTRIES_AT = 0x08;
constexpr std::size_t SEARCH_ENTRY_SIZE = 8;

// A tab, 152 hyphens and a newline.
// clang-format off
void printSeparator(Output& out) {
  out.print<"\t--------------------------------------------------------------------------------------------------------------------------------------------------------\n">();
}
// clang-format on

// The record that a search entry locates, from its first byte to the end of the table;
// nothing, with one warning, when the located offset is not below the end of the table.
std::optional<ByteView> locatedRecord(Output& out, ByteView table, ByteView entry,
                                      std::size_t index) {
  const std::uint32_t offset = entry.be32(0x04);
  // An offset equal to the size is refused too: in a table of 0x800 bytes, 0x7FF still leaves a
  // one-byte record, 0x800 none.
  if (offset >= table.size()) {
    out.warn<"search table at 0x%x: entry %d locates offset 0x%x, past the end of the table">(
        table.origin(), index, offset);
    return std::nullopt;
  }
  return table.sub(offset);
}

// Whether a separator line stands before each entry's heading.
enum class Separators { EACH, NONE };

// Each entry's heading, its number counted from 0, then the record it locates.
template <FormatString Heading, class PrintRecord>
void printRecords(Output& out, const EntryList& entries, Separators separators,
                  PrintRecord printRecord) {
  // The heading comes before the offset is checked, so an entry with a bad offset keeps its number
  // and loses only its record.
  forEachEntry(out, entries, [&](ByteView entry, std::size_t i) {
    if (separators == Separators::EACH) {
      printSeparator(out);
    }
    out.print<Heading>(i);
    out.print<"\t---\n">();
    if (const std::optional<ByteView> record = locatedRecord(out, entries.view, entry, i)) {
      printRecord(out, *record);
    }
  });
}

}  // namespace

EntryList ifoSearchEntries(std::string_view name, ByteView table) {
  return {name, "search entries", table, SEARCH_ENTRIES_AT, SEARCH_ENTRY_SIZE, table.be16(0x00)};
}

int ifoGetPGC(Output& out, ByteView table, int index, ByteView& found) {
  if (index < 0 || index >= table.be16(0x00)) {
    return -1;
  }
  const std::size_t entry = SEARCH_ENTRIES_AT + SEARCH_ENTRY_SIZE * static_cast<std::size_t>(index);
  // The count is only the table's claim: index 2 needs bytes 24-31 to be present. `found` stays
  // unchanged whenever -1 is returned.
  if (!table.fits(entry, SEARCH_ENTRY_SIZE)) {
    return -1;
  }
  const std::optional<ByteView> record =
      locatedRecord(out, table, table.sub(entry), static_cast<std::size_t>(index));
  if (!record) {
    return -1;
  }
  found = *record;
  return 0;
}

void ifoPrintPGCI(Output& out, const ifo_t& ifo) {
  const std::optional<ByteView> table = ifoSlot(ifo, SLOT_TITLE_PGCIT);
  if (!table) {
    return;
  }
  const EntryList programChains = ifoSearchEntries("title program chain table", *table);
  out.print<"\nTITLE PROGAM CHAIN INFORMATION\n">();
  out.print<"---\n">();
  out.print<"number of units: %d\n">(programChains.count);
  printRecords<"\n\tPC [%d]\n">(out, programChains, Separators::EACH, ifoPrintPGC);
}

void ifoPrintMenuPGCI(Output& out, const ifo_t& ifo) {
  const std::optional<ByteView> table = ifoSlot(ifo, SLOT_MENU_PGCIT);
  if (!table) {
    return;
  }
  const EntryList units = ifoSearchEntries("menu program chain unit table", *table);
  printSeparator(out);
  out.print<"\nMENU PROGRAM CHAIN INFORMATION\n">();
  out.print<"---\n">();
  // In hexadecimal, unlike the title table's count: 16 units print as 10.
  out.print<"number of units: %x\n">(units.count);
  printRecords<"\n\tLU [%d]\n">(out, units, Separators::EACH, ifoPrintLanguageUnit);
}

void ifoPrintLanguageUnit(Output& out, ByteView lu) {
  if (!lu.fits(0, SEARCH_ENTRIES_AT)) {
    out.warn<"language unit at 0x%x: its 8-byte header runs past the end of the table">(
        lu.origin());
    return;
  }
  out.print<"\n\tLANGUAGE UNIT\n">();
  // Offsets in the unit's entries count from the unit's first byte, so `lu` itself serves as the
  // table.
  const EntryList entries = ifoSearchEntries("language unit", lu);
  // Numbered from 1 in hexadecimal; line n describes the program chain under PC [n - 1].
  const std::size_t described = forEachEntry(out, entries, [&](ByteView entry, std::size_t i) {
    const std::size_t n = i + 1;
    // Bytes 0x02-0x03 little-endian, bits 4-11.
    const unsigned menu = ((entry.u8(0x02) >> 4U) | ((entry.u8(0x03) & 0x0FU) << 4U)) & 0xFFU;
    // Bytes 0x04-0x05, which are also the upper half of the record offset.
    const std::uint16_t parental = entry.be16(0x04);
    // Bytes 0x31 0x02 at 0x02 give menu 0x23, and the low nibble 1 selects the line with a menu
    // type.
    if ((entry.u8(0x02) & 0x0FU) != 0) {
      const auto menuType = static_cast<std::uint8_t>(entry.u8(0x00) & 0x0FU);
      out.print<"\t\t%x: menu_id: %s\tmenu: %x parental: %x\n">(n, ifoMenuTypeName(menuType), menu,
                                                                parental);
    } else {
      out.print<"\t\t%x:\t\t\t\tmenu: %x parental: %x\n">(n, menu, parental);
    }
  });
  // The same entries again for their program chains; the cut was told above.
  printRecords<"\n\tPC [%d]\n">(out, entries.head(described), Separators::NONE, ifoPrintPGC);
}
