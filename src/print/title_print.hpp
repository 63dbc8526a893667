// One title in full, as text: its length, size and video, its streams with the ids the
// video objects carry them by, its chapters, its cells chain by chain, and the user
// operations it prohibits.
#pragma once

#include "io/output.hpp"
#include "model/overview.hpp"

// Title `number` as ifoFindTitle finds it; FAILED after one error line when the disc has
// no such title. What could not be read prints as "?".
ViewOutcome ifoPrintTitle(Output& out, const DiscOverview& overview, unsigned number);

// Title `number` as ifoFindTitle finds it; null after one error line when the disc has
// no such title.
const TitleOverview* ifoTitleOrSay(Output& out, const DiscOverview& overview, unsigned number);
