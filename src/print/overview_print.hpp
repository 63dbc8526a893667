// The overview as text: the disc line, a row per title with its streams and notes, the
// main title and its reasons.
#pragma once

#include "io/output.hpp"
#include "model/overview.hpp"

void ifoPrintOverview(Output& out, const DiscOverview& overview);
