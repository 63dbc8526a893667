// The part-of-title table of a title set: every title with its chapters, each chapter
// a program chain number and a program number.
//
// The table holds its title count at 0x00, the offset of its last byte at 0x04, and a
// 32-bit offset for each title from 0x08; a title's 4-byte chapter entries run from its
// offset to the next title's, the last title's to the end of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "io/byte_view.hpp"
#include "io/entry_list.hpp"
#include "report/ifo_main.hpp"
#include "io/output.hpp"

inline constexpr std::size_t PTT_CHAPTER_ENTRY_SIZE = 4;

struct ptt_chapter_t {
  std::uint16_t pgc_number = 0;
  std::uint16_t pg_number = 0;
};

// A title's chapter entries stay in the table, 4 bytes each: the offsets of hostile
// tables can give every title nearly the whole table, and copies would then cost the
// square of the table's size.
struct ptt_title_t {
  std::uint32_t num_chapters = 0;
  ByteView chapters;  // num_chapters entries, all wholly inside the table
};

// One chapter entry's two words.
ptt_chapter_t ifoPttChapterEntry(ByteView entry);

// Chapter j of a title, counted from 0.
ptt_chapter_t ifoPttChapter(const ptt_title_t& title, std::uint32_t j);

struct ptt_t {
  std::uint32_t num_titles = 0;  // titles.size()
  std::vector<ptt_title_t> titles;
};

// The title offsets, named "title offsets" in the warning of a cut.
EntryList ifoPttTitleOffsets(ByteView table);

// Where a title's chapter entries lie.
struct PttTitleExtent {
  std::uint32_t start = 0;  // its offset
  std::uint64_t end = 0;    // the next title's offset, or one past the end address

  // Its entries as the table's unsigned 32-bit arithmetic counts them, a remainder lost:
  // a title that ends before it begins claims nearly the whole 32-bit range.
  std::uint32_t listed() const { return static_cast<std::uint32_t>(end - start) >> 2; }
  // Its entries when it ends after it begins, without the wrap; none otherwise.
  std::uint64_t ascending() const {
    return end > start ? (end - start) / PTT_CHAPTER_ENTRY_SIZE : 0;
  }
};

// Where title k (from 1) lies; nothing when its offset, or the next title's offset that
// ends it, lies outside the table.
std::optional<PttTitleExtent> ifoPttTitleExtent(ByteView table, std::size_t k);

// `count` chapter entries of a title from its offset, named `name` in the warning of a
// cut ("chapters of title 2").
EntryList ifoPttChapterList(ByteView table, const PttTitleExtent& title, std::string_view name,
                            std::size_t count);

// How a reading of the whole table takes a title that comes out without chapters.
enum class PttTitleRule : std::uint8_t {
  KEEP,          // it stays, without chapters: one bad title loses only itself
  GIVE_UP_WHOLE  // the whole table is given up, and no later title is read
};

// Every title whose extent is known, in order, its chapters cut to the entries that lie
// wholly inside the table, with one warning per cut. Nothing when there is no title, or
// under GIVE_UP_WHOLE when a title has no chapters. Throws std::bad_alloc.
std::optional<ptt_t> ifoDecodePTT(Output& out, ByteView table, PttTitleRule rule);

// The table of slot SLOT_TITLE_INDEX, by `rule` (the report gives up the whole table);
// the result reads the table in place. Nothing when there is no handle, no table, no
// memory, no title, or under GIVE_UP_WHOLE a title without chapters.
std::optional<ptt_t> ifoReadPTT(Output& out, const ifo_t* ifo,
                                PttTitleRule rule = PttTitleRule::GIVE_UP_WHOLE);
