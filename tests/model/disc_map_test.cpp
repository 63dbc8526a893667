// The disc's map on discs built chain by chain with their menu VOBs, as folders and as
// images: a root menu of Scenes / Play / Setup, 99 titles of which three buttons reach
// three, a timed menu, a loop between two menus beside a button that leaves it, a title
// reached only through CallSS and resume, two menu languages leading to different
// titles, a missing menu VOB, and a hostile loop against the bound. Each case states the
// map's text, its JSON (valid against docs/map.schema.json) and that dot draws it; and
// what --titles makes of the titles no path reaches.
#include "model/disc_map.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixture/menu_vobs.hpp"
#include "fixture/play_discs.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/title_discs.hpp"
#include "fixture/udf_images.hpp"
#include "model/overview.hpp"
#include "print/map_json.hpp"
#include "print/map_print.hpp"
#include "schema_check.hpp"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int ADDRESS_SANITIZER_SLOWDOWN = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int ADDRESS_SANITIZER_SLOWDOWN = 10;
#else
constexpr int ADDRESS_SANITIZER_SLOWDOWN = 1;
#endif
#else
constexpr int ADDRESS_SANITIZER_SLOWDOWN = 1;
#endif

using fixture::Command;
using fixture::menuCellAt;
using fixture::MenuChain;
using fixture::palTime;
using fixture::playChain;
using fixture::PlayDisc;

constexpr Command jumpTitle(std::uint8_t title) {
  return {0x30, 0x02, 0, 0, 0, title, 0, 0};
}
constexpr Command linkChain(std::uint8_t chain) {
  return {0x20, 0x04, 0, 0, 0, 0, 0, chain};
}
constexpr Command JUMP_TITLE_MENU = {0x30, 0x06, 0, 0, 0, 0x42, 0, 0};
constexpr Command CALL_ROOT_MENU_RESUME_1 = {0x30, 0x08, 0, 0, 0x01, 0x83, 0, 0};
constexpr Command RESUME = {0x20, 0x01, 0, 0, 0, 0, 0, 0x10};
constexpr Command ADD_ONE_TO_GPRM0 = {0x73, 0x00, 0, 0, 0, 0x01, 0, 0};

// Title set 1, title k playing chain k.
fixture::PlayTitleSet setOf(std::vector<fixture::ProgramChain> chains) {
  fixture::PlayTitleSet set;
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

fixture::HighlightSpec buttonsOf(const std::vector<Command>& commands, unsigned forcedSelect = 0) {
  fixture::HighlightSpec highlight;
  highlight.forcedSelect = forcedSelect;
  unsigned x = 0;
  for (const Command& command : commands) {
    highlight.buttons.push_back({.xStart = x, .xEnd = x + 10, .yEnd = 10, .command = command});
    x += 20;
  }
  return highlight;
}

// A disc with its menu VOBs: the highlights by file (0 the video manager) and menu cell.
struct MapDisc {
  const char* name;
  PlayDisc disc;
  std::map<unsigned, std::map<fixture::MenuCellKey, fixture::HighlightSpec>> menus;
  std::string text;  // --map, exactly
  std::vector<bool> reachable;
  bool titlesFlagged = true;  // --titles flags the titles no path reaches
};

const std::string VMG_MENU = "video manager menu en, chain ";

// Scenes / Play / Setup, Play the forced-select button; Scenes plays the film too, Setup
// returns. Title 2, half an hour, no button names.
MapDisc rootMenu() {
  MapDisc made{.name = "Scenes, Play, Setup", .disc = {}, .menus = {}, .text = {}, .reachable = {}};
  made.disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_TITLE_MENU}};
  made.disc.menus = {{0x82, menuCellAt(0)}, {0, menuCellAt(10)}, {0, menuCellAt(20)}};
  made.disc.titleSets = {setOf({playChain({palTime(1, 40, 0)}, 1000, {.post = {JUMP_TITLE_MENU}}),
                                playChain({palTime(0, 30, 0)}, 30000)})};
  made.disc.titles = titlesOf(2);
  made.menus[0] = {
      {{1, 1, 1}, buttonsOf({linkChain(2), jumpTitle(1), linkChain(3)}, 2)},
      {{1, 2, 1}, buttonsOf({jumpTitle(1), linkChain(1)})},
      {{1, 3, 1}, buttonsOf({linkChain(1)})},
  };
  made.text =
      "map DISC: region 1 (the first the disc allows), menu languages en\n"
      "title 1, 1:40:00: 2 buttons lead to it\n"
      "  first play, JumpSS the video manager's title menu, button 2 pressed, JumpTT 1\n"
      "title 2, 0:30:00: no path reaches it\n" +
      VMG_MENU + "1 (title menu), cell 1: 3 buttons\n" + "  button 1: " + VMG_MENU +
      "2, cell 1\n"
      "  button 2: title 1\n"
      "  button 3: " +
      VMG_MENU + "3, cell 1\n" + VMG_MENU + "2, cell 1: 2 buttons\n" +
      "  button 1: title 1\n"
      "  button 2: " +
      VMG_MENU + "1 (title menu), cell 1\n" + VMG_MENU + "3, cell 1: 1 button\n" +
      "  button 1: " + VMG_MENU + "1 (title menu), cell 1\n" +
      "no path reaches title 2: 1 title, 0:30:00 in all\n";
  made.reachable = {true, false};
  return made;
}

