// The title overview: the authored discs against what was authored (tests/authored/
// MANIFEST.md), a decoy disc built field by field, the JSON document and its schema,
// --chapters, and hostile discs.
#include "overview.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "corpus_cases.hpp"
#include "fixture/discs.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/title_discs.hpp"
#include "overview_json.hpp"
#include "overview_print.hpp"

namespace {

using fixture::ntscTime;
using fixture::OverviewAudio;
using fixture::OverviewCell;
using fixture::OverviewChain;
using fixture::OverviewTitleSet;
using fixture::palTime;
using fixture::TitleSearchEntry;

// One run of the overview builder: what it returned and what it wrote as diagnostics, kept
// together so that a test can check both from a single build.
struct Built {
  DiscOverview overview;
  // Empty when the build gave no warning; the exact-text checks on it therefore also prove that
  // nothing further was written.
  std::string err;
};

// Runs the builder inside the fixture's capture, since it reports through an Output. The lambda
// assigns to built by reference, so the overview is filled by the time capture returns and its
// error text is stored. Standard output of the build is dropped here.
Built build(const Disc& disc) {
  Built built;
  built.err =
      fixture::capture([&](Output& out) { built.overview = ifoBuildOverview(out, disc); }).err;
  return built;
}

// Gives the printed rows and the main title section as one string. Diagnostics of the printing are
// dropped, so a test that cares about them has to capture the call itself.
std::string textOf(const DiscOverview& overview) {
  return fixture::capture([&](Output& out) { ifoPrintOverview(out, overview); }).out;
}

// Keeps the order of the reasons and drops their codes; the JSON tests compare the codes as well.
std::vector<std::string> reasonTexts(const MainTitle& main) {
  std::vector<std::string> texts;
  for (const MainTitleReason& reason : main.reasons) {
    texts.push_back(reason.text);
  }
  return texts;
}

// An absent length becomes -1.0, which no real length can equal, so a comparison with an authored
// length fails instead of dereferencing an empty optional. Two absent lengths do compare equal
// through this helper.
double seconds(const std::optional<FrameCount>& length) {
  return length ? ifoSeconds(*length) : -1.0;
}

// ---------------------------------------------------------------- authored discs

struct AuthoredAudio {
  std::string language;
  std::string coding;
  unsigned channels;
};

// What one title is expected to hold. The table below fills it by position, so a field added or
// moved here shifts the meaning of each row there.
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
  // Language codes, in the order of the title's sub-picture streams.
  std::vector<std::string> subpictures;
};

// One authored disc with its expectations. The name serves twice: it opens the disc and labels a
// failure. The gop field is the tolerance for each time compared, because authored chapter points
// snap to whole groups of pictures.
struct AuthoredDisc {
  std::string name;
  unsigned titleSets;
  double gop;  // NTSC 15 frames (0.5005 s), PAL 25 frames (1 s)
  // In disc order: the entry at index i is checked against title i + 1.
  std::vector<AuthoredTitle> titles;
};

// 15 frames of 1001/30000 s each: 15 × 1001 / 30000 = 0.5005 s.
constexpr double NTSC_GOP = 0.5005;
constexpr double PAL_GOP = 1.0;

// Chapters are 3.003 s apart, which is six NTSC groups of pictures. From index 84 on, each start
// lies one group earlier: index 83 is at 249.249 s, index 84 at 252.252 - 0.5005 = 251.7515 s, so
// that one step is 2.5025 s long. The last, index 98, is at 293.7935 s.
std::vector<double> largeTablesChapters() {
  std::vector<double> starts;
  for (int k = 0; k < 99; ++k) {
    starts.push_back(k < 84 ? 3.003 * k : 3.003 * k - 0.5005);
  }
  return starts;
}

// The table that the authored test walks. Each title row reads: title set, title in set, chapters,
// cells, seconds, chapter starts, TV system, aspect ratio, resolution, audio, sub-picture
// languages. Numbers and order must agree with the disc, since titles are matched by position.
std::vector<AuthoredDisc> authoredDiscs() {
  // The stereo English AC3 stream that several of the discs share.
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

// Builds each authored disc once and compares it title by title. Counts and names must match
// exactly; times may be off by one group of pictures. The traces name the disc and the title,
// since every check runs in the same loops.
TEST(OverviewAuthored, TitlesAsAuthored) {
  for (const AuthoredDisc& authored : authoredDiscs()) {
    SCOPED_TRACE(authored.name);
    const Built built = build(fixture::authoredDisc(authored.name));
    const DiscOverview& overview = built.overview;
    // An authored disc must be read without a single warning.
    EXPECT_EQ(built.err, "");
    EXPECT_EQ(overview.titleSets, authored.titleSets);
    // Fatal on purpose: the loop indexes both lists by the same i, and a shorter list of titles
    // would be read past its end. A failure here ends the whole test, so the discs after it go
    // unchecked.
    ASSERT_EQ(overview.titles.size(), authored.titles.size());
    for (std::size_t i = 0; i < authored.titles.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const AuthoredTitle& want = authored.titles[i];
      const TitleOverview& got = overview.titles[i];
      EXPECT_EQ(got.title, i + 1);
      EXPECT_EQ(got.titleSet, want.titleSet);
      EXPECT_EQ(got.titleInSet, want.titleInSet);
      // No authored title has angles, so the expected value is a constant and not a field of the
      // table.
      EXPECT_EQ(got.angles, 1U);
      EXPECT_EQ(got.chapters, want.chapters);
      EXPECT_EQ(got.cells, want.cells);
      EXPECT_NEAR(seconds(got.length), want.seconds, authored.gop);
      // The starts are absent for a title that could not be read, so presence is asserted before
      // the list is dereferenced; the same holds for the video, audio and sub-picture checks
      // below.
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
        // All the authored streams are sampled at 48 kHz, whatever their coding.
        EXPECT_EQ((*got.audio)[a].sampleRateHz, 48000U);
      }
      ASSERT_TRUE(got.subpictures);
      ASSERT_EQ(got.subpictures->size(), want.subpictures.size());
      for (std::size_t s = 0; s < want.subpictures.size(); ++s) {
        EXPECT_EQ((*got.subpictures)[s].language, want.subpictures[s]);
      }
      // None of the authored titles may raise a flag. That guards against false alarms: for
      // example, the two titles of pal_16x9 are equally long but must not count as having the same
      // cells.
      EXPECT_EQ(got.flags, std::vector<std::string>{});
    }
    // Title 1 wins on each of these discs, also where lengths tie: both titles of pal_16x9 last 3
    // s, and a tie goes to the lower number.
    EXPECT_EQ(overview.mainTitle.title, 1U);
  }
}

