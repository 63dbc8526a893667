// Times the views of ifo-report on the discs that make_bench_discs writes, in one run:
// on the realistic disc each view against --all and each JSON form against its text,
// on the 9,801-title stress disc the peak memory of the overview and the trace, and on
// the register-loop disc the trace that runs to its step limit, on the counter-loop disc
// the trace that sees its counter come back. The runs of a disc go
// round its commands in turn, so that drift of the machine falls on all of them; the
// figures are medians of CPU time (user and system), which a shared machine disturbs
// less than the time on the clock. No run may fail or print a diagnostic.
//   view_bench IFO_REPORT DISCS [ROUNDS]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "paired_runs.hpp"

namespace {

constexpr double NO_TARGET = 0;

// Each field stated at every view: options, text form, targets against --all and against
// the text form, peak memory.
struct View {
  std::string options;             // "--titles --json"
  std::string text;                // the text form a JSON view is held against; "" for none
  double againstAll = NO_TARGET;   // the most its time may be, times --all's
  double againstText = NO_TARGET;  // the same, times its text form's
  double peakMiB = NO_TARGET;      // its peak memory at most
};

struct Measured {
  std::vector<double> cpu;
  long peakKiB = 0;
  std::size_t outBytes = 0;
};

bench::Command commandOf(const std::string& report, const std::string& options,
                         const std::string& disc) {
  bench::Command command{report};
  std::size_t at = 0;
  while (at < options.size()) {
    const std::size_t end = std::min(options.find(' ', at), options.size());
    command.push_back(options.substr(at, end - at));
    at = end + 1;
  }
  command.push_back(disc);
  return command;
}

// The figure and its target on one line: "0.93 x <= 1.00 PASS".
bool printRatio(const char* against, double ratio, double target) {
  if (target == NO_TARGET) {
    std::printf("  %5.2f x %-14s", ratio, against);
    return true;
  }
  const bool pass = ratio <= target;
  std::printf("  %5.2f x %-8s<= %4.2f %s", ratio, against, target, bench::verdict(pass));
  return pass;
}

// Runs every view of one disc `rounds` times, round by round, and prints a line a view.
bool timeDisc(const std::string& report, const std::string& title, const std::string& disc,
              const std::vector<View>& views, int rounds, bench::Streams quiet) {
  std::vector<std::string> options{"--all"};
  for (const View& view : views) {
    options.push_back(view.options);
  }
  std::map<std::string, Measured> measured;
  bool pass = true;
  for (const std::string& option : options) {
    const std::optional<bench::Captured> captured = bench::capture(commandOf(report, option, disc));
    if (!captured || captured->status != 0 || !captured->err.empty()) {
      std::printf("  FAIL: %s %s does not run cleanly:\n%s\n", option.c_str(), disc.c_str(),
                  captured ? captured->err.c_str() : "cannot run it");
      return false;
    }
    measured[option].outBytes = captured->outBytes;
  }
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < options.size(); ++i) {
      // Each round starts one command further on, so that none always follows the same.
      const std::string& option = options[(i + static_cast<std::size_t>(round)) % options.size()];
      const std::optional<bench::Sample> sample =
          bench::run(commandOf(report, option, disc), quiet);
      if (!sample || sample->status != 0) {
        std::printf("  FAIL: %s %s did not run cleanly\n", option.c_str(), disc.c_str());
        return false;
      }
      Measured& m = measured[option];
      m.cpu.push_back(sample->cpuSeconds);
      m.peakKiB = std::max(m.peakKiB, sample->peakKiB);
    }
  }
  const double all = bench::median(measured["--all"].cpu);
  std::printf("%s: %s, %d runs each\n", title.c_str(), disc.c_str(), rounds);
  std::printf("  %-18s %10s %12s %9s\n", "view", "CPU ms", "output", "peak MiB");
  const auto figures = [&](const std::string& option) {
    const Measured& m = measured[option];
    std::printf("  %-18s %10.2f %12zu %9.1f", option.c_str(), bench::median(m.cpu) * 1000.0,
                m.outBytes, static_cast<double>(m.peakKiB) / 1024.0);
  };
  figures("--all");
  std::printf("\n");
  for (const View& view : views) {
    const Measured& m = measured[view.options];
    const double cpu = bench::median(m.cpu);
    figures(view.options);
    pass &= printRatio("--all", cpu / all, view.againstAll);
    if (!view.text.empty()) {
      pass &= printRatio(view.text.c_str(), cpu / bench::median(measured[view.text].cpu),
                         view.againstText);
    }
    if (view.peakMiB != NO_TARGET) {
      const double peak = static_cast<double>(m.peakKiB) / 1024.0;
      const bool fits = peak <= view.peakMiB;
      std::printf("  peak <= %.0f MiB %s", view.peakMiB, bench::verdict(fits));
      pass &= fits;
    }
    std::printf("\n");
  }
  std::printf("\n");
  return pass;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: view_bench IFO_REPORT DISCS [ROUNDS]\n");
    return 2;
  }
  const std::string report = argv[1];
  const std::string discs = argv[2];
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 11;
  const bench::DevNull devNull;
  if (!devNull.opened()) {
    std::fprintf(stderr, "view_bench: cannot open /dev/null\n");
    return 2;
  }
  const bench::Streams quiet = devNull.streams();

  // The text views at the cost of --all; each JSON form within 1.5 times its text.
  const std::vector<View> realistic{
      {"--titles", "", 1.0, NO_TARGET, NO_TARGET},
      {"--play", "", 1.0, NO_TARGET, NO_TARGET},
      {"--commands", "", 1.0, NO_TARGET, NO_TARGET},
      {"--titles --json", "--titles", NO_TARGET, 1.5, NO_TARGET},
      {"--play --json", "--play", NO_TARGET, 1.5, NO_TARGET},
      {"--commands --json", "--commands", NO_TARGET, 1.5, NO_TARGET},
  };
  // The overview and the trace of 9,801 titles in little memory.
  const std::vector<View> stress{
      {"--titles", "", NO_TARGET, NO_TARGET, 32},
      {"--play", "", NO_TARGET, NO_TARGET, 32},
      {"--commands", "", NO_TARGET, NO_TARGET, NO_TARGET},
      {"--titles --json", "--titles", NO_TARGET, NO_TARGET, NO_TARGET},
      {"--play --json", "--play", NO_TARGET, NO_TARGET, NO_TARGET},
  };
  // A trace of 100,000 steps, each a new state of the registers: every step is run.
  const std::vector<View> registerLoop{
      {"--titles", "", NO_TARGET, NO_TARGET, NO_TARGET},
      {"--play", "", NO_TARGET, NO_TARGET, NO_TARGET},
      {"--play --json", "--play", NO_TARGET, NO_TARGET, NO_TARGET},
  };
  bool pass = true;
  pass &= timeDisc(report,
                   "realistic disc (99 title sets, 255-cell chains of 20 pre commands, menus "
                   "of 8,192 VOBUs)",
                   discs + "/realistic/VIDEO_TS", realistic, rounds * 5, quiet);
  pass &= timeDisc(report, "stress disc (9,801 titles of 255 cells)", discs + "/stress/VIDEO_TS",
                   stress, std::max(3, rounds / 3), quiet);
  pass &= timeDisc(report, "register-loop disc (a trace to its step limit)",
                   discs + "/register-loop/VIDEO_TS", registerLoop, rounds, quiet);
  // A counter no command tests: the trace ends where it comes back to its first state.
  const std::vector<View> counterLoop{
      {"--titles", "", 2.0, NO_TARGET, NO_TARGET},
      {"--play", "", 2.0, NO_TARGET, NO_TARGET},
  };
  pass &= timeDisc(report, "counter-loop disc (a counter no command tests)",
                   discs + "/counter-loop/VIDEO_TS", counterLoop, rounds, quiet);
  return pass ? 0 : 1;
}
