// The part-of-title table of a title set: every title with its chapters, each chapter
// a program chain number and a program number.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ifo_main.hpp"
#include "misc.hpp"

struct ptt_chapter_t {
  std::uint16_t pgc_number = 0;
  std::uint16_t pg_number = 0;
};

struct ptt_title_t {
  std::uint32_t num_chapters = 0;  // chapters.size()
  std::vector<ptt_chapter_t> chapters;
};

struct ptt_t {
  std::uint32_t num_titles = 0;  // titles.size()
  std::vector<ptt_title_t> titles;
};

// Decodes the table of slot SLOT_TITLE_INDEX. Nothing when there is no handle, no
// table, no memory, no title, or a title without chapters.
std::optional<ptt_t> ifoReadPTT(Output& out, const ifo_t* ifo);

// The PART OF TITLE section; nothing when ptt is empty.
void ifoPrintPTT(Output& out, const std::optional<ptt_t>& ptt);
