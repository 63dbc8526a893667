// The command listing of whole discs: built discs whose commands point where nothing
// is, the clean authored discs, a cut command table and the JSON document.
#include "model/command_listing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_cases.hpp"
#include "decode/part_of_title.hpp"
#include "fixture/authored_menus.hpp"
#include "fixture/command_discs.hpp"
#include "fixture/discs.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/menu_vobs.hpp"
#include "fixture/program_chain.hpp"
#include "fixture/table_builders.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/udf_images.hpp"
#include "io/format.hpp"
#include "io/output.hpp"
#include "print/command_listing_print.hpp"
#include "schema_check.hpp"
#include "source/disc.hpp"
#include "source/source.hpp"

namespace {

struct Listing {
  std::string report;
  std::string diagnostics;
  ListingSummary summary;
};

Listing listed(const Disc& disc, ListingFormat format = ListingFormat::TEXT) {
  Listing listing;
  Output out(listing.report, listing.diagnostics);
  listing.summary = listCommands(out, disc, format);
  out.flush();
  return listing;
}

// The commands' problems, each whole: a long one's continuation lines (nine spaces under
// "problem: ") joined to it again.
std::vector<std::string> problemLines(const std::string& report) {
  std::vector<std::string> problems;
  constexpr std::string_view MARK = "\t\tproblem: ";
  constexpr std::string_view CONTINUED = "\n\t\t         ";
  std::size_t at = 0;
  while ((at = report.find(MARK, at)) != std::string::npos) {
    std::size_t end = report.find('\n', at);
    std::string problem = report.substr(at + MARK.size(), end - at - MARK.size());
    while (report.compare(end, CONTINUED.size(), CONTINUED) == 0) {
      const std::size_t next = report.find('\n', end + 1);
      problem += ' ';
      problem += report.substr(end + CONTINUED.size(), next - end - CONTINUED.size());
      end = next;
    }
    problems.push_back(problem);
    at = end;
  }
  return problems;
}

TEST(CommandListing, ProblemDiscGetsExactlyItsProblemsUnderTheirCommands) {
  const Listing listing = listed(fixture::discOf(fixture::problemDiscFiles()));
  EXPECT_EQ(listing.report,
            "first-play program chain\n"
            "\tpre 1\t30 06 00 00 00 42 00 00\tJumpSS the video manager's title menu\n"
            "\n"
            "VIDEO_TS.VOB is not on the disc: the buttons of the video manager's menus are\n"
            "    not read\n"
            "\n"
            "video manager menu, language unit 1 (en), program chain 1:\n"
            "    entry of the title menu\n"
            "\tpre 1\t00 01 00 00 00 00 00 03\tGoto 3\n"
            "\t\tproblem: no line 3 in the pre commands (lines: 2)\n"
            "\tpre 2\t30 02 00 00 00 02 00 00\tJumpTT 2\n"
            "\t\tproblem: no title 2 on the disc (titles: 1)\n"
            "\tpost 1\t30 06 00 00 03 83 00 00\tJumpSS title set 3, title 0,\n"
            "\t\t\t\t\tits root menu\n"
            "\t\tproblem: no title set 3 on the disc\n"
            "\tpost 2\t30 06 00 00 01 83 00 00\tJumpSS title set 1, title 0,\n"
            "\t\t\t\t\tits root menu\n"
            "\t\tproblem: no root menu in title set 1\n"
            "\tpost 3\t56 00 00 00 04 00 00 00\tSetHL_BTNN button 1\n"
            "\n"
            "title set 1 title, program chain 1: title 1 (disc title 1), chapter 1\n"
            "\tpre 1\t20 04 00 00 00 00 00 02\tLinkPGCN 2\n"
            "\t\tproblem: no program chain 2 in the title program chain table\n"
            "\t\t         (chains: 1)\n"
            "\tpre 2\t20 07 00 00 00 00 00 03\tLinkCN 3\n"
            "\t\tproblem: no cell 3 in the chain (cells: 1)\n"
            "\tpre 3\t20 07 00 00 00 00 00 01\tLinkCN 1\n"
            "\tpre 4\t30 05 00 01 00 01 00 00\tJumpVTS_PTT title 1, chapter 1\n"
            "\tpre 5\t20 05 00 00 00 00 00 01\tLinkPTTN 1\n"
            "\tpost 1\t30 08 00 00 01 83 00 00\tCallSS the title set's root menu,\n"
            "\t\t\t\t\tresume at cell 1\n"
            "\t\tproblem: no root menu in title set 1\n"
            "\tpost 2\t30 06 00 01 00 42 00 00\tJumpSS the video manager's title menu\n"
            "\tpost 3\t30 02 00 00 00 01 00 00\tJumpTT 1\n"
            "\n"
            "commands: 14, program chains: 3, buttons: 0, problems: 7\n");
  EXPECT_EQ(listing.diagnostics, "");
  EXPECT_EQ(listing.summary.problems, 7U);
  EXPECT_EQ(listing.summary.outcome, ViewOutcome::PRINTED);  // problems are findings
}

// The targets the problem disc leaves out, each one past what the title set has.
TEST(CommandListing, TitleSetTargetsPastTheirEnd) {
  const fixture::DiscFiles files = fixture::titleSetWithTitleCommands({
      .pre = {{0x30, 0x03, 0, 0, 0, 2, 0, 0},     // JumpVTS_TT 2 of 1 title
              {0x30, 0x05, 0, 2, 0, 1, 0, 0},     // JumpVTS_PTT title 1, chapter 2 of 1
              {0x20, 0x06, 0, 0, 0, 0, 0, 2},     // LinkPGN 2 of 1 program
              {0x20, 0x05, 0, 0, 0, 0, 0, 3},     // LinkPTTN 3 of 1 chapter
              {0x56, 0x00, 0, 0, 0x00, 0, 0, 0},  // SetHL_BTNN button 0
              {0x56, 0x00, 0, 0, 0x94, 0, 0, 0},  // SetHL_BTNN button 37
              {0x56, 0x00, 0, 0, 0x90, 0, 0, 0},  // SetHL_BTNN button 36
              {0x00, 0x01, 0, 0, 0, 0, 0, 0},     // Goto 0
              {0x00, 0x01, 0, 0, 0, 0, 0, 9}},    // Goto 9 of 9 lines
  });
  const Listing listing = listed(fixture::discOf(files));
  EXPECT_EQ(problemLines(listing.report),
            (std::vector<std::string>{
                "no title 2 in title set 1 (titles: 1)",
                "no chapter 2 in title 1 of title set 1 (chapters: 1)",
                "no program 2 in the chain (programs: 1)",
                "no chapter 3 in title 1 (chapters: 1)",
                "no button 0: buttons count from 1",
                "no button 37: a menu has at most 36 buttons",
                "no line 0 in the pre commands (lines: 9)",
            }));
  EXPECT_EQ(listing.diagnostics, "");
}

// The new forms are checked as the old: a link after a setting as any link, a type 4 to
// 6 command's link, and every register operand byte.
TEST(CommandListing, CombinedFormsAndRegistersAreChecked) {
  const fixture::DiscFiles files = fixture::titleSetWithTitleCommands({
      .pre = {{0x71, 0x04, 0x00, 0x05, 0x01, 0x00, 0x00, 0x08},   // GPRM5 = 256; LinkPGCN 8
              {0x56, 0x07, 0x00, 0x00, 0x0c, 0x00, 0x08, 0x02},   // SetHL_BTNN 3; LinkCN 2
              {0x00, 0xa1, 0x00, 0x3a, 0x00, 0x01, 0x00, 0x05},   // if (register 0x3a == 1)
              {0x71, 0x06, 0x00, 0x02, 0x00, 0x03, 0x00, 0x01}},  // GPRM2 = 3; LinkPGN 1
  });
  const Listing listing = listed(fixture::discOf(files));
  EXPECT_EQ(problemLines(listing.report),
            (std::vector<std::string>{
                "no program chain 8 in the title program chain table (chains: 1)",
                "no cell 2 in the chain (cells: 1)",
                "register 0x3a: a register operand is 0x00-0x0f (GPRM0-15) or 0x80-0x97 "
                "(SPRM0-23)",
                "no line 5 in the pre commands (lines: 4)",
            }));
  EXPECT_NE(listing.report.find("\tpre 1\t71 04 00 05 01 00 00 08\tGPRM5 = 256; LinkPGCN 8\n"),
            std::string::npos);
  EXPECT_EQ(listing.diagnostics, "");
}

// What reaches each title chain, in runs of chapters; a language code that does not
// print; a chain without commands; the checks of the video manager's own menus.
TEST(CommandListing, HeadingsSayWhatReachesEachChain) {
  const Listing listing = listed(fixture::discOf(fixture::headingDiscFiles()));
  EXPECT_EQ(listing.report,
            "VIDEO_TS.VOB is not on the disc: the buttons of the video manager's menus are\n"
            "    not read\n"
            "\n"
            "video manager menu, language unit 1 (0x0001), program chain 1:\n"
            "    entry of the title menu\n"
            "\tpre 1\t30 06 00 00 00 43 00 00\tJumpSS the video manager's root menu\n"
            "\t\tproblem: no root menu in the video manager\n"
            "\tpre 2\t30 03 00 00 00 09 00 00\tJumpVTS_TT 9\n"
            "\n"
            "title set 1 title, program chain 1:\n"
            "    title 1 (disc title 1), chapters 1 to 3, 5;\n"
            "    title 2 (disc title 2), chapter 1\n"
            "\tpost 1\t30 01 00 00 00 00 00 00\tExit\n"
            "\n"
            "title set 1 title, program chain 2:\n"
            "    title 1 (disc title 1), chapter 4;\n"
            "    title 3 (not a title of the disc), chapter 1\n"
            "\tpost 1\t30 01 00 00 00 00 00 00\tExit\n"
            "\n"
            "title set 1 title, program chain 3: no chapter names it\n"
            "\tno commands\n"
            "\n"
            "commands: 4, program chains: 4, buttons: 0, problems: 1\n");
  EXPECT_EQ(listing.diagnostics, "");
}

// A title set alone: its jumps to the video manager's menus point at what the disc lacks;
// its JumpTT counts titles that only the video manager lists, so it is not checked.
TEST(CommandListing, TitleSetWithoutAVideoManager) {
  const fixture::DiscFiles files = fixture::titleSetWithTitleCommands({
      .pre = {{0x30, 0x06, 0, 0, 0, 0x42, 0, 0},  // JumpSS the video manager's title menu
              {0x30, 0x08, 0, 0, 1, 0x43, 0, 0},  // CallSS its root menu
              {0x30, 0x02, 0, 0, 0, 5, 0, 0}},    // JumpTT 5
  });
  const Listing listing = listed(fixture::discOf(files));
  EXPECT_EQ(problemLines(listing.report),
            (std::vector<std::string>{"no title menu: the disc has no video manager",
                                      "no root menu: the disc has no video manager"}));
  EXPECT_EQ(listing.diagnostics, "");
}

// Cell commands are listed and counted as the cell list.
TEST(CommandListing, CellCommandsAreTheCellList) {
  const fixture::DiscFiles files = fixture::titleSetWithTitleCommands({
      .pre = {{0x00, 0x01, 0, 0, 0, 0, 0, 1}},   // Goto 1
      .cell = {{0x00, 0x01, 0, 0, 0, 0, 0, 2}},  // Goto 2 of 1 cell command
  });
  const Listing listing = listed(fixture::discOf(files));
  EXPECT_NE(listing.report.find("\tpre 1\t00 01 00 00 00 00 00 01\tGoto 1\n"
                                "\tcell 1\t00 01 00 00 00 00 00 02\tGoto 2\trun by no cell\n"
                                "\t\tproblem: no line 2 in the cell commands (lines: 1)\n"),
            std::string::npos)
      << listing.report;
  const Listing json = listed(fixture::discOf(files), ListingFormat::JSON);
  EXPECT_NE(json.report.find("{\"list\":\"cell\",\"line\":1,\"hex\":\"0001000000000002\""),
            std::string::npos)
      << json.report;
}

// The kinds of command docs/commands.md lists that the authored discs hold none of, in a
// document valid against docs/commands.schema.json: a cell command with the cells that run
// it, and a command not decoded (op "unknown", text "not decoded").
TEST(CommandListing, CellCommandsAndCommandsNotDecodedMatchTheSchema) {
  const fixture::DiscFiles files = fixture::commandKindsDiscFiles();
  const Listing listing = listed(fixture::discOf(files), ListingFormat::JSON);
  const nlohmann::json document = nlohmann::json::parse(listing.report);
  const nlohmann::json schema = nlohmann::json::parse(
      fixture::readFile(std::string(IFO_SOURCE_DIR) + "/docs/commands.schema.json").value());
  EXPECT_EQ(schema_check::faults(document, schema), std::vector<std::string>{});
  std::vector<std::string> kinds;
  for (const nlohmann::json& chain : document["program_chains"]) {
    for (const nlohmann::json& command : chain["commands"]) {
      kinds.push_back(command["list"].get<std::string>() + " " + command["op"].get<std::string>() +
                      (command.contains("cells") ? " cells" : ""));
    }
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"pre unknown", "post Exit", "cell Goto cells"}))
      << listing.report;
  // The check can fail: a cell command without its cells does not match.
  nlohmann::json cut = document;
  for (nlohmann::json& chain : cut["program_chains"]) {
    for (nlohmann::json& command : chain["commands"]) {
      command.erase("cells");
    }
  }
  EXPECT_FALSE(schema_check::faults(cut, schema).empty());
}

