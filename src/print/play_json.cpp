#include "print/play_json.hpp"

#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "io/json_output.hpp"

namespace {

const char* domainCode(PlayDomain domain) {
  switch (domain) {
    case PlayDomain::FIRST_PLAY:
      return "first-play";
    case PlayDomain::MANAGER_MENU:
      return "manager-menu";
    case PlayDomain::TITLE_SET_MENU:
      return "title-set-menu";
    case PlayDomain::TITLE:
      return "title";
  }
  return "";
}

const char* listCode(PlayList list) {
  switch (list) {
    case PlayList::PRE:
      return "pre";
    case PlayList::POST:
      return "post";
    case PlayList::CELL:
      return "cell";
    case PlayList::BUTTON:
      return "button";
    case PlayList::NONE:
      break;
  }
  return nullptr;
}

void numberOrNull(JsonWriter& json, bool given, unsigned value) {
  if (given) {
    json.number(std::uint64_t{value});
  } else {
    json.null();
  }
}

void seconds(JsonWriter& json, std::uint64_t ticks) {
  json.number(static_cast<double>(ticks) / 30000.0);
}

// The document piece by piece, a step at a time; `emit` hands the text written so far on,
// and returns false to stop.
template <class Emit>
void writeDocument(JsonWriter& json, std::string& text, const PlayTrace& trace, Emit emit) {
  json.beginObject();
  json.key("schema");
  json.string("ifo-report/play/1");
  json.key("source");
  json.string(trace.source);
  json.key("region");
  json.number(std::uint64_t{trace.region});
  json.key("region_from_disc");
  json.boolean(trace.regionFromDisc);
  json.key("language");
  json.string(trace.language);
  json.key("policy");
  json.string(ifoPlayPolicy(trace, trace.source));
  json.key("longest_plausible_s");
  seconds(json, trace.plausibleTicks);
  json.key("steps");
  json.beginArray();
  for (const PlayStep& step : trace.steps) {
    ifoWritePlayStep(json, step);
    if (!emit()) {
      return;
    }
  }
  json.endArray();
  json.key("stop");
  json.beginObject();
  json.key("code");
  json.string(ifoPlayStopCode(trace.stop));
  json.key("text");
  json.string(trace.stopText);
  json.endObject();
  json.key("film");
  if (trace.filmRow) {
    json.beginObject();
    json.key("title");
    json.optional(trace.filmTitle);
    json.key("title_set");
    json.number(std::uint64_t{trace.filmTitleSet});
    json.key("title_in_set");
    json.number(std::uint64_t{trace.filmTitleInSet});
    json.key("length_s");
    seconds(json, trace.filmTicks);
    json.endObject();
  } else {
    json.null();
  }
  json.key("path");
  json.beginArray();
  for (const std::string& step : trace.path) {
    json.string(step);
  }
  json.endArray();
  json.endObject();
  text.push_back('\n');
  emit();
}

}  // namespace

void ifoWritePlayStep(JsonWriter& json, const PlayStep& step) {
  const PlayPlace& at = step.where;
  const bool menu =
      at.domain == PlayDomain::MANAGER_MENU || at.domain == PlayDomain::TITLE_SET_MENU;
  const bool inSet = at.domain == PlayDomain::TITLE_SET_MENU || at.domain == PlayDomain::TITLE;
  json.beginObject();
  json.key("where");
  json.beginObject();
  json.key("domain");
  json.string(domainCode(at.domain));
  json.key("title_set");
  numberOrNull(json, inSet, at.titleSet);
  json.key("language_unit");
  numberOrNull(json, menu, at.languageUnit);
  json.key("language");
  if (menu) {
    json.string(at.language);
  } else {
    json.null();
  }
  json.key("chain");
  numberOrNull(json, at.domain != PlayDomain::FIRST_PLAY, at.chain);
  json.key("menu_type");
  numberOrNull(json, menu && at.menuType, at.menuType.value_or(0));
  json.key("title");
  json.optional(at.title);
  json.key("chapter");
  json.optional(at.chapter);
  json.key("cell");
  json.optional(at.cell);
  json.key("last_cell");
  json.optional(at.lastCell);
  json.key("list");
  if (const char* list = listCode(at.list)) {
    json.string(list);
  } else {
    json.null();
  }
  json.key("line");
  numberOrNull(json, at.list != PlayList::NONE, at.line);
  json.endObject();
  json.key("command");
  json.string(step.command);
  json.key("effect");
  json.string(step.effect);
  json.endObject();
}

std::string ifoPlayJson(const PlayTrace& trace) {
  std::string document;
  JsonWriter json(document, JsonWriter::Layout::INDENTED);
  writeDocument(json, document, trace, [] { return true; });
  return document;
}

ViewOutcome ifoPrintPlayJson(Output& out, const PlayTrace& trace) {
  try {
    const bool cut = ifoPrintJsonPieces(out, [&](JsonWriter& json, std::string& piece, auto emit) {
      writeDocument(json, piece, trace, emit);
    });
    if (cut) {
      return ViewOutcome::CUT;
    }
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (json)\n">(SourceLocation::current());
  }
  return ViewOutcome::PRINTED;
}
