#include "ifo_main.hpp"

#include <algorithm>
#include <new>
#include <string_view>

namespace {

struct TablePointer {
  int slot;
  std::size_t headerOffset;  // where the header holds the table's sector number
};

// Loaded in this order.
constexpr std::array<TablePointer, 8> kTitleSetTables{{
    {SLOT_TITLE_INDEX, 0xC8},
    {SLOT_TITLE_PGCIT, 0xCC},
    {SLOT_MENU_PGCIT, 0xD0},
    {SLOT_TIME_MAP, 0xD4},
    {SLOT_MENU_CELL_ADDR, 0xD8},
    {SLOT_MENU_VOBU_MAP, 0xDC},
    {SLOT_TITLE_CELL_ADDR, 0xE0},
    {SLOT_TITLE_VOBU_MAP, 0xE4},
}};

constexpr std::array<TablePointer, 5> kVideoManagerTables{{
    {SLOT_TITLE_INDEX, 0xC4},
    {SLOT_MENU_PGCIT, 0xC8},
    {SLOT_TIME_MAP, 0xD0},
    {SLOT_TITLE_CELL_ADDR, 0xE0},
    {SLOT_TITLE_VOBU_MAP, 0xE4},
}};

int hasIdentifier(const ifo_t& ifo, std::string_view identifier) {
  const auto header = ifoHeader(ifo).bytes();
  const bool equal = header.size() >= identifier.size() &&
                     std::equal(identifier.begin(), identifier.end(), header.begin());
  return equal ? 0 : -1;
}

template <std::size_t N>
void loadTables(Output& out, ifo_t& ifo, const std::array<TablePointer, N>& tables) {
  const ByteView header = ifoHeader(ifo);
  for (const TablePointer& table : tables) {
    ifoReadTable(out, ifo, header.be32(table.headerOffset), table.slot);
  }
}

}  // namespace

std::optional<ByteView> ifoSlot(const ifo_t& ifo, int slot) {
  const auto& buffer = ifo.slots.at(static_cast<std::size_t>(slot));
  if (!buffer) {
    return std::nullopt;
  }
  return ByteView(*buffer);
}

ByteView ifoHeader(const ifo_t& ifo) {
  return ifoSlot(ifo, SLOT_HEADER).value_or(ByteView());
}

std::unique_ptr<ifo_t> ifoInit(Output& out, int fd, std::uint64_t pos) {
  std::unique_ptr<ifo_t> ifo;
  try {
    ifo = std::make_unique<ifo_t>();
  } catch (const std::bad_alloc&) {
    out.located<"memory squeeze (ifo)\n">(SourceLocation::current());
    return nullptr;
  }
  try {
    ifo->slots[SLOT_HEADER].emplace(SECTOR_SIZE);  // zero-filled
  } catch (const std::bad_alloc&) {
    out.located<"memory squeeze (data)\n">(SourceLocation::current());
    return nullptr;
  }
  ifo->pos = pos;
  ifo->fd = fd;

  // A short or empty header read is accepted; the rest of the sector stays zero.
  if (ifoReadLB(out, fd, pos, *ifo->slots[SLOT_HEADER]) < 0) {
    out.located<"something went wrong when reading file.\n">(SourceLocation::current());
    return nullptr;
  }

  if (ifoIsVTS(*ifo) == 0) {
    loadTables(out, *ifo, kTitleSetTables);
  } else if (ifoIsVMG(*ifo) == 0) {
    loadTables(out, *ifo, kVideoManagerTables);
  }
  return ifo;
}

int ifoFree(std::unique_ptr<ifo_t> ifo) {
  if (ifo) {
    for (auto& slot : ifo->slots) {
      slot.reset();
    }
  }
  return 0;
}

int ifoIsVTS(const ifo_t& ifo) {
  return hasIdentifier(ifo, "DVDVIDEO-VTS");
}

int ifoIsVMG(const ifo_t& ifo) {
  return hasIdentifier(ifo, "DVDVIDEO-VMG");
}
