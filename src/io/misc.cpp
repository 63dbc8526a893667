#include "io/misc.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "io/byte_view.hpp"

std::span<std::uint8_t> LoadedBytes::allocate(std::size_t size) {
  if (LargeBlock::USED && size >= LargeBlock::HUGE_PAGE) {
    return largeBlocks_.emplace_back(size).bytes();
  }
  // Not zero-filled: the reads fill it, and the loader zeroes only what they leave.
  auto block = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  const std::span<std::uint8_t> bytes(block.get(), size);
  blocks_.push_back(std::move(block));
  return bytes;
}

namespace {

constexpr std::size_t NO_RANGE = std::numeric_limits<std::size_t>::max();

// 64-bit throughout: a sector number never wraps.
std::uint64_t sectorOffset(std::uint32_t sector) {
  return std::uint64_t{sector} * SECTOR_SIZE;
}

enum class FirstRead { Absent, NoMemory, Failed, PastTheEnd, Read };

// A table as its first sector shows it.
struct PlannedTable {
  FirstRead first = FirstRead::Absent;
  int error = 0;                   // why the first read failed
  std::uint64_t position = 0;      // the file offset of the table's first byte
  std::span<std::uint8_t> sector;  // the first sector, zero after what the file holds
  std::uint32_t endAddress = 0;
  std::uint64_t size = 0;  // of the table's buffer
  bool runsPast = false;   // the end address lies past the end of the file
  std::size_t range = NO_RANGE;
};

// Tables longer than a sector that overlap in the file, read once into one block.
struct SharedRange {
  std::uint32_t sector = 0;    // the first table's, which warnings name
  const char* name = nullptr;  // the first table's
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::span<std::uint8_t> bytes;  // empty until read, and when it cannot be allocated
  bool tried = false;
  bool cut = false;  // at the memory ceiling
};

struct UnreadableRun {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  int error = 0;
  bool open = false;
};

void warnUnreadable(ReadContext& ctx, const char* name, std::uint32_t table,
                    const UnreadableRun& run) {
  const std::optional<std::uint64_t> first = ifoPositionOf(ctx.file, run.first * SECTOR_SIZE);
  const std::optional<std::uint64_t> last = ifoPositionOf(ctx.file, run.last * SECTOR_SIZE);
  if (ctx.settings.discSectors && first && last) {
    ctx.out.warn<
        "%s at sector 0x%x: sectors 0x%x to 0x%x (disc sectors 0x%x to 0x%x) unreadable (%s); "
        "read as zero">(name, table, run.first, run.last, *first / SECTOR_SIZE, *last / SECTOR_SIZE,
                        std::strerror(run.error));
  } else {
    ctx.out.warn<"%s at sector 0x%x: sectors 0x%x to 0x%x unreadable (%s); read as zero">(
        name, table, run.first, run.last, std::strerror(run.error));
  }
  ifoNoteBackup(ctx);
}

// Where the file's byte `offset` lies, and how many bytes from there its extent holds.
struct Placed {
  std::uint64_t position = 0;
  std::uint64_t contiguous = 0;
};
std::optional<Placed> place(const FileLocation& file, std::uint64_t offset) {
  if (file.size && offset >= *file.size) {
    return std::nullopt;
  }
  std::uint64_t extentStart = 0;  // the file offset of the extent's first byte; <= offset
  for (const Extent& extent : file.extents) {
    const std::uint64_t within = offset - extentStart;
    if (within < extent.length) {
      std::uint64_t contiguous = extent.length - within;
      if (file.size) {
        contiguous = std::min(contiguous, *file.size - offset);
      }
      return Placed{extent.position + within, contiguous};
    }
    extentStart += extent.length;  // no wrap: offset lies past this extent
  }
  return std::nullopt;
}

// One read of the file's bytes from `offset`, within the extent that holds it: 0 past
// the last extent or past the file's size, as at the end of a loose file.
std::int64_t readOnceAt(ReadContext& ctx, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  const std::optional<Placed> placed = place(ctx.file, offset);
  if (!placed) {
    return 0;
  }
  const std::uint64_t count = std::min<std::uint64_t>(buffer.size(), placed->contiguous);
  return ifoReadLB(ctx.out, ctx.file.fd, placed->position,
                   buffer.first(static_cast<std::size_t>(count)));
}

Filled fillFrom(ReadContext& ctx, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  std::uint64_t at = offset;
  return fillBuffer(buffer, [&](std::span<std::uint8_t> rest) {
    const std::int64_t got = readOnceAt(ctx, at, rest);
    if (got > 0) {
      at += static_cast<std::uint64_t>(got);
    }
    return got;
  });
}

// Fills `bytes` from `position`, the first byte of sector `sector`, as a damaged disc
// allows: a short read is continued where it stopped and an interrupted one retried; a
// read that fails leaves its 2048-byte sector zero and the reading resumes at the next
// sector, with one warning per run of such sectors. On a good file this is one read.
void readSectors(ReadContext& ctx, const char* name, std::uint32_t sector, std::uint64_t position,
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
      warnUnreadable(ctx, name, sector, run);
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
    warnUnreadable(ctx, name, sector, run);
  }
}

