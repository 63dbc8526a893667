// The title overview: the authored discs against what was authored (tests/authored/
// MANIFEST.md), a decoy disc built field by field, the JSON document and its schema,
// --chapters, and hostile discs.
#include "model/overview.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_cases.hpp"
#include "fixture/discs.hpp"
#include "fixture/json_layout.hpp"
#include "fixture/play_discs.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/title_discs.hpp"
#include "fixture/udf_images.hpp"
#include "print/chapter_file.hpp"
#include "print/overview_json.hpp"
#include "print/overview_print.hpp"
#include "print/title_print.hpp"
#include "io/view_text.hpp"
#include "schema_check.hpp"

namespace {

using fixture::ntscTime;
using fixture::OverviewAudio;
using fixture::OverviewCell;
using fixture::OverviewChain;
using fixture::OverviewTitleSet;
using fixture::palTime;
using fixture::TitleSearchEntry;

struct Built {
  DiscOverview overview;
  std::string err;
};

Built build(const Disc& disc) {
  Built built;
  built.err =
      fixture::capture([&](Output& out) { built.overview = ifoBuildOverview(out, disc); }).err;
  return built;
}

std::string textOf(const DiscOverview& overview) {
  return fixture::capture([&](Output& out) { ifoPrintOverview(out, overview); }).out;
}

// The document as --titles --json prints it.
std::string jsonOf(const DiscOverview& overview) {
  return fixture::capture([&](Output& out) { ifoPrintOverviewJson(out, overview); }).out;
}

std::vector<std::string> reasonTexts(const MainTitle& main) {
  std::vector<std::string> texts;
  for (const MainTitleReason& reason : main.reasons) {
    texts.push_back(reason.text);
  }
  return texts;
}

double seconds(const std::optional<FrameCount>& length) {
  return length ? ifoSeconds(*length) : -1.0;
}

// ---------------------------------------------------------------- authored discs

struct AuthoredAudio {
  std::string language;
  std::string coding;
  unsigned channels;
};

struct AuthoredTitle {
  unsigned titleSet;
  unsigned titleInSet;
  unsigned chapters;
  unsigned cells;
  double seconds;                     // the clips' durations
  std::vector<double> chapterStarts;  // the chapter points dvdauthor printed
  std::string tvSystem;
  std::string aspectRatio;
  std::string resolution;
  std::vector<AuthoredAudio> audio;
  std::vector<std::string> subpictures;
};

struct AuthoredDisc {
  std::string name;
  unsigned titleSets;
  double gop;  // NTSC 15 frames (0.5005 s), PAL 25 frames (1 s)
  std::vector<AuthoredTitle> titles;
};

constexpr double NTSC_GOP = 0.5005;
constexpr double PAL_GOP = 1.0;

std::vector<double> largeTablesChapters() {
  std::vector<double> starts;
  for (int k = 0; k < 99; ++k) {
    starts.push_back(k < 84 ? 3.003 * k : 3.003 * k - 0.5005);
  }
  return starts;
}

std::vector<AuthoredDisc> authoredDiscs() {
  const AuthoredAudio en{"en", "AC3", 2};
  return {
      {"ntsc_4x3",
       1,
       NTSC_GOP,
       {{1, 1, 4, 4, 4.0, {0.0, 1.001, 2.002, 3.003}, "NTSC", "4:3", "720x480", {en}, {}}}},
      {"pal_16x9",
       1,
       PAL_GOP,
       {{1,
         1,
         2,
         2,
         3.0,
         {0.0, 1.0},
         "PAL",
         "16:9",
         "720x576",
         {en, {"de", "AC3", 2}},
         {"en", "fr"}},
        {1, 2, 1, 1, 3.0, {0.0}, "PAL", "16:9", "720x576", {en, {"de", "AC3", 2}}, {"en", "fr"}}}},
      {"two_titlesets",
       2,
       NTSC_GOP,
       {{1, 1, 2, 2, 2.0, {0.0, 1.001}, "NTSC", "4:3", "720x480", {en}, {}},
        {2, 1, 1, 1, 2.0, {0.0}, "NTSC", "16:9", "720x480", {{"ja", "AC3", 2}}, {}},
        {2, 2, 1, 1, 2.0, {0.0}, "NTSC", "16:9", "720x480", {{"ja", "AC3", 2}}, {}}}},
      {"menu_langs",
       1,
       NTSC_GOP,
       {{1, 1, 1, 1, 2.0, {0.0}, "NTSC", "4:3", "720x480", {{"fr", "AC3", 2}}, {}}}},
      {"large_tables",
       1,
       NTSC_GOP,
       {{1,
         1,
         99,
         198,
         300.0,
         largeTablesChapters(),
         "NTSC",
         "4:3",
         "352x240",
         {{"en", "MPEG-1", 1}},
         {}}}},
      // Chapter 1 is still_a (1 s); chapter 2 starts still_b, chapter 3 its cell at 2 s.
      {"still_cells",
       1,
       PAL_GOP,
       {{1, 1, 3, 4, 4.0, {0.0, 1.0, 3.0}, "PAL", "4:3", "720x576", {{"it", "LPCM", 2}}, {}}}},
  };
}

TEST(OverviewAuthored, TitlesAsAuthored) {
  for (const AuthoredDisc& authored : authoredDiscs()) {
    SCOPED_TRACE(authored.name);
    const Built built = build(fixture::authoredDisc(authored.name));
    const DiscOverview& overview = built.overview;
    EXPECT_EQ(built.err, "");
    EXPECT_EQ(overview.titleSets, authored.titleSets);
    ASSERT_EQ(overview.titles.size(), authored.titles.size());
    for (std::size_t i = 0; i < authored.titles.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const AuthoredTitle& want = authored.titles[i];
      const TitleOverview& got = overview.titles[i];
      EXPECT_EQ(got.title, i + 1);
      EXPECT_EQ(got.titleSet, want.titleSet);
      EXPECT_EQ(got.titleInSet, want.titleInSet);
      EXPECT_EQ(got.angles, 1U);
      EXPECT_EQ(got.chapters, want.chapters);
      EXPECT_EQ(got.cells, want.cells);
      EXPECT_NEAR(seconds(got.length), want.seconds, authored.gop);
      ASSERT_TRUE(got.chapterStarts);
      ASSERT_EQ(got.chapterStarts->size(), want.chapterStarts.size());
      for (std::size_t c = 0; c < want.chapterStarts.size(); ++c) {
        EXPECT_NEAR(ifoSeconds((*got.chapterStarts)[c]), want.chapterStarts[c], authored.gop)
            << "chapter " << c + 1;
      }
      ASSERT_TRUE(got.video);
      EXPECT_EQ(got.video->mpeg, 2U);
      EXPECT_EQ(got.video->tvSystem, want.tvSystem);
      EXPECT_EQ(got.video->aspectRatio, want.aspectRatio);
      EXPECT_EQ(got.video->resolution, want.resolution);
      ASSERT_TRUE(got.audio);
      ASSERT_EQ(got.audio->size(), want.audio.size());
      for (std::size_t a = 0; a < want.audio.size(); ++a) {
        EXPECT_EQ((*got.audio)[a].language, want.audio[a].language);
        EXPECT_EQ((*got.audio)[a].coding, want.audio[a].coding);
        EXPECT_EQ((*got.audio)[a].channels, want.audio[a].channels);
        EXPECT_EQ((*got.audio)[a].sampleRateHz, 48000U);
      }
      ASSERT_TRUE(got.subpictures);
      ASSERT_EQ(got.subpictures->size(), want.subpictures.size());
      for (std::size_t s = 0; s < want.subpictures.size(); ++s) {
        EXPECT_EQ((*got.subpictures)[s].language, want.subpictures[s]);
      }
      EXPECT_EQ(got.flags, std::vector<std::string>{});
    }
    EXPECT_EQ(overview.mainTitle.title, 1U);
  }
}

// The NTSC time fields count 30 labels a second of 1001/30000 s each: the 4 s clip of
// ntsc_4x3 lasts a little longer than 4 s, never 0.1 % less.
TEST(OverviewAuthored, NtscLengthsAreNotShort) {
  const DiscOverview overview = build(fixture::authoredDisc("ntsc_4x3")).overview;
  ASSERT_TRUE(overview.titles.at(0).length);
  EXPECT_EQ(overview.titles[0].length->rate, FrameRate::NTSC_30);
  EXPECT_GE(seconds(overview.titles[0].length), 4.0);
}

TEST(OverviewChapters, MuxerFormatExactly) {
  const DiscOverview overview = build(fixture::authoredDisc("pal_16x9")).overview;
  const fixture::Run run = fixture::capture([&](Output& out) {
    EXPECT_EQ(ifoPrintChapterFile(out, overview, 1, ChapterFormat::OGM), ViewOutcome::PRINTED);
  });
  // dvdauthor's chapter points of title 1: 0.000 and 1.000 s.
  EXPECT_EQ(run.out,
            "CHAPTER01=00:00:00.000\n"
            "CHAPTER01NAME=Chapter 01\n"
            "CHAPTER02=00:00:01.000\n"
            "CHAPTER02NAME=Chapter 02\n");
  EXPECT_EQ(run.err, "");
}

TEST(OverviewChapters, NtscChapterPointsToTheMillisecond) {
  const DiscOverview overview = build(fixture::authoredDisc("ntsc_4x3")).overview;
  const fixture::Run run = fixture::capture([&](Output& out) {
    EXPECT_EQ(ifoPrintChapterFile(out, overview, 1, ChapterFormat::OGM), ViewOutcome::PRINTED);
  });
  // Chapter points at 0.000, 1.001, 2.002 and 3.003 s (dvdauthor's GOP-snapped ones).
  EXPECT_EQ(run.out,
            "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Chapter 01\n"
            "CHAPTER02=00:00:01.001\nCHAPTER02NAME=Chapter 02\n"
            "CHAPTER03=00:00:02.002\nCHAPTER03NAME=Chapter 03\n"
            "CHAPTER04=00:00:03.003\nCHAPTER04NAME=Chapter 04\n");
}

TEST(OverviewChapters, AbsentTitleIsAnError) {
  const DiscOverview overview = build(fixture::authoredDisc("pal_16x9")).overview;
  for (const unsigned number : {0U, 3U}) {
    const fixture::Run run = fixture::capture([&](Output& out) {
      EXPECT_EQ(ifoPrintChapterFile(out, overview, number, ChapterFormat::OGM),
                ViewOutcome::FAILED);
    });
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ifo-report: pal_16x9: no title " + std::to_string(number) +
                           " (the disc has 1 to 2)\n");
  }
  const DiscOverview empty =
      build(fixture::discOf({{VIDEO_MANAGER, fixture::videoManagerImage(0, {})}})).overview;
  const fixture::Run run = fixture::capture([&](Output& out) {
    EXPECT_EQ(ifoPrintChapterFile(out, empty, 1, ChapterFormat::OGM), ViewOutcome::FAILED);
  });
  EXPECT_EQ(run.err, "ifo-report: DISC: no title 1 (the disc has no titles)\n");
}

// ---------------------------------------------------------------- the decoy disc

// Sectors of the film's two halves, and of the decoys' pieces.
OverviewCell palCell(unsigned minutes, std::uint32_t first, std::uint32_t last) {
  return {palTime(minutes / 60, minutes % 60, 0), first, last};
}

OverviewTitleSet decoyTitleSet() {
  OverviewTitleSet set;
  set.audio = {{0x04, 0x05, {'e', 'n'}},   // AC3, 48 kHz, 6 channels
               {0xC4, 0x05, {'d', 'e'}}};  // DTS, 48 kHz, 6 channels
  set.subpictureLanguages = {{'e', 'n'}, {'f', 'r'}};
  set.chains = {
      // 1: a short title, straight.
      {palTime(0, 10, 0), {palCell(5, 1000, 1999), palCell(5, 2000, 2999)}, {1, 2}},
      // 2: the longest, its pieces out of disc order.
      {palTime(1, 40, 0),
       {palCell(40, 30000, 39999), palCell(30, 10000, 19999), palCell(30, 20000, 29999)}},
      // 3: the film, straight.
      {palTime(1, 20, 0), {palCell(40, 10000, 19999), palCell(40, 20000, 29999)}, {1, 2}},
      // 4: the film's cells again, in a chain of its own.
      {palTime(1, 20, 0), {palCell(40, 10000, 19999), palCell(40, 20000, 29999)}},
      // 5: cells of no length.
      {0, {{0, 40000, 40000}, {0, 40001, 40001}}},
      // 6: a piece played twice.
      {palTime(1, 35, 0),
       {palCell(40, 10000, 19999), palCell(15, 30000, 34999), palCell(40, 10000, 19999)}},
      // 7: a chain whose time says 30 minutes, its one cell 20.
      {palTime(0, 30, 0), {palCell(20, 50000, 59999)}},
  };
  set.titles = {{{{1, 1}, {1, 2}}}, {{{2, 1}}}, {{{3, 1}, {3, 2}}}, {{{4, 1}}},
                {{{5, 1}}},         {{{6, 1}}}, {{{7, 1}}}};
  return set;
}

Disc decoyDisc() {
  const auto entry = [](std::uint8_t titleSet, std::uint8_t titleInSet, std::uint16_t chapters) {
    return TitleSearchEntry{
        .angles = 1, .chapters = chapters, .titleSet = titleSet, .titleInSet = titleInSet};
  };
  const std::vector<TitleSearchEntry> titles = {
      entry(1, 1, 2), entry(1, 2, 1), entry(1, 3, 2),
      entry(1, 4, 1), entry(2, 1, 1),  // title set 2 is not on the disc
      entry(1, 5, 1), entry(1, 6, 1), entry(1, 7, 1)};
  return fixture::discOf({{VIDEO_MANAGER, fixture::videoManagerImage(2, titles)},
                          {1, fixture::titleSetImage(decoyTitleSet())}},
                         std::nullopt, "DECOY");
}

