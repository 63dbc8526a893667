// Playback from insertion on discs built chain by chain: warnings and a menu whose Play
// button leads to the film, decoys of similar length, a region check, auto-action and
// forced-activate buttons, CallSS and RSM, post commands that go nowhere, loops, a menu
// that waits with no button, a command not decoded, a hostile loop against the step
// limit. Each case states where the trace must stop and which title it finds.
#include "model/playback.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "fixture/authored_menus.hpp"
#include "fixture/json_layout.hpp"
#include "fixture/menu_vobs.hpp"
#include "fixture/play_discs.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/title_discs.hpp"
#include "fixture/udf_images.hpp"
#include "model/command_listing.hpp"
#include "model/main_title.hpp"
#include "model/play_registers.hpp"
#include "print/overview_json.hpp"
#include "print/overview_print.hpp"
#include "print/play_json.hpp"
#include "print/play_print.hpp"
#include "schema_check.hpp"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

using fixture::Command;
using fixture::MenuChain;
using fixture::palTime;
using fixture::playChain;
using fixture::PlayDisc;
using fixture::PlayTitleSet;
using fixture::stillMenu;

constexpr Command jumpTitle(std::uint8_t title) {
  return {0x30, 0x02, 0, 0, 0, title, 0, 0};
}
constexpr Command JUMP_TITLE_MENU = {0x30, 0x06, 0, 0, 0, 0x42, 0, 0};
constexpr Command JUMP_ROOT_MENU_OF_SET_1 = {0x30, 0x06, 0, 0x01, 0x01, 0x83, 0, 0};
constexpr Command CALL_ROOT_MENU_RESUME_2 = {0x30, 0x08, 0, 0, 0x02, 0x83, 0, 0};
constexpr Command RESUME = {0x20, 0x01, 0, 0, 0, 0, 0, 0x10};
constexpr Command EXIT = {0x30, 0x01, 0, 0, 0, 0, 0, 0};
constexpr Command ADD_ONE_TO_GPRM0 = {0x73, 0x00, 0, 0, 0, 0x01, 0, 0};
constexpr Command UNTIL_GPRM0_WRAPS = {0x00, 0xB1, 0, 0x00, 0, 0, 0, 1};  // if (GPRM0 != 0) Goto 1
constexpr Command linkChain(std::uint8_t chain) {
  return {0x20, 0x04, 0, 0, 0, 0, 0, chain};
}
constexpr Command NOT_DECODED = {0xE0, 0, 0, 0, 0, 0, 0, 0};  // type 7

// A source for a disc whose menu VOBs are not read: every menu cell's buttons unknown.
CellButtons noMenuButtons(const MenuCell&) {
  return {.found = ButtonsFound::VOB_MISSING, .highlight = {}, .why = "menu VOBs are not read"};
}

// A menu cell's buttons, by (domain, title set, chain, cell).
using Key = std::tuple<PlayDomain, unsigned, unsigned, unsigned>;

struct Buttons {
  std::map<Key, CellButtons> cells;

  ButtonSource source() const {
    return [this](const MenuCell& cell) {
      const auto found = cells.find({cell.domain, cell.titleSet, cell.chain, cell.cell});
      if (found == cells.end()) {
        return CellButtons{.found = ButtonsFound::NONE, .highlight = {}, .why = ""};
      }
      return found->second;
    };
  }
};

CellButtons buttonsOf(std::vector<MenuButton> buttons, unsigned forcedSelect = 0,
                      unsigned forcedActivate = 0, std::uint32_t selectionEnd = 0) {
  return {.found = ButtonsFound::BUTTONS,
          .highlight = {.buttons = std::move(buttons),
                        .forcedSelect = forcedSelect,
                        .forcedActivate = forcedActivate,
                        .selectionEnd = selectionEnd},
          .why = ""};
}

MenuButton button(unsigned number, Command command, bool autoAction = false) {
  return {.number = number, .autoAction = autoAction, .command = command};
}

nlohmann::json schema(const char* name) {
  return nlohmann::json::parse(
      fixture::readFile(std::string(IFO_SOURCE_DIR) + "/docs/" + name).value());
}

struct Played {
  DiscOverview overview;
  PlayTrace trace;
  std::string text;
  MainTitle chosen;  // the main title --titles gives, from the trace
};

// The trace's lines as one line each: what the view wraps past 80 columns goes on under
// an indent of ten blanks, which no line of its own begins with.
std::string unwrapped(std::string text) {
  const std::string continued = "\n          ";
  for (std::size_t at = text.find(continued); at != std::string::npos;
       at = text.find(continued, at)) {
    if (text.size() > at + continued.size() && text[at + continued.size()] == ' ') {
      at += continued.size();  // deeper than the indent: not a continuation
      continue;
    }
    text.replace(at, continued.size(), " ");
  }
  return text;
}

// The document as --play --json prints it.
std::string playJsonOf(const PlayTrace& trace) {
  return fixture::capture([&](Output& out) { ifoPrintPlayJson(out, trace); }).out;
}

// The document as --titles --json prints it.
std::string titlesJsonOf(const DiscOverview& overview) {
  return fixture::capture([&](Output& out) { ifoPrintOverviewJson(out, overview); }).out;
}

// The overview of `disc`, its diagnostics aside.
DiscOverview overviewOf(const Disc& disc) {
  DiscOverview overview;
  fixture::capture([&](Output& out) { overview = ifoBuildOverview(out, disc); });
  return overview;
}

Played play(const Disc& disc, const Buttons& buttons, PlayOptions options = {}) {
  Played played;
  played.overview = overviewOf(disc);
  played.trace = ifoPlay(disc, played.overview, options, buttons.source());
  played.text =
      unwrapped(fixture::capture([&](Output& out) { ifoPrintPlay(out, played.trace); }).out);
  DiscOverview chosen = played.overview;
  ifoChooseByPlay(chosen.mainTitle, chosen.titles, played.trace);
  played.chosen = chosen.mainTitle;
  return played;
}

std::optional<unsigned> filmTitle(const Played& played) {
  if (!played.trace.filmRow) {
    return std::nullopt;
  }
  return played.overview.titles[*played.trace.filmRow].title;
}

// Title set 1 of `chains` chains, title k playing chain k.
PlayTitleSet setOf(std::vector<fixture::ProgramChain> chains) {
  PlayTitleSet set;
  set.chains = std::move(chains);
  for (std::size_t k = 1; k <= set.chains.size(); ++k) {
    set.titles.push_back({{{static_cast<std::uint16_t>(k), 1}}});
  }
  return set;
}

std::vector<fixture::TitleSearchEntry> titlesOf(std::size_t count) {
  std::vector<fixture::TitleSearchEntry> titles;
  for (std::size_t k = 1; k <= count; ++k) {
    titles.push_back(
        {.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = static_cast<std::uint8_t>(k)});
  }
  return titles;
}

// Two warnings, then the title menu: its Play button leads to title 3, the film, which
// is not the longest title (title 5 holds more, its cells out of order).
PlayDisc warningsThenMenu() {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(1)}};
  disc.menus = {{0x82, stillMenu(1)}};
  fixture::ProgramChain longest = playChain({palTime(1, 0, 0), palTime(1, 30, 0)}, 90000);
  std::swap(longest.cellPlayback[0].firstVobuStart, longest.cellPlayback[1].firstVobuStart);
  disc.titleSets = {setOf({
      playChain({palTime(0, 0, 10)}, 1000, {.post = {jumpTitle(2)}}),
      playChain({palTime(0, 0, 12)}, 2000, {.post = {JUMP_TITLE_MENU}}),
      playChain({palTime(1, 40, 0)}, 10000),
      playChain({palTime(0, 5, 0)}, 50000),
      longest,
  })};
  disc.titles = titlesOf(5);
  return disc;
}

Buttons playAndExtras(PlayDomain domain = PlayDomain::MANAGER_MENU, unsigned titleSet = 0) {
  Buttons buttons;
  buttons.cells[{domain, titleSet, 1, 1}] =
      buttonsOf({button(1, jumpTitle(3)), button(2, jumpTitle(4))});
  return buttons;
}

TEST(PlaybackPath, WarningsThenTheMenusPlayButtonExactly) {
  const Played played = play(fixture::playDisc(warningsThenMenu()), playAndExtras());
  EXPECT_EQ(played.trace.stop, PlayStop::ENDED);
  EXPECT_EQ(filmTitle(played), 3U);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::PLAY_PATH);
  EXPECT_EQ(played.chosen.title, 3U);
  EXPECT_EQ(
      played.text,
      "play DISC: region 1 (the first the disc allows), language en; at a menu the "
      "forced-select button, else the highlighted one; an auto-action or forced-activate "
      "button acts as the disc says, else the viewer presses Enter; post commands that "
      "jump nowhere go on to the chain's next link, else playback ends\n"
      "     1  first play, pre 1: JumpTT 1\n"
      "     2  title 1, chapter 1 (title set 1, chain 1), cell 1: plays cell 1, 0:00:10.000\n"
      "     3  title 1, chapter 1 (title set 1, chain 1), post 1: JumpTT 2\n"
      "     4  title 2, chapter 1 (title set 1, chain 2), cell 1: plays cell 1, 0:00:12.000\n"
      "     5  title 2, chapter 1 (title set 1, chain 2), post 1: JumpSS the video manager's title "
      "menu\n"
      "     6  video manager menu en, chain 1 (title menu), cell 1: menu cell 1: 2 buttons, "
      "button 1 selected -> SPRM8 = button 1\n"
      "     7  video manager menu en, chain 1 (title menu), cell 1: the viewer presses Enter "
      "on button 1: JumpTT 3\n"
      "     8  title 3, chapter 1 (title set 1, chain 3), cell 1: plays cell 1, 1:40:00.000 -> "
      "the film\n"
      "     9  title 3, chapter 1 (title set 1, chain 3): the post commands end without a "
      "jump -> no next chain\n"
      "stop: playback ends: the post commands go nowhere and there is no next chain; the "
      "film: title 3, 1:40:00.000, the longest plausible title the path played in full\n");
  EXPECT_EQ(played.trace.path, (std::vector<std::string>{"first play", "JumpTT 1", "JumpTT 2",
                                                         "JumpSS the video manager's title menu",
                                                         "button 1 pressed", "JumpTT 3"}));
}

// Thirty decoys of about the film's length play the same cells in scrambled orders; the
// menu's button leads to title 17.
TEST(PlaybackPath, ThirtyDecoysOfSimilarLength) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_TITLE_MENU}};
  disc.menus = {{0x82, stillMenu(1)}};
  std::vector<fixture::ProgramChain> chains;
  for (unsigned k = 0; k < 30; ++k) {
    fixture::ProgramChain chain = playChain(
        {palTime(0, 30, 0), palTime(0, 30, 0), palTime(0, 30, 0), palTime(0, 20 + k % 7, 0)},
        10000);
    std::rotate(chain.cellPlayback.begin(), chain.cellPlayback.begin() + k % 4,
                chain.cellPlayback.end());
    chains.push_back(chain);
  }
  disc.titleSets = {setOf(chains)};
  disc.titles = titlesOf(30);
  Buttons buttons;
  buttons.cells[{PlayDomain::MANAGER_MENU, 0, 1, 1}] = buttonsOf({button(1, jumpTitle(17))});
  const Played played = play(fixture::playDisc(disc), buttons);
  EXPECT_EQ(played.trace.stop, PlayStop::ENDED);
  EXPECT_EQ(filmTitle(played), 17U);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::PLAY_PATH);
  EXPECT_EQ(played.chosen.title, 17U);
}

// The first-play chain tests SPRM 20: the disc prohibits region 1, so the trace plays as
// region 2 and the check passes; as region 1, it plays the warning and ends.
TEST(PlaybackPath, FirstPlayChecksTheRegion) {
  PlayDisc disc;
  disc.prohibitedRegions = 0x01;
  // if (SPRM20 & 2) Goto 3; JumpTT 1; JumpTT 2.
  disc.firstPlay.commands =
      fixture::CommandTable{.pre = {{0x00, 0x91, 0, 0x94, 0, 2, 0, 3}, jumpTitle(1), jumpTitle(2)}};
  disc.titleSets = {setOf({playChain({palTime(0, 0, 15)}, 1000, {.post = {EXIT}}),
                           playChain({palTime(1, 50, 0)}, 5000)})};
  disc.titles = titlesOf(2);
  const Played allowed = play(fixture::playDisc(disc), {});
  EXPECT_EQ(allowed.trace.region, 2U);
  EXPECT_EQ(allowed.trace.stop, PlayStop::ENDED);
  EXPECT_EQ(filmTitle(allowed), 2U);
  EXPECT_EQ(allowed.chosen.evidence, MainTitleEvidence::PLAY_PATH);
  EXPECT_EQ(allowed.chosen.title, 2U);
  EXPECT_NE(allowed.text.find("first play, pre 1: if (SPRM20 & 2) Goto 3\n"), std::string::npos);
  EXPECT_NE(allowed.text.find("region 2 (the first the disc allows)"), std::string::npos);

  // A region the disc prohibits: the player refuses the disc before first play.
  const Played region1 = play(fixture::playDisc(disc), {}, {.region = 1});
  EXPECT_EQ(region1.trace.region, 1U);
  EXPECT_FALSE(region1.trace.regionFromDisc);
  EXPECT_EQ(region1.trace.stop, PlayStop::REGION);
  EXPECT_TRUE(region1.trace.steps.empty());
  EXPECT_EQ(region1.trace.stopText,
            "the disc does not play in region 1 (it allows 2, 3, 4, 5, 6, 7, 8)");
  EXPECT_EQ(region1.chosen.evidence, MainTitleEvidence::LENGTH);
  EXPECT_EQ(region1.chosen.reasons.front(),
            (MainTitleReason{"no-play-path",
                             "no play path was found: the disc does not play in "
                             "region 1 (it allows 2, 3, 4, 5, 6, 7, 8)"}));
  EXPECT_NE(region1.text.find("play DISC: region 1, language en;"), std::string::npos);
  EXPECT_NE(region1.text.find("\nstop: the disc does not play in region 1 (it allows 2, 3, "
                              "4, 5, 6, 7, 8)\n"),
            std::string::npos);
  EXPECT_STREQ(ifoPlayStopCode(region1.trace.stop), "region");

  disc.prohibitedRegions = 0xFC;  // regions 1 and 2 only
  const Played region3 = play(fixture::playDisc(disc), {}, {.region = 3});
  EXPECT_EQ(region3.trace.stop, PlayStop::REGION);
  EXPECT_EQ(region3.trace.stopText, "the disc does not play in region 3 (it allows 1, 2)");
}

