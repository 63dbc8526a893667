#include "overview_json.hpp"

#include <new>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json orNull(const std::optional<T>& value) {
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

}  // namespace

std::string ifoOverviewJson(const DiscOverview& overview) {
  Json document;
  document["schema"] = "ifo-report/titles/1";
  document["source"] = overview.source;
  document["volume"] = orNull(overview.volume);
  document["title_sets"] = overview.titleSets;
  Json titles = Json::array();
  for (const TitleOverview& row : overview.titles) {
    titles.push_back(title(row));
  }
  document["titles"] = std::move(titles);
  const MainTitle& main = overview.mainTitle;
  Json reasons = Json::array();
  // A title without a number of its own is named in the first reason.
  if (main.row && !main.title) {
    reasons.push_back(ifoTitleName(overview.titles[*main.row]));
  }
  for (const std::string& reason : main.reasons) {
    reasons.push_back(reason);
  }
  document["main_title"] = {{"title", orNull(main.title)}, {"reasons", std::move(reasons)}};
  return document.dump(2, ' ', false, Json::error_handler_t::replace);
}

void ifoPrintOverviewJson(Output& out, const DiscOverview& overview) {
  std::string document;
  try {
    document = ifoOverviewJson(overview);
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (json)\n">(SourceLocation::current());
    return;
  }
  out.print<"%s\n">(document);
}