TEST(OverviewDecoy, FlagsAndTheMainTitle) {
  const Built built = build(decoyDisc());
  EXPECT_EQ(built.err, "");
  const DiscOverview& overview = built.overview;
  ASSERT_EQ(overview.titles.size(), 8U);
  using Flags = std::vector<std::string>;
  // Title 2 replays title 3's cells at 30 minutes each where title 3 gives them 40, and adds
  // one of its own: the two share most sectors and claim different lengths for them, and
  // so do titles 4 (title 3's cells again) and 7 (one of title 3's cells at 40 minutes).
  const std::vector<Flags> flags = {
      {},
      {"cells out of order", "plays 100 % of title 3's sectors, claims 1:40:00 against 1:20:00"},
      {"plays 66 % of title 2's sectors, claims 1:20:00 against 1:40:00"},
      {"same cells as title 3", "plays 66 % of title 2's sectors, claims 1:20:00 against 1:40:00"},
      {"title set missing"},
      {"zero-length cells"},
      {"cells out of order", "cells repeated",
       "plays 50 % of title 2's sectors, claims 0:55:00 against 1:40:00"},
      {"length differs from its cells"},
  };
  for (std::size_t i = 0; i < flags.size(); ++i) {
    EXPECT_EQ(overview.titles[i].flags, flags[i]) << "title " << i + 1;
  }
  // The longest by its cells, out of order or not, shares most sectors with title 3 at
  // another length: no length can tell which is the film. Title 7's chain claims 1:35
  // over 55 minutes of distinct cells, title 8's 30 minutes over 20.
  EXPECT_EQ(overview.mainTitle.title, std::nullopt);
  EXPECT_EQ(overview.mainTitle.evidence, MainTitleEvidence::AMBIGUOUS);
  EXPECT_EQ(overview.mainTitle.between, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(reasonTexts(overview.mainTitle),
            (Flags{"ambiguous: title 2 plays 100 % of title 3's sectors: 1:40:00 against 1:20:00",
                   "title 2 is the longest of 7 titles by what their cells hold, 1:40:00.000",
                   "its cells are out of order: it is ranked by their length all the same",
                   "1 title whose title set is missing", "next longest: title 3, 1:20:00.000"}));
}

// A caller that prints only the first rows reads only those from their title sets: they
// are as in the whole overview, the rest keep the video manager's numbers alone.
TEST(OverviewDecoy, OnlyTheRowsAskedForAreRead) {
  const Disc disc = decoyDisc();
  const DiscOverview whole = build(disc).overview;
  DiscOverview first;
  static_cast<void>(fixture::capture([&](Output& out) {
    first = ifoBuildOverview(out, disc, std::nullopt, OverviewDetail::FULL, 3);
  }));
  ASSERT_EQ(first.titles.size(), whole.titles.size());
  for (std::size_t i = 0; i < first.titles.size(); ++i) {
    const TitleOverview& row = first.titles[i];
    EXPECT_EQ(row.chapters, whole.titles[i].chapters) << "title " << i + 1;
    if (i < 3) {
      EXPECT_EQ(seconds(row.length), seconds(whole.titles[i].length)) << "title " << i + 1;
      EXPECT_EQ(row.cells, whole.titles[i].cells) << "title " << i + 1;
      EXPECT_EQ(row.flags, whole.titles[i].flags) << "title " << i + 1;
    } else {
      EXPECT_FALSE(row.length) << "title " << i + 1;
      EXPECT_FALSE(row.cells) << "title " << i + 1;
      // Title 5's set is not on the disc: that is known without reading it.
      EXPECT_EQ(row.flags,
                i == 4 ? std::vector<std::string>{"title set missing"} : std::vector<std::string>{})
          << "title " << i + 1;
    }
  }
  // The text up to the first row not read is the whole overview's.
  const std::string wholeText = textOf(whole);
  const std::string firstText = textOf(first);
  const std::size_t end = wholeText.find("\n    4 ");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(firstText.substr(0, end), wholeText.substr(0, end));
  // Chosen among the rows read: here ambiguous between two of them.
  const MainTitle& main = first.mainTitle;
  const std::vector<std::size_t> chosen =
      main.row ? std::vector<std::size_t>{*main.row} : main.between;
  ASSERT_FALSE(chosen.empty());
  for (const std::size_t row : chosen) {
    EXPECT_LT(row, 3U);
  }
}

TEST(OverviewDecoy, TextExactly) {
  const DiscOverview overview = build(decoyDisc()).overview;
  // clang-format off
  EXPECT_EQ(textOf(overview),
      "DECOY: 2 title sets, 8 titles\n"
      "\n"
      "Title  Set/T       Length Chap Ang Cells       Size  Video\n"
      "    1    1/1  0:10:00.000    2   1     2    3.9 MiB  MPEG-2 PAL 16:9 720x576\n"
      "       audio: 0x80 en AC3 6ch, 0x89 de DTS 6ch\n"
      "       subpictures: 0x20 en, 0x21 fr\n"
      "    2    1/2  1:40:00.000    1   1     3   58.6 MiB  MPEG-2 PAL 16:9 720x576\n"
      "       audio: 0x80 en AC3 6ch, 0x89 de DTS 6ch\n"
      "       subpictures: 0x20 en, 0x21 fr\n"
      "       flags: cells out of order,\n"
      "              plays 100 % of title 3's sectors, claims 1:40:00 against 1:20:00\n"
      "    3    1/3  1:20:00.000    2   1     2   39.1 MiB  MPEG-2 PAL 16:9 720x576\n"
      "       audio: 0x80 en AC3 6ch, 0x89 de DTS 6ch\n"
      "       subpictures: 0x20 en, 0x21 fr\n"
      "       flags: plays 66 % of title 2's sectors, claims 1:20:00 against 1:40:00\n"
      "    4    1/4  1:20:00.000    1   1     2   39.1 MiB  MPEG-2 PAL 16:9 720x576\n"
      "       audio: 0x80 en AC3 6ch, 0x89 de DTS 6ch\n"
      "       subpictures: 0x20 en, 0x21 fr\n"
      "       flags: same cells as title 3,\n"
      "              plays 66 % of title 2's sectors, claims 1:20:00 against 1:40:00\n"
      "    5    2/1            ?    1   1     ?          ?  ?\n"
      "       flags: title set missing\n"
      "    6    1/5  0:00:00.000    1   1     2      4 KiB  MPEG-2 PAL 16:9 720x576\n"
      "       audio: 0x80 en AC3 6ch, 0x89 de DTS 6ch\n"
      "       subpictures: 0x20 en, 0x21 fr\n"
      "       flags: zero-length cells\n"
      "    7    1/6  1:35:00.000    1   1     3   29.3 MiB  MPEG-2 PAL 16:9 720x576\n"
      "       audio: 0x80 en AC3 6ch, 0x89 de DTS 6ch\n"
      "       subpictures: 0x20 en, 0x21 fr\n"
      "       flags: cells out of order, cells repeated,\n"
      "              plays 50 % of title 2's sectors, claims 0:55:00 against 1:40:00\n"
      "    8    1/7  0:30:00.000    1   1     1   19.5 MiB  MPEG-2 PAL 16:9 720x576\n"
      "       audio: 0x80 en AC3 6ch, 0x89 de DTS 6ch\n"
      "       subpictures: 0x20 en, 0x21 fr\n"
      "       flags: length differs from its cells\n"
      "\n"
      "Main title: ambiguous, title 2 or title 3\n"
      "  ambiguous: title 2 plays 100 % of title 3's sectors: 1:40:00 against 1:20:00\n"
      "  title 2 is the longest of 7 titles by what their cells hold, 1:40:00.000\n"
      "  its cells are out of order: it is ranked by their length all the same\n"
      "  1 title whose title set is missing\n"
      "  next longest: title 3, 1:20:00.000\n");
  // clang-format on
}

TEST(OverviewDecoy, ChaptersOfAMultiChapterTitle) {
  const DiscOverview overview = build(decoyDisc()).overview;
  const fixture::Run run = fixture::capture([&](Output& out) {
    EXPECT_EQ(ifoPrintChapterFile(out, overview, 3, ChapterFormat::OGM), ViewOutcome::PRINTED);
  });
  EXPECT_EQ(run.out,
            "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Chapter 01\n"
            "CHAPTER02=00:40:00.000\nCHAPTER02NAME=Chapter 02\n");
}

TEST(OverviewDecoy, EveryTitleFlaggedNamesNone) {
  // The video manager alone: every title's set is missing.
  const Disc disc = fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(
                           1, {{.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 1}})}});
  const DiscOverview overview = build(disc).overview;
  EXPECT_EQ(overview.mainTitle.title, std::nullopt);
  EXPECT_EQ(reasonTexts(overview.mainTitle),
            (std::vector<std::string>{"the one title has no length to rank",
                                      "1 title whose title set is missing"}));
  EXPECT_NE(textOf(overview).find("\nMain title: none\n  the one title has no length to rank\n"),
            std::string::npos);
}

// Sectors count within a title set's own files: two sets' cells at the same sectors are
// other cells.
TEST(OverviewDecoy, SameSectorsInTwoTitleSetsAreOtherCells) {
  OverviewTitleSet set;
  set.chains = {{palTime(0, 0, 5), {{palTime(0, 0, 5), 1, 2}}}};
  set.titles = {{{{1, 1}}}, {{{1, 1}}}};
  const auto entry = [](std::uint8_t titleSet, std::uint8_t titleInSet) {
    return TitleSearchEntry{
        .angles = 1, .chapters = 1, .titleSet = titleSet, .titleInSet = titleInSet};
  };
  const Disc disc = fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(2, {entry(1, 1), entry(2, 1), entry(2, 2)})},
       {1, fixture::titleSetImage(set)},
       {2, fixture::titleSetImage(set)}});
  const DiscOverview overview = build(disc).overview;
  ASSERT_EQ(overview.titles.size(), 3U);
  EXPECT_EQ(overview.titles[0].flags, std::vector<std::string>{});
  EXPECT_EQ(overview.titles[1].flags, std::vector<std::string>{});
  EXPECT_EQ(overview.titles[2].flags, std::vector<std::string>{"same cells as title 2"});
}

// ---------------------------------------------------------------- streams and lengths

TEST(OverviewStreams, CodingsChannelsAndRates) {
  OverviewTitleSet set;
  set.video[0] = 0x40;                    // MPEG-2, NTSC, 4:3
  set.video[1] = 0x18;                    // 352 wide at half height
  set.audio = {{0x04, 0x05, {'e', 'n'}},  // AC3 6ch
               {0xC4, 0x05, {'d', 'e'}},  // DTS 6ch
               {0x84, 0x11, {'f', 'r'}},  // LPCM, 96 kHz, 2ch
               {0x44, 0x01, {'e', 's'}},  // MPEG-1, 2ch
               {0x60, 0x00, {'x', 'x'}},  // MPEG-2, no language code, 1ch
               {0x20, 0x27, {0, 0}}};     // coding 1 and sample rate 2: not in the layout
  set.chains = {{ntscTime(0, 0, 10), {{ntscTime(0, 0, 10), 1, 2}}}};
  set.titles = {{{{1, 1}}}};
  const Disc disc = fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(
                           1, {{.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 1}})},
       {1, fixture::titleSetImage(set)}});
  const DiscOverview overview = build(disc).overview;
  const TitleOverview& title = overview.titles.at(0);
  ASSERT_TRUE(title.video && title.audio);
  EXPECT_EQ(title.video->tvSystem, "NTSC");
  EXPECT_EQ(title.video->aspectRatio, "4:3");
  EXPECT_EQ(title.video->resolution, "352x240");
  const std::vector<AudioStream>& audio = *title.audio;
  ASSERT_EQ(audio.size(), 6U);
  EXPECT_EQ(audio[0].coding, "AC3");
  EXPECT_EQ(audio[0].channels, 6U);
  EXPECT_EQ(audio[1].coding, "DTS");
  EXPECT_EQ(audio[2].coding, "LPCM");
  EXPECT_EQ(audio[2].sampleRateHz, 96000U);
  EXPECT_EQ(audio[3].coding, "MPEG-1");
  EXPECT_EQ(audio[3].language, "es");
  EXPECT_EQ(audio[4].coding, "MPEG-2");
  EXPECT_EQ(audio[4].language, std::nullopt);
  EXPECT_EQ(audio[4].channels, 1U);
  EXPECT_EQ(audio[5].coding, std::nullopt);
  EXPECT_EQ(audio[5].sampleRateHz, std::nullopt);
  EXPECT_EQ(audio[5].channels, 8U);
  // 10 s of NTSC labels: 300 of 1001/30000 s.
  ASSERT_TRUE(title.length);
  EXPECT_EQ(title.length->frames, 300U);
  EXPECT_EQ(ifoMilliseconds(*title.length), 10010U);
}

// A title of two chains that both enable the set's streams: each stream is the title's
// once, with the number and ids the first chain gives it, however many chains enable it.
TEST(OverviewStreams, ATitleOfTwoChainsListsEachStreamOnce) {
  OverviewTitleSet set;
  set.audio = {{0x04, 0x01, {'e', 'n'}}, {0x04, 0x01, {'f', 'r'}}};  // AC3 2ch
  set.subpictureLanguages = {{'e', 'n'}, {'d', 'e'}};
  // Chain 1: audio 0 and 1 as numbers 0 and 1, sub-pictures 0 and 1 as 0 and 1. Chain 2:
  // the same streams as numbers 3 and 2, and 5 and 4.
  const auto chain = [](std::uint32_t firstSector, unsigned audio0, unsigned audio1, unsigned sub0,
                        unsigned sub1) {
    OverviewChain c{palTime(0, 30, 0), {{palTime(0, 30, 0), firstSector, firstSector + 999}}};
    c.audioControl =
        std::array<std::uint16_t, 8>{static_cast<std::uint16_t>(0x8000U | audio0 << 8U),
                                     static_cast<std::uint16_t>(0x8000U | audio1 << 8U)};
    const auto control = [](unsigned n) { return 0x80000000U | n << 24U | n << 16U | n << 8U | n; };
    c.subpictureControl = std::array<std::uint32_t, 32>{control(sub0), control(sub1)};
    return c;
  };
  set.chains = {chain(1000, 0, 1, 0, 1), chain(2000, 3, 2, 5, 4)};
  set.titles = {{{{1, 1}, {2, 1}}}};
  const DiscOverview overview = build(fixture::oneTitleSetDisc(set)).overview;
  const TitleOverview& title = overview.titles.at(0);
  ASSERT_TRUE(title.facts);
  ASSERT_EQ(title.facts->audio.size(), 2U);
  EXPECT_EQ(title.facts->audio[0].stream, 0U);
  EXPECT_EQ(title.facts->audio[0].number, 0U);
  EXPECT_EQ(title.facts->audio[0].streamId, 0x80U);
  EXPECT_EQ(title.facts->audio[1].stream, 1U);
  EXPECT_EQ(title.facts->audio[1].number, 1U);
  EXPECT_EQ(title.facts->audio[1].streamId, 0x81U);
  ASSERT_EQ(title.facts->subpictures.size(), 2U);
  EXPECT_EQ(title.facts->subpictures[0].stream, 0U);
  EXPECT_EQ(title.facts->subpictures[0].wide, 0U);
  EXPECT_EQ(title.facts->subpictures[1].stream, 1U);
  EXPECT_EQ(title.facts->subpictures[1].wide, 1U);
  // As the views print them: 0x80+n for AC3, 0x20+n for a sub-picture on a wide display.
  EXPECT_NE(textOf(overview).find("\n       audio: 0x80 en AC3 2ch, 0x81 fr AC3 2ch\n"
                                  "       subpictures: 0x20 en, 0x21 de\n"),
            std::string::npos)
      << textOf(overview);
  const nlohmann::json json = nlohmann::json::parse(jsonOf(overview));
  const nlohmann::json& audio = json["titles"][0]["audio"];
  ASSERT_EQ(audio.size(), 2U);
  EXPECT_EQ(audio[1]["stream_number"], 1);
  EXPECT_EQ(audio[1]["stream_id"], 0x81);
}

