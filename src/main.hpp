// The driver: reads the command line, opens the file and runs the report sequence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ifo_main.hpp"
#include "output.hpp"

// The report sequence over a loaded handle, in its fixed order. Once the output has
// stopped, every table's walk ends at its first entry.
void ifoReport(Output& out, const ifo_t& ifo);


// The most that a report and its diagnostics may write, given the bytes of the file that
// its header and loaded tables hold (each counted once): 256 MiB and 256 bytes for each
// of those bytes. Only tables that refer to the same records over and over come near it.
std::uint64_t ifoOutputBudget(std::uint64_t fileBytesHeld);

// More than a dual-layer disc holds: standard input beyond it is no information file and
// no disc image.
inline constexpr std::uint64_t STANDARD_INPUT_CEILING = std::uint64_t{16} << 30;

// The run's limits. Users have no say in them; tests lower them to reach them quickly.
struct Limits {
  std::optional<std::uint64_t> budget{};  // replaces the output budget
  std::uint64_t memoryCeiling = TABLE_MEMORY_CEILING;
  std::uint64_t standardInputCeiling = STANDARD_INPUT_CEILING;
};

// Runs the command line: "--help" or "-h", "--version", "-" (the file on standard
// input), or the path of the IFO file; arguments after the first are ignored, with one
// warning when they would name more files. Returns the process's exit status: 0 after
// a report, 255 when there is no argument, the file cannot be opened or the handle
// cannot be built, standard input passes its ceiling, or the output could not be
// written.
int ifoDump(Output& out, int argc, const char* const argv[], const Limits& limits = {});
