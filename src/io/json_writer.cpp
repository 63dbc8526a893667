#include "io/json_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

using json_detail::BLANKS;
using json_detail::INDENT_COPY;

// What a byte of a string becomes: 0 as it stands; a letter, the escape \letter; 'u',
// \u00XX (the other control bytes); 'm', the first byte of a UTF-8 sequence to check.
constexpr std::array<char, 256> ESCAPES = [] {
  std::array<char, 256> escapes{};
  for (unsigned c = 0; c < 0x20; ++c) {
    escapes[c] = 'u';
  }
  escapes['\b'] = 'b';
  escapes['\t'] = 't';
  escapes['\n'] = 'n';
  escapes['\f'] = 'f';
  escapes['\r'] = 'r';
  escapes['"'] = '"';
  escapes['\\'] = '\\';
  for (unsigned c = 0x80; c < 0x100; ++c) {
    escapes[c] = 'm';
  }
  return escapes;
}();

// The length of the UTF-8 sequence that starts at `text[0]` (a byte from 0x80 on) when it
// is whole and valid; otherwise 0, and `prefix` is how many of its bytes make the longest
// start of a valid sequence (at least one), which one U+FFFD replaces.
std::size_t utf8Sequence(std::string_view text, std::size_t& prefix) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  unsigned low = 0x80;  // the range of the second byte; every later one is 80..BF
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
    high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong form
    high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
  } else {
    prefix = 1;  // a continuation byte, or a byte no sequence starts with
    return 0;
  }
  std::size_t i = 1;
  for (; i < length && i < text.size(); ++i) {
    const unsigned next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
      break;
    }
  }
  if (i == length) {
    return length;
  }
  prefix = i;
  return 0;
}

}  // namespace

namespace json_detail {

// `value` as a JSON string at `at`, which has room for 2 + 6 bytes a byte of it.
char* escaped(char* at, std::string_view value) {
  static constexpr char HEX[] = "0123456789abcdef";
  *at++ = '"';
  for (std::size_t i = 0; i < value.size();) {
    const char c = value[i];
    const char escape = ESCAPES[static_cast<unsigned char>(c)];
    if (escape == 0) {
      *at++ = c;
      ++i;
      continue;
    }
    if (escape == 'm') {
      std::size_t prefix = 0;
      const std::size_t length = utf8Sequence(value.substr(i), prefix);
      if (length != 0) {
        std::memcpy(at, value.data() + i, length);
        at += length;
        i += length;
      } else {
        std::memcpy(at, "\xEF\xBF\xBD", 3);  // U+FFFD
        at += 3;
        i += prefix;
      }
      continue;
    }
    *at++ = '\\';
    if (escape == 'u') {
      const auto code = static_cast<unsigned char>(c);
      std::memcpy(at, "u00", 3);
      at[3] = HEX[code >> 4];
      at[4] = HEX[code & 0xF];
      at += 5;
    } else {
      *at++ = escape;
    }
    ++i;
  }
  *at++ = '"';
  return at;
}

// `value` in decimal at `at`, two digits at a time from the last; the values of one or
// two digits, most of a document's, straight away, and 32-bit ones in 32-bit arithmetic.
char* decimal(char* at, std::uint64_t value) {
  if (value < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  if (value < 100) {
    std::memcpy(at, DIGIT_PAIRS + 2 * value, 2);
    return at + 2;
  }
  static constexpr std::array<std::uint64_t, 20> POWERS = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& entry : powers) {
      entry = power;
      power *= 10;
    }
    return powers;
  }();
  // The digits: log10 from the bit width (1233 / 4096 just above log10(2)), one less when
  // the value is below that power of ten.
  const auto guess = static_cast<std::size_t>(std::bit_width(value) * 1233 >> 12);
  const std::size_t digits = guess + 1 - (value < POWERS[guess] ? 1 : 0);
  char* const end = at + digits;
  char* out = end;
  for (; value > UINT32_MAX; out -= 2) {
    std::memcpy(out - 2, DIGIT_PAIRS + 2 * (value % 100), 2);
    value /= 100;
  }
  auto small = static_cast<std::uint32_t>(value);
  for (; small >= 100; out -= 2) {
    std::memcpy(out - 2, DIGIT_PAIRS + 2 * (small % 100), 2);
    small /= 100;
  }
  if (small >= 10) {
    std::memcpy(out - 2, DIGIT_PAIRS + 2 * small, 2);
  } else {
    out[-1] = static_cast<char>('0' + small);
  }
  return end;
}

