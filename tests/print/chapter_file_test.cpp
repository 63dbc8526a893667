// Chapter files in each format, written out from the formats' definitions: the simple
// format to the millisecond, Matroska XML to the nanosecond, FFMETADATA in frames with a
// timebase of one frame, and JSON; a PAL title as authored (pal_16x9) and an NTSC title
// built cell by cell.
#include "print/chapter_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixture/discs.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/title_discs.hpp"
#include "schema_check.hpp"

namespace {

using fixture::ntscTime;
using fixture::OverviewTitleSet;
using fixture::palTime;

DiscOverview overviewOf(const Disc& disc) {
  DiscOverview overview;
  static_cast<void>(fixture::capture([&](Output& out) { overview = ifoBuildOverview(out, disc); }));
  return overview;
}

fixture::Run chapterFile(const DiscOverview& overview, unsigned number, ChapterFormat format,
                         ViewOutcome outcome = ViewOutcome::PRINTED) {
  return fixture::capture(
      [&](Output& out) { EXPECT_EQ(ifoPrintChapterFile(out, overview, number, format), outcome); });
}

// Three chapters of 10 s, 20 s and 16 frames, and 5 s: they start at frames 0, 300 and
// 916 of 1001/30000 s, and the title ends at frame 1066 (its chain's time, 35 s and 16
// frames).
Disc ntscDisc() {
  OverviewTitleSet set;
  set.video[0] = 0x4C;  // MPEG-2, NTSC, 16:9
  set.chains = {{ntscTime(0, 0, 35, 16),
                 {{ntscTime(0, 0, 10), 1, 99},
                  {ntscTime(0, 0, 20, 16), 100, 199},
                  {ntscTime(0, 0, 5), 200, 249}},
                 {1, 2, 3}}};
  set.titles = {{{{1, 1}, {1, 2}, {1, 3}}}};
  return fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(
                           1, {{.angles = 1, .chapters = 3, .titleSet = 1, .titleInSet = 1}})},
       {1, fixture::titleSetImage(set)}},
      std::nullopt, "NTSC");
}

struct Case {
  ChapterFormat format;
  std::string pal;   // title 1 of pal_16x9: 75 frames, chapters at frames 0 and 25
  std::string ntsc;  // title 1 of ntscDisc
};

std::vector<Case> cases() {
  const std::string xmlHead =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n"
      "<Chapters>\n"
      "  <EditionEntry>\n";
  const std::string xmlTail =
      "  </EditionEntry>\n"
      "</Chapters>\n";
  const auto atom = [](const std::string& start, const std::string& end, const std::string& name) {
    return "    <ChapterAtom>\n"
           "      <ChapterTimeStart>" +
           start +
           "</ChapterTimeStart>\n"
           "      <ChapterTimeEnd>" +
           end +
           "</ChapterTimeEnd>\n"
           "      <ChapterDisplay>\n"
           "        <ChapterString>" +
           name +
           "</ChapterString>\n"
           "        <ChapterLanguage>und</ChapterLanguage>\n"
           "      </ChapterDisplay>\n"
           "    </ChapterAtom>\n";
  };
  const auto chapter = [](const char* timebase, unsigned start, unsigned end,
                          const std::string& name) {
    return "\n[CHAPTER]\nTIMEBASE=" + std::string(timebase) + "\nSTART=" + std::to_string(start) +
           "\nEND=" + std::to_string(end) + "\ntitle=" + name + "\n";
  };
  return {
      {ChapterFormat::OGM,
       "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Chapter 01\n"
       "CHAPTER02=00:00:01.000\nCHAPTER02NAME=Chapter 02\n",
       // 300 × 1001/30000 s = 10.010 s; 916 of them 30.5638666... s.
       "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Chapter 01\n"
       "CHAPTER02=00:00:10.010\nCHAPTER02NAME=Chapter 02\n"
       "CHAPTER03=00:00:30.564\nCHAPTER03NAME=Chapter 03\n"},
      {ChapterFormat::MATROSKA,
       xmlHead + atom("00:00:00.000000000", "00:00:01.000000000", "Chapter 01") +
           atom("00:00:01.000000000", "00:00:03.000000000", "Chapter 02") + xmlTail,
       // 1066 × 1001/30000 s = 35.5688666... s, to the nearest nanosecond.
       xmlHead + atom("00:00:00.000000000", "00:00:10.010000000", "Chapter 01") +
           atom("00:00:10.010000000", "00:00:30.563866667", "Chapter 02") +
           atom("00:00:30.563866667", "00:00:35.568866667", "Chapter 03") + xmlTail},
      {ChapterFormat::FFMETADATA,
       ";FFMETADATA1\n" + chapter("1/25", 0, 25, "Chapter 01") +
           chapter("1/25", 25, 75, "Chapter 02"),
       ";FFMETADATA1\n" + chapter("1001/30000", 0, 300, "Chapter 01") +
           chapter("1001/30000", 300, 916, "Chapter 02") +
           chapter("1001/30000", 916, 1066, "Chapter 03")},
  };
}

