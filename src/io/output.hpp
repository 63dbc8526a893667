// The one output path: the report, buffered in one block, and the diagnostics, each
// written after the report so far.
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "io/format.hpp"

// Restores errno when it leaves scope: the one way a diagnostic keeps the error number of
// the call that failed before it.
class ErrnoKept {
 public:
  ErrnoKept() : saved_(errno) {}
  ErrnoKept(const ErrnoKept&) = delete;
  ErrnoKept& operator=(const ErrnoKept&) = delete;
  ~ErrnoKept() { errno = saved_; }

 private:
  int saved_;
};

// Writes all of `text` to `fd`, continuing short writes and retrying interrupted ones.
// Returns 0, or the error number of the write that failed.
int writeAll(int fd, std::string_view text);

// The one spelling of a name in text (a path given as an argument, a name from a disc,
// a volume name): every byte that would not print as text (control bytes such as ESC,
// BEL and newline, bytes that are not valid UTF-8, C1 controls) written as \xNN, and the
// backslash as \\, so that a hostile name can neither move the cursor, nor break a line,
// nor forge an escape. A name of printable UTF-8 without a backslash prints as it is.
// JSON keeps its own escaping.
std::string printableName(std::string_view text);

// Where a diagnostic is raised. Taken from the compiler's builtins because clang 14
// cannot build std::source_location over libstdc++ 12; a std::source_location still
// converts where the library has one.
class SourceLocation {
 public:
  static consteval SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) {
    return SourceLocation(file, line);
  }
#if defined(__cpp_lib_source_location)
  constexpr SourceLocation(const std::source_location& where)
      : file_(where.file_name()), line_(static_cast<unsigned>(where.line())) {}
