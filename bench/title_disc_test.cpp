// The benchmark's 99-title disc must be well-formed and unflagged, or the benchmark
// times warnings and cut lists instead of the overview.
#include "title_disc.hpp"

#include <gtest/gtest.h>

#include "fixture/discs.hpp"
#include "fixture/run.hpp"
#include "model/overview.hpp"
#include "model/playback.hpp"

namespace {

TEST(TitleDisc, EveryShapeListsNinetyNineUnflaggedTitles) {
  for (const bench::TitleDiscShape shape :
       {bench::TitleDiscShape{.titleSets = 99, .titlesPerSet = 1},
        bench::TitleDiscShape{.titleSets = 3, .titlesPerSet = 33}}) {
    SCOPED_TRACE(shape.titleSets);
    const Disc disc = fixture::discOf(bench::titleDisc(shape));
    DiscOverview overview;
    const fixture::Run run =
        fixture::capture([&](Output& out) { overview = ifoBuildOverview(out, disc); });
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(overview.titleSets, shape.titleSets);
    ASSERT_EQ(overview.titles.size(), 99u);
    for (const TitleOverview& title : overview.titles) {
      EXPECT_TRUE(title.flags.empty()) << ifoTitleName(title);
      EXPECT_EQ(title.chapters, shape.chaptersPerTitle);
      EXPECT_EQ(title.cells, unsigned{shape.chaptersPerTitle} * shape.cellsPerChapter);
      ASSERT_TRUE(title.audio);
      EXPECT_EQ(title.audio->size(), 2u);
    }
    // Every title is a little longer than the one before: the last is the main title,
    // where the first-play chain leads.
    EXPECT_EQ(overview.mainTitle.title, 99u);
    // The disc has no menus: no button is ever asked for.
    const PlayTrace trace = ifoPlay(disc, overview, {}, [](const MenuCell&) {
      return CellButtons{.found = ButtonsFound::NONE, .highlight = {}, .why = ""};
    });
    EXPECT_TRUE(trace.settled) << trace.stopText;
    EXPECT_EQ(trace.filmTitle, 99u);
  }
}

}  // namespace