// The NTSC time fields count 30 labels a second of 1001/30000 s each: the 4 s clip of
// ntsc_4x3 lasts a little longer than 4 s, never 0.1 % less.
TEST(OverviewAuthored, NtscLengthsAreNotShort) {
  const DiscOverview overview = build(fixture::authoredDisc("ntsc_4x3")).overview;
  ASSERT_TRUE(overview.titles.at(0).length);
  // The rate is checked apart from the value, because the same number of labels means a different
  // time at another rate: 120 labels are 120 × 1001 / 30000 = 4.004 s here.
  EXPECT_EQ(overview.titles[0].length->rate, FrameRate::NTSC_30);
  EXPECT_GE(seconds(overview.titles[0].length), 4.0);
}

TEST(OverviewChapters, MuxerFormatExactly) {
  const DiscOverview overview = build(fixture::authoredDisc("pal_16x9")).overview;
  const fixture::Run run = fixture::capture(
      [&](Output& out) { EXPECT_EQ(ifoPrintChapters(out, overview, 1), ViewOutcome::PRINTED); });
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
  const fixture::Run run = fixture::capture(
      [&](Output& out) { EXPECT_EQ(ifoPrintChapters(out, overview, 1), ViewOutcome::PRINTED); });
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
      EXPECT_EQ(ifoPrintChapters(out, overview, number), ViewOutcome::FAILED);
    });
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ifo-report: pal_16x9: no title " + std::to_string(number) +
                           " (the disc has 1 to 2)\n");
  }
  const DiscOverview empty =
      build(fixture::discOf({{VIDEO_MANAGER, fixture::videoManagerImage(0, {})}})).overview;
  const fixture::Run run = fixture::capture(
      [&](Output& out) { EXPECT_EQ(ifoPrintChapters(out, empty, 1), ViewOutcome::FAILED); });
  EXPECT_EQ(run.err, "ifo-report: DISC: no title 1 (the disc has no titles)\n");
}

// ---------------------------------------------------------------- the decoy disc

// Sectors of the film's two halves, and of the decoys' pieces.
OverviewCell palCell(unsigned minutes, std::uint32_t first, std::uint32_t last) {
  // Splits minutes into the hours and minutes fields of the time: 100 would give 1 hour and 40
  // minutes. Both sectors are inclusive, so 1000 to 1999 is 1000 sectors.
  return {palTime(minutes / 60, minutes % 60, 0), first, last};
}

// A title set in which title k plays chain k, and each chain after the first carries one trait
// that the overview must notice or see through. Chains 3 and 4 play the same cells so that one can
// be reported as a copy of the other.
OverviewTitleSet decoyTitleSet() {
  // The video attributes stay at the fixture's defaults, which the exact text further down shows
  // as PAL 16:9 720x576. Changing those defaults changes that text.
  OverviewTitleSet set;
  set.audio = {{0x04, 0x05, {'e', 'n'}},   // AC3, 48 kHz, 6 channels
               {0xC4, 0x05, {'d', 'e'}}};  // DTS, 48 kHz, 6 channels
  set.subpictureLanguages = {{'e', 'n'}, {'f', 'r'}};
  // Each chain is its own playing time, its cells as time, first and last sector, and then a
  // program map. The map {1, 2} puts program 1 at cell 1 and program 2 at cell 2. Chain time and
  // cell times are independent here, which is what lets chain 7 contradict itself.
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
  // Each title lists its chapters as pairs of chain and program. Titles 1 and 3 have two chapters
  // in one chain; the rest have one.
  set.titles = {{{{1, 1}, {1, 2}}}, {{{2, 1}}}, {{{3, 1}, {3, 2}}}, {{{4, 1}}},
                {{{5, 1}}},         {{{6, 1}}}, {{{7, 1}}}};
  return set;
}

// The video manager lists eight titles over two title sets, but only set 1 is supplied. The entry
// for set 2 is fifth, so the numbers shift after it: titles 1 to 4 play chains 1 to 4, while
// titles 6, 7 and 8 play chains 5, 6 and 7.
Disc decoyDisc() {
  // Takes the title set and the title's number within it first, then the chapter count, which must
  // agree with the part-of-title list above for the title to be readable.
  const auto entry = [](std::uint8_t titleSet, std::uint8_t titleInSet, std::uint16_t chapters) {
    return TitleSearchEntry{
        .angles = 1, .chapters = chapters, .titleSet = titleSet, .titleInSet = titleInSet};
  };
  const std::vector<TitleSearchEntry> titles = {
      entry(1, 1, 2), entry(1, 2, 1), entry(1, 3, 2),
      entry(1, 4, 1), entry(2, 1, 1),  // title set 2 is not on the disc
      entry(1, 5, 1), entry(1, 6, 1), entry(1, 7, 1)};
  // The first argument of the manager image is the number of title sets it claims. It is 2
  // although one set follows, and the printed heading repeats the claim.
  return fixture::discOf({{VIDEO_MANAGER, fixture::videoManagerImage(2, titles)},
                          {1, fixture::titleSetImage(decoyTitleSet())}},
                         std::nullopt, "DECOY");
}

// Checks the flags of the eight titles and then the choice of main title with its reasons, which
// depends on those flags and on the measured cells.
TEST(OverviewDecoy, FlagsAndTheMainTitle) {
  const Built built = build(decoyDisc());
  // A missing title set is reported as a flag on its title and not as a warning.
  EXPECT_EQ(built.err, "");
  const DiscOverview& overview = built.overview;
  ASSERT_EQ(overview.titles.size(), 8U);
  using Flags = std::vector<std::string>;
  // One list for each title, in the order the flags are printed. Title 3 has none although title 4
  // plays the same cells: the later title points back to the earlier. Title 7's chain time of 95
  // minutes equals 40 + 15 + 40, so it is not flagged for its length.
  const std::vector<Flags> flags = {
      {},
      {"cells out of order"},
      {},
      {"same cells as title 3"},
      {"title set missing"},
      {"zero-length cells"},
      {"cells out of order", "cells repeated"},
      {"length differs from its cells"},
  };
  for (std::size_t i = 0; i < flags.size(); ++i) {
    EXPECT_EQ(overview.titles[i].flags, flags[i]) << "title " << i + 1;
  }
  // The longest by its cells, out of order or not; title 7's chain claims 1:35 over
  // 55 minutes of distinct cells, title 8's 30 minutes over 20.
  EXPECT_EQ(overview.mainTitle.title, 2U);
  // The evidence says what the choice rests on; for this disc it is length alone.
  EXPECT_EQ(overview.mainTitle.evidence, MainTitleEvidence::LENGTH);
  // Seven titles are ranked: the eight less the one whose set is missing, so the title of zero
  // length still counts. Titles 3 and 4 both last 80 minutes, and the runner-up is the one with
  // the lower number.
  EXPECT_EQ(reasonTexts(overview.mainTitle),
            (Flags{"title 2 is the longest of 7 titles by what their cells hold, 1:40:00.000",
                   "its cells are out of order: it is ranked by their length all the same",
                   "1 title whose title set is missing", "next longest: title 3, 1:20:00.000"}));
}

