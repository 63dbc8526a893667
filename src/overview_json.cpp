/*
 * Turns a disc overview into one indented JSON document, either as a whole string or piece by
 * piece through an Output. Both ways run writeDocument, which calls its emit callback after the
 * head, after each title, after each step of the play path and at the end. The JsonWriter and the
 * callback share one string: the writer appends to it, and the printing callback empties it once
 * its text is out. When the budget cuts the output, the writer goes back to its last checkpoint
 * and closes the document from there.
 */
#include "overview_json.hpp"

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "json_writer.hpp"
#include "play_json.hpp"

namespace {

// A missing list becomes null and an empty one becomes [], so a reader can tell unknown numbers
// from none.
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
  // The key length_s is already written, so both branches must begin with its value. One optional
  // feeds three keys: they all have values or are all null, and the set of keys stays the same for
  // every title.
  if (row.length) {
    json.number(ifoSeconds(*row.length));
    json.key("frames");
    json.number(row.length->frames);
    json.key("frame_rate");
    // A string, because 30000/1001 has no exact decimal form.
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
  // Null stands for a list that is absent, [] for one that is present but empty. Audio and
  // subpictures below keep the same distinction.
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
    for (const AudioStream& stream : *row.audio) {
      json.beginObject();
      json.key("language");
      json.optional(stream.language);
      json.key("coding");
      json.optional(stream.coding);
      json.key("channels");
      json.number(std::uint64_t{stream.channels});
      json.key("sample_rate_hz");
      json.optional(stream.sampleRateHz);
      json.endObject();
    }
    json.endArray();
  } else {
    json.null();
  }
  json.key("subpictures");
  if (row.subpictures) {
    json.beginArray();
    for (const SubpictureStream& stream : *row.subpictures) {
      json.beginObject();
      json.key("language");
      json.optional(stream.language);
      json.endObject();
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
  json.key("titles");
  json.beginArray();
  // The head goes out with the titles array still open, so a cut before the first title has a
  // checkpoint to close from.
  if (!emit()) {
    return;
  }
  for (const TitleOverview& row : overview.titles) {
    title(json, row);
    // One call per finished title keeps a title whole within its piece. On false the array and the
    // outer object stay open, and closing them is left to the caller.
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
  // The row is an index into overview.titles, not a title number, and it is used without a range
  // check.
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
  // These are row indexes as well. A row with a title number gives a JSON number and one without
  // gives its name as a string, so the array can hold both kinds.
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
  // Nothing follows this last piece, so the answer is not needed.
  emit();
}

}  // namespace

std::string ifoOverviewJson(const DiscOverview& overview) {
  std::string document;
  JsonWriter json(document, JsonWriter::Layout::INDENTED);
  // This callback leaves the text in place, so the pieces add up to the whole document.
  writeDocument(json, document, overview, [] { return true; });
  return document;
}

ViewOutcome ifoPrintOverviewJson(Output& out, const DiscOverview& overview) {
  try {
    std::string piece;
    JsonWriter json(piece, JsonWriter::Layout::INDENTED);
    // What the printed text has open: a piece the budget drops is undone from it.
    std::optional<JsonWriter::Checkpoint> printed;
    writeDocument(json, piece, overview, [&] {
      out.print<"%s">(piece);
      // The stop is tested before the piece is cleared and the checkpoint taken. The checkpoint
      // therefore stands for text that was accepted, and a refused piece does not move it.
      if (out.stopped()) {
        return false;
      }
      piece.clear();
      printed = json.checkpoint();
      return true;
    });
    if (out.cutAtBudget()) {
      // Closed where the printed text ends; when not even the document's head went out,
      // the head goes with its closing.
      if (printed) {
        piece.clear();
        // The writer goes back to what was open after the last accepted piece. If the third title
        // is refused, the closing starts from the state after the second, and the text of the
        // third has just been cleared. Without a checkpoint the piece still holds the head, which
        // then goes out together with its closing.
        json.restore(std::move(*printed));
      }
      json.closeTruncated();
      piece.push_back('\n');
      out.printPastBudget(piece);
      return ViewOutcome::CUT;
    }
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (json)\n">(SourceLocation::current());
  }
  return ViewOutcome::PRINTED;
}
