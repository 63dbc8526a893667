// End to end over the IFO files that dvdauthor wrote (tests/authored): the built tool
// reports each one, and the report is checked against what was authored there
// (MANIFEST.md and the XML beside it).
//
// Where the report prints its own decoding of a field rather than the authored value,
// the expectation is what the report's format makes of the bytes an authoring tool
// writes for that value (see the audio attributes below). Where neither the authoring
// input nor the command encoding fixes a byte, it is matched by '?' in a pattern (any
// lower-case hexadecimal digit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/byte_view.hpp"
#include "fixture/expected_text.hpp"
#include "fixture/run.hpp"
#include "io/misc.hpp"
#include "io/output.hpp"

namespace {

const std::string AUTHORED_DIR = std::string(IFO_SOURCE_DIR) + "/tests/authored/";

// ---------------------------------------------------------------- matching

bool matchesAt(std::string_view text, std::size_t pos, std::string_view pattern) {
  if (pos > text.size() || text.size() - pos < pattern.size()) {
    return false;
  }
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = text[pos + i];
    if (pattern[i] == '?') {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
        return false;
      }
    } else if (pattern[i] != c) {
      return false;
    }
  }
  return true;
}

std::size_t findPattern(std::string_view text, std::string_view pattern, std::size_t from = 0) {
  for (std::size_t pos = from; pos + pattern.size() <= text.size(); ++pos) {
    if (matchesAt(text, pos, pattern)) {
      return pos;
    }
  }
  return std::string_view::npos;
}

constexpr auto count = fixture::occurrences;

std::string hex2(unsigned value) {
  return format<"%02x">(value);
}

// The text from `begin` up to the first `end` after it (or the end of the text).
std::string_view between(std::string_view text, std::string_view begin, std::string_view end) {
  const std::size_t from = text.find(begin);
  if (from == std::string_view::npos) {
    return {};
  }
  const std::size_t to = text.find(end, from + begin.size());
  return text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
}

