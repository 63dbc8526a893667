// The block read and the table loader: the only code that reads the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "output.hpp"

inline constexpr std::size_t SECTOR_SIZE = 2048;

// A loaded table: at least a sector, and the whole table when its end address says more.
using TableBuffer = std::vector<std::uint8_t>;

// What the loader needs to know of a table besides the file.
struct TableRequest {
  std::uint32_t sector;      // counted from the IFO's first byte; 0 when absent
  unsigned slotNumber;       // named in diagnostics
  std::size_t endAddressAt;  // where the table holds the offset of its last byte
};

// Reads buffer.size() bytes at the absolute byte position with one seek and one read.
// Returns the read's count, 0 at or past the end of the file, or -1 when the seek or
// the read fails.
std::int64_t ifoReadLB(Output& out, int fd, std::uint64_t position, std::span<std::uint8_t> buffer);

// Loads the table that `request` names from the IFO at `pos` into `slot`. Returns 0, or
// -1 when the table is absent or cannot be loaded; the slot then stays empty.
int ifoReadTable(Output& out, int fd, std::uint64_t pos, const TableRequest& request,
                 std::optional<TableBuffer>& slot);