// A title of two chains: its length adds them, each once however many chapters name it;
// the angle block's cells count once; a chapter of the second chain starts after the
// whole first.
TEST(OverviewLengths, ChainsOnceAngleBlocksOnce) {
  OverviewTitleSet set;
  set.chains = {
      {palTime(0, 0, 30),
       {{palTime(0, 0, 10), 100, 999},
        {palTime(0, 0, 20), 1000, 1999, 0x50},  // an angle block of three: its first
        {palTime(0, 0, 20), 2000, 2999, 0x90},
        {palTime(0, 0, 20), 3000, 3999, 0xD0},
        {palTime(0, 0, 0, 0), 4000, 4999}},  // all-zero time: no rate, no length
       {1, 2, 5}},
      {palTime(0, 1, 0),
       {{palTime(0, 0, 30), 5000, 5999}, {palTime(0, 0, 30), 6000, 6999}},
       {1, 2}},
  };
  set.titles = {{{{1, 1}, {1, 2}, {2, 2}, {1, 3}}}};
  const Disc disc = fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(
                           1, {{.angles = 3, .chapters = 4, .titleSet = 1, .titleInSet = 1}})},
       {1, fixture::titleSetImage(set)}});
  const TitleOverview title = build(disc).overview.titles.at(0);
  ASSERT_TRUE(title.programChains);
  EXPECT_EQ(*title.programChains, (std::vector<unsigned>{1, 2}));
  EXPECT_EQ(title.cells, 7U);
  ASSERT_TRUE(title.length);
  EXPECT_EQ(title.length->frames, 90U * 25);
  ASSERT_TRUE(title.chapterStarts);
  std::vector<double> starts;
  for (const FrameCount& start : *title.chapterStarts) {
    starts.push_back(ifoSeconds(start));
  }
  // Chapter 3 enters chain 2 at its cell 2: after chain 1's 30 s and cell 1's 30 s.
  EXPECT_EQ(starts, (std::vector<double>{0.0, 10.0, 60.0, 30.0}));
  EXPECT_EQ(title.flags, (std::vector<std::string>{"zero-length cells"}));
}

// An angle block that ends its chain counts its last cell: title 1's chapter 2 is a block
// of three angles after a plain cell, title 2's chain is a block of two and nothing else.
TEST(OverviewLengths, AnAngleBlockAtTheEndOfItsChainCountsItsLastCell) {
  OverviewTitleSet set;
  set.chains = {
      {palTime(0, 0, 30),
       {{palTime(0, 0, 10), 1, 9},
        {palTime(0, 0, 20), 10, 19, 0x50},
        {palTime(0, 0, 20), 20, 29, 0x90},
        {palTime(0, 0, 20), 30, 39, 0xD0}},
       {1, 2}},
      {palTime(0, 0, 20), {{palTime(0, 0, 20), 50, 59, 0x50}, {palTime(0, 0, 20), 60, 69, 0xD0}}},
  };
  set.titles = {{{{1, 1}, {1, 2}}}, {{{2, 1}}}};
  const Disc disc = fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(
                           1, {{.angles = 3, .chapters = 2, .titleSet = 1, .titleInSet = 1},
                               {.angles = 2, .chapters = 1, .titleSet = 1, .titleInSet = 2}})},
       {1, fixture::titleSetImage(set)}});
  const DiscOverview overview = build(disc).overview;
  const auto angles = [&](std::size_t row) {
    std::vector<unsigned> byChapter;
    for (const TitleChapter& chapter : overview.titles.at(row).facts->chapters) {
      byChapter.push_back(chapter.angles);
    }
    return byChapter;
  };
  EXPECT_EQ(angles(0), (std::vector<unsigned>{1, 3}));
  EXPECT_EQ(angles(1), (std::vector<unsigned>{2}));
  const std::string text = textOf(overview);
  EXPECT_NE(text.find("\n       angles: chapter 2 (3)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n       angles: chapter 1 (2)\n"), std::string::npos) << text;
}

// ---------------------------------------------------------------- lengths and flags

// A disc whose video manager lists each title of title set 1 in order, with the chapters
// its part-of-title entries give.
Disc listedDisc(const OverviewTitleSet& set) {
  std::vector<TitleSearchEntry> titles;
  for (std::size_t k = 0; k < set.titles.size(); ++k) {
    titles.push_back({.angles = 1,
                      .chapters = static_cast<std::uint16_t>(set.titles[k].chapters.size()),
                      .titleSet = 1,
                      .titleInSet = static_cast<std::uint8_t>(k + 1)});
  }
  return fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(1, titles)}, {1, fixture::titleSetImage(set)}});
}

// A length prints rounded to the nearest millisecond; an NTSC label lasts 33.367 ms.
TEST(OverviewLengths, MillisecondsRoundToTheNearest) {
  const struct {
    std::uint32_t time;
    std::string text;
  } cases[] = {
      {ntscTime(0, 0, 0, 1), "0:00:00.033"},  // 33.367 ms
      {ntscTime(0, 0, 0, 2), "0:00:00.067"},  // 66.733 ms
      {ntscTime(0, 0, 0, 5), "0:00:00.167"},  // 166.833 ms
      {ntscTime(1, 0, 0), "1:00:03.600"},     // 108000 labels
      {palTime(1, 2, 3, 24), "1:02:03.960"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    OverviewTitleSet set;
    set.chains = {{c.time, {{c.time, 1, 2}}}};
    set.titles = {{{{1, 1}}}};
    const std::string text = textOf(build(listedDisc(set)).overview);
    // Its cell spans sectors 1 and 2: 4 KiB.
    EXPECT_NE(text.find("\n    1    1/1  " + c.text + "    1   1     1      4 KiB  MPEG-2 "),
              std::string::npos)
        << text;
  }
}

// A title whose cells mix 25 and 30 frames a second is flagged, and has a length and
// chapter starts in seconds, each cell at its own rate, but no frame count: null in
// JSON, a note in text, and the chapter files count in 1/30000 s.
TEST(OverviewLengths, ATitleMixingRatesAddsEachCellAtItsOwnRate) {
  OverviewTitleSet set;
  // Enough sectors for a plausible bit rate over two minutes.
  set.chains = {{palTime(0, 1, 0), {{palTime(0, 1, 0), 1, 99}}},
                {ntscTime(0, 1, 0), {{ntscTime(0, 1, 0), 100, 199}}},
                {palTime(0, 0, 30), {{palTime(0, 0, 30), 200, 299}}}};
  set.titles = {{{{1, 1}, {2, 1}}}, {{{3, 1}}}};
  const DiscOverview overview = build(listedDisc(set)).overview;
  const TitleOverview& mixed = overview.titles.at(0);
  // 60 s, then 1800 frames of 1001/30000 s: 60.06 s; 3,601,800 of 1/30000 s in all.
  ASSERT_TRUE(mixed.length);
  EXPECT_EQ(mixed.length->rate, FrameRate::MIXED);
  EXPECT_EQ(mixed.length->frames, 3601800U);
  EXPECT_EQ(ifoLengthText(*mixed.length), "0:02:00.060");
  ASSERT_TRUE(mixed.chapterStarts);
  ASSERT_EQ(mixed.chapterStarts->size(), 2U);
  EXPECT_EQ(ifoSeconds((*mixed.chapterStarts)[0]), 0.0);
  EXPECT_EQ(ifoSeconds((*mixed.chapterStarts)[1]), 60.0);
  EXPECT_EQ(mixed.cells, 2U);
  EXPECT_EQ(mixed.flags, std::vector<std::string>{"its cells mix 25 and 30 frames/s"});
  // Ranked by its length now: the longer of the two.
  EXPECT_EQ(overview.mainTitle.title, 1U);
  // Sectors 1 to 199: 398 KiB.
  const std::string text = textOf(overview);
  EXPECT_NE(text.find("\n    1    1/1  0:02:00.060    2   1     2    398 KiB  MPEG-2 "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n       flags: its cells mix 25 and 30 frames/s\n"), std::string::npos);
  const std::string title =
      fixture::capture([&](Output& out) { ifoPrintTitle(out, overview, 1); }).out;
  EXPECT_NE(title.find("\nLength: 0:02:00.060, no frame count: its cells mix 25 and 30 frames a "
                       "second\n"),
            std::string::npos)
      << title;
  const nlohmann::json json = nlohmann::json::parse(jsonOf(overview));
  const nlohmann::json& row = json.at("titles").at(0);
  EXPECT_EQ(row.at("length_s"), 120.06);
  EXPECT_TRUE(row.at("frames").is_null());
  EXPECT_TRUE(row.at("frame_rate").is_null());
  EXPECT_EQ(row.at("chapter_starts_s"), nlohmann::json::parse("[0.0, 60.0]"));
  const auto chapterFile = [&](ChapterFormat format) {
    return fixture::capture([&](Output& out) {
             EXPECT_EQ(ifoPrintChapterFile(out, overview, 1, format), ViewOutcome::PRINTED);
           })
        .out;
  };
  EXPECT_EQ(chapterFile(ChapterFormat::OGM),
            "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Chapter 01\n"
            "CHAPTER02=00:01:00.000\nCHAPTER02NAME=Chapter 02\n");
  EXPECT_EQ(chapterFile(ChapterFormat::FFMETADATA),
            ";FFMETADATA1\n"
            "\n[CHAPTER]\nTIMEBASE=1/30000\nSTART=0\nEND=1800000\ntitle=Chapter 01\n"
            "\n[CHAPTER]\nTIMEBASE=1/30000\nSTART=1800000\nEND=3601800\ntitle=Chapter 02\n");
  const std::string matroska = chapterFile(ChapterFormat::MATROSKA);
  EXPECT_NE(matroska.find("<ChapterTimeStart>00:01:00.000000000</ChapterTimeStart>\n      "
                          "<ChapterTimeEnd>00:02:00.060000000</ChapterTimeEnd>"),
            std::string::npos)
      << matroska;
  const nlohmann::json chapters = nlohmann::json::parse(chapterFile(ChapterFormat::JSON));
  // Both documents still match their schemas.
  const auto schemaOf = [](const char* name) {
    return nlohmann::json::parse(
        fixture::readFile(std::string(IFO_SOURCE_DIR) + "/docs/" + name).value());
  };
  EXPECT_EQ(schema_check::faults(json, schemaOf("titles.schema.json")), std::vector<std::string>{});
  EXPECT_EQ(schema_check::faults(chapters, schemaOf("chapters.schema.json")),
            std::vector<std::string>{});
  EXPECT_TRUE(chapters.at("frame_rate").is_null());
  EXPECT_TRUE(chapters.at("chapters").at(1).at("start_frames").is_null());
  EXPECT_EQ(chapters.at("chapters").at(1).at("start_s"), 60.0);
  EXPECT_EQ(chapters.at("chapters").at(1).at("end_s"), 120.06);
}

// A time whose frame-rate bits are 00 or 10 names no rate: it is read at its title set's
// video standard, and the title is flagged with the cells (or the chain) that hold one.
TEST(OverviewLengths, TimesThatNameNoRateAreReadAtTheVideoStandard) {
  // The rate bits of a time field replaced: 0 or 2 name no rate.
  const auto withBits = [](std::uint32_t time, std::uint32_t bits) {
    return (time & ~std::uint32_t{0xC0}) | bits << 6U;
  };
  struct Case {
    const char* what;
    std::uint8_t video;  // byte 0x200: 0x5C PAL, 0x4C NTSC
    OverviewChain chain;
    std::string length;
    std::uint64_t frames;
    std::vector<std::string> chapterStarts;
    std::vector<std::string> flags;
  };
  const std::vector<Case> cases{
      {"cells 3 and 4 of a PAL title, bits 10",
       0x5C,
       {palTime(0, 0, 10),
        {{palTime(0, 0, 4), 1, 2},
         {palTime(0, 0, 3), 3, 4},
         {withBits(palTime(0, 0, 2), 2), 5, 6},
         {withBits(palTime(0, 0, 1, 5), 2), 7, 8}},
        {1, 3, 4}},
       "0:00:10.000",
       250,
       {"0:00:00.000", "0:00:07.000", "0:00:09.000"},
       {"cells 3, 4: no frame rate in their times (bits 10): read at 25 frames/s"}},
      {"cell 1 of an NTSC title, bits 00",
       0x4C,
       {ntscTime(0, 0, 3),
        {{withBits(ntscTime(0, 0, 1, 15), 0), 1, 2}, {ntscTime(0, 0, 1, 15), 3, 4}},
        {1, 2}},
       "0:00:03.003",
       90,
       {"0:00:00.000", "0:00:01.502"},
       {"cell 1: no frame rate in its time (bits 00): read at 30 frames/s"}},
      {"a chain time of a PAL title, bits 10",
       0x5C,
       {withBits(palTime(0, 0, 5), 2), {{palTime(0, 0, 5), 1, 2}}, {1}},
       "0:00:05.000",
       125,
       {"0:00:00.000"},
       {"program chain 1: no frame rate in its time (bits 10): read at 25 frames/s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OverviewTitleSet set;
    set.video[0] = c.video;
    set.chains = {c.chain};
    fixture::Title title;
    for (std::size_t program = 1; program <= c.chain.programs.size(); ++program) {
      title.chapters.push_back({1, static_cast<std::uint16_t>(program)});
    }
    set.titles = {title};
    const DiscOverview overview = build(listedDisc(set)).overview;
    const TitleOverview& row = overview.titles.at(0);
    ASSERT_TRUE(row.length);
    EXPECT_EQ(ifoLengthText(*row.length), c.length);
    EXPECT_EQ(row.length->frames, c.frames);
    EXPECT_EQ(row.length->rate, c.video == 0x5C ? FrameRate::PAL_25 : FrameRate::NTSC_30);
    ASSERT_TRUE(row.chapterStarts);
    std::vector<std::string> starts;
    for (const FrameCount& start : *row.chapterStarts) {
      starts.push_back(ifoLengthText(start));
    }
    EXPECT_EQ(starts, c.chapterStarts);
    EXPECT_EQ(row.flags, c.flags);
    EXPECT_NE(textOf(overview).find("\n       flags: " + c.flags.front() + "\n"),
              std::string::npos);
    const nlohmann::json json = nlohmann::json::parse(jsonOf(overview));
    EXPECT_EQ(json.at("titles").at(0).at("flags"), nlohmann::json(c.flags));
    EXPECT_EQ(schema_check::faults(
                  json, nlohmann::json::parse(fixture::readFile(std::string(IFO_SOURCE_DIR) +
                                                                "/docs/titles.schema.json")
                                                  .value())),
              std::vector<std::string>{});
    EXPECT_EQ(json.at("titles").at(0).at("frames"), c.frames);
  }
}

// A title whose times are all zero has no rate of its own: its length is no frames at
// its title set's rate.
TEST(OverviewLengths, AZeroLengthTitleKeepsItsTitleSetsRate) {
  const struct {
    std::uint8_t video;
    FrameRate rate;
  } cases[] = {{0x5C, FrameRate::PAL_25}, {0x40, FrameRate::NTSC_30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.video));
    OverviewTitleSet set;
    set.video[0] = c.video;
    set.chains = {{0, {{0, 1, 2}}}};
    set.titles = {{{{1, 1}}}};
    const TitleOverview title = build(listedDisc(set)).overview.titles.at(0);
    ASSERT_TRUE(title.length);
    EXPECT_EQ(title.length->frames, 0U);
    EXPECT_EQ(title.length->rate, c.rate);
    EXPECT_EQ(title.flags, std::vector<std::string>{"zero-length cells"});
  }
}

// "length differs from its cells": by more than a second of real time, either way.
TEST(OverviewFlags, LengthDiffersByMoreThanASecond) {
  const struct {
    const char* what;
    std::uint32_t chain;
    std::uint32_t cell;
    bool differs;
  } cases[] = {
      {"a second longer", palTime(0, 0, 11), palTime(0, 0, 10), false},
      {"a second shorter", palTime(0, 0, 9), palTime(0, 0, 10), false},
      {"a second and a frame longer", palTime(0, 0, 11, 1), palTime(0, 0, 10), true},
      {"a second and a frame shorter", palTime(0, 0, 10), palTime(0, 0, 11, 1), true},
      {"30 NTSC labels longer: 1.001 s", ntscTime(0, 0, 11), ntscTime(0, 0, 10), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OverviewTitleSet set;
    set.chains = {{c.chain, {{c.cell, 1, 2}}}};
    set.titles = {{{{1, 1}}}};
    EXPECT_EQ(build(listedDisc(set)).overview.titles.at(0).flags,
              c.differs ? std::vector<std::string>{"length differs from its cells"}
                        : std::vector<std::string>{});
  }
}

// Cells play in disc order when each starts past the last sector of the one before it,
// within a chain and from one chain of the title to the next.
TEST(OverviewFlags, CellsOutOfOrderWithinAndAcrossChains) {
  const std::uint32_t five = palTime(0, 0, 5);
  const OverviewCell first{five, 100, 199};
  const struct {
    const char* what;
    std::vector<OverviewChain> chains;
    std::vector<fixture::Chapter> chapters;
    bool outOfOrder;
  } cases[] = {
      {"the next cell past the last sector",
       {{palTime(0, 0, 10), {first, {five, 200, 299}}}},
       {{1, 1}},
       false},
      {"the next cell at the last sector",
       {{palTime(0, 0, 10), {first, {five, 199, 299}}}},
       {{1, 1}},
       true},
      {"the next cell before", {{palTime(0, 0, 10), {first, {five, 0, 99}}}}, {{1, 1}}, true},
      {"the next chain past the last sector",
       {{five, {first}}, {five, {{five, 200, 299}}}},
       {{1, 1}, {2, 1}},
       false},
      {"the next chain at the last sector",
       {{five, {first}}, {five, {{five, 199, 299}}}},
       {{1, 1}, {2, 1}},
       true},
      {"the next chain before", {{five, {first}}, {five, {{five, 0, 99}}}}, {{1, 1}, {2, 1}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OverviewTitleSet set;
    set.chains = c.chains;
    set.titles = {{c.chapters}};
    EXPECT_EQ(
        build(listedDisc(set)).overview.titles.at(0).flags,
        c.outOfOrder ? std::vector<std::string>{"cells out of order"} : std::vector<std::string>{});
  }
}

// Flags that would pass column 80 go on to the next line, under the first flag. Two
// titles play one chain of 10 minutes whose cells are out of order and repeated and last
// 15 s (and, in the first case, one of them none): the second title has every flag of
// its cells and "same cells as title 1", whose line would end at column 121, and 102;
// the second case's first line ends at column 80 exactly.
TEST(OverviewFlags, TheFlagLineWrapsBeforeColumn80) {
  const OverviewCell cell{palTime(0, 0, 5), 100, 199};
  const OverviewCell before{palTime(0, 0, 5), 0, 99};
  const struct {
    std::vector<OverviewCell> cells;
    std::string flags;
  } cases[] = {
      {{cell, {0, 0, 99}, cell},
       "       flags: cells out of order, cells repeated, zero-length cells,\n"
       "              length differs from its cells, same cells as title 1\n"},
      {{cell, before, cell},
       "       flags: cells out of order, cells repeated, length differs from its cells,\n"
       "              same cells as title 1\n"},
  };
  for (const auto& c : cases) {
    OverviewTitleSet set;
    set.chains = {{palTime(0, 10, 0), c.cells}};
    set.titles = {{{{1, 1}}}, {{{1, 1}}}};
    const std::string text = textOf(build(listedDisc(set)).overview);
    EXPECT_NE(text.find("MPEG-2 PAL 16:9 720x576\n" + c.flags + "\n"), std::string::npos) << text;
  }
}

// ---------------------------------------------------------------- JSON

// The document of pal_16x9, written from the field list and MANIFEST.md: 3 s clips at
// 25 frames a second, chapter points at 0 and 1 s.
TEST(OverviewJson, Pal16x9Exactly) {
  // Each stream as authored: AC3 stereo at 48 kHz, no code extension, enabled in both
  // titles as stream 0x80 and 0x81; sub-pictures 0x20 and 0x21.
  const char* const streams = R"(
       "audio": [{"language": "en", "coding": "AC3", "channels": 2, "sample_rate_hz": 48000,
                  "quantization_bits": null, "dynamic_range_control": null,
                  "code_extension": null, "application_mode": null,
                  "multichannel_extension": false, "enabled": true, "stream_number": 0,
                  "stream_id": 128, "ffmpeg_id": 128},
                 {"language": "de", "coding": "AC3", "channels": 2, "sample_rate_hz": 48000,
                  "quantization_bits": null, "dynamic_range_control": null,
                  "code_extension": null, "application_mode": null,
                  "multichannel_extension": false, "enabled": true, "stream_number": 1,
                  "stream_id": 129, "ffmpeg_id": 129}],
       "subpictures": [{"language": "en", "code_extension": null, "enabled": true},
                       {"language": "fr", "code_extension": null, "enabled": true}],)";
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(std::string(R"({
    "schema": "ifo-report/titles/2", "source": "pal_16x9", "volume": null, "title_sets": 1,
    "titles": [
      {"title": 1, "title_set": 1, "title_in_set": 1, "angles": 1, "chapters": 2,
       "length_s": 3.0, "frames": 75, "frame_rate": "25", "program_chains": [1], "cells": 2,
       "chapter_starts_s": [0.0, 1.0],
       "video": {"mpeg": 2, "tv_system": "PAL", "aspect_ratio": "16:9", "resolution": "720x576"},)") +
                                                                        streams + R"(
       "flags": [],
       "chapter_list": [
         {"chapter": 1, "program_chain": 1, "program": 1, "first_cell": 1, "start_frames": 0,
          "start_s": 0.0, "angles": 1},
         {"chapter": 2, "program_chain": 1, "program": 2, "first_cell": 2, "start_frames": 25,
          "start_s": 1.0, "angles": 1}]},
      {"title": 2, "title_set": 1, "title_in_set": 2, "angles": 1, "chapters": 1,
       "length_s": 3.0, "frames": 75, "frame_rate": "25", "program_chains": [2], "cells": 1,
       "chapter_starts_s": [0.0],
       "video": {"mpeg": 2, "tv_system": "PAL", "aspect_ratio": "16:9", "resolution": "720x576"},)" +
                                                                        streams + R"(
       "flags": [],
       "chapter_list": [
         {"chapter": 1, "program_chain": 2, "program": 1, "first_cell": 1, "start_frames": 0,
          "start_s": 0.0, "angles": 1}]}
    ],
    "main_title": {"title": 1, "name": "title 1", "evidence": "length", "between": [],
      "reasons": [
        {"code": "longest",
         "text": "title 1 is the longest of 2 titles by what their cells hold, 0:00:03.000"},
        {"code": "tie", "text": "as long as title 2; the lower number is taken"}],
      "play_path": []}
  })");
  const std::string text = jsonOf(build(fixture::authoredDisc("pal_16x9")).overview);
  nlohmann::ordered_json got = nlohmann::ordered_json::parse(text);
  // What the authoring tool chose and MANIFEST.md does not say: the provider, the
  // sectors, the stream numbers for other displays than wide, the operations.
  got.erase("disc");
  for (nlohmann::ordered_json& title : got["titles"]) {
    std::vector<unsigned> wide;
    for (nlohmann::ordered_json& stream : title["subpictures"]) {
      wide.push_back(stream["stream_ids"]["wide"].get<unsigned>());
      stream.erase("stream_ids");
    }
    EXPECT_EQ(wide, (std::vector<unsigned>{0x20, 0x21}));
    ASSERT_EQ(title["cell_list"].size(), title["cells"].get<std::size_t>());
    for (const char* field : {"size", "cell_list", "no_skip", "prohibited"}) {
      title.erase(field);
    }
  }
  EXPECT_EQ(got, expected);
  // Lengths as numbers with a fraction, as the field list writes them.
  EXPECT_NE(text.find("\"length_s\": 3.0,"), std::string::npos);
}

// A title whose title set is missing keeps its title-search fields, null for the rest.
TEST(OverviewJson, MissingTitleSetExactly) {
  const Disc disc = fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(
                           3, {{.angles = 2, .chapters = 5, .titleSet = 3, .titleInSet = 4}})}},
      "MY_VOLUME");
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
    "schema": "ifo-report/titles/2", "source": "DISC", "volume": "MY_VOLUME", "title_sets": 3,
    "disc": {"regions": [1, 2, 3, 4, 5, 6, 7, 8], "provider_id": "", "category": 0,
             "menu_languages": null, "vob_files": [], "title_sets": []},
    "titles": [
      {"title": 1, "title_set": 3, "title_in_set": 4, "angles": 2, "chapters": 5,
       "length_s": null, "frames": null, "frame_rate": null, "program_chains": null,
       "cells": null, "chapter_starts_s": null, "video": null, "audio": null,
       "subpictures": null, "flags": ["title set missing"], "size": null, "no_skip": null,
       "prohibited": {"title": [], "program_chains": null}, "chapter_list": null,
       "cell_list": null}
    ],
    "main_title": {"title": null, "name": null, "evidence": "length", "between": [],
      "reasons": [{"code": "none-ranked", "text": "the one title has no length to rank"},
                  {"code": "title-set-missing", "text": "1 title whose title set is missing"}],
      "play_path": []}
  })");
  EXPECT_EQ(nlohmann::ordered_json::parse(jsonOf(build(disc).overview)), expected);
}

