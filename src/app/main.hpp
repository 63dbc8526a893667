// The driver: reads the command line, plans what each source asks for, and runs the
// fixed report or the view over each in turn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "report/ifo_main.hpp"
#include "io/output.hpp"
#include "source/source.hpp"

// The process's exit status when a source, a file or the command line is refused, a view
// fails, or the output cannot be written: exit(-1) as the shell sees it.
inline constexpr int EXIT_FAILED = 255;

// The report sequence over a loaded handle, in its fixed order. Once the output has
// stopped, every table's walk ends at its first entry.
void ifoReport(Output& out, const ifo_t& ifo);

// The most that a report and its diagnostics may write, given the bytes of the file that
// its header and loaded tables hold (each counted once): 256 MiB and 256 bytes for each
// of those bytes. Only tables that refer to the same records over and over come near it.
std::uint64_t ifoOutputBudget(std::uint64_t fileBytesHeld);

// The run's limits. Users have no say in them; tests lower them to reach them quickly.
struct Limits {
  std::optional<std::uint64_t> budget{};  // replaces the output budget
  std::uint64_t memoryCeiling = TABLE_MEMORY_CEILING;
  std::uint64_t standardInputCeiling = STANDARD_INPUT_CEILING;
};

// The view that `options` ask for (--titles, --title N, --chapters N, --commands or
// --play, with --json) over `disc`, its files read once for the whole view.
// `backupsAtHand`: the title sets whose backup the disc holds, ascending.
ViewOutcome ifoViewDisc(Output& out, const Options& options, const Disc& disc,
                        std::vector<unsigned> backupsAtHand = {});

// Runs the command line: "--help" or "-h", "--version", or the fixed report of each
// SOURCE (an information file, "-" for standard input, a folder, a disc image or a
// drive, with -t, --all and --backup choosing files of a disc), or one view of each disc
// (--titles, --chapters N, --commands, with --json). Each file's report follows a banner
// when there are several. Returns the process's exit status: 0 when every source was
// reported or viewed, EXIT_FAILED when the command line is refused, any source or file
// cannot be opened or loaded, a view fails, or the output could not be written.
int ifoDump(Output& out, int argc, const char* const argv[], const Limits& limits = {});