// Entries of one table that locate one chain or one language unit list it once, under
// the first, and name the later ones in one note: title chains 2 to 4 at chain 1's
// offset, and in the menus' one language unit, chain 2 at chain 1's.
TEST(CommandListing, EntriesAtOneOffsetListItOnce) {
  using fixture::ProgramChain;
  const auto chain = [](std::uint8_t value) {
    return fixture::programChain(
        ProgramChain{.commands = fixture::CommandTable{.pre = {{0x71, 0, 0, 1, 0, value, 0, 0}}}});
  };
  constexpr std::uint32_t FIRST_RECORD = 8 + 8 * 5;  // after the five entries
  const std::vector<fixture::SearchEntry> titles = {
      {.category = 0x81000000, .record = chain(1)},
      {.category = 0x81000000, .offset = FIRST_RECORD},
      {.category = 0x81000000, .offset = FIRST_RECORD},
      {.category = 0x81000000, .offset = FIRST_RECORD},
      {.category = 0x81000000, .record = chain(5)},
  };
  constexpr std::uint32_t FIRST_MENU = 8 + 8 * 2;
  const fixture::Bytes unit = fixture::languageUnit({
      {.category = 0x83000000, .record = chain(7)},
      {.category = 0, .offset = FIRST_MENU},
  });
  fixture::IfoBuilder vts = fixture::IfoBuilder::titleSet();
  vts.slot(SLOT_TITLE_PGCIT, 1, fixture::titleProgramChainTable(titles))
      .slot(SLOT_MENU_PGCIT, 4,
            fixture::menuProgramChainUnitTable({{.category = 0x656E0080, .record = unit}}));
  const Disc disc = fixture::discOf({{1, vts.image()}});
  const Listing text = listed(disc);
  EXPECT_EQ(text.summary.chains, 3U) << text.report;
  EXPECT_NE(text.report.find("title set 1 title, program chain 1"), std::string::npos);
  EXPECT_NE(text.report.find("title set 1 title, program chain 5"), std::string::npos);
  // Chain 7's one command once: listed under chain 1 of the unit alone.
  EXPECT_EQ(text.report.find("GPRM1 = 7"), text.report.rfind("GPRM1 = 7"));
  const Listing json = listed(disc, ListingFormat::JSON);
  EXPECT_NE(json.report.find("\"title set 1 menu, language unit 1 (en), program chain 2: the "
                             "same chain as chain 1, at the same offset\""),
            std::string::npos)
      << json.report;
  EXPECT_NE(json.report.find("\"title set 1 title, program chains 2 to 4: the same chains as "
                             "chain 1, at the same offset\""),
            std::string::npos)
      << json.report;
}

