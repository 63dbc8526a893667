/*
 * Carries a report and its diagnostics to two descriptors or two capture strings. Report text
 * gathers in a block that flush hands to writeReport, and a diagnostic flushes that block first so
 * that it lands after the report so far. A byte budget limits the output, and startFile resets it;
 * a stop is lifted there too, unless a write error lost the report.
 */
#include "output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {}  // namespace

// Returns 0 or an errno value. A short write only drops its part from the front: 4 bytes taken of
// 10 leave 6 for the next turn.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      return errno;
    }
    if (written == 0) {
      return EIO;  // a write of no bytes would loop for ever
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

Output::Output(int reportFd, int diagnosticFd) : reportFd_(reportFd), diagnosticFd_(diagnosticFd) {}

Output::Output(std::string& reportCapture, std::string& diagnosticCapture)
    : reportCapture_(&reportCapture), diagnosticCapture_(&diagnosticCapture) {}

Output::~Output() {
  flush();
}

// Bytes already spent stay covered: with 500 spent, a budget of 200 becomes 500.
void Output::setBudget(std::uint64_t bytes) {
  budget_ = bytes > spent_ ? bytes : spent_;
}

// The addition is tested against the room left before it is made, so the budget stops at
// UINT64_MAX instead of wrapping to a small number.
void Output::extendBudget(std::uint64_t bytes) {
  budget_ = bytes > UINT64_MAX - budget_ ? UINT64_MAX : budget_ + bytes;
}

void Output::writeReport(std::string_view text) {
  if (text.empty()) {
    return;
  }
  reportWritten_ += text.size();
  lastWritten_ = text.back();
  if (reportCapture_ != nullptr) {
    reportCapture_->append(text);
    return;
  }
  const ErrnoKept kept;
  if (const int error = writeAll(reportFd_, text); error != 0) {
    // The rest of the report would fail the same way: stop it, and say why.
    stopped_ = true;
    reportLost_ = true;
    writeDiagnostic(format<"ifo-report: write error: %s\n">(std::strerror(error)));
  }
}

void Output::writeLine(std::string_view text) {
  if (spend(text.size())) {
    writeReport(text);
  }
}

void Output::writeDiagnostic(std::string_view text) {
  if (diagnosticCapture_ != nullptr) {
    diagnosticCapture_->append(text);
    return;
  }
  if (diagnosticsLost_) {
    return;
  }
  const ErrnoKept kept;
  if (writeAll(diagnosticFd_, text) != 0) {
    // Nowhere left to say so; the report itself goes on.
    diagnosticsLost_ = true;
  }
}

void Output::flush() {
  const std::string_view block(block_.data(), used_);
  // Reset even when the report is lost, so that the block has room again; the view above keeps the
  // old length.
  used_ = 0;
  if (!reportLost_) {
    writeReport(block);
  }
}

void Output::startFile() {
  flush();
  if (!reportLost_) {
    stopped_ = false;
  }
  spent_ = 0;
  reportWritten_ = 0;
  budget_ = UINT64_MAX;
}

void Output::cut() {
  stopped_ = true;
  flush();
  if (reportLost_) {
    return;  // the write error said why the report ends
  }
  // reportWritten_ is read after the flush, so the count includes what the block still held.
  writeDiagnostic(
      format<"ifo-report: warning: report cut after %d bytes: the file's tables refer to the "
             "same records over and over (budget: %d bytes of report and diagnostics)\n">(
          reportWritten_, budget_));
}

void Output::diagnostic(std::string_view text) {
  if (stopped_) {
    return;
  }
  if (!spend(text.size())) {
    return;
  }
  // This flush can itself meet a write error and stop the output, hence the second test.
  flush();
  if (!stopped_) {
    writeDiagnostic(text);
  }
}

void Output::systemError(const char* text) {
  const char* description = std::strerror(errno);
  error<"%s: %s\n">(text, description);
}

const char* Output::sourcePath(const SourceLocation& where) {
  const std::string_view path = where.file_name();
#ifdef IFO_SOURCE_ROOT
  constexpr std::string_view root = IFO_SOURCE_ROOT;
  if (path.starts_with(root)) {
    return where.file_name() + root.size();
  }
#endif
  return where.file_name();
}
