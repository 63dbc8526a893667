// The disc's map as JSON: one document, "ifo-report/map/1" (docs/map.schema.json): the
// titles with their reach, shortest path and the buttons leading to each; the menus with
// each button's target; the edges; whether the bound cut it.
#pragma once

#include <string>
#include <vector>

#include "io/output.hpp"
#include "model/disc_map.hpp"
#include "model/title_overview.hpp"

// The document on the report's stream, indented by two blanks, closed with "truncated":
// true when the budget cuts it.
ViewOutcome ifoPrintMapJson(Output& out, const DiscMap& map,
                            const std::vector<TitleOverview>& titles);