TEST(OverviewDecoy, TextExactly) {
  const DiscOverview overview = build(decoyDisc()).overview;
  // clang-format off
  EXPECT_EQ(textOf(overview),
      "DECOY: 2 title sets, 8 titles\n"
      "\n"
      "Title  Set/T       Length Chap Ang Cells  Video                     Audio         Subpictures\n"
      "    1    1/1  0:10:00.000    2   1     2  MPEG-2 PAL 16:9 720x576   en AC3 6ch    en fr\n"
      "                                                                    de DTS 6ch\n"
      "    2    1/2  1:40:00.000    1   1     3  MPEG-2 PAL 16:9 720x576   en AC3 6ch    en fr\n"
      "                                                                    de DTS 6ch\n"
      "       flags: cells out of order\n"
      "    3    1/3  1:20:00.000    2   1     2  MPEG-2 PAL 16:9 720x576   en AC3 6ch    en fr\n"
      "                                                                    de DTS 6ch\n"
      "    4    1/4  1:20:00.000    1   1     2  MPEG-2 PAL 16:9 720x576   en AC3 6ch    en fr\n"
      "                                                                    de DTS 6ch\n"
      "       flags: same cells as title 3\n"
      "    5    2/1            ?    1   1     ?  ?                         ?             ?\n"
      "       flags: title set missing\n"
      "    6    1/5  0:00:00.000    1   1     2  MPEG-2 PAL 16:9 720x576   en AC3 6ch    en fr\n"
      "                                                                    de DTS 6ch\n"
      "       flags: zero-length cells\n"
      "    7    1/6  1:35:00.000    1   1     3  MPEG-2 PAL 16:9 720x576   en AC3 6ch    en fr\n"
      "                                                                    de DTS 6ch\n"
      "       flags: cells out of order, cells repeated\n"
      "    8    1/7  0:30:00.000    1   1     1  MPEG-2 PAL 16:9 720x576   en AC3 6ch    en fr\n"
      "                                                                    de DTS 6ch\n"
      "       flags: length differs from its cells\n"
      "\n"
      "Main title: 2\n"
      "  title 2 is the longest of 7 titles by what their cells hold, 1:40:00.000\n"
      "  its cells are out of order: it is ranked by their length all the same\n"
      "  1 title whose title set is missing\n"
      "  next longest: title 3, 1:20:00.000\n");
  // clang-format on
}

TEST(OverviewDecoy, ChaptersOfAMultiChapterTitle) {
  const DiscOverview overview = build(decoyDisc()).overview;
  const fixture::Run run = fixture::capture(
      [&](Output& out) { EXPECT_EQ(ifoPrintChapters(out, overview, 3), ViewOutcome::PRINTED); });
  EXPECT_EQ(run.out,
            "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Chapter 01\n"
            "CHAPTER02=00:40:00.000\nCHAPTER02NAME=Chapter 02\n");
}

// When no title can be ranked the main title must be empty, not a default such as title 1, and the
// reasons must say why.
TEST(OverviewDecoy, EveryTitleFlaggedNamesNone) {
  // The video manager alone: every title's set is missing.
  const Disc disc = fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(
                           1, {{.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 1}})}});
  const DiscOverview overview = build(disc).overview;
  // Compared with an empty optional, since 0 would be a value.
  EXPECT_EQ(overview.mainTitle.title, std::nullopt);
  // With a single title the sentence speaks of the one title; the reason that counts the missing
  // sets still follows it.
  EXPECT_EQ(reasonTexts(overview.mainTitle),
            (std::vector<std::string>{"the one title has no length to rank",
                                      "1 title whose title set is missing"}));
  // The printed form of an empty choice is the word none, with the reasons indented below it as
  // for a title that was chosen.
  EXPECT_NE(textOf(overview).find("\nMain title: none\n  the one title has no length to rank\n"),
            std::string::npos);
}

// Sectors count within a title set's own files: two sets' cells at the same sectors are
// other cells.
TEST(OverviewDecoy, SameSectorsInTwoTitleSetsAreOtherCells) {
  // One image serves as both title sets, so their cells agree in every number and only the title
  // set tells them apart.
  OverviewTitleSet set;
  set.chains = {{palTime(0, 0, 5), {{palTime(0, 0, 5), 1, 2}}}};
  // Two titles on the same chain, which gives title set 2 a true pair of equals to set against the
  // false pair across the sets.
  set.titles = {{{{1, 1}}}, {{{1, 1}}}};
  const auto entry = [](std::uint8_t titleSet, std::uint8_t titleInSet) {
    return TitleSearchEntry{
        .angles = 1, .chapters = 1, .titleSet = titleSet, .titleInSet = titleInSet};
  };
  // Title 1 plays from set 1, titles 2 and 3 from set 2. Comparing sectors without the set would
  // flag title 2 as a copy of title 1.
  const Disc disc = fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(2, {entry(1, 1), entry(2, 1), entry(2, 2)})},
       {1, fixture::titleSetImage(set)},
       {2, fixture::titleSetImage(set)}});
  const DiscOverview overview = build(disc).overview;
  ASSERT_EQ(overview.titles.size(), 3U);
  EXPECT_EQ(overview.titles[0].flags, std::vector<std::string>{});
  EXPECT_EQ(overview.titles[1].flags, std::vector<std::string>{});
  // The pointer names the first title with these cells in the same set, which is title 2 and not
  // title 1.
  EXPECT_EQ(overview.titles[2].flags, std::vector<std::string>{"same cells as title 2"});
}

// ---------------------------------------------------------------- streams and lengths

