// The main title by the length evidence, on discs built the way protected discs are: a
// chain that claims hours over seconds of cells, a copy of the film whose cells claim
// twice their length, a zero-length cell in the film, a film out of disc order against a
// short trailer, a "play all" title. Each disc states the choice and the reasons it must
// give; a reason is true of the title it names.
#include "model/main_title.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixture/discs.hpp"
#include "fixture/run.hpp"
#include "fixture/title_discs.hpp"
#include "print/overview_json.hpp"
#include "print/overview_print.hpp"

namespace {

using fixture::OverviewCell;
using fixture::OverviewChain;
using fixture::OverviewTitleSet;
using fixture::palTime;
using Texts = std::vector<std::string>;

DiscOverview overviewOf(const OverviewTitleSet& set) {
  DiscOverview overview;
  const fixture::Run run = fixture::capture(
      [&](Output& out) { overview = ifoBuildOverview(out, fixture::oneTitleSetDisc(set)); });
  EXPECT_EQ(run.err, "");
  return overview;
}

Texts texts(const MainTitle& main) {
  Texts all;
  for (const MainTitleReason& reason : main.reasons) {
    all.push_back(reason.text);
  }
  return all;
}

std::vector<std::string> codes(const MainTitle& main) {
  std::vector<std::string> all;
  for (const MainTitleReason& reason : main.reasons) {
    all.push_back(reason.code);
  }
  return all;
}

// A chain of cells at consecutive sectors from `first`, `size` sectors each, whose own time
// is the cells' sum unless `claim` says otherwise.
OverviewChain chainOf(const std::vector<std::uint32_t>& times, std::uint32_t first,
                      std::uint32_t claim = 0, std::uint32_t size = 1000) {
  OverviewChain chain;
  chain.time = claim;
  std::uint32_t sector = first;
  for (const std::uint32_t time : times) {
    chain.cells.push_back({time, sector, sector + size - 1});
    sector += size;
  }
  return chain;
}

// Title k plays chain k, one chapter.
std::vector<fixture::Title> oneChainEach(std::size_t count) {
  std::vector<fixture::Title> titles;
  for (std::size_t k = 1; k <= count; ++k) {
    titles.push_back({{{static_cast<std::uint16_t>(k), 1}}});
  }
  return titles;
}

// A chain's claim over seconds of cells never wins: the film is ranked by its cells.
TEST(MainTitleDecoy, ChainClaimsAreFlagsNeverWins) {
  OverviewTitleSet set;
  set.chains = {
      // 1: claims 2:00:00 over 12 s of cells.
      chainOf({palTime(0, 0, 4), palTime(0, 0, 4), palTime(0, 0, 4)}, 1000, palTime(2, 0, 0)),
      // 2: the film, 2:00 of cells.
      chainOf({palTime(0, 1, 0), palTime(0, 1, 0)}, 10000, palTime(0, 2, 0)),
      // 3: five cells claiming 99:59:59.
      chainOf({palTime(0, 0, 1), palTime(0, 0, 1), palTime(0, 0, 1), palTime(0, 0, 1),
               palTime(0, 0, 1)},
              20000, palTime(99, 59, 59)),
  };
  set.titles = oneChainEach(3);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.titles[0].flags, Texts{"length differs from its cells"});
  EXPECT_EQ(overview.titles[1].flags, Texts{});
  EXPECT_EQ(overview.titles[2].flags, Texts{"length differs from its cells"});
  EXPECT_EQ(overview.mainTitle.title, 2U);
  EXPECT_EQ(overview.mainTitle.evidence, MainTitleEvidence::LENGTH);
  EXPECT_EQ(texts(overview.mainTitle),
            (Texts{"title 2 is the longest of 3 titles by what their cells hold, 0:02:00.000",
                   "2 titles whose chains claim more than their cells hold are ranked by their "
                   "cells",
                   "next longest: title 1, 0:00:12.000"}));
  EXPECT_EQ(codes(overview.mainTitle), (Texts{"longest", "claims-ignored", "next-longest"}));
}