const char* const AUTHORED_DISCS[] = {"two_titlesets", "pal_16x9", "menu_langs",
                                      "still_cells",   "ntsc_4x3", "large_tables"};

TEST(CommandListing, CleanAuthoredDiscsHaveNoProblemAndEveryCommandDecoded) {
  for (const char* name : AUTHORED_DISCS) {
    SCOPED_TRACE(name);
    const Listing listing = listed(fixture::authoredDisc(name));
    EXPECT_EQ(problemLines(listing.report), std::vector<std::string>{});
    EXPECT_EQ(listing.report.find("not decoded"), std::string::npos);
    EXPECT_EQ(listing.diagnostics, "");
    EXPECT_EQ(listing.summary.problems, 0U);
    EXPECT_GT(listing.summary.commands, 0U);
    EXPECT_EQ(listing.summary.outcome, ViewOutcome::PRINTED);
  }
}

// Title 1's offset lies past its part-of-title table, so it ends before it begins; title
// 2 still names the chain that plays it.
TEST(CommandListing, ABadTitleLosesOnlyItself) {
  fixture::ProgramChain chain;
  chain.programMap = {1};
  chain.cellPlayback = {fixture::CellPlayback{}};
  fixture::IfoBuilder vts = fixture::IfoBuilder::titleSet();
  vts.slot(SLOT_TITLE_INDEX, 1,
           fixture::partOfTitleTable(
               {{.chapters = {}, .offset = 0x7FFF}, {.chapters = {{1, 1}}, .offset = 0x10}}))
      .slot(SLOT_TITLE_PGCIT, 2,
            fixture::titleProgramChainTable(
                {{.category = 0x81000000, .record = fixture::programChain(chain)}}));
  const Listing listing = listed(fixture::discOf({{1, vts.image()}}));
  EXPECT_EQ(listing.report,
            "title set 1 title, program chain 1: title 2 (not a title of the disc), chapter 1\n"
            "\tno commands\n"
            "\n"
            "commands: 0, program chains: 1, buttons: 0, problems: 0\n");
  EXPECT_NE(listing.diagnostics.find("chapters of title 1 lie past the end of the table\n"),
            std::string::npos)
      << listing.diagnostics;
}

// A title set whose part-of-title table holds `titles` (up to `chainsAt` - 1 sectors of
// them), with one title chain at sector `chainsAt`.
std::vector<std::uint8_t> titleSetWithTitles(const std::vector<fixture::Title>& titles,
                                             std::uint32_t chainsAt = 8) {
  fixture::ProgramChain chain;
  chain.programMap = {1};
  chain.cellPlayback = {fixture::CellPlayback{}};
  fixture::IfoBuilder vts = fixture::IfoBuilder::titleSet();
  vts.slot(SLOT_TITLE_INDEX, 1, fixture::partOfTitleTable(titles))
      .slot(SLOT_TITLE_PGCIT, chainsAt,
            fixture::titleProgramChainTable(
                {{.category = 0x81000000, .record = fixture::programChain(chain)}}));
  return vts.image();
}

// The lines of `diagnostics` that name a title's chapters cut by the table's end, as
// "title N" each, in order.
std::vector<std::string> cutTitles(const std::string& diagnostics) {
  std::vector<std::string> titles;
  constexpr std::string_view MARK = " chapters of title ";
  constexpr std::string_view END = " lie past the end of the table\n";
  std::size_t at = 0;
  while ((at = diagnostics.find(MARK, at)) != std::string::npos) {
    const std::size_t end = diagnostics.find(END, at);
    titles.push_back("title " + diagnostics.substr(at + MARK.size(), end - at - MARK.size()));
    at = end;
  }
  return titles;
}