// The pieces of `text` that each begin with `head`, in order.
std::vector<std::string_view> split(std::string_view text, std::string_view head) {
  std::vector<std::string_view> pieces;
  std::size_t pos = text.find(head);
  while (pos != std::string_view::npos) {
    const std::size_t next = text.find(head, pos + head.size());
    pieces.push_back(
        text.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
    pos = next;
  }
  return pieces;
}

// ---------------------------------------------------------------- what was authored

// Navigation commands, as the listing prints them after "0x%04x: ": the classification
// words of bytes 0-1, then bytes 2-7. The bytes follow the DVD-Video command encoding.
std::string jumpTitle(unsigned title) {  // a title of this title set: 30 03 00 00 00 tt 00 00
  return "Jmp VTS Title nn 00 00 00 " + hex2(title) + " 00 00 ";
}
std::string setAudio(unsigned stream) {  // SetSTN 51 00, audio 0x80 | n: no classification word
  return "00 " + hex2(0x80U | stream) + " 00 00 00 00 ";
}
// SetSTN with audio 1 and sub-picture 0x80 | 64 (stream 0, shown).
const std::string SET_AUDIO1_SUBTITLE64 = "00 81 c0 00 00 00 ";
// A call (30 08) has no target word; its resume cell and target menu are dvdauthor's.
const std::string CALL = "Jmp ?? ?? ?? ?? ?? ?? ";
// dvdauthor's own commands, written without being authored: Exit (30 01) ends a program
// chain that has no post command of its own; a menu without a pre command of its own
// highlights button 1 first (SetHL_BTN, 56 00 00 00 04 00 00 00); the entry program chain
// that it adds to every title set menu links to program chain 1 (20 04 ... 00 01).
const std::string EXIT = "Jmp SIns/Exit 00 00 00 00 00 00 ";
const std::string HIGHLIGHT_BUTTON1 = "00 00 04 00 00 00 ";
const std::string LINK_PGC1 = "Lnk PGC 00 00 00 00 00 01 ";

struct CellSpec {
  unsigned vob;
  unsigned cell;
  unsigned still;                // seconds, 0xFF for infinite
  std::string_view length = {};  // playback time when the authoring fixes it (PAL)
};

struct PgcSpec {
  std::vector<unsigned> programs = {};  // first cell of each program (chapter)
  std::vector<CellSpec> cells = {};
  std::vector<std::string> pre = {};
  std::vector<std::string> post = {};
  bool postComplete = true;    // false: `post` must appear in this order, among others
  std::string_view time = {};  // chain time when the authoring fixes it
  unsigned pgcStill = 0;
};

// The program chain dvdauthor adds to every title set menu language unit.
PgcSpec dvdauthorMenuEntry() {
  return PgcSpec{.pre = {LINK_PGC1}, .time = "00:00:00:00"};
}

// A menu program chain: one cell, an infinite still, its own pre command or dvdauthor's.
PgcSpec menuStill(unsigned vob, std::vector<std::string> pre, std::vector<std::string> post,
                  std::string_view palTime = {}) {
  return PgcSpec{.programs = {1},
                 .cells = {{vob, 1, 0xFF, palTime}},
                 .pre = std::move(pre),
                 .post = std::move(post),
                 .time = palTime};
}

enum class Coding { AC3, MP2, LPCM };

struct AudioSpec {
  Coding coding;
  unsigned channels;
  std::string_view language;  // the name the language table gives for the authored code
};

struct VideoSpec {
  bool pal;
  bool wide;  // 16:9 with widescreen="nopanscan"; else 4:3
};

struct TitleSearchSpec {
  unsigned titleSet;
  unsigned titleInSet;
  unsigned chapters;
};

struct IfoSpec {
  std::string_view name;  // fixture/file
  bool titleSet = true;
  bool pal = false;
  // The VIDEO section decodes header offset 0x100, the menu video attributes; only a
  // file whose menus were authored has them fixed by the authoring input.
  std::optional<VideoSpec> menuVideo = {};
  std::vector<AudioSpec> audio = {};
  std::vector<std::string_view> subpictures = {};
  std::vector<PgcSpec> titles = {};               // one program chain per title
  std::vector<std::vector<PgcSpec>> menus = {};   // language units
  std::vector<TitleSearchSpec> titleSearch = {};  // video manager
  int menuVobus = -1;  // as dvdauthor counted them; -1 when it did not say
  int titleVobus = -1;
};

std::vector<IfoSpec> authoredFiles() {
  std::vector<IfoSpec> files;

  files.push_back({.name = "ntsc_4x3/VTS_01_0.IFO",
                   .audio = {{Coding::AC3, 2, "English"}},
                   .titles = {{.programs = {1, 2, 3, 4},
                               .cells = {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}},
                               .post = {EXIT}}},
                   .titleVobus = 8});
  files.push_back({.name = "ntsc_4x3/VIDEO_TS.IFO", .titleSet = false, .titleSearch = {{1, 1, 4}}});

  files.push_back(
      {.name = "pal_16x9/VTS_01_0.IFO",
       .pal = true,
       .menuVideo = VideoSpec{.pal = true, .wide = true},
       .audio = {{Coding::AC3, 2, "English"}, {Coding::AC3, 2, "Deutsch"}},
       .subpictures = {"English",
                       "Fran\xe7"
                       "ais"},
       .titles = {{.programs = {1, 2},
                   .cells = {{1, 1, 0, "00:00:01:40"}, {1, 2, 0, "00:00:02:40"}},
                   .pre = {SET_AUDIO1_SUBTITLE64},
                   .post = {jumpTitle(2)},
                   .time = "00:00:03:40"},
                  {.programs = {1},
                   .cells = {{2, 1, 0, "00:00:03:40"}},
                   .post = {CALL},
                   .time = "00:00:03:40"}},
       .menus = {{menuStill(1, {setAudio(0)}, {EXIT}, "00:00:01:40"), dvdauthorMenuEntry()}},
       .menuVobus = 1,
       .titleVobus = 6});
  files.push_back(
      {.name = "pal_16x9/VIDEO_TS.IFO", .titleSet = false, .titleSearch = {{1, 1, 2}, {1, 2, 1}}});

  files.push_back({.name = "two_titlesets/VIDEO_TS.IFO",
                   .titleSet = false,
                   .menuVideo = VideoSpec{.pal = false, .wide = false},
                   .menus = {{menuStill(1, {HIGHLIGHT_BUTTON1}, {EXIT})}},
                   .titleSearch = {{1, 1, 2}, {2, 1, 1}, {2, 2, 1}}});
  files.push_back(
      {.name = "two_titlesets/VTS_01_0.IFO",
       .audio = {{Coding::AC3, 2, "English"}},
       .titles = {{.programs = {1, 2}, .cells = {{1, 1, 0}, {1, 2, 0}}, .post = {CALL}}}});
  files.push_back({.name = "two_titlesets/VTS_02_0.IFO",
                   .menuVideo = VideoSpec{.pal = false, .wide = false},
                   .audio = {{Coding::AC3, 2, "Japanese"}},
                   .titles = {{.programs = {1}, .cells = {{1, 1, 0}}, .post = {jumpTitle(2)}},
                              {.programs = {1}, .cells = {{2, 1, 0}}, .post = {CALL}}},
                   .menus = {{menuStill(1, {HIGHLIGHT_BUTTON1}, {EXIT}), dvdauthorMenuEntry()}}});

  // Each menu <vob> is a VOB of its own: en root 1, en audio 2, fr root 3, fr audio 4. The
  // audio menu's two-command button is compiled into its post commands.
  const auto languageUnit = [](unsigned firstVob) {
    PgcSpec audioMenu = menuStill(firstVob + 1, {HIGHLIGHT_BUTTON1}, {setAudio(0), jumpTitle(1)});
    audioMenu.postComplete = false;
    return std::vector<PgcSpec>{menuStill(firstVob, {HIGHLIGHT_BUTTON1}, {EXIT}), audioMenu,
                                dvdauthorMenuEntry()};
  };
  files.push_back({.name = "menu_langs/VTS_01_0.IFO",
                   .menuVideo = VideoSpec{.pal = false, .wide = false},
                   .audio = {{Coding::AC3, 2,
                              "Fran\xe7"
                              "ais"}},
                   .titles = {{.programs = {1}, .cells = {{1, 1, 0}}, .post = {CALL}}},
                   .menus = {languageUnit(1), languageUnit(3)},
                   .menuVobus = 8});
  files.push_back(
      {.name = "menu_langs/VIDEO_TS.IFO", .titleSet = false, .titleSearch = {{1, 1, 1}}});

  // 99 chapters of two cells each, all in one VOB.
  PgcSpec large{.post = {EXIT}};
  for (unsigned chapter = 0; chapter < 99; ++chapter) {
    large.programs.push_back(2 * chapter + 1);
  }
  for (unsigned cell = 1; cell <= 198; ++cell) {
    large.cells.push_back({1, cell, 0});
  }
  files.push_back({.name = "large_tables/VTS_01_0.IFO",
                   .audio = {{Coding::MP2, 1, "English"}},
                   .titles = {large},
                   .titleVobus = 600});
  files.push_back(
      {.name = "large_tables/VIDEO_TS.IFO", .titleSet = false, .titleSearch = {{1, 1, 99}}});

  files.push_back(
      {.name = "still_cells/VTS_01_0.IFO",
       .pal = true,
       .menuVideo = VideoSpec{.pal = true, .wide = false},
       .audio = {{Coding::LPCM, 2, "Italiano"}},
       .titles = {{.programs = {1, 2, 4},
                   .cells = {{1, 1, 5, "00:00:01:40"},
                             {2, 1, 0xFF, "00:00:01:40"},
                             {2, 2, 3, "00:00:01:40"},
                             {2, 3, 0, "00:00:01:40"}},
                   .post = {CALL},
                   .time = "00:00:04:40",
                   .pgcStill = 10}},
       .menus = {{menuStill(1, {HIGHLIGHT_BUTTON1}, {EXIT}, "00:00:01:40"), dvdauthorMenuEntry()}},
       .menuVobus = 1,
       .titleVobus = 4});
  files.push_back(
      {.name = "still_cells/VIDEO_TS.IFO", .titleSet = false, .titleSearch = {{1, 1, 3}}});
  return files;
}

