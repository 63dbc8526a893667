// A menu VOB read a run of sectors at a time: every sector it hands out holds the bytes
// of the VOB at that sector, whether it was read alone or with the ones after it, in one
// extent or across two, up to and past the VOB's end.
#include "source/menu_vob.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixture/temp_file.hpp"
#include "io/descriptor.hpp"

namespace {

constexpr std::size_t SECTOR = 2048;

// A VOB of `sectors` sectors and `tail` bytes more, whose byte i of sector n is
// (n * 7 + i) % 251, so that every byte tells where it was read from.
std::vector<std::uint8_t> patternVob(std::uint32_t sectors, std::size_t tail) {
  std::vector<std::uint8_t> bytes(sectors * SECTOR + tail);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    bytes[at] = static_cast<std::uint8_t>((at / SECTOR * 7 + at % SECTOR) % 251);
  }
  return bytes;
}

// Sector n of `vob` as a read of it gives it: a whole sector, the part the VOB holds, or
// none past its end.
std::vector<std::uint8_t> sectorOf(const std::vector<std::uint8_t>& vob, std::uint32_t n) {
  const std::size_t start = std::min<std::size_t>(std::size_t{n} * SECTOR, vob.size());
  const std::size_t end = std::min(start + SECTOR, vob.size());
  return {vob.begin() + static_cast<std::ptrdiff_t>(start),
          vob.begin() + static_cast<std::ptrdiff_t>(end)};
}

TEST(MenuVob, SectorsReadInRunsHoldTheirOwnBytes) {
  const std::vector<std::uint8_t> vob = patternVob(300, 1000);  // sector 300 is cut short
  // Wanted sectors as a map lists them: neighbours, gaps of up to four sectors and more,
  // a run longer than one read takes in, and sectors at and past the end.
  std::vector<std::uint32_t> wanted{0, 1, 3, 8, 9, 20, 25, 30};
  for (std::uint32_t n = 40; n < 300; n += 2) {
    wanted.push_back(n);
  }
  wanted.insert(wanted.end(), {300, 301, 400});

  // The VOB loose, and inside a file as two extents in the other order, after 3 sectors
  // of something else: its sectors 150 on at sector 3 of the file, 0-149 at sector 154.
  std::vector<std::uint8_t> image(3 * SECTOR, 0xEE);
  image.insert(image.end(), vob.begin() + 150 * SECTOR, vob.end());
  image.resize((3 + 151) * SECTOR, 0xEE);  // the cut sector padded out
  image.insert(image.end(), vob.begin(), vob.begin() + 150 * SECTOR);
  const fixture::TempFile loose(vob);
  const fixture::TempFile split(image);
  const Descriptor looseFd(::open(loose.path().c_str(), O_RDONLY | O_CLOEXEC));
  const Descriptor splitFd(::open(split.path().c_str(), O_RDONLY | O_CLOEXEC));
  const std::uint64_t second = 150 * SECTOR;
  const FileLocation extents{
      splitFd.get(), {{(3 + 151) * SECTOR, second}, {3 * SECTOR, vob.size() - second}}, vob.size()};

  for (const FileLocation& location : {FileLocation::from(looseFd.get(), 0), extents}) {
    std::string report;
    std::string diagnostics;
    Output out(report, diagnostics);
    MenuVob inRuns("VTS_01_0.VOB", location, LoadSettings{});
    MenuVob alone("VTS_01_0.VOB", location, LoadSettings{});
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      SCOPED_TRACE(wanted[i]);
      const std::span<const std::uint32_t> next = std::span(wanted).subspan(i + 1);
      const std::optional<std::span<const std::uint8_t>> held =
          inRuns.heldSector(out, wanted[i], next);
      ASSERT_TRUE(held.has_value());
      EXPECT_EQ(std::vector<std::uint8_t>(held->begin(), held->end()), sectorOf(vob, wanted[i]));
      EXPECT_EQ(alone.sector(out, wanted[i]), sectorOf(vob, wanted[i]));
    }
    EXPECT_EQ(inRuns.sectorsRead(), wanted.size());
    EXPECT_EQ(inRuns.length(), vob.size());
    EXPECT_EQ(diagnostics, "");
  }
}

}  // namespace