// 99 titles of near-equal length, of which the menu's three buttons reach three.
MapDisc ninetyNineTitles() {
  MapDisc made{.name = "99 titles", .disc = {}, .menus = {}, .text = {}, .reachable = {}};
  made.disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_TITLE_MENU}};
  made.disc.menus = {{0x82, menuCellAt(0)}};
  std::vector<fixture::ProgramChain> chains;
  for (std::uint32_t k = 0; k < 99; ++k) {
    chains.push_back(playChain({palTime(0, 43, 5)}, 1000 + 10000 * k, {.post = {JUMP_TITLE_MENU}}));
  }
  made.disc.titleSets = {setOf(chains)};
  made.disc.titles = titlesOf(99);
  made.menus[0] = {{{1, 1, 1}, buttonsOf({jumpTitle(1), jumpTitle(2), jumpTitle(3)})}};
  made.text = "map DISC: region 1 (the first the disc allows), menu languages en\n";
  for (unsigned k = 1; k <= 3; ++k) {
    made.text += "title " + std::to_string(k) +
                 ", 0:43:05: 1 button leads to it\n"
                 "  first play, JumpSS the video manager's title menu, button " +
                 std::to_string(k) + " pressed, JumpTT " + std::to_string(k) + "\n";
  }
  for (unsigned k = 4; k <= 99; ++k) {
    made.text += "title " + std::to_string(k) + ", 0:43:05: no path reaches it\n";
  }
  made.text += VMG_MENU + "1 (title menu), cell 1: 3 buttons\n" +
               "  button 1: title 1\n"
               "  button 2: title 2\n"
               "  button 3: title 3\n"
               // 96 titles of 43:05 each: 68:56:00.
               "no path reaches titles 4 to 99: 96 titles, 68:56:00 in all\n";
  made.reachable.assign(99, false);
  made.reachable[0] = made.reachable[1] = made.reachable[2] = true;
  return made;
}

// A timed menu: its cell held 20 s, then the post command plays the film; its one button
// does nothing. Title 2 no button or timeout reaches.
MapDisc timedMenu() {
  MapDisc made{.name = "a timed menu", .disc = {}, .menus = {}, .text = {}, .reachable = {}};
  made.disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_TITLE_MENU}};
  made.disc.menus = {{0x82, menuCellAt(0, {.post = {jumpTitle(1)}}, 20)}};
  made.disc.titleSets = {
      setOf({playChain({palTime(1, 40, 0)}, 1000), playChain({palTime(2, 20, 0)}, 30000)})};
  made.disc.titles = titlesOf(2);
  made.menus[0] = {{{1, 1, 1}, buttonsOf({Command{}})}};
  made.text =
      "map DISC: region 1 (the first the disc allows), menu languages en\n"
      "title 1, 1:40:00: no button leads to it\n"
      "  first play, JumpSS the video manager's title menu, the still of 20 s runs out,\n"
      "  JumpTT 1\n"
      "title 2, 2:20:00: no path reaches it\n" +
      VMG_MENU + "1 (title menu), cell 1: 1 button\n" + "  button 1: itself\n" +
      "  timeout: title 1\n"
      "no path reaches title 2: 1 title, 2:20:00 in all\n";
  made.reachable = {true, false};
  return made;
}