// ---------------------------------------------------------------- expected sections

// The audio attribute record bytes 0 and 1 as authoring tools write them: coding mode in
// bits 7-5 of byte 0 and language type 1 in bits 3-2 (byte 0 is 0x04 for AC3, 0x44 for
// MPEG-1, 0x84 for LPCM), channels - 1 in byte 1. The report reads its coding name from
// byte 1's bits 5-4 (0: AC3), its channel count from byte 0's bits 2-0 (4) and its
// sampling from byte 0's bits 4-3 (0: 48 kHz), so every authored stream shows as
// "AC3 (4Ch)" at 48kHz; the application mode, byte 1's bit 0 then byte 0's bit 7, is the
// one line that differs.
std::string expectedAudioStream(const AudioSpec& audio) {
  struct Lines {
    Coding coding;
    unsigned channels;
    std::string_view applMode;
  };
  static constexpr Lines AUTHORED[] = {
      {Coding::AC3, 2, "Surround Sound"},  // mode 2
      {Coding::MP2, 1, "Not Specified"},   // mode 0
      {Coding::LPCM, 2, "Not Specified"},  // mode 3, which has no name of its own
  };
  for (const Lines& lines : AUTHORED) {
    if (lines.coding == audio.coding && lines.channels == audio.channels) {
      return "\tlang_code:\t" + std::string(audio.language) +
             "\n\tmode:\t\tAC3 (4Ch)\n\tsampling:\t48kHz\n\tappl_mode:\t" +
             std::string(lines.applMode) + "\n\n";
    }
  }
  ADD_FAILURE() << "no expected lines for this stream";
  return {};
}

