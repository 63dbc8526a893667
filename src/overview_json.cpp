#include "overview_json.hpp"

#include <cstddef>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "play_json.hpp"

namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

template <class T>
Json orNull(const std::shared_ptr<const T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json seconds(const FrameCount& length) {
  return ifoSeconds(length);
}

Json video(const VideoAttributes& attributes) {
  return {{"mpeg", orNull(attributes.mpeg)},
          {"tv_system", orNull(attributes.tvSystem)},
          {"aspect_ratio", orNull(attributes.aspectRatio)},
          {"resolution", orNull(attributes.resolution)}};
}

Json title(const TitleOverview& row) {
  Json json;
  json["title"] = orNull(row.title);
  json["title_set"] = row.titleSet;
  json["title_in_set"] = row.titleInSet;
  json["angles"] = orNull(row.angles);
  json["chapters"] = row.chapters;
  if (row.length) {
    json["length_s"] = seconds(*row.length);
    json["frames"] = row.length->frames;
    json["frame_rate"] = row.length->rate == FrameRate::PAL_25 ? "25" : "30000/1001";
  } else {
    json["length_s"] = nullptr;
    json["frames"] = nullptr;
    json["frame_rate"] = nullptr;
  }
  json["program_chains"] = orNull(row.programChains);
  json["cells"] = orNull(row.cells);
  if (row.chapterStarts) {
    Json starts = Json::array();
    for (const FrameCount& start : *row.chapterStarts) {
      starts.push_back(seconds(start));
    }
    json["chapter_starts_s"] = std::move(starts);
  } else {
    json["chapter_starts_s"] = nullptr;
  }
  json["video"] = row.video ? video(*row.video) : Json(nullptr);
  if (row.audio) {
    Json audio = Json::array();
    for (const AudioStream& stream : *row.audio) {
      audio.push_back({{"language", orNull(stream.language)},
                       {"coding", orNull(stream.coding)},
                       {"channels", stream.channels},
                       {"sample_rate_hz", orNull(stream.sampleRateHz)}});
    }
    json["audio"] = std::move(audio);
  } else {
    json["audio"] = nullptr;
  }
  if (row.subpictures) {
    Json subpictures = Json::array();
    for (const SubpictureStream& stream : *row.subpictures) {
      subpictures.push_back({{"language", orNull(stream.language)}});
    }
    json["subpictures"] = std::move(subpictures);
  } else {
    json["subpictures"] = nullptr;
  }
  json["flags"] = row.flags;
  return json;
}

std::string dumped(const Json& json) {
  return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

// The text of `json` as it stands `depth` levels down in the document.
std::string nested(const Json& json, std::size_t depth) {
  const std::string text = dumped(json);
  std::string indented;
  for (const char c : text) {
    indented.push_back(c);
    if (c == '\n') {
      indented.append(2 * depth, ' ');
    }
  }
  return indented;
}

// The document piece by piece, a title at a time, exactly as dumping it whole would
// write it: a disc of many titles never needs its whole text in memory. `emit` returns
// false to stop.
template <class Emit>
void writeDocument(const DiscOverview& overview, Emit emit) {
  std::string head = "{\n";
  head += "  \"schema\": " + dumped("ifo-report/titles/2") + ",\n";
  head += "  \"source\": " + dumped(overview.source) + ",\n";
  head += "  \"volume\": " + dumped(orNull(overview.volume)) + ",\n";
  head += "  \"title_sets\": " + dumped(overview.titleSets) + ",\n";
  head += overview.titles.empty() ? "  \"titles\": [],\n" : "  \"titles\": [\n";
  if (!emit(head)) {
    return;
  }
  for (std::size_t i = 0; i < overview.titles.size(); ++i) {
    const bool last = i + 1 == overview.titles.size();
    if (!emit("    " + nested(title(overview.titles[i]), 2) + (last ? "\n  ],\n" : ",\n"))) {
      return;
    }
  }
  const MainTitle& main = overview.mainTitle;
  Json reasons = Json::array();
  for (const MainTitleReason& reason : main.reasons) {
    reasons.push_back({{"code", reason.code}, {"text", reason.text}});
  }
  Json between = Json::array();
  for (const std::size_t row : main.between) {
    between.push_back(overview.titles[row].title ? Json(*overview.titles[row].title)
                                                 : Json(ifoTitleName(overview.titles[row])));
  }
  const char* evidence = main.evidence == MainTitleEvidence::PLAY_PATH   ? "play-path"
                         : main.evidence == MainTitleEvidence::AMBIGUOUS ? "ambiguous"
                                                                         : "length";
  const Json mainHead = {
      {"title", orNull(main.title)},
      {"name", main.row ? Json(ifoTitleName(overview.titles[*main.row])) : Json(nullptr)},
      {"evidence", evidence},
      {"between", std::move(between)},
      {"reasons", std::move(reasons)}};
  // The path a step at a time, as the titles are written.
  std::string text = nested(mainHead, 1);
  text.resize(text.size() - 4);  // the closing "\n  }"
  if (!emit("  \"main_title\": " + text + ",\n    \"play_path\": [")) {
    return;
  }
  for (std::size_t i = 0; i < main.playPath.size(); ++i) {
    const bool last = i + 1 == main.playPath.size();
    if (!emit("\n      " + nested(ifoPlayStepJson(main.playPath[i]), 3) +
              (last ? "\n    " : ","))) {
      return;
    }
  }
  emit("]\n  }\n}\n");
}

}  // namespace

std::string ifoOverviewJson(const DiscOverview& overview) {
  std::string document;
  writeDocument(overview, [&](const std::string& piece) {
    document += piece;
    return true;
  });
  return document;
}

void ifoPrintOverviewJson(Output& out, const DiscOverview& overview) {
  try {
    writeDocument(overview, [&](const std::string& piece) {
      out.print<"%s">(piece);
      return !out.stopped();
    });
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (json)\n">(SourceLocation::current());
  }
}