// Two menus whose first buttons lead to each other, the second's second button to the
// film.
MapDisc menusInALoop() {
  MapDisc made{.name = "a loop of two menus", .disc = {}, .menus = {}, .text = {}, .reachable = {}};
  made.disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_TITLE_MENU}};
  made.disc.menus = {{0x82, menuCellAt(0)}, {0, menuCellAt(10)}};
  made.disc.titleSets = {setOf({playChain({palTime(1, 40, 0)}, 1000)})};
  made.disc.titles = titlesOf(1);
  made.menus[0] = {{{1, 1, 1}, buttonsOf({linkChain(2)})},
                   {{1, 2, 1}, buttonsOf({linkChain(1), jumpTitle(1)})}};
  made.text =
      "map DISC: region 1 (the first the disc allows), menu languages en\n"
      "title 1, 1:40:00: 1 button leads to it\n"
      "  first play, JumpSS the video manager's title menu, button 1 pressed,\n"
      "  button 2 pressed, JumpTT 1\n" +
      VMG_MENU + "1 (title menu), cell 1: 1 button\n" + "  button 1: " + VMG_MENU + "2, cell 1\n" +
      VMG_MENU + "2, cell 1: 2 buttons\n" + "  button 1: " + VMG_MENU + "1 (title menu), cell 1\n" +
      "  button 2: title 1\n" + "every title is reached by some path\n";
  made.reachable = {true};
  return made;
}

// Title 1's cells play only as a resume: its pre commands call the title set's root
// menu, whose button (and whose post command, as its cell ends) resumes title 1 at its
// first cell. Title 2 nothing reaches.
MapDisc callAndResume() {
  MapDisc made{.name = "CallSS and resume", .disc = {}, .menus = {}, .text = {}, .reachable = {}};
  made.disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(1)}};
  fixture::PlayTitleSet set =
      setOf({playChain({palTime(0, 0, 30)}, 1000, {.pre = {CALL_ROOT_MENU_RESUME_1}}),
             playChain({palTime(1, 40, 0)}, 3000)});
  set.menus = {{0x83, menuCellAt(0, {.post = {RESUME}}, 0)}};
  made.disc.titleSets = {set};
  made.disc.titles = titlesOf(2);
  made.menus[1] = {{{1, 1, 1}, buttonsOf({RESUME})}};
  made.text =
      "map DISC: region 1 (the first the disc allows), menu languages en\n"
      "title 1, 0:00:30: 1 button leads to it\n"
      "  first play, JumpTT 1, CallSS the title set's root menu, resume at cell 1,\n"
      "  button 1 pressed\n"
      "title 2, 1:40:00: no path reaches it\n"
      "title set 1 menu en, chain 1 (root menu), cell 1: 1 button\n"
      "  button 1: title 1\n"
      "  timeout: title 1\n"
      "no path reaches title 2: 1 title, 1:40:00 in all\n";
  made.reachable = {true, false};
  return made;
}