// The VIDEO section up to the Display Mode value, and from the line after it.
std::pair<std::string, std::string> expectedVideo(const VideoSpec& video) {
  return {std::string("\nVIDEO\n---\n\tcompression : MPEG-2\n\tTV system   : ") +
              (video.pal ? "PAL 625/50" : "NTSC 525/60") +
              " Hz\n\tAspect ratio: " + (video.wide ? "16:9" : "4:3") + "\n\tDisplay Mode: ",
          std::string("\tLine21-1    : \n\tLine21-2    : \n\tSource Res  : ") +
              (video.pal ? "720x576" : "720x480") +
              "\n\tLetterboxed : no\n\tMode        : Camera\n"};
}

std::string expectedCommands(const PgcSpec& pgc) {
  std::string text = format<"\n\t\tcell commands: (num: 0x%02x)">(0);
  text += format<"\n\t\tpre commands: (num: 0x%02x)">(pgc.pre.size());
  for (std::size_t k = 0; k < pgc.pre.size(); ++k) {
    text += format<"\n\t\t\t0x%04x: ">(k) + pgc.pre[k];
  }
  text += format<"\n\n\t\tpost commands: (num: 0x%02x)">(pgc.post.size());
  for (std::size_t k = 0; k < pgc.post.size(); ++k) {
    text += format<"\n\t\t\t0x%04x: ">(k) + pgc.post[k];
  }
  return text;
}

