/*
 * Runs ifoReadLB on real descriptors and checks its return value, the bytes it leaves in the
 * buffer and the error text that fixture::capture collects.
 */
#include "misc.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "output.hpp"

namespace {

TEST(ReadLB, ReadsShortAtAndPastTheEnd) {
  const fixture::TempFile file(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<std::uint8_t> buffer(8, 0xEE);
  const auto run = fixture::capture([&](Output& out) {
    EXPECT_EQ(ifoReadLB(out, fd, 3, buffer), 2);
    // Seeking to or past the end of a regular file succeeds, so these reads give 0, not -1.
    EXPECT_EQ(ifoReadLB(out, fd, 5, buffer), 0);
    EXPECT_EQ(ifoReadLB(out, fd, 1000, buffer), 0);
  });
  ::close(fd);
  // All three calls share the buffer: the 0xEE tail shows a short read pads nothing, and 4, 5
  // survive the two empty reads.
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{4, 5, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(run.err, "");
}

TEST(ReadLB, FailedSeekIsReportedAndLeavesTheBuffer) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::vector<std::uint8_t> buffer(4, 0xEE);
  const auto run = fixture::capture([&](Output& out) {
    // A pipe cannot seek; reading this empty one, its write end still open, would block.
    EXPECT_EQ(ifoReadLB(out, pipeFds[0], 0, buffer), -1);
    // A position no seek can reach fails the same way.
    const fixture::TempFile file(std::vector<std::uint8_t>{1});
    const int fd = ::open(file.path().c_str(), O_RDONLY);
    EXPECT_EQ(ifoReadLB(out, fd, std::numeric_limits<std::uint64_t>::max(), buffer), -1);
    ::close(fd);
  });
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>(4, 0xEE)));
  const std::string prefix = "src/misc.cpp/";
  ASSERT_TRUE(run.err.starts_with(prefix)) << run.err;
  EXPECT_NE(run.err.find(": error in lseek\n"), std::string::npos);
  // One line for each of the two failed calls.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2);
}

}  // namespace
