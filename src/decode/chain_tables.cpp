/*
 * Finds records in program chain search tables and reads the fields of their search entries. A
 * lookup by index checks the count, then that the entry fits, and only then follows the entry's
 * offset to the record.
 */
#include "decode/chain_tables.hpp"

#include "io/view_text.hpp"

namespace {

constexpr std::uint8_t ENTRY_CHAIN_FLAG = 0x80;

}  // namespace

EntryList ifoSearchEntries(std::string_view name, ByteView table) {
  return {name, "search entries", table, SEARCH_ENTRIES_AT, SEARCH_ENTRY_SIZE, table.be16(0x00)};
}

std::optional<ByteView> ifoLocatedRecord(Output& out, ByteView table, ByteView entry,
                                         std::size_t index) {
  const std::uint32_t offset = entry.be32(0x04);
  // An offset equal to the table size is refused too, so a returned record holds at least one
  // byte.
  if (offset >= table.size()) {
    out.warn<"search table at 0x%x: entry %d locates offset 0x%x, past the end of the table">(
        table.origin(), index, offset);
    return std::nullopt;
  }
  return table.sub(offset);
}

int ifoGetPGC(Output& out, ByteView table, int index, ByteView& found) {
  if (index < 0 || index >= table.be16(0x00)) {
    return -1;
  }
  const std::size_t entry = SEARCH_ENTRIES_AT + SEARCH_ENTRY_SIZE * static_cast<std::size_t>(index);
  // The count comes from the table itself and can claim more entries than the view holds. Index 2
  // needs bytes 24 to 31.
  if (!table.fits(entry, SEARCH_ENTRY_SIZE)) {
    return -1;
  }
  const std::optional<ByteView> record =
      ifoLocatedRecord(out, table, table.sub(entry), static_cast<std::size_t>(index));
  if (!record) {
    return -1;
  }
  // Written only on success; every failure leaves the caller's view as it was.
  found = *record;
  return 0;
}

bool ifoLanguageUnitFits(Output& out, ByteView lu) {
  if (!lu.fits(0, SEARCH_ENTRIES_AT)) {
    out.warn<"language unit at 0x%x: its 8-byte header runs past the end of the table">(
        lu.origin());
    return false;
  }
  return true;
}

std::optional<unsigned> ifoEntryMenuType(ByteView entry) {
  const std::uint8_t category = entry.u8(0);
  // The flag decides, not the type: 0x83 gives type 3, while 0x03 gives nothing.
  if ((category & ENTRY_CHAIN_FLAG) == 0) {
    return std::nullopt;
  }
  return category & 0x0FU;
}

std::string ifoUnitLanguage(ByteView entry) {
  return ifoLanguageCode(entry.u8(0), entry.u8(1));
}