TEST(ChapterFile, EachFormatExactly) {
  const DiscOverview pal = overviewOf(fixture::authoredDisc("pal_16x9"));
  const DiscOverview ntsc = overviewOf(ntscDisc());
  for (const Case& c : cases()) {
    SCOPED_TRACE(static_cast<int>(c.format));
    const fixture::Run palRun = chapterFile(pal, 1, c.format);
    EXPECT_EQ(palRun.out, c.pal);
    EXPECT_EQ(palRun.err, "");
    const fixture::Run ntscRun = chapterFile(ntsc, 1, c.format);
    EXPECT_EQ(ntscRun.out, c.ntsc);
    EXPECT_EQ(ntscRun.err, "");
  }
}

TEST(ChapterFile, JsonExactly) {
  const auto parsed = [](const std::string& text) { return nlohmann::ordered_json::parse(text); };
  EXPECT_EQ(
      parsed(
          chapterFile(overviewOf(fixture::authoredDisc("pal_16x9")), 1, ChapterFormat::JSON).out),
      parsed(R"({"schema": "ifo-report/chapters/1", "source": "pal_16x9", "title": 1,
                       "frame_rate": "25", "chapters": [
      {"chapter": 1, "name": "Chapter 01", "start_frames": 0, "end_frames": 25,
       "start_s": 0.0, "end_s": 1.0},
      {"chapter": 2, "name": "Chapter 02", "start_frames": 25, "end_frames": 75,
       "start_s": 1.0, "end_s": 3.0}]})"));
  const nlohmann::ordered_json ntsc =
      parsed(chapterFile(overviewOf(ntscDisc()), 1, ChapterFormat::JSON).out);
  EXPECT_EQ(ntsc["frame_rate"], "30000/1001");
  ASSERT_EQ(ntsc["chapters"].size(), 3U);
  const nlohmann::ordered_json& last = ntsc["chapters"][2];
  EXPECT_EQ(last["start_frames"], 916);
  EXPECT_EQ(last["end_frames"], 1066);
  EXPECT_DOUBLE_EQ(last["start_s"].get<double>(), 916.0 * 1001 / 30000);
  EXPECT_DOUBLE_EQ(last["end_s"].get<double>(), 1066.0 * 1001 / 30000);
}

// A title past an hour with chapters at odd frames, PAL and NTSC: chapter 2 starts at
// 1:15:29 and 15 frames (PAL) or 7 labels (NTSC), after one cell; a second cell of 0:20:00
// and 7 frames (11 labels) ends the title. Every format wraps minutes at 60, and the
// fraction of a second is the frames' own, to the format's precision.
Disc pastAnHourDisc(bool pal) {
  const auto time = pal ? palTime : ntscTime;
  OverviewTitleSet set;
  set.video[0] = pal ? 0x5C : 0x4C;
  set.chains = {{pal ? palTime(1, 35, 29, 22) : ntscTime(1, 35, 29, 18),
                 {{time(1, 15, 29, pal ? 15 : 7), 1, 99}, {time(0, 20, 0, pal ? 7 : 11), 100, 199}},
                 {1, 2}}};
  set.titles = {{{{1, 1}, {1, 2}}}};
  return fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(
                           1, {{.angles = 1, .chapters = 2, .titleSet = 1, .titleInSet = 1}})},
       {1, fixture::titleSetImage(set)}},
      std::nullopt, pal ? "PAL" : "NTSC");
}

