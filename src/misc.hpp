// The block read and the table loader: the only code that reads the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "output.hpp"

inline constexpr std::size_t SECTOR_SIZE = 2048;

// Blocks of bytes read from the file, owned together. A block never moves, so a view
// into one stays valid as long as its owner.
class LoadedBytes {
 public:
  // A new block of `size` bytes, left for the caller to fill. Throws std::bad_alloc.
  std::span<std::uint8_t> allocate(std::size_t size);
  void clear() { blocks_.clear(); }

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
};

// A loaded table: at least a sector, and the whole table when its end address says more
// and the file holds it. Tables that overlap in the file share their bytes.
using TableBytes = std::optional<std::span<const std::uint8_t>>;

// One run's reading of the file, and what the run has said about read errors so far.
struct ReadContext {
  Output& out;
  int fd;
  std::uint64_t pos;      // the IFO's first byte within the file
  std::string_view path;  // names the file's backup copy; empty when not known
  bool backupNoted = false;
};

// What the loader needs to know of a table besides the file.
struct TableRequest {
  std::uint32_t sector;      // counted from the IFO's first byte; 0 when absent
  unsigned slotNumber;       // named in diagnostics
  std::size_t endAddressAt;  // where the table holds the offset of its last byte
};

// The bytes a regular file holds from `position` on; nothing for a device, a pipe or
// anything else whose size means nothing.
std::optional<std::uint64_t> ifoBytesFrom(int fd, std::uint64_t position);

// Reads buffer.size() bytes at the absolute byte position with one seek and one read.
// Returns the read's count, 0 at or past the end of the file, or -1 when the seek or
// the read fails.
std::int64_t ifoReadLB(Output& out, int fd, std::uint64_t position, std::span<std::uint8_t> buffer);

// Reads until the buffer is full or the file ends: a short read is continued, an
// interrupted one retried. Returns the bytes read, or -1 when a read fails (errno says
// why). What is not read is left as it was.
std::int64_t ifoReadFully(ReadContext& ctx, std::uint64_t position, std::span<std::uint8_t> buffer);

// Loads the tables that `requests` name into `storage`, each byte range of the file read
// once however many tables it holds, and sets tables[i] to the bytes of requests[i]; it
// stays empty when the table is absent or cannot be loaded. Diagnostics follow the
// requests' order, but for a failed seek's own line, printed as the seek fails (a seek
// fails only far past any real file). An unreadable sector after a table's first one reads as zero,
// with one warning per run of them.
void ifoReadTables(ReadContext& ctx, std::span<const TableRequest> requests,
                   std::span<TableBytes> tables, LoadedBytes& storage);

// Called after a read error: once per run, names the file's backup copy when there is
// one beside it. Leaves errno as it was.
void ifoNoteBackup(ReadContext& ctx);
