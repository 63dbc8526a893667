/*
 * Describes the table as a list of 12-byte entries and decodes one entry at a time from a view
 * that starts at it; entry bytes 0x04-0x05 and 0x08-0x0B are not decoded.
 */
#include "decode/title_search.hpp"

namespace {

constexpr std::size_t ENTRIES_AT = 0x08;
constexpr std::size_t ENTRY_SIZE = 12;

}  // namespace

EntryList ifoTitleSearchEntries(ByteView table, std::string_view entries) {
  return {"title search table", entries, table, ENTRIES_AT, ENTRY_SIZE, table.be16(0x00)};
}

std::uint32_t ifoTitleSearchEnd(ByteView table) {
  return table.be32(0x04);
}

TitleSearchEntry ifoTitleSearchEntry(ByteView entry) {
  return {.type = entry.u8(0x00),
          .angles = entry.u8(0x01),
          .chapters = entry.be16(0x02),
          .titleSet = entry.u8(0x06),
          .titleInSet = entry.u8(0x07)};
}
