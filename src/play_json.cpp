/*
 * Turns a finished playback trace into JSON text. Each step becomes an object through
 * ifoPlayStepJson, and the array of steps joins the trace's settings, stop reason and film in one
 * document, built whole in memory before it is printed. Values that are absent or do not apply to
 * a step's domain are written as null, so every step has the same keys in the same order.
 */
#include "play_json.hpp"

#include <new>
#include <optional>

#include "main_title.hpp"

namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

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

// Returns Json rather than a string, so that a step outside any command list can yield null.
Json listCode(PlayList list) {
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

}  // namespace

nlohmann::ordered_json ifoPlayStepJson(const PlayStep& step) {
  const PlayPlace& at = step.where;
  // A title set's menu falls in both groups and so carries a title set and a language unit; first
  // play falls in neither and has no chain number.
  const bool menu =
      at.domain == PlayDomain::MANAGER_MENU || at.domain == PlayDomain::TITLE_SET_MENU;
  const bool inSet = at.domain == PlayDomain::TITLE_SET_MENU || at.domain == PlayDomain::TITLE;
  Json where = {
      {"domain", domainCode(at.domain)},
      {"title_set", inSet ? Json(at.titleSet) : Json(nullptr)},
      {"language_unit", menu ? Json(at.languageUnit) : Json(nullptr)},
      {"language", menu ? Json(at.language) : Json(nullptr)},
      {"chain", at.domain == PlayDomain::FIRST_PLAY ? Json(nullptr) : Json(at.chain)},
      {"menu_type", menu ? orNull(at.menuType) : Json(nullptr)},
      {"title", orNull(at.title)},
      {"chapter", orNull(at.chapter)},
      {"cell", orNull(at.cell)},
      {"last_cell", orNull(at.lastCell)},
      {"list", listCode(at.list)},
      {"line", at.list == PlayList::NONE ? Json(nullptr) : Json(at.line)},
  };
  return {{"where", std::move(where)}, {"command", step.command}, {"effect", step.effect}};
}

std::string ifoPlayJson(const PlayTrace& trace) {
  Json steps = Json::array();
  for (const PlayStep& step : trace.steps) {
    steps.push_back(ifoPlayStepJson(step));
  }
  Json film = nullptr;
  // Without a film row the whole member stays null. Ticks are divided by 30000 to give seconds:
  // 162000000 ticks become 5400.0.
  if (trace.filmRow) {
    film = {{"title", orNull(trace.filmTitle)},
            {"title_set", trace.filmTitleSet},
            {"title_in_set", trace.filmTitleInSet},
            {"length_s", static_cast<double>(trace.filmTicks) / 30000.0}};
  }
  const Json document = {
      {"schema", "ifo-report/play/1"},
      {"source", trace.source},
      {"region", trace.region},
      {"region_from_disc", trace.regionFromDisc},
      {"language", trace.language},
      {"policy", ifoPlayPolicy(trace)},
      {"longest_plausible_s", static_cast<double>(trace.plausibleTicks) / 30000.0},
      {"steps", std::move(steps)},
      {"stop", {{"code", ifoPlayStopCode(trace.stop)}, {"text", trace.stopText}}},
      {"film", std::move(film)},
      {"path", trace.path},
  };
  // The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw an
  // exception that ifoPrintPlayJson does not catch.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

void ifoPrintPlayJson(Output& out, const PlayTrace& trace) {
  try {
    out.print<"%s">(ifoPlayJson(trace));
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (json)\n">(SourceLocation::current());
  }
}