// A title set without its video manager: its own titles, numbered by nothing.
TEST(OverviewJson, TitleSetAloneExactly) {
  OverviewTitleSet set;
  set.audio = {{0x04, 0x01, {'e', 'n'}}};
  set.chains = {{palTime(0, 0, 8), {{palTime(0, 0, 8), 100, 199}}},
                {palTime(0, 0, 4), {{palTime(0, 0, 4), 200, 299}}}};
  set.titles = {{{{1, 1}}}, {{{2, 1}}}};
  const Disc disc = fixture::discOf({{2, fixture::titleSetImage(set)}});
  const std::string audio = R"(
       "audio": [{"language": "en", "coding": "AC3", "channels": 2, "sample_rate_hz": 48000,
                  "quantization_bits": null, "dynamic_range_control": null,
                  "code_extension": null, "application_mode": null,
                  "multichannel_extension": false, "enabled": true, "stream_number": 0,
                  "stream_id": 128, "ffmpeg_id": 128}],)";
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
    "schema": "ifo-report/titles/2", "source": "DISC", "volume": null, "title_sets": 1,
    "disc": {"regions": null, "provider_id": null, "category": null, "menu_languages": null,
             "vob_files": [],
             "title_sets": [{"title_set": 2, "category": 0, "menu_languages": null,
                             "vob_files": []}]},
    "titles": [
      {"title": null, "title_set": 2, "title_in_set": 1, "angles": null, "chapters": 1,
       "length_s": 8.0, "frames": 200, "frame_rate": "25", "program_chains": [1], "cells": 1,
       "chapter_starts_s": [0.0],
       "video": {"mpeg": 2, "tv_system": "PAL", "aspect_ratio": "16:9", "resolution": "720x576"},)" +
                                                                        audio + R"(
       "subpictures": [], "flags": [],
       "size": {"sectors": 100, "bytes": 204800, "mean_bit_rate_bps": 204800},
       "no_skip": false,
       "prohibited": {"title": [], "program_chains": [{"program_chain": 1, "operations": []}]},
       "chapter_list": [{"chapter": 1, "program_chain": 1, "program": 1, "first_cell": 1,
                         "start_frames": 0, "start_s": 0.0, "angles": 1}],
       "cell_list": [{"program_chain": 1, "cell": 1, "vob_id": 1, "cell_id": 1,
                      "first_sector": 100, "last_sector": 199, "sectors": 100, "frames": 200,
                      "length_s": 8.0, "block": null, "still_s": 0, "still_infinite": false,
                      "seamless": false, "interleaved": false, "command": 0}]},
      {"title": null, "title_set": 2, "title_in_set": 2, "angles": null, "chapters": 1,
       "length_s": 4.0, "frames": 100, "frame_rate": "25", "program_chains": [2], "cells": 1,
       "chapter_starts_s": [0.0],
       "video": {"mpeg": 2, "tv_system": "PAL", "aspect_ratio": "16:9", "resolution": "720x576"},)" +
                                                                        audio + R"(
       "subpictures": [], "flags": [],
       "size": {"sectors": 100, "bytes": 204800, "mean_bit_rate_bps": 409600},
       "no_skip": false,
       "prohibited": {"title": [], "program_chains": [{"program_chain": 2, "operations": []}]},
       "chapter_list": [{"chapter": 1, "program_chain": 2, "program": 1, "first_cell": 1,
                         "start_frames": 0, "start_s": 0.0, "angles": 1}],
       "cell_list": [{"program_chain": 2, "cell": 1, "vob_id": 1, "cell_id": 1,
                      "first_sector": 200, "last_sector": 299, "sectors": 100, "frames": 100,
                      "length_s": 4.0, "block": null, "still_s": 0, "still_infinite": false,
                      "seamless": false, "interleaved": false, "command": 0}]}
    ],
    "main_title": {"title": null, "name": "title 1 of title set 2", "evidence": "length",
      "between": [],
      "reasons": [
        {"code": "longest", "text":
         "title 1 of title set 2 is the longest of 2 titles by what their cells hold, 0:00:08.000"},
        {"code": "next-longest", "text": "next longest: title 2 of title set 2, 0:00:04.000"}],
      "play_path": []}
  })");
  EXPECT_EQ(nlohmann::ordered_json::parse(jsonOf(build(disc).overview)), expected);
}

