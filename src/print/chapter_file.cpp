#include "print/chapter_file.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "io/json_output.hpp"
#include "io/json_writer.hpp"
#include "io/view_text.hpp"
#include "print/title_print.hpp"

namespace {

// A chapter as every format writes it: frames from the title's start.
struct Chapter {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// Each chapter ends where the next starts, the last where the title ends; never before
// its own start, even where a disc's chapters go back in time.
std::vector<Chapter> chaptersOf(const std::vector<FrameCount>& starts, std::uint64_t titleEnd) {
  std::vector<Chapter> chapters;
  chapters.reserve(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::uint64_t start = starts[i].frames;
    const std::uint64_t next = i + 1 < starts.size() ? starts[i + 1].frames : titleEnd;
    chapters.push_back({start, std::max(start, next)});
  }
  return chapters;
}

// Whole seconds and nanoseconds of `frames` at `rate`; at 30000/1001 the nanoseconds are
// rounded to the nearest, and a frame count of a title's size never overflows here.
struct Nanoseconds {
  std::uint64_t seconds = 0;
  std::uint64_t nanoseconds = 0;
};

Nanoseconds nanosecondsOf(std::uint64_t frames, FrameRate rate) {
  if (rate == FrameRate::PAL_25) {
    return {frames / 25, frames % 25 * 40000000};
  }
  // In 1/30000 s: a MIXED count is of them already.
  const std::uint64_t ticks = rate == FrameRate::MIXED ? frames : frames * 1001;
  // ticks % 30000 × 10^9 / 30000, rounded: at most 999966667, so no carry.
  return {ticks / 30000, (ticks % 30000 * 100000 + 1) / 3};
}

// HH:MM:SS.nnnnnnnnn
std::string matroskaTime(std::uint64_t frames, FrameRate rate) {
  const Nanoseconds time = nanosecondsOf(frames, rate);
  return format<"%02d:%02d:%02d.%09d">(time.seconds / 3600, time.seconds / 60 % 60,
                                       time.seconds % 60, time.nanoseconds);
}

// "Chapter NN", the name every format gives chapter NN, without a copy on the heap.
class ChapterName {
 public:
  explicit ChapterName(std::size_t chapter) {
    std::memcpy(text_.data(), "Chapter ", 8);
    char* at = text_.data() + 8;
    if (chapter < 10) {
      *at++ = '0';
    }
    size_ = static_cast<std::size_t>(std::to_chars(at, text_.data() + text_.size(), chapter).ptr -
                                     text_.data());
  }
  std::string_view view() const { return {text_.data(), size_}; }