TEST(ChapterFile, PastAnHourAtOddFramesInEveryFormat) {
  const auto atom = [](const std::string& start, const std::string& end, const std::string& name) {
    return "    <ChapterAtom>\n      <ChapterTimeStart>" + start +
           "</ChapterTimeStart>\n      <ChapterTimeEnd>" + end +
           "</ChapterTimeEnd>\n      <ChapterDisplay>\n        <ChapterString>" + name +
           "</ChapterString>\n        <ChapterLanguage>und</ChapterLanguage>\n"
           "      </ChapterDisplay>\n    </ChapterAtom>\n";
  };
  const auto xml = [&](const std::string& second, const std::string& end) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n<Chapters>\n  <EditionEntry>\n" +
           atom("00:00:00.000000000", second, "Chapter 01") + atom(second, end, "Chapter 02") +
           "  </EditionEntry>\n</Chapters>\n";
  };
  const auto ffmetadata = [](const std::string& timebase, unsigned second, unsigned end) {
    return ";FFMETADATA1\n\n[CHAPTER]\nTIMEBASE=" + timebase +
           "\nSTART=0\nEND=" + std::to_string(second) +
           "\ntitle=Chapter 01\n\n[CHAPTER]\nTIMEBASE=" + timebase +
           "\nSTART=" + std::to_string(second) + "\nEND=" + std::to_string(end) +
           "\ntitle=Chapter 02\n";
  };
  const struct {
    bool pal;
    unsigned second;  // chapter 2's first frame
    unsigned end;     // the title's end, in frames
    std::string ogm;
    std::string matroska;
    std::string ffmetadata;
  } cases[] = {
      // PAL: 4529 s × 25 + 15 = 113240 frames, 4529.6 s; the end 5729 s × 25 + 22 =
      // 143247 frames, 5729.88 s. A frame is 40 ms, 40000000 ns.
      {true, 113240, 143247,
       "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Chapter 01\n"
       "CHAPTER02=01:15:29.600\nCHAPTER02NAME=Chapter 02\n",
       xml("01:15:29.600000000", "01:35:29.880000000"), ffmetadata("1/25", 113240, 143247)},
      // NTSC: 4529 s × 30 + 7 = 135877 labels of 1001/30000 s, 136012877/30000 s =
      // 4533.7625666... s (1:15:33); the end 171888 labels, 172059888/30000 s = 5735.3296 s.
      {false, 135877, 171888,
       "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Chapter 01\n"
       "CHAPTER02=01:15:33.763\nCHAPTER02NAME=Chapter 02\n",
       xml("01:15:33.762566667", "01:35:35.329600000"), ffmetadata("1001/30000", 135877, 171888)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pal ? "PAL" : "NTSC");
    const DiscOverview overview = overviewOf(pastAnHourDisc(c.pal));
    EXPECT_EQ(chapterFile(overview, 1, ChapterFormat::OGM).out, c.ogm);
    EXPECT_EQ(chapterFile(overview, 1, ChapterFormat::MATROSKA).out, c.matroska);
    EXPECT_EQ(chapterFile(overview, 1, ChapterFormat::FFMETADATA).out, c.ffmetadata);
    const nlohmann::json json =
        nlohmann::json::parse(chapterFile(overview, 1, ChapterFormat::JSON).out);
    ASSERT_EQ(json["chapters"].size(), 2U);
    const nlohmann::json& second = json["chapters"][1];
    EXPECT_EQ(second["start_frames"], c.second);
    EXPECT_EQ(second["end_frames"], c.end);
    const double frame = c.pal ? 1.0 / 25 : 1001.0 / 30000;
    EXPECT_DOUBLE_EQ(second["start_s"].get<double>(), c.second * frame);
    EXPECT_DOUBLE_EQ(second["end_s"].get<double>(), c.end * frame);
    EXPECT_DOUBLE_EQ(second["start_s"].get<double>(), c.pal ? 4529.6 : 136012877.0 / 30000);
  }
}

// Chapters that go back in time (the second chain's chapter before the first's last):
// a chapter ends at the next start, but never before its own.
TEST(ChapterFile, AChapterNeverEndsBeforeItStarts) {
  OverviewTitleSet set;
  set.chains = {
      {palTime(0, 0, 30), {{palTime(0, 0, 10), 1, 9}, {palTime(0, 0, 20), 10, 19}}, {1, 2}},
      {palTime(0, 1, 0), {{palTime(0, 0, 30), 50, 59}, {palTime(0, 0, 30), 60, 69}}, {1, 2}},
  };
  set.titles = {{{{1, 1}, {2, 2}, {1, 2}}}};
  const DiscOverview overview = overviewOf(fixture::discOf(
      {{VIDEO_MANAGER, fixture::videoManagerImage(
                           1, {{.angles = 1, .chapters = 3, .titleSet = 1, .titleInSet = 1}})},
       {1, fixture::titleSetImage(set)}}));
  // Starts at 0, 60 and 10 s; the title lasts 90 s.
  EXPECT_EQ(chapterFile(overview, 1, ChapterFormat::FFMETADATA).out,
            ";FFMETADATA1\n"
            "\n[CHAPTER]\nTIMEBASE=1/25\nSTART=0\nEND=1500\ntitle=Chapter 01\n"
            "\n[CHAPTER]\nTIMEBASE=1/25\nSTART=1500\nEND=1500\ntitle=Chapter 02\n"
            "\n[CHAPTER]\nTIMEBASE=1/25\nSTART=250\nEND=2250\ntitle=Chapter 03\n");
}

