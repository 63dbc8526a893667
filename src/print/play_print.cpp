/*
 * Renders a playback trace as wrapped plain text: a policy sentence, one numbered entry per step,
 * then the reason playback stopped. ifoPrintPlay drives this, building each entry from
 * ifoPlayPlaceText plus the step's command and effect. The policy sentence and the list names are
 * separate functions because the JSON view uses them as well.
 */
#include "print/play_print.hpp"

#include <string_view>

#include "decode/nav_command.hpp"
#include "io/format.hpp"
#include "io/view_text.hpp"

// The first string is for the text view, the second is the JSON code; they differ only for CELL.
// NONE falls out of the switch to an empty result, so callers must test for it before printing a
// name.
PlayListName ifoPlayListName(PlayList list) {
  switch (list) {
    case PlayList::PRE:
      return {"pre", "pre"};
    case PlayList::POST:
      return {"post", "post"};
    case PlayList::CELL:
      return {"cell command", "cell"};
    case PlayList::BUTTON:
      return {"button", "button"};
    case PlayList::NONE:
      break;
  }
  return {};
}

// `source` is a parameter, not read from the trace, so each view can pass the form it needs. The
// two sentences differ only in what happens when no button acts by itself: WAIT lets the still run
// out, otherwise Enter is pressed. The format is a template argument, hence a whole literal per
// branch.
std::string ifoPlayPolicy(const PlayTrace& trace, std::string_view source) {
  if (trace.viewer == PlayViewer::WAIT) {
    return format<
        "play %s: region %d%s, language %s; at a menu the forced-select button, else the "
        "highlighted one; an auto-action or forced-activate button acts as the disc says, "
        "else the viewer waits: the still runs out and the menu cell goes on; post "
        "commands that jump nowhere go on to the chain's next link, else playback ends">(
        source, trace.region, trace.regionFromDisc ? " (the first the disc allows)" : "",
        trace.language);
  }
  return format<
      "play %s: region %d%s, language %s; at a menu the forced-select button, else the "
      "highlighted one; an auto-action or forced-activate button acts as the disc says, "
      "else the viewer presses Enter; post commands that jump nowhere go on to the "
      "chain's next link, else playback ends">(
      source, trace.region, trace.regionFromDisc ? " (the first the disc allows)" : "",
      trace.language);
}

std::string ifoPlayPlaceText(const PlayPlace& where) {
  std::string text;
  switch (where.domain) {
    case PlayDomain::FIRST_PLAY:
      text = "first play";
      break;
    case PlayDomain::MANAGER_MENU:
      text = format<"video manager menu %s, chain %d">(where.language, where.chain);
      break;
    case PlayDomain::TITLE_SET_MENU:
      text = format<"title set %d menu %s, chain %d">(where.titleSet, where.language, where.chain);
      break;
    case PlayDomain::TITLE:
      // A chapter is shown only together with a title. Title 1, chapter 3 in title set 2, chain 4
      // gives "title 1, chapter 3 (title set 2, chain 4)"; without a title only the set and chain
      // remain.
      if (where.title && where.chapter) {
        text = format<"title %d, chapter %d (title set %d, chain %d)">(*where.title, *where.chapter,
                                                                       where.titleSet, where.chain);
      } else if (where.title) {
        text =
            format<"title %d (title set %d, chain %d)">(*where.title, where.titleSet, where.chain);
      } else {
        text = format<"title set %d, chain %d">(where.titleSet, where.chain);
      }
      break;
  }
  // The domain is tested too, so a menu type set on a place outside the menus is not shown.
  if (where.menuType &&
      (where.domain == PlayDomain::MANAGER_MENU || where.domain == PlayDomain::TITLE_SET_MENU)) {
    text += " (" + menuName(*where.menuType) + ")";
  }
  // lastCell counts only when cell is set: 2 and 5 give ", cells 2-5", 2 alone gives ", cell 2".
  if (where.cell) {
    if (where.lastCell) {
      formatInto<", cells %d-%d">(text, *where.cell, *where.lastCell);
    } else {
      formatInto<", cell %d">(text, *where.cell);
    }
  }
  // NONE has no name to print, and a button's line number is left out of the text, though the JSON
  // keeps it.
  if (where.list != PlayList::NONE && where.list != PlayList::BUTTON) {
    formatInto<", %s %d">(text, ifoPlayListName(where.list).text, where.line);
  }
  return text;
}

// Each line within the view's width: what does not fit goes on under the steps' text,
// indented by PLAY_INDENT, which no step's own line begins with.
constexpr std::size_t PLAY_INDENT = 10;

void ifoPrintPlay(Output& out, const PlayTrace& trace) {
  out.print<"%s">(ifoWrapped("", ifoPlayPolicy(trace, printableName(trace.source)), PLAY_INDENT));
  std::size_t number = 0;
  for (const PlayStep& step : trace.steps) {
    ++number;
    // Six columns and two blanks: step 12 starts with four blanks, "12" and two more, so its text
    // begins after eight columns and wrapped lines sit two deeper.
    const std::string head = format<"%6d  ">(number);
    // Without an effect the arrow is dropped too, so no line ends in a dangling "->".
    if (step.effect.empty()) {
      out.print<"%s">(ifoWrapped(
          head, format<"%s: %s">(ifoPlayPlaceText(step.where), std::string_view(step.command)),
          PLAY_INDENT));
    } else {
      out.print<"%s">(ifoWrapped(
          head,
          format<"%s: %s -> %s">(ifoPlayPlaceText(step.where), std::string_view(step.command),
                                 std::string_view(step.effect)),
          PLAY_INDENT));
    }
    // Once the output has stopped, the remaining steps are not formatted and the stop line is
    // skipped as well.
    if (out.stopped()) {
      return;
    }
  }
  out.print<"%s">(ifoWrapped("stop: ", trace.stopText, PLAY_INDENT));
}
