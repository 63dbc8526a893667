#include "misc.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "byte_view.hpp"

std::span<std::uint8_t> LoadedBytes::allocate(std::size_t size) {
  // Not zero-filled: the reads fill it, and the loader zeroes only what they leave.
  auto block = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  const std::span<std::uint8_t> bytes(block.get(), size);
  blocks_.push_back(std::move(block));
  return bytes;
}

namespace {

constexpr std::size_t NO_RANGE = std::numeric_limits<std::size_t>::max();

// 64-bit throughout; a position that would pass 2^64 saturates and fails the seek.
std::uint64_t sectorPosition(std::uint64_t pos, std::uint32_t sector) {
  const std::uint64_t offset = std::uint64_t{sector} * SECTOR_SIZE;
  return pos <= std::numeric_limits<std::uint64_t>::max() - offset
             ? pos + offset
             : std::numeric_limits<std::uint64_t>::max();
}

enum class FirstRead { Absent, NoMemory, Failed, PastTheEnd, Read };

// A table as its first sector shows it.
struct PlannedTable {
  FirstRead first = FirstRead::Absent;
  int error = 0;  // why the first read failed
  std::uint64_t position = 0;
  std::span<std::uint8_t> sector;  // the first sector, zero after what the file holds
  std::uint32_t endAddress = 0;
  std::uint64_t size = 0;  // of the table's buffer
  bool runsPast = false;   // the end address lies past the end of the file
  std::size_t range = NO_RANGE;
};

// Tables longer than a sector that overlap in the file, read once into one block.
struct SharedRange {
  std::uint32_t sector = 0;  // the first table's, which warnings name
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::span<std::uint8_t> bytes;  // empty until read, and when it cannot be allocated
  bool tried = false;
};

struct UnreadableRun {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  int error = 0;
  bool open = false;
};

void warnUnreadable(ReadContext& ctx, std::uint32_t table, const UnreadableRun& run) {
  ctx.out.warn<"table at sector 0x%x: sectors 0x%x to 0x%x unreadable (%s); read as zero">(
      table, run.first, run.last, std::strerror(run.error));
  ifoNoteBackup(ctx);
}

// How far a fill got, and the error that stopped it (0 when the buffer is full or the
// file ended).
struct Filled {
  std::size_t bytes = 0;
  int error = 0;
};

// Reads until the buffer is full, the file ends or a read fails: a short read is
// continued, an interrupted one retried.
Filled fillFrom(ReadContext& ctx, std::uint64_t position, std::span<std::uint8_t> buffer) {
  Filled filled;
  while (filled.bytes < buffer.size()) {
    const std::int64_t got =
        ifoReadLB(ctx.out, ctx.fd, position + filled.bytes, buffer.subspan(filled.bytes));
    if (got > 0) {
      filled.bytes += static_cast<std::size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      filled.error = errno;
      break;
    }
  }
  return filled;
}

// Fills `bytes` from `position`, the first byte of sector `sector`, as a damaged disc
// allows: a short read is continued where it stopped and an interrupted one retried; a
// read that fails leaves its 2048-byte sector zero and the reading resumes at the next
// sector, with one warning per run of such sectors. On a good file this is one read.
void readSectors(ReadContext& ctx, std::uint32_t sector, std::uint64_t position,
                 std::span<std::uint8_t> bytes) {
  UnreadableRun run;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const Filled got = fillFrom(ctx, position + done, bytes.subspan(done));
    done += got.bytes;
    if (got.error == 0) {
      break;  // full, or the file ended before its size said
    }
    const int error = got.error;
    const std::size_t start = done - done % SECTOR_SIZE;
    const std::size_t end = std::min(start + SECTOR_SIZE, bytes.size());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(start),
              bytes.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
    const std::uint64_t bad = std::uint64_t{sector} + start / SECTOR_SIZE;
    if (run.open && (bad != run.last + 1 || error != run.error)) {
      warnUnreadable(ctx, sector, run);
      run.open = false;
    }
    if (!run.open) {
      run.first = bad;
      run.error = error;
      run.open = true;
    }
    run.last = bad;
    done = end;
  }
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(done), bytes.end(), std::uint8_t{0});
  if (run.open) {
    warnUnreadable(ctx, sector, run);
  }
}

