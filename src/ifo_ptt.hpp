// The part-of-title table of a title set: every title with its chapters, each chapter
// a program chain number and a program number.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "byte_view.hpp"
#include "ifo_main.hpp"
#include "output.hpp"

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

// Chapter j of a title, counted from 0.
ptt_chapter_t ifoPttChapter(const ptt_title_t& title, std::uint32_t j);

struct ptt_t {
  std::uint32_t num_titles = 0;  // titles.size()
  std::vector<ptt_title_t> titles;
};

// Decodes the table of slot SLOT_TITLE_INDEX; the result reads the table in place. Nothing when
// there is no handle, no table, no memory, no title, or a title without chapters.
std::optional<ptt_t> ifoReadPTT(Output& out, const ifo_t* ifo);

// The PART OF TITLE section; nothing when ptt is empty.
void ifoPrintPTT(Output& out, const std::optional<ptt_t>& ptt);
