#include "overview_print.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The columns after the numbers: where Video, Audio and Subpictures begin.
constexpr std::size_t VIDEO_COLUMN = 42;
constexpr std::size_t AUDIO_COLUMN = 68;
constexpr std::size_t SUBPICTURE_COLUMN = 82;
constexpr std::size_t SUBPICTURES_PER_LINE = 5;
constexpr std::size_t FLAGS_INDENT = 7;
constexpr std::size_t LINE_WIDTH = 100;

const char* const UNKNOWN = "?";

std::string number(const std::optional<unsigned>& value) {
  return value ? format<"%d">(*value) : std::string(UNKNOWN);
}

// Pads `line` with blanks to `column`, or by one blank when it already reaches it.
void padTo(std::string& line, std::size_t column) {
  line.resize(line.size() < column ? column : line.size() + 1, ' ');
}

std::string languageOrDash(const std::optional<std::string>& language) {
  return language ? *language : std::string("--");
}

std::string videoText(const std::optional<VideoAttributes>& video) {
  if (!video) {
    return UNKNOWN;
  }
  return format<"%s %s %s %s">(
      video->mpeg ? format<"MPEG-%d">(*video->mpeg) : UNKNOWN, video->tvSystem.value_or(UNKNOWN),
      video->aspectRatio.value_or(UNKNOWN), video->resolution.value_or(UNKNOWN));
}

// The audio column, a stream a line.
std::vector<std::string> audioLines(const TitleOverview& title) {
  if (!title.audio) {
    return {UNKNOWN};
  }
  if (title.audio->empty()) {
    return {"-"};
  }
  std::vector<std::string> lines;
  for (const AudioStream& stream : *title.audio) {
    lines.push_back(format<"%s %s %dch">(languageOrDash(stream.language),
                                         stream.coding.value_or(UNKNOWN), stream.channels));
  }
  return lines;
}

// The sub-picture column, SUBPICTURES_PER_LINE languages a line.
std::vector<std::string> subpictureLines(const TitleOverview& title) {
  if (!title.subpictures) {
    return {UNKNOWN};
  }
  if (title.subpictures->empty()) {
    return {"-"};
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < title.subpictures->size(); ++i) {
    if (i % SUBPICTURES_PER_LINE == 0) {
      lines.emplace_back();
    } else {
      lines.back() += ' ';
    }
    lines.back() += languageOrDash((*title.subpictures)[i].language);
  }
  return lines;
}

void printRow(Output& out, const TitleOverview& title) {
  const std::string setAndTitle = format<"%d/%d">(title.titleSet, title.titleInSet);
  const std::string length = title.length ? ifoLengthText(*title.length) : UNKNOWN;
  std::string line = format<"%5s %6s %12s %4d %3s %5s">(
      title.title ? format<"%d">(*title.title) : std::string("-"), setAndTitle, length,
      title.chapters, number(title.angles), number(title.cells));
  padTo(line, VIDEO_COLUMN);
  line += videoText(title.video);

  const std::vector<std::string> audio = audioLines(title);
  const std::vector<std::string> subpictures = subpictureLines(title);
  for (std::size_t i = 0; i < audio.size() || i < subpictures.size(); ++i) {
    if (i > 0) {
      line.clear();
    }
    if (i < audio.size()) {
      padTo(line, AUDIO_COLUMN);
      line += audio[i];
    }
    if (i < subpictures.size()) {
      padTo(line, SUBPICTURE_COLUMN);
      line += subpictures[i];
    }
    out.print<"%s\n">(line);
  }

  // The flags under the row, wrapped before the line's width.
  if (title.flags.empty()) {
    return;
  }
  line = std::string(FLAGS_INDENT, ' ') + "flags: ";
  const std::size_t continued = line.size();
  for (std::size_t i = 0; i < title.flags.size(); ++i) {
    const std::string flag = title.flags[i] + (i + 1 < title.flags.size() ? "," : "");
    if (i > 0 && line.size() + 1 + flag.size() > LINE_WIDTH) {
      out.print<"%s\n">(line);
      line = std::string(continued, ' ') + flag;
    } else {
      line += (i > 0 ? " " : "") + flag;
    }
  }
  out.print<"%s\n">(line);
}

}  // namespace

void ifoPrintOverview(Output& out, const DiscOverview& overview) {
  const std::string sets =
      format<"%d title set%s">(overview.titleSets, overview.titleSets == 1 ? "" : "s");
  const std::size_t count = overview.titles.size();
  const std::string titles = format<"%d title%s">(count, count == 1 ? "" : "s");
  if (overview.volume) {
    out.print<"%s: volume %s, %s, %s\n">(overview.source, *overview.volume, sets, titles);
  } else {
    out.print<"%s: %s, %s\n">(overview.source, sets, titles);
  }
  out.print<"\n">();
  // clang-format off
  out.print<"Title  Set/T       Length Chap Ang Cells  Video                     Audio         Subpictures\n">();
  // clang-format on
  for (const TitleOverview& title : overview.titles) {
    printRow(out, title);
  }
  out.print<"\n">();
  const MainTitle& main = overview.mainTitle;
  if (main.row) {
    const TitleOverview& chosen = overview.titles[*main.row];
    out.print<"Main title: %s\n">(chosen.title ? format<"%d">(*chosen.title)
                                               : ifoTitleName(chosen));
  } else {
    out.print<"Main title: none\n">();
  }
  for (const std::string& reason : main.reasons) {
    out.print<"  %s\n">(reason);
  }
}

int ifoPrintChapters(Output& out, const DiscOverview& overview, unsigned number) {
  const TitleOverview* title = ifoFindTitle(overview, number);
  if (title == nullptr) {
    if (overview.titles.empty()) {
      out.error<"ifo-report: %s: no title %d (the disc has no titles)\n">(overview.source, number);
    } else {
      out.error<"ifo-report: %s: no title %d (the disc has 1 to %d)\n">(overview.source, number,
                                                                        overview.titles.size());
    }
    return CHAPTERS_FAILED;
  }
  if (!title->chapterStarts) {
    out.error<"ifo-report: %s: the chapters of title %d could not be read\n">(overview.source,
                                                                              number);
    return CHAPTERS_FAILED;
  }
  unsigned chapter = 0;
  for (const FrameCount& start : *title->chapterStarts) {
    ++chapter;
    const std::uint64_t ms = ifoMilliseconds(start);
    out.print<"CHAPTER%02d=%02d:%02d:%02d.%03d\n">(chapter, ms / 3600000, ms / 60000 % 60,
                                                   ms / 1000 % 60, ms % 1000);
    out.print<"CHAPTER%02dNAME=Chapter %02d\n">(chapter, chapter);
  }
  return 0;
}
