// The lowest layer: big-endian accessors, the bounded byte view every report reads
// through, the one output path for the report and its diagnostics, and the block read
// and table loader.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

inline constexpr std::size_t SECTOR_SIZE = 2048;

// Where a diagnostic is raised. Taken from the compiler's builtins because clang 14
// cannot build std::source_location over libstdc++ 12; a std::source_location still
// converts where the library has one.
class SourceLocation {
 public:
  static consteval SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) {
    return SourceLocation(file, line);
  }
#if defined(__cpp_lib_source_location)
  constexpr SourceLocation(const std::source_location& where)
      : file_(where.file_name()), line_(static_cast<unsigned>(where.line())) {}
#endif
  constexpr const char* file_name() const {
    return file_;
  }
  constexpr unsigned line() const {
    return line_;
  }

 private:
  constexpr SourceLocation(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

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

  // The window from offset to the end; empty when offset lies past the end.
  constexpr ByteView sub(std::size_t offset) const {
    const std::size_t start = std::min(offset, size());
    return ByteView(bytes_.subspan(start), origin_ + start);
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

// Compile-time checked printf-style formats. A format is parsed once, at compile time,
// into its literal pieces and its conversions, so printing is a run of direct appends.
// The subset is what the report uses: %d %x %c %s, with an optional 0 flag and width.
// An unsigned argument prints unsigned under %d too; a signed argument printed with %x
// is widened to 32 bits first, so the byte 0x9C taken as signed prints ffffff9c.
template <std::size_t N>
struct FormatString {
  char text[N]{};
  consteval FormatString(const char (&literal)[N]) { std::copy_n(literal, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

namespace format_detail {

struct Conversion {
  std::size_t literalBegin = 0;  // the literal text ahead of the conversion
  std::size_t literalLength = 0;
  char kind = 'd';
  bool zeroPad = false;
  std::size_t width = 0;
};

template <std::size_t Count>
struct ParsedFormat {
  std::array<Conversion, Count> conversions{};
  std::size_t tailBegin = 0;
};

consteval std::size_t countConversions(std::string_view format) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%') {
      ++count;
    }
  }
  return count;
}

template <std::size_t Count>
consteval ParsedFormat<Count> parse(std::string_view format) {
  ParsedFormat<Count> parsed;
  std::size_t literalBegin = 0;
  std::size_t i = 0;
  for (std::size_t c = 0; c < Count; ++c) {
    while (format[i] != '%') {
      ++i;
    }
    Conversion& conversion = parsed.conversions[c];
    conversion.literalBegin = literalBegin;
    conversion.literalLength = i - literalBegin;
    ++i;
    if (format[i] == '0') {
      conversion.zeroPad = true;
      ++i;
    }
    while (format[i] >= '0' && format[i] <= '9') {
      conversion.width = conversion.width * 10 + static_cast<std::size_t>(format[i] - '0');
      ++i;
    }
    conversion.kind = format[i];
    if (conversion.kind != 'd' && conversion.kind != 'x' && conversion.kind != 'c' &&
        conversion.kind != 's') {
      throw "unsupported conversion in format";  // a compile-time error
    }
    ++i;
    literalBegin = i;
  }
  parsed.tailBegin = literalBegin;
  return parsed;
}

template <FormatString F>
inline constexpr auto kParsed = parse<countConversions(F.view())>(F.view());

// The most a number can take: 16 hexadecimal or 20 decimal digits and a sign.
inline constexpr std::size_t kMaxNumberLength = 21;
// The number writers store whole words, which may reach this far past a number's end.
inline constexpr std::size_t kNumberOverhang = 7;

// The most a format can print, but for the text of its %s arguments.
template <FormatString F>
consteval std::size_t fixedBound() {
  std::size_t bound = F.view().size();  // its literal text and then some
  for (const Conversion& conversion : kParsed<F>.conversions) {
    bound += conversion.kind == 'c' ? std::max(conversion.width, std::size_t{1})
             : conversion.kind == 's'
                 ? conversion.width
                 : std::max(conversion.width, kMaxNumberLength) + kNumberOverhang;
  }
  return bound;
}

template <class T>
constexpr std::string_view asText(T value) {
  if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
    return value != nullptr ? std::string_view(value) : std::string_view("(null)");
  } else {
    return std::string_view(value);
  }
}

template <Conversion C, class T>
constexpr std::size_t textLength(T value) {
  if constexpr (C.kind == 's') {
    return asText(value).size();
  } else {
    return 0;
  }
}

inline char* writePadding(char* out, std::size_t digits, std::size_t width, bool zeroPad) {
  if (width > digits) {
    std::memset(out, zeroPad ? '0' : ' ', width - digits);
    out += width - digits;
  }
  return out;
}

// The eight hexadecimal digits of a 32-bit value, most significant first, as the bytes
// of a word: each nibble is spread into a byte of its own and turned into its digit,
// without a loop or a branch.
constexpr std::uint64_t hexDigits8(std::uint32_t value) {
  std::uint64_t x = value;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
  x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0FULL;  // nibble i in byte i
  const std::uint64_t letters = ((x + 0x0606060606060606ULL) >> 4) & 0x0101010101010101ULL;
  x += 0x3030303030303030ULL + letters * ('a' - '0' - 10);
  if constexpr (std::endian::native == std::endian::little) {
    x = __builtin_bswap64(x);  // the most significant digit at the lowest address
  }
  return x;
}

// Stores the last `count` (1 to 8) of the eight digits at `out`. It stores a whole word,
// so up to seven bytes past the digits are overwritten; the format's bound leaves room.
inline char* writeLastDigits(char* out, std::uint64_t digits8, std::size_t count) {
  const auto dropped = static_cast<unsigned>(8 * (8 - count));
  const std::uint64_t word =
      std::endian::native == std::endian::little ? digits8 >> dropped : digits8 << dropped;
  std::memcpy(out, &word, sizeof word);
  return out + count;
}

inline std::size_t hexDigitCount(std::uint64_t value) {
  return value == 0 ? 1 : static_cast<std::size_t>((std::bit_width(value) + 3) / 4);
}

// `typeDigits` is the most digits the argument's type can have.
inline char* writeHex(char* out, std::uint64_t value, std::size_t typeDigits, std::size_t width,
                      bool zeroPad) {
  // Zero padding up to 16 digits comes with the digits themselves; where it covers every
  // digit the type can have, the digits need no counting.
  const std::size_t zeroPadded = zeroPad ? std::min<std::size_t>(width, 16) : 0;
  std::size_t shown =
      zeroPadded >= typeDigits ? zeroPadded : std::max(hexDigitCount(value), zeroPadded);
  if (!zeroPad) {
    out = writePadding(out, shown, width, false);
  } else if (width > 16) {
    out = writePadding(out, 16, width, true);
  }
  if (shown > 8) {
    out = writeLastDigits(out, hexDigits8(static_cast<std::uint32_t>(value >> 32)), shown - 8);
    shown = 8;
  }
  return writeLastDigits(out, hexDigits8(static_cast<std::uint32_t>(value)), shown);
}

// "00" to "99", so that decimal digits are written two at a time.
inline constexpr std::array<char, 200> kDecimalPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

inline char* writeDecimal(char* out, std::uint64_t magnitude, bool negative, std::size_t width,
                          bool zeroPad) {
  char digits[20];
  char* first = digits + sizeof digits;
  while (magnitude >= 100) {
    first -= 2;
    std::memcpy(first, &kDecimalPairs[2 * (magnitude % 100)], 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    first -= 2;
    std::memcpy(first, &kDecimalPairs[2 * magnitude], 2);
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  const auto count = static_cast<std::size_t>(digits + sizeof digits - first);
  const std::size_t length = count + (negative ? 1 : 0);
  if (!zeroPad) {
    out = writePadding(out, length, width, false);
  }
  if (negative) {
    *out++ = '-';
  }
  if (zeroPad) {
    out = writePadding(out, length, width, true);
  }
  std::memcpy(out, first, count);
  return out + count;
}

template <Conversion C, class T>
char* writeConversion(char* out, T value) {
  if constexpr (C.kind == 's') {
    static_assert(std::is_convertible_v<T, std::string_view> || std::is_same_v<T, const char*>,
                  "%s takes text");
    const std::string_view text = asText(value);
    out = writePadding(out, text.size(), C.width, false);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  } else {
    static_assert(std::is_integral_v<T>, "%d, %x and %c take integers");
    if constexpr (C.kind == 'c') {
      out = writePadding(out, 1, C.width, false);
      *out = static_cast<char>(value);
      return out + 1;
    } else if constexpr (C.kind == 'x') {
      if constexpr (std::is_signed_v<T>) {
        static_assert(sizeof(T) <= 4, "%x of a signed value wider than 32 bits");
        const auto widened = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
        return writeHex(out, widened, 2 * sizeof widened, C.width, C.zeroPad);
      } else {
        return writeHex(out, value, 2 * sizeof value, C.width, C.zeroPad);
      }
    } else if constexpr (std::is_signed_v<T>) {
      const auto wide = static_cast<std::int64_t>(value);
      const std::uint64_t magnitude =
          wide < 0 ? 0 - static_cast<std::uint64_t>(wide) : static_cast<std::uint64_t>(wide);
      return writeDecimal(out, magnitude, wide < 0, C.width, C.zeroPad);
    } else {
      return writeDecimal(out, value, false, C.width, C.zeroPad);
    }
  }
}

// Writes the formatted text at `out`, which has room for the format's bound; returns
// the end of what was written.
template <FormatString F, class... Args>
char* formatTo(char* out, Args... args) {
  constexpr auto& parsed = kParsed<F>;
  static_assert(parsed.conversions.size() == sizeof...(Args),
                "the format's conversions and the arguments differ in number");
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((std::memcpy(out, F.text + parsed.conversions[I].literalBegin,
                  parsed.conversions[I].literalLength),
      out += parsed.conversions[I].literalLength,
      out = writeConversion<parsed.conversions[I]>(out, args)),
     ...);
  }
  (std::index_sequence_for<Args...>{});
  constexpr std::size_t tailLength = F.view().size() - parsed.tailBegin;
  std::memcpy(out, F.text + parsed.tailBegin, tailLength);
  return out + tailLength;
}

template <FormatString F, class... Args>
std::size_t formatBound(Args... args) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (fixedBound<F>() + ... + textLength<kParsed<F>.conversions[I]>(args));
  }
  (std::index_sequence_for<Args...>{});
}

}  // namespace format_detail

