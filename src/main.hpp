// The driver: opens the file named on the command line and runs the report sequence.
#pragma once

#include "ifo_main.hpp"
#include "output.hpp"

// The report sequence over a loaded handle, in its fixed order.
void ifoReport(Output& out, const ifo_t& ifo);

// Reports the IFO file named by argv[1]; further arguments are ignored. Returns the
// process's exit status: 0 after a report, 255 when there is no file argument, the
// file cannot be opened or the handle cannot be built.
int ifoDump(Output& out, int argc, const char* const argv[]);
