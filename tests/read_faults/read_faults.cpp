// A preloadable library that makes chosen 2048-byte sectors of one file unreadable, the
// way a scratched disc's are, and can hand reads of that file back in small pieces.
//
//   READ_FAULTS_FILE=path        the file to fault; without it every read passes untouched
//   READ_FAULTS_SECTORS=5,7-9    unreadable sectors (decimal or 0x hex, ranges inclusive),
//                                numbered from the file's first byte
//   READ_FAULTS_ERRNO=EIO        the error of a failed read: a name below or a number
//   READ_FAULTS_CHUNK=n          every read of the file returns at most n bytes
//   READ_FAULTS_EINTR=n          the first n reads of the file fail with EINTR
//   READ_FAULTS_LOG=path         every read of the file asked for is appended to this file
//                                as a line "OFFSET COUNT" (decimal; OFFSET -1 where it is
//                                not known), so that a test can say which bytes were read
//
// A read that starts inside an unreadable sector fails and leaves the file offset where
// it was; one that starts before an unreadable sector and reaches it comes back short,
// ending at that sector's first byte. A read of 0 bytes is passed on untouched.
//
// The file is recognised by device and inode, found once when the process first reads,
// so every descriptor on it is faulted however it was opened (by a link too), and every
// other descriptor is left alone. Faulted are read, pread and pread64 (and their
// fortified forms); readv, mmap and the C library's own stdio reads are not.
//
// The library uses the C library alone (no C++ runtime), so that it can be preloaded
// into any program, including one that carries its own static C++ runtime.

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint64_t SECTOR = 2048;
// Sector numbers whose first byte is still a valid file offset.
constexpr std::uint64_t LAST_SECTOR = INT64_MAX / SECTOR;
constexpr std::size_t MAX_RANGES = 64;

struct SectorRange {
  std::uint64_t first;
  std::uint64_t last;
};

using ReadFunction = ssize_t (*)(int, void*, std::size_t);
using PreadFunction = ssize_t (*)(int, void*, std::size_t, off_t);
using Pread64Function = ssize_t (*)(int, void*, std::size_t, off64_t);
using ReadChkFunction = ssize_t (*)(int, void*, std::size_t, std::size_t);
using PreadChkFunction = ssize_t (*)(int, void*, std::size_t, off_t, std::size_t);
using Pread64ChkFunction = ssize_t (*)(int, void*, std::size_t, off64_t, std::size_t);

// Everything the environment says, read once; then only read.
struct Config {
  bool active;
  dev_t device;
  ino_t inode;
  SectorRange bad[MAX_RANGES];
  std::size_t badCount;
  int error;
  std::size_t chunk;  // 0: reads are not cut into pieces
  int log;            // READ_FAULTS_LOG open for appending, or -1
  ReadFunction read;
  PreadFunction pread;
  Pread64Function pread64;
  ReadChkFunction readChk;
  PreadChkFunction preadChk;
  Pread64ChkFunction pread64Chk;
};

Config config;
pthread_once_t configOnce = PTHREAD_ONCE_INIT;
std::atomic<std::uint64_t> interruptsLeft{0};

// Written straight to standard error: the process may be in no state for stdio.
[[noreturn]] void misconfigured(const char* variable, const char* value, const char* why) {
  const char* parts[] = {"read_faults: ", variable, "=", value, ": ", why, "\n"};
  for (const char* part : parts) {
    if (::write(STDERR_FILENO, part, std::strlen(part)) < 0) {
      break;
    }
  }
  std::abort();
}