// One title that claims more than the pick is named, and when the pick itself claims
// more than its cells hold, its reason says so.
TEST(MainTitleDecoy, ClaimsNamedWhenOneAndOnThePick) {
  OverviewTitleSet set;
  set.chains = {
      chainOf({palTime(0, 0, 4), palTime(0, 0, 8)}, 1000, palTime(2, 0, 0)),
      chainOf({palTime(0, 1, 0), palTime(0, 1, 0)}, 10000, palTime(0, 3, 0)),
  };
  set.titles = oneChainEach(2);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.mainTitle.title, 2U);
  EXPECT_EQ(texts(overview.mainTitle),
            (Texts{"title 2 is the longest of 2 titles by what their cells hold, 0:02:00.000",
                   "its chains claim 0:03:00.000, its cells hold 0:02:00.000",
                   "title 1's chains claim 2:00:00.000 over 0:00:12.000 of cells: it is ranked "
                   "by its cells",
                   "next longest: title 1, 0:00:12.000"}));
}

// A copy that replays the film's cells in order, each claiming twice its length: both are
// flagged, each naming the other, and the choice is ambiguous with both named.
TEST(MainTitleDecoy, CopyWithDoubledCellsIsAmbiguous) {
  OverviewTitleSet set;
  set.chains = {
      // 1: the copy, over the film's sectors.
      chainOf({palTime(2, 0, 0), palTime(2, 0, 0)}, 10000, palTime(4, 0, 0), 20000),
      // 2: an extra.
      chainOf({palTime(0, 10, 0)}, 50000),
      // 3: the film.
      chainOf({palTime(1, 0, 0), palTime(1, 0, 0)}, 10000, palTime(2, 0, 0), 20000),
  };
  set.chains[1].time = palTime(0, 10, 0);
  set.titles = oneChainEach(3);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.titles[0].flags,
            Texts{"same sectors as title 3, claims 4:00:00.000 against 2:00:00.000"});
  EXPECT_EQ(overview.titles[1].flags, Texts{});
  EXPECT_EQ(overview.titles[2].flags,
            Texts{"same sectors as title 1, claims 2:00:00.000 against 4:00:00.000"});
  const MainTitle& main = overview.mainTitle;
  EXPECT_EQ(main.evidence, MainTitleEvidence::AMBIGUOUS);
  EXPECT_EQ(main.title, std::nullopt);
  EXPECT_EQ(main.between, (std::vector<std::size_t>{0, 2}));
  ASSERT_FALSE(main.reasons.empty());
  EXPECT_EQ(main.reasons.front(),
            (MainTitleReason{"same-sectors",
                             "ambiguous: title 1 plays the same sectors as title 3 and claims "
                             "4:00:00.000 against 2:00:00.000"}));
  const std::string text =
      fixture::capture([&](Output& out) { ifoPrintOverview(out, overview); }).out;
  EXPECT_NE(text.find("\nMain title: ambiguous, title 1 or title 3\n  ambiguous: title 1 plays"),
            std::string::npos);
}

// The ambiguous choice in JSON: no title, no name, and `between` the two titles by number;
// for a title set given without its video manager, by name.
TEST(MainTitleDecoy, AnAmbiguousChoiceInJsonIsBetweenTwoTitles) {
  OverviewTitleSet set;
  set.chains = {chainOf({palTime(2, 0, 0), palTime(2, 0, 0)}, 10000, palTime(4, 0, 0), 20000),
                chainOf({palTime(0, 10, 0)}, 50000, palTime(0, 10, 0)),
                chainOf({palTime(1, 0, 0), palTime(1, 0, 0)}, 10000, palTime(2, 0, 0), 20000)};
  set.titles = oneChainEach(3);
  const auto mainTitleJson = [](const Disc& disc) {
    DiscOverview overview;
    fixture::capture([&](Output& out) { overview = ifoBuildOverview(out, disc); });
    const fixture::Run run =
        fixture::capture([&](Output& out) { ifoPrintOverviewJson(out, overview); });
    EXPECT_EQ(run.err, "");
    return nlohmann::json::parse(run.out)["main_title"];
  };
  const nlohmann::json numbered = mainTitleJson(fixture::oneTitleSetDisc(set));
  EXPECT_EQ(numbered["title"], nullptr);
  EXPECT_EQ(numbered["name"], nullptr);
  EXPECT_EQ(numbered["evidence"], "ambiguous");
  EXPECT_EQ(numbered["between"], nlohmann::json::parse("[1, 3]"));
  EXPECT_EQ(numbered["reasons"][0]["code"], "same-sectors");
  const nlohmann::json alone = mainTitleJson(fixture::discOf({{1, fixture::titleSetImage(set)}}));
  EXPECT_EQ(alone["evidence"], "ambiguous");
  EXPECT_EQ(alone["between"],
            nlohmann::json::parse(R"(["title 1 of title set 1", "title 3 of title set 1"])"));
}