void readRange(ReadContext& ctx, SharedRange& range, LoadedBytes& storage) {
  range.tried = true;
  const std::uint64_t size = range.end - range.start;
  if (size > std::numeric_limits<std::size_t>::max()) {
    return;
  }
  try {
    range.bytes = storage.allocate(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return;
  }
  readSectors(ctx, range.sector, range.start, range.bytes);
}

// The first pass: each table's first sector, which holds its end address.
void readFirstSector(ReadContext& ctx, const TableRequest& request, PlannedTable& table,
                     LoadedBytes& storage) {
  if (request.sector == 0) {
    return;  // the table is absent
  }
  try {
    table.sector = storage.allocate(SECTOR_SIZE);
  } catch (const std::bad_alloc&) {
    table.first = FirstRead::NoMemory;
    return;
  }
  table.position = sectorPosition(ctx.pos, request.sector);
  const std::int64_t got = ifoReadFully(ctx, table.position, table.sector);
  if (got < 0) {
    table.first = FirstRead::Failed;
    table.error = errno;
    return;
  }
  if (got == 0) {
    table.first = FirstRead::PastTheEnd;
    return;
  }
  std::fill(table.sector.begin() + got, table.sector.end(), std::uint8_t{0});
  table.first = FirstRead::Read;
  table.endAddress = ByteView(table.sector).be32(request.endAddressAt);
  const std::uint64_t length = std::uint64_t{table.endAddress} + 1;
  table.size = SECTOR_SIZE;
  if (length > SECTOR_SIZE) {
    // Sized by what the file holds, not by what the end address claims: a 4 KiB file
    // claiming an end address of 0xFFFFFFFF must not cost 4 GiB.
    const std::uint64_t available = ifoBytesFrom(ctx.fd, table.position).value_or(0);
    table.runsPast = length > available;
    table.size = table.runsPast ? std::max<std::uint64_t>(SECTOR_SIZE, available) : length;
  }
}

// Tables longer than a sector lie wholly inside the file. Those that overlap share one
// range, so that eight tables claiming the same sectors cost the file's size once.
std::vector<SharedRange> shareRanges(std::span<PlannedTable> tables,
                                     std::span<const TableRequest> requests) {
  std::vector<std::size_t> longTables;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (tables[i].first == FirstRead::Read && tables[i].size > SECTOR_SIZE) {
      longTables.push_back(i);
    }
  }
  std::stable_sort(longTables.begin(), longTables.end(), [&](std::size_t a, std::size_t b) {
    return tables[a].position < tables[b].position;
  });
  std::vector<SharedRange> ranges;
  for (const std::size_t i : longTables) {
    PlannedTable& table = tables[i];
    const std::uint64_t end = table.position + table.size;
    if (ranges.empty() || table.position >= ranges.back().end) {
      SharedRange range;
      range.sector = requests[i].sector;
      range.start = table.position;
      range.end = end;
      ranges.push_back(range);
    }
    ranges.back().end = std::max(ranges.back().end, end);
    table.range = ranges.size() - 1;
  }
  return ranges;
}

// The backup copy that DVD-Video keeps beside every information file (VTS_01_0.BUP
// beside VTS_01_0.IFO), or the other way round. A copied disc may have its names in
// lower case.
std::optional<std::string> siblingBackup(std::string_view path) {
  constexpr std::size_t EXTENSION_LENGTH = 4;  // ".IFO"
  if (path.size() < EXTENSION_LENGTH || path[path.size() - EXTENSION_LENGTH] != '.') {
    return std::nullopt;
  }
  const std::string_view extension = path.substr(path.size() - EXTENSION_LENGTH + 1);
  const auto is = [&](std::string_view upper) {
    return std::equal(extension.begin(), extension.end(), upper.begin(), [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == b;
    });
  };
  const std::string_view other = is("IFO") ? "BUP" : is("BUP") ? "IFO" : "";
  if (other.empty()) {
    return std::nullopt;
  }
  const bool lower = std::islower(static_cast<unsigned char>(extension[0])) != 0;
  std::string candidate(path);
  for (const bool lowerCase : {lower, !lower}) {
    candidate.resize(path.size() - other.size());
    for (const char c : other) {
      candidate.push_back(lowerCase ? static_cast<char>(std::tolower(c)) : c);
    }
    struct stat status {};
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> ifoBytesFrom(int fd, std::uint64_t position) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
    return std::nullopt;
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  return size > position ? size - position : 0;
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

std::int64_t ifoReadFully(ReadContext& ctx, std::uint64_t position,
                          std::span<std::uint8_t> buffer) {
  const Filled filled = fillFrom(ctx, position, buffer);
  if (filled.error != 0) {
    errno = filled.error;
    return -1;
  }
  return static_cast<std::int64_t>(filled.bytes);
}

void ifoReadTables(ReadContext& ctx, std::span<const TableRequest> requests,
                   std::span<TableBytes> tables, LoadedBytes& storage) {
  std::vector<PlannedTable> planned;
  std::vector<SharedRange> ranges;
  try {
    planned.resize(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      readFirstSector(ctx, requests[i], planned[i], storage);
    }
    ranges = shareRanges(planned, requests);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    ctx.out.systemError("malloc");
    return;
  }

  // The second pass, in the requests' order, with each table's diagnostics.
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const TableRequest& request = requests[i];
    const PlannedTable& table = planned[i];
    switch (table.first) {
      case FirstRead::Absent:
        continue;
      case FirstRead::NoMemory:
        errno = ENOMEM;
        ctx.out.systemError("malloc");
        continue;
      case FirstRead::Failed:
        errno = table.error;
        ctx.out.systemError("ifoReadLB");
        ifoNoteBackup(ctx);
        continue;
      case FirstRead::PastTheEnd:
        // The read came back empty, without an error of its own.
        ctx.out.error<"ifoReadLB: sector 0x%x lies past the end of the file\n">(request.sector);
        continue;
      case FirstRead::Read:
        break;
    }
    if (table.runsPast) {
      ctx.out.warn<
          "table at sector 0x%x (slot %d): end address 0x%x runs past the end of the file; "
          "%d bytes loaded">(request.sector, request.slotNumber, table.endAddress, table.size);
    }
    if (table.range == NO_RANGE) {
      tables[i] = table.sector;
      continue;
    }
    SharedRange& range = ranges[table.range];
    if (!range.tried) {
      readRange(ctx, range, storage);
    }
    if (range.bytes.empty()) {
      errno = ENOMEM;
      ctx.out.systemError("realloc");
      continue;
    }
    tables[i] = range.bytes.subspan(static_cast<std::size_t>(table.position - range.start),
                                    static_cast<std::size_t>(table.size));
  }
}

void ifoNoteBackup(ReadContext& ctx) {
  if (ctx.backupNoted) {
    return;
  }
  ctx.backupNoted = true;
  const int saved = errno;
  if (const std::optional<std::string> backup = siblingBackup(ctx.path)) {
    ctx.out.error<"ifo-report: note: the backup %s holds the same tables; try it\n">(
        backup->c_str());
  }
  errno = saved;
}
