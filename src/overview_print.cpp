/*
 * Prints a disc overview as a text table, and one title's chapters as pairs of chapter lines.
 * ifoPrintOverview writes the disc line and the heading, calls printRow for each title, then names
 * the main title and its reasons. A row takes as many lines as the longer of its audio and
 * subpicture columns, and the helpers for those two columns give a line count and append one line
 * at a time. Both printing loops ask the Output whether it has stopped before they format more.
 */
#include "overview_print.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "view_text.hpp"

namespace {

// The columns after the numbers: where Video, Audio and Subpictures begin.
constexpr std::size_t VIDEO_COLUMN = 42;
// Columns count from 0 and match the heading text in ifoPrintOverview, where Video, Audio and
// Subpictures begin at 42, 68 and 82. A change here needs the same change there.
constexpr std::size_t AUDIO_COLUMN = 68;
constexpr std::size_t SUBPICTURE_COLUMN = 82;
constexpr std::size_t SUBPICTURES_PER_LINE = 5;
// Puts the flags under the Set/T heading, which also begins at column 7.
constexpr std::size_t FLAGS_INDENT = 7;
constexpr std::size_t LINE_WIDTH = 100;

const char* const UNKNOWN = "?";

std::string number(const std::optional<unsigned>& value) {
  return value ? format<"%d">(*value) : std::string(UNKNOWN);
}

// Pads `line` with blanks to `column`, or by one blank when it already reaches it.
void padTo(std::string& line, std::size_t column) {
  // A line of 30 characters padded to 42 gets 12 blanks; one of 68 padded to 68 becomes 69, so
  // neighbouring columns do not run together.
  line.resize(line.size() < column ? column : line.size() + 1, ' ');
}

// Views into the model: format's arguments are taken by value, and a view costs no copy.
std::string_view languageOrDash(const std::optional<std::string>& language) {
  // The view points into the optional's string, so it must be used while the title still exists.
  return language ? std::string_view(*language) : std::string_view("--");
}

std::string_view textOr(const std::optional<std::string>& text, std::string_view otherwise) {
  return text ? std::string_view(*text) : otherwise;
}

// Unread attributes give a single "?", while one missing field gives a "?" in its own place among
// the four.
std::string videoText(const std::shared_ptr<const VideoAttributes>& video) {
  if (!video) {
    return UNKNOWN;
  }
  const std::string mpeg = video->mpeg ? format<"MPEG-%d">(*video->mpeg) : UNKNOWN;
  return format<"%s %s %s %s">(std::string_view(mpeg), textOr(video->tvSystem, UNKNOWN),
                               textOr(video->aspectRatio, UNKNOWN),
                               textOr(video->resolution, UNKNOWN));
}

// The audio column, a stream a line; "?" when not read, "-" when there is none. Each
// line is written straight into the row's line, so a row costs no string of its own.
std::size_t audioLineCount(const TitleOverview& title) {
  // At least 1, because the "?" or "-" needs a line of its own.
  return title.audio && !title.audio->empty() ? title.audio->size() : 1;
}

void appendAudioLine(std::string& line, const TitleOverview& title, std::size_t i) {
  if (!title.audio) {
    line += UNKNOWN;
    return;
  }
  if (title.audio->empty()) {
    line += '-';
    return;
  }
  const AudioStream& stream = (*title.audio)[i];
  formatInto<"%s %s %dch">(line, languageOrDash(stream.language), textOr(stream.coding, UNKNOWN),
                           stream.channels);
}

// The sub-picture column, SUBPICTURES_PER_LINE languages a line.
std::size_t subpictureLineCount(const TitleOverview& title) {
  if (!title.subpictures || title.subpictures->empty()) {
    return 1;
  }
  // Rounds up: 11 languages give (11 + 4) / 5 = 3 lines.
  return (title.subpictures->size() + SUBPICTURES_PER_LINE - 1) / SUBPICTURES_PER_LINE;
}

void appendSubpictureLine(std::string& line, const TitleOverview& title, std::size_t i) {
  if (!title.subpictures) {
    line += UNKNOWN;
    return;
  }
  if (title.subpictures->empty()) {
    line += '-';
    return;
  }
  const std::size_t first = i * SUBPICTURES_PER_LINE;
  const std::size_t end = std::min(title.subpictures->size(), first + SUBPICTURES_PER_LINE);
  for (std::size_t j = first; j < end; ++j) {
    if (j > first) {
      line += ' ';
    }
    line += languageOrDash((*title.subpictures)[j].language);
  }
}

void printRow(Output& out, const TitleOverview& title) {
  const std::string setAndTitle = format<"%d/%d">(title.titleSet, title.titleInSet);
  const std::string length = title.length ? ifoLengthText(*title.length) : UNKNOWN;
  // A title without a number shows "-", whereas the other missing values of the row show "?".
  const std::string titleNumber = title.title ? format<"%d">(*title.title) : std::string("-");
  const std::string angles = number(title.angles);
  const std::string cells = number(title.cells);
  // The fields and their blanks fill 40 characters, which leaves two blanks before the video
  // column unless a value is wider than its field.
  std::string line = format<"%5s %6s %12s %4d %3s %5s">(
      std::string_view(titleNumber), std::string_view(setAndTitle), std::string_view(length),
      title.chapters, std::string_view(angles), std::string_view(cells));
  padTo(line, VIDEO_COLUMN);
  line += videoText(title.video);

  const std::size_t audioLines = audioLineCount(title);
  const std::size_t subpictureLines = subpictureLineCount(title);
  // With 3 audio streams and 7 subpictures the row takes 3 lines, and the subpictures stand on the
  // first 2.
  for (std::size_t i = 0; i < audioLines || i < subpictureLines; ++i) {
    if (i > 0) {
      // Later lines start empty, and padTo then sets their columns under those of the first line.
      line.clear();
    }
    if (i < audioLines) {
      padTo(line, AUDIO_COLUMN);
      appendAudioLine(line, title, i);
    }
    if (i < subpictureLines) {
      padTo(line, SUBPICTURE_COLUMN);
      appendSubpictureLine(line, title, i);
    }
    out.print<"%s\n">(std::string_view(line));
  }

  // The flags under the row, wrapped before the line's width.
  if (title.flags.empty()) {
    return;
  }
  line = std::string(FLAGS_INDENT, ' ') + "flags: ";
  // This is 14, the indent plus the label, so wrapped flags line up under the first one.
  const std::size_t continued = line.size();
  for (std::size_t i = 0; i < title.flags.size(); ++i) {
    // The comma joins the flag before the width is measured, so it cannot push a line past the
    // limit.
    const std::string flag = title.flags[i] + (i + 1 < title.flags.size() ? "," : "");
    // The added 1 is the blank between flags: a line of 90 takes a flag of 9 characters to reach
    // exactly 100, but a flag of 10 wraps. The first flag stays beside the label however long it
    // is.
    if (i > 0 && line.size() + 1 + flag.size() > LINE_WIDTH) {
      out.print<"%s\n">(std::string_view(line));
      line = std::string(continued, ' ') + flag;
    } else {
      line += (i > 0 ? " " : "") + flag;
    }
  }
  out.print<"%s\n">(std::string_view(line));
}

}  // namespace

