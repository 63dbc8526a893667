// The disc image fuzzer's input: an image as the records of its sectors that are not
// all zero, so that a mutation lands on a descriptor or an information file, not on the
// zeros between them. A record is a 2-byte little-endian sector number and the sector's
// 2048 bytes; a last record cut short ends the image inside its sector. Sectors not
// named are zero; the image ends after the highest sector named.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace image_records {

inline constexpr std::size_t SECTOR = 2048;
inline constexpr std::size_t RECORD = 2 + SECTOR;

// The image that `records` describe.
inline std::vector<std::uint8_t> expand(std::span<const std::uint8_t> records) {
  std::vector<std::uint8_t> image;
  for (std::size_t at = 0; at + 2 < records.size(); at += RECORD) {
    const std::size_t sector = records[at] | std::size_t{records[at + 1]} << 8;
    const std::size_t length = std::min(SECTOR, records.size() - at - 2);
    const std::size_t end = sector * SECTOR + length;
    if (image.size() < end) {
      image.resize(end);
    }
    std::copy_n(records.begin() + static_cast<std::ptrdiff_t>(at + 2), length,
                image.begin() + static_cast<std::ptrdiff_t>(sector * SECTOR));
  }
  return image;
}

// The records of `image`'s sectors that are not all zero.
inline std::vector<std::uint8_t> compress(std::span<const std::uint8_t> image) {
  std::vector<std::uint8_t> records;
  for (std::size_t sector = 0; sector * SECTOR < image.size() && sector <= 0xFFFF; ++sector) {
    const auto bytes =
        image.subspan(sector * SECTOR, std::min(SECTOR, image.size() - sector * SECTOR));
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) {
      continue;
    }
    records.push_back(static_cast<std::uint8_t>(sector & 0xFF));
    records.push_back(static_cast<std::uint8_t>(sector >> 8));
    records.insert(records.end(), bytes.begin(), bytes.end());
  }
  return records;
}

}  // namespace image_records
