// The one output path: the report, buffered in one block, and the diagnostics, each
// written after the report so far.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "format.hpp"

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

// What a limited Output throws when its limit is reached (see Output::limitOutput).
struct OutputLimitReached {};

// The one output path. The report goes to one buffered stream, written out in large
// blocks; diagnostics go unbuffered to the other, after the report written so far, so
// that in a terminal a diagnostic shows where the report was cut. Either stream can be
// a descriptor or, for tests, a string.
class Output {
 public:
  Output(int reportFd, int diagnosticFd);
  Output(std::string& reportCapture, std::string& diagnosticCapture);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  // Formats straight into the block; the block goes out when the next line would not
  // fit in it.
  template <FormatString F, class... Args>
  void print(Args... args) {
    if (written_ >= limit_) [[unlikely]] {
      limitReached();
    }
    const std::size_t bound = format_detail::formatBound<F>(args...);
    if (bound > block_.size() - used_) {
      flush();
      if (bound > block_.size()) {
        writeReport(format<F>(args...));
        return;
      }
    }
    char* end = format_detail::formatTo<F>(block_.data() + used_, args...);
    used_ = static_cast<std::size_t>(end - block_.data());
  }

  // A diagnostic as it stands.
  template <FormatString F, class... Args>
  void error(Args... args) {
    diagnostic(format<F>(args...));
  }

  // A diagnostic about the program's own state. Its format begins with "%s/%d", which
  // take the reporting source file (relative to the project root) and line.
  template <FormatString F, class... Args>
  void located(SourceLocation where, Args... args) {
    static_assert(F.view().starts_with("%s/%d"), "a located diagnostic names its source");
    diagnostic(format<F>(sourcePath(where), where.line(), args...));
  }

  // One line about a malformed file: what was passed over, and where.
  template <FormatString F, class... Args>
  void warn(Args... args) {
    if (written_ >= limit_) [[unlikely]] {
      limitReached();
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

  void flush();

  // Ends the report, by throwing OutputLimitReached from the next print or warning, once
  // about `bytes` of report and warnings are out. Only the fuzz target sets a limit: it
  // bounds files whose tables locate each other over and over (2 KiB can print 1.7 GB).
  void limitOutput(std::size_t bytes) { limit_ = bytes; }

  bool stopped() const { return stopped_; }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  [[noreturn]] static void limitReached();
  void diagnostic(std::string_view text);
  void writeReport(std::string_view text);

  // Held in the object rather than on the heap: a print's room check then needs only
  // `used_` from memory, where a pointer to the block would be reloaded after every
  // character written through it.
  std::array<char, kBlockSize> block_;
  std::size_t used_ = 0;
  int reportFd_ = -1;
  int diagnosticFd_ = -1;
  std::string* reportCapture_ = nullptr;
  std::string* diagnosticCapture_ = nullptr;
  std::size_t written_ = 0;  // report and warning bytes out so far
  std::size_t limit_ = SIZE_MAX;
  bool stopped_ = false;
};
