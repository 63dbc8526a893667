/*
 * Turns one title of an already built DiscOverview into text, a section at a time. ifoPrintTitle
 * looks the title up through ifoTitleOrSay, stops if there is none, and otherwise hands the same
 * title to one printer after another, whose order is the order of the sections in the text. The
 * printers share no state but the Output they write to. Each copes by itself with optional parts
 * that are absent, so a title that was only partly read still yields its sections, with
 * placeholders in the gaps.
 */
#include "print/title_print.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/view_text.hpp"

namespace {

// Counts characters without the newline. printList breaks its lines by it, and printCell uses it
// to decide where a cell's words go.
constexpr std::size_t LINE_WIDTH = 80;
// Marks what could not be read; "-", "off" and "none" are kept for what was read and found absent.
const char* const UNKNOWN = "?";

// The result is a view into `text` or `otherwise`, so both must outlive it. The callers here use
// it up within the same print statement.
std::string_view textOr(const std::optional<std::string>& text, std::string_view otherwise) {
  return text ? std::string_view(*text) : otherwise;
}

// Returns text even for a number, so that a column can hold either a number or a placeholder; the
// callers align it with a string width such as %5s.
std::string numberOr(const std::optional<unsigned>& value, std::string_view otherwise) {
  return value ? format<"%d">(*value) : std::string(otherwise);
}

// `head` and then `items` joined by ", ", continued under the first item before the
// line's width; "none" for no items.
void printList(Output& out, const std::string& head, const std::vector<std::string>& items) {
  std::string line = head;
  const std::size_t continued = head.size();
  if (items.empty()) {
    line += "none";
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool last = i + 1 == items.size();
    // An item that is not the last also needs room for its comma, but not for the blank after it,
    // which goes when the line breaks. With 70 characters on the line, a last item of 10 fits at
    // exactly 80, while the same item with a comma would reach 81 and moves down. The test on `i`
    // keeps the first item beside the head however long it is, and ensures that there is a ", "
    // whose blank can be removed.
    if (i > 0 && line.size() + items[i].size() + (last ? 0 : 1) > LINE_WIDTH) {
      line.pop_back();  // the blank after the comma
      out.print<"%s\n">(std::string_view(line));
      line = std::string(continued, ' ');
    }
    line += items[i];
    if (!last) {
      line += ", ";
    }
  }
  while (line.back() == ' ') {
    line.pop_back();
  }
  out.print<"%s\n">(std::string_view(line));
}

void printHeading(Output& out, const DiscOverview& overview, const TitleOverview& title) {
  // A title with a number on the disc shows it together with its place in its title set; one
  // without is named by ifoTitleName alone.
  if (title.title) {
    out.print<"%s: title %d (title %d of title set %d)\n">(
        printableName(overview.source), *title.title, title.titleInSet, title.titleSet);
  } else {
    out.print<"%s: %s\n">(printableName(overview.source), ifoTitleName(title));
  }
  // This case must come before the next one, which words every rate but PAL_25 as 30000/1001 and
  // would give a mixed length a single rate.
  if (title.length && title.length->rate == FrameRate::MIXED) {
    out.print<"Length: %s, no frame count: its cells mix 25 and 30 frames a second\n">(
        ifoLengthText(*title.length));
  } else if (title.length) {
    out.print<"Length: %s, %s at %s a second\n">(
        ifoLengthText(*title.length), counted(title.length->frames, "frame"),
        title.length->rate == FrameRate::PAL_25 ? "25" : "30000/1001");
  } else {
    out.print<"Length: ?\n">();
  }
  const std::string chains =
      title.programChains ? std::to_string(title.programChains->size()) : std::string(UNKNOWN);
  out.print<"Chapters: %d, angles: %s, cells: %s, program chains: %s\n">(
      title.chapters, numberOr(title.angles, UNKNOWN), numberOr(title.cells, UNKNOWN),
      std::string_view(chains));
  if (title.facts) {
    // Held in 64 bits because the byte count below multiplies it by 2048: in 32 bits the product
    // would wrap from 2097152 sectors on.
    const std::uint64_t sectors = title.facts->sectors;
    const std::optional<std::uint64_t> rate = ifoMeanBitRate(title);
    // Rounds bits to the nearest kbit: 5499500 gives 5500 and 5499499 gives 5499. Without a rate
    // the whole phrase, comma included, is left out.
    const std::string mean = rate ? format<", %d kbit/s on average">((*rate + 500) / 1000) : "";
    out.print<"Size: %s, %d bytes (%s)%s\n">(counted(sectors, "sector"), sectors * 2048,
                                             ifoSizeText(sectors), std::string_view(mean));
  } else {
    out.print<"Size: ?\n">();
  }
  if (title.video) {
    const VideoAttributes& video = *title.video;
    out.print<"Video: %s %s %s %s\n">(
        video.mpeg ? format<"MPEG-%d">(*video.mpeg) : std::string(UNKNOWN),
        textOr(video.tvSystem, UNKNOWN), textOr(video.aspectRatio, UNKNOWN),
        textOr(video.resolution, UNKNOWN));
  } else {
    out.print<"Video: ?\n">();
  }
  printList(out, "Flags: ", title.flags);
  if (!title.facts) {
    // The reason is asked for only when the title's facts are missing, and it may be empty, in
    // which case no line follows the flags.
    if (const std::string why = ifoUnreadReason(overview, title); !why.empty()) {
      out.print<"%s">(ifoWrapped("Could not be read: ", why, 4));
    }
  }
}

// `text` padded with blanks to `width`, as a left-aligned column.
std::string left(std::string_view text, std::size_t width) {
  std::string padded(text);
  // Text longer than the column is kept whole and pushes the rest of its row to the right.
  if (padded.size() < width) {
    padded.resize(width, ' ');
  }
  return padded;
}

// At least two digits, so that a one-byte id takes four characters, the width of the id columns.
std::string hex(unsigned value) {
  return format<"0x%02x">(value);
}

void printAudio(Output& out, const TitleOverview& title) {
  out.print<"\nAudio\n">();
  // An absent list and an empty one mean different things: the first was not read and prints "?",
  // the second was read and holds no streams.
  if (!title.audio) {
    out.print<"  ?\n">();
    return;
  }
  if (title.audio->empty()) {
    out.print<"  none\n">();
    return;
  }
  // The blanks in this heading follow the widths in the row format below, so a change to one needs
  // the same change in the other.
  out.print<"   # Id   ffmpeg    Lang Coding Ch  Rate Bits DRC Mode     Extension\n">();
  for (std::size_t i = 0; i < title.audio->size(); ++i) {
    const AudioStream& stream = (*title.audio)[i];
    // Null in two cases, which the id column tells apart: without facts nothing is known and the
    // id is "?", while with facts the title does not enable this stream and the id is "off". The
    // index passed counts from 0, though the row shows it from 1.
    const TitleAudioStream* enabled = title.facts ? ifoEnabledAudio(*title.facts, i) : nullptr;
    std::string id = title.facts ? "off" : UNKNOWN;
    std::string mapped = "-";  // how ffmpeg's -map names it
    if (enabled != nullptr) {
      id = enabled->streamId ? hex(*enabled->streamId) : std::string(UNKNOWN);
      if (enabled->streamId) {
        // ffmpeg's "i:" specifier selects a stream by its id, here in input file 0. A three-digit
        // id such as 0x1c0 makes nine characters, which just fills the column.
        mapped = "0:i:" + hex(ifoFfmpegStreamId(*enabled->streamId));
      }
    }
    // Three outcomes from an optional bool: the outer test asks whether there is a value, the
    // inner one what it is.
    const std::string drc =
        stream.dynamicRangeControl ? (*stream.dynamicRangeControl ? "yes" : "no") : "-";
    out.print<"  %2d %s %s %s %s %2d %5s %4s %s %s %s\n">(
        i + 1, left(id, 4), left(mapped, 9), left(textOr(stream.language, "--"), 4),
        left(textOr(stream.coding, UNKNOWN), 6), stream.channels,
        numberOr(stream.sampleRateHz, UNKNOWN), numberOr(stream.quantizationBits, "-"),
        left(drc, 3), left(textOr(stream.applicationMode, "-"), 8),
        textOr(stream.codeExtension, "-"));
  }
}

void printSubpictures(Output& out, const TitleOverview& title) {
  out.print<"\nSubpictures\n">();
  if (!title.subpictures) {
    out.print<"  ?\n">();
    return;
  }
  if (title.subpictures->empty()) {
    out.print<"  none\n">();
    return;
  }
  out.print<"   # 4:3  Wide Letterbox Pan-scan Lang Extension\n">();
  for (std::size_t i = 0; i < title.subpictures->size(); ++i) {
    const SubpictureStream& stream = (*title.subpictures)[i];
    const TitleSubpictureStream* enabled =
        title.facts ? ifoEnabledSubpicture(*title.facts, i) : nullptr;
    // Only the first column tells "off" from "?"; the other three stay "-" unless the title
    // enables the stream. The order of the four is that of the heading's columns.
    std::string ids[4] = {title.facts ? "off" : UNKNOWN, "-", "-", "-"};
    if (enabled != nullptr) {
      ids[0] = hex(ifoSubpictureStreamId(enabled->fourByThree));
      ids[1] = hex(ifoSubpictureStreamId(enabled->wide));
      ids[2] = hex(ifoSubpictureStreamId(enabled->letterbox));
      ids[3] = hex(ifoSubpictureStreamId(enabled->panScan));
    }
    out.print<"  %2d %s %s %s %s %s %s\n">(i + 1, left(ids[0], 4), left(ids[1], 4), left(ids[2], 9),
                                           left(ids[3], 8), left(textOr(stream.language, "--"), 4),
                                           textOr(stream.codeExtension, "-"));
  }
}

void printChapters(Output& out, const TitleOverview& title) {
  out.print<"\nChapters\n">();
  // Both parts are needed: the facts supply the rows, and the chapter starts supply one column of
  // them.
  if (!title.facts || !title.chapterStarts) {
    out.print<"  ?\n">();
    return;
  }
  out.print<"     #        Start Chain Program Cell Angles\n">();
  const std::vector<FrameCount>& starts = *title.chapterStarts;
  for (std::size_t i = 0; i < title.facts->chapters.size(); ++i) {
    const TitleChapter& chapter = title.facts->chapters[i];
    // The list of starts may be shorter than the list of chapters; the chapters past its end keep
    // their row and show "?" as their start.
    const std::string start = i < starts.size() ? ifoLengthText(starts[i]) : UNKNOWN;
    out.print<"  %4d %12s %5d %7d %4d %6d\n">(i + 1, std::string_view(start), chapter.chain,
                                              chapter.program, chapter.firstCell, chapter.angles);
  }
}

// The cell's own rate comes first, then that of the title's length, and 25 frames a second when
// the title has no length either.
std::string cellLength(const TitleCell& cell, const std::optional<FrameCount>& titleLength) {
  if (!cell.time) {
    return UNKNOWN;
  }
  // An all-zero field has no rate of its own: it is no time at any rate.
  const FrameRate rate =
      cell.time->rate.value_or(titleLength ? titleLength->rate : FrameRate::PAL_25);
  return ifoLengthText({cell.time->frames, rate});
}

void printCell(Output& out, const TitleCell& cell, const std::optional<FrameCount>& titleLength) {
  // Both ends belong to the cell, so sectors 100 to 149 make 50. A last sector before the first
  // gives 0 instead of a wrapped difference, and the widening comes before the arithmetic so that
  // adding 1 cannot overflow 32 bits.
  const std::uint64_t sectors = cell.lastSector >= cell.firstSector
                                    ? std::uint64_t{cell.lastSector} - cell.firstSector + 1
                                    : 0;
  std::string still = "-";
  // Tested before the plain nonzero case, which would print the infinite marker as a number of
  // seconds.
  if (cell.stillTime == STILL_INFINITE) {
    still = "inf";
  } else if (cell.stillTime != 0) {
    still = format<"%ds">(cell.stillTime);
  }
  const std::string command = cell.command != 0 ? format<"%d">(cell.command) : "-";
  std::string line = format<"  %4d %5s %3s %8d %8d %7d %11s %5s %3s">(
      cell.cell, numberOr(cell.vobId, UNKNOWN), numberOr(cell.cellId, UNKNOWN), cell.firstSector,
      cell.lastSector, sectors, cellLength(cell, titleLength), std::string_view(still),
      std::string_view(command));
  std::vector<std::string> words;
  if (cell.block != nullptr) {
    words.emplace_back(cell.block);
  }
  if (cell.seamless) {
    words.emplace_back("seamless");
  }
  if (cell.interleaved) {
    words.emplace_back("interleaved");
  }
  std::string joined;
  for (const std::string& word : words) {
    joined += (joined.empty() ? "" : ", ") + word;
  }
  // The cell's words after its numbers, or on a line of their own when they would
  // pass the line's width.
  if (!joined.empty() && line.size() + 2 + joined.size() <= LINE_WIDTH) {
    // The numbers take 64 characters while each keeps to its width, which leaves 14 after the two
    // blanks. "interleaved" fits there, but "seamless, interleaved" has 21 and goes to a line of
    // its own.
    line += "  " + joined;
    // Emptied to show that the words are already on the line, or the test after the print would
    // write them again.
    joined.clear();
  }
  out.print<"%s\n">(std::string_view(line));
  if (!joined.empty()) {
    out.print<"         %s\n">(std::string_view(joined));
  }
}

void printCells(Output& out, const TitleOverview& title) {
  out.print<"\nCells\n">();
  if (!title.facts) {
    out.print<"  ?\n">();
    return;
  }
  for (const auto& chain : title.facts->chains) {
    out.print<"  program chain %d\n">(chain->chain);
    // Matches the widths of the row format in printCell; the two have to change together.
    out.print<"  Cell   VOB  Id    First     Last Sectors      Length Still Cmd\n">();
    for (const TitleCell& cell : chain->cells) {
      if (out.stopped()) {
        return;  // the budget is spent: the rest would be formatted for nothing
      }
      printCell(out, cell, title.length);
    }
  }
}

void printRestrictions(Output& out, const TitleOverview& title) {
  out.print<"\nProhibited user operations\n">();
  // Only a title with a number on the disc gets a line of its own; the program chains are listed
  // either way.
  if (title.title) {
    printList(out, "  title: ", title.prohibited);
  }
  if (!title.facts) {
    out.print<"  program chains: ?\n">();
    return;
  }
  for (const auto& chain : title.facts->chains) {
    printList(out, format<"  program chain %d: ">(chain->chain), chain->prohibited);
  }
}

// The VOB files of the title's title set, as the disc holds them: VTS_nn_0.VOB its
// menus, VTS_nn_1.VOB on its titles.
void printVobFiles(Output& out, const DiscOverview& overview, const TitleOverview& title) {
  out.print<"\nVOB files of title set %d\n">(title.titleSet);
  if (!overview.vobFiles) {
    out.print<"  not at hand\n">();
    return;
  }
  // Stays false when the list of files is there but none belongs to this title set, which prints
  // "none" and not "not at hand".
  bool any = false;
  for (const VobFile& file : *overview.vobFiles) {
    // `held` is set for a file whose row also says how many of its bytes the image holds; the
    // branch below takes the files of the same title set without it.
    if (file.number == title.titleSet && file.held) {
      out.print<"  %s %14d bytes  %s; the image holds %d of them\n">(
          std::string_view(file.name), file.bytes, file.part == MENU_VOB ? "menus" : "titles",
          *file.held);
      any = true;
    } else if (file.number == title.titleSet) {
      out.print<"  %s %14d bytes  %s\n">(std::string_view(file.name), file.bytes,
                                         file.part == MENU_VOB ? "menus" : "titles");
      any = true;
    }
  }
  if (!any) {
    out.print<"  none\n">();
  }
}

}  // namespace

