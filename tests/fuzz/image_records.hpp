// The disc image fuzzer's input: an image as the records of its sectors that are not
// all zero, so that a mutation lands on a descriptor or an information file, not on the
// zeros between them. A record is a 2-byte little-endian sector number and the sector's
// 2048 bytes; a last record cut short ends the image inside its sector. Sectors not
// named are zero; the image ends after the highest sector named; a sector named twice
// holds the later record. A record numbered SIZE_RECORD names no sector: its first four
// bytes (little-endian) give the image at least that many sectors, up to
// MOST_IMAGE_SECTORS, so that a small input stands for a large sparse image whose
// sectors it does not hold read as zeros (a file entry or a directory a gigabyte long).
// A record numbered REPEAT_RECORD names no sector either: its first two bytes
// (little-endian) make the next record's sector stand for that many sectors from its
// number on, each holding its bytes; so that a small input stands for a directory of
// tens of thousands of entries, or any run of like sectors larger than the input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace image_records {

inline constexpr std::size_t SECTOR = 2048;
inline constexpr std::size_t RECORD = 2 + SECTOR;

// Sector numbers are taken modulo this: an image of at most 8 MiB, so that a mutated
// number cannot make every run write hundreds of megabytes of zeros.
inline constexpr std::size_t MOST_SECTORS = 4096;

inline constexpr std::size_t SIZE_RECORD = 0xFFFF;
inline constexpr std::size_t REPEAT_RECORD = 0xFFFE;
// 1.25 GiB: a gigabyte's extent fits, and the image (a sparse file, its holes read as
// zeros without memory of their own) stays under the fuzzer's RSS limit whatever is read.
inline constexpr std::size_t MOST_IMAGE_SECTORS = std::size_t{640} << 10;

struct Sector {
  std::size_t number;
  std::span<const std::uint8_t> bytes;  // 2048, or fewer in a last record cut short
};

// The sectors that `records` name, and the size of the image they make.
inline std::vector<Sector> sectorsOf(std::span<const std::uint8_t> records, std::size_t& size) {
  std::vector<Sector> sectors;
  size = 0;
  std::size_t repeat = 1;  // how many sectors the next record's stands for
  for (std::size_t at = 0; at + 2 < records.size(); at += RECORD) {
    const std::size_t named = records[at] | std::size_t{records[at + 1]} << 8;
    const std::size_t length = std::min(SECTOR, records.size() - at - 2);
    if (named == SIZE_RECORD) {
      std::size_t claimed = 0;
      for (std::size_t i = 0; i < 4 && i < length; ++i) {
        claimed |= std::size_t{records[at + 2 + i]} << (8 * i);
      }
      size = std::max(size, std::min(claimed, MOST_IMAGE_SECTORS) * SECTOR);
      continue;
    }
    if (named == REPEAT_RECORD) {
      repeat = length < 2
                   ? 1
                   : std::max<std::size_t>(records[at + 2] | std::size_t{records[at + 3]} << 8, 1);
      continue;
    }
    const std::size_t number = named % MOST_SECTORS;
    // Sector numbers past MOST_SECTORS end the run: the image stays within it.
    for (std::size_t k = 0; k < repeat && number + k < MOST_SECTORS; ++k) {
      sectors.push_back({number + k, records.subspan(at + 2, length)});
      size = std::max(size, (number + k) * SECTOR + length);
    }
    repeat = 1;
  }
  return sectors;
}

// The records of `image`'s sectors that are not all zero; with `sectors` past the
// image's, a size record first, that makes the image that long.
inline std::vector<std::uint8_t> compress(std::span<const std::uint8_t> image,
                                          std::size_t sectors = 0) {
  std::vector<std::uint8_t> records;
  if (sectors * SECTOR > image.size()) {
    records.push_back(SIZE_RECORD & 0xFF);
    records.push_back(SIZE_RECORD >> 8);
    for (std::size_t i = 0; i < 4; ++i) {
      records.push_back(static_cast<std::uint8_t>(sectors >> (8 * i)));
    }
    records.resize(records.size() + SECTOR - 4);
  }
  const auto sectorAt = [&](std::size_t sector) {
    return image.subspan(sector * SECTOR, std::min(SECTOR, image.size() - sector * SECTOR));
  };
  for (std::size_t sector = 0; sector * SECTOR < image.size() && sector < MOST_SECTORS; ++sector) {
    const auto bytes = sectorAt(sector);
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) {
      continue;
    }
    // A run of like whole sectors is one record after a repeat record.
    std::size_t run = 1;
    while (bytes.size() == SECTOR && run < 0xFFFF && sector + run < MOST_SECTORS &&
           (sector + run + 1) * SECTOR <= image.size() &&
           std::equal(bytes.begin(), bytes.end(), sectorAt(sector + run).begin())) {
      ++run;
    }
    if (run > 2) {
      records.push_back(REPEAT_RECORD & 0xFF);
      records.push_back(REPEAT_RECORD >> 8);
      records.push_back(static_cast<std::uint8_t>(run & 0xFF));
      records.push_back(static_cast<std::uint8_t>(run >> 8));
      records.resize(records.size() + SECTOR - 2);
    } else {
      run = 1;
    }
    records.push_back(static_cast<std::uint8_t>(sector & 0xFF));
    records.push_back(static_cast<std::uint8_t>(sector >> 8));
    records.insert(records.end(), bytes.begin(), bytes.end());
    sector += run - 1;
  }
  return records;
}

}  // namespace image_records
