#include "io/format.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

TEST(Format, Conversions) {
  EXPECT_EQ((format<"%d|%d|%d">(-5, 0xFFFFFFFFU, std::uint64_t{1} << 32)),
            "-5|4294967295|4294967296");
  EXPECT_EQ((format<"%x %02x %08x">(0x9C, 5, 0xABCU)), "9c 05 00000abc");
  // A signed byte widened before a hexadecimal conversion.
  EXPECT_EQ((format<"%x %02x">(static_cast<std::int8_t>(-100), -1)), "ffffff9c ffffffff");
  EXPECT_EQ((format<"%02x">(0x100)), "100");
  EXPECT_EQ((format<"[%c][%s][%s]">('*', "text", static_cast<const char*>(nullptr))),
            "[*][text][(null)]");
  EXPECT_EQ((format<"%4d|%04d|%4d|%3s|%2c">(42, -7, -7, "a", 'b')), "  42|-007|  -7|  a| b");
  EXPECT_EQ((format<"%d %d">(std::numeric_limits<std::int64_t>::min(), std::uint64_t{0} - 1)),
            "-9223372036854775808 18446744073709551615");
  EXPECT_EQ((format<"no conversions\n">()), "no conversions\n");
}

// The number writers against the C library's printf, at every digit count: values just
// below and at each power of two, in every width the writers treat apart (zero padding
// short of, up to and past the argument type's digits; space padding; past 16 digits).
TEST(Format, NumbersMatchPrintfAtEveryLength) {
  for (unsigned shift = 0; shift < 64; ++shift) {
    for (const std::uint64_t value : {(std::uint64_t{1} << shift) - 1, std::uint64_t{1} << shift}) {
      const auto u32 = static_cast<std::uint32_t>(value);
      const auto u16 = static_cast<std::uint16_t>(value);
      const auto u8 = static_cast<std::uint8_t>(value);
      const auto s32 = static_cast<std::int32_t>(u32);
      std::array<char, 256> expected{};
      std::snprintf(expected.data(), expected.size(),
                    "%" PRIx64 "|%012" PRIx64 "|%20" PRIx64 "|%018" PRIx64
                    "|%x|%08x|%04x|%02x|%02x|%03x|"
                    "%" PRIu64 "|%07" PRIu64 "|%d|%05d|%4u",
                    value, value, value, value, u32, u32, unsigned{u16}, unsigned{u8},
                    unsigned{u16}, unsigned{u8}, value, value, s32, s32, unsigned{u16});
      EXPECT_EQ(
          (format<"%x|%012x|%20x|%018x|%x|%08x|%04x|%02x|%02x|%03x|%d|%07d|%d|%05d|%4d">(
              value, value, value, value, u32, u32, u16, u8, u16, u8, value, value, s32, s32, u16)),
          expected.data())
          << "value " << value;
    }
  }
}

}  // namespace