// The video manager's menus in English and in French: each title menu's one button
// plays a title of its own.
MapDisc twoLanguages() {
  MapDisc made{.name = "two menu languages", .disc = {}, .menus = {}, .text = {}, .reachable = {}};
  made.disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_TITLE_MENU}};
  made.disc.menus = {{0x82, menuCellAt(0)}};
  made.disc.frenchMenus = {{0x82, menuCellAt(10)}};
  made.disc.titleSets = {
      setOf({playChain({palTime(1, 40, 0)}, 1000), playChain({palTime(1, 35, 0)}, 30000),
             playChain({palTime(0, 10, 0)}, 60000)})};
  made.disc.titles = titlesOf(3);
  made.menus[0] = {{{1, 1, 1}, buttonsOf({jumpTitle(1)})}, {{2, 1, 1}, buttonsOf({jumpTitle(2)})}};
  made.text =
      "map DISC: region 1 (the first the disc allows), menu languages en, fr\n"
      "title 1, 1:40:00: 1 button leads to it\n"
      "  first play, JumpSS the video manager's title menu, button 1 pressed, JumpTT 1\n"
      "title 2, 1:35:00: 1 button leads to it\n"
      "  menu language fr, first play, JumpSS the video manager's title menu,\n"
      "  button 1 pressed, JumpTT 2\n"
      "title 3, 0:10:00: no path reaches it\n" +
      VMG_MENU + "1 (title menu), cell 1: 1 button\n" + "  button 1: title 1\n" +
      "video manager menu fr, chain 1 (title menu), cell 1: 1 button\n"
      "  button 1: title 2\n"
      "no path reaches title 3: 1 title, 0:10:00 in all\n";
  made.reachable = {true, true, false};
  return made;
}

// The title menu's VOB is missing: its buttons are unknown; first play's commands alone
// play title 1 first.
MapDisc missingVob() {
  MapDisc made{.name = "a missing menu VOB", .disc = {}, .menus = {}, .text = {}, .reachable = {}};
  made.disc.firstPlay.commands = fixture::CommandTable{.pre = {jumpTitle(1)}};
  made.disc.menus = {{0x82, menuCellAt(0)}};
  made.disc.titleSets = {
      setOf({playChain({palTime(0, 0, 20)}, 1000, {.post = {JUMP_TITLE_MENU}}),
             playChain({palTime(1, 40, 0)}, 3000), playChain({palTime(1, 30, 0)}, 30000)})};
  made.disc.titles = titlesOf(3);
  made.text =
      "map DISC: region 1 (the first the disc allows), menu languages en\n"
      "title 1, 0:00:20: no button leads to it\n"
      "  first play, JumpTT 1\n"
      "title 2, 1:40:00: the commands alone do not reach it\n"
      "title 3, 1:30:00: the commands alone do not reach it\n" +
      VMG_MENU + "1 (title menu), cell 1: buttons unknown,\n" +
      "  VIDEO_TS.VOB is not on the disc\n"
      "the buttons of 1 menu are unknown: the commands alone reach title 1,\n"
      "  and not titles 2 and 3: 2 titles, 3:10:00 in all\n";
  made.reachable = {true, false, false};
  made.titlesFlagged = false;
  return made;
}

std::vector<std::string> layOut(const MapDisc& made, const fixture::TempDirectory& work) {
  std::filesystem::create_directories(work.file("DISC/VIDEO_TS"));
  fixture::writeFolder(fixture::playDiscFolder(made.disc, made.menus), work.file("DISC/VIDEO_TS"));
  std::vector<std::string> sources = {"DISC"};
  if (!fixture::genisoimagePath().empty()) {
    EXPECT_EQ(fixture::makeImage(work.file("DISC"), work.file("disc.iso"), "MAP"), "");
    sources.emplace_back("disc.iso");
  }
  return sources;
}

nlohmann::json schema(const char* name) {
  return nlohmann::json::parse(
      fixture::readFile(std::string(IFO_SOURCE_DIR) + "/docs/" + name).value());
}

bool haveDot() {
  return std::system("dot -V > /dev/null 2>&1") == 0;
}