// Titles with the same cells and the same lengths are copies, not a conflict: the later
// one is "same cells as" the earlier, and the lower number is taken.
TEST(MainTitleDecoy, TrueCopiesAreNotAmbiguous) {
  OverviewTitleSet set;
  set.chains = {chainOf({palTime(0, 30, 0)}, 1000, palTime(0, 30, 0), 4000),
                chainOf({palTime(0, 30, 0)}, 1000, palTime(0, 30, 0), 4000)};
  set.titles = oneChainEach(2);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.titles[1].flags, Texts{"same cells as title 1"});
  EXPECT_EQ(overview.mainTitle.evidence, MainTitleEvidence::LENGTH);
  EXPECT_EQ(overview.mainTitle.title, 1U);
  EXPECT_EQ(overview.mainTitle.reasons.back(),
            (MainTitleReason{"tie", "as long as title 2; the lower number is taken"}));
}

// One zero-length cell is a flag, not a disqualification: the film still wins over a 30 s
// extra, and no reason calls the extra the only title in disc order.
TEST(MainTitleDecoy, ZeroLengthCellIsAFlag) {
  OverviewTitleSet set;
  set.chains = {
      chainOf({palTime(1, 0, 0), 0, palTime(0, 45, 0)}, 10000, palTime(1, 45, 0), 10000),
      chainOf({palTime(0, 0, 30)}, 90000, palTime(0, 0, 30)),
  };
  set.titles = oneChainEach(2);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.titles[0].flags, Texts{"zero-length cells"});
  EXPECT_EQ(overview.mainTitle.title, 1U);
  EXPECT_EQ(texts(overview.mainTitle),
            (Texts{"title 1 is the longest of 2 titles by what their cells hold, 1:45:00.000",
                   "it has zero-length cells: they add nothing to its length",
                   "next longest: title 2, 0:00:30.000"}));
}

// A film whose cells are out of disc order ranks by its length, with its flag; the trailer
// does not win.
TEST(MainTitleDecoy, OutOfOrderFilmStillRanks) {
  OverviewTitleSet set;
  OverviewChain film;
  film.time = palTime(2, 0, 0);
  film.cells = {{palTime(0, 40, 0), 30000, 39999},
                {palTime(0, 40, 0), 10000, 19999},
                {palTime(0, 40, 0), 20000, 29999}};
  set.chains = {chainOf({palTime(0, 0, 6)}, 1000, palTime(0, 0, 6)), film};
  set.titles = oneChainEach(2);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.mainTitle.title, 2U);
  EXPECT_EQ(codes(overview.mainTitle), (Texts{"longest", "out-of-order", "next-longest"}));
  EXPECT_EQ(overview.mainTitle.reasons[1].text,
            "its cells are out of order: it is ranked by their length all the same");
}

// Cells played twice count once: replaying the film's cells makes no longer title.
TEST(MainTitleDecoy, RepeatedCellsCountOnce) {
  OverviewTitleSet set;
  OverviewChain replay;
  replay.time = palTime(3, 0, 0);
  replay.cells = {{palTime(1, 0, 0), 10000, 19999},
                  {palTime(1, 0, 0), 20000, 29999},
                  {palTime(1, 0, 0), 10000, 19999}};
  set.chains = {replay, chainOf({palTime(1, 30, 0)}, 40000, palTime(1, 30, 0), 10000)};
  set.titles = oneChainEach(2);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.titles[0].evidence.cellTicks, std::uint64_t{2} * 3600 * 30000);
  EXPECT_EQ(overview.mainTitle.title, 1U);
  EXPECT_EQ(codes(overview.mainTitle),
            (Texts{"longest", "out-of-order", "repeated-cells", "next-longest"}));
}

