/*
 * Runs commands as child processes and compares two of them by wall time. `pairUp` spawns both
 * repeatedly through `run`, collects their samples and stops after a pair with a failure;
 * `printPairing` reduces the wall times to medians and judges their ratio. `capture` uses the same
 * `run` but points the streams at temporary files to keep what was written. Printing needs at
 * least one sample on each side, so `ok` is to be checked first.
 */
#include "paired_runs.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

extern char** environ;

namespace bench {

DevNull::DevNull() : fd_(::open("/dev/null", O_WRONLY)) {}

DevNull::~DevNull() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::optional<Sample> run(const Command& command, Streams streams) {
  std::vector<char*> args;
  // posix_spawnp takes pointers to mutable characters, so the arguments are copied; `copies` must
  // outlive the spawn call, and `command` must hold at least the program's name.
  Command copies(command);
  for (std::string& arg : copies) {
    args.push_back(arg.data());
  }
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, streams.out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, streams.err, STDERR_FILENO);

  // The clock starts before the spawn and stops after the wait, so process creation and exit count
  // towards `seconds`.
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    return std::nullopt;
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where getrusage with RUSAGE_CHILDREN would give the
  // peak of the largest child so far.
  if (wait4(child, &status, 0, &usage) != child) {
    return std::nullopt;
  }
  const auto end = std::chrono::steady_clock::now();
  Sample sample;
  sample.seconds = std::chrono::duration<double>(end - start).count();
  sample.peakKiB = usage.ru_maxrss;
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  sample.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  sample.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return sample;
}

// Sorts its own copy. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5; the vector must not be empty, since
// `middle - 1` would wrap round.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Pairing pairUp(const Command& subject, const Command& baseline, int pairs, Streams streams) {
  Pairing pairing;
  const auto once = [&](const Command& command, std::vector<double>* into,
                        std::vector<double>* cpuInto, bool isSubject) {
    const std::optional<Sample> sample = run(command, streams);
    if (!sample || sample->status != 0) {
      std::fprintf(stderr, "ifo_bench: %s did not run cleanly\n", command[0].c_str());
      pairing.ok = false;
      return;
    }
    // The warm-up runs pass null, so their times are dropped, though the subject's warm-up still
    // counts towards its peak memory.
    if (into != nullptr) {
      into->push_back(sample->seconds);
      cpuInto->push_back(sample->cpuSeconds);
    }
    if (isSubject) {
      pairing.subjectPeakKiB = std::max(pairing.subjectPeakKiB, sample->peakKiB);
    }
  };
  once(subject, nullptr, nullptr, true);
  once(baseline, nullptr, nullptr, false);
  // A failure is looked for only between pairs: the second run of a pair still takes place after
  // the first has failed, which can leave the vectors with unequal lengths.
  for (int i = 0; i < pairs && pairing.ok; ++i) {
    if (i % 2 == 0) {
      once(subject, &pairing.subject, &pairing.subjectCpu, true);
      once(baseline, &pairing.baseline, &pairing.baselineCpu, false);
    } else {
      once(baseline, &pairing.baseline, &pairing.baselineCpu, false);
      once(subject, &pairing.subject, &pairing.subjectCpu, true);
    }
  }
  return pairing;
}

namespace {

std::string readAll(int fd, std::size_t most) {
  std::string text;
  char block[65536];
  ssize_t got = 0;
  // The child wrote through a duplicate of this descriptor and so moved the shared offset; without
  // the rewind the read would start at the end.
  lseek(fd, 0, SEEK_SET);
  while (text.size() < most && (got = read(fd, block, sizeof block)) > 0) {
    text.append(block, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace

std::optional<Captured> capture(const Command& command, bool keepOut) {
  char outPath[] = "/tmp/ifo-bench-out-XXXXXX";
  char errPath[] = "/tmp/ifo-bench-err-XXXXXX";
  const int outFd = mkstemp(outPath);
  const int errFd = mkstemp(errPath);
  std::optional<Captured> captured;
  std::optional<Sample> sample;
  // Files rather than pipes let the child write without the parent draining its output meanwhile.
  // A non-zero exit still gives a result, with its status; nullopt means that a file or the run
  // itself failed.
  if (outFd >= 0 && errFd >= 0 && (sample = run(command, {outFd, errFd}))) {
    struct stat status {};
    captured = Captured{};
    captured->status = sample->status;
    if (fstat(outFd, &status) == 0) {
      captured->outBytes = static_cast<std::size_t>(status.st_size);
    }
    if (keepOut) {
      captured->out = readAll(outFd, captured->outBytes);
    }
    captured->err = readAll(errFd, 4096);
  }
  for (const int fd : {outFd, errFd}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  unlink(outPath);
  unlink(errPath);
  return captured;
}

std::size_t fileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
}

const char* verdict(bool pass) {
  return pass ? "PASS" : "FAIL";
}

bool printPairing(const Labels& labels, const Pairing& pairing, double target, double unit,
                  const char* unitName) {
  const double subject = median(pairing.subject);
  const double baseline = median(pairing.baseline);
  const double ratio = subject / baseline;
  // Medians of 0.30 s and 0.40 s give 0.75, and a ratio equal to the target passes. `unit` scales
  // only the printed times, 1000 turning seconds into milliseconds.
  const bool pass = ratio <= target;
  struct stat status {};
  if (stat(labels.path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    std::printf("%s: %s (%zu bytes)\n", labels.title.c_str(), labels.path.c_str(),
                static_cast<std::size_t>(status.st_size));
  } else {
    std::printf("%s: %s\n", labels.title.c_str(), labels.path.c_str());
  }
  const auto line = [&](const std::string& name, const std::vector<double>& seconds) {
    std::printf("  %-10s  median %9.3f %s  (min %.3f, max %.3f, %zu runs)\n", name.c_str(),
                median(seconds) * unit, unitName,
                *std::min_element(seconds.begin(), seconds.end()) * unit,
                *std::max_element(seconds.begin(), seconds.end()) * unit, seconds.size());
  };
  line(labels.subject, pairing.subject);
  line(labels.baseline, pairing.baseline);
  std::printf("  ratio %.3f x %s   target <= %.2f   %s\n\n", ratio, labels.baseline.c_str(), target,
              verdict(pass));
  return pass;
}

}  // namespace bench