TEST(OverviewStreams, CodingsChannelsAndRates) {
  // One title with six audio streams, each chosen to exercise another coding, channel count, rate
  // or language case. The streams are checked by index, so their order in the list matters.
  OverviewTitleSet set;
  set.video[0] = 0x40;                    // MPEG-2, NTSC, 4:3
  set.video[1] = 0x18;                    // 352 wide at half height
  set.audio = {{0x04, 0x05, {'e', 'n'}},  // AC3 6ch
               {0xC4, 0x05, {'d', 'e'}},  // DTS 6ch
               {0x84, 0x11, {'f', 'r'}},  // LPCM, 96 kHz, 2ch
               {0x44, 0x01, {'e', 's'}},  // MPEG-1, 2ch
               {0x60, 0x00, {'x', 'x'}},  // MPEG-2, no language code, 1ch
               {0x20, 0x27, {0, 0}}};     // coding 1 and sample rate 2: not in the layout
  // The times use the NTSC rate to agree with the video byte above.
  set.chains = {{ntscTime(0, 0, 10), {{ntscTime(0, 0, 10), 1, 2}}}};
  set.titles = {{{{1, 1}}}};
  const Disc disc = fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(
                           1, {{.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 1}})},
       {1, fixture::titleSetImage(set)}});
  const DiscOverview overview = build(disc).overview;
  const TitleOverview& title = overview.titles.at(0);
  // Asserted together before either is dereferenced.
  ASSERT_TRUE(title.video && title.audio);
  EXPECT_EQ(title.video->tvSystem, "NTSC");
  EXPECT_EQ(title.video->aspectRatio, "4:3");
  EXPECT_EQ(title.video->resolution, "352x240");
  const std::vector<AudioStream>& audio = *title.audio;
  // All six are listed, including the one whose coding is not known: an odd stream must not be
  // dropped, or the numbers of those after it would shift.
  ASSERT_EQ(audio.size(), 6U);
  EXPECT_EQ(audio[0].coding, "AC3");
  // The channel count is the low three bits of the second byte plus one: 0x05 gives 6, 0x11 gives
  // 2, 0x00 gives 1 and 0x27 gives 8.
  EXPECT_EQ(audio[0].channels, 6U);
  EXPECT_EQ(audio[1].coding, "DTS");
  EXPECT_EQ(audio[2].coding, "LPCM");
  EXPECT_EQ(audio[2].sampleRateHz, 96000U);
  EXPECT_EQ(audio[3].coding, "MPEG-1");
  EXPECT_EQ(audio[3].language, "es");
  EXPECT_EQ(audio[4].coding, "MPEG-2");
  // The two bytes hold letters, but the stream's first byte says that it has no language code, so
  // they must not be reported as one.
  EXPECT_EQ(audio[4].language, std::nullopt);
  EXPECT_EQ(audio[4].channels, 1U);
  // Values outside the layout become empty one field at a time. The coding and rate of this stream
  // are unknown while its channel count, 0x07 + 1 = 8, is still given.
  EXPECT_EQ(audio[5].coding, std::nullopt);
  EXPECT_EQ(audio[5].sampleRateHz, std::nullopt);
  EXPECT_EQ(audio[5].channels, 8U);
  // 10 s of NTSC labels: 300 of 1001/30000 s.
  ASSERT_TRUE(title.length);
  // The count is in labels: 10 s × 30. In real time that is 300 × 1001 / 30000 = 10.01 s, hence
  // the 10010 ms on the next line.
  EXPECT_EQ(title.length->frames, 300U);
  EXPECT_EQ(ifoMilliseconds(*title.length), 10010U);
}

// A title of two chains: its length adds them, each once however many chapters name it;
// the angle block's cells count once; a chapter of the second chain starts after the
// whole first.
TEST(OverviewLengths, ChainsOnceAngleBlocksOnce) {
  // Combines the rules for adding up a title: several chains, a chain named by more than one
  // chapter, an angle block and a cell without time.
  OverviewTitleSet set;
  // Chain 1 lasts 10 + 20 + 0 = 30 s when the angle block counts once, which is its own stated
  // time; adding all three angles would give 70 s. Its programs begin at cells 1, 2 and 5. Chain 2
  // lasts 30 + 30 = 60 s.
  set.chains = {
      {palTime(0, 0, 30),
       {{palTime(0, 0, 10), 1, 9},
        {palTime(0, 0, 20), 10, 19, 0x50},  // an angle block of three: its first
        {palTime(0, 0, 20), 20, 29, 0x90},
        {palTime(0, 0, 20), 30, 39, 0xD0},
        {palTime(0, 0, 0, 0), 40, 49}},  // all-zero time: no rate, no length
       {1, 2, 5}},
      {palTime(0, 1, 0), {{palTime(0, 0, 30), 50, 59}, {palTime(0, 0, 30), 60, 69}}, {1, 2}},
  };
  // Four chapters as chain and program. Chain 1 is named three times, the last time after chain 2,
  // so both the counting once and the order of first use are put to the test.
  set.titles = {{{{1, 1}, {1, 2}, {2, 2}, {1, 3}}}};
  const Disc disc = fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(
                           1, {{.angles = 3, .chapters = 4, .titleSet = 1, .titleInSet = 1}})},
       {1, fixture::titleSetImage(set)}});
  const TitleOverview title = build(disc).overview.titles.at(0);
  ASSERT_TRUE(title.programChains);
  // Each chain appears once, in the order in which the chapters first name it.
  EXPECT_EQ(*title.programChains, (std::vector<unsigned>{1, 2}));
  // Cells are counted as they stand in the chains, 5 + 2, so each angle of the block counts here
  // although the length takes only one.
  EXPECT_EQ(title.cells, 7U);
  ASSERT_TRUE(title.length);
  // 30 s and 60 s at 25 frames a second: 2250 frames.
  EXPECT_EQ(title.length->frames, 90U * 25);
  ASSERT_TRUE(title.chapterStarts);
  // Collected as seconds so that all four starts can be compared in a single check. PAL times here
  // are whole seconds, so comparing doubles exactly is sound.
  std::vector<double> starts;
  for (const FrameCount& start : *title.chapterStarts) {
    starts.push_back(ifoSeconds(start));
  }
  // Chapter 3 enters chain 2 at its cell 2: after chain 1's 30 s and cell 1's 30 s.
  EXPECT_EQ(starts, (std::vector<double>{0.0, 10.0, 60.0, 30.0}));
  // The fifth cell of chain 1 holds no time, which is enough for the flag. The chain's time still
  // agrees with its cells, so no length flag joins it.
  EXPECT_EQ(title.flags, (std::vector<std::string>{"zero-length cells"}));
}

// ---------------------------------------------------------------- lengths and flags

