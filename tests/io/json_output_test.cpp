// The one way a JSON view goes out: a document in pieces, closed where its printed text
// ends when the output budget cuts it.
#include "io/json_output.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fixture/run.hpp"

namespace {

// A document as the listing writes one, in pieces that leave containers open: its head,
// then per chain a piece that opens the chain and its commands, a piece per command, and
// a piece that closes the chain; the rest closes the document.
bool writeChains(JsonOutput& document) {
  JsonWriter& json = document.json();
  json.beginObject();
  json.member<"schema">("test/1");
  json.key<"chains">();
  json.beginArray();
  if (!document.emit()) {
    return false;
  }
  for (std::uint64_t chain = 1; chain <= 3; ++chain) {
    json.beginObject();
    json.member<"chain">(chain);
    json.key<"commands">();
    json.beginArray();
    if (!document.emit()) {
      return false;
    }
    for (std::uint64_t command = 1; command <= chain; ++command) {
      json.beginObject();
      json.member<"line">(command);
      json.member<"text">("Exit");
      json.endObject();
      if (!document.emit()) {
        return false;
      }
    }
    json.endArray();
    json.member<"problems">(nullptr);
    json.endObject();
    if (!document.emit()) {
      return false;
    }
  }
  json.endArray();
  json.member<"notes">("none");
  json.endObject();
  return true;
}

struct Printed {
  std::string out;
  bool cut = false;
};

Printed print(JsonWriter::Layout layout, std::uint64_t budget) {
  Printed printed;
  printed.out = fixture::capture([&](Output& out) {
                  out.setBudget(budget);
                  JsonOutput document(out, layout);
                  writeChains(document);
                  printed.cut = document.finish();
                }).out;
  return printed;
}

// At every budget, in both layouts, the output is one document: whole when it fits;
// otherwise the text printed within the budget (a prefix of the whole document, of whole
// pieces, the head at least), closed, and marked "truncated": true.
TEST(JsonOutput, EveryBudgetGivesOneDocument) {
  for (const JsonWriter::Layout layout :
       {JsonWriter::Layout::COMPACT, JsonWriter::Layout::INDENTED}) {
    const Printed whole = print(layout, UINT64_MAX);
    ASSERT_FALSE(whole.cut);
    const nlohmann::ordered_json full = nlohmann::ordered_json::parse(whole.out);
    EXPECT_EQ(whole.out.back(), '\n');
    EXPECT_FALSE(full.contains("truncated"));
    const std::size_t head = whole.out.find('[', whole.out.find("\"chains\"")) + 1;
    for (std::uint64_t budget = 0; budget <= whole.out.size(); ++budget) {
      SCOPED_TRACE(budget);
      const Printed cut = print(layout, budget);
      if (budget == whole.out.size()) {
        EXPECT_FALSE(cut.cut);
        EXPECT_EQ(cut.out, whole.out);
        continue;
      }
      EXPECT_TRUE(cut.cut);
      ASSERT_TRUE(nlohmann::ordered_json::accept(cut.out)) << cut.out;
      const nlohmann::ordered_json document = nlohmann::ordered_json::parse(cut.out);
      EXPECT_EQ(document.value("truncated", false), true);
      // The closing starts where the printed text ends: what stands before it is the
      // whole document's text up to the end of a piece, within the budget but for the
      // head, which goes out with its closing.
      const std::size_t closing = cut.out.rfind(
          layout == JsonWriter::Layout::COMPACT ? ",\"truncated\"" : ",\n  \"truncated\"");
      ASSERT_NE(closing, std::string::npos) << cut.out;
      std::size_t printed = closing;
      while (printed > 0 && (cut.out[printed - 1] == ']' || cut.out[printed - 1] == '}' ||
                             cut.out[printed - 1] == '\n' || cut.out[printed - 1] == ' ')) {
        --printed;  // the arrays and objects the closing ended
      }
      EXPECT_EQ(cut.out.substr(0, printed), whole.out.substr(0, printed));
      EXPECT_LE(printed, std::max<std::size_t>(budget, head));
      const nlohmann::ordered_json& chains = document.at("chains");
      ASSERT_LE(chains.size(), full.at("chains").size());
      for (std::size_t i = 0; i < chains.size(); ++i) {
        const nlohmann::ordered_json& commands = chains[i].at("commands");
        EXPECT_EQ(chains[i].at("chain"), full.at("chains")[i].at("chain"));
        for (std::size_t k = 0; k < commands.size(); ++k) {
          EXPECT_EQ(commands[k], full.at("chains")[i].at("commands")[k]);
        }
      }
    }
  }
}

// A document written as one piece goes out whole, past the budget when the budget is
// already spent, and is not cut.
TEST(JsonOutput, ADocumentOfOnePieceGoesOutWhole) {
  for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{10}, UINT64_MAX}) {
    SCOPED_TRACE(budget);
    bool cut = true;
    const fixture::Run run = fixture::capture([&](Output& out) {
      out.setBudget(budget);
      JsonOutput document(out, JsonWriter::Layout::INDENTED);
      JsonWriter& json = document.json();
      json.beginObject();
      json.member<"a">(std::uint64_t{1});
      json.key<"b">();
      json.beginLineArray();
      json.number(2.5);
      json.endArray();
      json.endObject();
      cut = document.finish();
    });
    EXPECT_FALSE(cut);
    EXPECT_EQ(run.out, "{\n  \"a\": 1,\n  \"b\": [2.5]\n}\n");
  }
}

}  // namespace
