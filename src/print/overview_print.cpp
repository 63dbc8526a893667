#include "print/overview_print.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/view_text.hpp"

namespace {

// The numbers, then Size and Video; the streams and notes follow on lines of their own,
// indented, each wrapped before the line's width.
constexpr std::size_t VIDEO_COLUMN = 53;
constexpr std::size_t CONTINUATION_INDENT = 7;
constexpr std::size_t LINE_WIDTH = 80;

const char* const UNKNOWN = "?";

// `value` in `text`, or "?".
void setNumber(std::string& text, const std::optional<unsigned>& value) {
  text.clear();
  if (value) {
    formatInto<"%d">(text, *value);
  } else {
    text = UNKNOWN;
  }
}

// Pads `line` with blanks to `column`, or by one blank when it already reaches it.
void padTo(std::string& line, std::size_t column) {
  line.resize(line.size() < column ? column : line.size() + 1, ' ');
}

// Views into the model: format's arguments are taken by value, and a view costs no copy.
std::string_view languageOrDash(const std::optional<std::string>& language) {
  return language ? std::string_view(*language) : std::string_view("--");
}

std::string_view textOr(const std::optional<std::string>& text, std::string_view otherwise) {
  return text ? std::string_view(*text) : otherwise;
}

// Appended to `line`; `mpeg` is room for the version.
void appendVideoText(std::string& line, std::string& mpeg,
                     const std::shared_ptr<const VideoAttributes>& video) {
  if (!video) {
    line += UNKNOWN;
    return;
  }
  mpeg.clear();
  if (video->mpeg) {
    formatInto<"MPEG-%d">(mpeg, *video->mpeg);
  } else {
    mpeg = UNKNOWN;
  }
  formatInto<"%s %s %s %s">(line, std::string_view(mpeg), textOr(video->tvSystem, UNKNOWN),
                            textOr(video->aspectRatio, UNKNOWN),
                            textOr(video->resolution, UNKNOWN));
}

// `label` and the items given to add(), separated by `separator` (", "), on lines that
// end before LINE_WIDTH; a continued line starts under the first item. An item waits
// until the next one or the end, which tell whether its separator follows it on its line.
// The line is built in one string, reused from item to item.
// The strings a list is built in, kept from list to list and row to row.
struct ListText {
  std::string row;  // a title's first line, and its pieces
  std::string number;
  std::string setAndTitle;
  std::string length;
  std::string angles;
  std::string cells;
  std::string size;
  std::string mpeg;
  std::string line;
  std::string item;
  std::string pending;
};

class WrappedList {
 public:
  WrappedList(Output& out, ListText& text, std::string_view label,
              std::string_view separator = ", ")
      : out_(out),
        separator_(separator),
        line_(text.line),
        item_(text.item),
        pending_(text.pending) {
    line_.assign(CONTINUATION_INDENT, ' ');
    line_ += label;
    continued_ = line_.size();
  }

  // The next item's text, to be built in place before add().
  std::string& item() {
    item_.clear();
    return item_;
  }
  void add() {
    place(false);
    std::swap(pending_, item_);
    hasPending_ = true;
  }
  void end() {
    place(true);
    out_.print<"%s\n">(std::string_view(line_));
  }

 private:
  // Places the waiting item: with its separator unless it is the last; on a new line
  // when its text and its separator's mark (without the blank) would pass the width.
  void place(bool last) {
    if (!hasPending_) {
      return;
    }
    const std::size_t visible = pending_.size() + (last ? 0 : separator_.size() - 1);
    if (placed_ > 0 && line_.size() + visible > LINE_WIDTH) {
      while (line_.back() == ' ') {
        line_.pop_back();
      }
      out_.print<"%s\n">(std::string_view(line_));
      line_.assign(continued_, ' ');
    }
    line_ += pending_;
    if (!last) {
      line_ += separator_;
    }
    ++placed_;
    hasPending_ = false;
  }

