#include "misc.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "byte_view.hpp"
#include "fixture/bytes.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "output.hpp"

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
  EXPECT_TRUE(view.fits(16, 0));
  EXPECT_FALSE(view.fits(13, 4));
  EXPECT_FALSE(view.fits(17, 0));
  constexpr std::size_t huge = std::numeric_limits<std::size_t>::max();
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
  const Bytes bytes(0x08 + 24 * 3 + 10);
  const ByteView view = bytes.view();
  EXPECT_EQ(view.wholeEntries(0x08, 24, 2), 2U);
  EXPECT_EQ(view.wholeEntries(0x08, 24, 40), 3U);
  EXPECT_EQ(view.wholeEntries(view.size(), 4, 1), 0U);
  EXPECT_EQ(view.wholeEntries(view.size() + 1, 4, 1), 0U);
}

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

TEST(Output, LongReportsCrossBlocksIntact) {
  // More than one 64 KiB block, and one line longer than a block.
  const std::string longText(100000, 'y');
  std::string expected;
  const auto run = fixture::capture([&](Output& out) {
    for (unsigned i = 0; i < 20000; ++i) {
      out.print<"0x%07x ">(i);
      expected += format<"0x%07x ">(i);
    }
    out.print<"[%s]\n">(longText.c_str());
    expected += "[" + longText + "]\n";
  });
  EXPECT_EQ(run.out.size(), expected.size());
  EXPECT_TRUE(run.out == expected);
}

TEST(Output, DiagnosticsFollowTheReportWrittenSoFar) {
  const auto run = fixture::capture([](Output& out) {
    out.print<"line %d\n">(1);
    out.warn<"table at 0x%x: %d of %d entries lie past the end">(0x1A4, 12, 40);
    out.located<"%s/%d: error in lseek\n">(SourceLocation::current());
    out.print<"line %d\n">(2);
  });
  EXPECT_EQ(run.out, "line 1\nline 2\n");
  const std::string warning =
      "ifo-report: warning: table at 0x1a4: 12 of 40 entries lie past the end\n";
  ASSERT_TRUE(run.err.starts_with(warning)) << run.err;
  // The source file is named relative to the project root.
  EXPECT_TRUE(run.err.substr(warning.size()).starts_with("tests/misc_test.cpp/")) << run.err;
  EXPECT_TRUE(run.err.ends_with(": error in lseek\n")) << run.err;
}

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
  const std::string prefix = "src/misc.cpp/";
  ASSERT_TRUE(run.err.starts_with(prefix)) << run.err;
  EXPECT_NE(run.err.find(": error in lseek\n"), std::string::npos);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2);
}

}  // namespace