// The part-of-title table is decoded once, before the listing, for the checks and the
// headings both: what its decoding says is said once per title set, in disc order, where
// the listing reaches that title set's title chains.
TEST(CommandListing, APartOfTitleTablesLinesAreSaidOnceInDiscOrder) {
  // A title whose offset lies past the next one's ends before it begins; a title at the
  // same offset as the next has no chapters, and nothing to say.
  const fixture::Title bad{.chapters = {}, .offset = 0x7FFF};
  const Listing listing = listed(
      fixture::discOf({{1, titleSetWithTitles({bad, {.chapters = {{1, 1}}, .offset = 0x10}})},
                       {2, titleSetWithTitles({bad, bad, {.chapters = {{1, 1}}}})}}));
  EXPECT_EQ(cutTitles(listing.diagnostics), (std::vector<std::string>{"title 1", "title 2"}))
      << listing.diagnostics;
  EXPECT_NE(listing.report.find("title set 1 title, program chain 1: title 2 (not a title of "
                                "the disc), chapter 1\n"),
            std::string::npos)
      << listing.report;
  EXPECT_NE(listing.report.find("title set 2 title, program chain 1: title 3 (not a title of "
                                "the disc), chapter 1\n"),
            std::string::npos)
      << listing.report;
}

// A hostile table says a line for each of its titles, more than the first pass keeps:
// the listing still says exactly what decoding the table says, once.
TEST(CommandListing, AHostilePartOfTitleTablesManyLinesAreSaidOnce) {
  std::vector<fixture::Title> titles;
  for (unsigned t = 1; t <= 2000; ++t) {
    // Each offset below the one before: the titles end before they begin.
    titles.push_back({.chapters = {}, .offset = 0x100000 - 4 * t});
  }
  const fixture::Bytes table = fixture::partOfTitleTable(titles);
  std::string unused;
  std::string decoded;
  {
    Output out(unused, decoded);
    ASSERT_TRUE(ifoDecodePTT(out, table.view(), PttTitleRule::KEEP).has_value());
  }
  ASSERT_GT(decoded.size(), std::size_t{64} << 10);
  const Listing listing = listed(fixture::discOf({{1, titleSetWithTitles(titles)}}));
  EXPECT_EQ(listing.diagnostics, decoded);
}

// The headings walk 131,072 chapter entries in all: a title past them names no chain.
TEST(CommandListing, TheHeadingsWalkTheFirst131072Chapters) {
  const fixture::Title first{.chapters = std::vector<fixture::Chapter>(131072, {1, 1})};
  const fixture::Title second{.chapters = {{1, 1}}};
  const Listing listing = listed(fixture::discOf({{1, titleSetWithTitles({first, second}, 300)}}));
  EXPECT_EQ(listing.diagnostics,
            "ifo-report: warning: part-of-title table: more than 131072 chapter entries in all; "
            "the headings name the chains of the first 131072\n");
  // Title 2 names the chain too, past the walk: the heading, too long for one line,
  // names title 1 alone.
  EXPECT_EQ(listing.report,
            "title set 1 title, program chain 1:\n"
            "    title 1 (not a title of the disc), chapters 1 to 131072\n"
            "\tno commands\n"
            "\n"
            "commands: 0, program chains: 1, buttons: 0, problems: 0\n");
}

TEST(CommandListing, TwoTitleSetsListsEveryChainInDiscOrder) {
  const Listing listing = listed(fixture::authoredDisc("two_titlesets"));
  std::vector<std::string> headings;
  std::size_t at = 0;
  while (at < listing.report.size()) {
    const std::size_t end = listing.report.find('\n', at);
    const std::string line = listing.report.substr(at, end - at);
    if (!line.empty() && line[0] != '\t' && !line.starts_with("commands: ")) {
      headings.push_back(line);
    }
    at = end + 1;
  }
  EXPECT_EQ(headings,
            (std::vector<std::string>{
                "first-play program chain",
                "VIDEO_TS.VOB is not on the disc: the buttons of the video manager's menus are",
                "    not read",
                "video manager menu, language unit 1 (en), program chain 1:",
                "    entry of the title menu",
                "title set 1 title, program chain 1: title 1 (disc title 1), chapters 1, 2",
                "VTS_02_0.VOB is not on the disc: the buttons of title set 2's menus are not "
                "read",
                "title set 2 menu, language unit 1 (en), program chain 1: entry of the "
                "root menu",
                "title set 2 menu, language unit 1 (en), program chain 2:",
                "    entry of the chapter menu",
                "title set 2 title, program chain 1: title 1 (disc title 2), chapter 1",
                "title set 2 title, program chain 2: title 2 (disc title 3), chapter 1",
            }));
}

TEST(CommandListing, CutCommandTableWarnsOnceAndListsWhatIsThere) {
  const Listing listing = listed(fixture::discOf(fixture::cutCommandTableFiles()));
  // The chain at 0x10 of the title table, its command table after its 0xEC-byte fixed
  // part (0xFC), the pre commands from 0x104: 223 whole ones before the sector ends.
  EXPECT_EQ(listing.diagnostics,
            "ifo-report: warning: navigation command table at 0x7fc: 77 of 300 pre commands lie "
            "past the end of the table\n");
  EXPECT_EQ(listing.summary.commands, 223U);
  EXPECT_NE(listing.report.find("\tpre 1\t30 01 00 00 00 00 00 00\tExit\n"), std::string::npos);
  EXPECT_NE(listing.report.find("\tpre 223\t"), std::string::npos);
  EXPECT_EQ(listing.report.find("\tpre 224\t"), std::string::npos);
  EXPECT_EQ(listing.summary.outcome, ViewOutcome::PRINTED);
}

TEST(CommandListing, SmallDiscAsJson) {
  const Listing listing = listed(fixture::discOf(fixture::smallDiscFiles()), ListingFormat::JSON);
  EXPECT_EQ(listing.report,
            "{\"schema\":\"ifo-report/commands/2\",\"source\":\"DISC\",\"program_chains\":[\n"
            "{\"domain\":\"first-play\",\"title_set\":null,\"language\":null,\"pgc\":1,"
            "\"commands\":[{\"list\":\"pre\",\"line\":1,\"hex\":\"3002000000010000\","
            "\"op\":\"JumpTT\",\"text\":\"JumpTT 1\",\"problems\":[]}],\"buttons\":[],"
            "\"problems\":[]},\n"
            "{\"domain\":\"vts-menu\",\"title_set\":1,\"language\":\"fr\",\"pgc\":1,"
            "\"commands\":[],\"buttons\":[],\"problems\":[]},\n"
            "{\"domain\":\"vts-title\",\"title_set\":1,\"language\":null,\"pgc\":1,"
            "\"commands\":[{\"list\":\"post\",\"line\":1,\"hex\":\"3001000000000000\","
            "\"op\":\"Exit\",\"text\":\"Exit\",\"problems\":[]}],\"buttons\":[],"
            "\"problems\":[]}\n"
            "],\"notes\":[\"VTS_01_0.VOB is not on the disc: the buttons of title set 1's menus "
            "are not read\"]}\n");
  EXPECT_EQ(listing.diagnostics, "");
}

