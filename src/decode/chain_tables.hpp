// The program chain tables: the title program chain table, the menu program chain unit
// table and its language units. Each is a search table: a 16-bit count and 8-byte search
// entries from 0x08, each entry holding at 0x04 the offset of the record it locates,
// counted from the search table's first byte. Views run to the end of the slot's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/byte_view.hpp"
#include "io/entry_list.hpp"
#include "io/output.hpp"

// Where the search entries begin: a language unit's header is this long.
inline constexpr std::size_t SEARCH_ENTRIES_AT = 0x08;
inline constexpr std::size_t SEARCH_ENTRY_SIZE = 8;

// The search entries of such a table, named `name` in the warning of a cut.
EntryList ifoSearchEntries(std::string_view name, ByteView table);

// The record that `entry` (entry `index` of `table`) locates, from its first byte to the
// end of the table; nothing, with one warning, when the located offset is not below the
// end of the table.
std::optional<ByteView> ifoLocatedRecord(Output& out, ByteView table, ByteView entry,
                                         std::size_t index);

// Stores the record that entry `index` locates, from its first byte to the end of the
// buffer, and returns 0. Returns -1 for an index outside the count or an entry that
// does not lie inside (callers check their list first), and -1 with one warning when
// the located offset is not below the end of the buffer.
int ifoGetPGC(Output& out, ByteView table, int index, ByteView& found);

// Whether a language unit's 8-byte header lies inside its view; one warning when not.
bool ifoLanguageUnitFits(Output& out, ByteView lu);

// A language unit's search entry of a menu chain: byte 0 holds the entry flag (bit 7)
// and the menu type (bits 3-0). The type this chain is the entry of; nothing for a chain
// that is no menu's entry.
std::optional<unsigned> ifoEntryMenuType(ByteView entry);

// The menu language of a menu program chain unit table's search entry: its first two
// bytes, as ifoLanguageCode spells them.
std::string ifoUnitLanguage(ByteView entry);