TEST(PlaybackPath, AutoActionButton) {
  PlayDisc disc = warningsThenMenu();
  Buttons buttons;
  buttons.cells[{PlayDomain::MANAGER_MENU, 0, 1, 1}] =
      buttonsOf({button(1, jumpTitle(3), true), button(2, jumpTitle(4))});
  const Played played = play(fixture::playDisc(disc), buttons);
  EXPECT_EQ(filmTitle(played), 3U);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::PLAY_PATH);
  EXPECT_EQ(played.chosen.title, 3U);
  EXPECT_NE(played.text.find(": auto-action button 1 is activated: JumpTT 3"), std::string::npos);
}

// Button 1 is selected and leads to the extras; when the selection time ends the
// forced-activate button 2 is pressed, and it leads to the film.
TEST(PlaybackPath, ForcedActivateTimeout) {
  Buttons buttons;
  buttons.cells[{PlayDomain::MANAGER_MENU, 0, 1, 1}] =
      buttonsOf({button(1, jumpTitle(4)), button(2, jumpTitle(3))}, 0, 2, 90000 * 10);
  const Played played = play(fixture::playDisc(warningsThenMenu()), buttons);
  EXPECT_EQ(filmTitle(played), 3U);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::PLAY_PATH);
  EXPECT_EQ(played.chosen.title, 3U);
  EXPECT_NE(played.text.find("the selection time ends, forced-activate button 2 is pressed: "
                             "JumpTT 3"),
            std::string::npos);
}

// The forced-select button is selected whatever SPRM 8 says.
TEST(PlaybackPath, ForcedSelectButton) {
  Buttons buttons;
  buttons.cells[{PlayDomain::MANAGER_MENU, 0, 1, 1}] =
      buttonsOf({button(1, jumpTitle(4)), button(2, jumpTitle(3))}, 2);
  const Played played = play(fixture::playDisc(warningsThenMenu()), buttons);
  EXPECT_EQ(filmTitle(played), 3U);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::PLAY_PATH);
  EXPECT_EQ(played.chosen.title, 3U);
  EXPECT_NE(played.text.find("2 buttons, forced-select button 2 selected -> SPRM8 = button 2"),
            std::string::npos);
}

// Title 1's first cell calls the title set's root menu, which sets GPRM1 and resumes at
// cell 2; title 1 then jumps to the film.
TEST(PlaybackPath, CallSSAndResume) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(1)}};
  fixture::ProgramChain intro =
      playChain({palTime(0, 0, 5), palTime(0, 0, 5)}, 1000,
                {.post = {jumpTitle(2)}, .cell = {CALL_ROOT_MENU_RESUME_2}});
  intro.cellPlayback[0].command = 1;
  PlayTitleSet set = setOf({intro, playChain({palTime(2, 0, 0)}, 5000)});
  fixture::ProgramChain root;
  root.commands = fixture::CommandTable{.pre = {{0x71, 0, 0, 1, 0, 7, 0, 0}}, .post = {RESUME}};
  set.menus = {{0x83, root}};
  disc.titleSets = {set};
  disc.titles = titlesOf(2);
  const Played played = play(fixture::playDisc(disc), {});
  EXPECT_EQ(played.trace.stop, PlayStop::ENDED);
  EXPECT_EQ(filmTitle(played), 2U);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::PLAY_PATH);
  EXPECT_EQ(played.chosen.title, 2U);
  EXPECT_NE(
      played.text.find("cell command 1: CallSS the title set's root menu, resume at cell 2\n"),
      std::string::npos);
  EXPECT_NE(
      played.text.find("title set 1 menu en, chain 1 (root menu), pre 1: GPRM1 = 7 -> GPRM1 = 7\n"),
      std::string::npos);
  EXPECT_NE(played.text.find("title set 1 menu en, chain 1 (root menu), post 1: RSM\n"),
            std::string::npos);
  EXPECT_NE(played.text.find(
                "title 1, chapter 1 (title set 1, chain 1), cell 2: plays cell 2, 0:00:05.000\n"),
            std::string::npos);
}

// Title 1's chain has no post commands and a next-chain link to chain 2, the film's.
TEST(PlaybackPath, PostCommandsGoNowhereWithANextChain) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(1)}};
  fixture::ProgramChain warning = playChain({palTime(0, 0, 20)}, 1000);
  warning.nextPgc = 2;
  disc.titleSets = {setOf({warning, playChain({palTime(1, 30, 0)}, 5000)})};
  disc.titles = titlesOf(2);
  const Played played = play(fixture::playDisc(disc), {});
  EXPECT_EQ(played.trace.stop, PlayStop::ENDED);
  EXPECT_EQ(filmTitle(played), 2U);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::PLAY_PATH);
  EXPECT_EQ(played.chosen.title, 2U);
  EXPECT_NE(played.text.find("title 1, chapter 1 (title set 1, chain 1): the post commands end "
                             "without a jump -> the next "
                             "chain: 2\n"),
            std::string::npos);
}

TEST(PlaybackPath, PostCommandsGoNowhereWithoutANextChain) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(1)}};
  disc.titleSets = {
      setOf({playChain({palTime(0, 0, 20)}, 1000), playChain({palTime(1, 30, 0)}, 5000)})};
  disc.titles = titlesOf(2);
  const Played played = play(fixture::playDisc(disc), {});
  EXPECT_EQ(played.trace.stop, PlayStop::ENDED);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::LENGTH);
  EXPECT_EQ(played.chosen.reasons.front().code, "no-play-path");
  EXPECT_EQ(played.trace.stopText,
            "playback ends: the post commands go nowhere and there is no next chain");
  EXPECT_EQ(played.trace.filmRow, std::nullopt);
}

TEST(PlaybackStops, LoopBetweenTwoMenus) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_TITLE_MENU}};
  fixture::ProgramChain first;
  first.commands = fixture::CommandTable{.post = {linkChain(2)}};
  fixture::ProgramChain second;
  second.commands = fixture::CommandTable{.post = {linkChain(1)}};
  disc.menus = {{0x82, first}, {0, second}};
  disc.titleSets = {setOf({playChain({palTime(1, 30, 0)}, 5000)})};
  disc.titles = titlesOf(1);
  const Played played = play(fixture::playDisc(disc), {});
  EXPECT_EQ(played.trace.stop, PlayStop::LOOP);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::LENGTH);
  EXPECT_EQ(played.chosen.reasons.front().code, "no-play-path");
  EXPECT_EQ(played.trace.steps.size(), 3U);  // JumpSS, LinkPGCN 2, LinkPGCN 1
}

TEST(PlaybackStops, MenuWithNoButtonsAndAnInfiniteStill) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_ROOT_MENU_OF_SET_1}};
  PlayTitleSet set = setOf({playChain({palTime(1, 30, 0)}, 5000)});
  set.menus = {{0x83, stillMenu(1)}};
  disc.titleSets = {set};
  disc.titles = titlesOf(1);
  const Played played = play(fixture::playDisc(disc), {});
  EXPECT_EQ(played.trace.stop, PlayStop::MENU_WAITS);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::LENGTH);
  EXPECT_EQ(played.chosen.reasons.front().code, "no-play-path");
  EXPECT_NE(played.text.find("title set 1 menu en, chain 1 (root menu), cell 1: plays menu cell 1: "
                             "no buttons\nstop: the menu waits with no button to press\n"),
            std::string::npos);
}

// The chain's still time is its byte 0xA2; the byte after it, the playback mode, holds
// nothing a menu waits for.
TEST(PlaybackStops, MenuChainStillTimeIsByte0xA2) {
  struct Case {
    std::uint8_t stillTime;
    std::uint8_t playbackMode;
    bool waits;
  };
  for (const Case& c : {Case{0xFF, 0x00, true}, Case{0x00, 0xFF, false}}) {
    PlayDisc disc;
    disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_ROOT_MENU_OF_SET_1}};
    PlayTitleSet set = setOf({playChain({palTime(1, 30, 0)}, 5000)});
    fixture::ProgramChain menu = playChain({0}, 0);
    menu.stillTime = c.stillTime;
    menu.playbackMode = c.playbackMode;
    set.menus = {{0x83, menu}};
    disc.titleSets = {set};
    disc.titles = titlesOf(1);
    const Played played = play(fixture::playDisc(disc), {});
    EXPECT_EQ(played.trace.stop == PlayStop::MENU_WAITS, c.waits)
        << "still " << int{c.stillTime} << ", mode " << int{c.playbackMode};
  }
}

TEST(PlaybackStops, ButtonCommandNotDecoded) {
  Buttons buttons;
  buttons.cells[{PlayDomain::MANAGER_MENU, 0, 1, 1}] = buttonsOf({button(1, NOT_DECODED)});
  const Played played = play(fixture::playDisc(warningsThenMenu()), buttons);
  EXPECT_EQ(played.trace.stop, PlayStop::NOT_DECODED);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::LENGTH);
  EXPECT_EQ(played.chosen.reasons.front().code, "no-play-path");
  EXPECT_EQ(played.trace.filmRow, std::nullopt);
  const nlohmann::json document = nlohmann::json::parse(playJsonOf(played.trace));
  EXPECT_EQ(schema_check::faults(document, schema("play.schema.json")), std::vector<std::string>{});
  EXPECT_EQ(document["stop"]["code"], "not-decoded");
}

TEST(PlaybackStops, MenuVobMissing) {
  Disc disc = fixture::playDisc(warningsThenMenu());
  const DiscOverview overview = overviewOf(disc);
  const PlayTrace trace = ifoPlay(disc, overview, {}, noMenuButtons);
  EXPECT_EQ(trace.stop, PlayStop::MENU_VOB_MISSING);
  EXPECT_EQ(trace.stopText, "the menu's buttons are unknown: menu VOBs are not read");
}

TEST(PlaybackStops, JumpToATitleTheDiscLacks) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(9)}};
  disc.titleSets = {setOf({playChain({palTime(1, 30, 0)}, 5000)})};
  disc.titles = titlesOf(1);
  const Played played = play(fixture::playDisc(disc), {});
  EXPECT_EQ(played.trace.stop, PlayStop::NOWHERE);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::LENGTH);
  EXPECT_EQ(played.chosen.reasons.front().code, "no-play-path");
  EXPECT_EQ(played.trace.stopText, "JumpTT 9: the disc lists 1 title");
}

TEST(PlaybackStops, NoFirstPlayChain) {
  PlayDisc disc;
  disc.hasFirstPlay = false;
  disc.titleSets = {setOf({playChain({palTime(1, 30, 0)}, 5000)})};
  disc.titles = titlesOf(1);
  const Played played = play(fixture::playDisc(disc), {});
  EXPECT_EQ(played.trace.stop, PlayStop::NO_FIRST_PLAY);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::LENGTH);
  EXPECT_EQ(played.chosen.reasons.front().code, "no-play-path");
  const nlohmann::json document = nlohmann::json::parse(playJsonOf(played.trace));
  EXPECT_EQ(schema_check::faults(document, schema("play.schema.json")), std::vector<std::string>{});
  EXPECT_EQ(document["stop"]["code"], "no-first-play");
  EXPECT_EQ(document["film"], nullptr);
}

// A button whose command transfers nowhere leaves the menu as it is: the next press
// finds the same state.
TEST(PlaybackStops, AButtonThatStaysInTheMenuIsALoop) {
  Buttons buttons;
  buttons.cells[{PlayDomain::MANAGER_MENU, 0, 1, 1}] =
      buttonsOf({button(1, {0x71, 0, 0, 1, 0, 1, 0, 0})});  // GPRM1 = 1
  const Played played = play(fixture::playDisc(warningsThenMenu()), buttons);
  ASSERT_GE(played.trace.steps.size(), 2U);
  EXPECT_EQ(played.trace.steps.back().command, "the viewer presses Enter on button 1: GPRM1 = 1");
  EXPECT_EQ(played.trace.steps.back().effect, "GPRM1 = 1");
  EXPECT_EQ(played.trace.stop, PlayStop::LOOP);
}

