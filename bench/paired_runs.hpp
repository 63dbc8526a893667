// Timing two commands side by side in one run: runs alternate in pairs, so that drift of
// the machine falls on both, and the figures are medians.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Command = std::vector<std::string>;

struct Sample {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the process
  long peakKiB = 0;
  int status = -1;  // exit status, or -1 when the program did not exit normally
};

struct Streams {
  int out = -1;
  int err = -1;
};

// /dev/null open for writing, as both output streams of the runs that print nothing
// worth keeping; closed when it leaves scope.
class DevNull {
 public:
  DevNull();
  DevNull(const DevNull&) = delete;
  DevNull& operator=(const DevNull&) = delete;
  ~DevNull();
  bool opened() const { return fd_ >= 0; }
  Streams streams() const { return {fd_, fd_}; }

 private:
  int fd_;
};

// Runs `command` with standard input from /dev/null and the two output streams given.
std::optional<Sample> run(const Command& command, Streams streams);

double median(std::vector<double> values);

struct Pairing {
  std::vector<double> subject;     // seconds of each run of the command timed
  std::vector<double> baseline;    // seconds of each run of the one it is held against
  std::vector<double> subjectCpu;  // the same in CPU seconds (user and system)
  std::vector<double> baselineCpu;
  long subjectPeakKiB = 0;
  bool ok = true;
};

// One warm-up run of each, then `pairs` pairs, the order within a pair alternating.
// Every run must exit with status 0.
Pairing pairUp(const Command& subject, const Command& baseline, int pairs, Streams streams);

// What a command wrote: the size of its standard output (and, when kept, the bytes), and
// the start of its standard error.
struct Captured {
  std::size_t outBytes = 0;
  std::string out;  // with `keepOut`
  std::string err;
  int status = -1;
};
std::optional<Captured> capture(const Command& command, bool keepOut = false);

std::size_t fileSize(const std::string& path);

const char* verdict(bool pass);

// The names and units a pairing's figures are printed with.
struct Labels {
  std::string title;     // what was timed
  std::string path;      // the file or disc, with its size
  std::string subject;   // at most 10 characters
  std::string baseline;  // at most 10 characters
};

// Prints the side-by-side figures of one pairing; true when the ratio of the medians,
// subject to baseline, meets `target`.
bool printPairing(const Labels& labels, const Pairing& pairing, double target, double unit,
                  const char* unitName);

}  // namespace bench
