#include "print/command_listing_print.hpp"

#include <string>
#include <string_view>

#include "io/format.hpp"
#include "io/view_text.hpp"
#include "print/command_listing_json.hpp"

namespace {

// "chapter 2", "chapters 1 to 3, 5".
std::string chapterRuns(const std::vector<unsigned>& chapters) {
  return (chapters.size() == 1 ? "chapter " : "chapters ") + ifoNumberRuns(chapters);
}

std::string reachText(const std::vector<ChainTitle>& titles) {
  if (titles.empty()) {
    return "no chapter names it";
  }
  std::string text;
  for (const ChainTitle& title : titles) {
    if (!text.empty()) {
      text += "; ";
    }
    if (title.discTitle) {
      formatInto<"title %d (disc title %d), %s">(text, title.title, *title.discTitle,
                                                 std::string_view(chapterRuns(title.chapters)));
    } else if (title.discTitleUnknown) {
      formatInto<"title %d (the video manager cannot be read), %s">(
          text, title.title, std::string_view(chapterRuns(title.chapters)));
    } else {
      formatInto<"title %d (not a title of the disc), %s">(
          text, title.title, std::string_view(chapterRuns(title.chapters)));
    }
  }
  return text;
}

std::string entryText(const ListedChain& chain) {
  if (!chain.entryMenuType) {
    return {};
  }
  return format<"entry of the %s">(std::string_view(menuName(*chain.entryMenuType)));
}

std::string spacedHex(const std::array<std::uint8_t, NAV_COMMAND_SIZE>& bytes) {
  return format<"%02x %02x %02x %02x %02x %02x %02x %02x">(bytes[0], bytes[1], bytes[2], bytes[3],
                                                           bytes[4], bytes[5], bytes[6], bytes[7]);
}

// A cell command's cells: "\tcells 1 to 3", "\tno cell"; nothing for the other lists.
std::string cellsText(const ListedCommand& command) {
  if (command.list != CommandList::CELL) {
    return {};
  }
  if (command.cells.empty()) {
    return "\trun by no cell";
  }
  return format<"\trun by %s %s">(command.cells.size() == 1 ? "cell" : "cells",
                                  std::string_view(ifoNumberRuns(command.cells)));
}

std::string buttonOrNone(unsigned button) {
  return button == 0 ? std::string("none") : format<"%d">(button);
}

// The listing is laid out for an 80-column terminal with tab stops every 8 columns.
constexpr std::size_t LISTING_COLUMNS = 80;
constexpr std::size_t TAB_STOP = 8;

// The column after character `c` printed at column `column`.
constexpr std::size_t columnAfter(char c, std::size_t column) {
  return c == '\t' ? (column / TAB_STOP + 1) * TAB_STOP : column + 1;
}

// The column after `text` printed from column `column`.
std::size_t columnAfter(std::string_view text, std::size_t column = 0) {
  for (const char c : text) {
    column = columnAfter(c, column);
  }
  return column;
}

std::size_t decimalDigits(unsigned value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) {
    ++digits;
  }
  return digits;
}

// A command's bytes as the listing shows them: eight two-digit hexadecimal numbers
// between single spaces.
constexpr std::size_t SPACED_HEX_WIDTH = 3 * NAV_COMMAND_SIZE - 1;

// Tabs that reach column `column` from the start of a line (rounded down to a stop).
std::string tabsTo(std::size_t column) {
  return std::string(column / TAB_STOP, '\t');
}

class TextListing final : public ListingSink {
 public:
  explicit TextListing(Output& out) : out_(out) {}

  void chain(const ListedChain& chain) override {
    chainCommands_ = 0;
    switch (chain.domain) {
      case ChainDomain::FIRST_PLAY:
        out_.print<"first-play program chain\n">();
        break;
      case ChainDomain::MANAGER_MENU:
        printHeading(format<"video manager menu, language unit %d (%s), program chain %d">(
                         chain.languageUnit.value_or(0),
                         std::string_view(chain.language.value_or("")), chain.pgc),
                     entryText(chain));
        break;
      case ChainDomain::TITLE_SET_MENU:
        printHeading(format<"title set %d menu, language unit %d (%s), program chain %d">(
                         chain.titleSet.value_or(0), chain.languageUnit.value_or(0),
                         std::string_view(chain.language.value_or("")), chain.pgc),
                     entryText(chain));
        break;
      case ChainDomain::TITLE_SET_TITLE:
        printHeading(
            format<"title set %d title, program chain %d">(chain.titleSet.value_or(0), chain.pgc),
            reachText(chain.titles));
        break;
    }
  }