// Fourteen places on the path to the film: the reason keeps its first six and last five.
TEST(PlaybackMainTitle, ALongPathKeepsItsEnds) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(1)}};
  std::vector<fixture::ProgramChain> chains;
  for (std::uint8_t k = 1; k <= 12; ++k) {
    chains.push_back(playChain({palTime(0, 0, 10)}, 1000U * k,
                               {.post = {jumpTitle(static_cast<std::uint8_t>(k + 1))}}));
  }
  chains.push_back(playChain({palTime(1, 40, 0)}, 20000));
  disc.titleSets = {setOf(chains)};
  disc.titles = titlesOf(13);
  const Played played = play(fixture::playDisc(disc), {});
  EXPECT_EQ(played.trace.path.size(), 14U);
  EXPECT_EQ(played.chosen.title, 13U);
  EXPECT_EQ(played.chosen.reasons.front().text,
            "Play leads to it: first play, JumpTT 1, JumpTT 2, JumpTT 3, JumpTT 4, JumpTT 5, "
            "... 3 more, JumpTT 9, JumpTT 10, JumpTT 11, JumpTT 12, JumpTT 13");
}

// First play counts in GPRM0 and goes back while it is not 0: every state is new until
// GPRM0 wraps, past the step limit; one title of `length`.
PlayDisc testedCounterLoop(std::uint32_t length) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {ADD_ONE_TO_GPRM0, UNTIL_GPRM0_WRAPS}};
  disc.titleSets = {setOf({playChain({length}, 1000)})};
  disc.titles = titlesOf(1);
  return disc;
}

// GPRM0 += 1; if (GPRM0 != 0) Goto 1: every state is new until GPRM0 wraps, past the
// step limit. The limit stops it, in under a second (the sanitizers' checks of every
// access are not timed).
TEST(PlaybackStops, HostileLoopAgainstTheStepLimit) {
  const Disc built = fixture::playDisc(testedCounterLoop(palTime(1, 30, 0)));
  const DiscOverview overview = overviewOf(built);
  // Processor time, not the wall clock's: a loaded machine must not fail the bound.
  const std::clock_t start = std::clock();
  const PlayTrace trace = ifoPlay(built, overview, {}, noMenuButtons);
  const double elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  EXPECT_EQ(trace.stop, PlayStop::STEP_LIMIT);
  EXPECT_EQ(trace.steps.size(), PLAY_STEP_LIMIT);
  EXPECT_EQ(trace.steps.back().effect, "");  // step 100000 is a Goto
  EXPECT_EQ(trace.steps[99998].effect, "GPRM0 = 50000");
  EXPECT_EQ(trace.stopText, "100000 steps: the trace ends there");
  if (!ADDRESS_SANITIZER) {
    EXPECT_LT(elapsed, 1.0);
  }
}

// A register that no command tests (a counter) does not make a state new: the machine
// goes where it went before. One that a condition tests does, and so does one whose value
// such a register takes. Each case runs against a limit of 20 steps.
TEST(PlaybackStops, OnlyRegistersThatSteerMakeAStateNew) {
  constexpr Command GOTO_1 = {0x00, 0x01, 0, 0, 0, 0, 0, 1};
  constexpr Command IF_GPRM1_IS_0_GOTO_1 = {0x00, 0xA1, 0, 0x01, 0, 0, 0, 1};
  constexpr Command GPRM1_IS_GPRM0 = {0x61, 0x00, 0, 0x01, 0, 0x00, 0, 0};  // GPRM1 = GPRM0
  constexpr Command IF_GPRM1_IS_NOT_0_GOTO_1 = {0x00, 0xB1, 0, 0x01, 0, 0, 0, 1};
  const std::string sameButUntested =
      "a state seen before: the same chain, place in it and registers, but for registers no "
      "command tests";
  const struct {
    const char* name;
    std::vector<Command> pre;
    PlayStop stop;
    std::size_t steps;
    std::string why;
  } cases[] = {
      {"a counter no command tests",
       {ADD_ONE_TO_GPRM0, GOTO_1},
       PlayStop::LOOP,
       2,
       sameButUntested},
      // The test is met at step 2: states before it were told apart by fewer registers,
      // so the loop shows at the next pass.
      {"a counter beside a register tested and unchanged",
       {ADD_ONE_TO_GPRM0, IF_GPRM1_IS_0_GOTO_1},
       PlayStop::LOOP,
       4,
       sameButUntested},
      {"the same registers all through",
       {GOTO_1},
       PlayStop::LOOP,
       1,
       "a state seen before: the same chain, place in it and registers"},
      {"a counter a condition tests",
       {ADD_ONE_TO_GPRM0, UNTIL_GPRM0_WRAPS},
       PlayStop::STEP_LIMIT,
       20,
       "20 steps: the trace ends there"},
      {"a counter whose value a tested register takes",
       {ADD_ONE_TO_GPRM0, GPRM1_IS_GPRM0, IF_GPRM1_IS_NOT_0_GOTO_1},
       PlayStop::STEP_LIMIT,
       20,
       "20 steps: the trace ends there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayDisc disc;
    disc.firstPlay.commands = fixture::CommandTable{.pre = c.pre};
    const Played played = play(fixture::playDisc(disc), {}, {.stepLimit = 20});
    EXPECT_EQ(played.trace.stop, c.stop);
    EXPECT_EQ(played.trace.steps.size(), c.steps);
    EXPECT_EQ(played.trace.stopText, c.why);
  }
}

// Which registers steer: those a condition compares or a system setting reads, and those
// their values come from, through any chain of settings.
TEST(SteeringRegisters, ConditionsAndSystemSettingsAndWhatFeedsThem) {
  const auto mask = [](std::initializer_list<Command> commands) {
    SteeringRegisters steering;
    for (const Command& command : commands) {
      steering.note(decodeNavCommand(command).operation);
    }
    return steering.mask();
  };
  EXPECT_EQ(mask({ADD_ONE_TO_GPRM0}), 0U);
  EXPECT_EQ(mask({UNTIL_GPRM0_WRAPS}), 0x0001U);
  EXPECT_EQ(mask({{0x00, 0x21, 0, 0x02, 0, 0x05, 0, 1}}), 0x0024U);  // if (GPRM2 == GPRM5) Goto 1
  // GPRM3 = GPRM4 (Mov), GPRM4 += GPRM6, then GPRM3 tested: 3, 4 and 6.
  EXPECT_EQ(mask({{0x61, 0x00, 0, 0x03, 0, 0x04, 0, 0},
                  {0x63, 0x00, 0, 0x04, 0, 0x06, 0, 0},
                  {0x00, 0xA1, 0, 0x03, 0, 0, 0, 1}}),
            0x0058U);
  // The same settings, the test met first: the set grows as they come.
  EXPECT_EQ(mask({{0x00, 0xA1, 0, 0x03, 0, 0, 0, 1},
                  {0x63, 0x00, 0, 0x04, 0, 0x06, 0, 0},
                  {0x61, 0x00, 0, 0x03, 0, 0x04, 0, 0}}),
            0x0058U);
  // GPRM7 <-> GPRM8 (Swp), GPRM8 tested: each takes the other's value.
  EXPECT_EQ(mask({{0x62, 0x00, 0, 0x07, 0, 0x08, 0, 0}, {0x00, 0xA1, 0, 0x08, 0, 0, 0, 1}}),
            0x0180U);
  // SetHL_BTNN GPRM9: the button comes from it.
  EXPECT_EQ(mask({{0x46, 0x00, 0, 0, 0, 0x09, 0, 0}}), 0x0200U);
  // A setting whose destination nothing tests brings in nothing.
  EXPECT_EQ(mask({{0x61, 0x00, 0, 0x0A, 0, 0x0B, 0, 0}}), 0U);
}

// Goto 1 alone comes back to the same state at once.
TEST(PlaybackStops, GotoItselfIsALoop) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {{0x00, 0x01, 0, 0, 0, 0, 0, 1}}};
  const Played played = play(fixture::playDisc(disc), {});
  EXPECT_EQ(played.trace.stop, PlayStop::LOOP);
  EXPECT_EQ(played.chosen.evidence, MainTitleEvidence::LENGTH);
  EXPECT_EQ(played.chosen.reasons.front().code, "no-play-path");
  EXPECT_EQ(played.trace.steps.size(), 1U);
}

