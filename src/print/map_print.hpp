// The disc's map as text within 80 columns, and as a Graphviz graph: menus as boxes,
// titles as ellipses with their lengths, edges labelled by button, "timeout" or "end",
// the titles no path reaches grey and grouped.
#pragma once

#include <string>
#include <vector>

#include "io/output.hpp"
#include "model/disc_map.hpp"
#include "model/title_overview.hpp"

// "titles 4 to 99", "titles 2, 4 and 7", "title 3": titles by their names, runs of three
// or more as a range.
std::string ifoMapTitleList(const std::vector<TitleOverview>& titles,
                            const std::vector<std::size_t>& rows);

// Where a choice leads, in words: "title 3", a menu's place, "itself", "playback ends".
std::string ifoMapTargetText(const DiscMap& map, std::size_t menu, const MapTarget& target);

// The last line: "no path reaches titles 4 to 99: 96 titles, 71:03:22 in all", or what
// the commands alone reach when some menu's buttons are unknown.
std::string ifoMapUnreachedText(const DiscMap& map, const std::vector<TitleOverview>& titles);

// A map node's name in the JSON document and the graph: "first-play", "m3", "t12".
std::string ifoMapNodeId(const MapNode& node);

void ifoPrintMap(Output& out, const DiscMap& map, const std::vector<TitleOverview>& titles);
void ifoPrintMapDot(Output& out, const DiscMap& map, const std::vector<TitleOverview>& titles);