TEST(DiscMap, EveryPathFromFirstPlay) {
  const nlohmann::json mapSchema = schema("map.schema.json");
  const nlohmann::json titlesSchema = schema("titles.schema.json");
  for (const MapDisc& c : {rootMenu(), ninetyNineTitles(), timedMenu(), menusInALoop(),
                           callAndResume(), twoLanguages(), missingVob()}) {
    SCOPED_TRACE(c.name);
    const fixture::TempDirectory work;
    for (const std::string& source : layOut(c, work)) {
      SCOPED_TRACE(source);
      const fixture::Run text = fixture::runToolWith({"--map", source}, {.directory = work.path()});
      EXPECT_EQ(text.status, 0) << text.err;
      std::string expected = c.text;
      if (source != "DISC") {
        expected.replace(expected.find("map DISC"), 8, "map " + source);
      }
      EXPECT_EQ(text.out, expected);
      std::size_t widest = 0;
      for (std::size_t at = 0; at < text.out.size();) {
        const std::size_t end = text.out.find('\n', at);
        widest = std::max(widest, end - at);
        at = end + 1;
      }
      EXPECT_LE(widest, 80U) << text.out;

      const fixture::Run json =
          fixture::runToolWith({"--map", "--json", source}, {.directory = work.path()});
      const nlohmann::json document = nlohmann::json::parse(json.out);
      EXPECT_EQ(schema_check::faults(document, mapSchema), std::vector<std::string>{});
      EXPECT_EQ(document["schema"], "ifo-report/map/1");
      EXPECT_FALSE(document["cut"].get<bool>());
      ASSERT_EQ(document["titles"].size(), c.reachable.size());
      for (std::size_t row = 0; row < c.reachable.size(); ++row) {
        EXPECT_EQ(document["titles"][row]["reachable"], c.reachable[row]) << row;
        EXPECT_EQ(document["titles"][row]["path"].empty(), !c.reachable[row]) << row;
      }

      const fixture::Run dot =
          fixture::runToolWith({"--map", "--format", "dot", source}, {.directory = work.path()});
      EXPECT_TRUE(dot.out.starts_with("digraph ")) << dot.out;
      if (haveDot()) {
        const fixture::TempFile graph(std::vector<std::uint8_t>(dot.out.begin(), dot.out.end()));
        EXPECT_EQ(std::system(("dot -Tsvg " + graph.path() + " > /dev/null").c_str()), 0)
            << dot.out;
      }

      // --titles flags the titles no path reaches, when every menu's buttons are known,
      // and never takes one of them while a reachable title has a length.
      const fixture::Run titles =
          fixture::runToolWith({"--titles", "--json", source}, {.directory = work.path()});
      const nlohmann::json overview = nlohmann::json::parse(titles.out);
      EXPECT_EQ(schema_check::faults(overview, titlesSchema), std::vector<std::string>{});
      for (std::size_t row = 0; row < c.reachable.size(); ++row) {
        const nlohmann::json& flags = overview["titles"][row]["flags"];
        const bool flagged =
            std::find(flags.begin(), flags.end(), "no path reaches it") != flags.end();
        EXPECT_EQ(flagged, c.titlesFlagged && !c.reachable[row]) << row;
      }
      if (c.titlesFlagged) {
        const nlohmann::json& main = overview["main_title"]["title"];
        ASSERT_TRUE(main.is_number()) << overview["main_title"];
        EXPECT_TRUE(c.reachable[main.get<std::size_t>() - 1]) << overview["main_title"];
      }
    }
  }
}

// The disc of docs/map.md and README: a title menu whose Play button (forced-select) plays
// the film, a Scenes menu, a Setup menu held 30 s before its post command plays a
// trailer, and two titles nothing reaches. The page shows what --map prints of it, and
// the picture dot drew of its graph.
MapDisc documentedDisc() {
  MapDisc made{.name = "docs/map.md", .disc = {}, .menus = {}, .text = {}, .reachable = {}};
  made.disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_TITLE_MENU}};
  made.disc.menus = {{0x82, menuCellAt(0)},
                     {0, menuCellAt(10)},
                     {0, menuCellAt(20, {.post = {jumpTitle(3)}}, 30)}};
  made.disc.titleSets = {
      setOf({playChain({palTime(1, 40, 0)}, 1000, {.post = {JUMP_TITLE_MENU}}),
             playChain({palTime(0, 20, 0)}, 30000, {.post = {JUMP_TITLE_MENU}}),
             playChain({palTime(0, 2, 0)}, 40000, {.post = {JUMP_TITLE_MENU}}),
             playChain({palTime(2, 10, 0)}, 50000), playChain({palTime(5, 0, 0)}, 80000, {}, 1)})};
  made.disc.titles = titlesOf(5);
  made.menus[0] = {{{1, 1, 1}, buttonsOf({linkChain(2), jumpTitle(1), linkChain(3)}, 2)},
                   {{1, 2, 1}, buttonsOf({jumpTitle(1), jumpTitle(2), linkChain(1)})},
                   {{1, 3, 1}, buttonsOf({linkChain(1)})}};
  return made;
}