  Output& out_;
  std::string_view separator_;
  std::string& line_;
  std::string& item_;
  std::string& pending_;
  std::size_t continued_ = 0;
  bool hasPending_ = false;
  std::size_t placed_ = 0;
};

// A stream id as the video objects carry it, "0x80"; "off" for a stream the title does
// not enable; "?" when the title's chains were not read. Appended to `text`.
void appendStreamId(std::string& text, const TitleOverview& title, std::size_t stream, bool audio) {
  if (!title.facts) {
    text += UNKNOWN;
    return;
  }
  if (audio) {
    for (const TitleAudioStream& enabled : title.facts->audio) {
      if (enabled.stream == stream) {
        if (enabled.streamId) {
          formatInto<"0x%02x">(text, *enabled.streamId);
        } else {
          text += UNKNOWN;
        }
        return;
      }
    }
    text += "off";
    return;
  }
  const bool wide = title.video && title.video->aspectRatio == "16:9";
  for (const TitleSubpictureStream& enabled : title.facts->subpictures) {
    if (enabled.stream == stream) {
      formatInto<"0x%02x">(text, ifoSubpictureStreamId(wide ? enabled.wide : enabled.fourByThree));
      return;
    }
  }
  text += "off";
}

// The code extension where it tells a stream apart: "normal" does not.
void appendExtension(std::string& item, const std::optional<std::string>& extension) {
  if (extension && *extension != "normal") {
    item += " (";
    item += *extension;
    item += ')';
  }
}

void printStreams(Output& out, ListText& text, const TitleOverview& title) {
  // A title set that was not read has no stream lines: its row says "?" already.
  if (title.audio && !title.audio->empty()) {
    WrappedList list(out, text, "audio: ");
    for (std::size_t i = 0; i < title.audio->size(); ++i) {
      const AudioStream& stream = (*title.audio)[i];
      std::string& item = list.item();
      appendStreamId(item, title, i, true);
      formatInto<" %s %s %dch">(item, languageOrDash(stream.language),
                                textOr(stream.coding, UNKNOWN), stream.channels);
      appendExtension(item, stream.codeExtension);
      list.add();
    }
    list.end();
  }
  if (title.subpictures && !title.subpictures->empty()) {
    WrappedList list(out, text, "subpictures: ");
    for (std::size_t i = 0; i < title.subpictures->size(); ++i) {
      const SubpictureStream& stream = (*title.subpictures)[i];
      std::string& item = list.item();
      appendStreamId(item, title, i, false);
      item += ' ';
      item += languageOrDash(stream.language);
      appendExtension(item, stream.codeExtension);
      list.add();
    }
    list.end();
  }
}

// "no skip" and the chapters with angles, on one line when there are any.
void printNotes(Output& out, ListText& text, const TitleOverview& title) {
  if (!title.facts) {
    return;
  }
  const bool angles = std::any_of(title.facts->chapters.begin(), title.facts->chapters.end(),
                                  [](const TitleChapter& chapter) { return chapter.angles > 1; });
  if (!title.facts->noSkip && !angles) {
    return;
  }
  WrappedList list(out, text, "", "; ");
  if (title.facts->noSkip) {
    list.item() = "no skip";
    list.add();
  }
  if (angles) {
    std::string& item = list.item();
    for (std::size_t i = 0; i < title.facts->chapters.size(); ++i) {
      const TitleChapter& chapter = title.facts->chapters[i];
      if (chapter.angles > 1) {
        formatInto<"%schapter %d (%d)">(item, item.empty() ? "angles: " : ", ", i + 1,
                                        chapter.angles);
      }
    }
    list.add();
  }
  list.end();
}

void printRow(Output& out, ListText& text, const TitleOverview& title) {
  // Each piece in the list's room, kept from row to row.
  text.setAndTitle.clear();
  formatInto<"%d/%d">(text.setAndTitle, title.titleSet, title.titleInSet);
  text.length.clear();
  if (title.length) {
    ifoAppendLengthText(text.length, *title.length);
  } else {
    text.length = UNKNOWN;
  }
  text.number.clear();
  if (title.title) {
    formatInto<"%d">(text.number, *title.title);
  } else {
    text.number = "-";
  }
  setNumber(text.angles, title.angles);
  setNumber(text.cells, title.cells);
  text.size.clear();
  if (title.facts) {
    ifoAppendSizeText(text.size, title.facts->sectors);
  } else {
    text.size = UNKNOWN;
  }
  std::string& line = text.row;
  line.clear();
  formatInto<"%5s %6s %12s %4d %3s %5s %10s">(
      line, std::string_view(text.number), std::string_view(text.setAndTitle),
      std::string_view(text.length), title.chapters, std::string_view(text.angles),
      std::string_view(text.cells), std::string_view(text.size));
  padTo(line, VIDEO_COLUMN);
  appendVideoText(line, text.mpeg, title.video);
  out.print<"%s\n">(std::string_view(line));
  printStreams(out, text, title);
  printNotes(out, text, title);
  if (!title.flags.empty()) {
    WrappedList list(out, text, "flags: ");
    for (const std::string& flag : title.flags) {
      list.item() = flag;
      list.add();
    }
    list.end();
  }
}

}  // namespace

void ifoPrintOverview(Output& out, const DiscOverview& overview) {
  const std::string sets =
      format<"%d title set%s">(overview.titleSets, overview.titleSets == 1 ? "" : "s");
  const std::size_t count = overview.titles.size();
  const std::string titles = format<"%d title%s">(count, count == 1 ? "" : "s");
  const std::string source = printableName(overview.source);
  if (overview.volume) {
    out.print<"%s: volume %s, %s, %s\n">(source, printableName(*overview.volume), sets, titles);
  } else {
    out.print<"%s: %s, %s\n">(source, sets, titles);
  }
  out.print<"\n">();
  out.print<"Title  Set/T       Length Chap Ang Cells       Size  Video\n">();
  ListText text;
  for (const TitleOverview& title : overview.titles) {
    if (out.stopped()) {
      return;  // the budget is spent: the rest would be formatted for nothing
    }
    printRow(out, text, title);
  }
  out.print<"\n">();
  const MainTitle& main = overview.mainTitle;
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
    // A long reason goes on under itself, indented, within the view's width.
    out.print<"%s">(ifoWrapped("  ", reason.text, 4));
  }
}