std::string expectedCellTables(const PgcSpec& pgc, bool pal) {
  const char* rate = pal ? "25 non-drop" : "30";
  std::string text;
  if (!pgc.programs.empty()) {
    text += format<"\n\n\t\tcell links: (num: %d)\n">(pgc.programs.size());
    for (std::size_t i = 0; i < pgc.programs.size(); ++i) {
      text += format<"\t\t\t0x%02x -> 0x%02x\n">(i, pgc.programs[i]);
    }
  }
  if (pgc.cells.empty()) {
    return text;
  }
  text += format<"\n\tCELL PLAY INFO (num: %d)\n">(pgc.cells.size());
  for (const CellSpec& cell : pgc.cells) {
    text += format<"\t\tstill_time: %02xs\t cell_cmd: 0x%x\tlen: ">(cell.still, 0) +
            std::string(cell.length.empty() ? "??:??:??:??" : cell.length) +
            "\t1st_vobu_start : 0x???????? \t1st_ilvu_end : 0x???????? \t"
            "last_vobu_start: 0x???????? \tlast_vobu_end: 0x????????" +
            format<"\t(%sframes/s)\n">(rate);
  }
  text += format<"\n\tCELL POSITION (num: %d)\n">(pgc.cells.size());
  for (const CellSpec& cell : pgc.cells) {
    text += format<"\t\tVOB ID: %02x ">(cell.vob) + format<"Cell ID: %02x\n">(cell.cell);
  }
  return text;
}

// ---------------------------------------------------------------- checks

void expectProgramChain(std::string_view block, const PgcSpec& pgc, bool pal,
                        std::size_t audioStreams) {
  EXPECT_NE(
      block.find(format<"\n\tPROGRAM CHAIN\n\t---\nfoo1: %x %x\nnum_programs: %x  num_cells: %x\n">(
          0, 0, pgc.programs.size(), pgc.cells.size())),
      std::string_view::npos)
      << block.substr(0, 200);

  // Frame rate code 01 (25/s) or 11 (30/s) in bits 7-6 of the frame byte: bit 6 shows in
  // the frame field. A chain without cells has no playing time at all.
  const bool played = !pgc.cells.empty();
  const std::string rateLine = std::string(played && !pal ? "30" : "25 non-drop") + "frames/s\n";
  const std::string time = pgc.time.empty() ? "??:??:??:??" : std::string(pgc.time);
  EXPECT_NE(findPattern(block, "\n\t\tchain time: " + time + "\n" + rateLine),
            std::string_view::npos)
      << block.substr(0, 300);

  if (audioStreams != 0) {
    std::string control = "\n\t\tAUDIO\n";
    for (std::size_t i = 0; i < audioStreams; ++i) {
      control += format<"\t\t\t0x%02x->0x%02x unknown:0x%02x\n">(i, i, 0);
    }
    EXPECT_NE(block.find(control + "\n\t\tSUBPICTURE\n"), std::string_view::npos) << block;
  }

  // Next, previous and go-up program chain, playback mode (none authored), still time.
  EXPECT_NE(block.find(format<"\n\t0x%04x: 00  00  00  00  00  00  00  %02x  \n\t\tCLUT:\n">(
                0, pgc.pgcStill)),
            std::string_view::npos)
      << block;

  if (pgc.postComplete) {
    EXPECT_NE(findPattern(block, expectedCommands(pgc) + expectedCellTables(pgc, pal)),
              std::string_view::npos)
        << block;
  } else {
    PgcSpec head = pgc;
    head.post.clear();
    const std::string listed = expectedCommands(head);
    const std::string heading = listed.substr(0, listed.rfind("(num: ") + 6);
    EXPECT_NE(block.find(heading), std::string_view::npos) << block;
    std::string run;
    for (const std::string& command : pgc.post) {
      run += "\n\t\t\t0x????: " + command;
    }
    EXPECT_NE(findPattern(block, run), std::string_view::npos) << block;
    EXPECT_NE(findPattern(block, expectedCellTables(pgc, pal)), std::string_view::npos) << block;
  }
}