// A disc whose video manager lists each title of title set 1 in order, with the chapters
// its part-of-title entries give.
Disc listedDisc(const OverviewTitleSet& set) {
  std::vector<TitleSearchEntry> titles;
  // Titles are numbered from 1 within the set, hence k + 1. That number is stored in one byte, so
  // a set given to this helper can have at most 255 titles.
  for (std::size_t k = 0; k < set.titles.size(); ++k) {
    // The chapter count is taken from the set itself, so manager and set agree and the titles stay
    // readable. Tests that need a disagreement write the entries themselves and use withManager.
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
    EXPECT_NE(text.find("\n    1    1/1  " + c.text + "    1   1     1  MPEG-2 "),
              std::string::npos)
        << text;
  }
}

// A title whose chains mix 25 and 30 frames a second has no length; the reasons count it
// among the titles of unknown length, and the main title is chosen among the others.
TEST(OverviewLengths, ATitleMixingRatesHasNoLength) {
  OverviewTitleSet set;
  set.chains = {{palTime(0, 1, 0), {{palTime(0, 1, 0), 1, 9}}},
                {ntscTime(0, 1, 0), {{ntscTime(0, 1, 0), 10, 19}}},
                {palTime(0, 0, 30), {{palTime(0, 0, 30), 20, 29}}}};
  set.titles = {{{{1, 1}, {2, 1}}}, {{{3, 1}}}};
  const DiscOverview overview = build(listedDisc(set)).overview;
  const TitleOverview& mixed = overview.titles.at(0);
  EXPECT_EQ(mixed.length, std::nullopt);
  EXPECT_EQ(mixed.cells, 2U);
  EXPECT_EQ(mixed.flags, std::vector<std::string>{});
  EXPECT_EQ(overview.mainTitle.title, 2U);
  EXPECT_EQ(reasonTexts(overview.mainTitle),
            (std::vector<std::string>{"title 2 is the only title whose cells could be measured",
                                      "1 title of unknown length"}));
  EXPECT_NE(textOf(overview).find("\n    1    1/1            ?    2   1     2  MPEG-2 "),
            std::string::npos);
}

// A title whose times are all zero has no rate of its own: its length is no frames at
// its title set's rate.
TEST(OverviewLengths, AZeroLengthTitleKeepsItsTitleSetsRate) {
  // Two video bytes, one for each TV system, with the rate that an empty length must then carry.
  const struct {
    std::uint8_t video;
    FrameRate rate;
  } cases[] = {{0x5C, FrameRate::PAL_25}, {0x40, FrameRate::NTSC_30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.video));
    OverviewTitleSet set;
    set.video[0] = c.video;
    // Both the chain time and the cell time are zero, including the bits that hold the rate, so
    // the rate has to come from somewhere else.
    set.chains = {{0, {{0, 1, 2}}}};
    set.titles = {{{{1, 1}}}};
    const TitleOverview title = build(listedDisc(set)).overview.titles.at(0);
    // The length is present with zero frames. It is a known length of nothing, unlike the absent
    // length of a title that mixes rates.
    ASSERT_TRUE(title.length);
    EXPECT_EQ(title.length->frames, 0U);
    EXPECT_EQ(title.length->rate, c.rate);
    EXPECT_EQ(title.flags, std::vector<std::string>{"zero-length cells"});
  }
}

// "length differs from its cells": by more than a second of real time, either way.
TEST(OverviewFlags, LengthDiffersByMoreThanASecond) {
  // The limit is strict. A difference of 25 PAL frames is exactly 1 s and passes, while 26 frames
  // are 1.04 s and do not. Thirty NTSC labels look like one second in the time field but last
  // 1.001 s, so they are over the limit.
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
    // The title has one chain of one cell, so the case's two times are the only lengths compared.
    set.chains = {{c.chain, {{c.cell, 1, 2}}}};
    set.titles = {{{{1, 1}}}};
    // The whole list is compared, so a case also fails when some other flag turns up.
    EXPECT_EQ(build(listedDisc(set)).overview.titles.at(0).flags,
              c.differs ? std::vector<std::string>{"length differs from its cells"}
                        : std::vector<std::string>{});
  }
}

// Cells play in disc order when each starts past the last sector of the one before it,
// within a chain and from one chain of the title to the next.
TEST(OverviewFlags, CellsOutOfOrderWithinAndAcrossChains) {
  // Each cell lasts 5 s and each chain's time is the sum of its cells, which keeps the length flag
  // out of these cases.
  const std::uint32_t five = palTime(0, 0, 5);
  // The cell played first in each case, sectors 100 to 199. The next one is in order from sector
  // 200 on; at 199 the two share a sector and count as out of order.
  const OverviewCell first{five, 100, 199};
  // Three positions of the following cell, just past, overlapping by one sector, and before, are
  // tried once inside a chain and once across two chains. The chapters decide which chains the
  // title plays, so the cases with two chains need two chapters.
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
    // A single title, so no other title can add a flag for having the same cells.
    set.titles = {{c.chapters}};
    EXPECT_EQ(
        build(listedDisc(set)).overview.titles.at(0).flags,
        c.outOfOrder ? std::vector<std::string>{"cells out of order"} : std::vector<std::string>{});
  }
}

// Flags that would pass column 100 go on to the next line, under the first flag. Two
// titles play one chain of 10 minutes whose cells are out of order and repeated and last
// 15 s (and, in the first case, one of them none): the second title has every flag of
// its cells and "same cells as title 1", whose line would end at column 121, and 102.
TEST(OverviewFlags, TheFlagLineWrapsBeforeColumn100) {
  const OverviewCell cell{palTime(0, 0, 5), 100, 199};
  const OverviewCell before{palTime(0, 0, 5), 0, 99};
  const struct {
    std::vector<OverviewCell> cells;
    std::string flags;
  } cases[] = {
      {{cell, {0, 0, 99}, cell},
       "       flags: cells out of order, cells repeated, zero-length cells, length differs "
       "from its cells,\n"
       "              same cells as title 1\n"},
      {{cell, before, cell},
       "       flags: cells out of order, cells repeated, length differs from its cells,\n"
       "              same cells as title 1\n"},
  };
  for (const auto& c : cases) {
    OverviewTitleSet set;
    set.chains = {{palTime(0, 10, 0), c.cells}};
    set.titles = {{{{1, 1}}}, {{{1, 1}}}};
    const std::string text = textOf(build(listedDisc(set)).overview);
    EXPECT_NE(text.find("MPEG-2 PAL 16:9 720x576   -             -\n" + c.flags + "\n"),
              std::string::npos)
        << text;
  }
}

// ---------------------------------------------------------------- JSON