// The registers as each command's encoding says: 16-bit wrap, Swp of two registers, a
// division by 0, a product past 16 bits, the button and streams of system settings, a
// Goto under a condition. Each case's effects are its steps' in order.
TEST(PlaybackCommands, RegistersAsTheEncodingSays) {
  const struct {
    const char* what;
    std::vector<Command> pre;
    std::vector<std::string> effects;
    PlayStop stop = PlayStop::ENDED;
  } cases[] = {
      {"a sum wraps at 16 bits",
       {{0x71, 0, 0, 1, 0xFF, 0xFF, 0, 0}, {0x73, 0, 0, 1, 0, 2, 0, 0}},
       {"GPRM1 = 65535", "GPRM1 = 1"}},
      {"Swp of two registers",
       {{0x71, 0, 0, 0, 0, 5, 0, 0}, {0x71, 0, 0, 1, 0, 7, 0, 0}, {0x62, 0, 0, 0, 0, 1, 0, 0}},
       {"GPRM0 = 5", "GPRM1 = 7", "GPRM0 = 7, GPRM1 = 5"}},
      {"a division by 0 leaves the register",
       {{0x71, 0, 0, 0, 0, 9, 0, 0}, {0x76, 0, 0, 0, 0, 0, 0, 0}},
       {"GPRM0 = 9", "GPRM0 / 0: unchanged"}},
      {"a product past 16 bits",
       {{0x71, 0, 0, 0, 0x60, 0x00, 0, 0}, {0x75, 0, 0, 0, 0, 3, 0, 0}},
       {"GPRM0 = 24576", "GPRM0 = 8192"}},
      {"SetHL_BTNN", {{0x56, 0, 0, 0, 0x0C, 0, 0, 0}}, {"SPRM8 = button 3"}},
      {"SetSTN audio 1, sub-picture 2 shown",
       {{0x51, 0, 0, 0x81, 0xC2, 0, 0, 0}},
       {"SPRM1 = 1, SPRM2 = 66"}},
      {"a Goto whose condition holds skips a line",
       {{0x71, 0, 0, 0, 0, 5, 0, 0},
        {0x00, 0xA1, 0, 0x00, 0, 5, 0, 4},  // if (GPRM0 == 5) Goto 4
        {0x71, 0, 0, 1, 0, 1, 0, 0},
        {0x71, 0, 0, 2, 0, 2, 0, 0}},
       {"GPRM0 = 5", "", "GPRM2 = 2"}},
      {"a Goto whose condition fails goes on",
       {{0x00, 0xA1, 0, 0x00, 0, 5, 0, 3},  // if (GPRM0 == 5) Goto 3
        {0x71, 0, 0, 1, 0, 1, 0, 0},
        {0x71, 0, 0, 2, 0, 2, 0, 0}},
       {"", "GPRM1 = 1", "GPRM2 = 2"}},
      // The set-compare-link forms of types 4 to 6, as the encoding's examples give them.
      {"type 4: set, then compare and link",
       {{0x71, 0, 0, 2, 0, 4, 0, 0}, {0x93, 0xA2, 0x00, 0x01, 0x00, 0x05, 0x04, 0x0D}},
       {"GPRM2 = 4", "GPRM2 = 5, SPRM8 = button 1"}},
      {"type 6: compare and set, then link",
       {{0x71, 0, 0, 3, 0x04, 0x00, 0, 0}, {0xD1, 0x2A, 0x00, 0x07, 0x03, 0x88, 0x00, 0x0D}},
       {"GPRM3 = 1024", "GPRM10 = 7"}},
      {"type 5: the condition fails, nothing is set and nothing links",
       {{0xA1, 0x34, 0x81, 0x00, 0x00, 0x01, 0x00, 0x01}},
       {""}},
      {"type 5: the condition holds, then LinkTopC finds no cell in the first-play chain",
       {{0x71, 0, 0, 1, 0, 1, 0, 0}, {0xA1, 0x34, 0x81, 0x00, 0x00, 0x01, 0x00, 0x01}},
       {"GPRM1 = 1", "GPRM4 = 15"},
       PlayStop::NOWHERE},
      // The other operations of type 3, on GPRM1 = 240 (0xf0).
      {"Sub, and a difference below 0 wraps",
       {{0x71, 0, 0, 1, 0, 240, 0, 0},
        {0x74, 0, 0, 1, 0, 40, 0, 0},  // GPRM1 -= 40
        {0x74, 0, 0, 2, 0, 1, 0, 0}},  // GPRM2 -= 1
       {"GPRM1 = 240", "GPRM1 = 200", "GPRM2 = 65535"}},
      {"Mod, and mod 0 leaves the register",
       {{0x71, 0, 0, 1, 0, 240, 0, 0},
        {0x77, 0, 0, 1, 0, 7, 0, 0},   // GPRM1 %= 7
        {0x77, 0, 0, 1, 0, 0, 0, 0}},  // GPRM1 %= 0
       {"GPRM1 = 240", "GPRM1 = 2", "GPRM1 mod 0: unchanged"}},
      {"Rnd takes 1",
       {{0x78, 0, 0, 1, 0, 6, 0, 0}},  // GPRM1 = random(6)
       {"GPRM1 = 1, random: the trace takes 1"}},
      {"And, Or and Xor",
       {{0x71, 0, 0, 1, 0, 240, 0, 0},
        {0x79, 0, 0, 1, 0, 0x3C, 0, 0},   // GPRM1 &= 60: 0x30
        {0x7A, 0, 0, 1, 0, 0x0F, 0, 0},   // GPRM1 |= 15: 0x3f
        {0x7B, 0, 0, 1, 0, 0xFF, 0, 0}},  // GPRM1 ^= 255: 0xc0
       {"GPRM1 = 240", "GPRM1 = 48", "GPRM1 = 63", "GPRM1 = 192"}},
      {"a register source: Mov from SPRM20 and Add of a GPRM",
       {{0x61, 0, 0, 3, 0, 0x94, 0, 0},   // GPRM3 = SPRM20, region 1's bit
        {0x63, 0, 0, 3, 0, 0x03, 0, 0}},  // GPRM3 += GPRM3
       {"GPRM3 = 1", "GPRM3 = 2"}},
      {"Swp with a system parameter writes only the general one",
       {{0x62, 0, 0, 0, 0, 0x81, 0, 0}},  // GPRM0 <-> SPRM1, audio 15 by default
       {"GPRM0 = 15"}},
      {"a type 3 condition that fails sets nothing",
       {{0x71, 0xA0, 0x0E, 0x05, 0x00, 0x01, 0x00, 0x03}},  // if (GPRM14 == 3) GPRM5 = 1
       {""}},
      {"a type 3 condition that holds",
       {{0x71, 0, 0, 0x0E, 0, 3, 0, 0}, {0x71, 0xA0, 0x0E, 0x05, 0x00, 0x01, 0x00, 0x03}},
       {"GPRM14 = 3", "GPRM5 = 1"}},
      {"a setting with LinkNoLink and a button only selects it",
       {{0x71, 0x01, 0, 1, 0, 5, 0x08, 0x00},
        {0x71, 0, 0, 2, 0, 2, 0, 0}},  // GPRM1 = 5; LinkNoLink, button 2
       {"GPRM1 = 5, SPRM8 = button 2", "GPRM2 = 2"}},
      // The system settings that write parameters the trace does not wait on.
      {"SetNVTMR 60 s to chain 2",
       {{0x52, 0, 0, 60, 0, 2, 0, 0}},
       {"SPRM9 = 60, SPRM10 = 2, the timer is not waited for"}},
      {"SetGPRMMD in counter mode",
       {{0x53, 0, 0, 5, 0, 0x83, 0, 0}},  // GPRM3 = 5, counter mode
       {"GPRM3 = 5, counter mode: not counted"}},
      {"SetAMXMD", {{0x54, 0, 0, 0, 0, 7, 0, 0}}, {"SPRM11 = 7"}},
      {"SetSTN with the stream in a register",
       {{0x71, 0, 0, 2, 0, 3, 0, 0}, {0x41, 0, 0, 0x82, 0, 0, 0, 0}},  // SetSTN audio GPRM2
       {"GPRM2 = 3", "SPRM1 = 3"}},
      {"SetHL_BTNN under a type 2 condition that holds (GPRM0 == GPRM1)",
       {{0x56, 0x20, 0, 0, 0x08, 0, 0x00, 0x01}},
       {"SPRM8 = button 2"}},
      {"SetTmpPML sets the level and goes to its line",
       {{0x00, 0x03, 0, 0, 0, 0, 0x03, 0x03},
        {0x71, 0, 0, 1, 0, 1, 0, 0},
        {0x71, 0, 0, 2, 0, 2, 0, 0}},  // SetTmpPML 3, Goto 3
       {"SPRM13 = 3", "GPRM2 = 2"}},
      {"Break ends the list", {{0x00, 0x02, 0, 0, 0, 0, 0, 0}, {0x71, 0, 0, 1, 0, 1, 0, 0}}, {""}},
      {"a type 4 without a setting links when its condition holds",
       {{0x80, 0x20, 0, 0, 0, 0, 0, 0x01}},  // if (GPRM0 == GPRM0) LinkTopC
       {""},
       PlayStop::NOWHERE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayDisc disc;
    disc.firstPlay.commands = fixture::CommandTable{.pre = c.pre};
    const Played played = play(fixture::playDisc(disc), {});
    std::vector<std::string> effects;
    for (const PlayStep& step : played.trace.steps) {
      if (step.where.list == PlayList::PRE) {
        effects.push_back(step.effect);
      }
    }
    EXPECT_EQ(effects, c.effects);
    EXPECT_EQ(played.trace.stop, c.stop) << played.trace.stopText;
  }
}

// Each compare operator on GPRM0 = 5 against 5 and 6, as a Goto's condition: the Goto to
// line 4 skips line 3 only when the condition holds.
TEST(PlaybackCommands, EveryCompareOperator) {
  const struct {
    const char* op;
    std::uint8_t code;
    bool holdsAt5;
    bool holdsAt6;
  } operators[] = {
      {"&", 1, true, true},   {"==", 2, true, false}, {"!=", 3, false, true},
      {">=", 4, true, false}, {">", 5, false, false}, {"<=", 6, true, true},
      {"<", 7, false, true},
  };
  for (const auto& o : operators) {
    for (const std::uint8_t right : {std::uint8_t{5}, std::uint8_t{6}}) {
      SCOPED_TRACE(format<"if (GPRM0 %s %d) Goto 4">(o.op, right));
      PlayDisc disc;
      disc.firstPlay.commands = fixture::CommandTable{
          .pre = {{0x71, 0, 0, 0, 0, 5, 0, 0},
                  {0x00, static_cast<std::uint8_t>(0x81U | unsigned{o.code} << 4U), 0, 0x00, 0,
                   right, 0, 4},
                  {0x71, 0, 0, 1, 0, 1, 0, 0},
                  {0x71, 0, 0, 2, 0, 2, 0, 0}}};
      const Played played = play(fixture::playDisc(disc), {});
      ASSERT_GE(played.trace.steps.size(), 3U);
      EXPECT_EQ(played.trace.steps[1].command, format<"if (GPRM0 %s %d) Goto 4">(o.op, right));
      const bool holds = right == 5 ? o.holdsAt5 : o.holdsAt6;
      EXPECT_EQ(played.trace.steps[2].effect, holds ? "GPRM2 = 2" : "GPRM1 = 1");
    }
  }
}

// Title 1 plays chain 1: four 10-second cells, a program each, and two chapters (the
// second at program 3); cell 2 runs the case's command. Chain 1's next, previous and
// go-up links name chain 2, title 2, the film, and its post command jumps there. Each case
// gives the step after the command, from what the command means, and where the trace
// stops.
PlayDisc linkingTitle(Command command, std::uint16_t chainLinks = 2) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(1)}};
  const std::uint32_t ten = palTime(0, 0, 10);
  fixture::ProgramChain chain =
      playChain({ten, ten, ten, ten}, 1000, {.post = {jumpTitle(2)}, .cell = {command}});
  chain.cellPlayback[1].command = 1;
  chain.nextPgc = chainLinks;
  chain.previousPgc = chainLinks;
  chain.goUpPgc = chainLinks;
  PlayTitleSet set = setOf({chain, playChain({palTime(1, 40, 0)}, 10000)});
  set.titles[0].chapters = {{1, 1}, {1, 3}};
  disc.titleSets = {set};
  disc.titles = titlesOf(2);
  disc.titles[0].chapters = 2;
  return disc;
}

TEST(PlaybackCommands, LinksAndJumpsFromACellCommand) {
  const std::string film = "plays cell 1, 1:40:00.000";
  const struct {
    Command command;
    const char* text;
    const char* effect;
    std::string next;  // the step after the command; empty when the trace stops at it
    PlayStop stop;
    const char* stopText = nullptr;
    bool film = false;  // the path plays title 2, the film, in full
  } cases[] = {
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x01},
       "LinkTopC",
       "",
       "plays cell 2, 0:00:10.000",
       PlayStop::LOOP},
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x02},
       "LinkNextC",
       "",
       "plays cells 3-4, 0:00:20.000",
       PlayStop::ENDED,
       nullptr,
       true},
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x03}, "LinkPrevC", "", "", PlayStop::LOOP},
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x05},
       "LinkTopPG",
       "",
       "plays cell 2, 0:00:10.000",
       PlayStop::LOOP},
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x06},
       "LinkNextPG",
       "",
       "plays cells 3-4, 0:00:20.000",
       PlayStop::ENDED,
       nullptr,
       true},
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x07}, "LinkPrevPG", "", "", PlayStop::LOOP},
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x09}, "LinkTopPGC", "", "", PlayStop::LOOP},
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x0A}, "LinkNextPGC", "", film, PlayStop::ENDED, nullptr, true},
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x0B}, "LinkPrevPGC", "", film, PlayStop::ENDED, nullptr, true},
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x0C}, "LinkGoUpPGC", "", film, PlayStop::ENDED, nullptr, true},
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x0D},
       "LinkTailPGC",
       "",
       "JumpTT 2",
       PlayStop::ENDED,
       nullptr,
       true},
      {{0x20, 0x04, 0, 0, 0, 0, 0, 0x02}, "LinkPGCN 2", "", film, PlayStop::ENDED, nullptr, true},
      {{0x20, 0x06, 0, 0, 0, 0, 0, 0x04},
       "LinkPGN 4",
       "",
       "plays cell 4, 0:00:10.000",
       PlayStop::ENDED,
       nullptr,
       true},
      {{0x20, 0x07, 0, 0, 0, 0, 0x08, 0x03},
       "LinkCN 3, button 2",
       "SPRM8 = button 2",
       "plays cells 3-4, 0:00:20.000",
       PlayStop::ENDED,
       nullptr,
       true},
      {{0x20, 0x05, 0, 0, 0, 0, 0, 0x02},
       "LinkPTTN 2",
       "",
       "plays cells 3-4, 0:00:20.000",
       PlayStop::ENDED,
       nullptr,
       true},
      {{0x30, 0x03, 0, 0, 0, 0x02, 0, 0}, "JumpVTS_TT 2", "", film, PlayStop::ENDED, nullptr, true},
      {{0x30, 0x05, 0, 0x02, 0, 0x01, 0, 0},
       "JumpVTS_PTT title 1, chapter 2",
       "",
       "plays cells 3-4, 0:00:20.000",
       PlayStop::ENDED,
       nullptr,
       true},
      {{0x30, 0x06, 0, 0, 0, 0x00, 0, 0},
       "JumpSS the first-play chain",
       "",
       "JumpTT 1",
       PlayStop::LOOP},
      {{0x30, 0x01, 0, 0, 0, 0, 0, 0}, "Exit", "", "", PlayStop::ENDED, "playback ends: Exit"},
      {{0x71, 0, 0, 1, 0, 1, 0, 0},
       "GPRM1 = 1",
       "GPRM1 = 1",
       "plays cells 3-4, 0:00:20.000",
       PlayStop::ENDED,
       nullptr,
       true},
      {{0x20, 0x01, 0, 0, 0, 0, 0, 0x10},
       "RSM",
       "",
       "",
       PlayStop::NOWHERE,
       "RSM: nothing to resume"},
      {{0x20, 0x07, 0, 0, 0, 0, 0, 0x09},
       "LinkCN 9",
       "",
       "",
       PlayStop::NOWHERE,
       "LinkCN 9: the chain has 4 cells"},
      {{0x20, 0x06, 0, 0, 0, 0, 0, 0x05},
       "LinkPGN 5",
       "",
       "",
       PlayStop::NOWHERE,
       "LinkPGN 5: the chain has 4 cells"},
      {{0x20, 0x05, 0, 0, 0, 0, 0, 0x03},
       "LinkPTTN 3",
       "",
       "",
       PlayStop::NOWHERE,
       "LinkPTTN 3: the title has no chapter 3"},
      {{0x30, 0x05, 0, 0x07, 0, 0x01, 0, 0},
       "JumpVTS_PTT title 1, chapter 7",
       "",
       "",
       PlayStop::NOWHERE,
       "JumpVTS_PTT title 1, chapter 7: title 1 of title set 1 has no chapter 7 on the disc"},
      {{0x30, 0x08, 0, 0, 0x02, 0x83, 0, 0},
       "CallSS the title set's root menu, resume at cell 2",
       "",
       "",
       PlayStop::NOWHERE,
       "CallSS the title set's root menu, resume at cell 2: no menus there"},
      {{0x20, 0x04, 0, 0, 0, 0, 0, 0x09},
       "LinkPGCN 9",
       "",
       "",
       PlayStop::NOWHERE,
       "chain 9 of title set 1 is not on the disc or cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Played played = play(fixture::playDisc(linkingTitle(c.command)), {});
    const std::vector<PlayStep>& steps = played.trace.steps;
    // First play; cells 1-2; the cell command. A link back to a place already played with
    // the same registers is a loop at once.
    ASSERT_GE(steps.size(), 3U) << played.text;
    EXPECT_EQ(steps[1].command, "plays cells 1-2, 0:00:20.000");
    EXPECT_EQ(ifoPlayPlaceText(steps[2].where),
              "title 1, chapter 1 (title set 1, chain 1), cell 2, cell command 1");
    EXPECT_EQ(steps[2].command, c.text);
    EXPECT_EQ(steps[2].effect, c.effect);
    if (c.next.empty()) {
      EXPECT_EQ(steps.size(), 3U) << played.text;
    } else {
      ASSERT_GE(steps.size(), 4U) << played.text;
      EXPECT_EQ(steps[3].command, c.next);
    }
    EXPECT_EQ(played.trace.stop, c.stop) << played.trace.stopText;
    if (c.stopText != nullptr) {
      EXPECT_EQ(played.trace.stopText, c.stopText);
    }
    EXPECT_EQ(filmTitle(played), c.film ? std::optional<unsigned>(2) : std::nullopt);
  }
  // Each stop in the trace's document, by the code its schema gives.
  const nlohmann::json playSchema = schema("play.schema.json");
  const std::map<PlayStop, std::string> codes = {
      {PlayStop::LOOP, "loop"}, {PlayStop::ENDED, "ended"}, {PlayStop::NOWHERE, "nowhere"}};
  for (const auto& c : cases) {
    const nlohmann::json document = nlohmann::json::parse(
        playJsonOf(play(fixture::playDisc(linkingTitle(c.command)), {}).trace));
    EXPECT_EQ(schema_check::faults(document, playSchema), std::vector<std::string>{}) << c.text;
    EXPECT_EQ(document["stop"]["code"], codes.at(c.stop)) << c.text;
  }
  // SPRM 7 follows the cells: cells 3-4 are chapter 2, as LinkNextC or LinkPTTN 2 reach
  // them.
  for (const Command command :
       {Command{0x20, 0x01, 0, 0, 0, 0, 0, 0x02}, Command{0x20, 0x05, 0, 0, 0, 0, 0, 0x02}}) {
    const Played played = play(fixture::playDisc(linkingTitle(command)), {});
    ASSERT_GE(played.trace.steps.size(), 4U);
    EXPECT_EQ(ifoPlayPlaceText(played.trace.steps[3].where),
              "title 1, chapter 2 (title set 1, chain 1), cells 3-4");
  }
  // A cell naming a cell command its chain has not.
  PlayDisc missing = linkingTitle({0x20, 0x01, 0, 0, 0, 0, 0, 0x02});
  missing.titleSets[0].chains[0].cellPlayback[1].command = 2;
  EXPECT_EQ(play(fixture::playDisc(missing), {}).trace.stopText,
            "cell 2 names cell command 2, which the chain has not");
  // Without chain links, LinkNextPGC goes nowhere.
  const Played unlinked =
      play(fixture::playDisc(linkingTitle({0x20, 0x01, 0, 0, 0, 0, 0, 0x0A}, 0)), {});
  EXPECT_EQ(unlinked.trace.stopText, "LinkNextPGC: the chain has no such link");
}

