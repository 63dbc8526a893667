// The IFO handle: the header sector and every table it points to, each loaded whole
// into a slot. The program chain table reports live here too.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "misc.hpp"

inline constexpr int SLOT_HEADER = 0;
inline constexpr int SLOT_TITLE_INDEX = 1;
inline constexpr int SLOT_TITLE_PGCIT = 2;
inline constexpr int SLOT_MENU_PGCIT = 3;
inline constexpr int SLOT_TIME_MAP = 4;
inline constexpr int SLOT_MENU_CELL_ADDR = 5;
inline constexpr int SLOT_MENU_VOBU_MAP = 6;
inline constexpr int SLOT_TITLE_CELL_ADDR = 7;
inline constexpr int SLOT_TITLE_VOBU_MAP = 8;
inline constexpr int SLOT_COUNT = 9;

struct ifo_t {
  // An absent or unloaded table leaves its slot empty. The header slot is always the
  // 2048-byte sector; a table buffer is at least a sector.
  std::array<std::optional<std::vector<std::uint8_t>>, SLOT_COUNT> slots;
  int fd = -1;            // not owned: the handle never closes it
  std::uint64_t pos = 0;  // byte position of the IFO within the file
};

// The bounded view of a slot's buffer, or nothing when the slot is empty.
std::optional<ByteView> ifoSlot(const ifo_t& ifo, int slot);

// The header sector; always loaded in a handle that ifoInit returned.
ByteView ifoHeader(const ifo_t& ifo);

std::unique_ptr<ifo_t> ifoInit(Output& out, int fd, std::uint64_t pos);
int ifoFree(std::unique_ptr<ifo_t> ifo);
int ifoIsVTS(const ifo_t& ifo);
int ifoIsVMG(const ifo_t& ifo);

// The program chain tables. A search table (the title program chain table, the menu
// program chain unit table, a language unit) is a 16-bit count and 8-byte search
// entries from 0x08; each entry holds at 0x04 the offset of the record it locates,
// counted from the search table's first byte. Views run to the end of the slot's buffer.

// Stores the record that entry `index` locates, from its first byte to the end of the
// buffer, and returns 0. Returns -1 for an index outside the count or an entry that
// does not lie inside (callers check their list first), and -1 with one warning when
// the located offset is not below the end of the buffer.
int ifoGetPGC(Output& out, ByteView table, int index, ByteView& found);

void ifoPrintPGCI(Output& out, const ifo_t& ifo);
void ifoPrintMenuPGCI(Output& out, const ifo_t& ifo);
// One language unit; left out whole, with one warning, when its header does not fit.
void ifoPrintLanguageUnit(Output& out, ByteView lu);
