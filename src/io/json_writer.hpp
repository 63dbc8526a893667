// A JSON document written as it is built: each value goes onto the writer's text as soon
// as it is given, so a long document never stands whole in memory, and the caller hands
// the text on in pieces (io/json_output.hpp).
//
// The writer keeps the arrays and objects still open, innermost last, so that a document
// whose output stops can be ended where it stands (closeAll). Text of the file goes out
// as valid UTF-8 whatever its bytes: what is not UTF-8 becomes U+FFFD.
//
// The text is the one the JSON library's serializer writes for the same document
// (dump(-1) for COMPACT, dump(2) for INDENTED), but for arrays begun with
// beginLineArray, which INDENTED writes on one line: [1, 2, 3]. Every value is written
// straight into the writer's text, nothing allocated but the text's growth: names as they
// stand (checked when the program is compiled), integers and whole doubles two digits at
// a time, other doubles by the serializer's own digit generation, strings through a table
// of the bytes that need an escape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The name of an object's member: a literal of the program, checked when it is compiled
// to be printable ASCII without a quote or a backslash, so that it is written as it
// stands. It is kept as it is written, quoted and followed by ": ", in a block that is
// copied whole, one fixed-size move a name, from static storage (JSON_NAME): a block
// built on the stack at each call would be read back before its stores are done.
struct JsonName {
  static constexpr std::size_t BLOCK = 32;

  template <std::size_t N>
  consteval JsonName(const char (&name)[N]) : size(N + 3) {  // NOLINT: implicit
    static_assert(N + 3 <= BLOCK, "a JSON name is at most 28 characters");
    text[0] = '"';
    for (std::size_t i = 0; i + 1 < N; ++i) {
      const char c = name[i];
      if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
        throw "a JSON name is written as it stands: printable ASCII, no quote, no backslash";
      }
      text[i + 1] = c;
    }
    text[N] = '"';
    text[N + 1] = ':';
    text[N + 2] = ' ';
  }

  // The name quoted, a colon and a blank; zeros fill the block after them.
  char text[BLOCK] = {};
  std::size_t size;  // of the name quoted, the colon and the blank
};

template <JsonName Name>
inline constexpr JsonName JSON_NAME = Name;

// The writer's value writers, which its inline parts call: each writes at `at`, which has
// room for the value, and returns the end.
namespace json_detail {
// Indentation is copied from here in one fixed-size move for the usual depths.
inline constexpr std::size_t INDENT_COPY = 16;
inline constexpr char BLANKS[INDENT_COPY + 1] = "                ";
// The most a double takes: a sign, 17 digits, "0." and four zeros before them, or a point
// and an exponent after them.
inline constexpr std::size_t DOUBLE_ROOM = 32;
// `value` as a JSON string; the room is 2 + 6 bytes a byte of it.
char* escaped(char* at, std::string_view value);
// `value` in decimal.
char* decimal(char* at, std::uint64_t value);
// "00" to "99": decimal digits are written two at a time.
inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
// The same, with the values of one or two digits (most of a document's) written inline.
inline char* number(char* at, std::uint64_t value) {
  if (value < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  if (value < 100) {
    std::memcpy(at, DIGIT_PAIRS + 2 * value, 2);
    return at + 2;
  }
  return decimal(at, value);
}
// Null when not finite.
char* writeDouble(char* at, double value);
char* writeBoolean(char* at, bool value);
}  // namespace json_detail

class JsonWriter {
  struct Open {
    char closer;
    bool oneLine = false;
    std::size_t elements = 0;
  };

 public:
  enum class Layout : std::uint8_t {
    COMPACT,   // no blanks; a line break only where nextOnNewLine asks for one
    INDENTED,  // every member and element on a line of its own, two blanks a level
  };

  explicit JsonWriter(Layout layout) : layout_(layout) {}

  // The text written since the last clearText.
  std::string_view text() const { return {text_.data(), used_}; }
  // Forgets the text (what is open stays open), keeping its room for the next piece.
  void clearText() { used_ = 0; }
  // Keeps the first `size` bytes of the text.
  void cutText(std::size_t size) { used_ = size < used_ ? size : used_; }
  // A newline after the document.
  void lineEnd();

