/*
 * Turns a playback trace into one JSON document. ifoPrintPlayJson owns the JsonOutput and hands it
 * to writeDocument, which fills the shared JsonWriter in document order and calls emit() after
 * each step, so a long trace can stop early. ifoWritePlayStep writes a single step object and
 * needs only a JsonWriter, so it can serve other documents too. Keys are written whether or not
 * they apply, with null where a value has no meaning for the place.
 */
#include "print/play_json.hpp"

#include <cstdint>
#include <new>
#include <optional>

#include "io/json_output.hpp"
#include "print/play_print.hpp"

namespace {

// The caller must have written the key already. `value` is ignored when `given` is false, so a
// placeholder may be passed.
void numberOrNull(JsonWriter& json, bool given, unsigned value) {
  if (given) {
    json.number(std::uint64_t{value});
  } else {
    json.null();
  }
}

// The cast comes before the division to keep the fraction: 45000 ticks are written as 1.5.
void seconds(JsonWriter& json, std::uint64_t ticks) {
  json.number(static_cast<double>(ticks) / 30000.0);
}

// The document piece by piece, a step at a time. Returns early once the output has
// stopped.
void writeDocument(JsonOutput& document, const PlayTrace& trace) {
  JsonWriter& json = document.json();
  json.beginObject();
  json.member<"schema">("ifo-report/play/1");
  json.member<"source">(trace.source);
  json.member<"region">(std::uint64_t{trace.region});
  json.member<"region_from_disc">(trace.regionFromDisc);
  json.member<"language">(trace.language);
  // The source goes in raw here, while the text view passes it through printableName first.
  json.member<"policy">(ifoPlayPolicy(trace, trace.source));
  json.key<"longest_plausible_s">();
  seconds(json, trace.plausibleTicks);
  json.key<"steps">();
  json.beginArray();
  for (const PlayStep& step : trace.steps) {
    ifoWritePlayStep(json, step);
    // Returning here leaves the array and the outer object open; finish() still runs afterwards in
    // ifoPrintPlayJson.
    if (!document.emit()) {
      return;
    }
  }
  json.endArray();
  json.key<"stop">();
  json.beginObject();
  json.member<"code">(ifoPlayStopCode(trace.stop));
  json.member<"text">(trace.stopText);
  json.endObject();
  json.key<"film">();
  // filmRow alone decides between the object and null; the other film fields are read only when it
  // is set.
  if (trace.filmRow) {
    json.beginObject();
    json.member<"title">(trace.filmTitle);
    json.member<"title_set">(std::uint64_t{trace.filmTitleSet});
    json.member<"title_in_set">(std::uint64_t{trace.filmTitleInSet});
    json.key<"length_s">();
    seconds(json, trace.filmTicks);
    json.endObject();
  } else {
    json.null();
  }
  json.key<"path">();
  json.beginArray();
  for (const std::string& step : trace.path) {
    json.string(step);
  }
  json.endArray();
  json.endObject();
}

}  // namespace

const char* ifoPlayDomainCode(PlayDomain domain) {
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
  // Reached only by a value outside the enumerators. With no default case, compilers can warn when
  // a new domain lacks a code.
  return "";
}

const char* ifoPlayStopCode(PlayStop stop) {
  switch (stop) {
    case PlayStop::ENDED:
      return "ended";
    case PlayStop::LOOP:
      return "loop";
    case PlayStop::STEP_LIMIT:
      return "step-limit";
    case PlayStop::NOT_DECODED:
      return "not-decoded";
    case PlayStop::NOWHERE:
      return "nowhere";
    case PlayStop::MENU_WAITS:
      return "menu-waits";
    case PlayStop::MENU_VOB_MISSING:
      return "menu-vob-missing";
    case PlayStop::NO_FIRST_PLAY:
      return "no-first-play";
    case PlayStop::REGION:
      return "region";
  }
  return "";
}

void ifoWritePlayStep(JsonWriter& json, const PlayStep& step) {
  const PlayPlace& at = step.where;
  // A title set menu counts as both menu and inSet, so it gets a title set and a language unit. A
  // manager menu has only the unit, a title only the set, and first play neither.
  const bool menu =
      at.domain == PlayDomain::MANAGER_MENU || at.domain == PlayDomain::TITLE_SET_MENU;
  const bool inSet = at.domain == PlayDomain::TITLE_SET_MENU || at.domain == PlayDomain::TITLE;
  json.beginObject();
  json.key<"where">();
  json.beginObject();
  json.member<"domain">(ifoPlayDomainCode(at.domain));
  json.key<"title_set">();
  numberOrNull(json, inSet, at.titleSet);
  json.key<"language_unit">();
  numberOrNull(json, menu, at.languageUnit);
  json.key<"language">();
  if (menu) {
    json.string(at.language);
  } else {
    json.null();
  }
  json.key<"chain">();
  numberOrNull(json, at.domain != PlayDomain::FIRST_PLAY, at.chain);
  json.key<"menu_type">();
  // value_or is evaluated even when menuType is empty, so it needs a fallback; that 0 is never
  // written, since `given` is then false.
  numberOrNull(json, menu && at.menuType, at.menuType.value_or(0));
  json.member<"title">(at.title);
  json.member<"chapter">(at.chapter);
  json.member<"cell">(at.cell);
  json.member<"last_cell">(at.lastCell);
  json.key<"list">();
  // PlayList::NONE has no code, which makes "list" null, and "line" below is null in the same
  // case.
  if (const char* list = ifoPlayListName(at.list).code) {
    json.string(list);
  } else {
    json.null();
  }
  json.key<"line">();
  numberOrNull(json, at.list != PlayList::NONE, at.line);
  json.endObject();
  json.member<"command">(step.command);
  json.member<"effect">(step.effect);
  json.endObject();
}

ViewOutcome ifoPrintPlayJson(Output& out, const PlayTrace& trace) {
  try {
    JsonOutput document(out, JsonWriter::Layout::INDENTED);
    writeDocument(document, trace);
    // Only a true finish() gives CUT; running out of memory is reported through located() and ends
    // in PRINTED.
    if (document.finish()) {
      return ViewOutcome::CUT;
    }
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (json)\n">(SourceLocation::current());
  }
  return ViewOutcome::PRINTED;
}