 private:
  std::array<char, 8 + 20> text_{};
  std::size_t size_ = 0;
};

std::string chapterName(std::size_t chapter) {
  return std::string(ChapterName(chapter).view());
}

double secondsOf(std::uint64_t frames, FrameRate rate) {
  return ifoSeconds(FrameCount{frames, rate});
}

void printOgm(Output& out, const std::vector<FrameCount>& starts) {
  std::size_t chapter = 0;
  for (const FrameCount& start : starts) {
    if (out.stopped()) {
      return;  // the budget is spent
    }
    ++chapter;
    const std::uint64_t ms = ifoMilliseconds(start);
    out.print<"CHAPTER%02d=%02d:%02d:%02d.%03d\n">(chapter, ms / 3600000, ms / 60000 % 60,
                                                   ms / 1000 % 60, ms % 1000);
    out.print<"CHAPTER%02dNAME=Chapter %02d\n">(chapter, chapter);
  }
}

void printMatroska(Output& out, const std::vector<Chapter>& chapters, FrameRate rate) {
  out.print<"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n">();
  out.print<"<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n">();
  out.print<"<Chapters>\n">();
  out.print<"  <EditionEntry>\n">();
  for (std::size_t i = 0; i < chapters.size() && !out.stopped(); ++i) {
    out.print<"    <ChapterAtom>\n">();
    out.print<"      <ChapterTimeStart>%s</ChapterTimeStart>\n">(
        matroskaTime(chapters[i].start, rate));
    out.print<"      <ChapterTimeEnd>%s</ChapterTimeEnd>\n">(matroskaTime(chapters[i].end, rate));
    out.print<"      <ChapterDisplay>\n">();
    out.print<"        <ChapterString>%s</ChapterString>\n">(chapterName(i + 1));
    out.print<"        <ChapterLanguage>und</ChapterLanguage>\n">();
    out.print<"      </ChapterDisplay>\n">();
    out.print<"    </ChapterAtom>\n">();
  }
  out.print<"  </EditionEntry>\n">();
  out.print<"</Chapters>\n">();
}

// The timebase is one frame, so every start and end is a whole number of it; a title
// whose cells mix rates counts in 1/30000 s, exact at both.
void printFfmetadata(Output& out, const std::vector<Chapter>& chapters, FrameRate rate) {
  const char* const timebase = rate == FrameRate::PAL_25  ? "1/25"
                               : rate == FrameRate::MIXED ? "1/30000"
                                                          : "1001/30000";
  out.print<";FFMETADATA1\n">();
  for (std::size_t i = 0; i < chapters.size() && !out.stopped(); ++i) {
    out.print<"\n[CHAPTER]\nTIMEBASE=%s\nSTART=%d\nEND=%d\ntitle=%s\n">(
        timebase, chapters[i].start, chapters[i].end, chapterName(i + 1));
  }
}

// At most 999 chapters of a few lines each: the document goes out as one piece, whole
// (past the budget when the budget is already spent: it is never cut).
void printJson(Output& out, const DiscOverview& overview, unsigned number,
               const std::vector<Chapter>& chapters, FrameRate rate) {
  JsonOutput document(out, JsonWriter::Layout::INDENTED);
  JsonWriter& json = document.json();
  json.beginObject();
  json.member<"schema">("ifo-report/chapters/1");
  json.member<"source">(overview.source);
  json.member<"title">(std::uint64_t{number});
  // A title whose cells mix rates has no one frame rate, and no frame counts.
  const bool mixed = rate == FrameRate::MIXED;
  if (mixed) {
    json.member<"frame_rate">(nullptr);
  } else {
    json.member<"frame_rate">(rate == FrameRate::PAL_25 ? "25" : "30000/1001");
  }
  json.key<"chapters">();
  json.beginArray();
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    json.beginObject();
    json.member<"chapter">(std::uint64_t{i + 1});
    json.member<"name">(ChapterName(i + 1).view());
    if (mixed) {
      json.member<"start_frames">(nullptr);
      json.member<"end_frames">(nullptr);
    } else {
      json.member<"start_frames">(chapters[i].start);
      json.member<"end_frames">(chapters[i].end);
    }
    json.member<"start_s">(secondsOf(chapters[i].start, rate));
    json.member<"end_s">(secondsOf(chapters[i].end, rate));
    json.endObject();
  }
  json.endArray();
  json.endObject();
  document.finish();
}

ViewOutcome printChapterFile(Output& out, const DiscOverview& overview, unsigned number,
                             ChapterFormat chapterFormat) {
  const TitleOverview* title = ifoTitleOrSay(out, overview, number);
  if (title == nullptr) {
    return ViewOutcome::FAILED;
  }
  if (!title->chapterStarts) {
    const std::string why = ifoUnreadReason(overview, *title);
    if (why.empty()) {
      out.error<"ifo-report: %s: the chapters of title %d could not be read\n">(
          printableName(overview.source), number);
    } else {
      out.error<"ifo-report: %s: the chapters of title %d could not be read: %s\n">(
          printableName(overview.source), number, std::string_view(why));
    }
    return ViewOutcome::FAILED;
  }
  const std::vector<FrameCount>& starts = *title->chapterStarts;
  if (chapterFormat == ChapterFormat::OGM) {
    printOgm(out, starts);
    return ViewOutcome::PRINTED;
  }
  // The other formats write where each chapter ends: the last one at the title's end.
  if (!title->length) {
    out.error<"ifo-report: %s: the length of title %d could not be read\n">(
        printableName(overview.source), number);
    return ViewOutcome::FAILED;
  }
  const FrameRate rate = title->length->rate;
  const std::vector<Chapter> chapters = chaptersOf(starts, title->length->frames);
  switch (chapterFormat) {
    case ChapterFormat::MATROSKA:
      printMatroska(out, chapters, rate);
      break;
    case ChapterFormat::FFMETADATA:
      printFfmetadata(out, chapters, rate);
      break;
    case ChapterFormat::JSON:
      printJson(out, overview, number, chapters, rate);
      break;
    case ChapterFormat::OGM:
      break;
  }
  return ViewOutcome::PRINTED;
}

}  // namespace

ViewOutcome ifoPrintChapterFile(Output& out, const DiscOverview& overview, unsigned number,
                                ChapterFormat chapterFormat) {
  try {
    return printChapterFile(out, overview, number, chapterFormat);
  } catch (const std::bad_alloc&) {
    out.located<"%s/%d: memory squeeze (chapters)\n">(SourceLocation::current());
    return ViewOutcome::FAILED;
  }
}