// Appends the formatted text to `out`.
template <FormatString F, class... Args>
void formatInto(std::string& out, Args... args) {
  const std::size_t start = out.size();
  out.resize(start + format_detail::formatBound<F>(args...));
  char* end = format_detail::formatTo<F>(out.data() + start, args...);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

template <FormatString F, class... Args>
std::string format(Args... args) {
  std::string text;
  formatInto<F>(text, args...);
  return text;
}

// What a limited Output throws when its limit is reached (see Output::limitOutput).
struct OutputLimitReached {};

// The one output path. The report goes to one buffered stream, written out in large
// blocks; diagnostics go unbuffered to the other, after the report written so far, so
// that in a terminal a diagnostic shows where the report was cut. Either stream can be
// a descriptor or, for tests, a string.
class Output {
 public:
  Output(int reportFd, int diagnosticFd);
  Output(std::string& reportCapture, std::string& diagnosticCapture);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  // Formats straight into the block; the block goes out when the next line would not
  // fit in it.
  template <FormatString F, class... Args>
  void print(Args... args) {
    if (written_ >= limit_) [[unlikely]] {
      limitReached();
    }
    const std::size_t bound = format_detail::formatBound<F>(args...);
    if (bound > block_.size() - used_) {
      flush();
      if (bound > block_.size()) {
        writeReport(format<F>(args...));
        return;
      }
    }
    char* end = format_detail::formatTo<F>(block_.data() + used_, args...);
    used_ = static_cast<std::size_t>(end - block_.data());
  }

  // A diagnostic as it stands.
  template <FormatString F, class... Args>
  void error(Args... args) {
    diagnostic(format<F>(args...));
  }

  // A diagnostic about the program's own state. Its format begins with "%s/%d", which
  // take the reporting source file (relative to the project root) and line.
  template <FormatString F, class... Args>
  void located(SourceLocation where, Args... args) {
    static_assert(F.view().starts_with("%s/%d"), "a located diagnostic names its source");
    diagnostic(format<F>(sourcePath(where), where.line(), args...));
  }

  // One line about a malformed file: what was passed over, and where.
  template <FormatString F, class... Args>
  void warn(Args... args) {
    if (written_ >= limit_) [[unlikely]] {
      limitReached();
    }
    std::string text = "ifo-report: warning: ";
    formatInto<F>(text, args...);
    text.push_back('\n');
    diagnostic(text);
  }

  // The source file of `where`, relative to the project root.
  static const char* sourcePath(const SourceLocation& where);

  // The error-text printer's form: the text, ": ", the description of errno, newline.
  void systemError(const char* text);

  void flush();

  // Ends the report, by throwing OutputLimitReached from the next print or warning, once
  // about `bytes` of report and warnings are out. Only the fuzz target sets a limit: it
  // bounds files whose tables locate each other over and over (2 KiB can print 1.7 GB).
  void limitOutput(std::size_t bytes) { limit_ = bytes; }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  [[noreturn]] static void limitReached();
  void diagnostic(std::string_view text);
  void writeReport(std::string_view text);

  // Held in the object rather than on the heap: a print's room check then needs only
  // `used_` from memory, where a pointer to the block would be reloaded after every
  // character written through it.
  std::array<char, kBlockSize> block_;
  std::size_t used_ = 0;
  int reportFd_ = -1;
  int diagnosticFd_ = -1;
  std::string* reportCapture_ = nullptr;
  std::string* diagnosticCapture_ = nullptr;
  std::size_t written_ = 0;  // report and warning bytes out so far
  std::size_t limit_ = SIZE_MAX;
};

struct ifo_t;

// Reads buffer.size() bytes at the absolute byte position with one seek and one read.
// Returns the read's count, 0 at or past the end of the file, or -1 when the seek or
// the read fails.
std::int64_t ifoReadLB(Output& out, int fd, std::uint64_t position, std::span<std::uint8_t> buffer);

// Loads the table at `sector` into `slot` (1 to 8). Returns 0, or -1 when the table is
// absent or cannot be loaded; the slot then stays empty.
int ifoReadTable(Output& out, ifo_t& ifo, std::uint32_t sector, int slot);