// The angle disc as the fixture library builds it (tests/fixture/title_discs.hpp).
TEST(OverviewJson, AngleDiscExactly) {
  const std::string audio = R"(
       "audio": [{"language": "en", "coding": "AC3", "channels": 2, "sample_rate_hz": 48000,
                  "quantization_bits": null, "dynamic_range_control": null,
                  "code_extension": null, "application_mode": null,
                  "multichannel_extension": false, "enabled": true, "stream_number": 0,
                  "stream_id": 128, "ffmpeg_id": 128}],
       "subpictures": [], "flags": [],)";
  const std::string video = R"(
       "video": {"mpeg": 2, "tv_system": "PAL", "aspect_ratio": "4:3", "resolution": "720x576"},)";
  const auto cell = [](unsigned chain, unsigned number, unsigned first, unsigned last,
                       unsigned frames, const char* block, bool seamless, bool interleaved) {
    return format<
        "{\"program_chain\": %d, \"cell\": %d, \"vob_id\": 1, \"cell_id\": %d, "
        "\"first_sector\": %d, \"last_sector\": %d, \"sectors\": %d, \"frames\": %d, "
        "\"length_s\": %d.0, \"block\": %s, \"still_s\": 0, \"still_infinite\": false, "
        "\"seamless\": %s, \"interleaved\": %s, \"command\": 0}">(
        chain, number, chain == 2 ? 2 : number, first, last, last - first + 1, frames, frames / 25,
        block, seamless ? "true" : "false", interleaved ? "true" : "false");
  };
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(
      R"({
    "schema": "ifo-report/titles/2", "source": "ANGLES", "volume": null, "title_sets": 1,
    "disc": {"regions": [1, 2, 3, 4, 5, 6, 7, 8], "provider_id": "", "category": 0,
             "menu_languages": null, "vob_files": [],
             "title_sets": [{"title_set": 1, "category": 0, "menu_languages": null,
                             "vob_files": []}]},
    "titles": [
      {"title": 1, "title_set": 1, "title_in_set": 1, "angles": 3, "chapters": 3,
       "length_s": 40.0, "frames": 1000, "frame_rate": "25", "program_chains": [1],
       "cells": 5, "chapter_starts_s": [0.0, 10.0, 30.0],)" +
      video + audio + R"(
       "size": {"sectors": 2600, "bytes": 5324800, "mean_bit_rate_bps": 1064960},
       "no_skip": false,
       "prohibited": {"title": [], "program_chains": [{"program_chain": 1, "operations": []}]},
       "chapter_list": [
         {"chapter": 1, "program_chain": 1, "program": 1, "first_cell": 1, "start_frames": 0,
          "start_s": 0.0, "angles": 1},
         {"chapter": 2, "program_chain": 1, "program": 2, "first_cell": 2,
          "start_frames": 250, "start_s": 10.0, "angles": 3},
         {"chapter": 3, "program_chain": 1, "program": 3, "first_cell": 5,
          "start_frames": 750, "start_s": 30.0, "angles": 1}],
       "cell_list": [)" +
      cell(1, 1, 0, 999, 250, "null", true, false) + ", " +
      cell(1, 2, 1000, 1399, 500, "\"angle block first\"", true, true) + ", " +
      cell(1, 3, 1100, 1499, 500, "\"angle block\"", true, true) + ", " +
      cell(1, 4, 1200, 1599, 500, "\"angle block last\"", true, true) + ", " +
      cell(1, 5, 1600, 2599, 250, "null", true, false) +
      R"(]},
      {"title": 2, "title_set": 1, "title_in_set": 2, "angles": 1, "chapters": 1,
       "length_s": 20.0, "frames": 500, "frame_rate": "25", "program_chains": [2],
       "cells": 1, "chapter_starts_s": [0.0],)" +
      video + audio + R"(
       "size": {"sectors": 200, "bytes": 409600, "mean_bit_rate_bps": 163840},
       "no_skip": false,
       "prohibited": {"title": [], "program_chains": [{"program_chain": 2, "operations": []}]},
       "chapter_list": [{"chapter": 1, "program_chain": 2, "program": 1, "first_cell": 1,
                         "start_frames": 0, "start_s": 0.0, "angles": 1}],
       "cell_list": [)" +
      cell(2, 1, 1000, 1399, 500, "null", false, false) +
      R"(]}
    ],
    "main_title": {"title": 1, "name": "title 1", "evidence": "length", "between": [],
      "reasons": [
        {"code": "longest",
         "text": "title 1 is the longest of 2 titles by what their cells hold, 0:00:40.000"},
        {"code": "next-longest", "text": "next longest: title 2, 0:00:20.000"}],
      "play_path": []}
  })");
  EXPECT_EQ(nlohmann::ordered_json::parse(jsonOf(build(fixture::angleDisc()).overview)), expected);
}

// The disc of code extensions, forced sub-pictures and prohibited operations.
TEST(OverviewJson, RestrictedDiscExactly) {
  const auto audio = [](const char* language, const char* coding, unsigned channels, unsigned rate,
                        const char* bits, const char* drc, const char* extension,
                        const char* number, const char* id) {
    return format<
        "{\"language\": \"%s\", \"coding\": \"%s\", \"channels\": %d, "
        "\"sample_rate_hz\": %d, \"quantization_bits\": %s, "
        "\"dynamic_range_control\": %s, \"code_extension\": %s, "
        "\"application_mode\": null, \"multichannel_extension\": false, "
        "\"enabled\": %s, \"stream_number\": %s, \"stream_id\": %s, \"ffmpeg_id\": %s}">(
        language, coding, channels, rate, bits, drc, extension,
        std::string_view(number) == "null" ? "false" : "true", number, id, id);
  };
  const auto subpicture = [](const char* language, const char* extension, const char* ids) {
    return format<
        "{\"language\": \"%s\", \"code_extension\": \"%s\", \"enabled\": %s, "
        "\"stream_ids\": %s}">(language, extension,
                               std::string_view(ids) == "null" ? "false" : "true", ids);
  };
  const auto ids = [](unsigned fourByThree, unsigned wide, unsigned letterbox, unsigned panScan) {
    return format<"{\"four_by_three\": %d, \"wide\": %d, \"letterbox\": %d, \"pan_scan\": %d}">(
        0x20 + fourByThree, 0x20 + wide, 0x20 + letterbox, 0x20 + panScan);
  };
  const std::string film =
      R"(
      {"title": 1, "title_set": 1, "title_in_set": 1, "angles": 1, "chapters": 1,
       "length_s": 30.03, "frames": 900, "frame_rate": "30000/1001", "program_chains": [1],
       "cells": 2, "chapter_starts_s": [0.0],
       "video": {"mpeg": 2, "tv_system": "NTSC", "aspect_ratio": "16:9",
                 "resolution": "720x480"},
       "audio": [)" +
      audio("en", "AC3", 6, 48000, "null", "null", "\"normal\"", "0", "128") + ", " +
      audio("en", "AC3", 2, 48000, "null", "null", "\"director's comments\"", "1", "129") + ", " +
      audio("fr", "DTS", 6, 48000, "null", "null", "null", "null", "null") + ", " +
      audio("de", "LPCM", 2, 96000, "24", "false", "\"visually impaired\"", "0", "160") +
      R"(],
       "subpictures": [)" +
      subpicture("en", "normal", ids(0, 0, 1, 2).c_str()) + ", " +
      subpicture("en", "forced", ids(3, 3, 4, 5).c_str()) + ", " +
      subpicture("fr", "closed caption", "null") + ", " +
      subpicture("de", "director's comments", ids(6, 6, 6, 6).c_str()) +
      R"(],
       "flags": [],
       "size": {"sectors": 15000, "bytes": 30720000, "mean_bit_rate_bps": 8183816},
       "no_skip": false,
       "prohibited": {"title": [], "program_chains": [{"program_chain": 1, "operations": []}]},
       "chapter_list": [{"chapter": 1, "program_chain": 1, "program": 1, "first_cell": 1,
                         "start_frames": 0, "start_s": 0.0, "angles": 1}],
       "cell_list": [
         {"program_chain": 1, "cell": 1, "vob_id": 1, "cell_id": 1, "first_sector": 0,
          "last_sector": 4999, "sectors": 5000, "frames": 300, "length_s": 10.01,
          "block": null, "still_s": 0, "still_infinite": false, "seamless": false,
          "interleaved": false, "command": 0},
         {"program_chain": 1, "cell": 2, "vob_id": 1, "cell_id": 2, "first_sector": 5000,
          "last_sector": 14999, "sectors": 10000, "frames": 600, "length_s": 20.02,
          "block": null, "still_s": 0, "still_infinite": false, "seamless": false,
          "interleaved": false, "command": 1}]})";
  const std::string trailer =
      R"(
      {"title": 2, "title_set": 1, "title_in_set": 2, "angles": 1, "chapters": 1,
       "length_s": 15.015, "frames": 450, "frame_rate": "30000/1001", "program_chains": [2],
       "cells": 1, "chapter_starts_s": [0.0],
       "video": {"mpeg": 2, "tv_system": "NTSC", "aspect_ratio": "16:9",
                 "resolution": "720x480"},
       "audio": [)" +
      audio("en", "AC3", 6, 48000, "null", "null", "\"normal\"", "0", "128") + ", " +
      audio("en", "AC3", 2, 48000, "null", "null", "\"director's comments\"", "null", "null") +
      ", " + audio("fr", "DTS", 6, 48000, "null", "null", "null", "null", "null") + ", " +
      audio("de", "LPCM", 2, 96000, "24", "false", "\"visually impaired\"", "null", "null") +
      R"(],
       "subpictures": [)" +
      subpicture("en", "normal", "null") + ", " + subpicture("en", "forced", "null") + ", " +
      subpicture("fr", "closed caption", "null") + ", " +
      subpicture("de", "director's comments", "null") + R"(],
       "flags": [],
       "size": {"sectors": 1000, "bytes": 2048000, "mean_bit_rate_bps": 1091175},
       "no_skip": true,
       "prohibited": {"title": ["time play", "chapter play"],
                      "program_chains": [{"program_chain": 2, "operations": [
                        "stop", "next chapter", "fast forward", "title menu call",
                        "root menu call"]}]},
       "chapter_list": [{"chapter": 1, "program_chain": 2, "program": 1, "first_cell": 1,
                         "start_frames": 0, "start_s": 0.0, "angles": 1}],
       "cell_list": [
         {"program_chain": 2, "cell": 1, "vob_id": 1, "cell_id": 1, "first_sector": 15000,
          "last_sector": 15999, "sectors": 1000, "frames": 450, "length_s": 15.015,
          "block": null, "still_s": 5, "still_infinite": false, "seamless": false,
          "interleaved": false, "command": 0}]})";
  // Region 2 alone: the mask at 0x23 is 0xFD.
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
    "schema": "ifo-report/titles/2", "source": "RESTRICTED", "volume": null, "title_sets": 1,
    "disc": {"regions": [2], "provider_id": "IFO-REPORT TEST", "category": 16580608,
             "menu_languages": null, "vob_files": [],
             "title_sets": [{"title_set": 1, "category": 0, "menu_languages": null,
                             "vob_files": []}]},
    "titles": [)" + film + "," + trailer + R"(],
    "main_title": {"title": 1, "name": "title 1", "evidence": "length", "between": [],
      "reasons": [
        {"code": "longest",
         "text": "title 1 is the longest of 2 titles by what their cells hold, 0:00:30.030"},
        {"code": "next-longest", "text": "next longest: title 2, 0:00:15.015"}],
      "play_path": []}
  })");
  EXPECT_EQ(nlohmann::ordered_json::parse(jsonOf(build(fixture::restrictedDisc()).overview)),
            expected);
}

// The menu language units and the menus their chains are the entries of, as
// MANIFEST.md says menu_langs was authored: en then fr, each with a root and an audio
// menu (and the chapter menu the authoring tool added, as the command listing shows).
TEST(OverviewJson, MenuLanguagesAsAuthored) {
  const nlohmann::ordered_json document =
      nlohmann::ordered_json::parse(jsonOf(build(fixture::authoredDisc("menu_langs")).overview));
  const nlohmann::ordered_json& sets = document["disc"]["title_sets"];
  ASSERT_EQ(sets.size(), 1U);
  const nlohmann::ordered_json& units = sets[0]["menu_languages"];
  ASSERT_EQ(units.size(), 2U);
  EXPECT_EQ(units[0]["language"], "en");
  EXPECT_EQ(units[1]["language"], "fr");
  for (const nlohmann::ordered_json& unit : units) {
    const std::vector<std::string> menus = unit["menus"];
    EXPECT_NE(std::find(menus.begin(), menus.end(), "root"), menus.end());
    EXPECT_NE(std::find(menus.begin(), menus.end(), "audio"), menus.end());
  }
  EXPECT_EQ(document["disc"]["menu_languages"], nullptr);  // the video manager has none
}

// Language bytes that are not printable ASCII, and a volume name that is not UTF-8.
TEST(OverviewJson, HostileBytesStayValidUtf8) {
  OverviewTitleSet set;
  set.audio = {{0x04, 0x01, {0x01, 0xE9}}, {0x04, 0x01, {'\\', '"'}}};
  set.subpictureLanguages = {{0xFF, ' '}};
  set.chains = {{palTime(0, 0, 1), {{palTime(0, 0, 1), 1, 2}}}};
  set.titles = {{{{1, 1}}}};
  const Disc disc = fixture::discOf({{1, fixture::titleSetImage(set)}}, "VOL\xC3\x28\xFF");
  const DiscOverview overview = build(disc).overview;
  const TitleOverview& title = overview.titles.at(0);
  // A code that does not print is its two bytes as one hexadecimal word.
  EXPECT_EQ(title.audio->at(0).language, "0x01e9");
  EXPECT_EQ(title.audio->at(1).language, "\\\"");
  EXPECT_EQ(title.subpictures->at(0).language, "0xff20");
  const nlohmann::json document = nlohmann::json::parse(jsonOf(overview));
  EXPECT_EQ(document["titles"][0]["audio"][0]["language"], "0x01e9");
  EXPECT_EQ(document["volume"], "VOL\xEF\xBF\xBD(\xEF\xBF\xBD");
}

// Written a title at a time, the document is laid out as the serializer lays it out, but
// for the arrays of numbers, each on one line.
TEST(OverviewJson, LaidOutAsTheSerializerWithArraysOfNumbersOnALine) {
  for (const Disc& disc : {fixture::authoredDisc("pal_16x9"), decoyDisc(),
                           fixture::discOf({{VIDEO_MANAGER, fixture::videoManagerImage(0, {})}})}) {
    const std::string text = jsonOf(build(disc).overview);
    EXPECT_EQ(text, fixture::jsonLayout(nlohmann::ordered_json::parse(text)) + "\n");
  }
  const std::string text = jsonOf(build(fixture::authoredDisc("pal_16x9")).overview);
  EXPECT_NE(text.find("\n      \"program_chains\": [1],\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      \"chapter_starts_s\": [0.0, "), std::string::npos) << text;
}

