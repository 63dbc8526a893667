#include "io/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fixture/json_layout.hpp"

namespace {

using Layout = JsonWriter::Layout;

std::string written(Layout layout, const std::function<void(JsonWriter&)>& write) {
  JsonWriter json(layout);
  write(json);
  return std::string(json.text());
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
      JsonWriter json(layout);
      c.write(json);
      EXPECT_EQ(json.depth(), c.depth);
      json.closeAll();
      EXPECT_EQ(json.depth(), 0U);
      const std::string text(json.text());
      EXPECT_EQ(nlohmann::ordered_json::parse(text), nlohmann::ordered_json::parse(c.closed))
          << text;
    }
  }
}

}  // namespace

namespace {

std::string serialized(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Every double the documents write is a count over 25 or over 30000 (seconds of PAL
// frames, of 1/30000 s ticks, of NTSC frames times 1001): each of the first 300,000 counts
// and 100,000 counts from the whole 64-bit range, spelt as the serializer spells them,
// and the values at every edge of its layout besides.
TEST(JsonWriter, DoublesAsTheSerializerWritesThem) {
  std::vector<double> values = {0.0,
                                -0.0,
                                -1.5,
                                0.1,
                                1e-4,
                                1.5e-4,
                                1e-5,
                                0.00012345,
                                123456789012345.0,
                                999999999999999.0,
                                1e15,
                                1e15 + 2,
                                1234567890123456.0,
                                1e16,
                                1e17,
                                123456789012345.6,
                                1e21,
                                1e100,
                                1.7976931348623157e308,
                                5e-324,
                                2.2250738585072014e-308,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  const auto counts = [&](std::uint64_t count) {
    values.push_back(static_cast<double>(count) / 25.0);
    values.push_back(static_cast<double>(count) / 30000.0);
    values.push_back(static_cast<double>(count * 1001) / 30000.0);
  };
  for (std::uint64_t count = 0; count < 300000; ++count) {
    counts(count);
  }
  std::mt19937_64 random(35);
  for (int i = 0; i < 100000; ++i) {
    counts(random() >> (random() % 64));
  }
  std::size_t differences = 0;
  for (const double value : values) {
    const std::string text =
        written(Layout::COMPACT, [&](JsonWriter& json) { json.number(value); });
    const std::string expected = serialized(value);
    if (text != expected && ++differences <= 10) {
      ADD_FAILURE() << "wrote " << text << " for " << expected;
    }
  }
  EXPECT_EQ(differences, 0U);
}

TEST(JsonWriter, UnsignedNumbersAtEveryDigitCount) {
  std::vector<std::uint64_t> values = {0, UINT64_MAX, UINT64_MAX - 1, std::uint64_t{UINT32_MAX},
                                       std::uint64_t{UINT32_MAX} + 1};
  for (std::uint64_t power = 1; power <= UINT64_MAX / 10; power *= 10) {
    for (const std::uint64_t value : {power - 1, power, power + 1, 10 * power - 1}) {
      values.push_back(value);
    }
  }
  for (const std::uint64_t value : values) {
    EXPECT_EQ(written(Layout::COMPACT, [&](JsonWriter& json) { json.number(value); }),
              std::to_string(value));
  }
}

// Strings escaped as the serializer escapes them, invalid UTF-8 replaced as it replaces
// it: every string of one and of two bytes, every lead byte of three and four with each
// second byte, and random strings of the bytes where the cases meet.
TEST(JsonWriter, StringsAsTheSerializerEscapesThem) {
  std::vector<std::string> strings;
  for (unsigned first = 0; first < 256; ++first) {
    strings.emplace_back(1, static_cast<char>(first));
    for (unsigned second = 0; second < 256; ++second) {
      strings.push_back({static_cast<char>(first), static_cast<char>(second)});
      if (first >= 0xE0 && first <= 0xF4) {
        strings.push_back({static_cast<char>(first), static_cast<char>(second), '\x80'});
        strings.push_back(
            {static_cast<char>(first), static_cast<char>(second), '\x80', '\xBF', 'a'});
      }
    }
  }
  const std::string alphabet =
      "a\"\\\x01\x1f\x7f\x80\x8f\x90\x9f\xa0\xbf\xc0\xc1\xc2\xdf\xe0\xed\xef\xf0\xf4\xf5\xff";
  std::mt19937 random(40);
  for (int i = 0; i < 100000; ++i) {
    std::string text(1 + random() % 12, ' ');
    for (char& c : text) {
      c = alphabet[random() % alphabet.size()];
    }
    strings.push_back(text);
  }
  std::size_t differences = 0;
  for (const std::string& value : strings) {
    const std::string text =
        written(Layout::COMPACT, [&](JsonWriter& json) { json.string(value); });
    if (text != serialized(value) && ++differences <= 10) {
      ADD_FAILURE() << "wrote " << text << " for " << serialized(value);
    }
  }
  EXPECT_EQ(differences, 0U);
}

// Arrays begun as line arrays: on one line, ", " between elements, when indented; as any
// other array when compact.
TEST(JsonWriter, ArraysOfNumbersOnOneLine) {
  const auto document = [](JsonWriter& json) {
    json.beginObject();
    json.key<"none">();
    json.beginLineArray();
    json.endArray();
    json.key<"some">();
    json.beginLineArray();
    json.number(std::uint64_t{1});
    json.number(2.5);
    json.number(std::uint64_t{3});
    json.endArray();
    json.member<"after">(true);
    json.endObject();
  };
  EXPECT_EQ(written(Layout::INDENTED, document),
            "{\n  \"none\": [],\n  \"some\": [1, 2.5, 3],\n  \"after\": true\n}");
  EXPECT_EQ(written(Layout::COMPACT, document), "{\"none\":[],\"some\":[1,2.5,3],\"after\":true}");
}

// A checkpoint holds what is open, how many elements each has, whether a name waits for
// its value; restore() brings all of it back and drops a line break asked for after it,
// so that the closing of a cut document fits the text printed up to the checkpoint.
TEST(JsonWriter, RestoreForgetsWhatCameAfterTheCheckpoint) {
  struct Case {
    const char* name;
    Layout layout;
    std::function<void(JsonWriter&)> before;
    std::function<void(JsonWriter&)> after;
    const char* closed;  // the text before the checkpoint, then the closing
  };
  const Case cases[] = {
      {"containers opened and a name given after it", Layout::COMPACT,
       [](JsonWriter& json) {
         json.beginObject();
         json.key<"a">();
         json.beginArray();
         json.number(std::uint64_t{1});
       },
       [](JsonWriter& json) {
         json.number(std::uint64_t{2});
         json.beginObject();
         json.key<"b">();
         json.beginArray();
         json.beginObject();
         json.key<"c">();
       },
       "{\"a\":[1],\"truncated\":true}"},
      {"containers closed after it", Layout::COMPACT,
       [](JsonWriter& json) {
         json.beginObject();
         json.key<"a">();
         json.beginArray();
         json.beginObject();
         json.member<"b">(true);
       },
       [](JsonWriter& json) {
         json.endObject();
         json.endArray();
         json.member<"c">(false);
       },
       "{\"a\":[{\"b\":true}],\"truncated\":true}"},
      {"a name waiting for its value at it", Layout::COMPACT,
       [](JsonWriter& json) {
         json.beginObject();
         json.key<"a">();
         json.beginObject();
         json.key<"b">();
       },
       [](JsonWriter& json) {
         json.number(std::uint64_t{7});
         json.member<"c">(nullptr);
       },
       "{\"a\":{\"b\":null},\"truncated\":true}"},
      {"a line break asked for after it", Layout::COMPACT,
       [](JsonWriter& json) {
         json.beginObject();
         json.key<"a">();
         json.beginArray();
         json.number(std::uint64_t{1});
       },
       [](JsonWriter& json) { json.nextOnNewLine(); }, "{\"a\":[1],\"truncated\":true}"},
      {"elements added to an empty array after it", Layout::INDENTED,
       [](JsonWriter& json) {
         json.beginObject();
         json.key<"a">();
         json.beginArray();
       },
       [](JsonWriter& json) {
         json.number(std::uint64_t{1});
         json.number(std::uint64_t{2});
       },
       "{\n  \"a\": [],\n  \"truncated\": true\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonWriter json(c.layout);
    c.before(json);
    const std::size_t printed = json.text().size();
    JsonWriter::Checkpoint point;
    json.checkpoint(point);
    c.after(json);
    json.cutText(printed);
    json.restore(point);
    json.closeTruncated();
    EXPECT_EQ(json.text(), c.closed);
    EXPECT_EQ(json.depth(), 0U);
  }
}

}  // namespace

namespace {

// A flat object writes what the same members written one by one write: at every depth
// (past eight levels it hands them to the writer), in both layouts, and across the
// growth of the writer's room (some thousands of objects, megabytes of text).
TEST(JsonWriter, FlatObjectsAsMembersOneByOne) {
  const auto document = [](JsonWriter& json, std::size_t depth, std::size_t objects, bool flat) {
    for (std::size_t level = 0; level < depth; ++level) {
      json.beginArray();
    }
    for (std::size_t i = 0; i < objects; ++i) {
      const std::optional<unsigned> none;
      if (flat) {
        JsonWriter::Flat object(json);
        object.member<"n">(std::uint64_t{i * 1000003});
        object.member<"seconds">(static_cast<double>(i) / 30000.0);
        object.member<"name">("a \"b\"");
        object.member<"yes">(i % 2 == 0);
        object.member<"none">(none);
        object.member<"null">(nullptr);
        object.end();
      } else {
        json.beginObject();
        json.member<"n">(std::uint64_t{i * 1000003});
        json.member<"seconds">(static_cast<double>(i) / 30000.0);
        json.member<"name">("a \"b\"");
        json.member<"yes">(i % 2 == 0);
        json.member<"none">(none);
        json.member<"null">(nullptr);
        json.endObject();
      }
    }
    JsonWriter::Flat empty(json);
    empty.end();
    json.closeAll();
  };
  for (const Layout layout : {Layout::COMPACT, Layout::INDENTED}) {
    for (const std::size_t depth : {std::size_t{1}, std::size_t{4}, std::size_t{12}}) {
      for (const std::size_t objects : {std::size_t{1}, std::size_t{5000}}) {
        SCOPED_TRACE(testing::Message() << depth << " levels, " << objects << " objects");
        const std::string flat =
            written(layout, [&](JsonWriter& json) { document(json, depth, objects, true); });
        const std::string oneByOne =
            written(layout, [&](JsonWriter& json) { document(json, depth, objects, false); });
        // Compared whole, the first difference shown: megabytes of text are not.
        const auto differ =
            std::mismatch(flat.begin(), flat.end(), oneByOne.begin(), oneByOne.end()).first;
        const auto at = static_cast<std::size_t>(differ - flat.begin());
        EXPECT_TRUE(flat == oneByOne)
            << "first difference at byte " << at << ": " << flat.substr(at, 80);
        if (layout == Layout::INDENTED) {
          EXPECT_TRUE(flat == fixture::jsonLayout(nlohmann::ordered_json::parse(flat)));
        }
      }
    }
  }
}

}  // namespace
