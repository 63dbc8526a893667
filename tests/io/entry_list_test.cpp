#include "io/entry_list.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "fixture/bytes.hpp"
#include "fixture/run.hpp"

namespace {

using fixture::Bytes;

struct WalkCase {
  std::string what;
  std::size_t bytes;      // the view's size
  std::size_t origin;     // where the view lies in its buffer
  std::size_t count;      // entries claimed
  std::size_t stopAfter;  // the visit that returns false; SIZE_MAX for none
  std::vector<std::size_t> visited;
  std::string err;
};

// Entries of 4 bytes from offset 2 of the view.
TEST(EntryList, VisitsWholeEntriesAndWarnsOncePerCut) {
  const std::vector<WalkCase> cases = {
      {"every entry inside", 2 + 4 * 3, 0, 3, SIZE_MAX, {0, 1, 2}, ""},
      {"no entries", 2, 0, 0, SIZE_MAX, {}, ""},
      {"the fourth entry one byte short",
       2 + 4 * 3 + 3,
       0x100,
       5,
       SIZE_MAX,
       {0, 1, 2},
       "ifo-report: warning: cell table at 0x10e: 2 of 5 entries lie past the end of the table\n"},
      // A view that begins past the end of its buffer still names where its entries
      // should have been.
      {"a view past the end",
       0,
       0x900,
       2,
       SIZE_MAX,
       {},
       "ifo-report: warning: cell table at 0x902: 2 of 2 entries lie past the end of the table\n"},
      {"a visit that ends the walk", 2 + 4 * 3, 0, 5, 1, {0, 1}, ""},
  };
  for (const WalkCase& item : cases) {
    SCOPED_TRACE(item.what);
    const Bytes bytes(item.bytes);
    std::vector<std::size_t> visited;
    std::size_t completed = 0;
    const auto run = fixture::capture([&](Output& out) {
      const EntryList list("cell table", "entries", ByteView(bytes.span(), item.origin), 2, 4,
                           item.count);
      completed = forEachEntry(out, list, [&](ByteView entry, std::size_t i) {
        EXPECT_EQ(entry.size(), 4U);
        EXPECT_EQ(entry.origin(), item.origin + 2 + 4 * i);
        visited.push_back(i);
        return i != item.stopAfter;
      });
    });
    EXPECT_EQ(visited, item.visited);
    EXPECT_EQ(completed, item.stopAfter == SIZE_MAX ? item.visited.size() : item.stopAfter);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, item.err);
  }
}

// Once the output has stopped (here at its budget), a walk goes no further and says
// nothing of the entries it did not reach.
TEST(EntryList, AStoppedOutputEndsTheWalk) {
  const Bytes bytes(4 * 100);
  std::size_t visits = 0;
  const auto run = fixture::capture([&](Output& out) {
    out.setBudget(20);
    const EntryList list("map", "entries", ByteView(bytes.span()), 0, 4, 1000);
    forEachEntry(out, list, [&](ByteView, std::size_t) {
      ++visits;
      out.print<"entry\n">();
    });
  });
  EXPECT_EQ(run.out, "entry\nentry\nentry\n");
  EXPECT_EQ(visits, 4U);  // the fourth line would pass the budget: nothing follows it
  EXPECT_EQ(run.err.find("map at"), std::string::npos) << run.err;
}

}  // namespace