// A document cut at its budget is a prefix of the whole one, within the budget (its one
// warning may pass it, as diagnostics do): cut in its head, or after some of its titles.
TEST(OverviewJson, ADocumentStopsAtItsBudget) {
  const DiscOverview overview = build(decoyDisc()).overview;
  const std::string whole = jsonOf(overview);
  const nlohmann::json full = nlohmann::json::parse(whole);
  EXPECT_EQ(full.count("truncated"), 0U);
  // The document's head, up to its titles' array, goes out whole even past the budget.
  const std::size_t head = whole.find("\"titles\": [") + 11;
  for (const std::size_t budget : {std::size_t{64}, whole.size() / 2}) {
    SCOPED_TRACE(budget);
    ViewOutcome outcome = ViewOutcome::PRINTED;
    const fixture::Run run = fixture::capture([&](Output& out) {
      out.setBudget(budget);
      outcome = ifoPrintOverviewJson(out, overview);
    });
    EXPECT_EQ(outcome, ViewOutcome::CUT);
    EXPECT_LT(run.out.size(), whole.size());
    // Closed where it stood: the printed text within the budget, a few bytes to close it.
    EXPECT_LE(run.out.size(), std::max(budget, head) + 64);
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document.value("truncated", false), true);
    const nlohmann::json& titles = document.at("titles");
    ASSERT_LT(titles.size(), full.at("titles").size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
      EXPECT_EQ(titles[i], full.at("titles")[i]) << i;
    }
  }
}

