/*
 * Writes the disc's map as one JSON document. ifoPrintMapJson sets up the output and hands it to
 * writeDocument, which writes the head, the titles, the menus, the edges and the closing sentence
 * on unreached titles. After each title and each menu it calls emit, and it stops where it stands
 * when emit answers false. Node ids and target texts come from the functions of the text printer,
 * so both outputs use the same words. A row number indexes the map's titles and the overviews
 * alike, so both lists must be in the same order.
 */
#include "print/map_json.hpp"

#include <new>

#include "io/format.hpp"
#include "io/json_output.hpp"
#include "io/json_writer.hpp"
#include "print/map_print.hpp"
#include "print/play_json.hpp"

namespace {

// These words are values of the document, so changing one changes its format. They do not all
// follow the enumerators: UNKNOWN is written "buttons-unknown" and LOOPS "loop". The switch has no
// default, which lets a compiler warn about a kind that has no word.
const char* targetCode(MapTarget::Kind kind) {
  switch (kind) {
    case MapTarget::Kind::NODE:
      return "node";
    case MapTarget::Kind::ENDS:
      return "ends";
    case MapTarget::Kind::NOWHERE:
      return "nowhere";
    case MapTarget::Kind::NOT_DECODED:
      return "not-decoded";
    case MapTarget::Kind::WAITS:
      return "waits";
    case MapTarget::Kind::UNKNOWN:
      return "buttons-unknown";
    case MapTarget::Kind::LOOPS:
      return "loop";
    case MapTarget::Kind::CUT:
      return "cut";
  }
  return "";
}

// END is written "title-end" here, while the graph labels the same edge "end".
const char* byCode(MapEdge::By by) {
  switch (by) {
    case MapEdge::By::COMMAND:
      return "command";
    case MapEdge::By::BUTTON:
      return "button";
    case MapEdge::By::TIMEOUT:
      return "timeout";
    case MapEdge::By::END:
      return "title-end";
  }
  return "";
}

// Ticks run at 30000 a second: 45000 ticks are written as 1.5. The cast comes before the division,
// so the fraction is kept. An absent length becomes null, which differs from a length of 0.
void seconds(JsonWriter& json, std::optional<std::uint64_t> ticks) {
  if (ticks) {
    json.number(static_cast<double>(*ticks) / 30000.0);
  } else {
    json.null();
  }
}

// Serves both a menu's `where` and the head's `cut_at`, so the two have the same members.
void writePlace(JsonWriter& json, const PlayPlace& where) {
  json.beginObject();
  json.key("domain");
  json.string(ifoPlayDomainCode(where.domain));
  json.key("title_set");
  json.number(std::uint64_t{where.titleSet});
  json.key("language_unit");
  json.number(std::uint64_t{where.languageUnit});
  json.key("language");
  json.string(where.language);
  json.key("chain");
  json.number(std::uint64_t{where.chain});
  json.key("menu_type");
  json.optional(where.menuType);
  json.key("cell");
  json.optional(where.cell);
  json.endObject();
}

// `row` is counted from 0 and the id from 1, so row 0 is "t1". `title` comes from an optional
// number, so the id is what the edges use to name a title.
void writeTitle(JsonWriter& json, const MapTitle& title, std::size_t row,
                const TitleOverview& overview) {
  json.beginObject();
  json.key("id");
  json.string(ifoMapNodeId({MapNode::Kind::TITLE, row}));
  json.key("title");
  json.optional(overview.title);
  json.key("name");
  json.string(ifoTitleName(overview));
  json.key("length_s");
  seconds(json, overview.evidence.cellTicks);
  json.key("reachable");
  json.boolean(title.reachable);
  json.key("path");
  json.beginArray();
  for (const std::string& step : title.path) {
    json.string(step);
  }
  json.endArray();
  json.key("buttons_leading_here");
  json.number(std::uint64_t{title.buttonsLeadingHere});
  json.endObject();
}

// Takes the menu's index and not the menu itself, because the id is made from it and
// ifoMapTargetText needs it to recognise a choice that leads back to the same menu.
void writeMenu(JsonWriter& json, const DiscMap& map, std::size_t index) {
  const MapMenu& menu = map.menus[index];
  json.beginObject();
  json.key("id");
  json.string(ifoMapNodeId({MapNode::Kind::MENU, index}));
  json.key("where");
  writePlace(json, menu.where);
  json.key("buttons_known");
  json.boolean(menu.buttonsKnown);
  json.key("unknown_why");
  // The reason is passed on only for a menu whose buttons are unknown; for the others it is
  // dropped, whatever `unknownWhy` holds.
  json.optional(menu.buttonsKnown ? std::nullopt : std::optional<std::string>(menu.unknownWhy));
  json.key("buttons");
  json.beginArray();
  for (const MapChoice& choice : menu.choices) {
    json.beginObject();
    json.key("button");
    // Button 0 stands for the menu's timeout: it has no button number and "timeout" as its `by`.
    // Button 3 is written as 3 with "button".
    json.optional(choice.button == 0 ? std::nullopt : std::optional<unsigned>(choice.button));
    json.key("by");
    json.string(choice.button == 0 ? "timeout" : "button");
    json.key("target");
    json.beginObject();
    json.key("kind");
    json.string(targetCode(choice.target.kind));
    json.key("node");
    // `target.node` is read only for the kind NODE; for the other kinds the text below says where
    // the choice leads.
    json.optional(choice.target.kind == MapTarget::Kind::NODE
                      ? std::optional<std::string>(ifoMapNodeId(choice.target.node))
                      : std::nullopt);
    json.key("text");
    json.string(ifoMapTargetText(map, index, choice.target));
    json.endObject();
    json.endObject();
  }
  json.endArray();
  json.endObject();
}

// The key `button` is written for every edge, but a number is taken from the edge only when a
// button caused it.
void writeEdge(JsonWriter& json, const MapEdge& edge) {
  json.beginObject();
  json.key("from");
  json.string(ifoMapNodeId(edge.from));
  json.key("to");
  json.string(ifoMapNodeId(edge.to));
  json.key("by");
  json.string(byCode(edge.by));
  json.key("button");
  json.optional(edge.by == MapEdge::By::BUTTON ? std::optional<unsigned>(edge.button)
                                               : std::nullopt);
  json.endObject();
}

// The document's members before its lists: where it comes from and how far it went.
void writeHead(JsonWriter& json, const DiscMap& map) {
  json.key("schema");
  json.string("ifo-report/map/1");
  json.key("source");
  json.string(map.source);
  json.key("region");
  json.number(std::uint64_t{map.region});
  json.key("region_from_disc");
  json.boolean(map.regionFromDisc);
  json.key("languages");
  json.beginArray();
  for (const std::string& language : map.languages) {
    json.string(language);
  }
  json.endArray();
  json.key("states");
  json.number(std::uint64_t{map.states});
  json.key("cut");
  json.boolean(map.cut);
  json.key("cut_at");
  // `cutAt` is read only when the map was cut.
  if (map.cut) {
    writePlace(json, map.cutAt);
  } else {
    json.null();
  }
  json.key("refused");
  // An empty `refused` means that nothing was refused.
  json.optional(map.refused.empty() ? std::nullopt : std::optional<std::string>(map.refused));
  json.key("buttons_known");
  json.boolean(map.buttonsKnown());
}

// The document, a piece a title and a menu. Returns early once the output has stopped.
void writeDocument(JsonOutput& document, const DiscMap& map,
                   const std::vector<TitleOverview>& titles) {
  JsonWriter& json = document.json();
  json.beginObject();
  writeHead(json, map);
  json.key("titles");
  json.beginArray();
  for (std::size_t row = 0; row < map.titles.size(); ++row) {
    // `titles` is indexed without a check, so it needs at least as many rows as `map.titles`.
    writeTitle(json, map.titles[row], row, titles[row]);
    if (!document.emit()) {
      return;
    }
  }
  json.endArray();
  json.key("menus");
  json.beginArray();
  for (std::size_t i = 0; i < map.menus.size(); ++i) {
    writeMenu(json, map, i);
    if (!document.emit()) {
      return;
    }
  }
  json.endArray();
  json.key("edges");
  json.beginArray();
  // No emit follows the menus, so the edges and the closing sentence are left for finish.
  for (const MapEdge& edge : map.edges) {
    writeEdge(json, edge);
  }
  json.endArray();
  json.key("unreached");
  json.string(ifoMapUnreachedText(map, titles));
  json.endObject();
}

}  // namespace

ViewOutcome ifoPrintMapJson(Output& out, const DiscMap& map,
                            const std::vector<TitleOverview>& titles) {
  // The document lives inside the try block: when memory runs out it is destroyed before the
  // handler writes its message to `out`. A true result from finish means that the output was cut.
  try {
    JsonOutput document(out, JsonWriter::Layout::INDENTED);
    writeDocument(document, map, titles);
    if (document.finish()) {
      return ViewOutcome::CUT;
    }
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (json)\n">(SourceLocation::current());
  }
  return ViewOutcome::PRINTED;
}