const TitleOverview* ifoTitleOrSay(Output& out, const DiscOverview& overview, unsigned number) {
  const TitleOverview* title = ifoFindTitle(overview, number);
  if (title == nullptr) {
    // A disc without titles has its own wording, since the range in the other message starts at 1.
    if (overview.titles.empty()) {
      out.error<"ifo-report: %s: no title %d (the disc has no titles)\n">(
          printableName(overview.source), number);
    } else {
      const std::string titles = ifoNumberRange(1, static_cast<unsigned>(overview.titles.size()));
      out.error<"ifo-report: %s: no title %d (the disc has %s)\n">(
          printableName(overview.source), number, std::string_view(titles));
    }
  }
  return title;
}

ViewOutcome ifoPrintTitle(Output& out, const DiscOverview& overview, unsigned number) {
  const TitleOverview* title = ifoTitleOrSay(out, overview, number);
  // Returns before any section is printed; ifoTitleOrSay has already written the error line, so
  // none is added here.
  if (title == nullptr) {
    return ViewOutcome::FAILED;
  }
  printHeading(out, overview, *title);
  printAudio(out, *title);
  printSubpictures(out, *title);
  printChapters(out, *title);
  printCells(out, *title);
  printRestrictions(out, *title);
  // Title set 0 gets no such section, because the files are picked by matching this number.
  if (title->titleSet != 0) {
    printVobFiles(out, overview, *title);
  }
  return ViewOutcome::PRINTED;
}