  void command(const ListedCommand& command) override {
    ++chainCommands_;
    const std::string_view list = ifoCommandListName(command.list);
    const std::string cells = cellsText(command);
    // The line as printFitted would print it where it fits, written straight into the
    // output: "\t", list and line, "\t", the hex, "\t", the decoded text and its cells.
    std::size_t column =
        columnAfter('\t', TAB_STOP + list.size() + 1 + decimalDigits(command.line));
    column = columnAfter('\t', column + SPACED_HEX_WIDTH);
    column = columnAfter(cells, columnAfter(command.decoded.text, column));
    if (column <= LISTING_COLUMNS) {
      const std::array<std::uint8_t, NAV_COMMAND_SIZE>& b = command.bytes;
      out_.print<"\t%s %d\t%02x %02x %02x %02x %02x %02x %02x %02x\t%s%s\n">(
          list, command.line, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7],
          std::string_view(command.decoded.text), std::string_view(cells));
      printProblems(command.problems, "\t\t");
      return;
    }
    const std::string lead =
        format<"\t%s %d\t%s\t">(list, command.line, std::string_view(spacedHex(command.bytes)));
    printFitted(lead + command.decoded.text + cells, tabsTo(columnAfter(lead)));
    printProblems(command.problems, "\t\t");
  }

  void highlight(const ListedHighlight& listed) override {
    const Highlight& h = listed.highlight;
    printFitted(format<"\tcell %d, VOBU at sector %d: buttons %d, groups %d, button offset %d">(
                    listed.cell, listed.vobuSector, h.buttonCount, h.groups, h.buttonOffset),
                "\t\t");
    printFitted(format<"\t\tforced select %s, forced activate %s%s">(
                    std::string_view(buttonOrNone(h.forcedSelect)),
                    std::string_view(buttonOrNone(h.forcedActivate)),
                    std::string_view(h.selectionEndTime == 0
                                         ? std::string()
                                         : format<", selection end time %d">(h.selectionEndTime))),
                "\t\t");
    printProblems(listed.problems, "\t\t");
    for (const ListedButton& entry : listed.buttons) {
      const Button& b = entry.button;
      // Three lines a button: how it looks, how it moves, what it runs.
      printFitted(format<"\t\tbutton %s\tx %d-%d, y %d-%d, colour set %d">(
                      std::string_view(h.groups > 1 ? format<"%d of group %d">(b.number, b.group)
                                                    : format<"%d">(b.number)),
                      b.xStart, b.xEnd, b.yStart, b.yEnd, b.colourSet),
                  "\t\t\t");
      printFitted(format<"\t\t\tup %s, down %s, left %s, right %s, auto-action %d">(
                      std::string_view(buttonOrNone(b.up)), std::string_view(buttonOrNone(b.down)),
                      std::string_view(buttonOrNone(b.left)),
                      std::string_view(buttonOrNone(b.right)), b.autoAction),
                  "\t\t\t");
      const std::string lead = format<"\t\t\t%s\t">(std::string_view(spacedHex(b.command)));
      printFitted(lead + entry.decoded.text, tabsTo(columnAfter(lead)));
      printProblems(entry.problems, "\t\t\t");
    }
  }

  void menuProblems(const std::vector<std::string>& problems) override {
    printProblems(problems, "\t");
  }

  void note(std::string_view note) override {
    printFitted(note, "    ", Breaks::WORDS);
    out_.print<"\n">();
  }

  void chainEnd() override {
    if (chainCommands_ == 0) {
      out_.print<"\tno commands\n">();
    }
    out_.print<"\n">();
  }

 private:
  // A chain's heading, "which chain: what it is" (no colon when `what` is empty), on one
  // line where it fits; else `what` goes on lines of its own four spaces in, so that no
  // continuation reads as a command under it.
  void printHeading(const std::string& which, const std::string& what) {
    if (what.empty()) {
      out_.print<"%s\n">(std::string_view(which));
      return;
    }
    const std::string line = which + ": " + what;
    if (columnAfter(line) <= LISTING_COLUMNS) {
      out_.print<"%s\n">(std::string_view(line));
      return;
    }
    out_.print<"%s:\n">(std::string_view(which));
    printFitted("    " + what, "    ");
  }

  // A problem's text: continued under its first word.
  void printProblems(const std::vector<std::string>& problems, std::string_view indent) {
    for (const std::string& problem : problems) {
      printFitted(format<"%sproblem: %s">(indent, std::string_view(problem)),
                  std::string(indent) + "         ", Breaks::WORDS);
    }
  }

  // Where a long line breaks: a command or a heading, a list of clauses, at the end of
  // one; a problem or a note, prose, between any two words.
  enum class Breaks : std::uint8_t { CLAUSES, WORDS };

  // `line` within the listing's columns: where it is longer, broken where the part
  // before keeps within them, for CLAUSES at the last end of a list's item (a tab, or a
  // space after a semicolon), else after the last comma, else at the last space, for
  // WORDS at the last space; the rest continued after `continuation` the same way. A
  // word too long to break at stays whole.
  void printFitted(std::string_view line, std::string_view continuation,
                   Breaks breaks = Breaks::CLAUSES) {
    bool first = true;
    while (true) {
      const std::string_view indent = first ? continuation.substr(0, 0) : continuation;
      const std::size_t start = columnAfter(indent);
      // A tab ends an item only past the continuation's column: not the tabs that lead
      // to the text the continuation lines up with.
      const std::size_t continued = columnAfter(continuation);
      std::size_t column = start;
      // The last place to break at of each kind: after a list's item (a tab, or a space
      // after a semicolon), after a comma, at any space.
      std::size_t itemAt = std::string_view::npos;
      std::size_t commaAt = std::string_view::npos;
      std::size_t spaceAt = std::string_view::npos;
      bool text = false;  // a break needs text before it, not the line's indent alone
      std::size_t end = 0;
      for (; end < line.size(); ++end) {
        const char c = line[end];
        if ((c == ' ' || c == '\t') && text) {
          spaceAt = end;
          if ((c == '\t' && column > continued) || line[end - 1] == ';') {
            itemAt = end;
          } else if (line[end - 1] == ',') {
            commaAt = end;
          }
        } else if (c != ' ' && c != '\t') {
          text = true;
        }
        column = columnAfter(c, column);
        if (column > LISTING_COLUMNS && spaceAt != std::string_view::npos) {
          break;
        }
      }
      const std::size_t breakAt = breaks == Breaks::WORDS             ? spaceAt
                                  : itemAt != std::string_view::npos  ? itemAt
                                  : commaAt != std::string_view::npos ? commaAt
                                                                      : spaceAt;
      if (end == line.size()) {
        out_.print<"%s%s\n">(indent, line);
        return;
      }
      out_.print<"%s%s\n">(indent, line.substr(0, breakAt));
      line = line.substr(breakAt + 1);
      first = false;
    }
  }

  Output& out_;
  std::size_t chainCommands_ = 0;
};

}  // namespace

ListingSummary ifoPrintCommandListing(Output& out, const Disc& disc) {
  TextListing text(out);
  const ListingSummary summary = ifoWalkCommands(out, disc, text);
  out.print<"commands: %d, program chains: %d, buttons: %d, problems: %d\n">(
      summary.commands, summary.chains, summary.buttons, summary.problems);
  return summary;
}

ListingSummary listCommands(Output& out, const Disc& disc, ListingFormat format) {
  return format == ListingFormat::JSON ? ifoPrintCommandListingJson(out, disc)
                                       : ifoPrintCommandListing(out, disc);
}