  void beginObject();
  void endObject();
  void beginArray();
  // An array written on one line in either layout ("[1, 2, 3]" when INDENTED): for
  // arrays of numbers.
  void beginLineArray();
  void endArray();
  // The next member of the open object: its name, then its value.
  template <JsonName Name>
  void key() {
    key(JSON_NAME<Name>);
  }
  // The same with a name in static storage, JSON_NAME<"...">.
  void key(const JsonName& name);
  // A member whole, its name and its value, in one write: a number, a boolean, a string,
  // null (nullptr), or an optional one of them (null when empty).
  template <JsonName Name, class T>
  void member(const T& value) {
    member(JSON_NAME<Name>, value);
  }
  template <class T>
  void member(const JsonName& name, const std::optional<T>& value) {
    if (value) {
      member(name, *value);
    } else {
      memberNull(name);
    }
  }
  void member(const JsonName& name, std::uint64_t value);
  void member(const JsonName& name, unsigned value) { member(name, std::uint64_t{value}); }
  void member(const JsonName& name, double value);
  void member(const JsonName& name, bool value);
  void member(const JsonName& name, std::string_view value);
  void member(const JsonName& name, const std::string& value) {
    member(name, std::string_view(value));
  }
  void member(const JsonName& name, const char* value) { member(name, std::string_view(value)); }
  void member(const JsonName& name, std::nullptr_t) { memberNull(name); }
  void memberNull(const JsonName& name);

  void string(std::string_view value);
  void number(std::uint64_t value);
  // As the serializer spells it: "25.0" for an integral value, "1e+16" from 10^15 on,
  // "0.0001" down to 10^-4, "1e-05" below, digits that read back as `value`; null for a
  // value that is not finite.
  void number(double value);
  void boolean(bool value);
  void null();
  template <class T>
  void optional(const std::optional<T>& value) {
    if (value) {
      put(*value);
    } else {
      null();
    }
  }

  // An object of plain members (numbers, booleans, strings, nulls) written through a
  // cursor of its own, which the compiler keeps in registers: for the objects a document
  // holds by the thousand (a title's cells and chapters), each member a few moves. The
  // object is begun when it is made and ended by end(); nothing else is written to the
  // writer meanwhile.
  class Flat {
   public:
    explicit Flat(JsonWriter& json) : json_(json) {
      json.beginObject();
      compact_ = json.layout_ == Layout::COMPACT;
      indent_ = json.indent_;
      direct_ = indent_ <= json_detail::INDENT_COPY;
      at_ = json.text_.data() + json.used_;
      end_ = json.text_.data() + json.text_.size();
    }
    Flat(const Flat&) = delete;
    Flat& operator=(const Flat&) = delete;

    template <JsonName Name, class T>
    void member(const T& value) {
      if (!direct_) [[unlikely]] {
        json_.member<Name>(value);
        return;
      }
      write(JSON_NAME<Name>, value);
    }
    void end() {
      if (direct_) {
        json_.commit(at_);
        json_.open_.back().elements = members_;
      }
      json_.endObject();
    }

   private:
    // Room for the name and `bytes` of value; the separator and the name written.
    char* start(const JsonName& name, std::size_t bytes) {
      const std::size_t wanted = JsonName::BLOCK + bytes + SLACK + indent_;
      if (static_cast<std::size_t>(end_ - at_) < wanted) [[unlikely]] {
        json_.commit(at_);
        at_ = json_.room(JsonName::BLOCK + bytes);
        end_ = json_.text_.data() + json_.text_.size();
      }
      char* at = at_;
      *at = ',';
      at += members_++ > 0 ? 1 : 0;
      if (!compact_) {
        *at++ = '\n';
        std::memcpy(at, json_detail::BLANKS, json_detail::INDENT_COPY);
        at += indent_;
      }
      std::memcpy(at, name.text, JsonName::BLOCK);
      return at + name.size - (compact_ ? 1 : 0);
    }
    void write(const JsonName& name, std::uint64_t value) {
      at_ = json_detail::number(start(name, 20), value);
    }
    void write(const JsonName& name, unsigned value) { write(name, std::uint64_t{value}); }
    void write(const JsonName& name, double value) {
      at_ = json_detail::writeDouble(start(name, json_detail::DOUBLE_ROOM), value);
    }
    void write(const JsonName& name, bool value) {
      at_ = json_detail::writeBoolean(start(name, 5), value);
    }
    void write(const JsonName& name, std::string_view value) {
      at_ = json_detail::escaped(start(name, 2 + 6 * value.size()), value);
    }
    void write(const JsonName& name, const char* value) { write(name, std::string_view(value)); }
    void write(const JsonName& name, std::nullptr_t) {
      char* at = start(name, 4);
      std::memcpy(at, "null", 4);
      at_ = at + 4;
    }
    template <class T>
    void write(const JsonName& name, const std::optional<T>& value) {
      if (value) {
        write(name, *value);
      } else {
        write(name, nullptr);
      }
    }

