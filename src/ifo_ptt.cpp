#include "ifo_ptt.hpp"

#include <new>
#include <string>
#include <utility>

#include "entry_list.hpp"

namespace {

constexpr std::size_t TITLE_OFFSETS_AT = 0x08;
constexpr std::size_t OFFSET_WORD_SIZE = 4;
constexpr std::size_t CHAPTER_ENTRY_SIZE = 4;

// One title's chapters, cut to the entries that lie wholly inside the table.
ptt_title_t decodeTitle(Output& out, ByteView table, std::uint32_t titleNumber, std::uint32_t start,
                        std::uint32_t end) {
  // Unsigned 32-bit, as the table's own arithmetic; a remainder is lost in the shift.
  const std::uint32_t listed = (end - start) >> 2;
  const std::string chapters = format<"chapters of title %d">(titleNumber);
  const std::size_t inside = wholeEntries(
      out, EntryList("part-of-title table", chapters, table, start, CHAPTER_ENTRY_SIZE, listed));
  return ptt_title_t{.num_chapters = static_cast<std::uint32_t>(inside),
                     .chapters = table.sub(start)};
}

std::optional<ptt_t> decodePTT(Output& out, ByteView table) {
  const EntryList offsets("part-of-title table", "title offsets", table, TITLE_OFFSETS_AT,
                          OFFSET_WORD_SIZE, table.be16(0x00));
  ptt_t ptt;
  // A title that comes out without chapters leaves the section out.
  const auto addTitle = [&](std::uint32_t start, std::uint32_t end) {
    ptt_title_t title =
        decodeTitle(out, table, static_cast<std::uint32_t>(ptt.titles.size() + 1), start, end);
    if (title.num_chapters == 0) {
      return false;
    }
    ptt.titles.push_back(std::move(title));
    return true;
  };

  // A title ends where the next begins, so each offset after the first completes the
  // title before it; the last title ends with the table. Offsets at full width: 16 bits
  // would lose tables of 64 KiB and more.
  bool withoutChapters = false;
  std::uint32_t start = 0;
  const std::size_t read = forEachEntry(out, offsets, [&](ByteView word, std::size_t k) {
    const std::uint32_t next = word.be32(0);
    if (k > 0 && !addTitle(start, next)) {
      withoutChapters = true;
      return false;
    }
    start = next;
    return true;
  });
  if (withoutChapters) {
    return std::nullopt;
  }
  if (read > 0 && read == offsets.count && !addTitle(start, table.be32(0x04) + 1)) {
    return std::nullopt;
  }
  ptt.num_titles = static_cast<std::uint32_t>(ptt.titles.size());
  if (ptt.num_titles == 0) {
    return std::nullopt;
  }
  return ptt;
}

}  // namespace

ptt_chapter_t ifoPttChapter(const ptt_title_t& title, std::uint32_t j) {
  const std::size_t entry = CHAPTER_ENTRY_SIZE * j;
  return {title.chapters.be16(entry), title.chapters.be16(entry + 2)};
}

std::optional<ptt_t> ifoReadPTT(Output& out, const ifo_t* ifo) {
  if (ifo == nullptr) {
    out.located<"%s/%d:no ifo structure present\n">(SourceLocation::current());
    return std::nullopt;
  }
  const std::optional<ByteView> table = ifoSlot(*ifo, SLOT_TITLE_INDEX);
  if (!table) {
    return std::nullopt;
  }
  try {
    return decodePTT(out, *table);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // no memory: the section is left out, without a message
  }
}

void ifoPrintPTT(Output& out, const std::optional<ptt_t>& ptt) {
  if (!ptt) {
    return;
  }
  out.print<"\nPART OF TITLE\n">();
  out.print<"---\n">();
  out.print<"number of titles: %d\n">(ptt->num_titles);
  std::uint32_t titleNumber = 0;
  for (const ptt_title_t& title : ptt->titles) {
    ++titleNumber;
    out.print<"\n\tTitle: 0x%x\tnumber of chapters: %d\n">(titleNumber, title.num_chapters);
    const EntryList chapters("part-of-title table", "chapters", title.chapters, 0,
                             CHAPTER_ENTRY_SIZE, title.num_chapters);
    forEachEntry(out, chapters, [&](ByteView, std::size_t j) {
      const auto number = static_cast<std::uint32_t>(j);
      const ptt_chapter_t chapter = ifoPttChapter(title, number);
      out.print<"\t\t Chapter: 0x%02x">(number + 1);
      out.print<"\t PGC: 0x%02x">(chapter.pgc_number);
      out.print<"\t PG: 0x%02x\n">(chapter.pg_number);
    });
  }
}
