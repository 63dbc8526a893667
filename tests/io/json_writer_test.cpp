#include "io/json_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using Layout = JsonWriter::Layout;

std::string written(Layout layout, const std::function<void(JsonWriter&)>& write) {
  std::string text;
  JsonWriter json(text, layout);
  write(json);
  return text;
}

// A document of every kind of value, nested and empty containers among them.
void sample(JsonWriter& json) {
  json.beginObject();
  json.key("n");
  json.number(std::uint64_t{4294967295U});
  json.key("s");
  json.string("a\"b\\c\x01");
  json.key("none");
  json.null();
  json.key("yes");
  json.boolean(true);
  json.key("seconds");
  json.beginArray();
  json.number(0.0);
  json.number(1.5);
  json.number(3600.04);
  json.endArray();
  json.key("empty");
  json.beginArray();
  json.endArray();
  json.key("rows");
  json.beginArray();
  json.beginObject();
  json.key("inner");
  json.beginObject();
  json.endObject();
  json.key("maybe");
  json.optional(std::optional<unsigned>());
  json.endObject();
  json.endArray();
  json.endObject();
}

TEST(JsonWriter, CompactAndIndentedAsTheSerializerWritesThem) {
  const std::string compact = written(Layout::COMPACT, sample);
  EXPECT_EQ(compact,
            "{\"n\":4294967295,\"s\":\"a\\\"b\\\\c\\u0001\",\"none\":null,\"yes\":true,"
            "\"seconds\":[0.0,1.5,3600.04],\"empty\":[],\"rows\":[{\"inner\":{},\"maybe\":null}]}");
  // Two blanks a level, ": " after a name, empty containers closed on their line.
  const std::string indented = written(Layout::INDENTED, sample);
  EXPECT_EQ(indented, nlohmann::ordered_json::parse(compact).dump(2));
  EXPECT_NE(indented.find("\n  \"empty\": [],\n"), std::string::npos) << indented;
}

TEST(JsonWriter, LineBreaksWhereTheCompactFormAsksForThem) {
  const auto lines = [](std::size_t elements) {
    return written(Layout::COMPACT, [&](JsonWriter& json) {
      json.beginArray();
      for (std::size_t i = 0; i < elements; ++i) {
        json.nextOnNewLine();
        json.number(std::uint64_t{i});
      }
      json.nextOnNewLine();
      json.endArray();
    });
  };
  EXPECT_EQ(lines(0), "[\n]");
  EXPECT_EQ(lines(2), "[\n0,\n1\n]");
}

TEST(JsonWriter, TextThatIsNotUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(written(Layout::COMPACT, [](JsonWriter& json) { json.string("VOL\xC3\x28\xFF"); }),
            "\"VOL\xEF\xBF\xBD(\xEF\xBF\xBD\"");
}

// Output that stops anywhere can be made a whole document: every open container ends,
// innermost first, and a name left without its value gets null.
TEST(JsonWriter, CloseAllEndsTheDocumentWhereItStands) {
  struct Case {
    const char* name;
    std::function<void(JsonWriter&)> write;
    std::size_t depth;
    const char* closed;
  };
  const Case cases[] = {
      {"nothing open", [](JsonWriter& json) { json.number(std::uint64_t{1}); }, 0, "1"},
      {"inside an array of objects",
       [](JsonWriter& json) {
         json.beginObject();
         json.key("a");
         json.beginArray();
         json.number(std::uint64_t{1});
         json.beginObject();
       },
       3, "{\"a\":[1,{}]}"},
      {"after a name",
       [](JsonWriter& json) {
         json.beginObject();
         json.key("a");
         json.beginObject();
         json.key("b");
       },
       2, "{\"a\":{\"b\":null}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Layout layout : {Layout::COMPACT, Layout::INDENTED}) {
      std::string text;
      JsonWriter json(text, layout);
      c.write(json);
      EXPECT_EQ(json.depth(), c.depth);
      json.closeAll();
      EXPECT_EQ(json.depth(), 0U);
      EXPECT_EQ(nlohmann::ordered_json::parse(text), nlohmann::ordered_json::parse(c.closed))
          << text;
    }
  }
}

}  // namespace