TEST(CommandListing, ProblemsAndSourceInJson) {
  const Listing listing =
      listed(fixture::discOf(fixture::problemDiscFiles(), std::nullopt, "disc \xff\"name\""),
             ListingFormat::JSON);
  // The source's byte that is not UTF-8 becomes U+FFFD; its quotes are escaped.
  EXPECT_TRUE(listing.report.starts_with(
      "{\"schema\":\"ifo-report/commands/2\",\"source\":\"disc \xef\xbf\xbd\\\"name\\\"\","));
  EXPECT_NE(listing.report.find("\"op\":\"Goto\",\"text\":\"Goto 3\",\"problems\":[\"no line 3 in "
                                "the pre commands (lines: 2)\"]"),
            std::string::npos);
}

// What cannot be listed is passed over with one warning, and the listing goes on.
TEST(CommandListing, WhatCannotBeListedIsPassedOverWithOneWarning) {
  const std::vector<std::uint8_t> titleSet = fixture::titleSetWithTitleCommands({}).at(1);
  const auto managerWithFirstPlayAt = [](std::uint32_t offset) {
    fixture::IfoBuilder vmg = fixture::IfoBuilder::videoManager();
    vmg.header().be32(0x84, offset);
    return vmg.image();
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> manager;
    std::string diagnostics;
  } cases[] = {
      {"a title set's file as the video manager's", titleSet,
       "ifo-report: warning: VIDEO_TS.IFO is not a video manager's information file; its "
       "commands are passed over\n"},
      {"a first-play chain past the header sector", managerWithFirstPlayAt(0x900),
       "ifo-report: warning: first-play program chain at 0x900: past the end of the header "
       "sector\n"},
      {"a first-play chain cut by the header sector's end", managerWithFirstPlayAt(0x7F0),
       "ifo-report: warning: program chain at 0x7f0: its first 0xec bytes run past the end of "
       "the table\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Listing listing = listed(fixture::discOf({{VIDEO_MANAGER, c.manager}, {1, titleSet}}));
    EXPECT_EQ(listing.diagnostics, c.diagnostics);
    // The title set's chain is listed after it.
    EXPECT_NE(listing.report.find(
                  "title set 1 title, program chain 1: title 1 (not a title of the disc), "
                  "chapter 1\n\tno commands\n\ncommands: 0, program chains: "),
              std::string::npos)
        << listing.report;
    EXPECT_EQ(listing.summary.outcome, ViewOutcome::PRINTED);
  }
}

TEST(CommandListing, DiscWithoutLoadableFilesFailsTheListing) {
  const Listing listing = listed(fixture::discOf({{1, std::vector<std::uint8_t>(SECTOR_SIZE)}}));
  EXPECT_EQ(listing.summary.outcome, ViewOutcome::FAILED);
  EXPECT_EQ(listing.report, "commands: 0, program chains: 0, buttons: 0, problems: 0\n");
  EXPECT_EQ(listing.diagnostics,
            "ifo-report: warning: VTS_01_0.IFO is not a title set's information file; its "
            "commands are passed over\n");
}

}  // namespace

namespace {

// A disc's source as the tool opens it, listed.
Listing listedFolder(const std::string& path, ListingFormat format = ListingFormat::TEXT) {
  Listing listing;
  Output out(listing.report, listing.diagnostics);
  auto opened = openSource(out, path);
  if (!std::holds_alternative<std::shared_ptr<const Source>>(opened)) {
    ADD_FAILURE() << "no disc";
    return listing;
  }
  const Disc disc = discOf(std::get<std::shared_ptr<const Source>>(opened), false);
  listing.summary = listCommands(out, disc, format);
  out.flush();
  return listing;
}

// An authored disc laid out with its menu VOBs, listed from the folder or from its image.
Listing listedWithMenus(const std::string& authored, ListingFormat format = ListingFormat::TEXT,
                        bool image = false) {
  const fixture::TempDirectory work;
  fixture::layOutDiscWithMenus(authored, work.file("disc"));
  if (!image) {
    return listedFolder(work.file("disc"), format);
  }
  const std::string made = fixture::makeImage(work.file("disc"), work.file("disc.iso"), "MENUS");
  EXPECT_EQ(made, "");
  return listedFolder(work.file("disc.iso"), format);
}

std::size_t problemCount(const std::vector<std::string>& lines) {
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(),
      [](const std::string& line) { return line.find("problem: ") != std::string::npos; }));
}

// The lines of a listing that the buttons bring: each VOBU's line and the lines under it
// (its buttons, theirs, the problems of both), and the menus' own problems.
std::vector<std::string> buttonLines(const std::string& report) {
  std::vector<std::string> lines;
  bool underVobu = false;
  std::size_t at = 0;
  while (at < report.size()) {
    const std::size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    underVobu =
        (underVobu && line.starts_with("\t\t")) ||
        (line.starts_with("\tcell ") && line.find(", VOBU at sector ") != std::string::npos);
    if (underVobu || line.starts_with("\tproblem: ") || line.starts_with("\t         ")) {
      lines.push_back(line);
    }
    at = end + 1;
  }
  return lines;
}

// Lines given as one text, "\n" between them.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = text.find('\n', at);
    lines.emplace_back(text.substr(at, end - at));
    if (end == std::string_view::npos) {
      return lines;
    }
    at = end + 1;
  }
}

