// Times ifo-report side by side with the tools that set its targets, in one run:
// on the large synthetic IFO against xxd of the same file, and on a typical authored
// IFO against cat of it (the process start-up floor). Runs alternate in pairs, so that
// drift of the machine falls on both; the figures are medians. Also the peak memory of
// ifo-report on the large file, against the file's size.
//   ifo_bench IFO_REPORT LARGE TYPICAL [PAIRS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fixture/temp_file.hpp"
#include "large_ifo.hpp"

extern char** environ;

namespace {

struct Sample {
  double seconds = 0;
  long peakKiB = 0;
  int status = -1;  // exit status, or -1 when the program did not exit normally
};

struct Streams {
  int out = -1;
  int err = -1;
};

// Runs `argv` with standard input from /dev/null and the two output streams given.
std::optional<Sample> run(const std::vector<std::string>& argv, Streams streams) {
  std::vector<char*> args;
  std::vector<std::string> copies(argv);
  for (std::string& arg : copies) {
    args.push_back(arg.data());
  }
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, streams.out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, streams.err, STDERR_FILENO);

  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    return std::nullopt;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    return std::nullopt;
  }
  const auto end = std::chrono::steady_clock::now();
  Sample sample;
  sample.seconds = std::chrono::duration<double>(end - start).count();
  sample.peakKiB = usage.ru_maxrss;
  sample.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Pairing {
  std::vector<double> subject;   // seconds of each ifo-report run
  std::vector<double> baseline;  // seconds of each run of the other tool
  long subjectPeakKiB = 0;
  bool ok = true;
};

// One warm-up run of each, then `pairs` pairs, the order within a pair alternating.
Pairing pairUp(const std::vector<std::string>& subject, const std::vector<std::string>& baseline,
               int pairs, Streams streams) {
  Pairing pairing;
  const auto once = [&](const std::vector<std::string>& argv, std::vector<double>* into,
                        bool isSubject) {
    const std::optional<Sample> sample = run(argv, streams);
    if (!sample || sample->status != 0) {
      std::fprintf(stderr, "ifo_bench: %s did not run cleanly\n", argv[0].c_str());
      pairing.ok = false;
      return;
    }
    if (into != nullptr) {
      into->push_back(sample->seconds);
    }
    if (isSubject) {
      pairing.subjectPeakKiB = std::max(pairing.subjectPeakKiB, sample->peakKiB);
    }
  };
  once(subject, nullptr, true);
  once(baseline, nullptr, false);
  for (int i = 0; i < pairs && pairing.ok; ++i) {
    if (i % 2 == 0) {
      once(subject, &pairing.subject, true);
      once(baseline, &pairing.baseline, false);
    } else {
      once(baseline, &pairing.baseline, false);
      once(subject, &pairing.subject, true);
    }
  }
  return pairing;
}

// The bytes a program writes to standard output, and whether it wrote nothing to
// standard error: the report of a well-formed file carries no diagnostic.
struct OutputSize {
  std::size_t out = 0;
  std::string err;
};

std::optional<OutputSize> measureOutput(const std::vector<std::string>& argv) {
  char outPath[] = "/tmp/ifo-bench-out-XXXXXX";
  char errPath[] = "/tmp/ifo-bench-err-XXXXXX";
  const int outFd = mkstemp(outPath);
  const int errFd = mkstemp(errPath);
  std::optional<OutputSize> size;
  if (outFd >= 0 && errFd >= 0 && run(argv, {outFd, errFd})) {
    struct stat status {};
    size = OutputSize{};
    if (fstat(outFd, &status) == 0) {
      size->out = static_cast<std::size_t>(status.st_size);
    }
    char block[4096];
    ssize_t got = 0;
    lseek(errFd, 0, SEEK_SET);
    while ((got = read(errFd, block, sizeof block)) > 0 && size->err.size() < 4096) {
      size->err.append(block, static_cast<std::size_t>(got));
    }
  }
  for (const int fd : {outFd, errFd}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  unlink(outPath);
  unlink(errPath);
  return size;
}

std::size_t fileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
}

const char* verdict(bool pass) {
  return pass ? "PASS" : "FAIL";
}

constexpr double MIB = 1024.0 * 1024.0;

// Prints the side-by-side figures of one pairing; true when the ratio meets the target.
bool printPairing(const char* title, const std::string& path, const char* baselineName,
                  const Pairing& pairing, double target, double unit, const char* unitName) {
  const double subject = median(pairing.subject);
  const double baseline = median(pairing.baseline);
  const double ratio = subject / baseline;
  const bool pass = ratio <= target;
  std::printf("%s: %s (%zu bytes)\n", title, path.c_str(), fileSize(path));
  std::printf("  ifo-report  median %9.3f %s  (min %.3f, max %.3f, %zu runs)\n", subject * unit,
              unitName, *std::min_element(pairing.subject.begin(), pairing.subject.end()) * unit,
              *std::max_element(pairing.subject.begin(), pairing.subject.end()) * unit,
              pairing.subject.size());
  std::printf("  %-10s  median %9.3f %s  (min %.3f, max %.3f, %zu runs)\n", baselineName,
              baseline * unit, unitName,
              *std::min_element(pairing.baseline.begin(), pairing.baseline.end()) * unit,
              *std::max_element(pairing.baseline.begin(), pairing.baseline.end()) * unit,
              pairing.baseline.size());
  std::printf("  ratio %.3f x %s   target <= %.2f   %s\n\n", ratio, baselineName, target,
              verdict(pass));
  return pass;
}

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

  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull < 0 || access(large.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "ifo_bench: cannot read %s or open /dev/null\n", large.c_str());
    return 2;
  }
  const Streams quiet{devNull, devNull};

  bool pass = true;
  const std::optional<OutputSize> reportOut = measureOutput({report, large});
  const std::optional<OutputSize> xxdOut = measureOutput({"xxd", large});
  if (!reportOut || !xxdOut) {
    std::fprintf(stderr, "ifo_bench: cannot run %s or xxd\n", report.c_str());
    return 2;
  }
  std::printf("report of the large IFO: %.1f MiB of text (xxd: %.1f MiB)\n",
              static_cast<double>(reportOut->out) / MIB, static_cast<double>(xxdOut->out) / MIB);
  if (reportOut->out < fileSize(large)) {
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

  const Pairing largePairing = pairUp({report, large}, {"xxd", large}, pairs, quiet);
  const Pairing typicalPairing = pairUp({report, typical}, {"cat", typical}, typicalPairs, quiet);
  if (!largePairing.ok || !typicalPairing.ok) {
    return 2;
  }
  pass &= printPairing("large synthetic IFO", large, "xxd", largePairing, 0.2, 1.0, "s ");
  pass &= printPairing("typical IFO", typical, "cat", typicalPairing, 1.5, 1000.0, "ms");

  const double peak = static_cast<double>(largePairing.subjectPeakKiB) * 1024.0;
  const double limit = static_cast<double>(fileSize(large)) + 8 * MIB;
  const bool memoryPass = peak <= limit;
  std::printf("peak memory of ifo-report on the large IFO: %.1f MiB\n", peak / MIB);
  std::printf("  target <= file size + 8 MiB = %.1f MiB   %s\n", limit / MIB, verdict(memoryPass));
  pass &= memoryPass;
  close(devNull);
  return pass ? 0 : 1;
}
