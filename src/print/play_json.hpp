// The playback trace as JSON: one document, "ifo-report/play/1" (docs/play.schema.json),
// and the steps as the overview's main title carries them.
#pragma once

#include <string>

#include "source/disc.hpp"
#include "io/json_writer.hpp"
#include "io/output.hpp"
#include "model/play_step.hpp"
#include "model/playback.hpp"

// {"where": {...}, "command": "...", "effect": "..."}.
void ifoWritePlayStep(JsonWriter& json, const PlayStep& step);

// The whole document, indented by two blanks, and a newline.
std::string ifoPlayJson(const PlayTrace& trace);
// The same on the report's stream, written a step at a time. When the output budget cuts
// it, the document is closed where its printed text ends, with "truncated": true (CUT);
// it ends where the output stops when the stream fails.
ViewOutcome ifoPrintPlayJson(Output& out, const PlayTrace& trace);