// spu_menu_*.xml's two buttons, with the commands compiled from the fixture's .xml
// (each "hex\tdecoded", a "\n" where the decoded text is continued).
std::vector<std::string> twoButtons(unsigned sector, std::string_view b1, std::string_view b2) {
  std::vector<std::string> lines{
      format<"\tcell 1, VOBU at sector %d: buttons 2, groups 1, button offset 0">(sector),
      "\t\tforced select none, forced activate none",
      "\t\tbutton 1\tx 100-300, y 100-160, colour set 1",
      "\t\t\tup none, down 2, left none, right none, auto-action 0",
  };
  for (const std::string& line : splitLines(b1)) {
    lines.push_back("\t\t\t" + line);
  }
  lines.emplace_back("\t\tbutton 2\tx 100-300, y 200-260, colour set 1");
  lines.emplace_back("\t\t\tup 1, down none, left none, right none, auto-action 0");
  for (const std::string& line : splitLines(b2)) {
    lines.push_back("\t\t\t" + line);
  }
  return lines;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

struct AuthoredMenusCase {
  std::string_view fixture;
  std::vector<std::string> lines;
  std::size_t buttons;
};

TEST(CommandListing, TheAuthoredMenusListExactlyTheirButtonsInEveryFormOfTheDisc) {
  constexpr std::string_view TT1 = "30 03 00 00 00 01 00 00\tJumpVTS_TT 1";
  constexpr std::string_view TT2 = "30 03 00 00 00 02 00 00\tJumpVTS_TT 2";
  const AuthoredMenusCase cases[] = {
      {"pal_16x9", twoButtons(0, TT1, TT2), 2},
      {"still_cells", twoButtons(0, TT1, "30 05 00 03 00 01 00 00\tJumpVTS_PTT title 1, chapter 3"),
       2},
      {"two_titlesets",
       joined({twoButtons(0, "30 02 00 00 00 01 00 00\tJumpTT 1",
                          "30 06 00 01 02 83 00 00\tJumpSS title set 2, title 1,\n"
                          "\t\t\tits root menu"),
               twoButtons(0, TT1, TT2)}),
       4},
      {"menu_langs",
       joined({twoButtons(0, TT1, "20 04 00 00 00 00 00 02\tLinkPGCN 2"),
               twoButtons(24, "71 01 00 0f 00 01 00 0d\tGPRM15 = 1; LinkTailPGC",
                          "20 04 00 00 00 00 00 01\tLinkPGCN 1"),
               twoButtons(48, TT1, "20 04 00 00 00 00 00 02\tLinkPGCN 2"),
               twoButtons(111, "71 01 00 0f 00 01 00 0d\tGPRM15 = 1; LinkTailPGC",
                          "20 04 00 00 00 00 00 01\tLinkPGCN 1")}),
       8},
  };
  for (const AuthoredMenusCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    const Listing folder = listedWithMenus(std::string(c.fixture));
    EXPECT_EQ(buttonLines(folder.report), c.lines);
    EXPECT_EQ(folder.summary.buttons, c.buttons);
    EXPECT_EQ(folder.summary.problems, 0U);
    EXPECT_EQ(folder.diagnostics, "");
    EXPECT_EQ(folder.report.find("is not on the disc"), std::string::npos);
    if (!fixture::genisoimagePath().empty()) {
      const Listing image = listedWithMenus(std::string(c.fixture), ListingFormat::TEXT, true);
      EXPECT_EQ(image.report, folder.report);
      EXPECT_EQ(image.diagnostics, "");
    }
  }
}

struct ProblemMenuCase {
  fixture::HostileMenu kind;
  std::vector<std::string> lines;  // the button lines and the problems among them
  std::string diagnostics;
};

// Discs built with the writer, each with one fault: the listing lists exactly its
// problems, where they belong.
TEST(CommandListing, AProblemMenuListsExactlyItsProblems) {
  using fixture::HostileMenu;
  constexpr std::string_view TT1 = "30 03 00 00 00 01 00 00\tJumpVTS_TT 1";
  constexpr std::string_view TT2 = "30 03 00 00 00 02 00 00\tJumpVTS_TT 2";
  std::vector<std::string> forty = twoButtons(0, TT1, TT2);
  forty[0].replace(forty[0].find("buttons 2"), 9, "buttons 40");
  forty.insert(forty.begin() + 2, "\t\tproblem: 40 buttons: 1 button group holds at most 36 each");
  // The table holds 36: the 34 entries the writer left zero are listed as they are.
  for (unsigned n = 3; n <= 36; ++n) {
    forty.push_back(format<"\t\tbutton %d\tx 0-0, y 0-0, colour set 0">(n));
    forty.emplace_back("\t\t\tup none, down none, left none, right none, auto-action 0");
    forty.emplace_back("\t\t\t00 00 00 00 00 00 00 00\tNop");
  }
  std::vector<std::string> neighbours = twoButtons(0, TT1, TT2);
  neighbours[3] = "\t\t\tup 3, down 4, left 5, right 6, auto-action 0";
  neighbours.insert(neighbours.begin() + 5,
                    {"\t\t\tproblem: up neighbour 3: no such button (buttons: 2)",
                     "\t\t\tproblem: down neighbour 4: no such button (buttons: 2)",
                     "\t\t\tproblem: left neighbour 5: no such button (buttons: 2)",
                     "\t\t\tproblem: right neighbour 6: no such button (buttons: 2)"});
  const ProblemMenuCase cases[] = {
      {HostileMenu::PACK_WITHOUT_START_CODES,
       {"\tproblem: cell 1: the VOBU at sector 0 is not a navigation pack: no",
        "\t         system header (00 00 01 bb) at 0x00e"},
       ""},
      {HostileMenu::BUTTON_COUNT_OVER_36, forty, ""},
      {HostileMenu::NEIGHBOURS_PAST_THE_COUNT, neighbours, ""},
      {HostileMenu::VOBU_MAP_PAST_THE_VOB,
       joined({twoButtons(0, TT1, TT2),
               {"\tproblem: cell 1: its VOBUs from sector 1000000 on (1 of them) lie past",
                "\t         the end of VTS_01_0.VOB"}}),
       ""},
      {HostileMenu::VOB_CUT_SHORT,
       {"\tproblem: cell 1: the VOBU at sector 0 is not a navigation pack: 1000",
        "\t         bytes, not a whole sector of 2048"},
       ""},
  };
  for (const ProblemMenuCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const fixture::TempDirectory work;
    fixture::writeFolder(fixture::hostileMenuDisc(c.kind), work.path());
    const Listing listing = listedFolder(work.path());
    EXPECT_EQ(buttonLines(listing.report), c.lines);
    EXPECT_EQ(listing.summary.problems, problemCount(c.lines));
    EXPECT_EQ(listing.diagnostics, c.diagnostics);
  }
}

// A chain that selects a button its VOBUs do not have, and one whose VOBUs carry none.
TEST(CommandListing, AChainThatSelectsButtonsItsMenuLacksIsAProblem) {
  const fixture::TempDirectory work;
  fixture::DiscFolder folder = fixture::authoredDiscFolder("pal_16x9");
  // The root menu's SetSTN (pre 1) made SetHL_BTNN button 3, of 2.
  std::vector<std::uint8_t>& ifo = folder["VTS_01_0.IFO"].bytes;
  const std::vector<std::uint8_t> setStn{0x51, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
  const auto at = std::search(ifo.begin(), ifo.end(), setStn.begin(), setStn.end());
  ASSERT_NE(at, ifo.end());
  const std::vector<std::uint8_t> highlight{0x56, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00};
  std::copy(highlight.begin(), highlight.end(), at);
  fixture::writeFolder(folder, work.path());
  const Listing three = listedFolder(work.path());
  EXPECT_NE(three.report.find("\tpre 1\t56 00 00 00 0c 00 00 00\tSetHL_BTNN button 3\n"),
            std::string::npos);
  EXPECT_NE(three.report.find("\tproblem: pre 1 selects button 3, but the menu has 2 buttons\n"),
            std::string::npos)
      << three.report;

  // The same chain over a VOB whose pack has no highlight.
  folder["VTS_01_0.VOB"].bytes = fixture::menuVob(ifo, {});
  fixture::writeFolder(folder, work.path());
  const Listing none = listedFolder(work.path());
  EXPECT_NE(none.report.find("\tproblem: pre 1 selects button 3, but the VOBUs of the chain's "
                             "cells\n\t         carry no buttons\n"),
            std::string::npos)
      << none.report;
  EXPECT_EQ(none.summary.buttons, 0U);
}

// A button's own faults and its command's, under it.
TEST(CommandListing, AButtonsFaultsAreUnderIt) {
  const fixture::TempDirectory work;
  fixture::DiscFolder folder = fixture::authoredDiscFolder("pal_16x9");
  std::vector<fixture::AuthoredMenuVob> vobs = fixture::authoredMenuVobs("pal_16x9");
  fixture::HighlightSpec& highlight = vobs.front().highlights.begin()->second;
  highlight.buttons[0].autoAction = 2;
  highlight.buttons[0].yEnd = 600;
  highlight.buttons[1].command = {0x30, 0x03, 0, 0, 0, 0x07, 0, 0};  // JumpVTS_TT 7 of 2
  highlight.forcedActivate = 1;
  highlight.selectionEndTime = 450000;
  folder["VTS_01_0.VOB"].bytes =
      fixture::menuVob(folder["VTS_01_0.IFO"].bytes, vobs.front().highlights);
  fixture::writeFolder(folder, work.path());
  const Listing listing = listedFolder(work.path());
  EXPECT_EQ(buttonLines(listing.report),
            (std::vector<std::string>{
                "\tcell 1, VOBU at sector 0: buttons 2, groups 1, button offset 0",
                "\t\tforced select none, forced activate 1, selection end time 450000",
                "\t\tbutton 1\tx 100-300, y 100-600, colour set 1",
                "\t\t\tup none, down 2, left none, right none, auto-action 2",
                "\t\t\t30 03 00 00 00 01 00 00\tJumpVTS_TT 1",
                "\t\t\tproblem: rectangle x 100-300, y 100-600: outside the",
                "\t\t\t         720x576 picture",
                "\t\t\tproblem: auto-action 2: the field is 0 or 1",
                "\t\tbutton 2\tx 100-300, y 200-260, colour set 1",
                "\t\t\tup 1, down none, left none, right none, auto-action 0",
                "\t\t\t30 03 00 00 00 07 00 00\tJumpVTS_TT 7",
                "\t\t\tproblem: no title 7 in title set 1 (titles: 2)",
            }));
  EXPECT_EQ(listing.summary.problems, 3U);
  EXPECT_EQ(listing.summary.buttons, 2U);
}

// The video manager's menu VOBU map is at header word 0xDC, which the loader of a video
// manager does not load: the listing reads it, and lists a VOBU that only the map names.
TEST(CommandListing, TheVideoManagersVobuMapNamesItsVobus) {
  const fixture::TempDirectory work;
  fixture::DiscFolder folder = fixture::authoredDiscFolder("two_titlesets");
  std::vector<std::uint8_t>& ifo = folder["VIDEO_TS.IFO"].bytes;
  ifo = fixture::withMenuVobus(ifo, {0, 5, 11}, 0, 11, 23);
  std::vector<fixture::AuthoredMenuVob> vobs = fixture::authoredMenuVobs("two_titlesets");
  std::vector<std::uint8_t>& vob = folder["VIDEO_TS.VOB"].bytes;
  vob = fixture::menuVob(ifo, vobs.front().highlights);
  // The VOBU at sector 5 brings new commands: its first button's is JumpTT 2.
  fixture::HighlightSpec later = vobs.front().highlights.begin()->second;
  later.status = 3;
  later.buttons[0].command = {0x30, 0x02, 0, 0, 0, 0x02, 0, 0};
  const fixture::Bytes pack = fixture::navigationPack(5, later);
  std::copy(pack.span().begin(), pack.span().end(), vob.begin() + 5 * 2048);
  fixture::writeFolder(folder, work.path());
  const Listing listing = listedFolder(work.path());
  EXPECT_NE(listing.report.find("\tcell 1, VOBU at sector 5: buttons 2"), std::string::npos)
      << listing.report;
  EXPECT_NE(listing.report.find("\t30 02 00 00 00 02 00 00\tJumpTT 2\n"), std::string::npos);
  EXPECT_EQ(listing.summary.buttons, 6U);
  EXPECT_EQ(listing.summary.problems, 0U);
  EXPECT_EQ(listing.diagnostics, "");
}

// With two button groups, each group's buttons from its part of the table (18 each),
// numbered within their group.
TEST(CommandListing, ButtonGroupsAreListedByGroup) {
  const fixture::TempDirectory work;
  fixture::DiscFolder folder = fixture::authoredDiscFolder("pal_16x9");
  std::vector<fixture::AuthoredMenuVob> vobs = fixture::authoredMenuVobs("pal_16x9");
  fixture::HighlightSpec& highlight = vobs.front().highlights.begin()->second;
  highlight.buttonMode = 0x2000;
  highlight.buttonCount = 2;
  highlight.buttons.resize(20);
  highlight.buttons[18] = highlight.buttons[0];
  highlight.buttons[19] = highlight.buttons[1];
  folder["VTS_01_0.VOB"].bytes =
      fixture::menuVob(folder["VTS_01_0.IFO"].bytes, vobs.front().highlights);
  fixture::writeFolder(folder, work.path());
  const Listing listing = listedFolder(work.path());
  std::vector<std::string> numbers;
  for (const std::string& line : buttonLines(listing.report)) {
    if (line.starts_with("\t\tbutton ")) {
      numbers.push_back(line.substr(9, line.find('\t', 2) - 9));
    }
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"1 of group 1", "2 of group 1", "1 of group 2",
                                               "2 of group 2"}));
  EXPECT_NE(listing.report.find("buttons 2, groups 2,"), std::string::npos);
  EXPECT_EQ(listing.summary.buttons, 4U);
  EXPECT_EQ(listing.summary.problems, 0U);
}