bool isDigit(char c, bool hex) {
  return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// A number in decimal, or in hex after 0x; `end` is left after its last digit.
bool parseNumber(const char* text, const char** end, std::uint64_t& value) {
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = hex ? text + 2 : text;
  if (!isDigit(*digits, hex)) {
    return false;  // strtoull would also take blanks and a sign
  }
  char* stop = nullptr;
  errno = 0;
  value = std::strtoull(digits, &stop, hex ? 16 : 10);
  *end = stop;
  return errno == 0;
}

std::uint64_t numberVariable(const char* variable, std::uint64_t fallback, std::uint64_t most) {
  const char* text = std::getenv(variable);
  if (text == nullptr || *text == 0) {
    return fallback;
  }
  std::uint64_t value = 0;
  const char* end = nullptr;
  if (!parseNumber(text, &end, value) || *end != 0) {
    misconfigured(variable, text, "not a number");
  }
  if (value > most) {
    misconfigured(variable, text, "too large");
  }
  return value;
}

void parseSectors(Config& c) {
  const char* variable = "READ_FAULTS_SECTORS";
  const char* text = std::getenv(variable);
  if (text == nullptr || *text == 0) {
    return;
  }
  const char* at = text;
  for (;;) {
    SectorRange range{};
    if (!parseNumber(at, &at, range.first)) {
      misconfigured(variable, text, "expected a sector number or a range such as 7-9");
    }
    range.last = range.first;
    if (*at == '-' && !parseNumber(at + 1, &at, range.last)) {
      misconfigured(variable, text, "expected the last sector of a range");
    }
    if (range.last < range.first || range.last > LAST_SECTOR) {
      misconfigured(variable, text, "a range ends before it starts, or past any file");
    }
    if (c.badCount == MAX_RANGES) {
      misconfigured(variable, text, "more than 64 ranges");
    }
    c.bad[c.badCount++] = range;
    if (*at == 0) {
      return;
    }
    if (*at != ',') {
      misconfigured(variable, text, "ranges are separated by commas");
    }
    ++at;
  }
}

struct ErrorName {
  const char* name;
  int value;
};

constexpr ErrorName ERROR_NAMES[] = {
    {"EIO", EIO},         {"ENXIO", ENXIO},         {"ENODEV", ENODEV}, {"ENOMEDIUM", ENOMEDIUM},
    {"EBADMSG", EBADMSG}, {"ETIMEDOUT", ETIMEDOUT}, {"EINVAL", EINVAL}, {"ENOMEM", ENOMEM},
    {"EAGAIN", EAGAIN},   {"EINTR", EINTR},
};

int parseError() {
  const char* variable = "READ_FAULTS_ERRNO";
  const char* text = std::getenv(variable);
  if (text == nullptr || *text == 0) {
    return EIO;
  }
  for (const ErrorName& entry : ERROR_NAMES) {
    if (std::strcmp(text, entry.name) == 0) {
      return entry.value;
    }
  }
  const std::uint64_t value = numberVariable(variable, EIO, 4095);
  if (value == 0) {
    misconfigured(variable, text, "an error number is at least 1");
  }
  return static_cast<int>(value);
}

template <typename Function>
Function next(const char* name) {
  void* const symbol = ::dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) {
    misconfigured("symbol", name, "not found after this library");
  }
  return reinterpret_cast<Function>(symbol);
}

void loadConfig() {
  const int saved = errno;
  Config& c = config;
  c.log = -1;
  c.read = next<ReadFunction>("read");
  c.pread = next<PreadFunction>("pread");
  c.pread64 = next<Pread64Function>("pread64");
  c.readChk = next<ReadChkFunction>("__read_chk");
  c.preadChk = next<PreadChkFunction>("__pread_chk");
  c.pread64Chk = next<Pread64ChkFunction>("__pread64_chk");

  const char* path = std::getenv("READ_FAULTS_FILE");
  if (path != nullptr && *path != 0) {
    struct stat status {};
    if (::stat(path, &status) != 0) {
      misconfigured("READ_FAULTS_FILE", path, std::strerror(errno));
    }
    c.active = true;
    c.device = status.st_dev;
    c.inode = status.st_ino;
  }
  parseSectors(c);
  c.error = parseError();
  c.chunk = static_cast<std::size_t>(numberVariable("READ_FAULTS_CHUNK", 0, SSIZE_MAX));
  interruptsLeft = numberVariable("READ_FAULTS_EINTR", 0, UINT64_MAX);
  const char* log = std::getenv("READ_FAULTS_LOG");
  if (log != nullptr && *log != 0) {
    c.log = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (c.log < 0) {
      misconfigured("READ_FAULTS_LOG", log, std::strerror(errno));
    }
  }
  errno = saved;
}

const Config& loaded() {
  ::pthread_once(&configOnce, loadConfig);
  return config;
}

bool isChosen(const Config& c, int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && status.st_dev == c.device && status.st_ino == c.inode;
}