// A "play all" title plays titles 2-5 in sequence: flagged so, ranked below them, and the
// pick says it is under half of it.
TEST(MainTitleDecoy, PlayAllRanksBelowItsTitles) {
  OverviewTitleSet set;
  set.chains = {chainOf({palTime(0, 30, 0), palTime(0, 10, 0)}, 1000, palTime(0, 40, 0), 4000),
                chainOf({palTime(0, 30, 0)}, 9000, palTime(0, 30, 0), 4000),
                chainOf({palTime(0, 30, 0)}, 13000, palTime(0, 30, 0), 4000),
                chainOf({palTime(0, 30, 0)}, 17000, palTime(0, 30, 0), 4000)};
  // Title 1 plays the chains of titles 2-5 in order, a chapter each.
  set.titles = {{{{1, 1}, {2, 1}, {3, 1}, {4, 1}}}, {{{1, 1}}}, {{{2, 1}}}, {{{3, 1}}}, {{{4, 1}}}};
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.titles[0].flags, Texts{"plays titles 2-5"});
  EXPECT_EQ(overview.mainTitle.title, 2U);
  EXPECT_EQ(texts(overview.mainTitle),
            (Texts{"title 2 is the longest of 4 titles by what their cells hold, 0:40:00.000",
                   "it is under half the longest title: 30 percent of title 1, 2:10:00.000",
                   "title 1 plays titles 2-5 and ranks below them",
                   "next longest: title 3, 0:30:00.000"}));
  // The play-all title is no plausible film length.
  EXPECT_EQ(ifoPlausibleLongestTicks(overview.titles), std::uint64_t{40} * 60 * 30000);
}

// Two "play all" titles tie as the longest: the under-half reason names the lower number,
// as every tie does. Titles 3-5 are 10 minutes each; title 1 plays them in order, title 2
// backwards.
TEST(MainTitleDecoy, UnderHalfOfTiedLongestNamesTheLowerNumber) {
  OverviewTitleSet set;
  OverviewChain backwards;
  backwards.time = palTime(0, 30, 0);
  backwards.cells = {{palTime(0, 10, 0), 3000, 3999},
                     {palTime(0, 10, 0), 2000, 2999},
                     {palTime(0, 10, 0), 1000, 1999}};
  set.chains = {
      chainOf({palTime(0, 10, 0), palTime(0, 10, 0), palTime(0, 10, 0)}, 1000, palTime(0, 30, 0)),
      backwards, chainOf({palTime(0, 10, 0)}, 1000, palTime(0, 10, 0)),
      chainOf({palTime(0, 10, 0)}, 2000, palTime(0, 10, 0)),
      chainOf({palTime(0, 10, 0)}, 3000, palTime(0, 10, 0))};
  set.titles = oneChainEach(5);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.titles[0].flags, Texts{"plays titles 3-5"});
  EXPECT_EQ(overview.titles[1].flags, (Texts{"cells out of order", "plays titles 5, 4, 3"}));
  EXPECT_EQ(overview.mainTitle.title, 3U);
  EXPECT_EQ(texts(overview.mainTitle),
            (Texts{"title 3 is the longest of 3 titles by what their cells hold, 0:10:00.000",
                   "it is under half the longest title: 33 percent of title 1, 0:30:00.000",
                   "2 titles play other titles in sequence and rank below them",
                   "as long as title 4; the lower number is taken"}));
}

// A sequence of titles out of their numbers' order is listed as it plays; a title of one
// chain that holds two titles' cells is a sequence too.
TEST(MainTitleDecoy, SequencesInAnyOrder) {
  OverviewTitleSet set;
  OverviewChain all;
  all.time = palTime(0, 20, 0);
  all.cells = {{palTime(0, 10, 0), 5000, 5999}, {palTime(0, 10, 0), 1000, 1999}};
  set.chains = {chainOf({palTime(0, 10, 0)}, 1000, palTime(0, 10, 0)),
                chainOf({palTime(0, 10, 0)}, 5000, palTime(0, 10, 0)), all};
  set.titles = oneChainEach(3);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.titles[2].flags, (Texts{"cells out of order", "plays titles 2, 1"}));
  EXPECT_EQ(overview.mainTitle.title, 1U);
}

// A title that plays another twice over: the other is the only title left to rank.
TEST(MainTitleDecoy, TheOnlyTitleThatPlaysNoOther) {
  OverviewTitleSet set;
  OverviewChain twice;
  twice.time = palTime(0, 20, 0);
  twice.cells = {{palTime(0, 10, 0), 1000, 1999}, {palTime(0, 10, 0), 1000, 1999}};
  set.chains = {twice, chainOf({palTime(0, 10, 0)}, 1000, palTime(0, 10, 0))};
  set.titles = oneChainEach(2);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.mainTitle.title, 2U);
  EXPECT_EQ(texts(overview.mainTitle),
            (Texts{"title 2 is the only title that does not play other titles",
                   "title 1 plays titles 2, 2 and ranks below them"}));
}