// A menu VOB the disc does not hold is one line; the listing goes on.
TEST(CommandListing, AMissingMenuVobIsOneLine) {
  const fixture::TempDirectory work;
  fixture::DiscFolder folder = fixture::authoredDiscFolder("two_titlesets");
  folder.erase("VTS_02_0.VOB");
  fixture::writeFolder(folder, work.path());
  const Listing listing = listedFolder(work.path());
  EXPECT_NE(listing.report.find("\nVTS_02_0.VOB is not on the disc: the buttons of title set 2's "
                                "menus are not read\n\ntitle set 2 menu,"),
            std::string::npos)
      << listing.report;
  EXPECT_EQ(listing.summary.buttons, 2U);  // the video manager's menu's
  EXPECT_EQ(listing.summary.problems, 0U);
  EXPECT_EQ(listing.diagnostics, "");
}

// A disc whose menu VOBs are not at hand at all (built of its information files alone)
// says so once, before its first menus.
TEST(CommandListing, VobsNotAtHandAreOneLine) {
  Disc disc = fixture::authoredDisc("two_titlesets");
  disc.menuVob = nullptr;
  const Listing listing = listed(disc);
  constexpr std::string_view NOTE =
      "the disc's menu VOBs are not at hand: the buttons of its menus are not read\n\n";
  const std::size_t at = listing.report.find(NOTE);
  ASSERT_NE(at, std::string::npos) << listing.report;
  EXPECT_EQ(listing.report.find(NOTE, at + 1), std::string::npos);
  EXPECT_EQ(listing.report.substr(at + NOTE.size(), 24), "video manager menu, lang");
  EXPECT_EQ(listing.report.find("is not on the disc"), std::string::npos);
}

