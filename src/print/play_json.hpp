// The playback trace as JSON: one document, "ifo-report/play/1" (docs/play.schema.json),
// and the steps as the overview's main title carries them.
#pragma once

#include "io/json_writer.hpp"
#include "io/output.hpp"
#include "model/play_step.hpp"
#include "model/playback.hpp"
#include "source/disc.hpp"

// The stop's code as the document gives it: "film", "ended", "loop", ...
const char* ifoPlayStopCode(PlayStop stop);
// A domain's name as JSON gives it: "first-play", "manager-menu", "title-set-menu", "title".
const char* ifoPlayDomainCode(PlayDomain domain);

// {"where": {...}, "command": "...", "effect": "..."}.
void ifoWritePlayStep(JsonWriter& json, const PlayStep& step);

// The document on the report's stream, indented by two blanks, and a newline, written a
// step at a time (io/json_output.hpp). When the output budget cuts it, the document is closed where
// its printed text ends, with "truncated": true (CUT); it ends where the output stops when the
// stream fails.
ViewOutcome ifoPrintPlayJson(Output& out, const PlayTrace& trace);
