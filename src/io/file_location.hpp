// Where an information file's bytes lie: in which descriptor, and at which positions. A
// loose file is one extent from its first byte; a file inside a disc image or on a drive
// lies where the file system recorded it, in one extent or in several.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// `length` bytes of the file, from byte `position` of the descriptor.
struct Extent {
  std::uint64_t position = 0;
  std::uint64_t length = 0;
};

struct FileLocation {
  int fd = -1;                  // not owned
  std::vector<Extent> extents;  // the file's bytes in order; offset 0 is at extents[0]
  // The file's length when the source knows it (a file system's record of it); past it,
  // and past the extents, the file has ended. Nothing: it ends where the descriptor does.
  std::optional<std::uint64_t> size;

  // A loose file, or one read where it stands: everything from `position` on.
  static FileLocation from(int fd, std::uint64_t position) {
    return {fd, {{position, std::numeric_limits<std::uint64_t>::max() - position}}, std::nullopt};
  }
  // The descriptor position of the file's first byte, as the handle records it.
  std::uint64_t firstByte() const { return extents.empty() ? 0 : extents.front().position; }
};
