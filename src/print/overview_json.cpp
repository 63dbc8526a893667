#include "print/overview_json.hpp"

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "io/json_output.hpp"
#include "io/json_writer.hpp"
#include "print/play_json.hpp"
#include "print/view_text.hpp"

namespace {

void optionalNumbers(JsonWriter& json,
                     const std::shared_ptr<const std::vector<unsigned>>& numbers) {
  if (!numbers) {
    json.null();
    return;
  }
  json.beginArray();
  for (const unsigned number : *numbers) {
    json.number(std::uint64_t{number});
  }
  json.endArray();
}

void video(JsonWriter& json, const VideoAttributes& attributes) {
  json.beginObject();
  json.key("mpeg");
  json.optional(attributes.mpeg);
  json.key("tv_system");
  json.optional(attributes.tvSystem);
  json.key("aspect_ratio");
  json.optional(attributes.aspectRatio);
  json.key("resolution");
  json.optional(attributes.resolution);
  json.endObject();
}

void optionalBoolean(JsonWriter& json, const std::optional<bool>& value) {
  if (value) {
    json.boolean(*value);
  } else {
    json.null();
  }
}

void strings(JsonWriter& json, const std::vector<std::string>& values) {
  json.beginArray();
  for (const std::string& value : values) {
    json.string(value);
  }
  json.endArray();
}

void menuLanguages(JsonWriter& json, const std::optional<std::vector<MenuLanguageUnit>>& units) {
  if (!units) {
    json.null();
    return;
  }
  json.beginArray();
  for (const MenuLanguageUnit& unit : *units) {
    json.beginObject();
    json.key("language");
    json.string(ifoLanguageCode(unit.languageCode[0], unit.languageCode[1]));
    json.key("menus");
    if (unit.menuTypes) {
      json.beginArray();
      for (unsigned type = 0; type < 8; ++type) {
        const char* name = ifoMenuTypeName(type);
        if ((unsigned{*unit.menuTypes} >> type & 1U) != 0 && name != nullptr) {
          json.string(name);
        }
      }
      json.endArray();
    } else {
      json.null();
    }
    if (unit.sameAs) {  // units that locate an earlier unit's language unit
      json.key("same_as_unit");
      json.number(std::uint64_t{*unit.sameAs});
      json.key("units");
      json.number(std::uint64_t{unit.units});
    }
    json.endObject();
  }
  json.endArray();
}

// The VOB files of file `number` (VIDEO_MANAGER or a title set), by part; null when the
// disc's VOBs are not at hand.
void vobFiles(JsonWriter& json, const DiscOverview& overview, unsigned number) {
  if (!overview.vobFiles) {
    json.null();
    return;
  }
  json.beginArray();
  for (const VobFile& file : *overview.vobFiles) {
    if (file.number != number) {
      continue;
    }
    json.beginObject();
    json.key("name");
    json.string(file.name);
    json.key("part");
    json.number(std::uint64_t{file.part});
    json.key("bytes");
    json.number(file.bytes);
    if (file.held) {  // cut short by the end of the image
      json.key("held");
      json.number(*file.held);
    }
    json.endObject();
  }
  json.endArray();
}

void disc(JsonWriter& json, const DiscOverview& overview) {
  json.beginObject();
  json.key("regions");
  if (overview.manager) {
    json.beginArray();
    for (const unsigned region : overview.manager->regions) {
      json.number(std::uint64_t{region});
    }
    json.endArray();
    json.key("provider_id");
    json.string(overview.manager->providerId);
    json.key("category");
    json.number(std::uint64_t{overview.manager->category});
  } else {
    json.null();
    json.key("provider_id");
    json.null();
    json.key("category");
    json.null();
  }
  json.key("menu_languages");
  menuLanguages(json, overview.managerMenuLanguages);
  json.key("vob_files");
  vobFiles(json, overview, VIDEO_MANAGER);
  json.key("title_sets");
  json.beginArray();
  for (const TitleSetOverview& set : overview.titleSetFacts) {
    json.beginObject();
    json.key("title_set");
    json.number(std::uint64_t{set.number});
    json.key("category");
    json.number(std::uint64_t{set.category});
    json.key("menu_languages");
    menuLanguages(json, set.menuLanguages);
    json.key("vob_files");
    vobFiles(json, overview, set.number);
    json.endObject();
  }
  json.endArray();
  json.endObject();
}

void audioStream(JsonWriter& json, const TitleOverview& row, std::size_t i) {
  const AudioStream& stream = (*row.audio)[i];
  json.beginObject();
  json.key("language");
  json.optional(stream.language);
  json.key("coding");
  json.optional(stream.coding);
  json.key("channels");
  json.number(std::uint64_t{stream.channels});
  json.key("sample_rate_hz");
  json.optional(stream.sampleRateHz);
  json.key("quantization_bits");
  json.optional(stream.quantizationBits);
  json.key("dynamic_range_control");
  optionalBoolean(json, stream.dynamicRangeControl);
  json.key("code_extension");
  json.optional(stream.codeExtension);
  json.key("application_mode");
  json.optional(stream.applicationMode);
  json.key("multichannel_extension");
  json.boolean(stream.multichannelExtension);
  const TitleAudioStream* enabled = row.facts ? ifoEnabledAudio(*row.facts, i) : nullptr;
  json.key("enabled");
  optionalBoolean(json, row.facts ? std::optional<bool>(enabled != nullptr) : std::nullopt);
  json.key("stream_number");
  json.optional(enabled ? std::optional<unsigned>(enabled->number) : std::nullopt);
  json.key("stream_id");
  json.optional(enabled ? enabled->streamId : std::nullopt);
  json.key("ffmpeg_id");
  json.optional(enabled && enabled->streamId
                    ? std::optional<unsigned>(ifoFfmpegStreamId(*enabled->streamId))
                    : std::nullopt);
  json.endObject();
}

void subpictureStream(JsonWriter& json, const TitleOverview& row, std::size_t i) {
  const SubpictureStream& stream = (*row.subpictures)[i];
  json.beginObject();
  json.key("language");
  json.optional(stream.language);
  json.key("code_extension");
  json.optional(stream.codeExtension);
  const TitleSubpictureStream* enabled = row.facts ? ifoEnabledSubpicture(*row.facts, i) : nullptr;
  json.key("enabled");
  optionalBoolean(json, row.facts ? std::optional<bool>(enabled != nullptr) : std::nullopt);
  json.key("stream_ids");
  if (enabled != nullptr) {
    json.beginObject();
    json.key("four_by_three");
    json.number(std::uint64_t{ifoSubpictureStreamId(enabled->fourByThree)});
    json.key("wide");
    json.number(std::uint64_t{ifoSubpictureStreamId(enabled->wide)});
    json.key("letterbox");
    json.number(std::uint64_t{ifoSubpictureStreamId(enabled->letterbox)});
    json.key("pan_scan");
    json.number(std::uint64_t{ifoSubpictureStreamId(enabled->panScan)});
    json.endObject();
  } else {
    json.null();
  }
  json.endObject();
}

// The title's size, restrictions, chapters and cells: the facts of version 2.
void facts(JsonWriter& json, const TitleOverview& row) {
  const TitleFacts* facts = row.facts.get();
  json.key("size");
  if (facts != nullptr) {
    json.beginObject();
    json.key("sectors");
    json.number(facts->sectors);
    json.key("bytes");
    json.number(facts->sectors * 2048);
    json.key("mean_bit_rate_bps");
    json.optional(ifoMeanBitRate(row));
    json.endObject();
  } else {
    json.null();
  }
  json.key("no_skip");
  optionalBoolean(json, facts ? std::optional<bool>(facts->noSkip) : std::nullopt);
  json.key("prohibited");
  json.beginObject();
  json.key("title");
  strings(json, row.prohibited);
  json.key("program_chains");
  if (facts != nullptr) {
    json.beginArray();
    for (const auto& chain : facts->chains) {
      json.beginObject();
      json.key("program_chain");
      json.number(std::uint64_t{chain->chain});
      json.key("operations");
      strings(json, chain->prohibited);
      json.endObject();
    }
    json.endArray();
  } else {
    json.null();
  }
  json.endObject();
  json.key("chapter_list");
  if (facts != nullptr) {
    json.beginArray();
    for (std::size_t i = 0; i < facts->chapters.size(); ++i) {
      const TitleChapter& chapter = facts->chapters[i];
      const FrameCount* start =
          row.chapterStarts && i < row.chapterStarts->size() ? &(*row.chapterStarts)[i] : nullptr;
      json.beginObject();
      json.key("chapter");
      json.number(std::uint64_t{i + 1});
      json.key("program_chain");
      json.number(std::uint64_t{chapter.chain});
      json.key("program");
      json.number(std::uint64_t{chapter.program});
      json.key("first_cell");
      json.number(std::uint64_t{chapter.firstCell});
      json.key("start_frames");
      if (start != nullptr) {
        if (start->rate == FrameRate::MIXED) {
          json.null();
        } else {
          json.number(start->frames);
        }
        json.key("start_s");
        json.number(ifoSeconds(*start));
      } else {
        json.null();
        json.key("start_s");
        json.null();
      }
      json.key("angles");
      json.number(std::uint64_t{chapter.angles});
      json.endObject();
    }
    json.endArray();
  } else {
    json.null();
  }
  json.key("cell_list");
  if (facts != nullptr) {
    json.beginArray();
    for (const auto& chain : facts->chains) {
      for (const TitleCell& cell : chain->cells) {
        json.beginObject();
        json.key("program_chain");
        json.number(std::uint64_t{cell.chain});
        json.key("cell");
        json.number(std::uint64_t{cell.cell});
        json.key("vob_id");
        json.optional(cell.vobId);
        json.key("cell_id");
        json.optional(cell.cellId);
        json.key("first_sector");
        json.number(std::uint64_t{cell.firstSector});
        json.key("last_sector");
        json.number(std::uint64_t{cell.lastSector});
        json.key("sectors");
        json.number(cell.lastSector >= cell.firstSector
                        ? std::uint64_t{cell.lastSector} - cell.firstSector + 1
                        : 0);
        json.key("frames");
        if (cell.time) {
          json.number(cell.time->frames);
          json.key("length_s");
          // An all-zero time has no rate of its own: it is no time at any rate.
          json.number(cell.time->rate ? ifoSeconds({cell.time->frames, *cell.time->rate}) : 0.0);
        } else {
          json.null();
          json.key("length_s");
          json.null();
        }
        json.key("block");
        if (cell.block != nullptr) {
          json.string(cell.block);
        } else {
          json.null();
        }
        const bool infinite = cell.stillTime == STILL_INFINITE;
        json.key("still_s");
        json.number(std::uint64_t{infinite ? 0U : cell.stillTime});
        json.key("still_infinite");
        json.boolean(infinite);
        json.key("seamless");
        json.boolean(cell.seamless);
        json.key("interleaved");
        json.boolean(cell.interleaved);
        json.key("command");
        json.number(std::uint64_t{cell.command});
        json.endObject();
      }
    }
    json.endArray();
  } else {
    json.null();
  }
}

void title(JsonWriter& json, const TitleOverview& row) {
  json.beginObject();
  json.key("title");
  json.optional(row.title);
  json.key("title_set");
  json.number(std::uint64_t{row.titleSet});
  json.key("title_in_set");
  json.number(std::uint64_t{row.titleInSet});
  json.key("angles");
  json.optional(row.angles);
  json.key("chapters");
  json.number(std::uint64_t{row.chapters});
  json.key("length_s");
  if (row.length && row.length->rate == FrameRate::MIXED) {
    // Its times mix rates: a length, but no one frame count.
    json.number(ifoSeconds(*row.length));
    json.key("frames");
    json.null();
    json.key("frame_rate");
    json.null();
  } else if (row.length) {
    json.number(ifoSeconds(*row.length));
    json.key("frames");
    json.number(row.length->frames);
    json.key("frame_rate");
    json.string(row.length->rate == FrameRate::PAL_25 ? "25" : "30000/1001");
  } else {
    json.null();
    json.key("frames");
    json.null();
    json.key("frame_rate");
    json.null();
  }
  json.key("program_chains");
  optionalNumbers(json, row.programChains);
  json.key("cells");
  json.optional(row.cells);
  json.key("chapter_starts_s");
  if (row.chapterStarts) {
    json.beginArray();
    for (const FrameCount& start : *row.chapterStarts) {
      json.number(ifoSeconds(start));
    }
    json.endArray();
  } else {
    json.null();
  }
  json.key("video");
  if (row.video) {
    video(json, *row.video);
  } else {
    json.null();
  }
  json.key("audio");
  if (row.audio) {
    json.beginArray();
    for (std::size_t i = 0; i < row.audio->size(); ++i) {
      audioStream(json, row, i);
    }
    json.endArray();
  } else {
    json.null();
  }
  json.key("subpictures");
  if (row.subpictures) {
    json.beginArray();
    for (std::size_t i = 0; i < row.subpictures->size(); ++i) {
      subpictureStream(json, row, i);
    }
    json.endArray();
  } else {
    json.null();
  }
  json.key("flags");
  json.beginArray();
  for (const std::string& flag : row.flags) {
    json.string(flag);
  }
  json.endArray();
  facts(json, row);
  json.endObject();
}

// The document piece by piece, a title at a time: a disc of many titles never needs its
// whole text in memory. `emit` hands the text written so far on, and returns false to
// stop.
template <class Emit>
void writeDocument(JsonWriter& json, std::string& text, const DiscOverview& overview, Emit emit) {
  json.beginObject();
  json.key("schema");
  json.string("ifo-report/titles/2");
  json.key("source");
  json.string(overview.source);
  json.key("volume");
  json.optional(overview.volume);
  json.key("title_sets");
  json.number(std::uint64_t{overview.titleSets});
  json.key("disc");
  disc(json, overview);
  json.key("titles");
  json.beginArray();
  if (!emit()) {
    return;
  }
  for (const TitleOverview& row : overview.titles) {
    title(json, row);
    if (!emit()) {
      return;
    }
  }
  json.endArray();
  const MainTitle& main = overview.mainTitle;
  json.key("main_title");
  json.beginObject();
  json.key("title");
  json.optional(main.title);
  json.key("name");
  if (main.row) {
    json.string(ifoTitleName(overview.titles[*main.row]));
  } else {
    json.null();
  }
  json.key("evidence");
  json.string(main.evidence == MainTitleEvidence::PLAY_PATH   ? "play-path"
              : main.evidence == MainTitleEvidence::AMBIGUOUS ? "ambiguous"
                                                              : "length");
  json.key("between");
  json.beginArray();
  for (const std::size_t row : main.between) {
    const TitleOverview& title = overview.titles[row];
    if (title.title) {
      json.number(std::uint64_t{*title.title});
    } else {
      json.string(ifoTitleName(title));
    }
  }
  json.endArray();
  json.key("reasons");
  json.beginArray();
  for (const MainTitleReason& reason : main.reasons) {
    json.beginObject();
    json.key("code");
    json.string(reason.code);
    json.key("text");
    json.string(reason.text);
    json.endObject();
  }
  json.endArray();
  // The path a step at a time, as the titles are written.
  json.key("play_path");
  json.beginArray();
  for (const PlayStep& step : main.playPath) {
    ifoWritePlayStep(json, step);
    if (!emit()) {
      return;
    }
  }
  json.endArray();
  json.endObject();
  json.endObject();
  text.push_back('\n');
  emit();
}

// One title's document: the disc it is on and its object as the overview holds it.
template <class Emit>
void writeTitleDocument(JsonWriter& json, std::string& text, const DiscOverview& overview,
                        const TitleOverview& row, Emit emit) {
  json.beginObject();
  json.key("schema");
  json.string("ifo-report/title/1");
  json.key("source");
  json.string(overview.source);
  json.key("volume");
  json.optional(overview.volume);
  json.key("title");
  title(json, row);
  json.endObject();
  text.push_back('\n');
  emit();
}

}  // namespace

ViewOutcome ifoPrintTitleJson(Output& out, const DiscOverview& overview, const TitleOverview& row) {
  try {
    const bool cut = ifoPrintJsonPieces(out, [&](JsonWriter& json, std::string& piece, auto emit) {
      writeTitleDocument(json, piece, overview, row, emit);
    });
    if (cut) {
      return ViewOutcome::CUT;
    }
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (json)\n">(SourceLocation::current());
  }
  return ViewOutcome::PRINTED;
}

std::string ifoOverviewJson(const DiscOverview& overview) {
  std::string document;
  JsonWriter json(document, JsonWriter::Layout::INDENTED);
  writeDocument(json, document, overview, [] { return true; });
  return document;
}

ViewOutcome ifoPrintOverviewJson(Output& out, const DiscOverview& overview) {
  try {
    const bool cut = ifoPrintJsonPieces(out, [&](JsonWriter& json, std::string& piece, auto emit) {
      writeDocument(json, piece, overview, emit);
    });
    if (cut) {
      return ViewOutcome::CUT;
    }
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (json)\n">(SourceLocation::current());
  }
  return ViewOutcome::PRINTED;
}