// A disc's one title that no path reaches is still the only title measured: the reason
// says so, not "the longest of 1 title".
TEST(MainTitleDecoy, TheOnlyTitleNoPathReaches) {
  OverviewTitleSet set;
  set.chains = {chainOf({palTime(1, 30, 0)}, 1000)};
  set.titles = oneChainEach(1);
  const DiscOverview overview = overviewOf(set);
  const MainTitle main = ifoChooseByLength(overview.titles, {TitleReach::NONE});
  EXPECT_EQ(main.title, 1U);
  ASSERT_FALSE(main.reasons.empty());
  EXPECT_EQ(main.reasons.front().text, "title 1 is the only title whose cells could be measured");
  EXPECT_EQ(main.reasons.front().code, "only-title");
}

// Every count counts each title once: the reasons' counts and the ranked titles add up to
// the titles of the disc, whatever flags a title carries.
TEST(MainTitleDecoy, CountsCountEachTitleOnce) {
  OverviewTitleSet set;
  OverviewChain scrambled;
  scrambled.time = palTime(0, 30, 0);
  scrambled.cells = {{palTime(0, 10, 0), 3000, 3999},
                     {palTime(0, 10, 0), 1000, 1999},
                     {palTime(0, 10, 0), 3000, 3999}};
  set.chains = {scrambled, scrambled, chainOf({palTime(0, 50, 0)}, 9000, palTime(0, 50, 0), 10000)};
  set.titles = oneChainEach(3);
  std::vector<fixture::TitleSearchEntry> entries;
  for (std::uint8_t k = 1; k <= 3; ++k) {
    entries.push_back({.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = k});
  }
  entries.push_back({.angles = 1, .chapters = 1, .titleSet = 2, .titleInSet = 1});  // missing
  entries.push_back({.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 9});  // none
  DiscOverview overview;
  fixture::capture([&](Output& out) {
    overview = ifoBuildOverview(
        out, fixture::discOf({{VIDEO_MANAGER, fixture::videoManagerImage(2, entries)},
                              {1, fixture::titleSetImage(set)}}));
  });
  EXPECT_EQ(overview.mainTitle.title, 3U);
  EXPECT_EQ(texts(overview.mainTitle),
            (Texts{"title 3 is the longest of 3 titles by what their cells hold, 0:50:00.000",
                   "1 title whose title set is missing", "1 title flagged as unreadable",
                   "next longest: title 1, 0:20:00.000"}));
}

TEST(MainTitleText, TitleLists) {
  std::vector<TitleOverview> titles(8);
  for (unsigned i = 0; i < titles.size(); ++i) {
    titles[i].title = i + 1;
    titles[i].titleSet = 1;
    titles[i].titleInSet = i + 1;
  }
  EXPECT_EQ(ifoTitleList(titles, {1}), "title 2");
  EXPECT_EQ(ifoTitleList(titles, {1, 2}), "titles 2, 3");
  EXPECT_EQ(ifoTitleList(titles, {1, 2, 3, 4, 7, 6}), "titles 2-5, 8, 7");
  titles[1].title.reset();
  EXPECT_EQ(ifoTitleList(titles, {1, 2, 3}), "titles 2-4 of title set 1");
}

TEST(MainTitleText, TicksToTheMillisecond) {
  EXPECT_EQ(ifoTicksText(0), "0:00:00.000");
  EXPECT_EQ(ifoTicksText(1001), "0:00:00.033");  // one NTSC frame
  EXPECT_EQ(ifoTicksText(std::uint64_t{30000} * 3600 * 100), "100:00:00.000");
}

}  // namespace

