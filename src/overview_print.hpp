// The overview as text: the disc line, a row per title, the main title and its reasons;
// and one title's chapters in the simple chapter format that muxers read.
#pragma once

#include "output.hpp"
#include "overview.hpp"

void ifoPrintOverview(Output& out, const DiscOverview& overview);

// CHAPTER01=00:00:00.000 and CHAPTER01NAME=Chapter 01, a line each, for every chapter
// of title `number` (as ifoFindTitle finds it). FAILED after one error line when the
// disc has no such title or its chapters could not be read.
ViewOutcome ifoPrintChapters(Output& out, const DiscOverview& overview, unsigned number);
