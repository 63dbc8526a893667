#include "misc.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>

#include "byte_view.hpp"

namespace {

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

int ifoReadTable(Output& out, int fd, std::uint64_t pos, const TableRequest& request,
                 std::optional<TableBuffer>& slot) {
  const std::uint32_t sector = request.sector;
  if (sector == 0) {
    return -1;  // the table is absent
  }
  TableBuffer buffer;
  try {
    buffer.resize(SECTOR_SIZE);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    out.systemError("malloc");
    return -1;
  }

  // 64-bit throughout; a position that would pass 2^64 saturates and fails the seek.
  const std::uint64_t offset = std::uint64_t{sector} * SECTOR_SIZE;
  const std::uint64_t position = pos <= std::numeric_limits<std::uint64_t>::max() - offset
                                     ? pos + offset
                                     : std::numeric_limits<std::uint64_t>::max();
  if (ifoReadLB(out, fd, position, buffer) <= 0) {
    out.systemError("ifoReadLB");
    return -1;
  }

  const ByteView first(buffer);
  const std::uint32_t endAddress = first.be32(request.endAddressAt);
  const std::uint64_t length = std::uint64_t{endAddress} + 1;
  if (length > SECTOR_SIZE) {
    // Sized by what the file holds, not by what the end address claims: a 4 KiB file
    // claiming an end address of 0xFFFFFFFF must not cost 4 GiB.
    const std::uint64_t available = bytesFrom(fd, position);
    std::uint64_t size = length;
    if (length > available) {
      size = std::max<std::uint64_t>(SECTOR_SIZE, available);
      out.warn<
          "table at sector 0x%x (slot %d): end address 0x%x runs past the end of the file; "
          "%d bytes loaded">(sector, request.slotNumber, endAddress, size);
    }
    try {
      buffer.resize(size);
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      out.systemError("realloc");
      return -1;
    }
    ifoReadLB(out, fd, position, buffer);  // what it leaves unread stays zero
  }
  slot = std::move(buffer);
  return 0;
}