TEST(ChapterFile, TitlesThatCannotBeWritten) {
  const DiscOverview pal = overviewOf(fixture::authoredDisc("pal_16x9"));
  for (const ChapterFormat format : {ChapterFormat::OGM, ChapterFormat::MATROSKA,
                                     ChapterFormat::FFMETADATA, ChapterFormat::JSON}) {
    SCOPED_TRACE(static_cast<int>(format));
    const fixture::Run run = chapterFile(pal, 3, format, ViewOutcome::FAILED);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ifo-report: pal_16x9: no title 3 (the disc has 1 to 2)\n");
  }
  // A title whose chapters are known and its end is not: the simple format needs no end;
  // the others refuse.
  DiscOverview mixed = overviewOf(ntscDisc());
  mixed.titles.at(0).length.reset();
  EXPECT_EQ(chapterFile(mixed, 1, ChapterFormat::OGM).err, "");
  for (const ChapterFormat format :
       {ChapterFormat::MATROSKA, ChapterFormat::FFMETADATA, ChapterFormat::JSON}) {
    SCOPED_TRACE(static_cast<int>(format));
    const fixture::Run run = chapterFile(mixed, 1, format, ViewOutcome::FAILED);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ifo-report: NTSC: the length of title 1 could not be read\n");
  }
}

// The whole tool: --format chooses, ogm is the default, and --format needs --chapters.
TEST(ChapterFile, FromTheCommandLine) {
  const std::string disc = std::string(IFO_SOURCE_DIR) + "/tests/authored/pal_16x9";
  const fixture::Run ogm = fixture::runTool({"--chapters", "2", disc});
  EXPECT_EQ(ogm.status, 0);
  EXPECT_EQ(ogm.out, "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Chapter 01\n");
  const fixture::Run ffmetadata = fixture::runTool({"--chapters=2", "--format=ffmetadata", disc});
  EXPECT_EQ(ffmetadata.status, 0);
  EXPECT_EQ(ffmetadata.out,
            ";FFMETADATA1\n\n[CHAPTER]\nTIMEBASE=1/25\nSTART=0\nEND=75\ntitle=Chapter 01\n");
  const fixture::Run alone = fixture::runTool({"--format", "json", "--titles", disc});
  EXPECT_EQ(alone.status, 255);
  EXPECT_EQ(alone.out, "");
  EXPECT_EQ(alone.err,
            "ifo-report: option '--format' goes with '--chapters'\n"
            "Try 'ifo-report --help' for more information.\n");
}

// The JSON documents against docs/chapters.schema.json, checked in process.
TEST(ChapterFile, JsonMatchesTheSchema) {
  const nlohmann::json schema = nlohmann::json::parse(
      fixture::readFile(std::string(IFO_SOURCE_DIR) + "/docs/chapters.schema.json").value());
  // A source whose name is not UTF-8 still makes a valid document.
  DiscOverview notUtf8 = overviewOf(ntscDisc());
  notUtf8.source = "\xFF\xFE";
  const std::vector<std::pair<std::string, DiscOverview>> overviews = {
      {"pal", overviewOf(fixture::authoredDisc("pal_16x9"))},
      {"ntsc", overviewOf(ntscDisc())},
      {"not-utf8", notUtf8},
  };
  for (const auto& [name, overview] : overviews) {
    SCOPED_TRACE(name);
    const nlohmann::json document =
        nlohmann::json::parse(chapterFile(overview, 1, ChapterFormat::JSON).out);
    EXPECT_EQ(schema_check::faults(document, schema), std::vector<std::string>{});
    // The check can fail: a chapter without its end does not match.
    nlohmann::json cut = document;
    cut["chapters"][0].erase("end_frames");
    EXPECT_FALSE(schema_check::faults(cut, schema).empty());
  }
}

}  // namespace