// Every document of several discs against docs/titles.schema.json, by python3-jsonschema.
TEST(OverviewJson, DocumentsMatchTheSchema) {
  if (std::system("/usr/bin/python3 -c 'import jsonschema' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-jsonschema is not installed (tools/packages.txt lists it)";
  }
  OverviewTitleSet hostile = decoyTitleSet();
  hostile.audio = {{0xFF, 0xFF, {0x80, 0x00}}};
  hostile.audioCount = 300;
  hostile.titles.push_back({{{9, 1}}});  // a chain that is not there
  const std::vector<std::pair<std::string, Disc>> discs = {
      {"pal_16x9", fixture::authoredDisc("pal_16x9")},
      {"two_titlesets", fixture::authoredDisc("two_titlesets")},
      {"large_tables", fixture::authoredDisc("large_tables")},
      {"decoy", decoyDisc()},
      {"angles", fixture::angleDisc()},
      {"restricted", fixture::restrictedDisc()},
      {"menu_langs", fixture::authoredDisc("menu_langs")},
      {"hostile", fixture::discOf({{1, fixture::titleSetImage(hostile)}}, "\xFF\xFE")},
      {"empty", fixture::discOf({{VIDEO_MANAGER, fixture::videoManagerImage(0, {})}})},
  };
  const fixture::TempDirectory folder;
  std::string command = "/usr/bin/python3 " + std::string(IFO_SOURCE_DIR) +
                        "/tests/validate_json.py " + std::string(IFO_SOURCE_DIR) +
                        "/docs/titles.schema.json";
  for (const auto& [name, disc] : discs) {
    const std::string json = jsonOf(build(disc).overview);
    const std::string path = folder.write(
        name + ".json", std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    command += " '" + path + "'";
  }
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A disc whose title in `row` carries `flag`, as docs/overview.md spells it.
struct FlagCase {
  const char* flag;
  Disc disc;
  std::size_t row;
};

// Title k plays chain k, one chapter each.
OverviewTitleSet oneTitlePerChain(std::vector<OverviewChain> chains) {
  OverviewTitleSet set;
  set.chains = std::move(chains);
  for (std::size_t k = 1; k <= set.chains.size(); ++k) {
    set.titles.push_back({{{static_cast<std::uint16_t>(k), 1}}});
  }
  return set;
}

// A cell of `minutes` over 1000 sectors from `first`.
OverviewCell minutesCell(unsigned minutes, std::uint32_t first) {
  return OverviewCell{palTime(0, minutes, 0), first, first + 999};
}

Disc titleSetAlone(const OverviewTitleSet& set) {
  return fixture::discOf({{1, fixture::titleSetImage(set)}});
}

// The flags a title carries of itself: its chapters' claim, its cells, its title set.
std::vector<FlagCase> flagsOfOneTitle() {
  const auto setOf = oneTitlePerChain;
  const auto cell = minutesCell;
  OverviewTitleSet twoChapters =
      setOf({{palTime(0, 20, 0), {cell(10, 1000), cell(10, 2000)}, {1, 2}}});
  twoChapters.titles = {{{{1, 1}, {1, 2}}}};
  // Thirty cells of ten minutes, one sector each: 491520 bits over 18000 s.
  OverviewChain thirtySectors{palTime(5, 0, 0)};
  for (std::uint32_t k = 0; k < 30; ++k) {
    thirtySectors.cells.push_back({palTime(0, 10, 0), 1000 + k, 1000 + k});
  }
  OverviewTitleSet cutChapter = setOf({{palTime(0, 10, 0), {cell(10, 1000)}}});
  cutChapter.titles = {{{{7, 1}}}};  // a chain the set does not have
  std::vector<FlagCase> cases;
  cases.push_back(
      {"the title search table claims 5 chapters, the part-of-title table lists 2",
       fixture::discOf(
           {{VIDEO_MANAGER, fixture::videoManagerImage(
                                1, {{.angles = 1, .chapters = 5, .titleSet = 1, .titleInSet = 1}})},
            {1, fixture::titleSetImage(twoChapters)}}),
       0});
  cases.push_back({"impossible bit rate: 27 bit/s over 5:00:00",
                   fixture::oneTitleSetDisc(setOf({thirtySectors})), 0});
  cases.push_back(
      {"cells out of order",
       fixture::oneTitleSetDisc(setOf({{palTime(0, 20, 0), {cell(10, 2000), cell(10, 1000)}}})),
       0});
  cases.push_back(
      {"cells repeated",
       fixture::oneTitleSetDisc(setOf({{palTime(0, 20, 0), {cell(10, 1000), cell(10, 1000)}}})),
       0});
  cases.push_back(
      {"zero-length cells",
       fixture::oneTitleSetDisc(setOf({{palTime(0, 10, 0), {cell(10, 1000), {0, 2000, 2999}}}})),
       0});
  cases.push_back({"length differs from its cells",
                   fixture::oneTitleSetDisc(setOf({{palTime(0, 30, 0), {cell(10, 1000)}}})), 0});
  cases.push_back(
      {"title set missing",
       fixture::discOf({{VIDEO_MANAGER,
                         fixture::videoManagerImage(
                             2, {{.angles = 1, .chapters = 1, .titleSet = 2, .titleInSet = 1}})}}),
       0});
  cases.push_back({"unreadable", fixture::oneTitleSetDisc(cutChapter), 0});
  return cases;
}

// The flags that compare a title with another of its set, numbered and not.
std::vector<FlagCase> flagsAgainstAnother() {
  const auto setOf = oneTitlePerChain;
  const auto cell = minutesCell;
  const OverviewChain tenMinutes{palTime(0, 10, 0), {cell(10, 1000)}};
  // The film twice over its sectors: as they are, and with every cell claiming double.
  const OverviewTitleSet doubled = setOf(
      {{palTime(4, 0, 0), {{palTime(2, 0, 0), 10000, 29999}, {palTime(2, 0, 0), 30000, 49999}}},
       {palTime(2, 0, 0), {{palTime(1, 0, 0), 10000, 29999}, {palTime(1, 0, 0), 30000, 49999}}}});
  // The film's two cells of an hour, and a decoy that replays them at two hours each and
  // adds a cell of its own: it plays all 40000 of the film's sectors, the film 40000 of
  // its 41000 (97 %).
  const OverviewTitleSet replayed = setOf(
      {{palTime(2, 0, 0), {{palTime(1, 0, 0), 10000, 29999}, {palTime(1, 0, 0), 30000, 49999}}},
       {palTime(4, 10, 0),
        {{palTime(2, 0, 0), 10000, 29999},
         {palTime(2, 0, 0), 30000, 49999},
         {palTime(0, 10, 0), 50000, 50999}}}});
  // Title 1 plays the cells of titles 2 to 4 in order; title 5 those of 4, 3 and 2.
  const OverviewTitleSet playAll =
      setOf({{palTime(0, 30, 0), {cell(10, 1000), cell(10, 2000), cell(10, 3000)}},
             tenMinutes,
             {palTime(0, 10, 0), {cell(10, 2000)}},
             {palTime(0, 10, 0), {cell(10, 3000)}},
             {palTime(0, 30, 0), {cell(10, 3000), cell(10, 2000), cell(10, 1000)}}});
  std::vector<FlagCase> cases;
  cases.push_back(
      {"same cells as title 1", fixture::oneTitleSetDisc(setOf({tenMinutes, tenMinutes})), 1});
  cases.push_back(
      {"same cells as title 1 of title set 1", titleSetAlone(setOf({tenMinutes, tenMinutes})), 1});
  cases.push_back({"same sectors as title 2, claims 4:00:00.000 against 2:00:00.000",
                   fixture::oneTitleSetDisc(doubled), 0});
  cases.push_back({"same sectors as title 1 of title set 1, claims 2:00:00.000 against 4:00:00.000",
                   titleSetAlone(doubled), 1});
  cases.push_back({"plays 100 % of title 1's sectors, claims 4:10:00 against 2:00:00",
                   fixture::oneTitleSetDisc(replayed), 1});
  cases.push_back({"plays 97 % of title 2 of title set 1's sectors, claims 2:00:00 against 4:10:00",
                   titleSetAlone(replayed), 0});
  cases.push_back({"plays titles 2-4", fixture::oneTitleSetDisc(playAll), 0});
  cases.push_back({"plays titles 4, 3, 2 of title set 1", titleSetAlone(playAll), 4});
  return cases;
}

// One disc for each kind of flag docs/overview.md lists, its flag as the page spells it,
// and its document valid against docs/titles.schema.json: in process always, and by
// python3-jsonschema where it is installed. A flag of no listed kind is refused.
TEST(OverviewJson, EveryKindOfFlagMatchesTheSchema) {
  const nlohmann::json schema = nlohmann::json::parse(
      fixture::readFile(std::string(IFO_SOURCE_DIR) + "/docs/titles.schema.json").value());
  const fixture::TempDirectory folder;
  std::vector<std::string> paths;
  const auto check = [&](const std::string& name, const std::string& json, const std::string& flag,
                         std::size_t row) {
    SCOPED_TRACE(flag);
    const nlohmann::json document = nlohmann::json::parse(json);
    const nlohmann::json& flags = document["titles"].at(row)["flags"];
    EXPECT_NE(std::find(flags.begin(), flags.end(), flag), flags.end()) << flags.dump();
    EXPECT_EQ(schema_check::faults(document, schema), std::vector<std::string>{});
    paths.push_back(
        folder.write(name + ".json",
                     std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size())));
    // The schema refuses a flag of another kind.
    nlohmann::json other = document;
    other["titles"].at(row)["flags"].push_back("plays title 2 twice");
    EXPECT_FALSE(schema_check::faults(other, schema).empty());
  };
  std::vector<FlagCase> cases = flagsOfOneTitle();
  for (FlagCase& against : flagsAgainstAnother()) {
    cases.push_back(std::move(against));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const DiscOverview overview = build(cases[i].disc).overview;
    check(std::to_string(i),
          fixture::capture([&](Output& out) { ifoPrintOverviewJson(out, overview); }).out,
          cases[i].flag, cases[i].row);
  }
  // A title set whose file cannot be read: its name and why, from the tool on a folder
  // whose VTS_02_0.IFO is gone, or empty, beside its backup.
  const struct {
    const char* name;
    bool empty;
    const char* flag;
  } files[] = {
      {"missing", false, "VTS_02_0.IFO: missing; its backup is there: try --backup"},
      {"empty", true, "VTS_02_0.IFO: it holds no bytes; its backup can: try --backup"},
  };
  for (const auto& file : files) {
    const std::string videoTs =
        fixture::layOutDisc(fixture::authoredFolder("two_titlesets"), folder.file(file.name));
    if (file.empty) {
      std::filesystem::resize_file(videoTs + "/VTS_02_0.IFO", 0);
    } else {
      std::filesystem::remove(videoTs + "/VTS_02_0.IFO");
    }
    const fixture::Run run = fixture::runTool({"--titles", "--json", folder.file(file.name)});
    EXPECT_EQ(run.status, 0) << run.err;
    check(file.name, run.out, file.flag, 1);
  }
  if (std::system("/usr/bin/python3 -c 'import jsonschema' >/dev/null 2>&1") == 0) {
    std::string command = "/usr/bin/python3 " + std::string(IFO_SOURCE_DIR) +
                          "/tests/validate_json.py " + std::string(IFO_SOURCE_DIR) +
                          "/docs/titles.schema.json";
    for (const std::string& path : paths) {
      command += " '" + path + "'";
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}

// The reasons' codes docs/overview.md's tables list are the codes the schema holds.
TEST(OverviewJson, TheSchemaHoldsEveryReasonCodeThePageLists) {
  const nlohmann::json schema = nlohmann::json::parse(
      fixture::readFile(std::string(IFO_SOURCE_DIR) + "/docs/titles.schema.json").value());
  const nlohmann::json& listed = schema["properties"]["main_title"]["properties"]["reasons"]
                                       ["items"]["properties"]["code"]["enum"];
  std::vector<std::string> inSchema(listed.begin(), listed.end());
  std::vector<std::string> onThePage;
  std::istringstream page(
      fixture::readFile(std::string(IFO_SOURCE_DIR) + "/docs/overview.md").value());
  for (std::string line; std::getline(page, line);) {
    if (!line.starts_with("| `")) {
      continue;
    }
    // The first column: one code or several, each in backquotes.
    const std::string column = line.substr(2, line.find(" |", 2) - 2);
    for (std::size_t at = column.find('`'); at != std::string::npos;) {
      const std::size_t end = column.find('`', at + 1);
      onThePage.push_back(column.substr(at + 1, end - at - 1));
      at = column.find('`', end + 1);
    }
  }
  std::sort(inSchema.begin(), inSchema.end());
  std::sort(onThePage.begin(), onThePage.end());
  EXPECT_EQ(onThePage, inSchema);
}

// ---------------------------------------------------------------- hostile discs

Disc withManager(const OverviewTitleSet& set, std::vector<TitleSearchEntry> titles) {
  return fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(1, titles)}, {1, fixture::titleSetImage(set)}});
}

// Each title that cannot be read, and the reason --chapters and --title give for it.
TEST(OverviewHostile, UnreadableTitlesGetNulls) {
  struct Case {
    const char* name;
    OverviewChain chain;
    fixture::Chapter chapter;
    std::string why;
  };
  const OverviewCell cell{palTime(0, 0, 5), 1, 2};
  const std::vector<Case> cases = {
      {"a chapter past the title's chain list",
       {palTime(0, 0, 5), {cell}},
       {7, 1},
       "chapter 1 names program chain 7, which the title set has not"},
      {"a chapter of chain 0",
       {palTime(0, 0, 5), {cell}},
       {0, 1},
       "chapter 1 names program chain 0, which the title set has not"},
      {"a chain without cells",
       {palTime(0, 0, 5), {}, {1}},
       {1, 1},
       "program 1 of program chain 1 enters cell 1, past its 0 cells"},
      {"a cell count past the chain's table",
       {palTime(0, 0, 5), {cell}, {1}, 200},
       {1, 1},
       "the cell playback table of program chain 1 is cut"},
      {"a program map past the cells",
       {palTime(0, 0, 5), {cell}, {9}},
       {1, 1},
       "program 1 of program chain 1 enters cell 9, past its 1 cell"},
      {"a program past the program map",
       {palTime(0, 0, 5), {cell}, {1}},
       {1, 4},
       "chapter 1 names program 4 of program chain 1, past its program map"},
      {"a chain time that is not BCD",
       {0x00005A40, {cell}},
       {1, 1},
       "the playback time of program chain 1 is not a time"},
      {"a chain time whose tens digit is not BCD",
       {0x0000A040, {cell}},
       {1, 1},
       "the playback time of program chain 1 is not a time"},
      {"a cell time whose tens digit is not BCD",
       {palTime(0, 0, 5), {{0x00B00040, 1, 2}}},
       {1, 1},
       "the playback time of cell 1 of program chain 1 is not a time"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    OverviewTitleSet set;
    set.chains = {item.chain};
    set.titles = {{{item.chapter}}};
    DiscOverview overview =
        build(withManager(set, {{.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 1}}))
            .overview;
    const TitleOverview& title = overview.titles.at(0);
    EXPECT_EQ(title.flags, std::vector<std::string>{"unreadable"});
    EXPECT_EQ(title.length, std::nullopt);
    EXPECT_EQ(title.chapterStarts, nullptr);
    EXPECT_EQ(title.cells, std::nullopt);
    EXPECT_TRUE(title.video);  // the title set's header was read
    // Ruled out as unreadable, not merely of unknown length.
    EXPECT_EQ(overview.mainTitle.title, std::nullopt);
    EXPECT_EQ(reasonTexts(overview.mainTitle),
              (std::vector<std::string>{"the one title has no length to rank",
                                        "1 title flagged as unreadable"}));
    const fixture::Run run = fixture::capture([&](Output& out) {
      EXPECT_EQ(ifoPrintChapterFile(out, overview, 1, ChapterFormat::OGM), ViewOutcome::FAILED);
    });
    EXPECT_EQ(run.err, "ifo-report: DISC: the chapters of title 1 could not be read: unreadable: " +
                           item.why + "\n");
    const fixture::Run titleRun =
        fixture::capture([&](Output& out) { ifoPrintTitle(out, overview, 1); });
    // Wrapped to the view's width under an indent of four: joined again here.
    std::string joined = titleRun.out;
    for (std::size_t at = joined.find("\n    "); at != std::string::npos;
         at = joined.find("\n    ", at)) {
      joined.replace(at, 5, " ");
    }
    EXPECT_NE(joined.find("\nCould not be read: unreadable: " + item.why + "\n"), std::string::npos)
        << titleRun.out;
    // With the title set's backup on the disc, the backup is the remedy.
    overview.backupsAtHand = {1};
    const fixture::Run withBackup = fixture::capture(
        [&](Output& out) { ifoPrintChapterFile(out, overview, 1, ChapterFormat::OGM); });
    EXPECT_EQ(withBackup.err,
              "ifo-report: DISC: the chapters of title 1 could not be read: unreadable: " +
                  item.why + "; try --backup\n");
  }
}

TEST(OverviewHostile, MoreChaptersThanThePartOfTitleTableHolds) {
  OverviewTitleSet set;
  set.chains = {{palTime(0, 0, 5), {{palTime(0, 0, 5), 1, 2}}}};
  set.titles = {{{{1, 1}}}, {{{1, 1}, {1, 1}, {1, 1}}}};
  const DiscOverview overview =
      build(withManager(set, {{.angles = 1, .chapters = 5, .titleSet = 1, .titleInSet = 1},
                              {.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 2},
                              {.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 3}}))
          .overview;
  // The part-of-title table's chapters, whatever the title search table claims: more or
  // fewer is a flag, and the title reads whole.
  EXPECT_EQ(overview.titles.at(0).flags,
            std::vector<std::string>{
                "the title search table claims 5 chapters, the part-of-title table lists 1"});
  EXPECT_EQ(overview.titles.at(0).chapters, 1U);
  ASSERT_TRUE(overview.titles.at(0).chapterStarts);
  EXPECT_EQ(overview.titles.at(0).chapterStarts->size(), 1U);
  EXPECT_EQ(overview.titles.at(1).flags,
            (std::vector<std::string>{
                "the title search table claims 1 chapter, the part-of-title table lists 3",
                "same cells as title 1"}));
  ASSERT_TRUE(overview.titles.at(1).chapterStarts);
  EXPECT_EQ(overview.titles.at(1).chapterStarts->size(), 3U);
  // A title the part-of-title table does not hold stays unreadable.
  EXPECT_EQ(overview.titles.at(2).flags, std::vector<std::string>{"unreadable"});
  // Its chapter file holds the chapters the table lists.
  const fixture::Run run = fixture::capture([&](Output& out) {
    EXPECT_EQ(ifoPrintChapterFile(out, overview, 2, ChapterFormat::OGM), ViewOutcome::PRINTED);
  });
  EXPECT_EQ(run.out,
            "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Chapter 01\n"
            "CHAPTER02=00:00:00.000\nCHAPTER02NAME=Chapter 02\n"
            "CHAPTER03=00:00:00.000\nCHAPTER03NAME=Chapter 03\n");
}

// More chapters than a DVD-Video title holds (999): unreadable, whatever the title search
// table claims.
TEST(OverviewHostile, MoreChaptersThanATitleHolds) {
  OverviewTitleSet set;
  set.chains = {{palTime(0, 0, 5), {{palTime(0, 0, 5), 1, 2}}}};
  set.titles = {{std::vector<fixture::Chapter>(1000, {1, 1})},
                {std::vector<fixture::Chapter>(999, {1, 1})}};
  const DiscOverview overview =
      build(withManager(set, {{.angles = 1, .chapters = 1000, .titleSet = 1, .titleInSet = 1},
                              {.angles = 1, .chapters = 999, .titleSet = 1, .titleInSet = 1},
                              {.angles = 1, .chapters = 999, .titleSet = 1, .titleInSet = 2}}))
          .overview;
  EXPECT_EQ(overview.titles.at(0).flags, std::vector<std::string>{"unreadable"});
  EXPECT_EQ(overview.titles.at(1).flags,
            (std::vector<std::string>{
                "the title search table claims 999 chapters, the part-of-title table lists 1000",
                "unreadable"}));
  ASSERT_TRUE(overview.titles.at(2).chapterStarts);
  EXPECT_EQ(overview.titles.at(2).chapterStarts->size(), 999U);
}

// Counts that reach past their tables: rows for what is inside, one warning per list.
TEST(OverviewHostile, CountsPastTheirTables) {
  OverviewTitleSet set;
  set.audio = {{0x04, 0x01, {'e', 'n'}}};
  set.audioCount = 0xFFFF;
  set.subpictureCount = 40;
  set.chains = {{palTime(0, 0, 5), {{palTime(0, 0, 5), 1, 2}}}};
  set.titles = {{{{1, 1}}}};
  const Built built = build(fixture::discOf(
      {{VIDEO_MANAGER,
        fixture::videoManagerImage(
            1, {{.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 1}}, {.count = 0xFFFF})},
       {1, fixture::titleSetImage(set)}}));
  const DiscOverview& overview = built.overview;
  // The title search table's 2048-byte buffer holds 170 whole entries after its first.
  EXPECT_EQ(overview.titles.size(), 170U);
  EXPECT_EQ(overview.titles.at(0).audio->size(), 8U);
  EXPECT_EQ(overview.titles.at(0).subpictures->size(), 32U);
  EXPECT_EQ(built.err,
            "ifo-report: warning: title search table at 0x800: 65365 of 65535 titles lie past "
            "the end of the table\n"
            "ifo-report: warning: audio attributes at 0x244: 65527 of 65535 audio streams lie past "
            "the end of the table\n"
            "ifo-report: warning: sub-picture attributes at 0x316: 8 of 40 sub-picture streams "
            "lie past the end of the table\n");
  // Titles 2 on read zeros: title set 0, which is not there.
  EXPECT_EQ(overview.titles.at(1).flags, std::vector<std::string>{"title set missing"});
  EXPECT_EQ(overview.mainTitle.title, 1U);
}

// 99 titles that play one cell: one group by hash, each after the first pointing to it,
// and no work that grows with the square of the titles.
TEST(OverviewHostile, NinetyNineTitlesShareOneCell) {
  OverviewTitleSet set;
  set.chains = {{palTime(0, 0, 5), {{palTime(0, 0, 5), 1, 2}}}};
  std::vector<TitleSearchEntry> titles;
  for (unsigned k = 1; k <= 99; ++k) {
    set.titles.push_back({{{1, 1}}});
    titles.push_back(
        {.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = static_cast<std::uint8_t>(k)});
  }
  const DiscOverview overview = build(withManager(set, titles)).overview;
  ASSERT_EQ(overview.titles.size(), 99U);
  EXPECT_EQ(overview.titles[0].flags, std::vector<std::string>{});
  for (std::size_t i = 1; i < 99; ++i) {
    EXPECT_EQ(overview.titles[i].flags, std::vector<std::string>{"same cells as title 1"});
  }
  EXPECT_EQ(overview.mainTitle.title, 1U);
}

// Every file of the regression corpus as a video manager and as a title set, and as a
// title set alone: the overview, its text and its JSON, which stays valid UTF-8.
// Menu language units that locate one language unit read it once, and are listed once,
// the later ones as one entry that names the first; units that locate
// overlapping ones, each claiming 65535 entries to the end of the table, are read up to
// the bound of four entries for each 8 bytes of the table, and the rest are null.
TEST(OverviewHostile, MenuUnitsThatOverlap) {
  {
    OverviewTitleSet set;
    set.chains = {{palTime(0, 0, 5), {{palTime(0, 0, 5), 1, 2}}}};
    set.titles = {{{{1, 1}}}};
    std::vector<fixture::SearchEntry> units;
    units.push_back({.category = 0x656E0000,  // "en"
                     .record = fixture::languageUnit({{.category = 0x83000000}}),
                     .offset = 0x08 + 8 * 1000});
    for (int i = 1; i < 1000; ++i) {
      units.push_back({.category = 0x656E0000, .offset = 0x08 + 8 * 1000});
    }
    set.menuTable = fixture::menuProgramChainUnitTable(units);
    const Built built = build(fixture::discOf({{1, fixture::titleSetImage(set)}}));
    const auto& menus = built.overview.titleSetFacts.at(0).menuLanguages;
    ASSERT_TRUE(menus);
    // Listed once: the first unit, and units 2 to 1000 as one entry that names it.
    ASSERT_EQ(menus->size(), 2U);
    for (const MenuLanguageUnit& unit : *menus) {
      EXPECT_EQ(ifoLanguageCode(unit.languageCode[0], unit.languageCode[1]), "en");
      EXPECT_EQ(unit.menuTypes, std::optional<std::uint8_t>(1U << 3));  // the root menu only
      EXPECT_STREQ(ifoMenuTypeName(3), "root");
    }
    EXPECT_EQ(menus->front().sameAs, std::nullopt);
    EXPECT_EQ(menus->front().units, 1U);
    EXPECT_EQ(menus->back().sameAs, std::optional<unsigned>(1));
    EXPECT_EQ(menus->back().units, 999U);
  }
  {
    constexpr std::size_t UNITS = 1000;
    constexpr std::size_t GRID = 8000;  // bytes after the unit entries, all 0xFF
    fixture::Bytes table(0x08 + 8 * UNITS + GRID, 0xFF);
    table.be16(0x00, UNITS).be32(0x04, static_cast<std::uint32_t>(table.size() - 1));
    for (std::size_t i = 0; i < UNITS; ++i) {
      table.be32(0x08 + 8 * i, 0x656E0000)
          .be32(0x0C + 8 * i, static_cast<std::uint32_t>(0x08 + 8 * UNITS + 8 * i));
    }
    OverviewTitleSet set;
    set.menuTable = table;
    const Built built = build(fixture::discOf({{1, fixture::titleSetImage(set)}}));
    const auto& menus = built.overview.titleSetFacts.at(0).menuLanguages;
    ASSERT_TRUE(menus);
    ASSERT_EQ(menus->size(), UNITS);
    // Read: its entries name no menu type of 2 to 7.
    EXPECT_EQ(menus->front().menuTypes, std::optional<std::uint8_t>(0));
    // Unit i claims 999 - i entries: the first few spend the bound of 4 × 16008 / 8, and
    // those after them that claim more than is left are not read.
    EXPECT_FALSE((*menus)[UNITS / 2].menuTypes);
  }
}

TEST(OverviewHostile, CorpusFilesAsDiscs) {
  for (const corpus::Case& item : corpus::cases()) {
    SCOPED_TRACE(item.name);
    for (const bool manager : {true, false}) {
      std::map<unsigned, std::vector<std::uint8_t>> files = {{1, item.image}};
      if (manager) {
        files[VIDEO_MANAGER] = item.image;
      }
      const DiscOverview overview = build(fixture::discOf(files)).overview;
      EXPECT_TRUE(nlohmann::json::accept(jsonOf(overview)));
      static_cast<void>(textOf(overview));
      static_cast<void>(fixture::capture(
          [&](Output& out) { ifoPrintChapterFile(out, overview, 1, ChapterFormat::OGM); }));
    }
  }
}

// ---------------------------------------------------------------- a title in full

// A title's cells, chain after chain.
std::vector<TitleCell> cellsOf(const TitleFacts& facts) {
  std::vector<TitleCell> cells;
  for (const auto& chain : facts.chains) {
    cells.insert(cells.end(), chain->cells.begin(), chain->cells.end());
  }
  return cells;
}

std::string titleTextOf(const DiscOverview& overview, unsigned number) {
  return fixture::capture([&](Output& out) {
           EXPECT_EQ(ifoPrintTitle(out, overview, number), ViewOutcome::PRINTED);
         })
      .out;
}

// A title of ten chapters, each in a chain of its own, in the reverse of the chains'
// order: chain c holds c + 1 cells, its program 2 at cell c + 1. Each chapter's first cell
// is its own chain's.
TEST(OverviewFacts, ChaptersFindTheirChainsAmongMany) {
  fixture::PlayDisc disc;
  fixture::PlayTitleSet set;
  fixture::Title title;
  for (unsigned c = 1; c <= 10; ++c) {
    fixture::ProgramChain chain =
        fixture::playChain(std::vector<std::uint32_t>(c + 1, fixture::palTime(0, 0, 10)), 1000 * c);
    chain.programMap = {1, static_cast<std::uint8_t>(c + 1)};
    set.chains.push_back(chain);
    title.chapters.push_back({static_cast<std::uint16_t>(11 - c), 2});
  }
  set.titles = {title};
  disc.titleSets = {set};
  disc.titles = {{.angles = 1, .chapters = 10, .titleSet = 1, .titleInSet = 1}};
  const DiscOverview overview = build(fixture::playDisc(disc)).overview;
  ASSERT_EQ(overview.titles.size(), 1U);
  ASSERT_TRUE(overview.titles[0].facts);
  const std::vector<TitleChapter>& chapters = overview.titles[0].facts->chapters;
  ASSERT_EQ(chapters.size(), 10U);
  for (unsigned k = 1; k <= 10; ++k) {
    EXPECT_EQ(chapters[k - 1].chain, 11 - k);
    EXPECT_EQ(chapters[k - 1].firstCell, 12 - k) << "chapter " << k;
  }
}

// What MANIFEST.md says was authored, in the new fields: still_cells' LPCM stream and
// still times, pal_16x9's two audio and two sub-picture streams as the title maps them,
// large_tables' 198 cells.
TEST(OverviewFacts, AuthoredDiscsAsAuthored) {
  {
    const DiscOverview overview = build(fixture::authoredDisc("still_cells")).overview;
    const TitleOverview& title = overview.titles.at(0);
    ASSERT_TRUE(title.audio && title.facts);
    const AudioStream& lpcm = title.audio->at(0);
    EXPECT_EQ(lpcm.coding, "LPCM");
    EXPECT_EQ(lpcm.quantizationBits, 16U);
    EXPECT_EQ(lpcm.sampleRateHz, 48000U);
    EXPECT_EQ(lpcm.channels, 2U);
    EXPECT_EQ(lpcm.language, "it");
    ASSERT_EQ(title.facts->audio.size(), 1U);
    EXPECT_EQ(title.facts->audio[0].streamId, 0xA0U);
    std::vector<unsigned> stills;
    for (const TitleCell& cell : cellsOf(*title.facts)) {
      stills.push_back(cell.stillTime);
    }
    EXPECT_EQ(stills, (std::vector<unsigned>{5, STILL_INFINITE, 3, 0}));
    // Chapter 2 starts still_b's first cell, chapter 3 its third.
    ASSERT_EQ(title.facts->chapters.size(), 3U);
    EXPECT_EQ(title.facts->chapters[1].firstCell, 2U);
    EXPECT_EQ(title.facts->chapters[2].firstCell, 4U);
  }
  {
    const DiscOverview overview = build(fixture::authoredDisc("pal_16x9")).overview;
    for (const TitleOverview& title : overview.titles) {
      ASSERT_TRUE(title.facts);
      ASSERT_EQ(title.facts->audio.size(), 2U);
      EXPECT_EQ(title.facts->audio[0].streamId, 0x80U);
      EXPECT_EQ(title.facts->audio[1].streamId, 0x81U);
      ASSERT_EQ(title.facts->subpictures.size(), 2U);
      // Shown wide, as a 16:9 title is: streams 0x20 and 0x21.
      EXPECT_EQ(ifoSubpictureStreamId(title.facts->subpictures[0].wide), 0x20U);
      EXPECT_EQ(ifoSubpictureStreamId(title.facts->subpictures[1].wide), 0x21U);
      EXPECT_EQ(title.subpictures->at(0).language, "en");
      EXPECT_EQ(title.subpictures->at(1).language, "fr");
    }
  }
  {
    const DiscOverview overview = build(fixture::authoredDisc("large_tables")).overview;
    const TitleOverview& title = overview.titles.at(0);
    ASSERT_TRUE(title.facts);
    const std::vector<TitleCell> cells = cellsOf(*title.facts);
    EXPECT_EQ(cells.size(), 198U);
    EXPECT_EQ(title.facts->chapters.size(), 99U);
    EXPECT_EQ(title.facts->audio.at(0).streamId, 0xC0U);  // MPEG-1
    // No cell is in an angle block, and the cells follow each other on the disc.
    for (std::size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(cells[i].block, nullptr);
      if (i > 0) {
        EXPECT_EQ(cells[i].firstSector, cells[i - 1].lastSector + 1);
      }
    }
  }
}

TEST(OverviewFacts, TitlesRowsWithAnglesAndRestrictions) {
  // clang-format off
  EXPECT_EQ(textOf(build(fixture::angleDisc()).overview),
      "ANGLES: 1 title set, 2 titles\n"
      "\n"
      "Title  Set/T       Length Chap Ang Cells       Size  Video\n"
      "    1    1/1  0:00:40.000    3   3     5    5.1 MiB  MPEG-2 PAL 4:3 720x576\n"
      "       audio: 0x80 en AC3 2ch\n"
      "       angles: chapter 2 (3)\n"
      "    2    1/2  0:00:20.000    1   1     1    400 KiB  MPEG-2 PAL 4:3 720x576\n"
      "       audio: 0x80 en AC3 2ch\n"
      "\n"
      "Main title: 1\n"
      "  title 1 is the longest of 2 titles by what their cells hold, 0:00:40.000\n"
      "  next longest: title 2, 0:00:20.000\n");
  EXPECT_EQ(textOf(build(fixture::restrictedDisc()).overview),
      "RESTRICTED: 1 title set, 2 titles\n"
      "\n"
      "Title  Set/T       Length Chap Ang Cells       Size  Video\n"
      "    1    1/1  0:00:30.030    1   1     2   29.3 MiB  MPEG-2 NTSC 16:9 720x480\n"
      "       audio: 0x80 en AC3 6ch, 0x81 en AC3 2ch (director's comments),\n"
      "              off fr DTS 6ch, 0xa0 de LPCM 2ch (visually impaired)\n"
      "       subpictures: 0x20 en, 0x23 en (forced), off fr (closed caption),\n"
      "                    0x26 de (director's comments)\n"
      "    2    1/2  0:00:15.015    1   1     1    2.0 MiB  MPEG-2 NTSC 16:9 720x480\n"
      "       audio: 0x80 en AC3 6ch, off en AC3 2ch (director's comments),\n"
      "              off fr DTS 6ch, off de LPCM 2ch (visually impaired)\n"
      "       subpictures: off en, off en (forced), off fr (closed caption),\n"
      "                    off de (director's comments)\n"
      "       no skip\n"
      "\n"
      "Main title: 1\n"
      "  title 1 is the longest of 2 titles by what their cells hold, 0:00:30.030\n"
      "  next longest: title 2, 0:00:15.015\n");
  // clang-format on
}

TEST(OverviewFacts, ATitleInFull) {
  // clang-format off
  EXPECT_EQ(titleTextOf(build(fixture::angleDisc()).overview, 1),
      "ANGLES: title 1 (title 1 of title set 1)\n"
      "Length: 0:00:40.000, 1000 frames at 25 a second\n"
      "Chapters: 3, angles: 3, cells: 5, program chains: 1\n"
      "Size: 2600 sectors, 5324800 bytes (5.1 MiB), 1065 kbit/s on average\n"
      "Video: MPEG-2 PAL 4:3 720x576\n"
      "Flags: none\n"
      "\n"
      "Audio\n"
      "   # Id   ffmpeg    Lang Coding Ch  Rate Bits DRC Mode     Extension\n"
      "   1 0x80 0:i:0x80  en   AC3     2 48000    - -   -        -\n"
      "\n"
      "Subpictures\n"
      "  none\n"
      "\n"
      "Chapters\n"
      "     #        Start Chain Program Cell Angles\n"
      "     1  0:00:00.000     1       1    1      1\n"
      "     2  0:00:10.000     1       2    2      3\n"
      "     3  0:00:30.000     1       3    5      1\n"
      "\n"
      "Cells\n"
      "  program chain 1\n"
      "  Cell   VOB  Id    First     Last Sectors      Length Still Cmd\n"
      "     1     1   1        0      999    1000 0:00:10.000     -   -  seamless\n"
      "     2     1   2     1000     1399     400 0:00:20.000     -   -\n"
      "         angle block first, seamless, interleaved\n"
      "     3     1   3     1100     1499     400 0:00:20.000     -   -\n"
      "         angle block, seamless, interleaved\n"
      "     4     1   4     1200     1599     400 0:00:20.000     -   -\n"
      "         angle block last, seamless, interleaved\n"
      "     5     1   5     1600     2599    1000 0:00:10.000     -   -  seamless\n"
      "\n"
      "Prohibited user operations\n"
      "  title: none\n"
      "  program chain 1: none\n"
      "\n"
      "VOB files of title set 1\n"
      "  none\n");
  EXPECT_EQ(titleTextOf(build(fixture::restrictedDisc()).overview, 2),
      "RESTRICTED: title 2 (title 2 of title set 1)\n"
      "Length: 0:00:15.015, 450 frames at 30000/1001 a second\n"
      "Chapters: 1, angles: 1, cells: 1, program chains: 1\n"
      "Size: 1000 sectors, 2048000 bytes (2.0 MiB), 1091 kbit/s on average\n"
      "Video: MPEG-2 NTSC 16:9 720x480\n"
      "Flags: none\n"
      "\n"
      "Audio\n"
      "   # Id   ffmpeg    Lang Coding Ch  Rate Bits DRC Mode     Extension\n"
      "   1 0x80 0:i:0x80  en   AC3     6 48000    - -   -        normal\n"
      "   2 off  -         en   AC3     2 48000    - -   -        director's comments\n"
      "   3 off  -         fr   DTS     6 48000    - -   -        -\n"
      "   4 off  -         de   LPCM    2 96000   24 no  -        visually impaired\n"
      "\n"
      "Subpictures\n"
      "   # 4:3  Wide Letterbox Pan-scan Lang Extension\n"
      "   1 off  -    -         -        en   normal\n"
      "   2 off  -    -         -        en   forced\n"
      "   3 off  -    -         -        fr   closed caption\n"
      "   4 off  -    -         -        de   director's comments\n"
      "\n"
      "Chapters\n"
      "     #        Start Chain Program Cell Angles\n"
      "     1  0:00:00.000     2       1    1      1\n"
      "\n"
      "Cells\n"
      "  program chain 2\n"
      "  Cell   VOB  Id    First     Last Sectors      Length Still Cmd\n"
      "     1     1   1    15000    15999    1000 0:00:15.015    5s   -\n"
      "\n"
      "Prohibited user operations\n"
      "  title: time play, chapter play\n"
      "  program chain 2: stop, next chapter, fast forward, title menu call,\n"
      "                   root menu call\n"
      "\n"
      "VOB files of title set 1\n"
      "  none\n");
  // clang-format on
  // Title 1's sub-pictures by display, and its cell command.
  const std::string film = titleTextOf(build(fixture::restrictedDisc()).overview, 1);
  EXPECT_NE(film.find("   1 0x20 0x20 0x21      0x22     en   normal\n"
                      "   2 0x23 0x23 0x24      0x25     en   forced\n"
                      "   3 off  -    -         -        fr   closed caption\n"
                      "   4 0x26 0x26 0x26      0x26     de   director's comments\n"),
            std::string::npos)
      << film;
  EXPECT_NE(film.find("     2     1   2     5000    14999   10000 0:00:20.020     -   1\n"),
            std::string::npos)
      << film;
}

TEST(OverviewFacts, AbsentTitleIsAnError) {
  const DiscOverview overview = build(fixture::angleDisc()).overview;
  const fixture::Run run = fixture::capture(
      [&](Output& out) { EXPECT_EQ(ifoPrintTitle(out, overview, 3), ViewOutcome::FAILED); });
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ifo-report: ANGLES: no title 3 (the disc has 1 to 2)\n");
}

// Without the video manager the titles have no numbers on the disc: a title in full is
// named by its title set, and a disc without titles says so.
TEST(OverviewFacts, ATitleOfATitleSetAlone) {
  fixture::PlayDisc played;
  fixture::PlayTitleSet set;
  set.chains = {fixture::playChain({palTime(0, 0, 10)}, 1000)};
  set.titles = {{{{1, 1}}}};
  played.titleSets = {set};
  std::map<unsigned, std::vector<std::uint8_t>> files = fixture::playDiscFiles(played);
  files.erase(VIDEO_MANAGER);
  const std::string text = titleTextOf(build(fixture::discOf(files)).overview, 1);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "DISC: title 1 of title set 1\n");
  played.titleSets[0].titles.clear();
  files = fixture::playDiscFiles(played);
  files.erase(VIDEO_MANAGER);
  const DiscOverview none = build(fixture::discOf(files)).overview;
  const fixture::Run run = fixture::capture(
      [&](Output& out) { EXPECT_EQ(ifoPrintTitle(out, none, 1), ViewOutcome::FAILED); });
  EXPECT_EQ(run.err, "ifo-report: DISC: no title 1 (the disc has no titles)\n");
}

// Titles that play the same chain share its facts: a disc of many titles naming one
// long chain costs the chain once, not once a title.
TEST(OverviewFacts, TitlesShareTheirChainsFacts) {
  OverviewTitleSet set;
  set.chains = {
      {palTime(0, 0, 10), {{palTime(0, 0, 5), 0, 99}, {palTime(0, 0, 5), 100, 199}}, {1, 2}}};
  set.titles = {{{{1, 1}}}, {{{1, 1}, {1, 2}}}};
  const DiscOverview overview =
      build(withManager(set, {{.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 1},
                              {.angles = 1, .chapters = 2, .titleSet = 1, .titleInSet = 2}}))
          .overview;
  ASSERT_EQ(overview.titles.size(), 2U);
  const TitleFacts& first = *overview.titles[0].facts;
  const TitleFacts& second = *overview.titles[1].facts;
  ASSERT_EQ(first.chains.size(), 1U);
  ASSERT_EQ(second.chains.size(), 1U);
  EXPECT_EQ(first.chains[0].get(), second.chains[0].get());
  EXPECT_EQ(first.chapters.size(), 1U);
  EXPECT_EQ(second.chapters.size(), 2U);
  EXPECT_EQ(second.chapters[1].firstCell, 2U);
  EXPECT_EQ(first.sectors, 200U);
}

// Every line of the rows and of each title in full fits a terminal of 80 columns.
TEST(OverviewFacts, EveryLineFitsEightyColumns) {
  std::vector<std::pair<std::string, DiscOverview>> discs = {
      {"decoy", build(decoyDisc()).overview},
      {"angles", build(fixture::angleDisc()).overview},
      {"restricted", build(fixture::restrictedDisc()).overview}};
  for (const char* name :
       {"ntsc_4x3", "pal_16x9", "two_titlesets", "menu_langs", "large_tables", "still_cells"}) {
    discs.emplace_back(name, build(fixture::authoredDisc(name)).overview);
  }
  for (const auto& [name, overview] : discs) {
    std::string text = textOf(overview);
    for (unsigned number = 1; number <= overview.titles.size(); ++number) {
      text += titleTextOf(overview, number);
    }
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      ASSERT_NE(end, std::string::npos);
      EXPECT_LE(end - start, 80U) << name << ": " << text.substr(start, end - start);
      start = end + 1;
    }
  }
}

// The disc's own facts: the regions it allows and its provider.
TEST(OverviewFacts, TheDisc) {
  const DiscOverview overview = build(fixture::restrictedDisc()).overview;
  ASSERT_TRUE(overview.manager);
  EXPECT_EQ(overview.manager->regions, std::vector<unsigned>{2});
  EXPECT_EQ(overview.manager->providerId, "IFO-REPORT TEST");
  ASSERT_EQ(overview.titleSetFacts.size(), 1U);
  EXPECT_EQ(overview.titleSetFacts[0].category, 0U);
  // A title set alone has no video manager.
  const DiscOverview alone =
      build(fixture::discOf({{1, fixture::titleSetImage(OverviewTitleSet{})}})).overview;
  EXPECT_FALSE(alone.manager);
}

}  // namespace
