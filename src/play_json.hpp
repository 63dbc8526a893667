// The playback trace as JSON: one document, "ifo-report/play/1" (docs/play.schema.json),
// and the steps as the overview's main title carries them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "output.hpp"
#include "play_step.hpp"
#include "playback.hpp"

// {"where": {...}, "command": "...", "effect": "..."}.
nlohmann::ordered_json ifoPlayStepJson(const PlayStep& step);

// The whole document, indented by two blanks.
std::string ifoPlayJson(const PlayTrace& trace);
void ifoPrintPlayJson(Output& out, const PlayTrace& trace);
