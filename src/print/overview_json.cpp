/*
 * Writes the facts of a disc as JSON, either the whole overview or a document for one title; both
 * build a title's object with the same function. The overview goes out in pieces: emit is called
 * after the disc, after each title and after each step of the play path, and a false answer ends
 * the writing there. The document for one title is written without an emit. Absent facts become
 * null, so that readers can tell them from empty or false ones, while `same_as_unit`, `units` and
 * `held` are left out instead.
 */
#include "print/overview_json.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "io/json_output.hpp"
#include "io/json_writer.hpp"
#include "io/view_text.hpp"
#include "print/play_json.hpp"

namespace {

// No list is null, while a list without numbers is an empty array.
void optionalNumbers(JsonWriter& json,
                     const std::shared_ptr<const std::vector<unsigned>>& numbers) {
  if (!numbers) {
    json.null();
    return;
  }
  json.beginLineArray();
  for (const unsigned number : *numbers) {
    json.number(std::uint64_t{number});
  }
  json.endArray();
}

void video(JsonWriter& json, const VideoAttributes& attributes) {
  json.beginObject();
  json.member<"mpeg">(attributes.mpeg);
  json.member<"tv_system">(attributes.tvSystem);
  json.member<"aspect_ratio">(attributes.aspectRatio);
  json.member<"resolution">(attributes.resolution);
  json.endObject();
}

// Keeps three states apart: true, false, and null for not known.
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

// Writes a value only, so the caller must have written the key. Null means that the units are not
// known, an empty array that there are none.
void menuLanguages(JsonWriter& json, const std::optional<std::vector<MenuLanguageUnit>>& units) {
  if (!units) {
    json.null();
    return;
  }
  json.beginArray();
  for (const MenuLanguageUnit& unit : *units) {
    json.beginObject();
    json.member<"language">(ifoLanguageCode(unit.languageCode[0], unit.languageCode[1]));
    json.key<"menus">();
    if (unit.menuTypes) {
      json.beginArray();
      // `menuTypes` is a set of bits, one for each type from 0 to 7. The value 0x28 has bits 3 and
      // 5 set, so the names of types 3 and 5 are written. A set bit whose type has no name is
      // passed over.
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
      json.member<"same_as_unit">(std::uint64_t{*unit.sameAs});
      json.member<"units">(std::uint64_t{unit.units});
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
    // The overview holds one list for the whole disc, so each call picks out its own files. A
    // number without files gives an empty array, not null.
    if (file.number != number) {
      continue;
    }
    json.beginObject();
    json.member<"name">(file.name);
    json.member<"part">(std::uint64_t{file.part});
    json.member<"bytes">(file.bytes);
    if (file.held) {  // cut short by the end of the image
      json.member<"held">(*file.held);
    }
    json.endObject();
  }
  json.endArray();
}

void disc(JsonWriter& json, const DiscOverview& overview) {
  json.beginObject();
  json.key<"regions">();
  // One test decides for three members: without the manager's facts they are still written, as
  // null, so the object keeps its keys.
  if (overview.manager) {
    json.beginLineArray();
    for (const unsigned region : overview.manager->regions) {
      json.number(std::uint64_t{region});
    }
    json.endArray();
    json.member<"provider_id">(overview.manager->providerId);
    json.member<"category">(std::uint64_t{overview.manager->category});
  } else {
    json.null();
    json.member<"provider_id">(nullptr);
    json.member<"category">(nullptr);
  }
  json.key<"menu_languages">();
  menuLanguages(json, overview.managerMenuLanguages);
  json.key<"vob_files">();
  // The manager's own files are found under the number VIDEO_MANAGER, the title sets' files under
  // their set numbers.
  vobFiles(json, overview, VIDEO_MANAGER);
  json.key<"title_sets">();
  json.beginArray();
  for (const TitleSetOverview& set : overview.titleSetFacts) {
    json.beginObject();
    json.member<"title_set">(std::uint64_t{set.number});
    json.member<"category">(std::uint64_t{set.category});
    json.key<"menu_languages">();
    menuLanguages(json, set.menuLanguages);
    json.key<"vob_files">();
    vobFiles(json, overview, set.number);
    json.endObject();
  }
  json.endArray();
  json.endObject();
}

// `row.audio` must be set and `i` within it. The index is passed and not the stream, because the
// same index finds the title's own entry for that stream in its facts.
void audioStream(JsonWriter& json, const TitleOverview& row, std::size_t i) {
  const AudioStream& stream = (*row.audio)[i];
  json.beginObject();
  json.member<"language">(stream.language);
  json.member<"coding">(stream.coding);
  json.member<"channels">(std::uint64_t{stream.channels});
  json.member<"sample_rate_hz">(stream.sampleRateHz);
  json.member<"quantization_bits">(stream.quantizationBits);
  json.key<"dynamic_range_control">();
  optionalBoolean(json, stream.dynamicRangeControl);
  json.member<"code_extension">(stream.codeExtension);
  json.member<"application_mode">(stream.applicationMode);
  json.member<"multichannel_extension">(stream.multichannelExtension);
  const TitleAudioStream* enabled = row.facts ? ifoEnabledAudio(*row.facts, i) : nullptr;
  json.key<"enabled">();
  // Without facts it is not known whether the title enables the stream, hence null. With facts, a
  // stream that has no entry is false.
  optionalBoolean(json, row.facts ? std::optional<bool>(enabled != nullptr) : std::nullopt);
  json.member<"stream_number">(enabled ? std::optional<unsigned>(enabled->number) : std::nullopt);
  json.member<"stream_id">(enabled ? enabled->streamId : std::nullopt);
  // The order of the tests matters: `enabled` may be null, and its `streamId` may be unset even
  // when it is not, so both are checked before the id is read.
  json.member<"ffmpeg_id">(enabled && enabled->streamId
                               ? std::optional<unsigned>(ifoFfmpegStreamId(*enabled->streamId))
                               : std::nullopt);
  json.endObject();
}

// Works like audioStream: `row.subpictures` must be set and `i` within it.
void subpictureStream(JsonWriter& json, const TitleOverview& row, std::size_t i) {
  const SubpictureStream& stream = (*row.subpictures)[i];
  json.beginObject();
  json.member<"language">(stream.language);
  json.member<"code_extension">(stream.codeExtension);
  const TitleSubpictureStream* enabled = row.facts ? ifoEnabledSubpicture(*row.facts, i) : nullptr;
  json.key<"enabled">();
  optionalBoolean(json, row.facts ? std::optional<bool>(enabled != nullptr) : std::nullopt);
  json.key<"stream_ids">();
  // An enabled stream has an id for each of four display modes. `stream_ids` is null both without
  // facts and for a stream that is not enabled; `enabled` above tells the two apart.
  if (enabled != nullptr) {
    json.beginObject();
    json.member<"four_by_three">(std::uint64_t{ifoSubpictureStreamId(enabled->fourByThree)});
    json.member<"wide">(std::uint64_t{ifoSubpictureStreamId(enabled->wide)});
    json.member<"letterbox">(std::uint64_t{ifoSubpictureStreamId(enabled->letterbox)});
    json.member<"pan_scan">(std::uint64_t{ifoSubpictureStreamId(enabled->panScan)});
    json.endObject();
  } else {
    json.null();
  }
  json.endObject();
}

// Thousands of these on a disc of long titles: written as flat objects.
void chapterList(JsonWriter& json, const TitleOverview& row, const TitleFacts& facts) {
  json.beginArray();
  for (std::size_t i = 0; i < facts.chapters.size(); ++i) {
    const TitleChapter& chapter = facts.chapters[i];
    // The starts may be missing or fewer than the chapters, so the index is checked before use. A
    // chapter without a start still gets its object, with null for both start members.
    const FrameCount* start =
        row.chapterStarts && i < row.chapterStarts->size() ? &(*row.chapterStarts)[i] : nullptr;
    JsonWriter::Flat object(json);
    // Chapters are counted from 1 by their place in the list.
    object.member<"chapter">(std::uint64_t{i + 1});
    object.member<"program_chain">(std::uint64_t{chapter.chain});
    object.member<"program">(std::uint64_t{chapter.program});
    object.member<"first_cell">(std::uint64_t{chapter.firstCell});
    if (start != nullptr) {
      if (start->rate == FrameRate::MIXED) {
        object.member<"start_frames">(nullptr);  // its times mix rates: no one frame count
      } else {
        object.member<"start_frames">(start->frames);
      }
      // Seconds are written even for mixed rates, where the frame count is null.
      object.member<"start_s">(ifoSeconds(*start));
    } else {
      object.member<"start_frames">(nullptr);
      object.member<"start_s">(nullptr);
    }
    object.member<"angles">(std::uint64_t{chapter.angles});
    object.end();
  }
  json.endArray();
}

// Takes the cell alone, so the number of its chain is written with it; the list that holds it no
// longer shows which chain a cell came from.
void cellObject(JsonWriter& json, const TitleCell& cell) {
  JsonWriter::Flat object(json);
  object.member<"program_chain">(std::uint64_t{cell.chain});
  object.member<"cell">(std::uint64_t{cell.cell});
  object.member<"vob_id">(cell.vobId);
  object.member<"cell_id">(cell.cellId);
  object.member<"first_sector">(std::uint64_t{cell.firstSector});
  object.member<"last_sector">(std::uint64_t{cell.lastSector});
  // The last sector belongs to the cell: sectors 100 to 149 make 50. A last sector before the
  // first gives 0, where the unsigned subtraction would wrap round to a huge number.
  object.member<"sectors">(cell.lastSector >= cell.firstSector
                               ? std::uint64_t{cell.lastSector} - cell.firstSector + 1
                               : 0);
  if (cell.time) {
    // The frame count is written even when the time has no rate; only the seconds need one.
    object.member<"frames">(cell.time->frames);
    // An all-zero time has no rate of its own: it is no time at any rate.
    object.member<"length_s">(cell.time->rate ? ifoSeconds({cell.time->frames, *cell.time->rate})
                                              : 0.0);
  } else {
    object.member<"frames">(nullptr);
    object.member<"length_s">(nullptr);
  }
  // A cell may have no block, so the pointer is tested before it is passed on.
  if (cell.block != nullptr) {
    object.member<"block">(cell.block);
  } else {
    object.member<"block">(nullptr);
  }
  // STILL_INFINITE is a mark and not a number of seconds, so it is written as 0 with
  // `still_infinite` true. A still time of 5 gives 5 and false. Readers must look at both members,
  // since a 0 alone may mean either no still or an endless one.
  const bool infinite = cell.stillTime == STILL_INFINITE;
  object.member<"still_s">(std::uint64_t{infinite ? 0U : cell.stillTime});
  object.member<"still_infinite">(infinite);
  object.member<"seamless">(cell.seamless);
  object.member<"interleaved">(cell.interleaved);
  object.member<"command">(std::uint64_t{cell.command});
  object.end();
}

void size(JsonWriter& json, const TitleOverview& row, const TitleFacts& facts) {
  json.beginObject();
  json.member<"sectors">(facts.sectors);
  // A DVD sector holds 2048 bytes: 1000 sectors are 2048000 bytes.
  json.member<"bytes">(facts.sectors * 2048);
  json.member<"mean_bit_rate_bps">(ifoMeanBitRate(row));
  json.endObject();
}

// What the title and each of its chains prohibit; the chains' list is null without facts.
void prohibited(JsonWriter& json, const TitleOverview& row, const TitleFacts* facts) {
  json.beginObject();
  json.key<"title">();
  // The title's own list is in the row and not in its facts, so it is written even when the
  // chains' list is null.
  strings(json, row.prohibited);
  json.key<"program_chains">();
  if (facts != nullptr) {
    json.beginArray();
    for (const auto& chain : facts->chains) {
      json.beginObject();
      json.member<"program_chain">(std::uint64_t{chain->chain});
      json.key<"operations">();
      strings(json, chain->prohibited);
      json.endObject();
    }
    json.endArray();
  } else {
    json.null();
  }
  json.endObject();
}

// Puts the cells of all chains in one array, chain after chain, in the order the facts hold them.
void cellList(JsonWriter& json, const TitleFacts& facts) {
  json.beginArray();
  for (const auto& chain : facts.chains) {
    for (const TitleCell& cell : chain->cells) {
      cellObject(json, cell);
    }
  }
  json.endArray();
}

// The title's size, restrictions, chapters and cells: the facts of version 2.
void facts(JsonWriter& json, const TitleOverview& row) {
  // The row keeps the facts alive, and the plain pointer is good for as long as the row is. Null
  // here means that the title's facts are not at hand, and the members below follow from that one
  // test.
  const TitleFacts* facts = row.facts.get();
  json.key<"size">();
  if (facts != nullptr) {
    size(json, row, *facts);
  } else {
    json.null();
  }
  json.key<"no_skip">();
  optionalBoolean(json, facts ? std::optional<bool>(facts->noSkip) : std::nullopt);
  json.key<"prohibited">();
  prohibited(json, row, facts);
  json.key<"chapter_list">();
  if (facts != nullptr) {
    chapterList(json, row, *facts);
  } else {
    json.null();
  }
  json.key<"cell_list">();
  if (facts != nullptr) {
    cellList(json, *facts);
  } else {
    json.null();
  }
}

// The length in seconds, then its frame count and rate: null where the times mix rates.
void length(JsonWriter& json, const TitleOverview& row) {
  json.key<"length_s">();
  // Mixed rates have to be tested first: the branch below takes any rate but PAL_25 for
  // 30000/1001.
  if (row.length && row.length->rate == FrameRate::MIXED) {
    // Its times mix rates: a length, but no one frame count.
    json.number(ifoSeconds(*row.length));
    json.member<"frames">(nullptr);
    json.member<"frame_rate">(nullptr);
  } else if (row.length) {
    json.number(ifoSeconds(*row.length));
    json.member<"frames">(row.length->frames);
    // The rate is a string because 30000/1001 has no exact decimal form.
    json.member<"frame_rate">(row.length->rate == FrameRate::PAL_25 ? "25" : "30000/1001");
  } else {
    json.null();
    json.member<"frames">(nullptr);
    json.member<"frame_rate">(nullptr);
  }
}

// Writes the starts in seconds only, on one line; the frame counts are in `chapter_list`.
void chapterStarts(JsonWriter& json, const TitleOverview& row) {
  if (!row.chapterStarts) {
    json.null();
    return;
  }
  json.beginLineArray();
  for (const FrameCount& start : *row.chapterStarts) {
    json.number(ifoSeconds(start));
  }
  json.endArray();
}

// The title's video, audio and subpicture streams, each null where the set is not at hand.
void streams(JsonWriter& json, const TitleOverview& row) {
  json.key<"video">();
  if (row.video) {
    video(json, *row.video);
  } else {
    json.null();
  }
  json.key<"audio">();
  if (row.audio) {
    json.beginArray();
    // Indexes and not streams are handed on, since audioStream looks up the title's facts by the
    // same index.
    for (std::size_t i = 0; i < row.audio->size(); ++i) {
      audioStream(json, row, i);
    }
    json.endArray();
  } else {
    json.null();
  }
  json.key<"subpictures">();
  if (row.subpictures) {
    json.beginArray();
    for (std::size_t i = 0; i < row.subpictures->size(); ++i) {
      subpictureStream(json, row, i);
    }
    json.endArray();
  } else {
    json.null();
  }
}

// Some helpers write a value only and need the key just before them, such as optionalNumbers,
// chapterStarts and strings. Others, namely length, streams and facts, write several members with
// their own keys and must not follow a key. Mixing up the two breaks the JSON.
void title(JsonWriter& json, const TitleOverview& row) {
  json.beginObject();
  json.member<"title">(row.title);
  json.member<"title_set">(std::uint64_t{row.titleSet});
  json.member<"title_in_set">(std::uint64_t{row.titleInSet});
  json.member<"angles">(row.angles);
  json.member<"chapters">(std::uint64_t{row.chapters});
  length(json, row);
  json.key<"program_chains">();
  optionalNumbers(json, row.programChains);
  json.member<"cells">(row.cells);
  json.key<"chapter_starts_s">();
  chapterStarts(json, row);
  streams(json, row);
  json.key<"flags">();
  strings(json, row.flags);
  facts(json, row);
  json.endObject();
}

// The main title, why it was chosen and the path that plays it, written a step at a time;
// false once the output has stopped.
bool mainTitle(JsonOutput& document, const DiscOverview& overview) {
  JsonWriter& json = document.json();
  const MainTitle& main = overview.mainTitle;
  json.beginObject();
  json.member<"title">(main.title);
  json.key<"name">();
  // `main.row` is an index into `overview.titles` and may be unset, in which case there is no
  // title to name. It is not the title's number, which is written above.
  if (main.row) {
    json.string(ifoTitleName(overview.titles[*main.row]));
  } else {
    json.null();
  }
  // Any evidence other than the two named here is written as "length".
  json.member<"evidence">(main.evidence == MainTitleEvidence::PLAY_PATH   ? "play-path"
                          : main.evidence == MainTitleEvidence::AMBIGUOUS ? "ambiguous"
                                                                          : "length");
  // The titles in `between` are held as rows of the overview. An empty list takes the one-line
  // form too, because all_of is true where there is nothing to test.
  json.key<"between">();
  // Numbers, or names for titles without one: on one line when all are numbers.
  if (std::all_of(main.between.begin(), main.between.end(),
                  [&](std::size_t row) { return overview.titles[row].title.has_value(); })) {
    json.beginLineArray();
  } else {
    json.beginArray();
  }
  for (const std::size_t row : main.between) {
    const TitleOverview& title = overview.titles[row];
    // A title with a number on the disc is written as a JSON number and one without as a string,
    // so a reader must expect both in the same array.
    if (title.title) {
      json.number(std::uint64_t{*title.title});
    } else {
      json.string(ifoTitleName(title));
    }
  }
  json.endArray();
  json.key<"reasons">();
  json.beginArray();
  for (const MainTitleReason& reason : main.reasons) {
    json.beginObject();
    json.member<"code">(reason.code);
    json.member<"text">(reason.text);
    json.endObject();
  }
  json.endArray();
  // The path a step at a time, as the titles are written.
  json.key<"play_path">();
  json.beginArray();
  for (const PlayStep& step : main.playPath) {
    ifoWritePlayStep(json, step);
    // Returning here leaves the array and the object open, so the caller must stop as well and
    // write nothing more.
    if (!document.emit()) {
      return false;
    }
  }
  json.endArray();
  json.endObject();
  return true;
}

// The document piece by piece, a title at a time: a disc of many titles never needs its
// whole text in memory. Returns early once the output has stopped.
void writeDocument(JsonOutput& document, const DiscOverview& overview) {
  JsonWriter& json = document.json();
  json.beginObject();
  json.member<"schema">("ifo-report/titles/2");
  json.member<"source">(overview.source);
  json.member<"volume">(overview.volume);
  json.member<"title_sets">(std::uint64_t{overview.titleSets});
  json.key<"disc">();
  disc(json, overview);
  json.key<"titles">();
  json.beginArray();
  // Sends the head and the facts of the disc on their way before the first title is built.
  if (!document.emit()) {
    return;
  }
  for (const TitleOverview& row : overview.titles) {
    title(json, row);
    if (!document.emit()) {
      return;
    }
  }
  json.endArray();
  json.key<"main_title">();
  // mainTitle calls emit itself, so its false answer means the same as a false emit here.
  if (!mainTitle(document, overview)) {
    return;
  }
  json.endObject();
}

// One title's document: the disc it is on and its object as the overview holds it. One
// piece: it goes out whole (io/json_output.hpp).
void writeTitleDocument(JsonOutput& document, const DiscOverview& overview,
                        const TitleOverview& row) {
  JsonWriter& json = document.json();
  json.beginObject();
  json.member<"schema">("ifo-report/title/1");
  json.member<"source">(overview.source);
  json.member<"volume">(overview.volume);
  json.key<"title">();
  title(json, row);
  json.endObject();
}

}  // namespace

// `row` is written as given and is not looked up in the overview, which supplies only the source
// and the volume. A true result from finish means that the output was cut.
ViewOutcome ifoPrintTitleJson(Output& out, const DiscOverview& overview, const TitleOverview& row) {
  try {
    JsonOutput document(out, JsonWriter::Layout::INDENTED);
    writeTitleDocument(document, overview, row);
    if (document.finish()) {
      return ViewOutcome::CUT;
    }
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (json)\n">(SourceLocation::current());
  }
  return ViewOutcome::PRINTED;
}

// Differs from ifoPrintTitleJson only in the document it writes. In both, the document is a local
// of the try block, so it is gone, with the memory it held, before the handler reports that memory
// ran out.
ViewOutcome ifoPrintOverviewJson(Output& out, const DiscOverview& overview) {
  try {
    JsonOutput document(out, JsonWriter::Layout::INDENTED);
    writeDocument(document, overview);
    if (document.finish()) {
      return ViewOutcome::CUT;
    }
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (json)\n">(SourceLocation::current());
  }
  return ViewOutcome::PRINTED;
}