TEST(DiscMap, ThePagesShowTheDocumentedDisc) {
  const fixture::TempDirectory work;
  layOut(documentedDisc(), work);
  const fixture::Run text = fixture::runToolWith({"--map", "DISC"}, {.directory = work.path()});
  EXPECT_EQ(text.status, 0);
  for (const char* page : {"docs/map.md", "README.md"}) {
    SCOPED_TRACE(page);
    const std::string doc =
        fixture::readFile(std::string(IFO_SOURCE_DIR) + "/" + page).value_or("");
    const std::string head = "$ ifo-report --map DISC\n";
    const std::size_t at = doc.find(head);
    ASSERT_NE(at, std::string::npos);
    const std::size_t from = at + head.size();
    EXPECT_EQ(doc.substr(from, doc.find("```", from) - from), text.out);
  }
  const fixture::Run dot =
      fixture::runToolWith({"--map", "--format", "dot", "DISC"}, {.directory = work.path()});
  if (haveDot()) {
    const fixture::TempFile graph(std::vector<std::uint8_t>(dot.out.begin(), dot.out.end()));
    EXPECT_EQ(std::system(("dot -Tsvg " + graph.path() + " > /dev/null").c_str()), 0);
  }
}

// The root menu's map as JSON: each title's reach, path and buttons, each menu's
// buttons and targets, and the edges, as the text says them.
TEST(DiscMap, TheDocumentSaysWhatTheTextSays) {
  const MapDisc made = rootMenu();
  const fixture::TempDirectory work;
  layOut(made, work);
  const nlohmann::json document = nlohmann::json::parse(
      fixture::runToolWith({"--map", "--json", "DISC"}, {.directory = work.path()}).out);
  EXPECT_EQ(document["titles"][0]["path"],
            (nlohmann::json{"first play", "JumpSS the video manager's title menu",
                            "button 2 pressed", "JumpTT 1"}));
  EXPECT_EQ(document["titles"][0]["buttons_leading_here"], 2);
  EXPECT_EQ(document["titles"][1]["reachable"], false);
  EXPECT_EQ(document["titles"][1]["buttons_leading_here"], 0);
  ASSERT_EQ(document["menus"].size(), 3U);
  const auto target = [&](std::size_t menu, std::size_t button) {
    return document["menus"][menu]["buttons"][button]["target"]["node"];
  };
  EXPECT_EQ(target(0, 0), "m2");
  EXPECT_EQ(target(0, 1), "t1");
  EXPECT_EQ(target(0, 2), "m3");
  EXPECT_EQ(target(1, 0), "t1");
  EXPECT_EQ(target(1, 1), "m1");
  EXPECT_EQ(target(2, 0), "m1");
  EXPECT_EQ(document["menus"][0]["where"]["menu_type"], 2);
  const auto edge = [](const char* from, const char* to, const char* by, nlohmann::json button) {
    return nlohmann::json{{"from", from}, {"to", to}, {"by", by}, {"button", button}};
  };
  EXPECT_EQ(
      document["edges"],
      (nlohmann::json{edge("first-play", "m1", "command", nullptr), edge("m1", "m2", "button", 1),
                      edge("m1", "t1", "button", 2), edge("t1", "m1", "title-end", nullptr),
                      edge("m1", "m3", "button", 3), edge("m2", "t1", "button", 1),
                      edge("m2", "m1", "button", 2), edge("m3", "m1", "button", 1)}));
  EXPECT_EQ(document["unreached"], "no path reaches title 2: 1 title, 0:30:00 in all");
}