// A chain entered at its pre commands counts its cell links from its first cell: after
// title 1 played its cells 1-4, chain 2's LinkNextC plays chain 2's cell 2.
TEST(PlaybackCommands, ACellLinkInANewChainCountsFromItsFirstCell) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(1)}};
  const std::uint32_t ten = palTime(0, 0, 10);
  fixture::ProgramChain second =
      playChain({ten, palTime(1, 40, 0)}, 10000, {.pre = {{0x20, 0x01, 0, 0, 0, 0, 0, 0x02}}});
  disc.titleSets = {
      setOf({playChain({ten, ten, ten, ten}, 1000, {.post = {jumpTitle(2)}}), second})};
  disc.titles = titlesOf(2);
  const Played played = play(fixture::playDisc(disc), {});
  ASSERT_EQ(played.trace.steps.size(), 6U) << played.text;
  EXPECT_EQ(played.trace.steps[3].command, "LinkNextC");
  EXPECT_EQ(ifoPlayPlaceText(played.trace.steps[4].where),
            "title 2, chapter 1 (title set 1, chain 2), cell 2");
  EXPECT_EQ(played.trace.stop, PlayStop::ENDED);
  // Its own pre commands skip its first cell: title 2 plays in full all the same.
  EXPECT_EQ(filmTitle(played), 2U);
}

// Where a jump or a link cannot go, the trace stops and says why, in the words of the
// domain it stood in.
TEST(PlaybackCommands, TransfersThatGoNowhere) {
  constexpr Command LINK_CHAIN_5 = {0x20, 0x04, 0, 0, 0, 0, 0, 0x05};
  PlayDisc menus;
  menus.menus = {{0x82, stillMenu(1, {.pre = {LINK_CHAIN_5}})}};
  PlayTitleSet set = setOf({playChain({palTime(1, 40, 0)}, 1000)});
  set.menus = {{0x83, stillMenu(1, {.pre = {LINK_CHAIN_5}})}};
  menus.titleSets = {set};
  menus.titles = titlesOf(1);
  const struct {
    const char* what;
    Command command;
    const char* stopText;
  } cases[] = {
      {"JumpVTS_TT in the first-play chain",
       {0x30, 0x03, 0, 0, 0, 0x02, 0, 0},
       "JumpVTS_TT 2: a title set's jump outside a title set"},
      {"LinkPTTN in the first-play chain",
       {0x20, 0x05, 0, 0, 0, 0, 0, 0x01},
       "LinkPTTN 1: a chapter link outside a title"},
      {"Goto past the list", {0x00, 0x01, 0, 0, 0, 0, 0, 0x09}, "Goto 9: the list has 1 command"},
      {"JumpTT past the titles",
       {0x30, 0x02, 0, 0, 0, 0x09, 0, 0},
       "JumpTT 9: the disc lists 1 title"},
      {"JumpSS a title set the disc has not",
       {0x30, 0x06, 0, 0x01, 0x02, 0x83, 0, 0},
       "JumpSS title set 2, title 1, its root menu: title set 2 is not on the disc"},
      {"JumpSS a menu type the disc has not",
       {0x30, 0x06, 0, 0, 0, 0x44, 0, 0},
       "JumpSS the video manager's sub-picture menu: no sub-picture menu there"},
      {"a video manager menu chain that is not there",
       {0x30, 0x06, 0, 0x05, 0, 0xC0, 0, 0},
       "menu chain 5 of the video manager's language unit 1 is not on the disc or cannot be read"},
      {"LinkPGCN in the video manager's menu", JUMP_TITLE_MENU,
       "menu chain 5 of the video manager's language unit 1 is not on the disc or cannot be read"},
      {"LinkPGCN in a title set's menu", JUMP_ROOT_MENU_OF_SET_1,
       "menu chain 5 of title set 1's language unit 1 is not on the disc or cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayDisc disc = menus;
    disc.firstPlay.commands = fixture::CommandTable{.pre = {c.command}};
    const Played played = play(fixture::playDisc(disc), {});
    EXPECT_EQ(played.trace.stop, PlayStop::NOWHERE) << played.text;
    EXPECT_EQ(played.trace.stopText, c.stopText);
  }
  // The video manager's menu chains, when the disc has no menus at all.
  PlayDisc bare;
  bare.firstPlay.commands = fixture::CommandTable{.pre = {{0x30, 0x06, 0, 0x01, 0, 0xC0, 0, 0}}};
  EXPECT_EQ(play(fixture::playDisc(bare), {}).trace.stopText,
            "JumpSS the video manager's menu chain 1: the video manager has no menus");
}

// The language option sets the menu, audio and sub-picture preferences; a menu unit of
// that language is not on this disc, so the first unit plays.
TEST(PlaybackOptions, LanguageSetsThePreferences) {
  PlayDisc disc;
  disc.firstPlay.commands =
      fixture::CommandTable{.pre = {{0x61, 0, 0, 0, 0, 0x80, 0, 0},    // GPRM0 = SPRM0
                                    {0x61, 0, 0, 1, 0, 0x90, 0, 0}}};  // GPRM1 = SPRM16
  const Played played =
      play(fixture::playDisc(disc), {}, {.region = std::nullopt, .language = "fr"});
  EXPECT_EQ(played.trace.language, "fr");
  EXPECT_EQ(played.trace.steps[0].effect, format<"GPRM0 = %d">(0x6672));
  EXPECT_EQ(played.trace.steps[1].effect, format<"GPRM1 = %d">(0x6672));
  const Played defaults = play(fixture::playDisc(disc), {});
  EXPECT_EQ(defaults.trace.steps[0].effect, format<"GPRM0 = %d">(0x656E));
  EXPECT_EQ(defaults.trace.steps[1].effect, "GPRM1 = 65535");
}

// ---------------------------------------------------------------- the main title from the path

std::vector<std::string> codes(const MainTitle& main) {
  std::vector<std::string> all;
  for (const MainTitleReason& reason : main.reasons) {
    all.push_back(reason.code);
  }
  return all;
}

// The menu's Play button leads to title 3; by length title 5 would win.
TEST(PlaybackMainTitle, ThePathDecidesAndSaysWhetherLengthsAgree) {
  Played played = play(fixture::playDisc(warningsThenMenu()), playAndExtras());
  ASSERT_EQ(played.overview.mainTitle.title, 5U);
  ifoChooseByPlay(played.overview.mainTitle, played.overview.titles, played.trace);
  const MainTitle& main = played.overview.mainTitle;
  EXPECT_EQ(main.evidence, MainTitleEvidence::PLAY_PATH);
  EXPECT_EQ(main.title, 3U);
  EXPECT_EQ(main.reasons,
            (std::vector<MainTitleReason>{
                {"play-path",
                 "Play leads to it: first play, JumpTT 1, JumpTT 2, JumpSS the video manager's "
                 "title menu, button 1 pressed, JumpTT 3"},
                {"longer-unplayed",
                 "title 5 is longer, 2:30:00, but the path from first play does not play it"}}));
  // The steps up to the film's first cells: the ninth, where title 3 ends, decides nothing.
  EXPECT_EQ(main.playPath.size(), 8U);
  EXPECT_EQ(played.trace.steps.size(), 9U);
  const std::string text =
      fixture::capture([&](Output& out) { ifoPrintOverview(out, played.overview); }).out;
  EXPECT_NE(text.find("\nMain title: 3\n  Play leads to it: first play, JumpTT 1,"),
            std::string::npos);
}

TEST(PlaybackMainTitle, LengthsAgree) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(2)}};
  disc.titleSets = {
      setOf({playChain({palTime(0, 1, 0)}, 1000), playChain({palTime(1, 0, 0)}, 5000)})};
  disc.titles = titlesOf(2);
  Played played = play(fixture::playDisc(disc), {});
  ifoChooseByPlay(played.overview.mainTitle, played.overview.titles, played.trace);
  EXPECT_EQ(played.overview.mainTitle.title, 2U);
  EXPECT_EQ(played.overview.mainTitle.reasons.back(),
            (MainTitleReason{"length-agrees",
                             "the length evidence agrees: title 2 is the longest by what its "
                             "cells hold"}));
}

// Without a path the length evidence decides, and the first reason says why no path.
TEST(PlaybackMainTitle, WithoutAPathTheLengthsDecide) {
  const Disc disc = fixture::playDisc(warningsThenMenu());
  DiscOverview overview = overviewOf(disc);
  ifoChooseByPlay(overview.mainTitle, overview.titles, ifoPlay(disc, overview, {}, noMenuButtons));
  const MainTitle& main = overview.mainTitle;
  EXPECT_EQ(main.evidence, MainTitleEvidence::LENGTH);
  EXPECT_EQ(main.title, 5U);
  ASSERT_FALSE(main.reasons.empty());
  EXPECT_EQ(main.reasons.front(),
            (MainTitleReason{"no-play-path",
                             "no play path was found: the menu's buttons are unknown: menu VOBs "
                             "are not read"}));
  EXPECT_EQ(codes(main)[1], "longest");
}

// A copy whose cells claim twice the film's length makes the lengths ambiguous; the path
// decides for the film, and the reasons name both titles of the ambiguity.
TEST(PlaybackMainTitle, ThePathDecidesWhatLengthsCannot) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(2)}};
  disc.titleSets = {setOf({playChain({palTime(2, 0, 0), palTime(2, 0, 0)}, 10000, {}, 21600),
                           playChain({palTime(1, 0, 0), palTime(1, 0, 0)}, 10000, {}, 21600)})};
  disc.titles = titlesOf(2);
  Played played = play(fixture::playDisc(disc), {});
  ASSERT_EQ(played.overview.mainTitle.evidence, MainTitleEvidence::AMBIGUOUS);
  // Half of the plausible longest, the shorter claim of the same sectors.
  EXPECT_EQ(played.trace.stop, PlayStop::ENDED);
  ifoChooseByPlay(played.overview.mainTitle, played.overview.titles, played.trace);
  const MainTitle& main = played.overview.mainTitle;
  EXPECT_EQ(main.evidence, MainTitleEvidence::PLAY_PATH);
  EXPECT_EQ(main.title, 2U);
  EXPECT_EQ(main.reasons.back(),
            (MainTitleReason{"length-differs",
                             "the length evidence is ambiguous between title 1 and title 2"}));
}

