// The driver: reads the command line, opens the file and runs the report sequence.
#pragma once

#include <cstdint>
#include <optional>

#include "ifo_main.hpp"
#include "output.hpp"

// The report sequence over a loaded handle, in its fixed order. Once the output has
// stopped, every table's walk ends at its first entry.
void ifoReport(Output& out, const ifo_t& ifo);

// The most that the report of a file of `fileSize` bytes and its diagnostics may write:
// 256 MiB and 256 bytes for each byte of the file. Only a file whose tables refer to the
// same records over and over comes near it.
std::uint64_t ifoOutputBudget(std::uint64_t fileSize);

// Runs the command line: "--help" or "-h", "--version", "-" (the file on standard
// input), or the path of the IFO file; arguments after the first are ignored, with one
// warning when they would name more files. Returns the process's exit status: 0 after
// a report, 255 when there is no argument, the file cannot be opened or the handle
// cannot be built, or the output could not be written. `budget` replaces the file's
// output budget (for tests).
int ifoDump(Output& out, int argc, const char* const argv[],
            std::optional<std::uint64_t> budget = std::nullopt);