// Reads a range up to what the memory ceiling leaves; the tables past the cut keep what
// was loaded of them.
void readRange(ReadContext& ctx, SharedRange& range, LoadedBytes& storage) {
  range.tried = true;
  const std::uint64_t ceiling = ctx.settings.memoryCeiling;
  const std::uint64_t left = ceiling > ctx.tableMemory ? ceiling - ctx.tableMemory : 0;
  const std::uint64_t size = std::min(range.end - range.start, left);
  if (size > std::numeric_limits<std::size_t>::max()) {
    return;
  }
  if (size == 0) {
    range.cut = true;
    return;
  }
  try {
    range.bytes = storage.allocate(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return;
  }
  range.cut = size < range.end - range.start;
  ctx.tableMemory += size;
  readSectors(ctx, range.name, range.sector, range.start, range.bytes);
  ctx.held.push_back({range.start, size});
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
  table.position = sectorOffset(request.sector);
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
  ctx.held.push_back({table.position, static_cast<std::uint64_t>(got)});
  table.first = FirstRead::Read;
  table.endAddress = ByteView(table.sector).be32(request.endAddressAt);
  const std::uint64_t length = std::uint64_t{table.endAddress} + 1;
  table.size = SECTOR_SIZE;
  if (length > SECTOR_SIZE) {
    // Sized by what the file holds, not by what the end address claims: a 4 KiB file
    // claiming an end address of 0xFFFFFFFF must not cost 4 GiB.
    const std::uint64_t available = ifoBytesFrom(ctx.file, table.position).value_or(0);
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
      range.name = requests[i].name;
      range.start = table.position;
      range.end = end;
      ranges.push_back(range);
    }
    ranges.back().end = std::max(ranges.back().end, end);
    table.range = ranges.size() - 1;
  }
  return ranges;
}

}  // namespace

std::optional<std::uint64_t> ifoPositionOf(const FileLocation& file, std::uint64_t offset) {
  const std::optional<Placed> placed = place(file, offset);
  return placed ? std::optional<std::uint64_t>(placed->position) : std::nullopt;
}