// The document of pal_16x9, written from the field list and MANIFEST.md: 3 s clips at
// 25 frames a second, chapter points at 0 and 1 s.
TEST(OverviewJson, Pal16x9Exactly) {
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
    "schema": "ifo-report/titles/2", "source": "pal_16x9", "volume": null, "title_sets": 1,
    "titles": [
      {"title": 1, "title_set": 1, "title_in_set": 1, "angles": 1, "chapters": 2,
       "length_s": 3.0, "frames": 75, "frame_rate": "25", "program_chains": [1], "cells": 2,
       "chapter_starts_s": [0.0, 1.0],
       "video": {"mpeg": 2, "tv_system": "PAL", "aspect_ratio": "16:9", "resolution": "720x576"},
       "audio": [{"language": "en", "coding": "AC3", "channels": 2, "sample_rate_hz": 48000},
                 {"language": "de", "coding": "AC3", "channels": 2, "sample_rate_hz": 48000}],
       "subpictures": [{"language": "en"}, {"language": "fr"}], "flags": []},
      {"title": 2, "title_set": 1, "title_in_set": 2, "angles": 1, "chapters": 1,
       "length_s": 3.0, "frames": 75, "frame_rate": "25", "program_chains": [2], "cells": 1,
       "chapter_starts_s": [0.0],
       "video": {"mpeg": 2, "tv_system": "PAL", "aspect_ratio": "16:9", "resolution": "720x576"},
       "audio": [{"language": "en", "coding": "AC3", "channels": 2, "sample_rate_hz": 48000},
                 {"language": "de", "coding": "AC3", "channels": 2, "sample_rate_hz": 48000}],
       "subpictures": [{"language": "en"}, {"language": "fr"}], "flags": []}
    ],
    "main_title": {"title": 1, "name": "title 1", "evidence": "length", "between": [],
      "reasons": [
        {"code": "longest",
         "text": "title 1 is the longest of 2 titles by what their cells hold, 0:00:03.000"},
        {"code": "tie", "text": "as long as title 2; the lower number is taken"}],
      "play_path": []}
  })");
  const std::string text = ifoOverviewJson(build(fixture::authoredDisc("pal_16x9")).overview);
  EXPECT_EQ(nlohmann::ordered_json::parse(text), expected);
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
    "titles": [
      {"title": 1, "title_set": 3, "title_in_set": 4, "angles": 2, "chapters": 5,
       "length_s": null, "frames": null, "frame_rate": null, "program_chains": null,
       "cells": null, "chapter_starts_s": null, "video": null, "audio": null,
       "subpictures": null, "flags": ["title set missing"]}
    ],
    "main_title": {"title": null, "name": null, "evidence": "length", "between": [],
      "reasons": [{"code": "none-ranked", "text": "the one title has no length to rank"},
                  {"code": "title-set-missing", "text": "1 title whose title set is missing"}],
      "play_path": []}
  })");
  EXPECT_EQ(nlohmann::ordered_json::parse(ifoOverviewJson(build(disc).overview)), expected);
}

// A title set without its video manager: its own titles, numbered by nothing.
TEST(OverviewJson, TitleSetAloneExactly) {
  OverviewTitleSet set;
  set.audio = {{0x04, 0x01, {'e', 'n'}}};
  set.chains = {{palTime(0, 0, 8), {{palTime(0, 0, 8), 100, 199}}},
                {palTime(0, 0, 4), {{palTime(0, 0, 4), 200, 299}}}};
  set.titles = {{{{1, 1}}}, {{{2, 1}}}};
  const Disc disc = fixture::discOf({{2, fixture::titleSetImage(set)}});
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
    "schema": "ifo-report/titles/2", "source": "DISC", "volume": null, "title_sets": 1,
    "titles": [
      {"title": null, "title_set": 2, "title_in_set": 1, "angles": null, "chapters": 1,
       "length_s": 8.0, "frames": 200, "frame_rate": "25", "program_chains": [1], "cells": 1,
       "chapter_starts_s": [0.0],
       "video": {"mpeg": 2, "tv_system": "PAL", "aspect_ratio": "16:9", "resolution": "720x576"},
       "audio": [{"language": "en", "coding": "AC3", "channels": 2, "sample_rate_hz": 48000}],
       "subpictures": [], "flags": []},
      {"title": null, "title_set": 2, "title_in_set": 2, "angles": null, "chapters": 1,
       "length_s": 4.0, "frames": 100, "frame_rate": "25", "program_chains": [2], "cells": 1,
       "chapter_starts_s": [0.0],
       "video": {"mpeg": 2, "tv_system": "PAL", "aspect_ratio": "16:9", "resolution": "720x576"},
       "audio": [{"language": "en", "coding": "AC3", "channels": 2, "sample_rate_hz": 48000}],
       "subpictures": [], "flags": []}
    ],
    "main_title": {"title": null, "name": "title 1 of title set 2", "evidence": "length",
      "between": [],
      "reasons": [
        {"code": "longest", "text":
         "title 1 of title set 2 is the longest of 2 titles by what their cells hold, 0:00:08.000"},
        {"code": "next-longest", "text": "next longest: title 2 of title set 2, 0:00:04.000"}],
      "play_path": []}
  })");
  EXPECT_EQ(nlohmann::ordered_json::parse(ifoOverviewJson(build(disc).overview)), expected);
}

// Language bytes that are not printable ASCII, and a volume name that is not UTF-8.
TEST(OverviewJson, HostileBytesStayValidUtf8) {
  // Feeds bytes that could break the document at three places: audio languages, a sub-picture
  // language and the volume name.
  OverviewTitleSet set;
  // The first code has a control character and a byte above ASCII. The second consists of two
  // printable characters that JSON must escape, so it tests the writer and not the reading of the
  // code.
  set.audio = {{0x04, 0x01, {0x01, 0xE9}}, {0x04, 0x01, {'\\', '"'}}};
  // One printable byte does not rescue a code: with 0xFF before it, the whole pair is given in
  // hexadecimal.
  set.subpictureLanguages = {{0xFF, ' '}};
  set.chains = {{palTime(0, 0, 1), {{palTime(0, 0, 1), 1, 2}}}};
  set.titles = {{{{1, 1}}}};
  // 0xC3 opens a two-byte sequence but is followed by a parenthesis, and 0xFF can never occur in
  // UTF-8. Both must be replaced, and the parenthesis between them kept.
  const Disc disc = fixture::discOf({{1, fixture::titleSetImage(set)}}, "VOL\xC3\x28\xFF");
  const DiscOverview overview = build(disc).overview;
  const TitleOverview& title = overview.titles.at(0);
  // A code that does not print is its two bytes as one hexadecimal word.
  EXPECT_EQ(title.audio->at(0).language, "0x01e9");
  // In the overview the code is the plain two characters; escaping belongs to the JSON text alone.
  EXPECT_EQ(title.audio->at(1).language, "\\\"");
  EXPECT_EQ(title.subpictures->at(0).language, "0xff20");
  // Parsing is itself a check, since the parser throws on text that is not valid UTF-8.
  const nlohmann::json document = nlohmann::json::parse(ifoOverviewJson(overview));
  EXPECT_EQ(document["titles"][0]["audio"][0]["language"], "0x01e9");
  // EF BF BD is the replacement character U+FFFD in UTF-8, once for each bad byte.
  EXPECT_EQ(document["volume"], "VOL\xEF\xBF\xBD(\xEF\xBF\xBD");
}