// `value` (finite, not negative) at `at`, as the serializer spells it. An integral value
// below 10^15 is its integer's digits and ".0", written directly: most of what the views
// write (whole seconds, whole frames). Any other goes through the serializer's own digit
// generation (Grisu2, into the buffer: nothing allocated), which is the shortest spelling
// that reads back most of the time but not always: std::to_chars, always shortest, spells
// about one NTSC time in 400 with a digit less (339.0720666666667 for
// 339.07206666666667), so it would change the documents.
char* positiveDouble(char* at, double value) {
  if (value < 1e15) {
    // Whole when it converts to an integer and back unchanged (no call to floor).
    const auto whole = static_cast<std::uint64_t>(value);
    if (static_cast<double>(whole) != value) {
      return nlohmann::detail::to_chars(at, at + DOUBLE_ROOM, value);
    }
    at = number(at, whole);
    std::memcpy(at, ".0", 2);
    return at + 2;
  }
  return nlohmann::detail::to_chars(at, at + DOUBLE_ROOM, value);
}

// `value` at `at`: null when it is not finite, else a sign for a negative one (and -0)
// and its digits.
char* writeDouble(char* at, double value) {
  if (!std::isfinite(value)) {
    std::memcpy(at, "null", 4);
    return at + 4;
  }
  if (std::signbit(value)) {
    *at++ = '-';
    value = -value;
  }
  return positiveDouble(at, value);
}

char* writeBoolean(char* at, bool value) {
  if (value) {
    std::memcpy(at, "true", 4);
    return at + 4;
  }
  std::memcpy(at, "false", 5);
  return at + 5;
}

}  // namespace json_detail

using json_detail::decimal;
using json_detail::DOUBLE_ROOM;
using json_detail::escaped;
using json_detail::writeBoolean;
using json_detail::writeDouble;

void JsonWriter::grow(std::size_t bytes) {
  // A title of a long film is some 150 KiB of text: the room starts at 256 KiB, which
  // costs only the pages the text reaches, and doubles.
  constexpr std::size_t FIRST_ROOM = std::size_t{256} << 10;
  const std::size_t wanted = used_ + bytes + SLACK + indent_;
  const std::size_t capacity = std::max({wanted, 2 * text_.capacity, FIRST_ROOM});
  auto bytesNow = std::make_unique_for_overwrite<char[]>(capacity);
  if (used_ > 0) {
    std::memcpy(bytesNow.get(), text_.data(), used_);
  }
  text_.bytes = std::move(bytesNow);
  text_.capacity = capacity;
}

char* JsonWriter::newLine(char* at) const {
  *at++ = '\n';
  if (indent_ <= INDENT_COPY) {
    std::memcpy(at, BLANKS, INDENT_COPY);  // room() leaves room for the whole copy
  } else {
    std::memset(at, ' ', indent_);
  }
  return at + indent_;
}

char* JsonWriter::separator(char* at) {
  if (open_.empty()) {
    return at;  // the document's own value
  }
  Open& open = open_.back();
  const bool later = open.elements++ > 0;
  if (layout_ == Layout::INDENTED) {
    lineBreak_ = false;
    if (open.oneLine) {
      if (later) {
        std::memcpy(at, ", ", 2);
        at += 2;
      }
      return at;
    }
    if (later) {
      *at++ = ',';
    }
    return newLine(at);
  }
  if (later) {
    *at++ = ',';
  }
  if (lineBreak_) {
    *at++ = '\n';
    lineBreak_ = false;
  }
  return at;
}

