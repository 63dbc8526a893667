// The IFO handle: the header sector and every table it points to, each loaded whole
// into a slot. What reads the tables is in the modules named for them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "io/byte_view.hpp"
#include "io/misc.hpp"
#include "io/output.hpp"

// The handle's buffers, by what they hold. A slot is named, never counted: a number
// where a slot is wanted does not compile.
enum class Slot : std::uint8_t {
  SLOT_HEADER,
  SLOT_TITLE_INDEX,
  SLOT_TITLE_PGCIT,
  SLOT_MENU_PGCIT,
  SLOT_TIME_MAP,
  SLOT_MENU_CELL_ADDR,
  SLOT_MENU_VOBU_MAP,
  SLOT_TITLE_CELL_ADDR,
  SLOT_TITLE_VOBU_MAP,
};
using enum Slot;

inline constexpr std::size_t SLOT_COUNT = 9;

// The slot's bit in a set of slots (LoadSettings::tableSlots).
constexpr std::uint16_t ifoSlotBit(Slot slot) {
  return static_cast<std::uint16_t>(1U << static_cast<unsigned>(slot));
}

// The slot's number, 0 to 8, as diagnostics name it.
constexpr unsigned ifoSlotNumber(Slot slot) {
  return static_cast<unsigned>(slot);
}

// The slots that hold tables, in their order.
inline constexpr std::array<Slot, SLOT_COUNT - 1> TABLE_SLOTS{
    SLOT_TITLE_INDEX,    SLOT_TITLE_PGCIT,   SLOT_MENU_PGCIT,      SLOT_TIME_MAP,
    SLOT_MENU_CELL_ADDR, SLOT_MENU_VOBU_MAP, SLOT_TITLE_CELL_ADDR, SLOT_TITLE_VOBU_MAP,
};

// The nine slots of a handle, indexed by slot: each empty or a view into the bytes that
// the handle owns, where tables that overlap in the file share their bytes. An absent or
// unloaded table leaves its slot empty. The header slot is always the 2048-byte sector;
// a table is at least a sector.
class SlotBuffers {
 public:
  const TableBytes& operator[](Slot slot) const { return views_[ifoSlotNumber(slot)]; }

  // Fills `slot` with a copy of `bytes` of its own (how tests build a handle). Throws
  // std::bad_alloc.
  void put(Slot slot, std::span<const std::uint8_t> bytes);

  // The loader's side: the owned bytes, and a slot's view into them.
  LoadedBytes& storage() { return storage_; }
  void view(Slot slot, TableBytes bytes) { views_[ifoSlotNumber(slot)] = bytes; }
  void clear();

 private:
  LoadedBytes storage_;
  std::array<TableBytes, SLOT_COUNT> views_{};
};

// What the header's identifier makes of a file, decided once when it is loaded.
enum class FileKind : std::uint8_t { TitleSet, VideoManager, Neither };

// A header word that points to a table, and the table as diagnostics name it.
struct TablePointer {
  Slot slot;
  std::size_t headerOffset;  // where the header holds the table's sector number
  const char* name;
};

// The tables of each kind, loaded in this order.
inline constexpr std::array<TablePointer, 8> TITLE_SET_TABLES{{
    {SLOT_TITLE_INDEX, 0xC8, "part-of-title table"},
    {SLOT_TITLE_PGCIT, 0xCC, "title program chain table"},
    {SLOT_MENU_PGCIT, 0xD0, "menu program chain unit table"},
    {SLOT_TIME_MAP, 0xD4, "time map table"},
    {SLOT_MENU_CELL_ADDR, 0xD8, "menu cell address table"},
    {SLOT_MENU_VOBU_MAP, 0xDC, "menu VOBU address map"},
    {SLOT_TITLE_CELL_ADDR, 0xE0, "title cell address table"},
    {SLOT_TITLE_VOBU_MAP, 0xE4, "title VOBU address map"},
}};
inline constexpr std::array<TablePointer, 5> VIDEO_MANAGER_TABLES{{
    {SLOT_TITLE_INDEX, 0xC4, "title search table"},
    {SLOT_MENU_PGCIT, 0xC8, "menu program chain unit table"},
    {SLOT_TIME_MAP, 0xD0, "title set attribute table"},
    {SLOT_TITLE_CELL_ADDR, 0xE0, "cell address table"},
    {SLOT_TITLE_VOBU_MAP, 0xE4, "VOBU address map"},
}};

// The tables that a file of `kind` loads; none for a file of neither kind.
std::span<const TablePointer> ifoTablePointers(FileKind kind);

// The header word that loads `slot` in a file of `kind`, or nothing when none does.
std::optional<TablePointer> ifoTablePointer(FileKind kind, Slot slot);

// Where a table holds the offset of its last byte: the two VOBU address maps begin with
// it; every other table holds it after its 16-bit count and a reserved word.
constexpr std::size_t ifoEndAddressAt(Slot slot) {
  return slot == SLOT_MENU_VOBU_MAP || slot == SLOT_TITLE_VOBU_MAP ? 0x00 : 0x04;
}

struct ifo_t {
  SlotBuffers slots;
  int fd = -1;            // not owned: the handle never closes it
  std::uint64_t pos = 0;  // the descriptor position of the file's first byte
  FileKind kind = FileKind::Neither;
  // The bytes of the file that the header and the loaded tables hold, each counted once.
  std::uint64_t fileBytesHeld = 0;
};

// The bounded view of a slot's buffer, or nothing when the slot is empty.
std::optional<ByteView> ifoSlot(const ifo_t& ifo, Slot slot);

// The header sector; always loaded in a handle that ifoInit returned.
ByteView ifoHeader(const ifo_t& ifo);

// Reads the header sector and every table it points to, from the file where `file` says
// it lies. `settings` give the note said after a read error and the memory ceiling.
std::unique_ptr<ifo_t> ifoInit(Output& out, const FileLocation& file,
                               const LoadSettings& settings = {});
int ifoFree(std::unique_ptr<ifo_t> ifo);
int ifoIsVTS(const ifo_t& ifo);
int ifoIsVMG(const ifo_t& ifo);
