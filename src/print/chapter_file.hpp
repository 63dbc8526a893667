// A title's chapters as the chapter file a muxer reads: the simple "OGM" format
// (CHAPTER01=...), Matroska's chapter XML, ffmpeg's FFMETADATA, or JSON. Every format
// names chapter N "Chapter NN"; each chapter ends where the next starts, the last where
// the title ends.
#pragma once

#include <optional>
#include <string_view>

#include "io/output.hpp"
#include "print/chapter_format.hpp"
#include "model/overview.hpp"

// The chapter file of title `number` (as ifoFindTitle finds it) in `format`. FAILED
// after one error line when the disc has no such title, its chapters could not be read,
// or (for the formats that write ends) its length could not be read.
ViewOutcome ifoPrintChapterFile(Output& out, const DiscOverview& overview, unsigned number,
                                ChapterFormat format);
