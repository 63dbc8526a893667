// The report's formatter: printf-style formats checked and parsed at compile time.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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
inline constexpr auto PARSED_FORMAT = parse<countConversions(F.view())>(F.view());

// The most a number can take: 16 hexadecimal or 20 decimal digits and a sign.
inline constexpr std::size_t MAX_NUMBER_LENGTH = 21;
// The number writers store whole words, which may reach this far past a number's end.
inline constexpr std::size_t NUMBER_OVERHANG = 7;

// The most a format can print, but for the text of its %s arguments.
template <FormatString F>
consteval std::size_t fixedBound() {
  std::size_t bound = F.view().size();  // its literal text and then some
  for (const Conversion& conversion : PARSED_FORMAT<F>.conversions) {
    bound += conversion.kind == 'c' ? std::max(conversion.width, std::size_t{1})
             : conversion.kind == 's'
                 ? conversion.width
                 : std::max(conversion.width, MAX_NUMBER_LENGTH) + NUMBER_OVERHANG;
  }
  return bound;
}

// True when the format has a %s, whose text its fixed bound leaves out.
template <FormatString F>
consteval bool hasText() {
  for (const Conversion& conversion : PARSED_FORMAT<F>.conversions) {
    if (conversion.kind == 's') {
      return true;
    }
  }
  return false;
}

// By reference: a view of a by-value std::string would outlive the copy.
template <class T>
constexpr std::string_view asText(const T& value) {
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

// "00" to "ff", so that a byte's two digits are one copy.
inline constexpr std::array<char, 512> HEX_PAIRS = [] {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  std::array<char, 512> pairs{};
  for (std::size_t n = 0; n < 256; ++n) {
    pairs[2 * n] = DIGITS[n >> 4];
    pairs[2 * n + 1] = DIGITS[n & 0x0F];
  }
  return pairs;
}();

// The two digits of byte `byte` as they stand in memory, as a 16-bit word.
inline std::uint64_t hexPair(std::uint32_t byte) {
  std::uint16_t pair = 0;
  std::memcpy(&pair, &HEX_PAIRS[2 * byte], sizeof pair);
  return pair;
}

// The eight hexadecimal digits of a 32-bit value, most significant first, as the bytes
// of a word: a pair of digits from the table for each byte, the four loads independent
// of each other.
inline std::uint64_t hexDigits8(std::uint32_t value) {
  const std::uint64_t first = hexPair(value >> 24);
  const std::uint64_t second = hexPair(value >> 16 & 0xFFU);
  const std::uint64_t third = hexPair(value >> 8 & 0xFFU);
  const std::uint64_t fourth = hexPair(value & 0xFFU);
  if constexpr (std::endian::native == std::endian::little) {
    return first | second << 16 | third << 32 | fourth << 48;
  } else {
    return first << 48 | second << 32 | third << 16 | fourth;
  }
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
  // Zero padding of up to 16 digits is written as leading zero digits of the value; a
  // width of at least the type's most digits shows that many, whatever the value.
  const std::size_t zeroPadded = zeroPad ? std::min<std::size_t>(width, 16) : 0;
  std::size_t shown =
      zeroPadded >= typeDigits ? zeroPadded : std::max(hexDigitCount(value), zeroPadded);
  if (!zeroPad) {
    out = writePadding(out, shown, width, false);
  } else if (width > 16) {
    out = writePadding(out, 16, width, true);
  }
  if (typeDigits == 2 && shown == 2) {
    std::memcpy(out, &HEX_PAIRS[2 * (value & 0xFFU)], 2);  // a byte: one pair
    return out + 2;
  }
  if (shown > 8) {
    out = writeLastDigits(out, hexDigits8(static_cast<std::uint32_t>(value >> 32)), shown - 8);
    shown = 8;
  }
  return writeLastDigits(out, hexDigits8(static_cast<std::uint32_t>(value)), shown);
}

// "00" to "99", so that decimal digits are written two at a time.
inline constexpr std::array<char, 200> DECIMAL_PAIRS = [] {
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
    std::memcpy(first, &DECIMAL_PAIRS[2 * (magnitude % 100)], 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    first -= 2;
    std::memcpy(first, &DECIMAL_PAIRS[2 * magnitude], 2);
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
  constexpr auto& parsed = PARSED_FORMAT<F>;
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
    return (fixedBound<F>() + ... + textLength<PARSED_FORMAT<F>.conversions[I]>(args));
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

// A count and its noun as English says it: "1 button", "2 buttons", "0 buttons". The
// noun is given in the singular and takes an "s".
inline std::string counted(std::uint64_t count, std::string_view noun) {
  std::string text = format<"%d ">(count);
  text += noun;
  if (count != 1) {
    text += 's';
  }
  return text;
}