void JsonWriter::begin(char opener, char closer, bool oneLine) {
  char* at = beginValue(room(1));
  *at++ = opener;
  commit(at);
  open_.push_back({closer, oneLine});
  indent_ += 2;
}

void JsonWriter::end() {
  const Open closing = open_.back();
  open_.pop_back();
  indent_ -= 2;
  char* at = room(1);
  // A line array never breaks its line when indented; COMPACT breaks one where asked.
  const bool newLine = layout_ == Layout::INDENTED
                           ? !closing.oneLine && (closing.elements > 0 || lineBreak_)
                           : lineBreak_;
  if (newLine) {
    if (layout_ == Layout::INDENTED) {
      at = this->newLine(at);
    } else {
      *at++ = '\n';
    }
  }
  lineBreak_ = false;
  *at++ = closing.closer;
  commit(at);
}

void JsonWriter::lineEnd() {
  char* at = room(1);
  *at++ = '\n';
  commit(at);
}

void JsonWriter::beginObject() {
  begin('{', '}', false);
}

void JsonWriter::endObject() {
  end();
}

void JsonWriter::beginArray() {
  begin('[', ']', false);
}

void JsonWriter::beginLineArray() {
  begin('[', ']', true);
}

void JsonWriter::endArray() {
  end();
}

char* JsonWriter::memberAt(const JsonName& name, std::size_t bytes) {
  // A member stands in an object, never right after a name nor in a line array: only
  // its comma and its line before it.
  char* at = room(JsonName::BLOCK + bytes);
  if (open_.back().elements++ > 0) {
    *at++ = ',';
  }
  if (layout_ == Layout::INDENTED) {
    at = newLine(at);
  } else if (lineBreak_) {
    *at++ = '\n';
    lineBreak_ = false;
  }
  std::memcpy(at, name.text, JsonName::BLOCK);
  // COMPACT: no blank after the colon.
  return at + name.size - (layout_ == Layout::INDENTED ? 0 : 1);
}

void JsonWriter::key(const JsonName& name) {
  commit(memberAt(name, 0));
  afterKey_ = true;
}

void JsonWriter::member(const JsonName& name, std::uint64_t value) {
  commit(decimal(memberAt(name, 20), value));
}

void JsonWriter::member(const JsonName& name, double value) {
  commit(writeDouble(memberAt(name, DOUBLE_ROOM), value));
}

void JsonWriter::member(const JsonName& name, bool value) {
  commit(writeBoolean(memberAt(name, 5), value));
}

void JsonWriter::member(const JsonName& name, std::string_view value) {
  commit(escaped(memberAt(name, 2 + 6 * value.size()), value));
}

void JsonWriter::memberNull(const JsonName& name) {
  char* at = memberAt(name, 4);
  std::memcpy(at, "null", 4);
  commit(at + 4);
}

void JsonWriter::string(std::string_view value) {
  commit(escaped(beginValue(room(2 + 6 * value.size())), value));
}

void JsonWriter::number(std::uint64_t value) {
  commit(decimal(beginValue(room(20)), value));
}

void JsonWriter::number(double value) {
  commit(writeDouble(beginValue(room(DOUBLE_ROOM)), value));
}

void JsonWriter::null() {
  char* at = beginValue(room(4));
  std::memcpy(at, "null", 4);
  commit(at + 4);
}

void JsonWriter::boolean(bool value) {
  commit(writeBoolean(beginValue(room(5)), value));
}

void JsonWriter::closeAll() {
  closeTo(0);
}

void JsonWriter::closeTo(std::size_t depth) {
  if (afterKey_ && open_.size() > depth) {
    null();
  }
  while (open_.size() > depth) {
    end();
  }
}

void JsonWriter::closeTruncated() {
  closeTo(1);
  if (depth() == 1) {
    key<"truncated">();
    boolean(true);
  }
  closeTo(0);
}

void JsonWriter::restore(const Checkpoint& point) {
  open_ = point.open;
  indent_ = 2 * open_.size();
  afterKey_ = point.afterKey;
  lineBreak_ = false;
}