// A menu chain whose post command links to itself, with no buttons: a loop of its own,
// found at once; the map is not cut.
TEST(DiscMap, AChainLinkingToItselfIsALoop) {
  PlayDisc disc;
  disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_TITLE_MENU}};
  disc.menus = {{0x82, menuCellAt(0, {.post = {linkChain(1)}}, 0)}};
  disc.titleSets = {setOf({playChain({palTime(1, 40, 0)}, 1000)})};
  disc.titles = titlesOf(1);
  MapDisc made{.name = "itself", .disc = disc, .menus = {}, .text = {}, .reachable = {}};
  made.menus[0] = {{{1, 1, 1}, fixture::HighlightSpec{.status = 0}}};
  const fixture::TempDirectory work;
  layOut(made, work);
  const fixture::Run text = fixture::runToolWith({"--map", "DISC"}, {.directory = work.path()});
  EXPECT_EQ(text.out,
            "map DISC: region 1 (the first the disc allows), menu languages en\n"
            "title 1, 1:40:00: no path reaches it\n"
            "no path reaches title 1: 1 title, 1:40:00 in all\n");
}

// Menus that link to each other for ever through a counter a command tests: each press
// is a new state, and the exploration ends at its bound, quickly, saying where. The same
// menus with a counter no command tests come back to states seen before, and the map is
// whole.
TEST(DiscMap, AHostileLoopEndsAtTheBound) {
  constexpr Command IF_GPRM0_IS_0_GOTO_3 = {0x00, 0xA1, 0, 0x00, 0, 0, 0, 3};
  constexpr Command NOP = {0, 0, 0, 0, 0, 0, 0, 0};
  const auto menusCounting = [](const std::vector<Command>& pre) {
    PlayDisc disc;
    disc.firstPlay.commands = fixture::CommandTable{.pre = {JUMP_TITLE_MENU}};
    // Each menu runs `pre` and shows its button, which links to the next; the last links
    // to the first.
    disc.menus = {{0x82, menuCellAt(0, {.pre = pre})},
                  {0, menuCellAt(10, {.pre = pre})},
                  {0, menuCellAt(20, {.pre = pre})}};
    disc.titleSets = {setOf({playChain({palTime(1, 40, 0)}, 1000)})};
    disc.titles = titlesOf(1);
    MapDisc made{.name = "hostile", .disc = disc, .menus = {}, .text = {}, .reachable = {}};
    made.menus[0] = {{{1, 1, 1}, buttonsOf({linkChain(2), jumpTitle(1)})},
                     {{1, 2, 1}, buttonsOf({linkChain(3)})},
                     {{1, 3, 1}, buttonsOf({linkChain(1)})}};
    return made;
  };
  {
    const fixture::TempDirectory work;
    layOut(menusCounting({ADD_ONE_TO_GPRM0, IF_GPRM0_IS_0_GOTO_3, NOP}), work);
    const auto start = std::chrono::steady_clock::now();
    const fixture::Run text = fixture::runToolWith({"--map", "DISC"}, {.directory = work.path()});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("\ncut: 200000 states, the bound; the map stopped at "),
              std::string::npos)
        << text.out.substr(0, 2000);
    EXPECT_TRUE(text.out.ends_with("\nevery title is reached by some path\n")) << text.out;
    // Three explorations at most: the first finds which registers steer.
    EXPECT_LT(took, std::chrono::seconds(3 * ADDRESS_SANITIZER_SLOWDOWN));
    const nlohmann::json document = nlohmann::json::parse(
        fixture::runToolWith({"--map", "--json", "DISC"}, {.directory = work.path()}).out);
    EXPECT_TRUE(document["cut"].get<bool>());
    EXPECT_EQ(document["states"], MAP_STATE_LIMIT);
    EXPECT_TRUE(document["cut_at"].is_object());
  }
  {
    const fixture::TempDirectory work;
    layOut(menusCounting({ADD_ONE_TO_GPRM0}), work);
    const nlohmann::json document = nlohmann::json::parse(
        fixture::runToolWith({"--map", "--json", "DISC"}, {.directory = work.path()}).out);
    EXPECT_FALSE(document["cut"].get<bool>());
    EXPECT_LT(document["states"].get<unsigned>(), 100U);
    EXPECT_EQ(document["titles"][0]["reachable"], true);
    const fixture::Run text = fixture::runToolWith({"--map", "DISC"}, {.directory = work.path()});
    EXPECT_EQ(text.out.find("cut:"), std::string::npos) << text.out;
  }
}

}  // namespace
