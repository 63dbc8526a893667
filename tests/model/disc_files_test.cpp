// The run's one copy of a disc's information files: each loaded once whoever asks, and
// the lines its load says written once, on the first output that does not discard
// them, where that reader asks for the file.
#include "model/disc_files.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "fixture/run.hpp"

namespace {

// A disc whose loader counts its calls and says one line for each file it loads: file
// 3 cannot be read.
struct CountingDisc {
  std::shared_ptr<std::map<unsigned, unsigned>> loads =
      std::make_shared<std::map<unsigned, unsigned>>();
  Disc disc;

  CountingDisc() {
    disc.hasManager = true;
    disc.titleSets = {1, 2, 3};
    disc.load = [loads = loads](Output& out, unsigned number) -> std::unique_ptr<ifo_t> {
      ++(*loads)[number];
      if (number == 3) {
        out.error<"file %d cannot be read\n">(number);
        return nullptr;
      }
      out.error<"file %d: a table is cut\n">(number);
      return std::make_unique<ifo_t>();
    };
  }
};

TEST(DiscFiles, EachFileLoadsOnceAndSaysItsLinesOnce) {
  CountingDisc counting;
  DiscFiles files(counting.disc);
  Output quiet(Output::Discarding::ALL);
  // A quiet reader first (the listing's first pass): nothing is said yet.
  const std::shared_ptr<const ifo_t> first = files.file(quiet, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(files.file(quiet, 3), nullptr);
  // The first reader that says what it reads says the lines of the load, once.
  const fixture::Run said = fixture::capture([&](Output& out) {
    EXPECT_EQ(files.file(out, 1), first);
    EXPECT_EQ(files.file(out, 1), first);
    EXPECT_EQ(files.file(out, 3), nullptr);
    EXPECT_NE(files.file(out, 2), nullptr);
  });
  EXPECT_EQ(said.out, "");
  EXPECT_EQ(said.err,
            "file 1: a table is cut\n"
            "file 3 cannot be read\n"
            "file 2: a table is cut\n");
  // Later readers, quiet or not, read the same copy and say nothing again.
  const fixture::Run again = fixture::capture([&](Output& out) {
    EXPECT_EQ(files.file(out, 1), first);
    EXPECT_EQ(files.file(out, 3), nullptr);
  });
  EXPECT_EQ(again.err, "");
  EXPECT_EQ((*counting.loads), (std::map<unsigned, unsigned>{{1, 1}, {2, 1}, {3, 1}}));
}

// Files that hold more than the copy keeps together: the oldest is let go (a reader that
// holds it keeps it whole) and loaded again when asked for, its lines not said twice.
TEST(DiscFiles, PastTheBytesKeptTheOldestIsLoadedAgain) {
  CountingDisc counting;
  auto load = counting.disc.load;
  counting.disc.load = [load](Output& out, unsigned number) {
    std::unique_ptr<ifo_t> ifo = load(out, number);
    if (ifo) {
      ifo->fileBytesHeld = DiscFiles::KEPT_BYTES / 2 + 1;  // two of them pass the bytes kept
    }
    return ifo;
  };
  DiscFiles files(counting.disc);
  std::shared_ptr<const ifo_t> held;
  const fixture::Run run = fixture::capture([&](Output& out) {
    held = files.file(out, 1);
    ASSERT_NE(files.file(out, 2), nullptr);  // file 1 is let go
    EXPECT_EQ(held->fileBytesHeld, DiscFiles::KEPT_BYTES / 2 + 1);
    ASSERT_NE(files.file(out, 1), nullptr);  // and read again; file 2 let go in turn
    ASSERT_NE(files.file(out, 1), nullptr);
  });
  EXPECT_EQ(run.err, "file 1: a table is cut\nfile 2: a table is cut\n");
  EXPECT_EQ((*counting.loads), (std::map<unsigned, unsigned>{{1, 2}, {2, 1}}));
}

// Past the title sets kept, the oldest is let go and loaded again; the video manager
// stays.
TEST(DiscFiles, PastTheTitleSetsKeptTheOldestIsLoadedAgain) {
  CountingDisc counting;
  DiscFiles files(counting.disc, 1);
  Output quiet(Output::Discarding::ALL);
  ASSERT_NE(files.file(quiet, VIDEO_MANAGER), nullptr);
  ASSERT_NE(files.file(quiet, 1), nullptr);
  ASSERT_NE(files.file(quiet, 2), nullptr);  // title set 1 is let go
  ASSERT_NE(files.file(quiet, VIDEO_MANAGER), nullptr);
  ASSERT_NE(files.file(quiet, 2), nullptr);
  ASSERT_NE(files.file(quiet, 1), nullptr);  // read again; title set 2 let go in turn
  EXPECT_EQ((*counting.loads), (std::map<unsigned, unsigned>{{VIDEO_MANAGER, 1}, {1, 2}, {2, 1}}));
}

}  // namespace