// A title's bytes weigh beside its time: a fake whose cells claim hours over a few sectors,
// or minutes over more than the format's greatest rate carries, is flagged and ranks below
// every title a DVD can play, and the plausible longest title is the film.
TEST(MainTitleEvidence, ImpossibleBitRatesNeverWin) {
  OverviewTitleSet set;
  set.chains = {
      // 1: the film, 100 minutes over 30,000 sectors (58.6 MiB).
      chainOf({palTime(0, 50, 0), palTime(0, 50, 0)}, 10000, palTime(1, 40, 0), 15000),
      // 2: 30 cells of 10 minutes over a sector each: 5 hours over 60 KiB.
      chainOf(std::vector<std::uint32_t>(30, palTime(0, 10, 0)), 100000, palTime(5, 0, 0), 1),
      // 3: 2 minutes over 100,000 sectors.
      chainOf({palTime(0, 2, 0)}, 200000, palTime(0, 2, 0), 100000),
  };
  set.titles = oneChainEach(3);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.titles[0].flags, Texts{});
  EXPECT_EQ(overview.titles[1].flags, Texts{"impossible bit rate: 27 bit/s over 5:00:00"});
  EXPECT_EQ(overview.titles[2].flags, Texts{"impossible bit rate: 13.65 Mbit/s over 0:02:00"});
  EXPECT_EQ(overview.mainTitle.title, 1U);
  EXPECT_EQ(texts(overview.mainTitle),
            (Texts{"title 1 is the only title of a bit rate a DVD can have",
                   "2 titles of a bit rate no DVD has rank below the others"}));
  EXPECT_EQ(ifoPlausibleLongestTicks(overview.titles), std::uint64_t{100} * 60 * 30000);

  // One such title is named, with what it holds.
  set.chains.pop_back();
  set.titles = oneChainEach(2);
  const DiscOverview one = overviewOf(set);
  EXPECT_EQ(codes(one.mainTitle), (Texts{"only-title", "impossible-rate"}));
  EXPECT_EQ(one.mainTitle.reasons.back().text,
            "title 2's cells claim 5:00:00 over 60 KiB, 27 bit/s: no DVD has that bit rate, "
            "and it ranks below the others");
}

// A decoy that replays the film's cells with doubled times and adds a cell of its own is
// another set of sectors, but shares most of the film's: each is flagged against the other
// and no length decides. An extended cut that shares the theatrical cut's cells at their
// times is no conflict.
TEST(MainTitleEvidence, SectorsSharedAtOtherTimesAreFlagged) {
  OverviewTitleSet set;
  OverviewChain decoy;
  decoy.time = palTime(3, 21, 0);
  decoy.cells = {{palTime(1, 40, 0), 10000, 24999},
                 {palTime(1, 40, 0), 25000, 39999},
                 {palTime(0, 1, 0), 40000, 40999}};
  set.chains = {decoy,
                chainOf({palTime(0, 50, 0), palTime(0, 50, 0)}, 10000, palTime(1, 40, 0), 15000)};
  set.titles = oneChainEach(2);
  const DiscOverview overview = overviewOf(set);
  EXPECT_EQ(overview.titles[0].flags,
            Texts{"plays 100 % of title 2's sectors, claims 3:21:00 against 1:40:00"});
  EXPECT_EQ(overview.titles[1].flags,
            Texts{"plays 96 % of title 1's sectors, claims 1:40:00 against 3:21:00"});
  const MainTitle& main = overview.mainTitle;
  EXPECT_EQ(main.evidence, MainTitleEvidence::AMBIGUOUS);
  EXPECT_EQ(main.between, (std::vector<std::size_t>{0, 1}));
  ASSERT_FALSE(main.reasons.empty());
  EXPECT_EQ(main.reasons.front(),
            (MainTitleReason{"overlapping-sectors",
                             "ambiguous: title 1 plays 100 % of title 2's sectors: 3:21:00 "
                             "against 1:40:00"}));
  EXPECT_EQ(ifoPlausibleLongestTicks(overview.titles), std::uint64_t{100} * 60 * 30000);

  OverviewChain extended;
  extended.time = palTime(2, 0, 0);
  extended.cells = {{palTime(0, 50, 0), 10000, 24999},
                    {palTime(0, 50, 0), 25000, 39999},
                    {palTime(0, 20, 0), 40000, 44999}};
  set.chains[0] = extended;
  const DiscOverview cuts = overviewOf(set);
  EXPECT_EQ(cuts.titles[0].flags, Texts{});
  EXPECT_EQ(cuts.titles[1].flags, Texts{});
  EXPECT_EQ(cuts.mainTitle.title, 1U);
  EXPECT_EQ(cuts.mainTitle.evidence, MainTitleEvidence::LENGTH);
}
