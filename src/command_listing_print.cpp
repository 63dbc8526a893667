/*
 * Prints the navigation commands of a disc as tab-indented text, or hands over to the JSON printer
 * when that format is asked for. The walk drives a sink that writes each chain heading, command,
 * highlight and problem to the output as it arrives, so nothing is collected first. The one state
 * kept between calls is a count of the current chain's commands: the heading call resets it, each
 * command raises it, and the closing call reads it. The sink therefore relies on a heading before
 * a chain's commands and a closing call after them.
 */
#include "command_listing_print.hpp"

#include <string>
#include <string_view>

#include "command_listing_json.hpp"
#include "format.hpp"
#include "view_text.hpp"

namespace {

// "chapter 2", "chapters 1 to 3, 5".
std::string chapterRuns(const std::vector<unsigned>& chapters) {
  // An empty list takes the plural as well.
  return (chapters.size() == 1 ? "chapter " : "chapters ") + ifoNumberRuns(chapters);
}

// Joins one phrase per title with "; ". An empty list still yields words, so the heading never
// ends in a bare colon.
std::string reachText(const std::vector<ChainTitle>& titles) {
  if (titles.empty()) {
    return "no chapter names it";
  }
  std::string text;
  for (const ChainTitle& title : titles) {
    if (!text.empty()) {
      text += "; ";
    }
    // A known disc title number wins over the unknown flag. Only when neither is set does the text
    // state that the title is not one of the disc's.
    if (title.discTitle) {
      // The view points into a temporary string that lives until this full expression ends, so the
      // text must be appended within the call.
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

// Returns an empty string for a chain that is no menu's entry, so callers append the result
// unconditionally. Menu type 3 gives ": entry of the root menu".
std::string entryText(const ListedChain& chain) {
  if (!chain.entryMenuType) {
    return {};
  }
  return format<": entry of the %s">(std::string_view(menuName(*chain.entryMenuType)));
}

std::string spacedHex(const std::array<std::uint8_t, NAV_COMMAND_SIZE>& bytes) {
  std::string text;
  // Each byte adds two digits, so the text is empty only before the first one: bytes 0x30 and 0x02
  // give "30 02".
  for (const std::uint8_t byte : bytes) {
    formatInto<"%s%02x">(text, text.empty() ? "" : " ", byte);
  }
  return text;
}

// A cell command's cells: "\tcells 1 to 3", "\tno cell"; nothing for the other lists.
std::string cellsText(const ListedCommand& command) {
  // The leading tab belongs to the returned text, so rows of other lists end without a stray tab.
  if (command.list != CommandList::CELL) {
    return {};
  }
  if (command.cells.empty()) {
    return "\trun by no cell";
  }
  return format<"\trun by %s %s">(command.cells.size() == 1 ? "cell" : "cells",
                                  std::string_view(ifoNumberRuns(command.cells)));
}

// Button number 0 stands for no button, both for forced buttons and for the four directions.
std::string buttonOrNone(unsigned button) {
  return button == 0 ? std::string("none") : format<"%d">(button);
}

class TextListing final : public ListingSink {
 public:
  explicit TextListing(Output& out) : out_(out) {}

  void chain(const ListedChain& chain) override {
    // Without this reset, an empty chain after one with commands would lose its "no commands"
    // line.
    chainCommands_ = 0;
    switch (chain.domain) {
      case ChainDomain::FIRST_PLAY:
        out_.print<"first-play program chain\n">();
        break;
      case ChainDomain::MANAGER_MENU:
        // A missing unit number prints as 0 and a missing language as empty parentheses, rather
        // than reading an empty optional.
        out_.print<"video manager menu, language unit %d (%s), program chain %d%s\n">(
            chain.languageUnit.value_or(0), std::string_view(chain.language.value_or("")),
            chain.pgc, std::string_view(entryText(chain)));
        break;
      case ChainDomain::TITLE_SET_MENU:
        out_.print<"title set %d menu, language unit %d (%s), program chain %d%s\n">(
            chain.titleSet.value_or(0), chain.languageUnit.value_or(0),
            std::string_view(chain.language.value_or("")), chain.pgc,
            std::string_view(entryText(chain)));
        break;
      case ChainDomain::TITLE_SET_TITLE:
        out_.print<"title set %d title, program chain %d: %s\n">(
            chain.titleSet.value_or(0), chain.pgc, std::string_view(reachText(chain.titles)));
        break;
    }
  }

  void command(const ListedCommand& command) override {
    ++chainCommands_;
    out_.print<"\t%s %d\t%s\t%s%s\n">(
        ifoCommandListName(command.list), command.line, std::string_view(spacedHex(command.bytes)),
        std::string_view(command.decoded.text), std::string_view(cellsText(command)));
    // Problems sit one tab deeper than the row they belong to, here two tabs under a command's
    // one.
    printProblems(command.problems, "\t\t");
  }

  void highlight(const ListedHighlight& listed) override {
    const Highlight& h = listed.highlight;
    // The end time is printed only when it is not zero; otherwise the last field is empty and the
    // line stops after the forced activate button.
    out_.print<
        "\tcell %d, VOBU at sector %d: buttons %d, groups %d, button offset %d, "
        "forced select %s, forced activate %s%s\n">(
        listed.cell, listed.vobuSector, h.buttonCount, h.groups, h.buttonOffset,
        std::string_view(buttonOrNone(h.forcedSelect)),
        std::string_view(buttonOrNone(h.forcedActivate)),
        std::string_view(h.selectionEndTime == 0
                             ? std::string()
                             : format<", selection end time %d">(h.selectionEndTime)));
    printProblems(listed.problems, "\t\t");
    for (const ListedButton& entry : listed.buttons) {
      const Button& b = entry.button;
      // The group is named only when there are several, as in "2 of group 1"; with a single group
      // the number stands alone.
      out_.print<
          "\t\tbutton %s\tx %d-%d, y %d-%d\tup %s, down %s, left %s, right %s\t"
          "auto-action %d\tcolour set %d\t%s\t%s\n">(
          std::string_view(h.groups > 1 ? format<"%d of group %d">(b.number, b.group)
                                        : format<"%d">(b.number)),
          b.xStart, b.xEnd, b.yStart, b.yEnd, std::string_view(buttonOrNone(b.up)),
          std::string_view(buttonOrNone(b.down)), std::string_view(buttonOrNone(b.left)),
          std::string_view(buttonOrNone(b.right)), b.autoAction, b.colourSet,
          std::string_view(spacedHex(b.command)), std::string_view(entry.decoded.text));
      printProblems(entry.problems, "\t\t\t");
    }
  }

  void menuProblems(const std::vector<std::string>& problems) override {
    printProblems(problems, "\t");
  }

  void note(std::string_view note) override { out_.print<"%s\n\n">(note); }

  void chainEnd() override {
    // Only commands of the chain's lists count here: button commands arrive through the highlight
    // call, so a chain with nothing but those still prints this line.
    if (chainCommands_ == 0) {
      out_.print<"\tno commands\n">();
    }
    out_.print<"\n">();
  }

 private:
  void printProblems(const std::vector<std::string>& problems, std::string_view indent) {
    for (const std::string& problem : problems) {
      out_.print<"%sproblem: %s\n">(indent, std::string_view(problem));
    }
  }

  // Held by reference, so the output must outlive the listing.
  Output& out_;
  std::size_t chainCommands_ = 0;
};

}  // namespace

ListingSummary ifoPrintCommandListing(Output& out, const Disc& disc) {
  TextListing text(out);
  // The walk prints every chain before it returns, which puts the totals on the last line.
  const ListingSummary summary = ifoWalkCommands(out, disc, text);
  out.print<"commands: %d, program chains: %d, buttons: %d, problems: %d\n">(
      summary.commands, summary.chains, summary.buttons, summary.problems);
  return summary;
}

ListingSummary listCommands(Output& out, const Disc& disc, ListingFormat format) {
  return format == ListingFormat::JSON ? ifoPrintCommandListingJson(out, disc)
                                       : ifoPrintCommandListing(out, disc);
}