void ifoPrintOverview(Output& out, const DiscOverview& overview) {
  const std::string sets =
      format<"%d title set%s">(overview.titleSets, overview.titleSets == 1 ? "" : "s");
  const std::size_t count = overview.titles.size();
  const std::string titles = format<"%d title%s">(count, count == 1 ? "" : "s");
  const std::string source = printableName(overview.source);
  if (overview.volume) {
    out.print<"%s: volume %s, %s, %s\n">(source, *overview.volume, sets, titles);
  } else {
    out.print<"%s: %s, %s\n">(source, sets, titles);
  }
  out.print<"\n">();
  // clang-format off
  out.print<"Title  Set/T       Length Chap Ang Cells  Video                     Audio         Subpictures\n">();
  // clang-format on
  for (const TitleOverview& title : overview.titles) {
    if (out.stopped()) {
      return;  // the budget is spent: the rest would be formatted for nothing
    }
    printRow(out, title);
  }
  out.print<"\n">();
  const MainTitle& main = overview.mainTitle;
  // The entries of row and between are indexes into overview.titles. Two candidates are named only
  // when the evidence is ambiguous and there are exactly two.
  if (main.row) {
    const TitleOverview& chosen = overview.titles[*main.row];
    out.print<"Main title: %s\n">(chosen.title ? format<"%d">(*chosen.title)
                                               : ifoTitleName(chosen));
  } else if (main.evidence == MainTitleEvidence::AMBIGUOUS && main.between.size() == 2) {
    out.print<"Main title: ambiguous, %s or %s\n">(ifoTitleName(overview.titles[main.between[0]]),
                                                   ifoTitleName(overview.titles[main.between[1]]));
  } else {
    out.print<"Main title: none\n">();
  }
  for (const MainTitleReason& reason : main.reasons) {
    out.print<"  %s\n">(std::string_view(reason.text));
  }
}

ViewOutcome ifoPrintChapters(Output& out, const DiscOverview& overview, unsigned number) {
  const TitleOverview* title = ifoFindTitle(overview, number);
  const std::string source = printableName(overview.source);
  if (title == nullptr) {
    if (overview.titles.empty()) {
      out.error<"ifo-report: %s: no title %d (the disc has no titles)\n">(source, number);
    } else {
      // The list is not empty here, so the range has at least the number 1 in it.
      const std::string titles = ifoNumberRange(1, static_cast<unsigned>(overview.titles.size()));
      out.error<"ifo-report: %s: no title %d (the disc has %s)\n">(source, number,
                                                                   std::string_view(titles));
    }
    return ViewOutcome::FAILED;
  }
  if (!title->chapterStarts) {
    out.error<"ifo-report: %s: the chapters of title %d could not be read\n">(source, number);
    return ViewOutcome::FAILED;
  }
  unsigned chapter = 0;
  for (const FrameCount& start : *title->chapterStarts) {
    if (out.stopped()) {
      break;
    }
    ++chapter;
    // All four fields are cut from one whole number of milliseconds, so they agree with each
    // other: 3723004 gives 01:02:03.004.
    const std::uint64_t ms = ifoMilliseconds(start);
    out.print<"CHAPTER%02d=%02d:%02d:%02d.%03d\n">(chapter, ms / 3600000, ms / 60000 % 60,
                                                   ms / 1000 % 60, ms % 1000);
    out.print<"CHAPTER%02dNAME=Chapter %02d\n">(chapter, chapter);
  }
  return ViewOutcome::PRINTED;
}