std::optional<std::uint64_t> ifoBytesFrom(const FileLocation& file, std::uint64_t offset) {
  struct stat status {};
  std::optional<std::uint64_t> descriptorEnd;
  if (::fstat(file.fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0) {
    descriptorEnd = static_cast<std::uint64_t>(status.st_size);
  }
  if (!descriptorEnd && !file.size) {
    return std::nullopt;
  }
  // The file ends at the first extent that the descriptor cuts short, and at its size.
  std::uint64_t length = 0;
  for (const Extent& extent : file.extents) {
    std::uint64_t held = extent.length;
    if (descriptorEnd) {
      held =
          std::min(held, *descriptorEnd > extent.position ? *descriptorEnd - extent.position : 0);
    }
    length = held <= UINT64_MAX - length ? length + held : UINT64_MAX;
    if (held < extent.length) {
      break;
    }
  }
  if (file.size) {
    length = std::min(length, *file.size);
  }
  return length > offset ? length - offset : 0;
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

Filled ifoReadStream(int fd, std::span<std::uint8_t> buffer) {
  return fillBuffer(buffer, [&](std::span<std::uint8_t> rest) {
    return static_cast<std::int64_t>(::read(fd, rest.data(), rest.size()));
  });
}

std::int64_t ifoReadFully(ReadContext& ctx, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  const Filled filled = fillFrom(ctx, offset, buffer);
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
        ctx.out.error<"ifoReadLB: %s at sector 0x%x lies past the end of the file\n">(
            request.name, request.sector);
        continue;
      case FirstRead::Read:
        break;
    }
    if (table.runsPast) {
      ctx.out.warn<
          "%s at sector 0x%x: end address 0x%x runs past the end of the file; %d bytes "
          "loaded">(request.name, request.sector, table.endAddress, table.size);
    }
    if (table.range == NO_RANGE) {
      tables[i] = table.sector;
      continue;
    }
    SharedRange& range = ranges[table.range];
    if (!range.tried) {
      readRange(ctx, range, storage);
    }
    if (range.bytes.empty() && !range.cut) {
      errno = ENOMEM;
      ctx.out.systemError("realloc");
      continue;
    }
    const std::uint64_t into = table.position - range.start;
    const std::uint64_t loaded = range.bytes.size() > into ? range.bytes.size() - into : 0;
    if (loaded >= table.size) {
      tables[i] =
          range.bytes.subspan(static_cast<std::size_t>(into), static_cast<std::size_t>(table.size));
      continue;
    }
    // Cut at the memory ceiling; a table keeps at least its first sector.
    const bool keepsRange = loaded > SECTOR_SIZE;
    tables[i] = keepsRange ? range.bytes.subspan(static_cast<std::size_t>(into),
                                                 static_cast<std::size_t>(loaded))
                           : table.sector;
    ctx.out.warn<
        "%s at sector 0x%x: the tables of a file may hold %d MiB in all; %d of its %d "
        "bytes loaded">(request.name, request.sector, ctx.settings.memoryCeiling >> 20,
                        keepsRange ? loaded : std::uint64_t{SECTOR_SIZE}, table.size);
  }
}

std::uint64_t ifoBytesHeld(const ReadContext& ctx) {
  std::vector<Extent> ranges = ctx.held;
  std::sort(ranges.begin(), ranges.end(),
            [](const Extent& a, const Extent& b) { return a.position < b.position; });
  std::uint64_t total = 0;
  std::uint64_t coveredTo = 0;  // the end of the ranges counted so far
  for (const Extent& range : ranges) {
    const std::uint64_t start = std::max(range.position, coveredTo);
    const std::uint64_t end = range.position + range.length;
    if (end > start) {
      total += end - start;
      coveredTo = end;
    }
  }
  return total;
}

void ifoNoteBackup(ReadContext& ctx) {
  if (ctx.backupNoted) {
    return;
  }
  ctx.backupNoted = true;
  const ErrnoKept kept;
  if (!ctx.settings.backupNote.empty()) {
    ctx.out.error<"%s">(ctx.settings.backupNote.c_str());
  }
}

std::int64_t ifoPreadFully(ReadContext& ctx, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  std::uint64_t at = offset;
  const Filled filled = fillBuffer(buffer, [&](std::span<std::uint8_t> rest) -> std::int64_t {
    const std::optional<Placed> placed = place(ctx.file, at);
    if (!placed) {
      return 0;
    }
    const std::uint64_t count = std::min<std::uint64_t>(rest.size(), placed->contiguous);
    std::int64_t got = -1;
    if (placed->position <= std::uint64_t{std::numeric_limits<off_t>::max()}) {
      got = ::pread(ctx.file.fd, rest.data(), static_cast<std::size_t>(count),
                    static_cast<off_t>(placed->position));
    }
    if (got < 0 &&
        (errno == ESPIPE || placed->position > std::uint64_t{std::numeric_limits<off_t>::max()})) {
      // Where pread cannot go, the seek it stands for fails: read as ifoReadFully reads,
      // for the same diagnostics.
      got = readOnceAt(ctx, at, rest);
    }
    if (got > 0) {
      at += static_cast<std::uint64_t>(got);
    }
    return got;
  });
  if (filled.error != 0) {
    errno = filled.error;
    return -1;
  }
  return static_cast<std::int64_t>(filled.bytes);
}
