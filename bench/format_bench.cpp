// The formatter alone: 4 million "0x%07x " entries, as a VOBU address map of 16 MiB
// prints them, through the report's output path and through alternatives, so that a
// change to the output path can be judged by itself. Every variant must write the same
// bytes; the program checks that before it times anything.
//   format_bench [ENTRIES]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "io/byte_view.hpp"
#include "io/misc.hpp"
#include "io/output.hpp"

namespace {

// How much text a RawBlock gathers before it writes: 65,536 bytes.
constexpr std::size_t BLOCK = std::size_t{1} << 16;

// Where a variant's text goes: a descriptor, or a string for the comparison.
struct Sink {
  int fd = -1;
  std::string* capture = nullptr;
  // A set `capture` wins over `fd`, so the comparison runs can pass -1 as the descriptor.
  void write(const char* data, std::size_t size) const {
    if (capture != nullptr) {
      capture->append(data, size);
      return;
    }
    // write() may take fewer bytes than it was given, so the loop moves past what was taken and
    // offers the rest again.
    while (size > 0) {
      const ssize_t written = ::write(fd, data, size);
      if (written <= 0) {
        return;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }
};

// A raw block with room past its end for one whole entry, flushed when full.
class RawBlock {
 public:
  explicit RawBlock(Sink sink) : sink_(sink) {}
  // The last, partly filled block goes out only here. A variant's text is therefore complete once
  // its RawBlock has gone out of scope, which in these variants is before run returns.
  ~RawBlock() { flush(); }
  // Returns a place with at least `most` writable bytes. With 65,530 bytes used and 16 asked for,
  // only 6 are left, so the block is flushed and the pointer is to its start again. Nothing counts
  // as written until commit.
  char* reserve(std::size_t most) {
    if (BLOCK - used_ < most) {
      flush();
    }
    return bytes_.data() + used_;
  }
  // `end` must come from the pointer that the latest reserve returned: the fill level is set to
  // its distance from the block's start, not increased by a length.
  void commit(char* end) { used_ = static_cast<std::size_t>(end - bytes_.data()); }
  void flush() {
    sink_.write(bytes_.data(), used_);
    used_ = 0;
  }

 private:
  Sink sink_;
  std::array<char, BLOCK + 64> bytes_{};
  std::size_t used_ = 0;
};

// The two digits of byte b stand at 2b and 2b + 1, so 0x2F finds "2f" at 94 and 95. The table is
// built at compile time and costs the timed runs nothing.
constexpr std::array<char, 512> HEX_PAIRS = [] {
  constexpr char digits[] = "0123456789abcdef";
  std::array<char, 512> pairs{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    pairs[2 * byte] = digits[byte >> 4];
    pairs[2 * byte + 1] = digits[byte & 15];
  }
  return pairs;
}();

// Eight hexadecimal digits from four table look-ups, then the leading zeros beyond the
// width dropped by a shift: no loop, no division, one unaligned 8-byte store. Needs 8
// writable bytes at `out`.
inline char* appendHexZeroPadded(char* out, std::uint32_t value, unsigned width) {
  // For 0x2F000 and width 7 the digits are "0002f000". Five are significant, the width raises the
  // count to 7, and a shift by 8 bits drops one leading zero, which leaves "002f000". The eighth
  // stored byte is then zero and lies at the returned pointer, where the caller's next character
  // replaces it.
  char digits[8];
  std::memcpy(digits, &HEX_PAIRS[2 * (value >> 24)], 2);
  std::memcpy(digits + 2, &HEX_PAIRS[2 * (value >> 16 & 0xFF)], 2);
  std::memcpy(digits + 4, &HEX_PAIRS[2 * (value >> 8 & 0xFF)], 2);
  std::memcpy(digits + 6, &HEX_PAIRS[2 * (value & 0xFF)], 2);
  // Rounds the count of significant bits up to whole digits. The `| 1` makes zero count as one
  // digit; without it, zero at width 0 would give a count of 0 and a shift by 64 bits, which is
  // undefined.
  const unsigned significant = (35 - static_cast<unsigned>(std::countl_zero(value | 1))) / 4;
  // The width may be at most 8, or 8 - count below would wrap around.
  const unsigned count = std::max(significant, width);
  std::uint64_t word = 0;
  std::memcpy(&word, digits, 8);
  static_assert(std::endian::native == std::endian::little);
  word >>= 8 * (8 - count);  // the first digits printed are the low bytes
  std::memcpy(out, &word, 8);
  return out + count;
}

// One way to print the map: run writes the given number of entries to the sink and has to finish
// its output before it returns, since the caller compares or times it right afterwards.
struct Variant {
  const char* name;
  std::function<void(ByteView, std::size_t, Sink)> run;
};

// The order matters at the front: main takes the first variant's text as the expected one and its
// time as the reference for the ratios. Each variant reads entry i at byte 4 + 4 * i, past the
// four bytes that precede the list.
std::vector<Variant> variants() {
  return {
      {"Output::print (the report's path)",
       [](ByteView map, std::size_t entries, Sink sink) {
         std::string ignored;
         if (sink.capture != nullptr) {
           Output out(*sink.capture, ignored);
           for (std::size_t i = 0; i < entries; ++i) {
             out.print<"0x%07x ">(map.be32(4 + 4 * i));
           }
         } else {
           Output out(sink.fd, STDERR_FILENO);
           for (std::size_t i = 0; i < entries; ++i) {
             out.print<"0x%07x ">(map.be32(4 + 4 * i));
           }
         }
       }},
      {"formatInto a reserved string, one write",
       [](ByteView map, std::size_t entries, Sink sink) {
         std::string text;
         // An entry is at most 11 characters: "0x", eight digits and the space. The string thus
         // never has to grow inside the loop.
         text.reserve(entries * 11);
         for (std::size_t i = 0; i < entries; ++i) {
           formatInto<"0x%07x ">(text, map.be32(4 + 4 * i));
         }
         sink.write(text.data(), text.size());
       }},
      {"snprintf into a raw block",
       [](ByteView map, std::size_t entries, Sink sink) {
         RawBlock block(sink);
         for (std::size_t i = 0; i < entries; ++i) {
           char* at = block.reserve(16);
           // The longest entry needs 12 bytes with its terminating null, so 16 never truncate it.
           // `written` leaves the null out, and the next entry overwrites it.
           const int written = std::snprintf(at, 16, "0x%07x ", map.be32(4 + 4 * i));
           block.commit(at + written);
         }
       }},
      {"std::to_chars into a raw block",
       [](ByteView map, std::size_t entries, Sink sink) {
         RawBlock block(sink);
         for (std::size_t i = 0; i < entries; ++i) {
           char* at = block.reserve(16);
           const std::uint32_t value = map.be32(4 + 4 * i);
           *at++ = '0';
           *at++ = 'x';
           // Eight digits hold any 32-bit value, so the conversion cannot run out of room.
           // to_chars writes neither a prefix nor leading zeros, hence the padding below: 0x2F000
           // gives five digits and gets two zeros.
           char digits[8];
           const auto result = std::to_chars(digits, digits + 8, value, 16);
           const auto length = static_cast<std::size_t>(result.ptr - digits);
           if (length < 7) {
             at = std::fill_n(at, 7 - length, '0');
           }
           at = std::copy(digits, result.ptr, at);
           *at++ = ' ';
           block.commit(at);
         }
       }},
      {"hand-written hex appender, raw block",
       [](ByteView map, std::size_t entries, Sink sink) {
         RawBlock block(sink);
         for (std::size_t i = 0; i < entries; ++i) {
           char* at = block.reserve(16);
           *at++ = '0';
           *at++ = 'x';
           // The 8-byte store begins after "0x", so it touches bytes 2 to 9 of the 16 reserved.
           at = appendHexZeroPadded(at, map.be32(4 + 4 * i), 7);
           *at++ = ' ';
           block.commit(at);
         }
       }},
      {"hand-written, unchecked big-endian loads",
       [](ByteView map, std::size_t entries, Sink sink) {
         // The whole list fits the view, as the report checks once before the loop.
         const std::uint8_t* bytes = map.bytes().data() + 4;
         RawBlock block(sink);
         for (std::size_t i = 0; i < entries; ++i) {
           char* at = block.reserve(16);
           // memcpy makes the load valid at any alignment. The byte swap then gives the value on a
           // little-endian machine, which appendHexZeroPadded asserts at compile time.
           std::uint32_t word = 0;
           std::memcpy(&word, bytes + 4 * i, 4);
           *at++ = '0';
           *at++ = 'x';
           at = appendHexZeroPadded(at, __builtin_bswap32(word), 7);
           *at++ = ' ';
           block.commit(at);
         }
       }},
  };
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::size_t entries =
      argc > 1 ? std::strtoull(argv[1], nullptr, 10) : std::size_t{4'000'000};
  // A VOBU address map: increasing sectors, of six to eight hexadecimal digits.
  std::vector<std::uint8_t> bytes(4 + 4 * entries);
  // Steps run from 180 to 579 and average 379.5, so the default 4 million entries end near 1.5
  // thousand million, within 32 bits.
  std::uint32_t sector = 0x2F000;
  for (std::size_t i = 0; i < entries; ++i) {
    for (std::size_t b = 0; b < 4; ++b) {
      // Stores the sector big-endian, highest byte first, as be32 reads it back.
      bytes[4 + 4 * i + b] = static_cast<std::uint8_t>(sector >> (24 - 8 * b));
    }
    sector += 180 + static_cast<std::uint32_t>(i * 37 % 400);
  }
  const ByteView map(bytes);

  const std::vector<Variant> all = variants();
  std::string expected;
  // This text is also the source of the size in the heading printed below.
  all.front().run(map, entries, Sink{-1, &expected});
  for (const Variant& variant : all) {
    std::string text;
    variant.run(map, entries, Sink{-1, &text});
    if (text != expected) {
      std::fprintf(stderr, "format_bench: \"%s\" writes other bytes\n", variant.name);
      return 1;
    }
  }

  const int devNull = ::open("/dev/null", O_WRONLY);
  std::printf("formatter alone: %zu entries of \"0x%%07x \" (%.1f MiB of text) to /dev/null\n",
              entries, static_cast<double>(expected.size()) / (1024.0 * 1024.0));
  double reference = 0;
  for (const Variant& variant : all) {
    // Seven rounds, of which the fourth in order is the median, so a few slow rounds do not move
    // the result.
    std::vector<double> times;
    for (int round = 0; round < 7; ++round) {
      const auto start = std::chrono::steady_clock::now();
      variant.run(map, entries, Sink{devNull, nullptr});
      times.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double seconds = times[times.size() / 2];
    // Still zero only for the first variant, which therefore shows a ratio of 1.00.
    if (reference == 0) {
      reference = seconds;
    }
    std::printf("  %-42s %7.2f ms  %5.2f ns/entry  %5.2f x the report's path\n", variant.name,
                seconds * 1e3, seconds * 1e9 / static_cast<double>(entries), seconds / reference);
  }

  // The line most of a program chain's text is made of: one cell playback entry.
  constexpr std::size_t CELLS = 255 * 644;
  // 164,220 entries of 24 bytes, nearly 4 million bytes in all.
  std::vector<std::uint8_t> cellBytes(24 * CELLS);
  for (std::size_t i = 0; i < cellBytes.size(); ++i) {
    // Takes bits 13 to 20 of the product as filler. It depends on the index alone, so every run
    // prints the same lines.
    cellBytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  }
  const ByteView cells(cellBytes);
  // Shared by the run into a string, which gives the size of the text, and the timed runs to
  // /dev/null, so the rate relates to exactly the text that was timed.
  const auto printCells = [&](Output& out) {
    for (std::size_t at = 0; at + 24 <= cells.size(); at += 24) {
      const ByteView cell = cells.sub(at);
      // Byte 7 holds two things: the low seven bits are printed as the last part of the length,
      // and bit 7 selects the frame rate in the last call. 0xC5 prints as 45 and "30".
      out.print<"\t\tstill_time: %02xs\t cell_cmd: 0x%x\tlen: %02x:%02x:%02x:%02x">(
          cell.u8(2), cell.u8(3), cell.u8(4), cell.u8(5), cell.u8(6), cell.u8(7) & 0x7F);
      out.print<
          "\t1st_vobu_start : 0x%08x \t1st_ilvu_end : 0x%08x \tlast_vobu_start: 0x%08x "
          "\tlast_vobu_end: 0x%08x">(cell.be32(8), cell.be32(12), cell.be32(16), cell.be32(20));
      out.print<"\t(%sframes/s)\n">((cell.u8(7) & 0x80) != 0 ? "30" : "25 non-drop");
    }
  };
  std::string cellText;
  {
    std::string ignored;
    Output out(cellText, ignored);
    printCells(out);
  }
  std::vector<double> times;
  for (int round = 0; round < 7; ++round) {
    const auto start = std::chrono::steady_clock::now();
    {
      // The inner scope ends the Output before the clock is read, so the cost of its destruction
      // is part of the time.
      Output out(devNull, STDERR_FILENO);
      printCells(out);
    }
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  const double seconds = times[times.size() / 2];
  std::printf("  %zu cell playback lines through Output::print: %.2f ms, %.0f MiB/s\n", CELLS,
              seconds * 1e3, static_cast<double>(cellText.size()) / (1024.0 * 1024.0) / seconds);
  ::close(devNull);
  // The timings do not affect the exit status; only a variant that writes other bytes makes the
  // program return 1.
  return 0;
}