    JsonWriter& json_;
    char* at_ = nullptr;
    char* end_ = nullptr;
    std::size_t members_ = 0;
    std::size_t indent_ = 0;  // the members' own: held here, where no text store can change it
    bool compact_ = false;
    bool direct_ = true;
  };

  // COMPACT: the next element, or the end of the open container, starts a new line.
  void nextOnNewLine() { lineBreak_ = true; }

  // How many arrays and objects are open.
  std::size_t depth() const { return open_.size(); }
  // Ends every array and object still open, innermost first; a member whose value was
  // not given gets null.
  void closeAll();
  // The same, down to `depth` open arrays and objects.
  void closeTo(std::size_t depth);

  // What is open at a point of the document, kept as a piece goes out, so that a document
  // whose next piece the output drops can be closed where its printed text ends:
  // restore() forgets what was written after the checkpoint (the text aside, which the
  // caller cuts).
  struct Checkpoint {
    std::vector<Open> open;
    bool afterKey = false;
  };
  // Into `point`, whose room is reused: no allocation once it has held as much.
  void checkpoint(Checkpoint& point) const {
    point.open = open_;
    point.afterKey = afterKey_;
  }
  void restore(const Checkpoint& point);
  // Ends a document that the output budget cut: everything open is closed but the
  // document's own object, which gets "truncated": true and then closes too.
  void closeTruncated();

 private:
  // Room kept past every write: a separator, and the indentation's fixed-size copy.
  static constexpr std::size_t SLACK = 2 + 16;

  void put(std::string_view value) { string(value); }
  void put(const std::string& value) { string(value); }
  void put(unsigned value) { number(std::uint64_t{value}); }
  void put(std::uint64_t value) { number(value); }
  void put(double value) { number(value); }
  // Room for `bytes` more bytes of text, with what stands before a value (its separator
  // and its line) on top; returns where the next byte goes.
  char* room(std::size_t bytes) {
    if (text_.size() - used_ < bytes + SLACK + indent_) [[unlikely]] {
      grow(bytes);
    }
    return text_.data() + used_;
  }
  void grow(std::size_t bytes);
  // What stands before a value at `at` (room() made room for it); returns the end. Right
  // after a name nothing does.
  char* beginValue(char* at) {
    if (afterKey_) {
      afterKey_ = false;
      return at;
    }
    return separator(at);
  }
  // The comma before any element but the first, and the element's line.
  char* separator(char* at);
  // A newline and the indentation of the open level.
  char* newLine(char* at) const;
  // Room for the name and `bytes` of value, the separator and the name written: returns
  // where the value goes.
  char* memberAt(const JsonName& name, std::size_t bytes);
  void begin(char opener, char closer, bool oneLine);
  void end();
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }

  // The text's room, not filled in advance: a page is touched only when text reaches it.
  struct Room {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    char* data() const { return bytes.get(); }
    std::size_t size() const { return capacity; }
  };
  Room text_;
  std::size_t used_ = 0;
  Layout layout_;
  std::vector<Open> open_;
  std::size_t indent_ = 0;  // blanks before a line of the open level: two a level
  bool afterKey_ = false;
  bool lineBreak_ = false;
};
