/*
 * Moves report text and diagnostics to their descriptors or capture strings. Report text collects
 * in a block after its length is charged to the budget, and a flush hands the block to the stream.
 * A diagnostic is charged to the same budget and flushes the block first, which keeps the two
 * streams in step. Running out of budget and failing to write both set the stopped flag, but only
 * a failed write also marks the report lost, so a budget stop can be undone for the next file.
 */
#include "io/output.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

// The length of the UTF-8 sequence that begins `text`, when it is a whole, shortest,
// printable one (not a C1 control, a surrogate or past U+10FFFF); 0 otherwise.
std::size_t printableSequence(std::string_view text) {
  // The cast keeps bytes from 0x80 up positive where char is signed. Index 0 is read unchecked, so
  // `text` must not be empty.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) {
    return 1;
  }
  std::size_t length = 0;
  unsigned code = 0;
  // Leads 0xC0 and 0xC1 could only begin overlong forms of ASCII, and leads above 0xF4 only codes
  // past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07U;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80) {
      return 0;
    }
    code = (code << 6) | (byte(i) & 0x3FU);
  }
  // Indexed by sequence length. E0 80 AF decodes to 0x2F, below the 0x800 that three bytes
  // require, and is refused; C2 9B decodes to 0x9B, a C1 control.
  constexpr std::array<unsigned, 5> SHORTEST{0, 0, 0x80, 0x800, 0x10000};
  if (code < SHORTEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
      (code >= 0x80 && code <= 0x9F)) {
    return 0;
  }
  return length;
}

}  // namespace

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

void Output::setBudget(std::uint64_t bytes) {
  // Never below what is already spent: `budget_ - spent_` is unsigned and would wrap to a huge
  // allowance.
  budget_ = bytes > spent_ ? bytes : spent_;
}

void Output::extendBudget(std::uint64_t bytes) {
  // Saturates, so an unlimited budget stays unlimited.
  budget_ = bytes > UINT64_MAX - budget_ ? UINT64_MAX : budget_ + bytes;
}

void Output::writeReport(std::string_view text) {
  if (text.empty() || discarding_) {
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
    // Written directly, because diagnostic() passes everything over once the report has stopped.
    writeDiagnostic(format<"ifo-report: write error: %s\n">(std::strerror(error)));
  }
}

void Output::printText(std::string_view text) {
  if (stopped_ || discarding_) [[unlikely]] {
    return;
  }
  // A text of 70000 bytes exceeds the 65536 of the block: roomFor flushes what came before, then
  // it goes out alone, still in order.
  switch (roomFor(text.size())) {
    case Room::NONE:
      return;
    case Room::ALONE:
      writeLine(text);
      return;
    case Room::BLOCK:
      break;
  }
  // Past the budget: not taken into the block.
  if (spend(text.size())) [[likely]] {
    std::copy(text.begin(), text.end(), block_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += text.size();
  }
}

void Output::writeLine(std::string_view text) {
  if (spend(text.size())) {
    writeReport(text);
  }
}

void Output::writeDiagnostic(std::string_view text) {
  if (discarding_) {
    return;
  }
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
  used_ = 0;
  // Tests the lost flag and not `stopped_`, since cut() stops the report first and still needs the
  // block written.
  if (!reportLost_) {
    writeReport(block);
  }
}

void Output::printPastBudget(std::string_view text) {
  flush();
  if (!reportLost_) {
    writeReport(text);
  }
}

void Output::startFile() {
  // Must precede the resets, so that the block's bytes count towards the file that printed them.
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
  // Flushed before the warning is formatted, so that `reportWritten_` includes the block.
  flush();
  if (reportLost_) {
    return;  // the write error said why the report ends
  }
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
  flush();
  // Checked again because the flush itself may fail and stop the report.
  if (!stopped_) {
    writeDiagnostic(text);
  }
}

void Output::systemError(const char* text) {
  // Taken first, before formatting or writing can change errno.
  const char* description = std::strerror(errno);
  error<"%s: %s\n">(text, description);
}

const char* Output::sourcePath(const SourceLocation& where) {
  const std::string_view path = where.file_name();
#ifdef IFO_SOURCE_ROOT
  constexpr std::string_view root = IFO_SOURCE_ROOT;
  if (path.starts_with(root)) {
    // A pointer into the same string, so the result stays NUL-terminated.
    return where.file_name() + root.size();
  }
#endif
  return where.file_name();
}

std::string printableName(std::string_view text) {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  std::string printable;
  while (!text.empty()) {
    const std::size_t length = printableSequence(text);
    if (length > 0 && text[0] != '\\') {
      printable.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    if (text[0] == '\\') {
      printable.append("\\\\");
    } else {
      const auto byte = static_cast<unsigned char>(text[0]);
      printable.append("\\x");
      printable.push_back(DIGITS[byte >> 4]);
      printable.push_back(DIGITS[byte & 0xFU]);
    }
    // Only one byte is dropped after a bad sequence, so that the next is tried as a fresh lead: E2
    // 82 41 gives \xe2\x82A.
    text.remove_prefix(1);
  }
  return printable;
}
