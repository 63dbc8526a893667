// The big-endian accessors and the bounded view through which every report reads a
// loaded buffer (and the image reader its file system's descriptors).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr std::uint16_t getBE16(std::span<const std::uint8_t, 2> bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

constexpr std::uint32_t getBE32(std::span<const std::uint8_t, 4> bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// A read-only window on a loaded buffer. Every read is checked against the window: a
// read that does not fit yields 0 and never touches memory outside. Callers that must
// know test fits() first. origin() is the window's offset within the buffer it was cut
// from, for diagnostics.
class ByteView {
 public:
  constexpr ByteView() = default;
  constexpr explicit ByteView(std::span<const std::uint8_t> bytes, std::size_t origin = 0)
      : bytes_(bytes), origin_(origin) {}

  constexpr std::size_t size() const { return bytes_.size(); }
  constexpr std::size_t origin() const { return origin_; }
  constexpr std::span<const std::uint8_t> bytes() const { return bytes_; }

  // Written so that it cannot overflow, whatever offset a file supplies.
  constexpr bool fits(std::size_t offset, std::size_t count) const {
    return count <= size() && offset <= size() - count;
  }

  constexpr std::uint8_t u8(std::size_t offset) const {
    return fits(offset, 1) ? bytes_[offset] : std::uint8_t{0};
  }
  // A byte taken as signed and widened, as the report prints some fields.
  constexpr int s8(std::size_t offset) const { return static_cast<std::int8_t>(u8(offset)); }
  constexpr std::uint16_t be16(std::size_t offset) const {
    return fits(offset, 2) ? getBE16(bytes_.subspan(offset).first<2>()) : std::uint16_t{0};
  }
  constexpr std::uint32_t be32(std::size_t offset) const {
    return fits(offset, 4) ? getBE32(bytes_.subspan(offset).first<4>()) : std::uint32_t{0};
  }

  // A little-endian field of `width` bytes (1 to 8), as disc images' file systems store
  // them.
  constexpr std::uint64_t le(std::size_t offset, std::size_t width) const {
    if (width > 8 || !fits(offset, width)) {
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      value |= std::uint64_t{bytes_[offset + i]} << (8 * i);
    }
    return value;
  }

  // The window from offset to the end. Past the end it is empty but keeps its true
  // origin, so that a diagnostic names where the table should have been.
  constexpr ByteView sub(std::size_t offset) const {
    return ByteView(bytes_.subspan(std::min(offset, size())), origin_ + offset);
  }

  // How many of `wanted` entries of `width` bytes, starting at `first`, lie wholly
  // inside the view.
  constexpr std::size_t wholeEntries(std::size_t first, std::size_t width,
                                     std::size_t wanted) const {
    if (width == 0 || first > size()) {
      return 0;
    }
    return std::min(wanted, (size() - first) / width);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t origin_ = 0;
};