#endif
  constexpr const char* file_name() const {
    return file_;
  }
  constexpr unsigned line() const {
    return line_;
  }

 private:
  constexpr SourceLocation(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

// The one output path. The report goes to one buffered stream, written out in large
// blocks; diagnostics go unbuffered to the other, after the report written so far, so
// that in a terminal a diagnostic shows where the report was cut. Either stream can be
// a descriptor or, for tests, a string.
//
// Every write is checked. When the report cannot be written, the report stops and one
// "write error" line says why; writeFailed() then tells the driver to fail. A budget
// bounds the report and its diagnostics together: the line that would pass it is not
// printed, the report stops, and one warning says so. Once stopped, every print and
// diagnostic is passed over, and the list walks end at their next entry.
class Output {
 public:
  Output(int reportFd, int diagnosticFd);
  Output(std::string& reportCapture, std::string& diagnosticCapture);
  // An output that keeps nothing: a reading done quietly (its findings belong to another
  // view) formats none of its lines. It never stops, so its walks read as any other's.
  enum class Discarding : std::uint8_t { ALL };
  explicit Output(Discarding) : discarding_(true) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  // Formats straight into the block; the block goes out when the next line would not
  // fit in it.
  template <FormatString F, class... Args>
  void print(Args... args) {
    if (stopped_ || discarding_) [[unlikely]] {
      return;
    }
    switch (roomFor(format_detail::formatBound<F>(args...))) {
      case Room::NONE:
        return;
      case Room::ALONE:
        writeLine(format<F>(args...));
        return;
      case Room::BLOCK:
        break;
    }
    char* start = block_.data() + used_;
    const auto length =
        static_cast<std::size_t>(format_detail::formatTo<F>(start, args...) - start);
    // Past the budget: formatted, but not taken into the block.
    if (spend(length)) [[likely]] {
      used_ += length;
    }
  }

  // Prints the parts of one line, each format Fs with the arguments of its tuple: the
  // text, flushes and cut of a print<F> per part, with one room check and one budget
  // check for them all where the block holds them and the budget takes them; else, at
  // the end of a block or of the budget, a part at a time.
  template <FormatString... Fs, class... Tuples>
  void printParts(const Tuples&... parts) {
    static_assert(sizeof...(Fs) == sizeof...(Tuples), "a tuple of arguments for each part");
    if (stopped_ || discarding_) [[unlikely]] {
      return;
    }
    const std::size_t bound =
        (std::apply([](const auto&... values) { return format_detail::formatBound<Fs>(values...); },
                    parts) +
         ...);
    if (bound <= block_.size() - used_) [[likely]] {
      char* const start = block_.data() + used_;
      char* end = start;
      ((end = std::apply(
            [&](const auto&... values) { return format_detail::formatTo<Fs>(end, values...); },
            parts)),
       ...);
      const auto length = static_cast<std::size_t>(end - start);
      if (length <= budget_ - spent_) [[likely]] {
        spent_ += length;
        used_ += length;
        return;
      }
    }
    (std::apply([&](const auto&... values) { print<Fs>(values...); }, parts), ...);
  }

  // Prints F once for each of `count` items, item i's arguments the tuple args(i): the
  // text, the flushes and the cut of `count` calls of print<F>, with one room check and
  // one budget check for each run of items that fits the block, instead of one each. F
  // has no %s, so that its bound is known at compile time.
  template <FormatString F, class ArgsOf>
  void printEach(std::size_t count, ArgsOf args) {
    constexpr std::size_t BOUND = format_detail::fixedBound<F>();
    static_assert(!format_detail::hasText<F>(), "printEach takes no %s");
    static_assert(BOUND <= BLOCK_SIZE, "a line of printEach fits the block");
    const auto printOne = [&]<class... Args>(Args... values) { print<F>(values...); };
    std::size_t i = 0;
    while (i < count) {
      if (stopped_ || discarding_) [[unlikely]] {
        return;
      }
      // As many items as surely fit; print would flush only past them, as here.
      const std::size_t fitting = std::min((block_.size() - used_) / BOUND, count - i);
      if (fitting == 0) {
        flush();
        continue;
      }
      char* const start = block_.data() + used_;
      char* end = start;
      for (std::size_t k = 0; k < fitting; ++k) {
        end = std::apply([&]<class... Args>(
                             Args... values) { return format_detail::formatTo<F>(end, values...); },
                         args(i + k));
      }
      const auto length = static_cast<std::size_t>(end - start);
      if (length > budget_ - spent_) [[unlikely]] {
        // The budget ends inside this run: one at a time, as print cuts it.
        for (; i < count && !stopped_; ++i) {
          std::apply(printOne, args(i));
        }
        return;
      }
      spent_ += length;
      used_ += length;
      i += fitting;
    }
  }

  // Text as it stands, as print<"%s"> prints it, without the copy that formatting a
  // text longer than the block makes: the pieces of a JSON document.
  void printText(std::string_view text);

  // A diagnostic as it stands.
  template <FormatString F, class... Args>
  void error(Args... args) {
    if (discarding_) {
      return;
    }
    diagnostic(format<F>(args...));
  }

  // A diagnostic about the program's own state. Its format begins with "%s/%d", which
  // take the reporting source file (relative to the project root) and line.
  template <FormatString F, class... Args>
  void located(SourceLocation where, Args... args) {
    static_assert(F.view().starts_with("%s/%d"), "a located diagnostic names its source");
    if (discarding_) {
      return;
    }
    diagnostic(format<F>(sourcePath(where), where.line(), args...));
  }

  // One line about a malformed file: what was passed over, and where.
  template <FormatString F, class... Args>
  void warn(Args... args) {
    if (stopped_ || discarding_) {
      return;
    }
    std::string text = "ifo-report: warning: ";
    formatInto<F>(text, args...);
    text.push_back('\n');
    diagnostic(text);
  }

  // The source file of `where`, relative to the project root.
  static const char* sourcePath(const SourceLocation& where);

  // The error-text printer's form: the text, ": ", the description of errno, newline.
  void systemError(const char* text);

  // Writes out the block. Keeps errno as it was, so that a diagnostic can still name the
  // error number of the call that failed before it.
  void flush();

  // At most `bytes` of report and diagnostics in all, counted from the first byte this
  // Output wrote; the warning that announces the cut comes on top.
  void setBudget(std::uint64_t bytes);
  // Widens the budget by `bytes`, for a view that reads more of the disc as it goes.
  void extendBudget(std::uint64_t bytes);

  // True once the report has stopped: at its budget, or when it could not be written.
  bool stopped() const { return stopped_; }
  // True for an output that keeps nothing: a name made only for a warning need not be.
  bool discarding() const { return discarding_; }
  // True when the report stopped at its budget, its stream still good.
  bool cutAtBudget() const { return stopped_ && !reportLost_; }

  // Writes `text` as it stands, past the budget: the few bytes that close a JSON
  // document the budget cut, so that the output stays one document. Nothing when the
  // report's stream failed.
  void printPastBudget(std::string_view text);

  // The next file of a run of several: its budget is counted afresh, and a report that
  // stopped at its budget goes on; one that could not be written stays stopped.
  void startFile();

  // True when the report so far ends inside a line (its last byte is not a newline).
  bool lineOpen() const {
    return used_ > 0 ? block_[used_ - 1] != '\n' : lastWritten_ != '\0' && lastWritten_ != '\n';
  }

  // True when a write of the report or of a diagnostic failed.
  bool writeFailed() const { return reportLost_ || diagnosticsLost_; }

 private:
  static constexpr std::size_t BLOCK_SIZE = std::size_t{1} << 16;

  // Where a line of at most `bound` bytes goes: into the block (written out first when
  // the line would not fit in what is left), alone (longer than the block), or nowhere
  // (the block could not be written).
  enum class Room : std::uint8_t { BLOCK, ALONE, NONE };
  Room roomFor(std::size_t bound) {
    if (bound > block_.size() - used_) {
      flush();
      if (stopped_) {
        return Room::NONE;
      }
      if (bound > block_.size()) {
        return Room::ALONE;
      }
    }
    return Room::BLOCK;
  }

  void diagnostic(std::string_view text);
  // A line of the report too long for the block, checked against the budget.
  void writeLine(std::string_view text);
  void writeReport(std::string_view text);
  void writeDiagnostic(std::string_view text);
  // Stops the report at its budget, with the one warning that says so.
  void cut();
  // Counts `bytes` of report or diagnostics against the budget; when they would pass it,
  // cuts the report instead and returns false.
  bool spend(std::uint64_t bytes) {
    if (bytes > budget_ - spent_) [[unlikely]] {
      cut();
      return false;
    }
    spent_ += bytes;
    return true;
  }

  std::array<char, BLOCK_SIZE> block_;
  std::size_t used_ = 0;
  int reportFd_ = -1;
  int diagnosticFd_ = -1;
  std::string* reportCapture_ = nullptr;
  std::string* diagnosticCapture_ = nullptr;
  std::uint64_t reportWritten_ = 0;  // report bytes handed to the stream so far
  char lastWritten_ = '\0';          // the last of them; NUL before the first
  std::uint64_t spent_ = 0;          // report and diagnostic bytes so far, the block's too
  std::uint64_t budget_ = UINT64_MAX;
  bool stopped_ = false;
  bool discarding_ = false;
  bool reportLost_ = false;       // the report's stream failed: its last block is dropped
  bool diagnosticsLost_ = false;  // the diagnostics' stream failed: no more tries
};