// ---------------------------------------------------------------- JSON

// One disc for each way a trace stops, as docs/playback.md lists them: each document,
// as --play --json writes it, is valid against docs/play.schema.json with its stop's
// code, and the cases give every code the schema holds.
TEST(PlaybackJson, EveryStopMatchesTheSchema) {
  const nlohmann::json playSchema = schema("play.schema.json");
  const auto discWith = [](fixture::CommandTable firstPlay,
                           std::vector<fixture::ProgramChain> chains) {
    PlayDisc disc;
    disc.firstPlay.commands = std::move(firstPlay);
    disc.titleSets = {setOf(std::move(chains))};
    disc.titles = titlesOf(disc.titleSets[0].chains.size());
    return disc;
  };
  const fixture::ProgramChain film = playChain({palTime(1, 30, 0)}, 5000);
  PlayDisc rootMenuWaits = discWith({.pre = {JUMP_ROOT_MENU_OF_SET_1}}, {film});
  rootMenuWaits.titleSets[0].menus = {{0x83, stillMenu(1)}};
  PlayDisc noFirstPlay = discWith({}, {film});
  noFirstPlay.hasFirstPlay = false;
  PlayDisc regionsOneAndTwo = discWith({.pre = {jumpTitle(1)}}, {film});
  regionsOneAndTwo.prohibitedRegions = 0xFC;
  Buttons notDecoded;
  notDecoded.cells[{PlayDomain::MANAGER_MENU, 0, 1, 1}] = buttonsOf({button(1, NOT_DECODED)});
  Buttons vobMissing;
  vobMissing.cells[{PlayDomain::MANAGER_MENU, 0, 1, 1}] = {
      .found = ButtonsFound::VOB_MISSING,
      .highlight = {},
      .why = "VIDEO_TS.VOB is not on the disc"};
  const struct {
    const char* code;
    PlayDisc disc;
    Buttons buttons;
    PlayOptions options;
  } cases[] = {
      {"ended",
       discWith({.pre = {jumpTitle(1)}},
                {playChain({palTime(0, 0, 15)}, 1000, {.post = {EXIT}}), film}),
       {},
       {}},
      {"loop", discWith({.pre = {{0x00, 0x01, 0, 0, 0, 0, 0, 1}}}, {film}), {}, {}},  // Goto 1
      // GPRM0 += 1; if (GPRM0 != 0) Goto 1, against a limit of 20 steps.
      {"step-limit",
       discWith({.pre = {ADD_ONE_TO_GPRM0, UNTIL_GPRM0_WRAPS}}, {film}),
       {},
       {.stepLimit = 20}},
      {"not-decoded", warningsThenMenu(), notDecoded, {}},
      {"nowhere", discWith({.pre = {jumpTitle(9)}}, {film}), {}, {}},
      {"menu-waits", rootMenuWaits, {}, {}},
      {"menu-vob-missing", warningsThenMenu(), vobMissing, {}},
      {"no-first-play", noFirstPlay, {}, {}},
      {"region", regionsOneAndTwo, {}, {.region = 3}},
  };
  nlohmann::json codes = nlohmann::json::array();
  const fixture::TempDirectory folder;
  std::string command = "/usr/bin/python3 " + std::string(IFO_SOURCE_DIR) +
                        "/tests/validate_json.py " + std::string(IFO_SOURCE_DIR) +
                        "/docs/play.schema.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const Disc disc = fixture::playDisc(c.disc);
    const DiscOverview overview = overviewOf(disc);
    const PlayTrace trace = ifoPlay(disc, overview, c.options, c.buttons.source());
    const fixture::Run run = fixture::capture([&](Output& out) { ifoPrintPlayJson(out, trace); });
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["stop"]["code"], c.code) << document["stop"].dump();
    EXPECT_EQ(schema_check::faults(document, playSchema), std::vector<std::string>{});
    codes.push_back(c.code);
    command += " '" +
               folder.write(std::string(c.code) + ".json",
                            std::span(reinterpret_cast<const std::uint8_t*>(run.out.data()),
                                      run.out.size())) +
               "'";
  }
  EXPECT_EQ(codes, playSchema["properties"]["stop"]["properties"]["code"]["enum"]);
  if (std::system("/usr/bin/python3 -c 'import jsonschema' >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}

// The traces and the overviews with their paths, against their schemas; a document with a
// step cut short does not match.
TEST(PlaybackJson, TracesAndPathsMatchTheirSchemas) {
  const nlohmann::json playSchema = schema("play.schema.json");
  const nlohmann::json titlesSchema = schema("titles.schema.json");
  PlayDisc callAndResume;
  callAndResume.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_ROOT_MENU_OF_SET_1}};
  PlayTitleSet set = setOf({playChain({palTime(1, 30, 0)}, 5000)});
  set.menus = {{0x83, stillMenu(1)}};
  callAndResume.titleSets = {set};
  callAndResume.titles = titlesOf(1);
  for (const auto& [disc, buttons] :
       {std::pair{fixture::playDisc(warningsThenMenu()), playAndExtras()},
        std::pair{fixture::playDisc(callAndResume), Buttons{}}}) {
    Played played = play(disc, buttons);
    const nlohmann::json trace = nlohmann::json::parse(playJsonOf(played.trace));
    EXPECT_EQ(schema_check::faults(trace, playSchema), std::vector<std::string>{});
    nlohmann::json cut = trace;
    cut["steps"][0]["where"].erase("domain");
    EXPECT_FALSE(schema_check::faults(cut, playSchema).empty());
    ifoChooseByPlay(played.overview.mainTitle, played.overview.titles, played.trace);
    const nlohmann::json titles = nlohmann::json::parse(titlesJsonOf(played.overview));
    EXPECT_EQ(schema_check::faults(titles, titlesSchema), std::vector<std::string>{});
    // The play path ends at the film's first cells, when there is a film.
    nlohmann::json toFilm = trace["steps"];
    if (played.trace.filmStep) {
      toFilm.erase(toFilm.begin() + static_cast<std::ptrdiff_t>(*played.trace.filmStep + 1),
                   toFilm.end());
    }
    EXPECT_EQ(titles["main_title"]["play_path"], toFilm);
  }
  const nlohmann::json film = nlohmann::json::parse(
      playJsonOf(play(fixture::playDisc(warningsThenMenu()), playAndExtras()).trace));
  EXPECT_EQ(film["stop"]["code"], "ended");
  EXPECT_EQ(film["film"]["title"], 3);
  EXPECT_EQ(film["steps"][6]["where"]["list"], "button");
  EXPECT_EQ(film["steps"][6]["where"]["line"], 1);
}

// A trace cut at its budget is closed where its printed text ends, with "truncated": true
// and the steps it holds as the whole document has them; it matches its schema.
TEST(PlaybackJson, ATraceStopsAtItsBudget) {
  const Played played = play(fixture::playDisc(warningsThenMenu()), playAndExtras());
  const std::string whole = playJsonOf(played.trace);
  const nlohmann::json full = nlohmann::json::parse(whole);
  const nlohmann::json playSchema = schema("play.schema.json");
  for (const std::size_t budget : {std::size_t{64}, whole.size() / 2}) {
    SCOPED_TRACE(budget);
    ViewOutcome outcome = ViewOutcome::PRINTED;
    const fixture::Run run = fixture::capture([&](Output& out) {
      out.setBudget(budget);
      outcome = ifoPrintPlayJson(out, played.trace);
    });
    EXPECT_EQ(outcome, ViewOutcome::CUT);
    EXPECT_LT(run.out.size(), whole.size());
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document.value("truncated", false), true);
    EXPECT_EQ(schema_check::faults(document, playSchema), std::vector<std::string>{});
    const nlohmann::json& steps = document.at("steps");
    ASSERT_LT(steps.size(), full.at("steps").size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i], full.at("steps")[i]) << i;
    }
  }
  // Whole, it says nothing of a cut, and is laid out as the serializer lays it out.
  EXPECT_EQ(full.count("truncated"), 0U);
  EXPECT_EQ(whole, fixture::jsonLayout(nlohmann::ordered_json::parse(whole)) + "\n");
}

// ---------------------------------------------------------------- menu VOBs

// The warnings and the menu as a folder whose VIDEO_TS.VOB holds the title menu's
// navigation pack with its two buttons: the tool reads them and presses Play.
// The authored discs laid out with the menu VOBs their .xml authored, as a folder and as
// an image: each plays as its .xml says a player plays it. two_titlesets: the first-play
// chain's `jump menu 1`, the title menu's `SetHL_BTNN` (its pre commands), button b1's
// `jump title 1`. pal_16x9: the first-play chain to title set 1's root menu, its
// `{ audio=0; }`, b1's `jump title 1`, then title 1's `{ audio=1; subtitle=64; }`. Titles
// of equal length: the first that plays is the film.
TEST(PlaybackMenuVobs, TheAuthoredDiscsPlayAsAuthored) {
  const std::string menu = "video manager menu en, chain 1 (title menu)";
  const std::string root = "title set 1 menu en, chain 1 (root menu)";
  const struct {
    const char* name;
    std::vector<std::string> steps;  // each step's line without its number
    unsigned film;
  } discs[] = {
      {"two_titlesets",
       {"first play, pre 1: JumpSS the video manager's menu chain 1",
        menu + ", pre 1: SetHL_BTNN button 1 -> SPRM8 = button 1",
        menu + ", cell 1: menu cell 1: 2 buttons, button 1 selected -> SPRM8 = button 1",
        menu + ", cell 1: the viewer presses Enter on button 1: JumpTT 1",
        "title 1, chapter 1 (title set 1, chain 1), cell"},
       1},
      {"pal_16x9",
       {"first play, pre 1: JumpSS title set 1, title 1, its root menu",
        root + ", pre 1: SetSTN audio 0 -> SPRM1 = 0",
        root + ", cell 1: menu cell 1: 2 buttons, button 1 selected -> SPRM8 = button 1",
        root + ", cell 1: the viewer presses Enter on button 1: JumpVTS_TT 1",
        "title 1, chapter 1 (title set 1, chain 1), pre 1: SetSTN audio 1, sub-picture 0 on -> "
        "SPRM1 = 1, SPRM2 = 64",
        "title 1, chapter 1 (title set 1, chain 1), cell"},
       1},
  };
  for (const auto& disc : discs) {
    SCOPED_TRACE(disc.name);
    const fixture::TempDirectory work;
    fixture::layOutDiscWithMenus(disc.name, work.file("disc"));
    std::vector<std::string> sources = {"disc"};
    if (!fixture::genisoimagePath().empty()) {
      ASSERT_EQ(fixture::makeImage(work.file("disc"), work.file("disc.iso"), "MENUS"), "");
      sources.emplace_back("disc.iso");
    }
    for (const std::string& source : sources) {
      const fixture::Run run = fixture::runToolWith({"--play", source}, {.directory = work.path()});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      const std::string text = unwrapped(run.out);
      std::vector<std::string> lines;
      for (std::size_t at = text.find('\n') + 1; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
      }
      // The steps to the film, the film's first cells last of them; the trace goes on
      // until playback ends or returns to a state seen before.
      ASSERT_GT(lines.size(), disc.steps.size()) << run.out;
      for (std::size_t i = 0; i < disc.steps.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, 8), format<"%6d  ">(i + 1));
        EXPECT_TRUE(lines[i].substr(8).starts_with(disc.steps[i])) << lines[i];
      }
      EXPECT_TRUE(lines[disc.steps.size() - 1].ends_with(" -> the film"))
          << lines[disc.steps.size() - 1];
      EXPECT_TRUE(lines.back().starts_with("stop: ")) << lines.back();
      EXPECT_NE(lines.back().find(format<"; the film: title %d, ">(disc.film)), std::string::npos)
          << lines.back();
      const nlohmann::json trace = nlohmann::json::parse(
          fixture::runToolWith({"--play", "--json", source}, {.directory = work.path()}).out);
      EXPECT_EQ(trace["film"]["title"], disc.film);
    }
  }
}