bool takeInterrupt() {
  std::uint64_t left = interruptsLeft.load();
  while (left > 0 && !interruptsLeft.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

bool isBad(const Config& c, std::uint64_t sector) {
  for (std::size_t i = 0; i < c.badCount; ++i) {
    if (c.bad[i].first <= sector && sector <= c.bad[i].last) {
      return true;
    }
  }
  return false;
}

// The first unreadable sector after `sector`, which is readable; LAST_SECTOR + 1 if none.
std::uint64_t nextBad(const Config& c, std::uint64_t sector) {
  std::uint64_t found = LAST_SECTOR + 1;
  for (std::size_t i = 0; i < c.badCount; ++i) {
    if (c.bad[i].first > sector && c.bad[i].first < found) {
      found = c.bad[i].first;
    }
  }
  return found;
}

// A read that fails with `error`, or one passed on with at most `count` bytes.
struct Verdict {
  int error;
  std::size_t count;
};

// `offset` is where the read starts; none means the descriptor's current offset.
Verdict judge(const Config& c, int fd, std::size_t count, std::optional<std::int64_t> offset) {
  if (!c.active || count == 0) {
    return {0, count};
  }
  const int saved = errno;
  if (!isChosen(c, fd)) {
    errno = saved;
    return {0, count};
  }
  if (takeInterrupt()) {
    return {EINTR, 0};
  }
  const std::int64_t start = offset ? *offset : ::lseek(fd, 0, SEEK_CUR);
  if (c.log >= 0) {
    char line[48];
    const int length = std::snprintf(line, sizeof line, "%lld %zu\n",
                                     static_cast<long long>(start < 0 ? -1 : start), count);
    if (length > 0 && ::write(c.log, line, static_cast<std::size_t>(length)) < 0) {
      // A log that cannot be written leaves a test with too few lines, which it sees.
    }
  }
  errno = saved;
  // Where the offset is not known (a pipe) or not valid, only the pieces apply.
  if (start >= 0) {
    const std::uint64_t sector = static_cast<std::uint64_t>(start) / SECTOR;
    if (isBad(c, sector)) {
      return {c.error, 0};
    }
    const std::uint64_t left = nextBad(c, sector) * SECTOR - static_cast<std::uint64_t>(start);
    if (left < count) {
      count = static_cast<std::size_t>(left);
    }
  }
  if (c.chunk != 0 && count > c.chunk) {
    count = c.chunk;
  }
  return {0, count};
}

ssize_t fail(int error) {
  errno = error;
  return -1;
}

// The fortified forms check the request against the buffer: one that fails the check is
// passed on whole, to fail it there.
Verdict judgeChecked(const Config& c, int fd, std::size_t count, std::size_t size,
                     std::optional<std::int64_t> offset) {
  return count > size ? Verdict{0, count} : judge(c, fd, count, offset);
}

}  // namespace

#define INTERPOSED __attribute__((visibility("default")))

extern "C" {

INTERPOSED ssize_t read(int fd, void* buffer, std::size_t count) {
  const Config& c = loaded();
  const Verdict verdict = judge(c, fd, count, std::nullopt);
  return verdict.error != 0 ? fail(verdict.error) : c.read(fd, buffer, verdict.count);
}

INTERPOSED ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
  const Config& c = loaded();
  const Verdict verdict = judge(c, fd, count, offset);
  return verdict.error != 0 ? fail(verdict.error) : c.pread(fd, buffer, verdict.count, offset);
}

INTERPOSED ssize_t pread64(int fd, void* buffer, std::size_t count, off64_t offset) {
  const Config& c = loaded();
  const Verdict verdict = judge(c, fd, count, offset);
  return verdict.error != 0 ? fail(verdict.error) : c.pread64(fd, buffer, verdict.count, offset);
}

INTERPOSED ssize_t __read_chk(int fd, void* buffer, std::size_t count, std::size_t size) {
  const Config& c = loaded();
  const Verdict verdict = judgeChecked(c, fd, count, size, std::nullopt);
  return verdict.error != 0 ? fail(verdict.error) : c.readChk(fd, buffer, verdict.count, size);
}

INTERPOSED ssize_t __pread_chk(int fd, void* buffer, std::size_t count, off_t offset,
                               std::size_t size) {
  const Config& c = loaded();
  const Verdict verdict = judgeChecked(c, fd, count, size, offset);
  return verdict.error != 0 ? fail(verdict.error)
                            : c.preadChk(fd, buffer, verdict.count, offset, size);
}

INTERPOSED ssize_t __pread64_chk(int fd, void* buffer, std::size_t count, off64_t offset,
                                 std::size_t size) {
  const Config& c = loaded();
  const Verdict verdict = judgeChecked(c, fd, count, size, offset);
  return verdict.error != 0 ? fail(verdict.error)
                            : c.pread64Chk(fd, buffer, verdict.count, offset, size);
}

}  // extern "C"
