#include "io/json_writer.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "io/format.hpp"

namespace {

// nlohmann's serializer, for its escaping of strings and its shortest round-trip
// spelling of doubles.
std::string dumped(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The bytes that stand in a JSON string as they are: printable ASCII other than the
// quote and the backslash. A table: one look per byte of every name and value written.
constexpr std::array<bool, 256> PLAIN_BYTES = [] {
  std::array<bool, 256> plain{};
  for (unsigned c = 0x20; c < 0x7F; ++c) {
    plain[c] = c != '"' && c != '\\';
  }
  return plain;
}();

// A string as JSON: plain bytes stand as they are (names and most values), anything
// else goes through the serializer.
void appendString(std::string& text, std::string_view value) {
  const bool plain = std::all_of(value.begin(), value.end(),
                                 [](char c) { return PLAIN_BYTES[static_cast<unsigned char>(c)]; });
  if (!plain) {
    text += dumped(value);
    return;
  }
  text.push_back('"');
  text += value;
  text.push_back('"');
}

}  // namespace

void JsonWriter::newLine(std::size_t level) {
  text_.push_back('\n');
  if (layout_ == Layout::INDENTED) {
    text_.append(2 * level, ' ');
  }
}

void JsonWriter::beginValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (open_.empty()) {
    return;  // the document's own value
  }
  if (open_.back().elements++ > 0) {
    text_.push_back(',');
  }
  if (layout_ == Layout::INDENTED || lineBreak_) {
    newLine(open_.size());
  }
  lineBreak_ = false;
}

void JsonWriter::begin(char opener, char closer) {
  beginValue();
  text_.push_back(opener);
  open_.push_back({closer});
}

void JsonWriter::end() {
  const Open closing = open_.back();
  open_.pop_back();
  if ((layout_ == Layout::INDENTED && closing.elements > 0) || lineBreak_) {
    newLine(open_.size());
  }
  lineBreak_ = false;
  text_.push_back(closing.closer);
}

void JsonWriter::beginObject() {
  begin('{', '}');
}

void JsonWriter::endObject() {
  end();
}

void JsonWriter::beginArray() {
  begin('[', ']');
}

void JsonWriter::endArray() {
  end();
}

void JsonWriter::key(std::string_view name) {
  beginValue();
  appendString(text_, name);
  text_ += layout_ == Layout::INDENTED ? ": " : ":";
  afterKey_ = true;
}

void JsonWriter::string(std::string_view value) {
  beginValue();
  appendString(text_, value);
}

void JsonWriter::number(std::uint64_t value) {
  beginValue();
  formatInto<"%d">(text_, value);
}

void JsonWriter::number(double value) {
  beginValue();
  text_ += dumped(value);
}

void JsonWriter::null() {
  beginValue();
  text_ += "null";
}

void JsonWriter::boolean(bool value) {
  beginValue();
  text_ += value ? "true" : "false";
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
    key("truncated");
    boolean(true);
  }
  closeTo(0);
}

void JsonWriter::restore(Checkpoint point) {
  open_ = std::move(point.open);
  afterKey_ = point.afterKey;
  lineBreak_ = false;
}
