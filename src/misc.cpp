#include "misc.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "ifo_main.hpp"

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

// The bytes the file holds from `position` on; 0 when that cannot be told.
std::uint64_t bytesFrom(int fd, std::uint64_t position) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size < 0) {
    return 0;
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  return size > position ? size - position : 0;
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

std::int64_t ifoReadLB(Output& out, int fd, std::uint64_t position,
                       std::span<std::uint8_t> buffer) {
  const bool representable = position <= std::uint64_t{std::numeric_limits<off_t>::max()};
  if (!representable) {
    errno = EINVAL;
  }
  if (!representable || ::lseek(fd, static_cast<off_t>(position), SEEK_SET) == -1) {
    out.located<"%s/%d: error in lseek\n">(SourceLocation::current());
    return -1;
  }
  return ::read(fd, buffer.data(), buffer.size());
}

int ifoReadTable(Output& out, ifo_t& ifo, std::uint32_t sector, int slot) {
  if (sector == 0) {
    return -1;  // the table is absent
  }
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(SECTOR_SIZE);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    out.systemError("malloc");
    return -1;
  }

  // 64-bit throughout; a position that would pass 2^64 saturates and fails the seek.
  const std::uint64_t offset = std::uint64_t{sector} * SECTOR_SIZE;
  const std::uint64_t position = ifo.pos <= std::numeric_limits<std::uint64_t>::max() - offset
                                     ? ifo.pos + offset
                                     : std::numeric_limits<std::uint64_t>::max();
  if (ifoReadLB(out, ifo.fd, position, buffer) <= 0) {
    out.systemError("ifoReadLB");
    return -1;
  }

  const ByteView first(buffer);
  const bool endAddressFirst = slot == SLOT_MENU_VOBU_MAP || slot == SLOT_TITLE_VOBU_MAP;
  const std::uint32_t endAddress = first.be32(endAddressFirst ? 0 : 4);
  const std::uint64_t length = std::uint64_t{endAddress} + 1;
  if (length > SECTOR_SIZE) {
    // Sized by what the file holds, not by what the end address claims: a 4 KiB file
    // claiming an end address of 0xFFFFFFFF must not cost 4 GiB.
    const std::uint64_t available = bytesFrom(ifo.fd, position);
    std::uint64_t size = length;
    if (length > available) {
      size = std::max<std::uint64_t>(SECTOR_SIZE, available);
      out.warn<
          "table at sector 0x%x (slot %d): end address 0x%x runs past the end of the file; "
          "%d bytes loaded">(sector, slot, endAddress, size);
    }
    try {
      buffer.resize(size);
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      out.systemError("realloc");
      return -1;
    }
    ifoReadLB(out, ifo.fd, position, buffer);  // what it leaves unread stays zero
  }
  ifo.slots[static_cast<std::size_t>(slot)] = std::move(buffer);
  return 0;
}
