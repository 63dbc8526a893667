/*
 * Loads an information file into a handle and gives access to what the handle holds. ifoInit
 * allocates a zeroed header sector, fills it from the file, tells the kind from the identifier and
 * lets the kind's pointer list say which header words lead to tables. That order is needed: the
 * kind is read through the header's slot, and the tables are chosen by the kind. Readers then go
 * through ifoSlot, whose views last only as long as the handle keeps its buffers.
 */
#include "report/ifo_main.hpp"

#include <algorithm>
#include <new>
#include <string_view>

namespace {

// Gives 0 for a match and -1 otherwise, as ifoIsVTS and ifoIsVMG pass it on. A header shorter than
// the identifier, such as the view of an empty slot, fails the size test before a byte is
// compared.
int hasIdentifier(const ifo_t& ifo, std::string_view identifier) {
  const auto header = ifoHeader(ifo).bytes();
  const bool equal = header.size() >= identifier.size() &&
                     std::equal(identifier.begin(), identifier.end(), header.begin());
  return equal ? 0 : -1;
}

void loadTables(ReadContext& ctx, ifo_t& ifo) {
  const std::span<const TablePointer> tables = ifoTablePointers(ifo.kind);
  const ByteView header = ifoHeader(ifo);
  // Room for the eight tables of a title set; a video manager uses the first five places, a file
  // of neither kind none.
  std::array<TableRequest, TITLE_SET_TABLES.size()> requests{};
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const TablePointer& table = tables[i];
    const bool wanted = (ctx.settings.tableSlots & ifoSlotBit(table.slot)) != 0;
    // An unwanted table keeps its place with sector 0, so that loaded[i] still answers tables[i].
    requests[i] = {.sector = wanted ? header.be32(table.headerOffset) : 0,
                   .name = table.name,
                   .endAddressAt = ifoEndAddressAt(table.slot)};
  }
  std::array<TableBytes, TITLE_SET_TABLES.size()> loaded{};
  ifoReadTables(ctx, std::span(requests).first(tables.size()),
                std::span(loaded).first(tables.size()), ifo.slots.storage());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    ifo.slots.view(tables[i].slot, loaded[i]);
  }
}

}  // namespace

void SlotBuffers::put(Slot slot, std::span<const std::uint8_t> bytes) {
  // The allocation comes first, so a std::bad_alloc leaves the slot as it was.
  const std::span<std::uint8_t> copy = storage_.allocate(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  view(slot, copy);
}

void SlotBuffers::clear() {
  // The views point into storage_, so they are emptied before its bytes go.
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
  ctx.held.push_back({0, static_cast<std::uint64_t>(got)});
  ifo->slots.view(SLOT_HEADER, header);

  ifo->kind = ifoIsVTS(*ifo) == 0   ? FileKind::TitleSet
              : ifoIsVMG(*ifo) == 0 ? FileKind::VideoManager
                                    : FileKind::Neither;
  loadTables(ctx, *ifo);
  ifo->fileBytesHeld = ifoBytesHeld(ctx);
  return ifo;
}

// Takes the handle over, which leaves the caller's pointer null. A null handle is accepted, and
// the result is 0 either way.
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
