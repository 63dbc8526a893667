// The command listing of whole discs: built discs whose commands point where nothing
// is, the clean authored discs, a cut command table and the JSON document.
#include "command_listing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "command_listing_print.hpp"
#include "disc.hpp"
#include "fixture/command_discs.hpp"
#include "fixture/discs.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/program_chain.hpp"
#include "fixture/table_builders.hpp"
#include "output.hpp"

namespace {

// Lists built and authored discs in memory and compares the printed text, the warnings and the
// summary with what each disc should give. Each test gets a disc from the fixtures, passes it
// through the one helper that runs listCommands, and reads back three separate results: the
// report, the diagnostics and the summary. Commands that point at nothing show up as problem lines
// in the report, while damaged tables and files show up as warnings in the diagnostics, so tests
// often check that one is filled while the other stays empty. Some tests compare the whole report,
// others pull out only its problem lines or headings.
struct Listing {
  std::string report;
  std::string diagnostics;
  ListingSummary summary;
};

// Output writes into the strings of the Listing that is being returned, so the flush has to come
// before the return: text still buffered would otherwise be missing when the caller compares. Text
// is the default format; the JSON tests pass theirs.
Listing listed(const Disc& disc, ListingFormat format = ListingFormat::TEXT) {
  Listing listing;
  Output out(listing.report, listing.diagnostics);
  listing.summary = listCommands(out, disc, format);
  out.flush();
  return listing;
}

// Returns the text after each problem mark up to the end of its line, in report order, without the
// command it belongs to. The two tabs are part of the mark, so the word "problem" elsewhere, as in
// the closing totals, is not picked up. A report without problems gives an empty vector.
std::vector<std::string> problemLines(const std::string& report) {
  std::vector<std::string> problems;
  constexpr std::string_view MARK = "\t\tproblem: ";
  std::size_t at = 0;
  while ((at = report.find(MARK, at)) != std::string::npos) {
    const std::size_t end = report.find('\n', at);
    problems.push_back(report.substr(at + MARK.size(), end - at - MARK.size()));
    at = end;
  }
  return problems;
}

// Compares the whole report, so the order of chains, the tabs, the hex bytes and the place of each
// problem under its command all count. The totals follow from the lines above them: 1 first-play
// command, 5 in the menu and 8 in the title chain make 14; 4 problems in the menu and 3 in the
// title chain make 7. Valid commands stand among the bad ones to show that they get no problem
// line.
TEST(CommandListing, ProblemDiscGetsExactlyItsProblemsUnderTheirCommands) {
  const Listing listing = listed(fixture::discOf(fixture::problemDiscFiles()));
  EXPECT_EQ(
      listing.report,
      "first-play program chain\n"
      "\tpre 1\t30 06 00 00 00 42 00 00\tJumpSS the video manager's title menu\n"
      "\n"
      "video manager menu, language unit 1 (en), program chain 1: entry of the title menu\n"
      "\tpre 1\t00 01 00 00 00 00 00 03\tGoto 3\n"
      "\t\tproblem: no line 3 in the pre commands (lines: 2)\n"
      "\tpre 2\t30 02 00 00 00 02 00 00\tJumpTT 2\n"
      "\t\tproblem: no title 2 on the disc (titles: 1)\n"
      "\tpost 1\t30 06 00 00 03 83 00 00\tJumpSS title set 3, title 0, its root menu\n"
      "\t\tproblem: no title set 3 on the disc\n"
      "\tpost 2\t30 06 00 00 01 83 00 00\tJumpSS title set 1, title 0, its root menu\n"
      "\t\tproblem: no root menu in title set 1\n"
      "\tpost 3\t56 00 00 00 04 00 00 00\tSetHL_BTNN button 1\n"
      "\n"
      "title set 1 title, program chain 1: title 1 (disc title 1), chapter 1\n"
      "\tpre 1\t20 04 00 00 00 00 00 02\tLinkPGCN 2\n"
      "\t\tproblem: no program chain 2 in the title program chain table (chains: 1)\n"
      "\tpre 2\t20 07 00 00 00 00 00 03\tLinkCN 3\n"
      "\t\tproblem: no cell 3 in the chain (cells: 1)\n"
      "\tpre 3\t20 07 00 00 00 00 00 01\tLinkCN 1\n"
      "\tpre 4\t30 05 00 01 00 01 00 00\tJumpVTS_PTT title 1, chapter 1\n"
      "\tpre 5\t20 05 00 00 00 00 00 01\tLinkPTTN 1\n"
      "\tpost 1\t30 08 00 00 01 83 00 00\tCallSS the title set's root menu, resume at cell 1\n"
      "\t\tproblem: no root menu in title set 1\n"
      "\tpost 2\t30 06 00 01 00 42 00 00\tJumpSS the video manager's title menu\n"
      "\tpost 3\t30 02 00 00 00 01 00 00\tJumpTT 1\n"
      "\n"
      "commands: 14, program chains: 3, problems: 7\n");
  // Problems belong to the report alone; a disc whose tables are whole leaves the diagnostics
  // empty however many of its commands miss their target.
  EXPECT_EQ(listing.diagnostics, "");
  EXPECT_EQ(listing.summary.problems, 7U);
  EXPECT_EQ(listing.summary.outcome, ViewOutcome::PRINTED);  // problems are findings
}

// The targets the problem disc leaves out, each one past what the title set has.
TEST(CommandListing, TitleSetTargetsPastTheirEnd) {
  // Nine pre commands sit on both sides of their limits. The button number is in the upper six
  // bits of the fifth byte: 0x94 is 148, and 148 / 4 = 37, one too many, while 0x90 gives 36, the
  // highest allowed. Goto 9 is valid because the list itself has nine lines, so adding or removing
  // a command here changes that case and the "lines: 9" expected below.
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
  // Seven problems for nine commands: button 36 and Goto 9 are the two that must stay silent. Zero
  // is out of range for buttons and lines alike, since both count from 1.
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

// What reaches each title chain, in runs of chapters; a language code that does not
// print; a chain without commands; the checks of the video manager's own menus.
TEST(CommandListing, HeadingsSayWhatReachesEachChain) {
  const Listing listing = listed(fixture::discOf(fixture::headingDiscFiles()));
  // Title 1 is split over two chains, so its chapters appear as "1 to 3, 5" under one heading and
  // as "4" under the other. Title 3 exists in the title set but has no disc title, and chain 3 is
  // listed although no chapter leads to it. In the video manager's menu the missing root menu is a
  // problem, while JumpVTS_TT 9 gets no problem line.
  EXPECT_EQ(
      listing.report,
      "video manager menu, language unit 1 (0x0001), program chain 1: entry of the title menu\n"
      "\tpre 1\t30 06 00 00 00 43 00 00\tJumpSS the video manager's root menu\n"
      "\t\tproblem: no root menu in the video manager\n"
      "\tpre 2\t30 03 00 00 00 09 00 00\tJumpVTS_TT 9\n"
      "\n"
      "title set 1 title, program chain 1: title 1 (disc title 1), chapters 1 to 3, 5; title 2 "
      "(disc title 2), chapter 1\n"
      "\tpost 1\t30 01 00 00 00 00 00 00\tExit\n"
      "\n"
      "title set 1 title, program chain 2: title 1 (disc title 1), chapter 4; title 3 (not a "
      "title of the disc), chapter 1\n"
      "\tpost 1\t30 01 00 00 00 00 00 00\tExit\n"
      "\n"
      "title set 1 title, program chain 3: no chapter names it\n"
      "\tno commands\n"
      "\n"
      "commands: 4, program chains: 4, problems: 1\n");
  EXPECT_EQ(listing.diagnostics, "");
}

// A title set alone: its jumps to the video manager's menus point at what the disc lacks;
// its JumpTT counts titles that only the video manager lists, so it is not checked.
TEST(CommandListing, TitleSetWithoutAVideoManager) {
  // The disc built from these files holds title set 1 and no video manager, so the first two
  // commands have no menus to reach.
  const fixture::DiscFiles files = fixture::titleSetWithTitleCommands({
      .pre = {{0x30, 0x06, 0, 0, 0, 0x42, 0, 0},  // JumpSS the video manager's title menu
              {0x30, 0x08, 0, 0, 1, 0x43, 0, 0},  // CallSS its root menu
              {0x30, 0x02, 0, 0, 0, 5, 0, 0}},    // JumpTT 5
  });
  const Listing listing = listed(fixture::discOf(files));
  // Two problems for three commands. The wording names the missing video manager as the cause,
  // unlike the "no root menu in the video manager" given when the manager is there but lacks that
  // menu.
  EXPECT_EQ(problemLines(listing.report),
            (std::vector<std::string>{"no title menu: the disc has no video manager",
                                      "no root menu: the disc has no video manager"}));
  EXPECT_EQ(listing.diagnostics, "");
}

// Cell commands are listed and counted as the cell list.
TEST(CommandListing, CellCommandsAreTheCellList) {
  // The chain has two commands in all but one in each list. Goto 2 is therefore a problem only if
  // the line is checked against the cell list alone; a check against the total would let it pass.
  const fixture::DiscFiles files = fixture::titleSetWithTitleCommands({
      .pre = {{0x00, 0x01, 0, 0, 0, 0, 0, 1}},   // Goto 1
      .cell = {{0x00, 0x01, 0, 0, 0, 0, 0, 2}},  // Goto 2 of 1 cell command
  });
  const Listing listing = listed(fixture::discOf(files));
  // The cell command is numbered from 1 again after the pre command, and its problem counts one
  // line.
  EXPECT_NE(listing.report.find("\tpre 1\t00 01 00 00 00 00 00 01\tGoto 1\n"
                                "\tcell 1\t00 01 00 00 00 00 00 02\tGoto 2\n"
                                "\t\tproblem: no line 2 in the cell commands (lines: 1)\n"),
            std::string::npos)
      << listing.report;
  // The same disc in JSON must name the list "cell" too; there the eight bytes are written as
  // sixteen hex digits without spaces.
  const Listing json = listed(fixture::discOf(files), ListingFormat::JSON);
  EXPECT_NE(json.report.find("{\"list\":\"cell\",\"line\":1,\"hex\":\"0001000000000002\""),
            std::string::npos)
      << json.report;
}

// Names of authored discs that must list without a problem, a warning or an undecoded command. A
// disc added here has to meet all three and hold at least one command.
const char* const AUTHORED_DISCS[] = {"two_titlesets", "pal_16x9", "menu_langs",
                                      "still_cells",   "ntsc_4x3", "large_tables"};

TEST(CommandListing, CleanAuthoredDiscsHaveNoProblemAndEveryCommandDecoded) {
  for (const char* name : AUTHORED_DISCS) {
    // Adds the disc's name to a failure message, since the expectations are the same for each disc
    // in the loop.
    SCOPED_TRACE(name);
    const Listing listing = listed(fixture::authoredDisc(name));
    EXPECT_EQ(problemLines(listing.report), std::vector<std::string>{});
    EXPECT_EQ(listing.report.find("not decoded"), std::string::npos);
    EXPECT_EQ(listing.diagnostics, "");
    EXPECT_EQ(listing.summary.problems, 0U);
    // Guards the checks above against passing for nothing: an empty listing would also have no
    // problems and no undecoded commands.
    EXPECT_GT(listing.summary.commands, 0U);
    EXPECT_EQ(listing.summary.outcome, ViewOutcome::PRINTED);
  }
}

// Title 1's offset lies past its part-of-title table, so it ends before it begins; title
// 2 still names the chain that plays it.
TEST(CommandListing, ABadTitleLosesOnlyItself) {
  // One chain with one program that starts at cell 1, and one cell, is enough for a heading; it
  // has no commands, so the report says "no commands".
  fixture::ProgramChain chain;
  chain.programMap = {1};
  chain.cellPlayback = {fixture::CellPlayback{}};
  fixture::IfoBuilder vts = fixture::IfoBuilder::titleSet();
  // Title 1 has no chapters and the offset 0x7FFF, far beyond this short table; title 2 has a
  // usable offset and one chapter that names chain 1.
  vts.slot(SLOT_TITLE_INDEX, 1,
           fixture::partOfTitleTable(
               {{.chapters = {}, .offset = 0x7FFF}, {.chapters = {{1, 1}}, .offset = 0x10}}))
      .slot(SLOT_TITLE_PGCIT, 2,
            fixture::titleProgramChainTable(
                {{.category = 0x81000000, .record = fixture::programChain(chain)}}));
  const Listing listing = listed(fixture::discOf({{1, vts.image()}}));
  // The heading keeps the number 2 for the surviving title, so dropping title 1 does not renumber
  // the ones after it. With no video manager on the disc, it counts as no title of the disc.
  EXPECT_EQ(listing.report,
            "title set 1 title, program chain 1: title 2 (not a title of the disc), chapter 1\n"
            "\tno commands\n"
            "\n"
            "commands: 0, program chains: 1, problems: 0\n");
  EXPECT_NE(listing.diagnostics.find("chapters of title 1 lie past the end of the table\n"),
            std::string::npos)
      << listing.diagnostics;
}

// Checks order and numbering across title sets: first-play, the video manager's menu, then for
// each title set its menus before its titles. Title numbers restart in each set while disc titles
// run on, so title 1 of set 2 is disc title 2.
TEST(CommandListing, TwoTitleSetsListsEveryChainInDiscOrder) {
  const Listing listing = listed(fixture::authoredDisc("two_titlesets"));
  std::vector<std::string> headings;
  std::size_t at = 0;
  while (at < listing.report.size()) {
    const std::size_t end = listing.report.find('\n', at);
    const std::string line = listing.report.substr(at, end - at);
    // Headings are what remains once blank lines, tab-indented command and problem lines, and the
    // closing totals are left out.
    if (!line.empty() && line[0] != '\t' && !line.starts_with("commands: ")) {
      headings.push_back(line);
    }
    at = end + 1;
  }
  // Two chapters in a row are written "1, 2"; the "to" form appears for a run of three in the
  // headings test.
  EXPECT_EQ(headings,
            (std::vector<std::string>{
                "first-play program chain",
                "video manager menu, language unit 1 (en), program chain 1: entry of "
                "the title menu",
                "title set 1 title, program chain 1: title 1 (disc title 1), chapters 1, 2",
                "title set 2 menu, language unit 1 (en), program chain 1: entry of the "
                "root menu",
                "title set 2 menu, language unit 1 (en), program chain 2: entry of the "
                "chapter menu",
                "title set 2 title, program chain 1: title 1 (disc title 2), chapter 1",
                "title set 2 title, program chain 2: title 2 (disc title 3), chapter 1",
            }));
}

// A table that claims more commands than fit gives one warning with the count, not one for each
// lost command, and the listing still counts as printed.
TEST(CommandListing, CutCommandTableWarnsOnceAndListsWhatIsThere) {
  const Listing listing = listed(fixture::discOf(fixture::cutCommandTableFiles()));
  // The chain at 0x10 of the title table, its command table after its 0xEC-byte fixed
  // part (0xFC), the pre commands from 0x104: 223 whole ones before the sector ends.
  EXPECT_EQ(listing.diagnostics,
            "ifo-report: warning: navigation command table at 0x7fc: 77 of 300 pre commands lie "
            "past the end of the table\n");
  // From 0x104, which is 260, to the end of the 2048-byte sector there are 1788 bytes: 223
  // commands of 8 bytes and 4 bytes over. The other 300 - 223 = 77 are those in the warning.
  EXPECT_EQ(listing.summary.commands, 223U);
  EXPECT_NE(listing.report.find("\tpre 1\t30 01 00 00 00 00 00 00\tExit\n"), std::string::npos);
  EXPECT_NE(listing.report.find("\tpre 223\t"), std::string::npos);
  EXPECT_EQ(listing.report.find("\tpre 224\t"), std::string::npos);
  EXPECT_EQ(listing.summary.outcome, ViewOutcome::PRINTED);
}

// Pins the whole JSON document, including key order and line breaks. Fields that do not apply are
// null, such as the title set of the first-play chain or the language of a title chain, and a
// chain without commands keeps an empty array.
TEST(CommandListing, SmallDiscAsJson) {
  const Listing listing = listed(fixture::discOf(fixture::smallDiscFiles()), ListingFormat::JSON);
  EXPECT_EQ(listing.report,
            "{\"schema\":\"ifo-report/commands/1\",\"source\":\"DISC\",\"program_chains\":[\n"
            "{\"domain\":\"first-play\",\"title_set\":null,\"language\":null,\"pgc\":1,"
            "\"commands\":[{\"list\":\"pre\",\"line\":1,\"hex\":\"3002000000010000\","
            "\"op\":\"JumpTT\",\"text\":\"JumpTT 1\",\"problems\":[]}]},\n"
            "{\"domain\":\"vts-menu\",\"title_set\":1,\"language\":\"fr\",\"pgc\":1,"
            "\"commands\":[]},\n"
            "{\"domain\":\"vts-title\",\"title_set\":1,\"language\":null,\"pgc\":1,"
            "\"commands\":[{\"list\":\"post\",\"line\":1,\"hex\":\"3001000000000000\","
            "\"op\":\"Exit\",\"text\":\"Exit\",\"problems\":[]}]}\n"
            "]}\n");
  EXPECT_EQ(listing.diagnostics, "");
}

TEST(CommandListing, ProblemsAndSourceInJson) {
  const Listing listing =
      listed(fixture::discOf(fixture::problemDiscFiles(), std::nullopt, "disc \xff\"name\""),
             ListingFormat::JSON);
  // The source's byte that is not UTF-8 becomes U+FFFD; its quotes are escaped.
  EXPECT_TRUE(listing.report.starts_with(
      "{\"schema\":\"ifo-report/commands/1\",\"source\":\"disc \xef\xbf\xbd\\\"name\\\"\","));
  // The problem text is the same as in the text listing, but here it is an array within its
  // command, so a reader need not match it up by position.
  EXPECT_NE(listing.report.find("\"op\":\"Goto\",\"text\":\"Goto 3\",\"problems\":[\"no line 3 in "
                                "the pre commands (lines: 2)\"]"),
            std::string::npos);
}

// What cannot be listed is passed over with one warning, and the listing goes on.
TEST(CommandListing, WhatCannotBeListedIsPassedOverWithOneWarning) {
  // The image of title set 1 with no commands. It serves twice: as the sound title set in each
  // case, and in the first case as the wrong file in the video manager's place.
  const std::vector<std::uint8_t> titleSet = fixture::titleSetWithTitleCommands({}).at(1);
  // Builds a video manager whose header gives the first-play chain the offset passed in, stored
  // big-endian at 0x84, with no chain placed there.
  const auto managerWithFirstPlayAt = [](std::uint32_t offset) {
    fixture::IfoBuilder vmg = fixture::IfoBuilder::videoManager();
    vmg.header().be32(0x84, offset);
    return vmg.image();
  };
  // The two offsets fail in different ways against a 2048-byte header sector. 0x900 is 2304, so
  // the chain would start past its end; 0x7F0 is 2032, so it starts inside but has 16 bytes left
  // of the 0xEC (236) it needs.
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
    // Comparing the whole diagnostics text proves there is one warning and no more. The report
    // match below stops before the chain count, so that number is not checked.
    EXPECT_EQ(listing.diagnostics, c.diagnostics);
    // The title set's chain is listed after it.
    EXPECT_NE(listing.report.find(
                  "title set 1 title, program chain 1: title 1 (not a title of the disc), "
                  "chapter 1\n\tno commands\n\ncommands: 0, program chains: "),
              std::string::npos)
        << listing.report;
    // Losing the manager's commands does not make the listing fail, because the title set could
    // still be listed.
    EXPECT_EQ(listing.summary.outcome, ViewOutcome::PRINTED);
  }
}

// The only file is empty, so nothing on the disc can be read. This is the counterpart to the cases
// above, where one usable file was enough for PRINTED.
TEST(CommandListing, DiscWithoutLoadableFilesFailsTheListing) {
  const Listing listing = listed(fixture::discOf({{1, std::vector<std::uint8_t>{}}}));
  EXPECT_EQ(listing.summary.outcome, ViewOutcome::FAILED);
  // The totals line is printed even on failure, so callers must go by the outcome and not by
  // whether the report has text.
  EXPECT_EQ(listing.report, "commands: 0, program chains: 0, problems: 0\n");
  EXPECT_EQ(listing.diagnostics,
            "ifo-report: warning: VTS_01_0.IFO is not a title set's information file; its "
            "commands are passed over\n");
}

}  // namespace
