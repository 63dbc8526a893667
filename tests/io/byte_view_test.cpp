/*
 * Checks reads of big- and little-endian integers from raw bytes, and what a bounded view of a
 * buffer answers at and beyond its edges. The view tests build a small buffer, take a view of it
 * and compare results with values worked out by hand. Offsets near the top of the size_t range
 * show that the bounds checks hold where a plain sum would wrap.
 */
#include "io/byte_view.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "fixture/bytes.hpp"

namespace {

using fixture::Bytes;

TEST(BigEndian, ReadsUnsigned) {
  const std::uint8_t be16[] = {0xFF, 0xFE};
  const std::uint8_t be32[] = {0x80, 0x00, 0x00, 0x01};
  EXPECT_EQ(getBE16(be16), 65534U);
  EXPECT_EQ(getBE32(be32), 0x80000001U);
}

TEST(ByteView, ReadsInsideAndNothingOutside) {
  const Bytes bytes{0x12, 0x34, 0x56, 0x78, 0x9C};
  const ByteView view = bytes.view();
  EXPECT_EQ(view.be32(0), 0x12345678U);
  EXPECT_EQ(view.be16(3), 0x789CU);
  // 0x9C is 156 unsigned; as a signed byte, 156 - 256 = -100.
  EXPECT_EQ(view.s8(4), -100);
  EXPECT_EQ(view.u8(4), 0x9CU);
  // Reads that do not fit give 0.
  EXPECT_EQ(view.be32(2), 0U);
  EXPECT_EQ(view.be16(4), 0U);
  EXPECT_EQ(view.u8(5), 0U);
  EXPECT_EQ(view.be32(std::numeric_limits<std::size_t>::max()), 0U);
}

TEST(ByteView, FitsNeverWraps) {
  const Bytes bytes(16);
  const ByteView view = bytes.view();
  EXPECT_TRUE(view.fits(12, 4));
  // An empty range may start exactly at the end, but not one byte beyond it.
  EXPECT_TRUE(view.fits(16, 0));
  EXPECT_FALSE(view.fits(13, 4));
  EXPECT_FALSE(view.fits(17, 0));
  constexpr std::size_t huge = std::numeric_limits<std::size_t>::max();
  // Added up, these three pairs wrap to 1, 1 and 0, which would pass a check of offset + length <=
  // 16.
  EXPECT_FALSE(view.fits(huge, 2));
  EXPECT_FALSE(view.fits(2, huge));
  EXPECT_FALSE(view.fits(huge - 1, 2));
}

TEST(ByteView, SubViewKeepsItsOrigin) {
  Bytes bytes(32);
  bytes.be16(0x14, 0xBEEF);
  const ByteView inner = bytes.view().sub(0x10);
  EXPECT_EQ(inner.size(), 16U);
  EXPECT_EQ(inner.origin(), 0x10U);
  // Offset 4 of the inner view is 0x10 + 4 = 0x14 in the buffer.
  EXPECT_EQ(inner.be16(4), 0xBEEFU);
  EXPECT_EQ(inner.sub(4).origin(), 0x14U);
  const ByteView past = bytes.view().sub(100);
  EXPECT_EQ(past.size(), 0U);
  EXPECT_EQ(past.u8(0), 0U);
  // Past the end the view is empty but names where it should have begun.
  EXPECT_EQ(past.origin(), 100U);
  EXPECT_EQ(past.sub(4).origin(), 104U);
}

TEST(ByteView, WholeEntries) {
  // 90 bytes: after the first 8, 82 remain, enough for three entries of 24 with 10 left over.
  const Bytes bytes(0x08 + 24 * 3 + 10);
  const ByteView view = bytes.view();
  EXPECT_EQ(view.wholeEntries(0x08, 24, 2), 2U);
  EXPECT_EQ(view.wholeEntries(0x08, 24, 40), 3U);
  EXPECT_EQ(view.wholeEntries(view.size(), 4, 1), 0U);
  // Here size minus offset would wrap to a huge count if subtracted unchecked.
  EXPECT_EQ(view.wholeEntries(view.size() + 1, 4, 1), 0U);
}

TEST(ByteView, LittleEndianFieldsInsideOnly) {
  const std::array<std::uint8_t, 10> bytes{0x01, 0x02, 0x03, 0x04, 0x05,
                                           0x06, 0x07, 0x08, 0x09, 0xFF};
  const ByteView view{std::span<const std::uint8_t>(bytes)};
  EXPECT_EQ(view.le(0, 2), 0x0201U);
  EXPECT_EQ(view.le(8, 2), 0xFF09U);
  EXPECT_EQ(view.le(1, 8), 0x0908070605040302U);
  // A field that runs past the end, or an offset near the top of the range, reads 0.
  EXPECT_EQ(view.le(9, 2), 0U);
  EXPECT_EQ(view.le(std::numeric_limits<std::size_t>::max() - 1, 4), 0U);
  // Nine bytes do lie inside the ten, so this 0 comes from the width, not the bounds.
  EXPECT_EQ(view.le(0, 9), 0U);
}

}  // namespace