void expectCellAddressTable(std::string_view out, std::string_view heading,
                            const std::vector<CellSpec>& cells) {
  std::set<std::pair<unsigned, unsigned>> entries;
  std::set<unsigned> vobs;
  for (const CellSpec& cell : cells) {
    entries.insert({cell.vob, cell.cell});
    vobs.insert(cell.vob);
  }
  std::string table =
      std::string(heading) + "CELL ADDRESS\n---\n" +
      format<"number of VOBs: %d\n???: 0x%x\nlen: 0x%x\n">(vobs.size(), 0, 12 * entries.size() + 7);
  for (const auto& [vob, cell] : entries) {
    table += format<"\tVOB ID: 0x%x Cell ID: 0x%x Start: 0x">(vob, cell);
    const std::size_t at = out.find(table);
    ASSERT_NE(at, std::string_view::npos) << table;
    // Start and End: sectors that dvdauthor chose.
    const std::size_t lineEnd = out.find('\n', at + table.size());
    table = std::string(out.substr(at, lineEnd + 1 - at));
  }
  EXPECT_NE(out.find(table + "\n\n\n"), std::string_view::npos) << table;
}

void expectVobuMap(std::string_view out, std::string_view heading, int units) {
  std::string map = std::string(heading) + "VIDEO OBJECT ADDRESS MAP\n---\n" +
                    format<"number of units: %d\n\nlen of units: %d\n\n">(units, 4 * units + 3);
  for (int i = 0; i < units; ++i) {
    map += "0x??????? ";
  }
  EXPECT_NE(findPattern(out, map + "\n\n\n"), std::string_view::npos) << heading;
}

std::vector<CellSpec> allCells(const std::vector<PgcSpec>& pgcs) {
  std::vector<CellSpec> cells;
  for (const PgcSpec& pgc : pgcs) {
    cells.insert(cells.end(), pgc.cells.begin(), pgc.cells.end());
  }
  return cells;
}

void expectMenus(std::string_view out, const IfoSpec& spec) {
  const std::string_view heading = "\nMENU PROGRAM CHAIN INFORMATION\n---\n";
  if (spec.menus.empty()) {
    EXPECT_EQ(out.find(heading), std::string_view::npos);
    return;
  }
  const std::string_view section = between(out, heading, "\nMENU CELL ADDRESS\n");
  ASSERT_FALSE(section.empty());
  EXPECT_TRUE(section.starts_with(std::string(heading) +
                                  format<"number of units: %x\n">(spec.menus.size())));
  const std::vector<std::string_view> units = split(section, "\n\tLU [");
  ASSERT_EQ(units.size(), spec.menus.size());
  std::vector<CellSpec> cells;
  for (std::size_t u = 0; u < units.size(); ++u) {
    SCOPED_TRACE(format<"LU [%d]">(u));
    const std::vector<PgcSpec>& pgcs = spec.menus[u];
    // Byte 2 of an entry is the high byte of its parental mask, 0 without parental
    // levels: the entries print without menu_id, whatever menu each one enters.
    std::string entries = format<"\n\tLU [%d]\n\t---\n\n\tLANGUAGE UNIT\n">(u);
    for (std::size_t n = 1; n <= pgcs.size(); ++n) {
      entries += format<"\t\t%x:\t\t\t\tmenu: %x parental: %x\n">(n, 0, 0);
    }
    EXPECT_TRUE(units[u].starts_with(entries + "\n\tPC [0]\n")) << units[u].substr(0, 300);
    const std::vector<std::string_view> blocks = split(units[u], "\n\tPC [");
    ASSERT_EQ(blocks.size(), pgcs.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      SCOPED_TRACE(format<"PC [%d]">(i));
      expectProgramChain(blocks[i], pgcs[i], spec.pal, 0);
    }
    const std::vector<CellSpec> unitCells = allCells(pgcs);
    cells.insert(cells.end(), unitCells.begin(), unitCells.end());
  }
  if (spec.titleSet) {
    expectCellAddressTable(out, "\nMENU ", cells);
  }
}