// Written a title at a time, the document is what dumping it whole writes.
TEST(OverviewJson, PiecesMakeTheWholeDocument) {
  // An ordinary disc, one with missing values and flags, and one with an empty list of titles,
  // where joining the pieces has no title to put between the brackets.
  for (const Disc& disc : {fixture::authoredDisc("pal_16x9"), decoyDisc(),
                           fixture::discOf({{VIDEO_MANAGER, fixture::videoManagerImage(0, {})}})}) {
    const DiscOverview overview = build(disc).overview;
    const std::string text = ifoOverviewJson(overview);
    // Parsing and dumping with an indent of 2 gives the library's own layout. The ordered type is
    // needed, since the plain one would sort the fields by name and could not match.
    EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(2) + "\n");
    // The printing function and the one that returns a string must not drift apart.
    EXPECT_EQ(fixture::capture([&](Output& out) { ifoPrintOverviewJson(out, overview); }).out,
              text);
  }
}

// A document cut at its budget is a prefix of the whole one, within the budget (its one
// warning may pass it, as diagnostics do): cut in its head, or after some of its titles.
TEST(OverviewJson, ADocumentStopsAtItsBudget) {
  // Both budgets are tried on the decoy disc, whose eight titles leave room for a cut between
  // them.
  const DiscOverview overview = build(decoyDisc()).overview;
  const std::string whole = ifoOverviewJson(overview);
  const nlohmann::json full = nlohmann::json::parse(whole);
  // The document's head, up to its titles' array, goes out whole even past the budget.
  const std::size_t head = whole.find("\"titles\": [") + 11;
  // 64 bytes end inside the head, so no more than the head is to be expected. Half the document
  // ends among the titles.
  for (const std::size_t budget : {std::size_t{64}, whole.size() / 2}) {
    SCOPED_TRACE(budget);
    // Starts as PRINTED, so the check for CUT cannot pass unless the call has set it.
    ViewOutcome outcome = ViewOutcome::PRINTED;
    const fixture::Run run = fixture::capture([&](Output& out) {
      // The budget has to be set before anything is printed through this Output.
      out.setBudget(budget);
      outcome = ifoPrintOverviewJson(out, overview);
    });
    EXPECT_EQ(outcome, ViewOutcome::CUT);
    // Guards against a writer that notices the budget only after everything has gone out.
    EXPECT_LT(run.out.size(), whole.size());
    // Closed where it stood: the printed text within the budget, a few bytes to close it.
    EXPECT_LE(run.out.size(), std::max(budget, head) + 64);
    // The cut text must still parse, so open arrays and objects have to be closed after the cut.
    const nlohmann::json document = nlohmann::json::parse(run.out);
    // The mark tells a reader that titles are absent; when the field is not there it reads as
    // false and the check fails.
    EXPECT_EQ(document.value("truncated", false), true);
    const nlohmann::json& titles = document.at("titles");
    // Fewer titles than the whole has, and fatal so that the loop cannot index past the full list.
    ASSERT_LT(titles.size(), full.at("titles").size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
      // A title that was written is complete: the cut falls between titles, never inside one.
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
      {"hostile", fixture::discOf({{1, fixture::titleSetImage(hostile)}}, "\xFF\xFE")},
      {"empty", fixture::discOf({{VIDEO_MANAGER, fixture::videoManagerImage(0, {})}})},
  };
  const fixture::TempDirectory folder;
  std::string command = "/usr/bin/python3 " + std::string(IFO_SOURCE_DIR) +
                        "/tests/validate_json.py " + std::string(IFO_SOURCE_DIR) +
                        "/docs/titles.schema.json";
  for (const auto& [name, disc] : discs) {
    const std::string json = ifoOverviewJson(build(disc).overview);
    const std::string path = folder.write(
        name + ".json", std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    command += " '" + path + "'";
  }
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// ---------------------------------------------------------------- hostile discs

Disc withManager(const OverviewTitleSet& set, std::vector<TitleSearchEntry> titles) {
  // Unlike listedDisc it takes the manager's entries as given, so a test can make manager and
  // title set contradict each other.
  return fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(1, titles)}, {1, fixture::titleSetImage(set)}});
}

