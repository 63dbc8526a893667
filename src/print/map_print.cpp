/*
 * Prints the disc's map as wrapped text or as a Graphviz graph, and supplies wording that the JSON
 * document uses too: node ids, target texts and the sentence on unreached titles. ifoPrintMap
 * writes the head line, the titles, the menus with their choices, a line on the cut if there was
 * one, and that sentence. ifoPrintMapDot declares the nodes and then joins them by the same ids.
 * Row numbers index `map.titles` and the overviews together, without a check, so both must be in
 * the same order and the overviews no fewer.
 */
#include "print/map_print.hpp"

#include <string_view>

#include "io/format.hpp"
#include "model/main_title.hpp"
#include "print/play_print.hpp"

namespace {

// Counted in bytes of the line, the newline left out.
constexpr std::size_t COLUMNS = 80;

// `text` in lines of at most 80 columns, broken after ", " where it can be: the first
// line after `first`, the rest after `indent`.
void printWrapped(Output& out, const std::string& first, const std::string& indent,
                  const std::string& text) {
  std::string line = first;
  std::size_t at = 0;
  while (at < text.size()) {
    // A piece runs up to and including the next ", ", so the comma stays at the end of its line:
    // "en, fr, de" is taken as "en, ", "fr, " and "de".
    std::size_t end = text.find(", ", at);
    end = end == std::string::npos ? text.size() : end + 2;
    std::string_view piece(text.data() + at, end - at);
    // A line that holds nothing but its lead takes the next piece whatever its length. A piece too
    // wide for any line is therefore printed overlong, without a bare lead above it.
    const bool fresh = line.size() == first.size() || line == indent;
    // A piece before the last ends in a blank that is removed if the line breaks after it, so 81
    // characters still fit there. The last piece has to fit in 80.
    if (!fresh && line.size() + piece.size() > COLUMNS + (end == text.size() ? 0 : 1)) {
      while (!line.empty() && line.back() == ' ') {
        line.pop_back();
      }
      out.print<"%s\n">(std::string_view(line));
      line = indent;
    }
    line += piece;
    at = end;
  }
  // Runs for an empty text too, which prints `first` alone.
  out.print<"%s\n">(std::string_view(line));
}

// A title without a known length shows "?", not a length of zero.
std::string lengthOf(const TitleOverview& title) {
  return title.evidence.cellTicks ? ifoSecondsText(*title.evidence.cellTicks) : std::string("?");
}

std::string menuText(const MapMenu& menu) {
  return ifoPlayPlaceText(menu.where);
}

std::string joined(const std::vector<std::string>& path) {
  std::string text;
  for (const std::string& step : path) {
    text += (text.empty() ? "" : ", ") + step;
  }
  return text;
}

// The rows come out in ascending order, which ifoMapTitleList relies on to find runs.
std::vector<std::size_t> unreachedRows(const DiscMap& map) {
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < map.titles.size(); ++row) {
    if (!map.titles[row].reachable) {
      rows.push_back(row);
    }
  }
  return rows;
}

// Makes a quoted string of the DOT language. A newline becomes a backslash and an n, which
// Graphviz draws as a line break; quotes and backslashes get a backslash before them. Labels can
// therefore be built with plain newlines and must pass through here once, not twice.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') {
      out.push_back('\\');
    }
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

// Collects the parts first, numbers or ranges, and joins them afterwards, because the last part is
// joined by " and " and the others by ", ". Rows numbered 1, 2, 3 and 5 give "titles 1 to 3 and
// 5".
std::string ifoMapTitleList(const std::vector<TitleOverview>& titles,
                            const std::vector<std::size_t>& rows) {
  if (rows.empty()) {
    return "no title";
  }
  const auto numberOf = [&](std::size_t row) {
    // A title without a number on the disc goes by its number in its title set; the end of the
    // text then names that set.
    return titles[row].title.value_or(titles[row].titleInSet);
  };
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t end = i + 1;
    // Compares the titles' numbers, not their rows, so a gap in the numbering ends a run even
    // between neighbouring rows.
    while (end < rows.size() && numberOf(rows[end]) == numberOf(rows[end - 1]) + 1) {
      ++end;
    }
    if (end - i >= 3) {
      parts.push_back(format<"%d to %d">(numberOf(rows[i]), numberOf(rows[end - 1])));
    } else {
      // A run of two is no range: only its first number is written, and the second is looked at
      // afresh. Thus 4, 5 and 7 give "titles 4, 5 and 7".
      end = i + 1;
      parts.push_back(format<"%d">(numberOf(rows[i])));
    }
    i = end;
  }
  // Counts rows and not parts: "4 to 99" is a single part but still needs the plural.
  const bool one = rows.size() == 1;
  std::string text = one ? "title " : "titles ";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  // The first row decides for the whole list, and it is that row's title set that is named.
  if (!titles[rows.front()].title) {
    formatInto<" of title set %d">(text, titles[rows.front()].titleSet);
  }
  return text;
}

