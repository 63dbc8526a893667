#include "io/misc.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixture/bytes.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "report/ifo_main.hpp"
#include "io/output.hpp"

namespace {

using fixture::Bytes;
using fixture::IfoBuilder;

TEST(ReadLB, ReadsShortAtAndPastTheEnd) {
  const fixture::TempFile file(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<std::uint8_t> buffer(8, 0xEE);
  const auto run = fixture::capture([&](Output& out) {
    EXPECT_EQ(ifoReadLB(out, fd, 3, buffer), 2);
    EXPECT_EQ(ifoReadLB(out, fd, 5, buffer), 0);
    EXPECT_EQ(ifoReadLB(out, fd, 1000, buffer), 0);
  });
  ::close(fd);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{4, 5, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(run.err, "");
}

TEST(ReadLB, FailedSeekIsReportedAndLeavesTheBuffer) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::vector<std::uint8_t> buffer(4, 0xEE);
  const auto run = fixture::capture([&](Output& out) {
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
  const std::string prefix = "src/io/misc.cpp/";
  ASSERT_TRUE(run.err.starts_with(prefix)) << run.err;
  EXPECT_NE(run.err.find(": error in lseek\n"), std::string::npos);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2);
}

// A descriptor over a file whose byte i is i % 251, so that every byte tells where it
// was read from.
struct PatternFile {
  explicit PatternFile(std::size_t size) : file(pattern(size)) {
    fd = ::open(file.path().c_str(), O_RDONLY);
  }
  PatternFile(const PatternFile&) = delete;
  PatternFile& operator=(const PatternFile&) = delete;
  ~PatternFile() { ::close(fd); }
  static std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<std::uint8_t>(i % 251);
    }
    return bytes;
  }
  fixture::TempFile file;
  int fd = -1;
};

std::vector<std::uint8_t> patternBytes(std::uint64_t from, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  for (std::uint64_t i = from; i < from + count; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(i % 251));
  }
  return bytes;
}

// The file's bytes 0-49 lie at descriptor positions 100-149, its bytes 50-109 at 300-359.
TEST(FileLocation, AReadCrossingAnExtentContinuesInTheNext) {
  const PatternFile descriptor(1000);
  struct Case {
    std::optional<std::uint64_t> size;
    std::uint64_t offset;
    std::size_t count;
    std::vector<std::uint8_t> expected;
    std::optional<std::uint64_t> bytesFrom;
  };
  auto joined = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 0, 10, patternBytes(100, 10), 110},
      {std::nullopt, 40, 20, joined(patternBytes(140, 10), patternBytes(300, 10)), 70},
      // Past the last extent the file has ended, whatever the descriptor holds after it.
      {std::nullopt, 100, 20, patternBytes(350, 10), 10},
      {std::nullopt, 110, 20, {}, 0},
      // A size that ends inside the second extent ends the file there.
      {70, 45, 40, joined(patternBytes(145, 5), patternBytes(300, 20)), 25},
      {70, 70, 10, {}, 0},
      {30, 20, 20, patternBytes(120, 10), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const FileLocation file{descriptor.fd, {{100, 50}, {300, 60}}, c.size};
    const LoadSettings settings;
    std::vector<std::uint8_t> buffer(c.count, 0xEE);
    std::int64_t got = -2;
    const auto run = fixture::capture([&](Output& out) {
      ReadContext ctx{.out = out, .file = file, .settings = settings};
      got = ifoReadFully(ctx, c.offset, buffer);
    });
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(got, static_cast<std::int64_t>(c.expected.size()));
    buffer.resize(c.expected.size());
    EXPECT_EQ(buffer, c.expected);
    EXPECT_EQ(ifoBytesFrom(file, c.offset), c.bytesFrom);
  }
}

// A whole information file in two extents, with a valid-looking table in the descriptor
// just past its size: the header word that points there reads as past the end of the
// file, and the table that spans the two extents is loaded whole.
TEST(FileLocation, TablesAreReadWhereTheExtentsPutThem) {
  IfoBuilder builder = IfoBuilder::titleSet();
  // The title VOBU map at sector 1: 3 KiB, across the boundary after the file's 4 KiB.
  Bytes map(3 * 1024);
  map.be32(0x00, 3 * 1024 - 1);
  map.be32(0x07FC, 0xCAFE0001).be32(0x0800, 0xCAFE0002);
  builder.table(ifoTablePointer(FileKind::TitleSet, SLOT_TITLE_VOBU_MAP)->headerOffset, 1, map);
  // The time map at sector 3, past the file's size of 3 sectors.
  builder.header().be32(ifoTablePointer(FileKind::TitleSet, SLOT_TIME_MAP)->headerOffset, 3);
  const std::vector<std::uint8_t> image = builder.image();
  ASSERT_EQ(image.size(), std::size_t{2048 + 3 * 1024});

  // Descriptor: 1000 bytes of filler, the file's first 4 KiB, 500 bytes of filler, the
  // rest; then a table that the file does not hold.
  // Reserved first: GCC 12 at -O3 takes an insert after a sized construction for a write
  // past the first block.
  std::vector<std::uint8_t> disc;
  disc.reserve(1000 + image.size() + 500 + 2 * SECTOR_SIZE);
  disc.resize(1000, 0x11);
  disc.insert(disc.end(), image.begin(), image.begin() + 4096);
  disc.insert(disc.end(), 500, 0x22);
  const std::uint64_t second = disc.size();
  disc.insert(disc.end(), image.begin() + 4096, image.end());
  disc.resize(second + 2048 + SECTOR_SIZE, 0x33);
  Bytes stray(SECTOR_SIZE);
  stray.be16(0x00, 1).be32(0x04, 0x7FF);
  std::copy(stray.span().begin(), stray.span().end(),
            disc.begin() + static_cast<std::ptrdiff_t>(second + 2048));
  const fixture::TempFile file(disc);
  const int fd = ::open(file.path().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const FileLocation location{fd, {{1000, 4096}, {second, 4096}}, 3 * SECTOR_SIZE};

  std::unique_ptr<ifo_t> ifo;
  const auto run = fixture::capture([&](Output& out) { ifo = ifoInit(out, location); });
  ::close(fd);
  ASSERT_NE(ifo, nullptr);
  EXPECT_EQ(ifo->pos, 1000U);
  EXPECT_EQ(ifo->kind, FileKind::TitleSet);
  EXPECT_EQ(run.err, "ifoReadLB: time map table at sector 0x3 lies past the end of the file\n");
  EXPECT_FALSE(ifoSlot(*ifo, SLOT_TIME_MAP));
  const std::optional<ByteView> loaded = ifoSlot(*ifo, SLOT_TITLE_VOBU_MAP);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->size(), 3U * 1024);
  EXPECT_EQ(loaded->be32(0x07FC), 0xCAFE0001U);
  EXPECT_EQ(loaded->be32(0x0800), 0xCAFE0002U);
  // The header and the table: 5 KiB of the file, each byte once.
  EXPECT_EQ(ifo->fileBytesHeld, 2048U + 3 * 1024);
}

}  // namespace
