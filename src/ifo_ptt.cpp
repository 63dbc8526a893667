#include "ifo_ptt.hpp"

#include <new>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t kTitleOffsetsAt = 0x08;
constexpr std::size_t kOffsetWordSize = 4;
constexpr std::size_t kChapterEntrySize = 4;

// One title's chapters, cut to the entries that lie wholly inside the table.
ptt_title_t decodeTitle(Output& out, ByteView table, std::uint32_t titleNumber, std::uint32_t start,
                        std::uint32_t end) {
  // Unsigned 32-bit, as the table's own arithmetic; a remainder is lost in the shift.
  const std::uint32_t listed = (end - start) >> 2;
  const std::size_t inside = table.wholeEntries(start, kChapterEntrySize, listed);
  if (inside < listed) {
    out.warn<
        "part-of-title table: the chapters of title %d from 0x%x run past the end of the "
        "table at 0x%x; %d of %d chapters read">(titleNumber, table.origin() + start,
                                                 table.origin() + table.size(), inside, listed);
  }
  return ptt_title_t{.num_chapters = static_cast<std::uint32_t>(inside),
                     .chapters = table.sub(start)};
}

std::optional<ptt_t> decodePTT(Output& out, ByteView table) {
  const std::uint32_t declared = table.be16(0x00);
  const std::uint32_t endAddress = table.be32(0x04);
  ptt_t ptt;
  for (std::uint32_t k = 0; k < declared; ++k) {
    // A title ends where the next begins; the last one ends with the table.
    const bool last = k + 1 == declared;
    const std::size_t ownWord = kTitleOffsetsAt + kOffsetWordSize * k;
    const std::size_t nextWord = ownWord + kOffsetWordSize;
    const bool ownInside = table.fits(ownWord, kOffsetWordSize);
    const bool nextInside = last || table.fits(nextWord, kOffsetWordSize);
    if (!ownInside || !nextInside) {
      const std::size_t missing = ownInside ? nextWord : ownWord;
      out.warn<
          "part-of-title table: title %d needs the offset word at 0x%x, past the end of the "
          "table at 0x%x; %d of %d titles read">(k + 1, table.origin() + missing,
                                                 table.origin() + table.size(), k, declared);
      break;
    }
    // Offsets at full width: 16 bits would lose tables of 64 KiB and more.
    const std::uint32_t start = table.be32(ownWord);
    const std::uint32_t end = last ? endAddress + 1 : table.be32(nextWord);
    ptt_title_t title = decodeTitle(out, table, k + 1, start, end);
    if (title.num_chapters == 0) {
      return std::nullopt;  // a title without chapters leaves the section out
    }
    ptt.titles.push_back(std::move(title));
  }
  ptt.num_titles = static_cast<std::uint32_t>(ptt.titles.size());
  if (ptt.num_titles == 0) {
    return std::nullopt;
  }
  return ptt;
}

}  // namespace

ptt_chapter_t ifoPttChapter(const ptt_title_t& title, std::uint32_t j) {
  const std::size_t entry = kChapterEntrySize * j;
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
    for (std::uint32_t j = 0; j < title.num_chapters; ++j) {
      const ptt_chapter_t chapter = ifoPttChapter(title, j);
      out.print<"\t\t Chapter: 0x%02x">(j + 1);
      out.print<"\t PGC: 0x%02x">(chapter.pgc_number);
      out.print<"\t PG: 0x%02x\n">(chapter.pg_number);
    }
  }
}
