// Times ifo-report side by side with the tools that set its targets, in one run:
// on the large synthetic IFO against xxd of the same file, and on a typical authored
// IFO against cat of it (the process start-up floor). Runs alternate in pairs, so that
// drift of the machine falls on both; the figures are medians. Also the peak memory of
// ifo-report on the large file, against the file's size.
//   ifo_bench IFO_REPORT LARGE TYPICAL [PAIRS]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "fixture/temp_file.hpp"
#include "large_ifo.hpp"
#include "paired_runs.hpp"

namespace {

using bench::fileSize;
using bench::verdict;

constexpr double MIB = 1024.0 * 1024.0;

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: ifo_bench IFO_REPORT LARGE TYPICAL [PAIRS]\n");
    return 2;
  }
  const std::string report = argv[1];
  const std::string large = argv[2];
  std::string typical = argv[3];
  const int pairs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 11;
  const int typicalPairs = pairs * 5;  // runs of a few milliseconds scatter more

  // Without the authored sample, a small IFO built from the fixtures stands in.
  std::optional<fixture::TempFile> standIn;
  if (access(typical.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "ifo_bench: %s is missing; a small synthetic IFO stands in\n",
                 typical.c_str());
    standIn.emplace(bench::largeTitleSet(bench::smallShape()).image());
    typical = standIn->path();
  }

  const bench::DevNull devNull;
  if (!devNull.opened() || access(large.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "ifo_bench: cannot read %s or open /dev/null\n", large.c_str());
    return 2;
  }
  const bench::Streams quiet = devNull.streams();

  bool pass = true;
  const std::optional<bench::Captured> reportOut = bench::capture({report, large});
  const std::optional<bench::Captured> xxdOut = bench::capture({"xxd", large});
  if (!reportOut || !xxdOut) {
    std::fprintf(stderr, "ifo_bench: cannot run %s or xxd\n", report.c_str());
    return 2;
  }
  std::printf("report of the large IFO: %.1f MiB of text (xxd: %.1f MiB)\n",
              static_cast<double>(reportOut->outBytes) / MIB,
              static_cast<double>(xxdOut->outBytes) / MIB);
  if (reportOut->outBytes < fileSize(large)) {
    std::printf(
        "  note: the report is shorter than the file; without the table reports in this\n"
        "  build the large-file ratio below says nothing yet\n");
  }
  if (!reportOut->err.empty()) {
    std::printf("  FAIL: the report of a well-formed file printed diagnostics:\n%s\n",
                reportOut->err.c_str());
    pass = false;
  }
  std::printf("\n");

  const bench::Pairing largePairing = bench::pairUp({report, large}, {"xxd", large}, pairs, quiet);
  const bench::Pairing typicalPairing =
      bench::pairUp({report, typical}, {"cat", typical}, typicalPairs, quiet);
  if (!largePairing.ok || !typicalPairing.ok) {
    return 2;
  }
  pass &= bench::printPairing({"large synthetic IFO", large, "ifo-report", "xxd"}, largePairing,
                              0.14, 1.0, "s ");
  pass &= bench::printPairing({"typical IFO", typical, "ifo-report", "cat"}, typicalPairing, 1.5,
                              1000.0, "ms");

  const double peak = static_cast<double>(largePairing.subjectPeakKiB) * 1024.0;
  const double limit = static_cast<double>(fileSize(large)) + 8 * MIB;
  const bool memoryPass = peak <= limit;
  std::printf("peak memory of ifo-report on the large IFO: %.1f MiB\n", peak / MIB);
  std::printf("  target <= file size + 8 MiB = %.1f MiB   %s\n", limit / MIB, verdict(memoryPass));
  pass &= memoryPass;
  return pass ? 0 : 1;
}
