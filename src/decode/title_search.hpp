// The video manager's title search table: a 16-bit count, the offset of its last byte
// at 0x04, and a 12-byte entry for each title of the disc from 0x08.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/byte_view.hpp"
#include "io/entry_list.hpp"

// The entries, named `entries` in the warning of a cut.
EntryList ifoTitleSearchEntries(ByteView table, std::string_view entries = "entries");

// The offset of the table's last byte.
std::uint32_t ifoTitleSearchEnd(ByteView table);

// One title of the disc, as its entry describes it.
struct TitleSearchEntry {
  std::uint8_t type = 0;    // byte 0x00: bits 1-0 prohibit user operations 1 and 0
  unsigned angles = 0;      // byte 0x01
  unsigned chapters = 0;    // 0x02, 16 bits
  unsigned titleSet = 0;    // 0x06
  unsigned titleInSet = 0;  // 0x07
};
TitleSearchEntry ifoTitleSearchEntry(ByteView entry);
