// A JSON document written as it is built: each value goes onto the caller's text as soon
// as it is given, so a long document never stands whole in memory, and the caller hands
// the text on in pieces.
//
// The writer keeps the arrays and objects still open, innermost last, so that a document
// whose output stops can be ended where it stands (closeAll). Text of the file goes out
// as valid UTF-8 whatever its bytes: what is not UTF-8 becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
  struct Open {
    char closer;
    std::size_t elements = 0;
  };

 public:
  enum class Layout : std::uint8_t {
    COMPACT,   // no blanks; a line break only where nextOnNewLine asks for one
    INDENTED,  // every member and element on a line of its own, two blanks a level
  };

  JsonWriter(std::string& text, Layout layout) : text_(text), layout_(layout) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // The next member of the open object: its name, then its value.
  void key(std::string_view name);

  void string(std::string_view value);
  void number(std::uint64_t value);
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

  // COMPACT: the next element, or the end of the open container, starts a new line.
  void nextOnNewLine() { lineBreak_ = true; }

  // How many arrays and objects are open.
  std::size_t depth() const { return open_.size(); }
  // Ends every array and object still open, innermost first; a member whose value was
  // not given gets null.
  void closeAll();
  // The same, down to `depth` open arrays and objects.
  void closeTo(std::size_t depth);

  // What is open at a point of the document, taken as a piece goes out, so that a
  // document whose next piece the output drops can be closed where its printed text
  // ends: restore() forgets what was written after the checkpoint.
  struct Checkpoint {
    std::vector<Open> open;
    bool afterKey = false;
  };
  Checkpoint checkpoint() const { return {open_, afterKey_}; }
  void restore(Checkpoint point);
  // Ends a document that the output budget cut: everything open is closed but the
  // document's own object, which gets "truncated": true and then closes too.
  void closeTruncated();

 private:
  void put(std::string_view value) { string(value); }
  void put(const std::string& value) { string(value); }
  void put(unsigned value) { number(std::uint64_t{value}); }
  void put(std::uint64_t value) { number(value); }
  void put(double value) { number(value); }
  // What stands before a value: its separator from the one before, and its line.
  void beginValue();
  void begin(char opener, char closer);
  void end();
  void newLine(std::size_t level);

  std::string& text_;
  Layout layout_;
  std::vector<Open> open_;
  bool afterKey_ = false;
  bool lineBreak_ = false;
};