TEST(OverviewHostile, UnreadableTitlesGetNulls) {
  struct Case {
    const char* name;
    OverviewChain chain;
    fixture::Chapter chapter;
  };
  const OverviewCell cell{palTime(0, 0, 5), 1, 2};
  const std::vector<Case> cases = {
      {"a chapter past the title's chain list", {palTime(0, 0, 5), {cell}}, {7, 1}},
      {"a chapter of chain 0", {palTime(0, 0, 5), {cell}}, {0, 1}},
      {"a chain without cells", {palTime(0, 0, 5), {}, {1}}, {1, 1}},
      {"a cell count past the chain's table", {palTime(0, 0, 5), {cell}, {1}, 200}, {1, 1}},
      {"a program map past the cells", {palTime(0, 0, 5), {cell}, {9}}, {1, 1}},
      {"a program past the program map", {palTime(0, 0, 5), {cell}, {1}}, {1, 4}},
      {"a chain time that is not BCD", {0x00005A40, {cell}}, {1, 1}},
      {"a chain time whose tens digit is not BCD", {0x0000A040, {cell}}, {1, 1}},
      {"a cell time whose tens digit is not BCD", {palTime(0, 0, 5), {{0x00B00040, 1, 2}}}, {1, 1}},
      {"a chain time of rate 2", {0x00000580, {cell}}, {1, 1}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    OverviewTitleSet set;
    set.chains = {item.chain};
    set.titles = {{{item.chapter}}};
    const DiscOverview overview =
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
    const fixture::Run run = fixture::capture(
        [&](Output& out) { EXPECT_EQ(ifoPrintChapters(out, overview, 1), ViewOutcome::FAILED); });
    EXPECT_EQ(run.err, "ifo-report: DISC: the chapters of title 1 could not be read\n");
  }
}

TEST(OverviewHostile, MoreChaptersThanThePartOfTitleTableHolds) {
  // The set holds one title of one chapter. The manager claims three chapters for the first title
  // and lists a second that the set does not have; both disagreements lead to the same flag.
  OverviewTitleSet set;
  set.chains = {{palTime(0, 0, 5), {{palTime(0, 0, 5), 1, 2}}}};
  set.titles = {{{{1, 1}}}};
  const DiscOverview overview =
      build(withManager(set, {{.angles = 1, .chapters = 3, .titleSet = 1, .titleInSet = 1},
                              {.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 2}}))
          .overview;
  EXPECT_EQ(overview.titles.at(0).flags, std::vector<std::string>{"unreadable"});
  EXPECT_EQ(overview.titles.at(1).flags, std::vector<std::string>{"unreadable"});
}

// More chapters than a DVD-Video title holds (999): unreadable, whatever the table lists.
TEST(OverviewHostile, MoreChaptersThanATitleHolds) {
  // Probes the limit from both sides with one list of chapters.
  OverviewTitleSet set;
  set.chains = {{palTime(0, 0, 5), {{palTime(0, 0, 5), 1, 2}}}};
  // A thousand chapters that are really in the table, all at the same program, so the table cannot
  // be the reason for refusing the title.
  set.titles = {{std::vector<fixture::Chapter>(1000, {1, 1})}};
  // Both entries name the same title of the set and differ only in the count they claim: 1000 is
  // one too many, and 999 is still read.
  const DiscOverview overview =
      build(withManager(set, {{.angles = 1, .chapters = 1000, .titleSet = 1, .titleInSet = 1},
                              {.angles = 1, .chapters = 999, .titleSet = 1, .titleInSet = 1}}))
          .overview;
  EXPECT_EQ(overview.titles.at(0).flags, std::vector<std::string>{"unreadable"});
  ASSERT_TRUE(overview.titles.at(1).chapterStarts);
  // As many starts as were claimed, though the table lists one more.
  EXPECT_EQ(overview.titles.at(1).chapterStarts->size(), 999U);
}

// Counts that reach past their tables: rows for what is inside, one warning per list.
TEST(OverviewHostile, CountsPastTheirTables) {
  // Three lists claim more entries than fit. The remainders in the warnings are claim less
  // capacity: 65535 - 170 = 65365 titles, 65535 - 8 = 65527 audio streams, 40 - 32 = 8 sub-picture
  // streams.
  OverviewTitleSet set;
  set.audio = {{0x04, 0x01, {'e', 'n'}}};
  set.audioCount = 0xFFFF;
  set.subpictureCount = 40;
  set.chains = {{palTime(0, 0, 5), {{palTime(0, 0, 5), 1, 2}}}};
  set.titles = {{{{1, 1}}}};
  // The count override makes the manager claim 65535 titles while a single real entry is supplied.
  const Built built = build(fixture::discOf(
      {{VIDEO_MANAGER,
        fixture::videoManagerImage(
            1, {{.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 1}}, {.count = 0xFFFF})},
       {1, fixture::titleSetImage(set)}}));
  const DiscOverview& overview = built.overview;
  // The title search table's 2048-byte buffer holds 170 whole entries after its first.
  EXPECT_EQ(overview.titles.size(), 170U);
  // All eight places of the table are listed although one stream was filled in: the count claims
  // them, so they are not left out.
  EXPECT_EQ(overview.titles.at(0).audio->size(), 8U);
  EXPECT_EQ(overview.titles.at(0).subpictures->size(), 32U);
  // The exact text proves that each list is reported once, with its place and both numbers, and
  // not once for each entry beyond the table.
  EXPECT_EQ(built.err,
            "ifo-report: warning: title search table at 0x800: 65365 of 65535 titles lie past "
            "the end of the table\n"
            "ifo-report: warning: audio attributes at 0x244: 65527 of 65535 audio streams lie past "
            "the end of the table\n"
            "ifo-report: warning: sub-picture attributes at 0x316: 8 of 40 sub-picture streams "
            "lie past the end of the table\n");
  // Titles 2 on read zeros: title set 0, which is not there.
  EXPECT_EQ(overview.titles.at(1).flags, std::vector<std::string>{"title set missing"});
  // The one title with a title set behind it is chosen in spite of the 169 empty rows.
  EXPECT_EQ(overview.mainTitle.title, 1U);
}

// 99 titles that play one cell: one group by hash, each after the first pointing to it,
// and no work that grows with the square of the titles.
TEST(OverviewHostile, NinetyNineTitlesShareOneCell) {
  // One chain, so all the titles necessarily have equal cells.
  OverviewTitleSet set;
  set.chains = {{palTime(0, 0, 5), {{palTime(0, 0, 5), 1, 2}}}};
  std::vector<TitleSearchEntry> titles;
  // Counts from 1 because k is also the title's number within the set; both lists grow together
  // and so stay in step.
  for (unsigned k = 1; k <= 99; ++k) {
    set.titles.push_back({{{1, 1}}});
    titles.push_back(
        {.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = static_cast<std::uint8_t>(k)});
  }
  const DiscOverview overview = build(withManager(set, titles)).overview;
  ASSERT_EQ(overview.titles.size(), 99U);
  // The first title of a group carries no flag, since it is the one the others refer to.
  EXPECT_EQ(overview.titles[0].flags, std::vector<std::string>{});
  // Each points to title 1 and not to the title just before it, so the reader does not have to
  // follow a trail.
  for (std::size_t i = 1; i < 99; ++i) {
    EXPECT_EQ(overview.titles[i].flags, std::vector<std::string>{"same cells as title 1"});
  }
  EXPECT_EQ(overview.mainTitle.title, 1U);
}

// Every file of the regression corpus as a video manager and as a title set, and as a
// title set alone: the overview, its text and its JSON, which stays valid UTF-8.
TEST(OverviewHostile, CorpusFilesAsDiscs) {
  for (const corpus::Case& item : corpus::cases()) {
    SCOPED_TRACE(item.name);
    for (const bool manager : {true, false}) {
      std::map<unsigned, std::vector<std::uint8_t>> files = {{1, item.image}};
      if (manager) {
        files[VIDEO_MANAGER] = item.image;
      }
      const DiscOverview overview = build(fixture::discOf(files)).overview;
      EXPECT_TRUE(nlohmann::json::accept(ifoOverviewJson(overview)));
      static_cast<void>(textOf(overview));
      static_cast<void>(fixture::capture([&](Output& out) { ifoPrintChapters(out, overview, 1); }));
    }
  }
}

}  // namespace
