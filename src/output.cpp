#include "output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;  // nowhere left to report to
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

Output::Output(int reportFd, int diagnosticFd) : reportFd_(reportFd), diagnosticFd_(diagnosticFd) {}

Output::Output(std::string& reportCapture, std::string& diagnosticCapture)
    : reportCapture_(&reportCapture), diagnosticCapture_(&diagnosticCapture) {}

Output::~Output() {
  flush();
}

void Output::writeReport(std::string_view text) {
  written_ += text.size();
  if (reportCapture_ != nullptr) {
    reportCapture_->append(text);
  } else {
    writeAll(reportFd_, text);
  }
}

void Output::limitReached() {
  throw OutputLimitReached{};
}

void Output::flush() {
  writeReport(std::string_view(block_.data(), used_));
  used_ = 0;
}

void Output::diagnostic(std::string_view text) {
  flush();
  written_ += text.size();
  if (diagnosticCapture_ != nullptr) {
    diagnosticCapture_->append(text);
  } else {
    writeAll(diagnosticFd_, text);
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