// 10^6 VOBUs claimed over a 4 GB sparse VOB: read up to the ceiling, one warning, within
// the budget and quickly.
TEST(CommandListing, AMillionVobusStayUnderTheCeiling) {
  const fixture::TempDirectory work;
  fixture::writeFolder(fixture::hostileMenuDisc(fixture::HostileMenu::MILLION_VOBUS), work.path());
  const auto start = std::chrono::steady_clock::now();
  const Listing listing = listedFolder(work.path());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(listing.diagnostics,
            "ifo-report: warning: the menus' VOBU address maps list more than 16384 VOBUs; the "
            "buttons of the first 16384 are read\n");
  EXPECT_EQ(listing.summary.buttons, 2U);
  EXPECT_NE(listing.report.find("\tproblem: cell 1: 16383 VOBUs are not navigation packs, the "
                                "first at\n\t         sector 2: no pack header (00 00 01 ba) at "
                                "0x000\n"),
            std::string::npos);
  EXPECT_LT(listing.report.size(), std::size_t{1} << 16);
}

// Cell commands say which cells run them.
TEST(CommandListing, ACellCommandSaysWhichCellsRunIt) {
  fixture::IfoBuilder vts = fixture::IfoBuilder::titleSet();
  fixture::ProgramChain chain{
      .commands = fixture::CommandTable{.cell = {{0x20, 0x01, 0, 0, 0, 0, 0, 0x02},
                                                 {0x20, 0x01, 0, 0, 0, 0, 0, 0x0d},
                                                 {0x30, 0x01, 0, 0, 0, 0, 0, 0}}},
      .programMap = {1},
      .cellPlayback =
          {{.command = 1}, {.command = 2}, {.command = 1}, {.command = 0}, {.command = 1}},
  };
  vts.slot(SLOT_TITLE_INDEX, 1,
           fixture::partOfTitleTable({{.chapters = {{.programChain = 1, .program = 1}}}}))
      .slot(SLOT_TITLE_PGCIT, 2,
            fixture::titleProgramChainTable(
                {{.category = 0x81000000, .record = fixture::programChain(chain)}}));
  const Disc disc = fixture::discOf({{1, vts.image()}});
  const Listing text = listed(disc);
  EXPECT_NE(text.report.find("\tcell 1\t20 01 00 00 00 00 00 02\tLinkNextC\trun by cells 1, 3, 5\n"
                             "\tcell 2\t20 01 00 00 00 00 00 0d\tLinkTailPGC\trun by cell 2\n"
                             "\tcell 3\t30 01 00 00 00 00 00 00\tExit\trun by no cell\n"),
            std::string::npos)
      << text.report;
  const Listing json = listed(disc, ListingFormat::JSON);
  EXPECT_NE(json.report.find("\"text\":\"LinkNextC\",\"problems\":[],\"cells\":[1,3,5]}"),
            std::string::npos)
      << json.report;
  EXPECT_NE(json.report.find("\"text\":\"Exit\",\"problems\":[],\"cells\":[]}"), std::string::npos);
}

}  // namespace

// The columns a listing line takes on a terminal whose tab stops are 8 columns apart.
std::size_t terminalColumns(std::string_view line) {
  std::size_t column = 0;
  for (const char c : line) {
    column = c == '\t' ? column / 8 * 8 + 8 : column + 1;
  }
  return column;
}

// Every line of the listing fits an 80-column terminal, whatever the disc holds: the
// authored discs with their menus, the discs built to hold problems, the hostile menus,
// and each file of the regression corpus as both files of a disc.
TEST(CommandListing, EveryLineFitsEightyColumns) {
  std::vector<std::pair<std::string, Listing>> listings;
  for (const char* name : AUTHORED_DISCS) {
    listings.emplace_back(name, listedWithMenus(name));
  }
  listings.emplace_back("problem disc", listed(fixture::discOf(fixture::problemDiscFiles())));
  listings.emplace_back("heading disc", listed(fixture::discOf(fixture::headingDiscFiles())));
  listings.emplace_back("cut command table",
                        listed(fixture::discOf(fixture::cutCommandTableFiles())));
  using fixture::HostileMenu;
  for (const HostileMenu kind :
       {HostileMenu::PACK_WITHOUT_START_CODES, HostileMenu::BUTTON_COUNT_OVER_36,
        HostileMenu::NEIGHBOURS_PAST_THE_COUNT, HostileMenu::VOBU_MAP_PAST_THE_VOB,
        HostileMenu::VOB_CUT_SHORT, HostileMenu::MILLION_VOBUS}) {
    const fixture::TempDirectory work;
    fixture::writeFolder(fixture::hostileMenuDisc(kind), work.path());
    listings.emplace_back(format<"hostile menu %d">(static_cast<int>(kind)),
                          listedFolder(work.path()));
  }
  for (const corpus::Case& item : corpus::cases()) {
    listings.emplace_back(item.name,
                          listed(fixture::discOf({{VIDEO_MANAGER, item.image}, {1, item.image}})));
  }
  for (const auto& [name, listing] : listings) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(listing.report.empty());
    std::size_t at = 0;
    while (at < listing.report.size()) {
      const std::size_t end = listing.report.find('\n', at);
      const std::string_view line = std::string_view(listing.report).substr(at, end - at);
      EXPECT_LE(terminalColumns(line), 80U) << line;
      at = end + 1;
    }
  }
}
