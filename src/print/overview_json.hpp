// The overview as one JSON document, shaped as docs/titles.schema.json describes.
#pragma once

#include "io/output.hpp"
#include "model/overview.hpp"

// The document on the report's stream, indented by two blanks (arrays of numbers on one
// line), and a newline, written a title at a time (io/json_output.hpp). When the output
// budget cuts it, the document is closed where its printed text ends, with
// "truncated": true (CUT); it ends where the output stops when the stream fails. It is
// valid UTF-8 whatever the disc holds: language codes are plain ASCII already
// (ifoLanguageCode), and bytes of the source and the volume name that are not UTF-8
// become U+FFFD.
ViewOutcome ifoPrintOverviewJson(Output& out, const DiscOverview& overview);

// One title (--title N --json): the source, the volume and the title's object as the
// overview's document holds it, under its own schema id (docs/titles.schema.json,
// $defs/title_document).
ViewOutcome ifoPrintTitleJson(Output& out, const DiscOverview& overview,
                              const TitleOverview& title);