// `menu` is the index of the menu the choice belongs to, and serves only to say "itself" when the
// choice leads back to it. `why` is read for NOWHERE, NOT_DECODED and LOOPS.
std::string ifoMapTargetText(const DiscMap& map, std::size_t menu, const MapTarget& target) {
  switch (target.kind) {
    case MapTarget::Kind::NODE:
      if (target.node.kind == MapNode::Kind::TITLE) {
        // The index counts from 0: index 2 reads "title 3", in step with the id "t3".
        return format<"title %d">(target.node.index + 1);
      }
      if (target.node.kind == MapNode::Kind::MENU) {
        return target.node.index == menu ? std::string("itself")
                                         : menuText(map.menus[target.node.index]);
      }
      return "first play";
    case MapTarget::Kind::ENDS:
      return "playback ends";
    case MapTarget::Kind::NOWHERE:
      return "nowhere: " + target.why;
    case MapTarget::Kind::NOT_DECODED:
      return "not decoded: " + target.why;
    case MapTarget::Kind::WAITS:
      return "a menu that waits for ever";
    case MapTarget::Kind::UNKNOWN:
      return "a menu whose buttons are unknown";
    case MapTarget::Kind::LOOPS:
      return "a loop: " + target.why;
    case MapTarget::Kind::CUT:
      return "not explored: the bound was reached";
  }
  return "";
}

// The tests go from the strongest statement to the weakest: a refusal comes before all else, then
// unknown buttons, then whether any title is left over. With unknown buttons an unreached title
// proves little, so that sentence names what the commands do reach as well.
std::string ifoMapUnreachedText(const DiscMap& map, const std::vector<TitleOverview>& titles) {
  const std::vector<std::size_t> rows = unreachedRows(map);
  std::uint64_t ticks = 0;
  for (const std::size_t row : rows) {
    // A title of unknown length adds nothing to the total time but is still counted among the
    // titles.
    ticks += titles[row].evidence.cellTicks.value_or(0);
  }
  const std::string count =
      format<"%d title%s, ">(rows.size(), rows.size() == 1 ? "" : "s") + ifoSecondsText(ticks);
  if (!map.refused.empty()) {
    return "nothing plays: " + map.refused;
  }
  std::size_t unknown = 0;
  for (const MapMenu& menu : map.menus) {
    unknown += menu.buttonsKnown ? 0 : 1;
  }
  if (unknown > 0) {
    std::vector<std::size_t> reached;
    for (std::size_t row = 0; row < map.titles.size(); ++row) {
      if (map.titles[row].reachable) {
        reached.push_back(row);
      }
    }
    // With one such menu, title 1 reached and titles 2 and 3 not, this reads "the buttons of 1
    // menu are unknown: the commands alone reach title 1, and not titles 2 and 3: 2 titles, ...".
    return format<"the buttons of %d menu%s are unknown: the commands alone reach ">(
               unknown, unknown == 1 ? "" : "s") +
           ifoMapTitleList(titles, reached) +
           (rows.empty() ? std::string()
                         : ", and not " + ifoMapTitleList(titles, rows) + ": " + count + " in all");
  }
  if (rows.empty()) {
    return "every title is reached by some path";
  }
  // A cut map proves only that no path was found before it stopped, hence the other opening.
  return (map.cut ? "within the bound no path reaches " : "no path reaches ") +
         ifoMapTitleList(titles, rows) + ": " + count + " in all";
}

// Ids count from 1 by position in the map, not by the title's number on the disc. The index is not
// read for FIRST_PLAY.
std::string ifoMapNodeId(const MapNode& node) {
  switch (node.kind) {
    case MapNode::Kind::FIRST_PLAY:
      return "first-play";
    case MapNode::Kind::MENU:
      return format<"m%d">(node.index + 1);
    case MapNode::Kind::TITLE:
      return format<"t%d">(node.index + 1);
  }
  return "";
}

