/*
 * Prints the chapters of each title with the program chain and program they start at, or nothing
 * without a table.
 */
#include "report/ifo_ptt.hpp"

#include "io/entry_list.hpp"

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
                             PTT_CHAPTER_ENTRY_SIZE, title.num_chapters);
    // The index j counts from 0, as ifoPttChapter takes it, while the report counts chapters from
    // 1: index 9 prints as 0x0a.
    forEachEntry(out, chapters, [&](ByteView, std::size_t j) {
      const auto number = static_cast<std::uint32_t>(j);
      const ptt_chapter_t chapter = ifoPttChapter(title, number);
      out.print<"\t\t Chapter: 0x%02x">(number + 1);
      out.print<"\t PGC: 0x%02x">(chapter.pgc_number);
      out.print<"\t PG: 0x%02x\n">(chapter.pg_number);
    });
  }
}
