// The block read and the table loader: the only code that reads the file.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/file_location.hpp"
#include "io/large_block.hpp"
#include "io/output.hpp"

inline constexpr std::size_t SECTOR_SIZE = 2048;

// Real information files hold a few MiB of tables at most; the table buffers of one run
// never hold more of the file than this.
inline constexpr std::uint64_t TABLE_MEMORY_CEILING = std::uint64_t{256} << 20;

// Blocks of bytes read from the file, owned together. A block never moves, so a view
// into one stays valid as long as its owner.
class LoadedBytes {
 public:
  // A new block of `size` bytes, left for the caller to fill. Throws std::bad_alloc.
  std::span<std::uint8_t> allocate(std::size_t size);
  void clear() {
    blocks_.clear();
    largeBlocks_.clear();
  }

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::vector<LargeBlock> largeBlocks_;  // of a huge page or more
};

// A loaded table: at least a sector, and the whole table when its end address says more
// and the file holds it. Tables that overlap in the file share their bytes.
using TableBytes = std::optional<std::span<const std::uint8_t>>;

// What the caller tells the loader besides the file.
struct LoadSettings {
  // Said once, after the first read error: where a copy of the tables may be read
  // instead (a whole line, newline included). Empty: nothing is said.
  std::string backupNote;
  // The most of the file that the table buffers hold in all.
  std::uint64_t memoryCeiling = TABLE_MEMORY_CEILING;
  // The file lies inside a disc image or on a drive: unreadable sectors are named as the
  // disc's sectors too.
  bool discSectors = false;
  // The tables to load, a bit per slot (ifoSlotBit); the others are left unread,
  // as a table the header does not point to. The report loads every table; the views
  // load those they read.
  std::uint16_t tableSlots = 0xFFFF;
};

// One run's reading of the file, and what the run has said and held so far.
struct ReadContext {
  Output& out;
  const FileLocation& file;
  const LoadSettings& settings;
  bool backupNoted = false;
  std::uint64_t tableMemory = 0;  // bytes of long tables loaded so far
  std::vector<Extent> held{};     // the file's byte ranges that the buffers hold
};

// What the loader needs to know of a table besides the file.
struct TableRequest {
  std::uint32_t sector;      // counted from the file's first byte; 0 when absent
  const char* name;          // the table as diagnostics name it
  std::size_t endAddressAt;  // where the table holds the offset of its last byte
};

// The bytes the file holds from its byte `offset` on, as its extents, its size and the
// descriptor's end allow; nothing when the descriptor is no regular file and the file's
// size is not known.
std::optional<std::uint64_t> ifoBytesFrom(const FileLocation& file, std::uint64_t offset);

// The descriptor position of the file's byte `offset`; nothing past its extents or size.
std::optional<std::uint64_t> ifoPositionOf(const FileLocation& file, std::uint64_t offset);

// Reads buffer.size() bytes at the absolute descriptor position with one seek and one
// read. Returns the read's count, 0 at or past the end of the descriptor, or -1 when the
// seek or the read fails.
std::int64_t ifoReadLB(Output& out, int fd, std::uint64_t position, std::span<std::uint8_t> buffer);

// How far a fill got, and the error that stopped it (0 when the buffer is full or the
// source ended).
struct Filled {
  std::size_t bytes = 0;
  int error = 0;
};

// The one read loop: calls `readOnce(rest)` until the buffer is full, a call returns 0
// (the end) or fails with an error other than EINTR; a short read is continued, an
// interrupted one retried. What is not read is left as it was.
template <class ReadOnce>
Filled fillBuffer(std::span<std::uint8_t> buffer, ReadOnce readOnce);

// The same over a descriptor as it stands (a pipe, standard input).
Filled ifoReadStream(int fd, std::span<std::uint8_t> buffer);

// Reads the file's bytes from `offset` until the buffer is full or the file ends, across
// its extents. Returns the bytes read, or -1 when a read fails (errno says why).
std::int64_t ifoReadFully(ReadContext& ctx, std::uint64_t offset, std::span<std::uint8_t> buffer);

// The same with positioned reads (pread), one call where the bytes lie in one extent, for
// the many small reads of a menu VOB: half the calls of a seek and a read. A descriptor
// that cannot seek is read as ifoReadFully reads it, with the same diagnostics.
std::int64_t ifoPreadFully(ReadContext& ctx, std::uint64_t offset, std::span<std::uint8_t> buffer);

// Loads the tables that `requests` name into `storage`, each byte range of the file read
// once however many tables it holds, and sets tables[i] to the bytes of requests[i]; it
// stays empty when the table is absent or cannot be loaded. Diagnostics follow the
// requests' order, but for a failed seek's own line, printed as the seek fails (a seek
// fails only far past any real file). An unreadable sector after a table's first one
// reads as zero, with one warning per run of them. Long tables are loaded up to the
// memory ceiling and cut there, with one warning each.
void ifoReadTables(ReadContext& ctx, std::span<const TableRequest> requests,
                   std::span<TableBytes> tables, LoadedBytes& storage);

// The bytes of the file that the ranges in ctx.held cover, each counted once.
std::uint64_t ifoBytesHeld(const ReadContext& ctx);

// Called after a read error: once per run, says the caller's backup note, if any.
// Leaves errno as it was.
void ifoNoteBackup(ReadContext& ctx);

template <class ReadOnce>
Filled fillBuffer(std::span<std::uint8_t> buffer, ReadOnce readOnce) {
  Filled filled;
  while (filled.bytes < buffer.size()) {
    const std::int64_t got = readOnce(buffer.subspan(filled.bytes));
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