void ifoPrintMap(Output& out, const DiscMap& map, const std::vector<TitleOverview>& titles) {
  std::string languages;
  for (const std::string& language : map.languages) {
    languages += (languages.empty() ? "" : ", ") + language;
  }
  printWrapped(out, "", "  ",
               format<"map %s: region %d%s, menu languages %s">(
                   map.source, map.region, map.regionFromDisc ? " (the first the disc allows)" : "",
                   languages));
  for (std::size_t row = 0; row < map.titles.size(); ++row) {
    const MapTitle& title = map.titles[row];
    const std::string head = ifoTitleName(titles[row]) + ", " + lengthOf(titles[row]) + ": ";
    // An unreached title gets its verdict on the same line, and no path below.
    if (!title.reachable) {
      // Only a map of known buttons, explored whole, knows that no path reaches it.
      const char* verdict = !map.buttonsKnown() ? "the commands alone do not reach it"
                            : map.cut           ? "within the bound no path reaches it"
                                                : "no path reaches it";
      out.print<"%s\n">(std::string_view(head + verdict));
      continue;
    }
    out.print<"%s%s\n">(
        std::string_view(head),
        title.buttonsLeadingHere == 0
            ? std::string("no button leads to it")
            : format<"%d button%s lead%s to it">(title.buttonsLeadingHere,
                                                 title.buttonsLeadingHere == 1 ? "" : "s",
                                                 title.buttonsLeadingHere == 1 ? "s" : ""));
    printWrapped(out, "  ", "  ", joined(title.path));
  }
  for (std::size_t i = 0; i < map.menus.size(); ++i) {
    const MapMenu& menu = map.menus[i];
    // Without known buttons the reason takes the place of the count and the choices.
    if (!menu.buttonsKnown) {
      printWrapped(out, "", "  ", menuText(menu) + ": buttons unknown, " + menu.unknownWhy);
      continue;
    }
    printWrapped(
        out, "", "  ",
        menuText(menu) + format<": %d button%s">(menu.buttons, menu.buttons == 1 ? "" : "s"));
    for (const MapChoice& choice : menu.choices) {
      // Button 0 is the menu's timeout. The label is the lead of the first line, and wrapped lines
      // go in by four blanks.
      const std::string by =
          choice.button == 0 ? std::string("  timeout: ") : format<"  button %d: ">(choice.button);
      printWrapped(out, by, "    ", ifoMapTargetText(map, i, choice.target));
    }
  }
  if (map.cut) {
    printWrapped(out, "", "  ",
                 format<"cut: %d states, the bound; the map stopped at ">(map.states) +
                     ifoPlayPlaceText(map.cutAt));
  }
  printWrapped(out, "", "  ", ifoMapUnreachedText(map, titles));
}

// The map's source names the graph and is quoted, so it may hold characters that a bare DOT name
// may not. Menu and title ids such as m1 are valid bare names; "first-play" needs its quotes
// because of the hyphen. Graphviz takes m1 and "m1" for the same node, so the quoted ids of the
// edges match the bare ones here.
void ifoPrintMapDot(Output& out, const DiscMap& map, const std::vector<TitleOverview>& titles) {
  out.print<"digraph %s {\n">(quoted(map.source));
  out.print<"  rankdir=LR;\n">();
  out.print<"  node [fontname=\"Helvetica\", fontsize=10];\n">();
  out.print<"  edge [fontname=\"Helvetica\", fontsize=9];\n">();
  out.print<"  \"first-play\" [shape=circle, label=\"first\\nplay\"];\n">();
  for (std::size_t i = 0; i < map.menus.size(); ++i) {
    const MapMenu& menu = map.menus[i];
    std::string label = ifoPlayPlaceText(menu.where);
    if (!menu.buttonsKnown) {
      label += "\nbuttons unknown";
    }
    out.print<"  %s [shape=box, label=%s];\n">(ifoMapNodeId({MapNode::Kind::MENU, i}),
                                               quoted(label));
  }
  for (std::size_t row = 0; row < map.titles.size(); ++row) {
    // Unreached titles are left for the group below, so a title is declared in one place.
    if (map.titles[row].reachable) {
      out.print<"  %s [shape=ellipse, label=%s];\n">(
          ifoMapNodeId({MapNode::Kind::TITLE, row}),
          quoted(ifoTitleName(titles[row]) + "\n" + lengthOf(titles[row])));
    }
  }
  const std::vector<std::size_t> unreached = unreachedRows(map);
  if (!unreached.empty()) {
    // Graphviz draws a frame around a subgraph because its name begins with "cluster"; under
    // another name the label and the dashed line would not show.
    out.print<"  subgraph cluster_unreached {\n">();
    out.print<"    label=%s;\n">(
        quoted(map.buttonsKnown() ? "no path reaches these" : "the commands alone reach none"));
    out.print<"    style=dashed; color=grey; fontcolor=grey;\n">();
    for (const std::size_t row : unreached) {
      out.print<"    %s [shape=ellipse, color=grey, fontcolor=grey, label=%s];\n">(
          ifoMapNodeId({MapNode::Kind::TITLE, row}),
          quoted(ifoTitleName(titles[row]) + "\n" + lengthOf(titles[row])));
    }
    out.print<"  }\n">();
  }
  for (const MapEdge& edge : map.edges) {
    std::string label;
    switch (edge.by) {
      case MapEdge::By::BUTTON:
        label = format<" [label=\"%d\"]">(edge.button);
        break;
      case MapEdge::By::TIMEOUT:
        label = " [label=\"timeout\"]";
        break;
      case MapEdge::By::END:
        label = " [label=\"end\"]";
        break;
      // An edge taken by a command alone keeps the empty label and is a plain arrow.
      case MapEdge::By::COMMAND:
        break;
    }
    out.print<"  %s -> %s%s;\n">(quoted(ifoMapNodeId(edge.from)), quoted(ifoMapNodeId(edge.to)),
                                 std::string_view(label));
  }
  out.print<"}\n">();
}