TEST(PlaybackMenuVobs, TheButtonsOfTheMenuVob) {
  std::map<unsigned, std::vector<std::uint8_t>> files = fixture::playDiscFiles(warningsThenMenu());
  // The menu cell's one VOBU at sector 0 of the VOB, as the menu VOBU map lists it.
  files[VIDEO_MANAGER] = fixture::withMenuVobus(files[VIDEO_MANAGER], {0}, 0, 0, 0);
  fixture::HighlightSpec highlight;
  highlight.buttons = {{.xEnd = 10, .yEnd = 10, .command = jumpTitle(3)},
                       {.xStart = 20, .xEnd = 30, .yEnd = 10, .command = jumpTitle(4)}};
  fixture::DiscFolder folder;
  folder["VIDEO_TS.IFO"].bytes = files[VIDEO_MANAGER];
  folder["VTS_01_0.IFO"].bytes = files[1];
  folder["VIDEO_TS.VOB"].bytes = fixture::menuVob(files[VIDEO_MANAGER], {{{}, highlight}});
  const fixture::TempDirectory work;
  std::filesystem::create_directory(work.file("DISC"));
  fixture::writeFolder(folder, work.file("DISC"));
  fixture::Run play = fixture::runToolWith({"--play", "DISC"}, {.directory = work.path()});
  play.out = unwrapped(play.out);
  EXPECT_EQ(play.status, 0);
  EXPECT_NE(
      play.out.find("cell 1: menu cell 1: 2 buttons, button 1 selected -> SPRM8 = button 1\n"),
      std::string::npos)
      << play.out << play.err;
  EXPECT_NE(play.out.find("the viewer presses Enter on button 1: JumpTT 3\n"), std::string::npos);
  EXPECT_NE(play.out.find("; the film: title 3, 1:40:00.000,"), std::string::npos);
  const fixture::Run titles =
      fixture::runToolWith({"--titles", "--json", "DISC"}, {.directory = work.path()});
  const nlohmann::json document = nlohmann::json::parse(titles.out);
  EXPECT_EQ(document["main_title"]["evidence"], "play-path");
  EXPECT_EQ(document["main_title"]["title"], 3);
  // Without the VOB the trace names it where it stops.
  std::filesystem::remove(work.file("DISC/VIDEO_TS.VOB"));
  const fixture::Run without = fixture::runToolWith({"--play", "DISC"}, {.directory = work.path()});
  EXPECT_NE(without.out.find("\nstop: the menu's buttons are unknown: VIDEO_TS.VOB is not on the "
                             "disc\n"),
            std::string::npos)
      << without.out;
}

// The auto-action field as the menu VOB holds it: 1 activates the button as soon as it
// is selected; 0 and the reserved values 2 and 3 leave it to the viewer, in the trace and
// in the listing's JSON, where the field prints as found.
TEST(PlaybackMenuVobs, OnlyAutoActionOneActivatesAButton) {
  std::map<unsigned, std::vector<std::uint8_t>> files = fixture::playDiscFiles(warningsThenMenu());
  files[VIDEO_MANAGER] = fixture::withMenuVobus(files[VIDEO_MANAGER], {0}, 0, 0, 0);
  for (const unsigned field : {0U, 1U, 2U, 3U}) {
    SCOPED_TRACE(field);
    fixture::HighlightSpec highlight;
    highlight.buttons = {{.xEnd = 10, .yEnd = 10, .autoAction = field, .command = jumpTitle(3)},
                         {.xStart = 20, .xEnd = 30, .yEnd = 10, .command = jumpTitle(4)}};
    fixture::DiscFolder folder;
    folder["VIDEO_TS.IFO"].bytes = files[VIDEO_MANAGER];
    folder["VTS_01_0.IFO"].bytes = files[1];
    folder["VIDEO_TS.VOB"].bytes = fixture::menuVob(files[VIDEO_MANAGER], {{{}, highlight}});
    const fixture::TempDirectory work;
    std::filesystem::create_directory(work.file("DISC"));
    fixture::writeFolder(folder, work.file("DISC"));
    fixture::Run play = fixture::runToolWith({"--play", "DISC"}, {.directory = work.path()});
    play.out = unwrapped(play.out);
    EXPECT_EQ(play.status, 0);
    const std::string press = field == 1 ? "auto-action button 1 is activated: JumpTT 3\n"
                                         : "the viewer presses Enter on button 1: JumpTT 3\n";
    EXPECT_NE(play.out.find("video manager menu en, chain 1 (title menu), cell 1: " + press),
              std::string::npos)
        << play.out << play.err;
    const fixture::Run commands =
        fixture::runToolWith({"--commands", "--json", "DISC"}, {.directory = work.path()});
    EXPECT_EQ(commands.status, 0);
    const nlohmann::json listing = nlohmann::json::parse(commands.out);
    std::vector<bool> autoActions;
    for (const nlohmann::json& chain : listing["program_chains"]) {
      for (const nlohmann::json& vobu : chain["buttons"]) {
        for (const nlohmann::json& button : vobu["buttons"]) {
          autoActions.push_back(button["auto_action"].get<bool>());
        }
      }
    }
    EXPECT_EQ(autoActions, (std::vector<bool>{field == 1, false})) << commands.out;
  }
}

// ---------------------------------------------------------------- the film the path plays

constexpr Command NOP = {0, 0, 0, 0, 0, 0, 0, 0};

// A disc whose first play jumps to the video manager's title menu, one cell at sector 0
// with the buttons given, and its titles in title set 1.
struct MenuDisc {
  PlayDisc disc;
  fixture::HighlightSpec highlight;
};

MenuDisc titleMenuDisc(std::vector<fixture::ProgramChain> titles,
                       std::vector<Command> buttonCommands, std::uint8_t still = 0xFF,
                       fixture::CommandTable menuCommands = {}) {
  MenuDisc made;
  made.disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_TITLE_MENU}};
  made.disc.menus = {{0x82, fixture::menuCellAt(0, std::move(menuCommands), still)}};
  made.disc.titles = titlesOf(titles.size());
  made.disc.titleSets = {setOf(std::move(titles))};
  unsigned x = 0;
  for (const Command& command : buttonCommands) {
    made.highlight.buttons.push_back({.xStart = x, .xEnd = x + 10, .yEnd = 10, .command = command});
    x += 20;
  }
  return made;
}

// The disc as a folder and, with genisoimage, as an image: the sources a case runs on.
std::vector<std::string> layOut(const MenuDisc& made, const fixture::TempDirectory& work) {
  std::filesystem::create_directories(work.file("DISC/VIDEO_TS"));
  fixture::writeFolder(fixture::playDiscFolder(made.disc, {{0, {{{}, made.highlight}}}}),
                       work.file("DISC/VIDEO_TS"));
  std::vector<std::string> sources = {"DISC"};
  if (!fixture::genisoimagePath().empty()) {
    EXPECT_EQ(fixture::makeImage(work.file("DISC"), work.file("disc.iso"), "FILM"), "");
    sources.emplace_back("disc.iso");
  }
  return sources;
}

// The main title's lines of --titles, from "Main title:" to the end, each reason on one
// line: what the view wraps past 80 columns goes on under an indent of four.
std::string mainTitleLines(const std::string& out) {
  const std::size_t at = out.find("Main title:");
  std::string text = at == std::string::npos ? out : out.substr(at);
  for (std::size_t wrap = text.find("\n    "); wrap != std::string::npos;
       wrap = text.find("\n    ", wrap)) {
    text.replace(wrap, 5, " ");
  }
  return text;
}

struct FilmCase {
  const char* name;
  MenuDisc disc;
  std::string mainTitle;   // the lines under --titles, from "Main title:"
  nlohmann::json reasons;  // main_title's reasons
  bool title2Unreached;    // title 2 is flagged: no button, timeout or title end reaches it
};

// The film behind Play, whatever longer title exists elsewhere: the cases where length
// evidence alone chose wrong.
TEST(PlaybackFilm, ThePathPlaysTheFilm) {
  // A fake of 30 cells of 10 minutes over one sector each, and the film, whose post
  // command returns to the menu: the same button is pressed again, a loop, and the film
  // is kept.
  std::vector<std::uint32_t> tenMinutes(30, palTime(0, 10, 0));
  MenuDisc fake = titleMenuDisc({playChain({palTime(1, 40, 0)}, 1000, {.post = {JUMP_TITLE_MENU}}),
                                 playChain(tenMinutes, 100000, {}, 1)},
                                {jumpTitle(1)});
  // A 55-minute concert behind Play, a 2:10 documentary under Extras.
  MenuDisc concert =
      titleMenuDisc({playChain({palTime(0, 55, 0)}, 1000, {.post = {JUMP_TITLE_MENU}}),
                     playChain({palTime(2, 10, 0)}, 20000)},
                    {jumpTitle(1), jumpTitle(2)});
  // A timed menu: its cell held 20 s, then the post command plays the film; the
  // highlighted button (Extras) does nothing; a 140-minute title no button names.
  MenuDisc timed =
      titleMenuDisc({playChain({palTime(1, 40, 0)}, 1000), playChain({palTime(2, 20, 0)}, 20000)},
                    {NOP}, 20, {.post = {jumpTitle(1)}});
  // The film's five cells replayed with doubled claims, plus one cell of its own: 3:21:00
  // claimed over the film's sectors. The two overlap, but no path reaches the decoy, so
  // its claims do not make the choice ambiguous.
  fixture::ProgramChain film = playChain(std::vector<std::uint32_t>(5, palTime(0, 20, 0)), 1000,
                                         {.post = {JUMP_TITLE_MENU}});
  fixture::ProgramChain doubled = playChain(std::vector<std::uint32_t>(5, palTime(0, 40, 0)), 1000);
  doubled.cellPlayback = film.cellPlayback;
  for (fixture::CellPlayback& cell : doubled.cellPlayback) {
    cell.playbackTime = palTime(0, 40, 0);
  }
  const fixture::ProgramChain own = playChain({palTime(0, 1, 0)}, 50000);
  doubled.cellPlayback.push_back(own.cellPlayback[0]);
  doubled.cellPosition.push_back({.vob = 1, .cell = 6});
  doubled.programMap.push_back(6);
  MenuDisc decoy = titleMenuDisc({film, doubled}, {jumpTitle(1)});
  // The film counts its viewings in a register no command tests, then returns to the
  // menu: the next press is no new state, and the trace ends there.
  MenuDisc counting = titleMenuDisc(
      {playChain({palTime(1, 40, 0)}, 1000, {.pre = {ADD_ONE_TO_GPRM0}, .post = {JUMP_TITLE_MENU}}),
       playChain({palTime(0, 20, 0)}, 1000)},
      {jumpTitle(1), jumpTitle(2)});

  const std::string play =
      "Play leads to it: first play, JumpSS the video manager's title "
      "menu, button 1 pressed, JumpTT 1";
  const std::string waits =
      "Play leads to it when the viewer waits: first play, JumpSS the "
      "video manager's title menu, the still of 20 s runs out, JumpTT 1";
  const std::string agrees =
      "the length evidence agrees: title 1 is the longest by what its cells hold";
  const std::string unreached = "no path from first play reaches title 2";
  const auto reasons = [](std::vector<std::pair<std::string, std::string>> list) {
    nlohmann::json all = nlohmann::json::array();
    for (const auto& [code, text] : list) {
      all.push_back({{"code", code}, {"text", text}});
    }
    return all;
  };
  const FilmCase cases[] = {
      {"a fake of impossible bit rate", fake,
       "Main title: 1\n  " + play + "\n  " + agrees + "\n  " + unreached + "\n",
       reasons({{"play-path", play}, {"length-agrees", agrees}, {"unreached", unreached}}), true},
      {"a concert behind Play, a documentary under Extras", concert,
       "Main title: 1\n  " + play +
           "\n  title 2 is longer, 2:10:00, but the path from first play does not play it\n",
       reasons({{"play-path", play},
                {"longer-unplayed",
                 "title 2 is longer, 2:10:00, but the path from first play does not play it"}}),
       false},
      {"a timed menu", timed,
       "Main title: 1\n  " + waits + "\n  " + agrees +
           "\n  title 2 is longer, 2:20:00, but no path from first play reaches it\n",
       reasons({{"play-path", waits},
                {"length-agrees", agrees},
                {"longer-unplayed",
                 "title 2 is longer, 2:20:00, but no path from first play reaches it"}}),
       true},
      {"the film's cells with doubled claims", decoy,
       "Main title: 1\n  " + play + "\n  " + agrees + "\n  " + unreached + "\n",
       reasons({{"play-path", play}, {"length-agrees", agrees}, {"unreached", unreached}}), true},
      {"a film that counts its viewings", counting,
       "Main title: 1\n  " + play + "\n  " + agrees + "\n",
       reasons({{"play-path", play}, {"length-agrees", agrees}}), false},
  };
  const nlohmann::json titlesSchema = schema("titles.schema.json");
  for (const FilmCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fixture::TempDirectory work;
    for (const std::string& source : layOut(c.disc, work)) {
      SCOPED_TRACE(source);
      const fixture::Run text =
          fixture::runToolWith({"--titles", source}, {.directory = work.path()});
      EXPECT_EQ(text.status, 0) << text.err;
      EXPECT_EQ(mainTitleLines(text.out), c.mainTitle) << text.out;
      const fixture::Run json =
          fixture::runToolWith({"--titles", "--json", source}, {.directory = work.path()});
      const nlohmann::json document = nlohmann::json::parse(json.out);
      EXPECT_EQ(schema_check::faults(document, titlesSchema), std::vector<std::string>{});
      nlohmann::json main = document["main_title"];
      EXPECT_EQ(main["title"], 1);
      EXPECT_EQ(main["evidence"], "play-path");
      EXPECT_EQ(main["reasons"], c.reasons);
      const nlohmann::json& flags = document["titles"][1]["flags"];
      EXPECT_EQ(std::find(flags.begin(), flags.end(), "no path reaches it") != flags.end(),
                c.title2Unreached)
          << flags;
      // The play path holds the deciding steps, the film's first cells last.
      ASSERT_FALSE(main["play_path"].empty());
      EXPECT_EQ(main["play_path"].back()["effect"], "the film");
    }
  }
}

