#include "decode/part_of_title.hpp"

#include <new>
#include <string>
#include <utility>

namespace {

constexpr std::size_t TITLE_OFFSETS_AT = 0x08;
constexpr std::size_t OFFSET_WORD_SIZE = 4;
constexpr std::size_t END_ADDRESS_AT = 0x04;

std::uint64_t tableEnd(ByteView table) {
  // At full width: 16 bits would lose tables of 64 KiB and more.
  return std::uint64_t{table.be32(END_ADDRESS_AT)} + 1;
}

// One title's chapters, cut to the entries that lie wholly inside the table. The list
// is named only for the warning of a cut, and only when the warning is kept: a table of
// 65,535 titles read for its chapter counts names none of them.
ptt_title_t decodeTitle(Output& out, ByteView table, std::size_t titleNumber,
                        const PttTitleExtent& extent) {
  std::size_t inside = ifoPttChapterList(table, extent, {}, extent.listed()).whole();
  if (inside < extent.listed() && !out.discarding()) {
    const std::string chapters = format<"chapters of title %d">(titleNumber);
    inside = wholeEntries(out, ifoPttChapterList(table, extent, chapters, extent.listed()));
  }
  return ptt_title_t{.num_chapters = static_cast<std::uint32_t>(inside),
                     .chapters = table.sub(extent.start)};
}

}  // namespace

ptt_chapter_t ifoPttChapterEntry(ByteView entry) {
  return {entry.be16(0), entry.be16(2)};
}

ptt_chapter_t ifoPttChapter(const ptt_title_t& title, std::uint32_t j) {
  return ifoPttChapterEntry(title.chapters.sub(PTT_CHAPTER_ENTRY_SIZE * j));
}

EntryList ifoPttTitleOffsets(ByteView table) {
  return {"part-of-title table", "title offsets",  table,
          TITLE_OFFSETS_AT,      OFFSET_WORD_SIZE, table.be16(0x00)};
}

std::optional<PttTitleExtent> ifoPttTitleExtent(ByteView table, std::size_t k) {
  const EntryList offsets = ifoPttTitleOffsets(table);
  const std::size_t whole = offsets.whole();
  if (k == 0 || k > whole) {
    return std::nullopt;
  }
  PttTitleExtent extent{.start = offsets.entry(k - 1).be32(0)};
  if (k < offsets.count) {
    if (k >= whole) {
      return std::nullopt;  // the next title's offset is cut
    }
    extent.end = offsets.entry(k).be32(0);
  } else {
    extent.end = tableEnd(table);
  }
  return extent;
}

EntryList ifoPttChapterList(ByteView table, const PttTitleExtent& title, std::string_view name,
                            std::size_t count) {
  return {"part-of-title table", name, table, title.start, PTT_CHAPTER_ENTRY_SIZE, count};
}

std::optional<ptt_t> ifoDecodePTT(Output& out, ByteView table, PttTitleRule rule) {
  const EntryList offsets = ifoPttTitleOffsets(table);
  ptt_t ptt;
  ptt.titles.reserve(offsets.whole());
  const auto addTitle = [&](const PttTitleExtent& extent) {
    ptt_title_t title = decodeTitle(out, table, ptt.titles.size() + 1, extent);
    if (title.num_chapters == 0 && rule == PttTitleRule::GIVE_UP_WHOLE) {
      return false;
    }
    ptt.titles.push_back(std::move(title));
    return true;
  };

  // A title ends where the next begins, so each offset after the first completes the
  // title before it; the last title ends with the table.
  bool givenUp = false;
  std::uint32_t start = 0;
  const std::size_t read = forEachEntry(out, offsets, [&](ByteView word, std::size_t k) {
    const std::uint32_t next = word.be32(0);
    if (k > 0 && !addTitle({.start = start, .end = next})) {
      givenUp = true;
      return false;
    }
    start = next;
    return true;
  });
  if (givenUp) {
    return std::nullopt;
  }
  if (read > 0 && read == offsets.count && !addTitle({.start = start, .end = tableEnd(table)})) {
    return std::nullopt;
  }
  ptt.num_titles = static_cast<std::uint32_t>(ptt.titles.size());
  if (ptt.num_titles == 0) {
    return std::nullopt;
  }
  return ptt;
}

std::optional<ptt_t> ifoReadPTT(Output& out, const ifo_t* ifo, PttTitleRule rule) {
  if (ifo == nullptr) {
    out.located<"%s/%d:no ifo structure present\n">(SourceLocation::current());
    return std::nullopt;
  }
  const std::optional<ByteView> table = ifoSlot(*ifo, SLOT_TITLE_INDEX);
  if (!table) {
    return std::nullopt;
  }
  try {
    return ifoDecodePTT(out, *table, rule);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // no memory: the section is left out, without a message
  }
}