void expectTitleSet(std::string_view out, const IfoSpec& spec) {
  EXPECT_EQ(out.find("TOAST TABLE\n"), std::string_view::npos);

  std::string audio = format<"\n\nAUDIO\n---\nnumber of streams:\t%d\n">(spec.audio.size());
  for (const AudioSpec& stream : spec.audio) {
    audio += expectedAudioStream(stream);
  }
  EXPECT_NE(out.find(audio + "\n"), std::string_view::npos) << audio;

  const std::string_view subpictureHeading = "\nSUBPICTURE\n---\n";
  if (spec.subpictures.empty()) {
    EXPECT_EQ(out.find(subpictureHeading), std::string_view::npos);
  } else {
    std::string subpictures = std::string(subpictureHeading) +
                              format<"number of streams:\t%d\n">(spec.subpictures.size());
    for (const std::string_view language : spec.subpictures) {
      subpictures += "\tlang_code:\t" + std::string(language) + "\n\n";
    }
    EXPECT_NE(out.find(audio + subpictures + "\n"), std::string_view::npos) << subpictures;
  }

  // One time map per title program chain.
  EXPECT_NE(out.find(format<"\nTIME MAP TABLE\n---\nnumber of maps: %d\n">(spec.titles.size())),
            std::string_view::npos);

  // Each title is one program chain, its chapters that chain's programs in order.
  std::string ptt = format<"\nPART OF TITLE\n---\nnumber of titles: %d\n">(spec.titles.size());
  for (std::size_t k = 0; k < spec.titles.size(); ++k) {
    ptt +=
        format<"\n\tTitle: 0x%x\tnumber of chapters: %d\n">(k + 1, spec.titles[k].programs.size());
    for (std::size_t j = 0; j < spec.titles[k].programs.size(); ++j) {
      ptt += format<"\t\t Chapter: 0x%02x">(j + 1) + format<"\t PGC: 0x%02x">(k + 1) +
             format<"\t PG: 0x%02x\n">(j + 1);
    }
  }
  EXPECT_NE(out.find(ptt + "\nTITLE PROGAM CHAIN INFORMATION\n"), std::string_view::npos) << ptt;

  const std::string_view section =
      between(out, "\nTITLE PROGAM CHAIN INFORMATION\n---\n", "\nMENU ");
  EXPECT_NE(section.find(format<"number of units: %d\n">(spec.titles.size())),
            std::string_view::npos);
  const std::vector<std::string_view> blocks = split(section, "\n\tPC [");
  ASSERT_EQ(blocks.size(), spec.titles.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(format<"title PC [%d]">(i));
    expectProgramChain(blocks[i], spec.titles[i], spec.pal, spec.audio.size());
  }

  expectMenus(out, spec);
  if (spec.menus.empty()) {
    EXPECT_NE(out.find("\nMENU \nMENU \nTITLE SET CELL ADDRESS\n"), std::string_view::npos);
  }
  if (spec.menuVobus >= 0) {
    expectVobuMap(out, "\nMENU ", spec.menuVobus);
  }
  expectCellAddressTable(out, "\nTITLE SET ", allCells(spec.titles));
  if (spec.titleVobus >= 0) {
    expectVobuMap(out, "\nTITLE SET ", spec.titleVobus);
  }
}

void expectVideoManager(std::string_view out, const IfoSpec& spec) {
  for (const std::string_view absent :
       {"\nAUDIO\n", "\nSUBPICTURE\n", "\nTIME MAP TABLE\n", "\nPART OF TITLE\n",
        "\nTITLE PROGAM CHAIN INFORMATION\n"}) {
    EXPECT_EQ(out.find(absent), std::string_view::npos) << absent;
  }
  // Title type (not authored), 1 angle, chapters; title set and its title; start sector.
  std::string search =
      format<"\tMode        : %s\nTOAST TABLE\n---\nnumber of maps: %d\nlength of table: %d\n">(
          "Camera", spec.titleSearch.size(), 12 * spec.titleSearch.size() + 7);
  for (const TitleSearchSpec& title : spec.titleSearch) {
    search += "??01" + format<"%04x 0000%02x">(title.chapters, title.titleSet) +
              format<"%02x ????????\n">(title.titleInSet);
  }
  EXPECT_NE(findPattern(out, search), std::string_view::npos) << search;
  expectMenus(out, spec);
  // Its menu cell address table and VOBU map are not among the tables reported, and the
  // header words of the two title ones are reserved (0).
  EXPECT_TRUE(out.ends_with("\nMENU \nMENU \nTITLE SET \nTITLE SET "))
      << out.substr(out.size() - 200);
}

