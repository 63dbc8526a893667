/*
 * Loads the disc's information files on demand and keeps them under a byte and count limit. A
 * request goes through the cache entry of its file number; a miss loads the file with its messages
 * captured, then makes room by letting older files go. The captured messages are replayed
 * separately, so a cached file can still report on a later call.
 */
#include "model/disc_files.hpp"

#include <string_view>

#include "source/file_names.hpp"

void DiscFiles::say(Output& out, const std::string& lines, bool& said) {
  if (said || out.discarding()) {
    return;
  }
  said = true;
  if (!lines.empty()) {
    out.error<"%s">(std::string_view(lines));
  }
}

// A failed load leaves `loaded` set and `released` clear, so it is not tried again; only a file
// that was let go is reloaded.
std::shared_ptr<const ifo_t> DiscFiles::file(Output& out, unsigned number) {
  Loaded& entry = files_[number];
  if (!entry.loaded || entry.released) {
    std::string report;
    std::string lines;
    std::unique_ptr<ifo_t> ifo;
    {
      Output captured(report, lines);
      ifo = disc_.load ? disc_.load(captured, number) : nullptr;
    }
    entry.ifo = std::move(ifo);
    held_ += entry.ifo ? entry.ifo->fileBytesHeld : 0;
    if (!entry.loaded) {
      entry.lines = std::move(lines);  // a file loaded again says nothing new
    }
    entry.loaded = true;
    entry.released = false;
    keepWithin(number);
  }
  say(out, entry.lines, entry.said);
  return entry.ifo;
}

// Eviction follows load order, not last use: with a limit of 8, loading sets 1 to 9 drops set 1.
// The file just loaded always stays, even if it alone exceeds KEPT_BYTES, because `file` returns
// its entry afterwards.
void DiscFiles::keepWithin(unsigned kept) {
  if (kept != VIDEO_MANAGER && files_[kept].ifo) {
    keptSets_.push_back(kept);
  }
  // The oldest title sets first; the video manager, which every part reads, only when
  // the bytes kept ask for it.
  while ((held_ > KEPT_BYTES || keptSets_.size() > keptTitleSets_) && keptSets_.size() > 1) {
    Loaded& oldest = files_[keptSets_.front()];
    keptSets_.pop_front();
    held_ -= oldest.ifo->fileBytesHeld;
    // Callers still holding the shared pointer keep the data alive; `held_` counts only what the
    // cache holds.
    oldest.ifo.reset();
    oldest.released = true;
  }
  if (held_ > KEPT_BYTES && kept != VIDEO_MANAGER) {
    Loaded& manager = files_[VIDEO_MANAGER];
    if (manager.ifo) {
      held_ -= manager.ifo->fileBytesHeld;
      manager.ifo.reset();
      manager.released = true;
    }
  }
}

std::optional<ByteView> DiscFiles::managerMenuVobuMap(Output& out) {
  if (!managerMap_.loaded) {
    // Set before the attempt, so a failure is not retried.
    managerMap_.loaded = true;
    // The video manager's header holds the map's sector where a title set's does.
    const TablePointer pointer = *ifoTablePointer(FileKind::TitleSet, SLOT_MENU_VOBU_MAP);
    const std::shared_ptr<const ifo_t> manager = file(out, VIDEO_MANAGER);
    const std::uint32_t sector = manager ? ifoHeader(*manager).be32(pointer.headerOffset) : 0;
    if (sector != 0 && disc_.loadTable) {
      std::string report;
      Output captured(report, managerMap_.lines);
      managerMap_.bytes =
          disc_.loadTable(captured, VIDEO_MANAGER,
                          TableRequest{.sector = sector,
                                       .name = pointer.name,
                                       .endAddressAt = ifoEndAddressAt(pointer.slot)});
    }
  }
  say(out, managerMap_.lines, managerMap_.said);
  if (managerMap_.bytes.empty()) {
    return std::nullopt;
  }
  return ByteView(managerMap_.bytes);
}

std::optional<ByteView> DiscFiles::menuVobuMap(Output& out, unsigned number) {
  if (number == VIDEO_MANAGER) {
    return managerMenuVobuMap(out);
  }
  // This pointer ends on return, so the view relies on the cache's own reference.
  const std::shared_ptr<const ifo_t> ifo = file(out, number);
  return ifo ? ifoSlot(*ifo, SLOT_MENU_VOBU_MAP) : std::nullopt;
}