// A film that counts its viewings in a register no command tests, then returns to the
// menu: the press that follows is the one made before, and the trace stops there, a loop,
// rather than playing the film again until the step limit.
TEST(PlaybackFilm, AViewingCounterDoesNotReplayTheFilm) {
  const MenuDisc counting = titleMenuDisc(
      {playChain({palTime(1, 40, 0)}, 1000, {.pre = {ADD_ONE_TO_GPRM0}, .post = {JUMP_TITLE_MENU}}),
       playChain({palTime(0, 20, 0)}, 1000)},
      {jumpTitle(1), jumpTitle(2)});
  const fixture::TempDirectory work;
  for (const std::string& source : layOut(counting, work)) {
    SCOPED_TRACE(source);
    const fixture::Run run = fixture::runToolWith({"--play", source}, {.directory = work.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string text = unwrapped(run.out);
    EXPECT_TRUE(text.ends_with(
        "stop: a state seen before: the same chain, place in it and registers, but for "
        "registers no command tests; the film: title 1, 1:40:00.000, the longest plausible "
        "title the path played in full\n"))
        << text;
    // Insertion, the menu, the film and its counter, the menu again: a dozen steps.
    EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 20) << text;
  }
}

// The timed menu as each viewer plays it: pressing Enter on Extras stays in the menu, a
// loop; waiting lets the still run out and the post command plays the film.
TEST(PlaybackFilm, EachViewerAsThePolicyLineSays) {
  const MenuDisc timed =
      titleMenuDisc({playChain({palTime(1, 40, 0)}, 1000), playChain({palTime(2, 20, 0)}, 20000)},
                    {NOP}, 20, {.post = {jumpTitle(1)}});
  const fixture::TempDirectory work;
  const std::vector<std::string> sources = layOut(timed, work);
  const std::string menu = "video manager menu en, chain 1 (title menu), cell 1: ";
  const fixture::Run enter =
      fixture::runToolWith({"--play", sources.front()}, {.directory = work.path()});
  EXPECT_EQ(unwrapped(enter.out),
            "play DISC: region 1 (the first the disc allows), language en; at a menu the "
            "forced-select button, else the highlighted one; an auto-action or forced-activate "
            "button acts as the disc says, else the viewer presses Enter; post commands that "
            "jump nowhere go on to the chain's next link, else playback ends\n"
            "     1  first play, pre 1: JumpSS the video manager's title menu\n"
            "     2  " +
                menu +
                "menu cell 1: 1 button, button 1 selected -> SPRM8 = button 1\n"
                "     3  " +
                menu +
                "the viewer presses Enter on button 1: Nop\n"
                "stop: a state seen before: the same chain, place in it and registers\n");
  const fixture::Run wait = fixture::runToolWith({"--play", "--viewer", "wait", sources.front()},
                                                 {.directory = work.path()});
  EXPECT_EQ(
      unwrapped(wait.out),
      "play DISC: region 1 (the first the disc allows), language en; at a menu the "
      "forced-select button, else the highlighted one; an auto-action or forced-activate "
      "button acts as the disc says, else the viewer waits: the still runs out and the "
      "menu cell goes on; post commands that jump nowhere go on to the chain's next "
      "link, else playback ends\n"
      "     1  first play, pre 1: JumpSS the video manager's title menu\n"
      "     2  " +
          menu +
          "menu cell 1: 1 button, button 1 selected -> SPRM8 = button 1\n"
          "     3  " +
          menu +
          "the viewer waits: the still of 20 s runs out\n"
          "     4  video manager menu en, chain 1 (title menu), post 1: JumpTT 1\n"
          "     5  title 1, chapter 1 (title set 1, chain 1), cell 1: plays cell 1, "
          "1:40:00.000 -> the film\n"
          "     6  title 1, chapter 1 (title set 1, chain 1): the post commands end without a "
          "jump -> no next chain\n"
          "stop: playback ends: the post commands go nowhere and there is no next chain; the "
          "film: title 1, 1:40:00.000, the longest plausible title the path played in full\n");
  const fixture::Run refused =
      fixture::runToolWith({"--play", "--viewer", "later", "DISC"}, {.directory = work.path()});
  EXPECT_EQ(refused.status, 255);
  EXPECT_EQ(refused.err,
            "ifo-report: option '--viewer' needs enter or wait, not 'later'\n"
            "Try 'ifo-report --help' for more information.\n");
}

// --titles on a register loop that runs to the step limit formats none of its steps and
// keeps only those that decide: bounded in time and in its document.
TEST(PlaybackFilm, TheTitlesViewKeepsOnlyTheDecidingSteps) {
  const Disc built = fixture::playDisc(testedCounterLoop(palTime(1, 40, 0)));
  DiscOverview overview = overviewOf(built);
  const PlayTrace all = ifoPlay(built, overview, {}, noMenuButtons);
  ASSERT_EQ(all.stop, PlayStop::STEP_LIMIT) << all.stopText;
  EXPECT_EQ(all.steps.size(), PLAY_STEP_LIMIT);
  const PlayTrace deciding =
      ifoPlay(built, overview, {.steps = PlaySteps::DECIDING}, noMenuButtons);
  EXPECT_EQ(deciding.stop, PlayStop::STEP_LIMIT);
  EXPECT_EQ(deciding.steps.size(), 0U);
  ifoChooseByPlay(overview.mainTitle, overview.titles, deciding);
  EXPECT_EQ(overview.mainTitle.reasons.front(),
            (MainTitleReason{"no-play-path",
                             "no play path was found: 100000 steps: the trace "
                             "ends there"}));
  EXPECT_TRUE(overview.mainTitle.playPath.empty());
}

}  // namespace

// ---------------------------------------------------------------- one verdict

namespace {

// The first-play chain's pre commands as the command listing reads them.
class FirstPlaySink final : public ListingSink {
 public:
  std::vector<ListedCommand> commands;
  void chain(const ListedChain& chain) override {
    firstPlay_ = chain.domain == ChainDomain::FIRST_PLAY;
  }
  void command(const ListedCommand& command) override {
    if (firstPlay_ && command.list == CommandList::PRE) {
      commands.push_back(command);
    }
  }
  void highlight(const ListedHighlight&) override {}
  void menuProblems(const std::vector<std::string>&) override {}
  void chainEnd() override {}
  void note(std::string_view) override {}

 private:
  bool firstPlay_ = false;
};

std::string hexOf(const Command& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    text += text.empty() ? "" : " ";
    text += DIGITS[byte >> 4U];
    text += DIGITS[byte & 0x0FU];
  }
  return text;
}

// A transfer that stays in the first-play chain, whose next, previous and go-up links
// all name it: the trace goes on after it (to a loop, or to the end of the post
// commands), whatever the command's other operands hold.
bool staysInFirstPlay(const std::optional<NavTransfer>& transfer) {
  if (!transfer) {
    return true;
  }
  switch (transfer->kind) {
    case NavTransferKind::BREAK:
    case NavTransferKind::LINK_PGCN:
      return true;
    case NavTransferKind::GOTO:
      return transfer->number == 1;
    case NavTransferKind::LINK:
      // LinkNoLink, LinkTopPGC, LinkNextPGC, LinkPrevPGC, LinkGoUpPGC, LinkTailPGC
      return transfer->number == 0 || (transfer->number >= 9 && transfer->number <= 13);
    default:
      return false;
  }
}

struct Verdicts {
  bool listed = false;  // the listing prints the command as decoded
  std::string listedText;
  bool ran = false;        // the trace ran it
  std::string tracedText;  // the trace's first step
  PlayStop stop = PlayStop::ENDED;
  std::string stopText;
  std::optional<NavTransfer> transfer;
};

Verdicts verdictsOf(const Command& command) {
  PlayDisc built;
  built.firstPlay.commands = fixture::CommandTable{.pre = {command}};
  built.firstPlay.nextPgc = 1;
  built.firstPlay.previousPgc = 1;
  built.firstPlay.goUpPgc = 1;
  const Disc disc = fixture::playDisc(built);
  Verdicts verdicts;
  FirstPlaySink sink;
  fixture::capture([&](Output& out) { ifoWalkCommands(out, disc, sink); });
  if (sink.commands.size() == 1) {
    verdicts.listed = sink.commands[0].decoded.fullyDecoded;
    verdicts.listedText = sink.commands[0].decoded.text;
    verdicts.transfer = sink.commands[0].decoded.operation.transfer;
  }
  const DiscOverview overview = overviewOf(disc);
  const PlayTrace trace = ifoPlay(disc, overview, {.stepLimit = 20}, noMenuButtons);
  verdicts.stop = trace.stop;
  verdicts.stopText = trace.stopText;
  verdicts.ran = !(trace.stop == PlayStop::NOT_DECODED && trace.steps.size() == 1);
  if (!trace.steps.empty()) {
    verdicts.tracedText = trace.steps[0].command;
  }
  return verdicts;
}

}  // namespace

// The command listing and the trace give one verdict on every command: a few thousand
// random commands of each type 0 to 6, their register operand bytes mostly registers (so
// that most decode), each the first-play chain's one pre command. A command the listing
// decodes is the text the trace's first step shows, and the trace runs it; one whose
// transfer stays in the first-play chain never stops the trace there, whatever the
// operands the command does not use hold.
TEST(PlaybackCommands, ListingAndTraceGiveOneVerdict) {
  const struct {
    Command bytes;
    bool decoded;
    const char* text;
  } rows[] = {
      // Type 6 without a setting: the condition guards nothing and b2 is no operand.
      {{0xc0, 0x90, 0x10, 0x81, 0x08, 0x0c, 0x81, 0x0c}, true, "LinkGoUpPGC, button 32"},
      // Type 6 with an immediate source and b1 bit 7 set: the condition is not decoded.
      {{0xd6, 0x80, 0x92, 0x86, 0x91, 0x87, 0xcd, 0x07},
       false,
       "GPRM0 /= 37510; LinkPrevPG, button 51; its condition not decoded"},
  };
  for (const auto& row : rows) {
    const Verdicts verdicts = verdictsOf(row.bytes);
    EXPECT_EQ(verdicts.listed, row.decoded) << row.text;
    EXPECT_EQ(verdicts.ran, row.decoded) << row.text << ": " << verdicts.stopText;
    EXPECT_EQ(verdicts.listedText, row.text);
    EXPECT_EQ(verdicts.tracedText, row.text);
    if (row.decoded) {
      EXPECT_NE(verdicts.stop, PlayStop::NOWHERE) << row.text << ": " << verdicts.stopText;
    }
  }
  std::mt19937 random(35);
  const auto operandByte = [&]() -> std::uint8_t {
    switch (random() % 3) {
      case 0:
        return static_cast<std::uint8_t>(random() % 16);  // GPRM0-15
      case 1:
        return static_cast<std::uint8_t>(0x80 + random() % 24);  // SPRM0-23
      default:
        return static_cast<std::uint8_t>(random());
    }
  };
  constexpr int PER_TYPE = 500;
  std::array<int, 7> decoded{};
  for (unsigned type = 0; type <= 6; ++type) {
    for (int i = 0; i < PER_TYPE; ++i) {
      Command bytes{};
      // Half of them with an operation code below 8, where most names are.
      bytes[0] = static_cast<std::uint8_t>(type << 5U | (random() & 0x10U) |
                                           (random() % 2 == 0 ? random() % 8 : random() & 0x0FU));
      // b1 of types 2 and 3 carries a condition or a link, seldom both.
      switch (random() % 3) {
        case 0:
          bytes[1] = static_cast<std::uint8_t>(random() & 0xF0U);
          break;
        case 1:
          bytes[1] = static_cast<std::uint8_t>(random() & 0x0FU);
          break;
        default:
          bytes[1] = static_cast<std::uint8_t>(random());
          break;
      }
      for (std::size_t k = 2; k < bytes.size(); ++k) {
        bytes[k] = operandByte();
      }
      if (random() % 4 == 0) {
        bytes[6] = 0;  // spare bytes of the settings without a condition
        bytes[7] = 0;
      }
      const Verdicts verdicts = verdictsOf(bytes);
      const std::string name = hexOf(bytes) + " " + verdicts.listedText;
      ASSERT_EQ(verdicts.listed, verdicts.ran) << name << ": " << verdicts.stopText;
      if (!verdicts.listed) {
        continue;
      }
      ++decoded[type];
      EXPECT_EQ(verdicts.tracedText, verdicts.listedText) << name;
      if (staysInFirstPlay(verdicts.transfer)) {
        EXPECT_NE(verdicts.stop, PlayStop::NOWHERE) << name << ": " << verdicts.stopText;
      }
    }
  }
  for (unsigned type = 0; type <= 6; ++type) {
    EXPECT_GT(decoded[type], PER_TYPE / 20) << "type " << type << ": too few decode to compare";
  }
}