void PrintTo(const IfoSpec& spec, std::ostream* os) {
  *os << spec.name;
}

class AuthoredIfo : public testing::TestWithParam<IfoSpec> {};

TEST_P(AuthoredIfo, ReportsWhatWasAuthored) {
  const IfoSpec& spec = GetParam();
  const fixture::Run run = fixture::runTool({AUTHORED_DIR + std::string(spec.name)});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string_view out = run.out;

  if (spec.menuVideo) {
    const auto [head, tail] = expectedVideo(*spec.menuVideo);
    EXPECT_TRUE(out.starts_with(head)) << out.substr(0, 300);
    const std::size_t display = head.size();
    const std::size_t lineEnd = out.find('\n', display);
    ASSERT_NE(lineEnd, std::string_view::npos);
    if (spec.menuVideo->wide) {
      // widescreen="nopanscan": letterbox only.
      EXPECT_EQ(out.substr(display, lineEnd - display), "letterboxed");
    }
    EXPECT_TRUE(out.substr(lineEnd + 1).starts_with(tail)) << out.substr(0, 300);
  } else {
    EXPECT_TRUE(out.starts_with("\nVIDEO\n---\n\tcompression : MPEG-")) << out.substr(0, 100);
  }
  EXPECT_EQ(count(out, "\nVIDEO\n---\n"), 1U);

  if (spec.titleSet) {
    expectTitleSet(out, spec);
  } else {
    expectVideoManager(out, spec);
  }
}

INSTANTIATE_TEST_SUITE_P(Authored, AuthoredIfo, testing::ValuesIn(authoredFiles()),
                         [](const testing::TestParamInfo<IfoSpec>& param) {
                           std::string name(param.param.name);
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return c == '/' || c == '.'; }, '_');
                           return name;
                         });

// The largest tables exceed a sector: the title program chain table (198 cells), the
// cell address table (198 entries) and the VOBU map (600 units) are printed whole.
TEST(AuthoredLargeTables, TablesPastOneSectorArePrintedWhole) {
  const fixture::Run run = fixture::runTool({AUTHORED_DIR + "large_tables/VTS_01_0.IFO"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("num_programs: 63  num_cells: c6\n"), std::string::npos);
  EXPECT_EQ(count(run.out, "\t\tstill_time: "), 198U);
  EXPECT_EQ(count(run.out, "\t\tVOB ID: 01 Cell ID: "), 198U);
  EXPECT_NE(run.out.find("\t\tVOB ID: 01 Cell ID: c6\n"), std::string::npos);
  EXPECT_NE(run.out.find("\t\t\t0x62 -> 0xc5\n"), std::string::npos);
  EXPECT_NE(run.out.find("\t\t Chapter: 0x63\t PGC: 0x01\t PG: 0x63\n"), std::string::npos);
  EXPECT_NE(run.out.find(format<"len: 0x%x\n">(12 * 198 + 7)), std::string::npos);
  EXPECT_NE(run.out.find("\tVOB ID: 0x1 Cell ID: 0xc6 Start: 0x"), std::string::npos);
  EXPECT_NE(run.out.find("number of units: 600\n\nlen of units: 2403\n\n"), std::string::npos);
}

// The sample that the README's run command reports when no file is named.
TEST(AuthoredSample, ReportsWithoutDiagnostics) {
  const fixture::Run run = fixture::runTool({AUTHORED_DIR + "pal_16x9/VTS_01_0.IFO"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("\nVIDEO\n---\n"));
  EXPECT_TRUE(run.out.ends_with("\n\n\n"));
}

}  // namespace
