#include "source/disc_image.hpp"

extern "C" {
#include <udfread/blockinput.h>
#include <udfread/udfread.h>
}

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <unordered_map>

#include "io/byte_view.hpp"
#include "io/misc.hpp"

namespace {

constexpr std::uint64_t IMAGE_BLOCK = UDF_BLOCK_SIZE;
// Descriptor tags.
constexpr std::uint16_t FILE_ENTRY = 261;
constexpr std::uint16_t EXTENDED_FILE_ENTRY = 266;
constexpr std::uint16_t FILE_IDENTIFIER = 257;

// Whether a 16-byte descriptor tag lies wholly at `at` with its checksum holding: byte 4
// is the sum, modulo 256, of the tag's other fifteen bytes.
bool tagHolds(ByteView view, std::size_t at) {
  if (!view.fits(at, 16)) {
    return false;
  }
  unsigned sum = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    sum += i == 4 ? 0U : view.u8(at + i);
  }
  return (sum & 0xFFU) == view.u8(at + 4);
}
constexpr std::uint16_t ALLOCATION_EXTENT = 258;

// The one call into the project's read path: the image read as one file from its first
// byte, with the loader's handling of short and interrupted reads.
std::int64_t readImageBytes(Output& out, int fd, std::uint64_t position,
                            std::span<std::uint8_t> bytes) {
  const FileLocation image = FileLocation::from(fd, 0);
  const LoadSettings settings{};
  ReadContext ctx{.out = out, .file = image, .settings = settings};
  return ifoReadFully(ctx, position, bytes);
}

// The library writes its own "udfread ERROR: ..." lines to the C library's stderr stream
// on every malformed descriptor it meets, which would put a dozen lines of its words
// before the tool's one line about a damaged image. While the library works, that stream
// points at /dev/null; the tool's own diagnostics never go through it. The stream is
// opened once for the image, not once for each file located (two calls to the kernel
// each, on a disc of hundreds of files).
struct StreamCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using QuietStream = std::unique_ptr<std::FILE, StreamCloser>;

class QuietLibrary {
 public:
  explicit QuietLibrary(std::FILE* quiet) : quiet_(quiet), saved_(stderr) {
    if (quiet_ != nullptr) {
      stderr = quiet_;
    }
  }
  QuietLibrary(const QuietLibrary&) = delete;
  QuietLibrary& operator=(const QuietLibrary&) = delete;
  ~QuietLibrary() {
    if (quiet_ != nullptr) {
      stderr = saved_;
    }
  }

 private:
  std::FILE* quiet_;
  std::FILE* saved_;
};

struct LibraryDeleter {
  void operator()(udfread* udf) const { udfread_close(udf); }
  void operator()(UDFDIR* dir) const { udfread_closedir(dir); }
  void operator()(UDFFILE* file) const { udfread_file_close(file); }
};
using Library = std::unique_ptr<udfread, LibraryDeleter>;
using Directory = std::unique_ptr<UDFDIR, LibraryDeleter>;
using File = std::unique_ptr<UDFFILE, LibraryDeleter>;

// The file system's reads are bounded by the image whatever its descriptors say: while
// the image is opened, and while each file is located, the library may read at most
// IMAGE_SECTOR_CEILING sectors, none more than REREAD_CEILING times. A DVD's file system
// is a few dozen sectors (14 to open a genisoimage image, one per file located), so the
// ceiling is far above any real disc's needs, and 2 MiB of reads far below harm. Past it
// the library is told the read failed, and the image is refused: a descriptor chain that
// points back at itself, a file entry or directory claiming a gigabyte, a directory of
// millions of entries all end there. Memory too: a descriptor that would have the
// library allocate past the ceiling is never handed to it (claimsPastCeiling), what it
// does allocate it fills through this input, and a read of more blocks than the ceiling
// leaves is refused before anything is read.
constexpr std::uint32_t REREAD_CEILING = 8;

// What one phase (the opening, or one file located) has read.
struct Phase {
  std::uint32_t sectors = 0;
  std::unordered_map<std::uint64_t, std::uint32_t> reads;  // by sector: at most the ceiling
  bool overrun = false;
  std::uint32_t identifiers = 0;  // directory entries read, each sector counted once
  bool crowded = false;           // past MOST_DIRECTORY_ENTRIES: overrun is set too
  // While a file is located, the sectors the library read, in the order first read: its
  // file entry and allocation extents are parsed from them (see locate()).
  bool capture = false;
  std::map<std::uint64_t, std::vector<std::uint8_t>> captured;
  std::vector<std::uint64_t> order;
};

// The block input the library reads through. Its first member is the library's record,
// so that the callbacks find the rest from the pointer the library hands them.
struct BlockInput {
  udfread_block_input input{};
  Output* out = nullptr;
  int fd = -1;
  std::uint64_t size = 0;
  // The first block that could not be read, and why.
  std::optional<std::uint64_t> unreadableBlock;
  int unreadableError = 0;
  Phase* phase = nullptr;  // the reader's, never null while the library reads
};
static_assert(std::is_standard_layout_v<BlockInput>);

BlockInput& inputOf(udfread_block_input* input) {
  return *reinterpret_cast<BlockInput*>(input);
}

std::uint64_t blocksIn(std::uint64_t bytes) {
  return bytes / IMAGE_BLOCK + (bytes % IMAGE_BLOCK != 0 ? 1 : 0);
}

// Block by block, so that an unreadable one is known by its number. A block past the
// end of the image is a failed read; the image's last block, when the image ends inside
// it, reads as zero past its end, as a loose file does: only its bytes inside the image
// are read, whatever the descriptor holds after them.
bool readSectors(BlockInput& input, std::uint64_t lba, std::span<std::uint8_t> bytes) {
  for (std::uint64_t i = 0; i < bytes.size() / IMAGE_BLOCK; ++i) {
    const std::uint64_t block = lba + i;
    const std::span<std::uint8_t> target = bytes.subspan(i * IMAGE_BLOCK, IMAGE_BLOCK);
    if (block >= blocksIn(input.size)) {
      return false;
    }
    const std::uint64_t inside = std::min(IMAGE_BLOCK, input.size - block * IMAGE_BLOCK);
    const std::int64_t got =
        readImageBytes(*input.out, input.fd, block * IMAGE_BLOCK, target.first(inside));
    if (got < 0) {
      if (!input.unreadableBlock) {
        input.unreadableBlock = block;
        input.unreadableError = errno;
      }
      return false;
    }
    std::fill(target.begin() + got, target.end(), std::uint8_t{0});
  }
  return true;
}

// Whether `bytes`, a read the library asked for, hold a descriptor that would have the
// library allocate more than the ceiling's worth of memory before it reads anything:
// it sizes a file entry's buffer by the length a directory entry gives it, a
// directory's by the directory's length, the file set's by the logical volume's extent
// for it, the root's by the file set's. Such a descriptor leads past the ceiling
// whatever follows, so its read fails and the library never sees the length. Regular
// files are not read by the library, and a video file may well be a gigabyte.
bool claimsPastCeiling(std::span<const std::uint8_t> bytes) {
  constexpr std::uint64_t MOST_BYTES = std::uint64_t{IMAGE_SECTOR_CEILING} * IMAGE_BLOCK;
  const ByteView view(bytes);
  const auto field = [&](std::size_t at, std::size_t width) { return view.le(at, width); };
  // A descriptor's tag identifier, when its 16-byte tag is there and its checksum holds.
  const auto tagAt = [&](std::size_t at) -> std::uint64_t {
    return tagHolds(view, at) ? field(at, 2) : 0;
  };
  constexpr std::uint64_t LOGICAL_VOLUME = 6;
  constexpr std::uint64_t FILE_SET = 256;
  constexpr std::uint64_t DIRECTORY = 4;  // the file type in an entry's ICB tag
  for (std::size_t sector = 0; sector < bytes.size(); sector += IMAGE_BLOCK) {
    const std::uint64_t tag = tagAt(sector);
    const bool directory = field(sector + 27, 1) == DIRECTORY;
    if ((tag == LOGICAL_VOLUME && (field(sector + 248, 4) & 0x3FFFFFFFU) > MOST_BYTES) ||
        (tag == FILE_SET && (field(sector + 400, 4) & 0x3FFFFFFFU) > MOST_BYTES) ||
        ((tag == FILE_ENTRY || tag == EXTENDED_FILE_ENTRY) && directory &&
         field(sector + 56, 8) > MOST_BYTES)) {
      return true;
    }
  }
  // Directory entries lie anywhere in a directory's blocks, four bytes apart.
  for (std::size_t at = 0; at + 24 <= bytes.size(); at += 4) {
    if (field(at, 2) == FILE_IDENTIFIER && tagAt(at) == FILE_IDENTIFIER &&
        (field(at + 20, 4) & 0x3FFFFFFFU) > MOST_BYTES) {
      return true;
    }
  }
  return false;
}

// The directory entries (file identifier descriptors, with a good tag checksum) that
// begin in the sectors of `bytes` that `firstRead` says are read for the first time.
std::uint32_t directoryEntriesIn(std::span<const std::uint8_t> bytes,
                                 const std::function<bool(std::size_t sector)>& firstRead) {
  const ByteView view(bytes);
  std::uint32_t count = 0;
  for (std::size_t at = 0; at + 16 <= bytes.size(); at += 4) {
    if (view.le(at, 2) != FILE_IDENTIFIER || !firstRead(at / IMAGE_BLOCK)) {
      continue;
    }
    count += tagHolds(view, at) ? 1U : 0U;
  }
  return count;
}

// An allocation extent the library reads costs ALLOCATION_EXTENT_COST sectors of the
// ceiling: the library grows its array of a file's descriptors extent by extent, so a
// chain of them costs memory and time that grow with the square of its length (a chain
// of 1000 extents of empty descriptors takes 11 MiB and, under the sanitizers, 330 MiB),
// where one sector of a directory costs one sector. A DVD's files need none; some 60
// fit under the ceiling. False when the charge passes it.
constexpr std::uint32_t ALLOCATION_EXTENT_COST = 16;

bool chargeAllocationExtents(Phase& phase, std::span<const std::uint8_t> bytes) {
  for (std::size_t sector = 0; sector + 16 <= bytes.size(); sector += IMAGE_BLOCK) {
    if (ByteView(bytes).le(sector, 2) != ALLOCATION_EXTENT) {
      continue;
    }
    if (ALLOCATION_EXTENT_COST - 1 > IMAGE_SECTOR_CEILING - phase.sectors) {
      return false;
    }
    phase.sectors += ALLOCATION_EXTENT_COST - 1;
  }
  return true;
}

// The library's reads, counted against the phase's ceilings.
int readBlocks(udfread_block_input* raw, std::uint32_t lba, void* buffer, std::uint32_t count,
               int /*flags*/) {
  BlockInput& input = inputOf(raw);
  Phase& phase = *input.phase;
  if (phase.overrun || count > IMAGE_SECTOR_CEILING - phase.sectors) {
    phase.overrun = true;
    return -1;
  }
  for (std::uint64_t block = lba; block < std::uint64_t{lba} + count; ++block) {
    if (++phase.reads[block] > REREAD_CEILING) {
      phase.overrun = true;
      return -1;
    }
  }
  phase.sectors += count;
  const std::span<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer),
                                      std::size_t{count} * IMAGE_BLOCK);
  if (!readSectors(input, lba, bytes)) {
    return -1;
  }
  if (claimsPastCeiling(bytes) || !chargeAllocationExtents(phase, bytes)) {
    phase.overrun = true;
    return -1;
  }
  phase.identifiers +=
      directoryEntriesIn(bytes, [&](std::size_t sector) { return phase.reads[lba + sector] == 1; });
  if (phase.identifiers > MOST_DIRECTORY_ENTRIES) {
    phase.crowded = true;
    phase.overrun = true;
    return -1;
  }
  if (phase.capture) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto sector = bytes.subspan(i * IMAGE_BLOCK, IMAGE_BLOCK);
      if (phase.captured.try_emplace(std::uint64_t{lba} + i, sector.begin(), sector.end()).second) {
        phase.order.push_back(std::uint64_t{lba} + i);
      }
    }
  }
  return static_cast<int>(count);
}

std::uint32_t sizeInBlocks(udfread_block_input* raw) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(blocksIn(inputOf(raw).size), UINT32_MAX));
}

enum class Volume : std::uint8_t { NONE, OTHER, UDF };

// What the first sectors of a file say it holds, read before the library sees it.
struct VolumeMarks {
  Volume volume = Volume::NONE;
  bool anchor = false;  // a valid anchor volume descriptor pointer was among them
};

// Whether sector `lba` holds a valid anchor volume descriptor pointer: tag identifier 2,
// descriptor version 2 or 3, a tag checksum that holds, and the tag's own location
// naming `lba`. A table of an information file may well hold 16 bytes whose checksum
// holds; that they also name their own sector and version is what tells an anchor.
bool anchorAt(BlockInput& input, std::uint64_t lba) {
  std::array<std::uint8_t, IMAGE_BLOCK> sector{};
  if (!readSectors(input, lba, sector)) {
    return false;
  }
  const ByteView tag(sector);
  constexpr std::uint64_t ANCHOR = 2;
  const std::uint64_t version = tag.le(2, 2);
  return tag.le(0, 2) == ANCHOR && (version == 2 || version == 3) && tagHolds(tag, 0) &&
         tag.le(12, 4) == lba;
}

// What the first sectors say a file holds. UDF: "NSR02" or "NSR03" in the volume
// recognition sequence (sectors 16 on), or an anchor volume descriptor pointer at sector
// 256, at the last sector or 256 before it. OTHER: the sequence holds another volume's
// descriptor ("CD001", "BEA01" and the like). A file with neither is no image, and the
// library is never opened over it: whatever its bytes look like to the library, they
// decide nothing. This reads at most the sequence and the three anchors' sectors.
VolumeMarks volumeIn(BlockInput& input) {
  std::array<std::uint8_t, IMAGE_BLOCK> sector{};
  constexpr std::array<std::string_view, 6> OTHER_IDENTIFIERS{"CD001", "BEA01", "TEA01",
                                                              "CDW02", "BOOT2", "NSR01"};
  VolumeMarks marks;
  for (std::uint32_t lba = 16; lba < 32; ++lba) {
    if (!readSectors(input, lba, sector)) {
      break;
    }
    const std::string_view identifier(reinterpret_cast<const char*>(sector.data()) + 1, 5);
    if (identifier == "NSR02" || identifier == "NSR03") {
      marks.volume = Volume::UDF;
      break;
    }
    if (std::find(OTHER_IDENTIFIERS.begin(), OTHER_IDENTIFIERS.end(), identifier) !=
        OTHER_IDENTIFIERS.end()) {
      marks.volume = Volume::OTHER;
    } else {
      break;  // the sequence ends at the first sector that is not one of its descriptors
    }
  }
  constexpr std::uint64_t FIRST_ANCHOR = 256;
  const std::uint64_t blocks = blocksIn(input.size);
  std::array<std::uint64_t, 3> anchors{FIRST_ANCHOR, blocks - 1, blocks - 1 - FIRST_ANCHOR};
  for (std::size_t i = 0; i < anchors.size() && !marks.anchor; ++i) {
    // The later places only on an image long enough to hold them apart from the first.
    const bool there = i == 0 || (blocks > FIRST_ANCHOR + 1 + (i == 2 ? FIRST_ANCHOR : 0));
    marks.anchor = there && anchorAt(input, anchors[i]);
  }
  if (marks.anchor) {
    marks.volume = Volume::UDF;
  }
  return marks;
}

// Whether the first sector reads as zeros, as the system area a disc begins with does;
// an information file begins with its identifier instead.
bool beginsBlank(BlockInput& input) {
  std::array<std::uint8_t, IMAGE_BLOCK> sector{};
  return readSectors(input, 0, sector) &&
         std::all_of(sector.begin(), sector.end(), [](std::uint8_t byte) { return byte == 0; });
}

// The directory entry of `dir` whose name matches `wanted` without regard to case; of
// several, the spelling that file_names.hpp prefers.
std::optional<std::string> findDirectory(UDFDIR* dir, std::string_view wanted) {
  std::optional<std::string> found;
  udfread_dirent entry{};
  while (udfread_readdir(dir, &entry) != nullptr) {
    if (entry.d_type == UDF_DT_DIR && entry.d_name != nullptr &&
        equalsIgnoringCase(entry.d_name, wanted)) {
      keepPreferredSpelling(found, entry.d_name, wanted);
    }
  }
  return found;
}

}  // namespace

struct DiscImage::Reader {
  QuietStream quiet{std::fopen("/dev/null", "w")};  // first: it outlives the library below
  Phase phase;
  BlockInput input;  // declared first: the library below reads through it until it closes
  Library udf;
  Directory videoTs;
  bool overrun = false;  // a file located led the library past the ceiling
};

DiscImage::DiscImage(DiscImage&&) noexcept = default;
DiscImage& DiscImage::operator=(DiscImage&&) noexcept = default;
DiscImage::~DiscImage() = default;

// Past 80 lines: the steps of opening a volume, each with its own failure, in the order
// the library needs them; apart they would pass the half-open library between them.
std::variant<DiscImage, ImageError> DiscImage::open(Output& out, int fd, std::uint64_t size) {
  auto reader = std::make_unique<Reader>();
  const QuietLibrary quiet(reader->quiet.get());
  BlockInput& input = reader->input;
  input.input.read = readBlocks;
  input.input.size = sizeInBlocks;
  input.out = &out;
  input.fd = fd;
  input.size = size;
  input.phase = &reader->phase;
  // Past the ceiling, whatever the library made of the failed read, the image is refused.
  const auto failure = [&input](ImageError error) {
    if (input.phase->crowded) {
      return ImageError{.failure = ImageFailure::CROWDED, .volumeFound = true};
    }
    return input.phase->overrun ? ImageError{.failure = ImageFailure::OVERRUN, .volumeFound = true}
                                : error;
  };
  // What the first sectors say comes first: without a UDF volume's marks the library is
  // never opened, so that nothing it makes of the bytes can decide what the file is. A
  // sector that could not be read makes the volume unreadable; without a volume's marks
  // it may as well be no volume.
  const VolumeMarks marks = volumeIn(input);
  const auto unreadable = [&input, &marks] {
    // Marks that cannot be read after a blank system area: a damaged disc's.
    return ImageError{.failure = ImageFailure::UNREADABLE,
                      .volumeFound = marks.volume != Volume::NONE || beginsBlank(input),
                      .sector = *input.unreadableBlock,
                      .error = input.unreadableError};
  };
  if (marks.volume != Volume::UDF) {
    if (input.unreadableBlock) {
      return unreadable();
    }
    return ImageError{.failure = ImageFailure::NO_UDF,
                      .volumeFound = marks.volume == Volume::OTHER};
  }
  reader->udf.reset(udfread_init());
  if (!reader->udf || udfread_open_input(reader->udf.get(), &input.input) < 0) {
    // The ceiling, or a refused claim, speaks of a volume only when an anchor was found:
    // a recognition sequence alone leads nowhere, so a file with no anchor holds no UDF
    // file system, whatever the library met looking for one.
    if (input.phase->overrun) {
      return marks.anchor ? failure({})
                          : ImageError{.failure = ImageFailure::NO_UDF, .volumeFound = true};
    }
    if (input.unreadableBlock) {
      return unreadable();
    }
    return ImageError{.failure = ImageFailure::DAMAGED, .volumeFound = true};
  }
  DiscImage image;
  image.fd_ = fd;
  image.size_ = size;
  const char* volume = udfread_get_volume_id(reader->udf.get());
  image.volume_ = volume != nullptr ? volume : "";

  // A directory that cannot be opened is unreadable when one of its sectors could not be
  // read, and damaged otherwise.
  const auto directoryFailure = [&input, &failure] {
    if (input.unreadableBlock && !input.phase->overrun) {
      return ImageError{.failure = ImageFailure::UNREADABLE,
                        .volumeFound = true,
                        .sector = *input.unreadableBlock,
                        .error = input.unreadableError};
    }
    return failure({.failure = ImageFailure::DAMAGED, .volumeFound = true});
  };
  const Directory root(udfread_opendir(reader->udf.get(), "/"));
  if (!root) {
    return directoryFailure();
  }
  const std::optional<std::string> folder = findDirectory(root.get(), VIDEO_TS_FOLDER);
  if (!folder) {
    return failure({.failure = ImageFailure::NO_VIDEO_TS});
  }
  reader->videoTs.reset(udfread_opendir_at(root.get(), folder->c_str()));
  if (!reader->videoTs) {
    return directoryFailure();
  }
  image.folder_ = printableName(*folder);
  udfread_dirent entry{};
  while (udfread_readdir(reader->videoTs.get(), &entry) != nullptr) {
    if (entry.d_type == UDF_DT_REG && entry.d_name != nullptr &&
        informationFileName(entry.d_name)) {
      image.entries_.push_back({entry.d_name});
    } else if (entry.d_type == UDF_DT_REG && entry.d_name != nullptr && vobFileName(entry.d_name)) {
      image.vobNames_.emplace_back(entry.d_name);
    } else if (entry.d_name != nullptr && informationFileName(entry.d_name)) {
      image.notFiles_.push_back({entry.d_name, entry.d_type == UDF_DT_DIR
                                                   ? "is a directory, not a file"
                                                   : "is not a plain file"});
    }
  }
  if (input.phase->overrun) {
    return failure({});
  }
  if (image.entries_.empty() && image.notFiles_.empty()) {
    return ImageError{.failure = ImageFailure::NO_INFORMATION};
  }
  image.reader_ = std::move(reader);
  return image;
}

namespace {

// Little-endian fields of the captured descriptors; 0 for a field that does not fit.
std::uint64_t fieldAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  return ByteView(bytes).le(at, width);
}

// One allocation descriptor: its extent's length in bytes and type (0 recorded, 1
// allocated only, 2 neither, 3 the next extent of descriptors) and its first block in
// its partition.
struct Allocation {
  std::uint32_t length = 0;
  std::uint8_t type = 0;
  std::uint32_t block = 0;
  std::uint16_t partition = 0;
};

// What a file entry the library read says of its file: its size and its allocation
// descriptors in order, the chain of allocation extents followed through the sectors
// the library read (each at most once). Cost: linear in the descriptors, which the
// sectors read bound.
struct FileRecord {
  std::uint64_t size = 0;
  std::vector<Allocation> allocations;
  // The partition's first sector on the disc, from where the entry says it lies in it.
  std::optional<std::uint64_t> partitionStart;
  // A file whose data the entry holds itself: where they lie in the image, and how many
  // of them the entry holds.
  std::optional<Extent> embedded;
};

constexpr std::uint16_t INDIRECT_ENTRY = 259;
constexpr std::uint64_t STRATEGY_AT = 16 + 4;  // in a descriptor's ICB tag

// Why the library could not open a file, from the sectors it read for it: an entry of a
// kind it does not follow. Empty for any other reason.
std::string unfollowedEntry(const Phase& phase) {
  for (const std::uint64_t lba : phase.order) {
    const std::vector<std::uint8_t>& sector = phase.captured.at(lba);
    const std::uint64_t tag = fieldAt(sector, 0, 2);
    if (tag == INDIRECT_ENTRY) {
      return "is on the disc, but its file entry is an indirect entry, which is not followed";
    }
    if ((tag == FILE_ENTRY || tag == EXTENDED_FILE_ENTRY) && fieldAt(sector, STRATEGY_AT, 2) != 4) {
      return format<
          "is on the disc, but its file entry is recorded with strategy %d, which is "
          "not read">(fieldAt(sector, STRATEGY_AT, 2));
    }
  }
  return {};
}

std::optional<FileRecord> fileRecordIn(const Phase& phase) {
  // The first file entry the library read is the file's (an indirect entry may come
  // before it); it runs on through the sectors that follow it.
  const auto first = std::find_if(phase.order.begin(), phase.order.end(), [&](std::uint64_t lba) {
    const std::uint64_t tag = fieldAt(phase.captured.at(lba), 0, 2);
    return tag == FILE_ENTRY || tag == EXTENDED_FILE_ENTRY;
  });
  if (first == phase.order.end()) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> entry;
  for (auto at = phase.captured.find(*first);
       at != phase.captured.end() && at->first == *first + entry.size() / IMAGE_BLOCK; ++at) {
    entry.insert(entry.end(), at->second.begin(), at->second.end());
  }
  const bool extended = fieldAt(entry, 0, 2) == EXTENDED_FILE_ENTRY;
  const std::uint64_t attributes = fieldAt(entry, extended ? 208 : 168, 4);
  const std::uint64_t descriptorBytes = fieldAt(entry, extended ? 212 : 172, 4);
  const std::uint64_t descriptorsAt = (extended ? 216 : 176) + attributes;
  // The partition's first sector on the disc, from where the entry says it lies in it.
  const std::uint64_t tagLocation = fieldAt(entry, 12, 4);
  FileRecord record{
      .size = fieldAt(entry, 56, 8), .allocations = {}, .partitionStart = {}, .embedded = {}};
  const std::uint64_t form = fieldAt(entry, 34, 2) & 7U;  // short or long descriptors
  constexpr std::uint64_t HELD_IN_ENTRY = 3;
  if (form == HELD_IN_ENTRY && descriptorsAt < entry.size()) {
    // The data lie in the entry, after its extended attributes, in the sectors read.
    record.embedded =
        Extent{*first * IMAGE_BLOCK + descriptorsAt,
               std::min({descriptorBytes, record.size, entry.size() - descriptorsAt})};
    return record;
  }
  if (form > 1 || tagLocation > *first) {
    return record;  // extended descriptors: no extents
  }
  const std::uint64_t partitionStart = *first - tagLocation;
  record.partitionStart = partitionStart;
  const std::size_t width = form == 0 ? 8 : 16;
  std::set<std::uint64_t> followed;
  std::span<const std::uint8_t> descriptors;
  if (descriptorsAt <= entry.size()) {
    descriptors = std::span<const std::uint8_t>(entry).subspan(
        descriptorsAt, std::min(descriptorBytes, entry.size() - descriptorsAt));
  }
  while (!descriptors.empty()) {
    std::optional<std::uint64_t> next;
    for (std::size_t at = 0; at + width <= descriptors.size(); at += width) {
      const auto raw = static_cast<std::uint32_t>(fieldAt(descriptors, at, 4));
      const Allocation allocation{
          .length = raw & 0x3FFFFFFFU,
          .type = static_cast<std::uint8_t>(raw >> 30),
          .block = static_cast<std::uint32_t>(fieldAt(descriptors, at + 4, 4)),
          .partition = static_cast<std::uint16_t>(form == 1 ? fieldAt(descriptors, at + 8, 2) : 0)};
      if (allocation.type == 3) {
        next = partitionStart + allocation.block;
        break;
      }
      record.allocations.push_back(allocation);
    }
    descriptors = {};
    const auto extent = next ? phase.captured.find(*next) : phase.captured.end();
    if (extent == phase.captured.end() || !followed.insert(*next).second ||
        fieldAt(extent->second, 0, 2) != ALLOCATION_EXTENT) {
      break;
    }
    const std::span<const std::uint8_t> sector = extent->second;
    descriptors =
        sector.subspan(24, std::min<std::uint64_t>(fieldAt(sector, 20, 4), sector.size() - 24));
  }
  return record;
}

}  // namespace

namespace {

// A file whose data its entry holds: where they lie, as far as the image holds them.
FileLocation heldInEntry(int fd, const Extent& data, std::uint64_t imageSize) {
  FileLocation location{fd, {}, 0};
  const std::uint64_t length =
      data.position < imageSize ? std::min(data.length, imageSize - data.position) : 0;
  appendExtent(location.extents, data.position, length);
  location.size = length;
  return location;
}

}  // namespace

// Where the file lies, from its file entry's allocation descriptors, in one pass over
// them. A hostile entry is bounded so: a descriptor of an extent allocated but not
// recorded (or of another partition) ends the file there, as does a block past the
// image; no extent runs past the image's end; and the size is the entry's when the
// extents hold it, else what they hold (a claim of 2^63 bytes and more included, which
// the library's own size call gives as negative). Empty descriptors are passed over, as
// the library does. The library maps the first block, so that the file's extents lie
// where it would read them; its own lookup walks the descriptors from the first on
// every call, so it is asked once, not once per block: the cost is linear in the
// descriptors, which the sectors the library may read bound. Past 80 lines: one walk
// of the extents, whose cases share its running totals.
std::optional<FileLocation> DiscImage::locate(std::string_view name,
                                              std::optional<std::uint64_t>* cut,
                                              std::string* why) const {
  if (!reader_ || !reader_->videoTs || reader_->overrun) {
    return std::nullopt;
  }
  const QuietLibrary quiet(reader_->quiet.get());
  Phase& phase = reader_->phase;
  phase = Phase{};
  phase.capture = true;
  const File file(udfread_file_openat(reader_->videoTs.get(), std::string(name).c_str()));
  if (phase.overrun) {
    reader_->overrun = true;
  }
  const std::optional<FileRecord> record =
      file && !phase.overrun ? fileRecordIn(phase) : std::nullopt;
  if (!file && !phase.overrun && why != nullptr) {
    *why = unfollowedEntry(phase);
  }
  phase = Phase{};
  if (!record) {
    return std::nullopt;
  }
  FileLocation location{fd_, {}, 0};
  if (record->embedded) {
    return heldInEntry(fd_, *record->embedded, size_);
  }
  const std::uint64_t imageBlocks = blocksIn(size_);
  // The image ends before the file does: the file claims more blocks than the image
  // holds and its extents reach its end, an extent lies past the end, or the end falls
  // inside one. Extents that end for another reason (unrecorded, or no more of them)
  // end the file early instead.
  bool pastTheEnd = false;
  bool endedEarly = false;
  std::uint64_t held = 0;
  std::optional<std::uint64_t> offset;  // the first extent's sector on the disc less its block
  std::uint16_t partition = 0;
  for (const Allocation& allocation : record->allocations) {
    if (allocation.length == 0 && allocation.type == 0) {
      continue;  // no extent: the library reads past it too
    }
    if (!offset) {
      const std::uint32_t first = allocation.type == 0 ? udfread_file_lba(file.get(), 0) : 0;
      if (first != 0) {
        offset = std::uint64_t{first} - allocation.block;
      } else if (allocation.type == 0 && allocation.partition == 0 && record->partitionStart) {
        // The library maps no extent at partition block 0; the entry's partition does.
        offset = *record->partitionStart;
      } else {
        endedEarly = true;
        break;
      }
      partition = allocation.partition;
    }
    if (allocation.type != 0 || allocation.partition != partition) {
      endedEarly = true;
      break;
    }
    if (record->size <= held) {
      break;
    }
    const std::uint64_t address = *offset + allocation.block;
    if (address >= imageBlocks) {
      pastTheEnd = true;
      break;
    }
    const std::uint64_t position = address * IMAGE_BLOCK;
    const std::uint64_t wanted =
        std::min(blocksIn(allocation.length) * IMAGE_BLOCK, record->size - held);
    // An image that ends inside the extent ends the file with it.
    const std::uint64_t length = std::min(wanted, size_ - position);
    appendExtent(location.extents, position, length);
    held += length;
    if (length < wanted) {
      pastTheEnd = true;
      break;
    }
  }
  // Extents that run on as far as the image holds, of a file that claims more.
  pastTheEnd = pastTheEnd || (!endedEarly && blocksIn(record->size) > imageBlocks &&
                              blocksIn(held) >= imageBlocks);
  location.size = held;
  if (cut != nullptr && pastTheEnd) {
    *cut = record->size;
  }
  return location;
}

bool DiscImage::overrun() const {
  return reader_ && reader_->overrun;
}

namespace {

// A descriptor tag at the front of `sector` with identifier `identifier` and a good
// checksum.
bool tagged(std::span<const std::uint8_t> sector, std::uint16_t identifier) {
  unsigned checksum = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    checksum += i == 4 ? 0U : sector[i];
  }
  return fieldAt(sector, 0, 2) == identifier && (checksum & 0xFFU) == sector[4];
}

}  // namespace

std::optional<VolumeCut> volumeCut(int fd, std::uint64_t size) {
  constexpr std::uint16_t ANCHOR = 2;
  constexpr std::uint16_t PARTITION = 5;
  constexpr std::uint16_t TERMINATING = 8;
  constexpr std::uint64_t MOST_SEQUENCE_SECTORS = 32;
  const std::uint64_t held = size / IMAGE_BLOCK;
  std::array<std::uint8_t, IMAGE_BLOCK> sector{};
  // Only sectors the image holds whole are read, quietly: a sector that cannot be read
  // is the file system's to name when it needs it.
  Output quiet(Output::Discarding::ALL);
  const auto read = [&](std::uint64_t number) {
    return number < held && readImageBytes(quiet, fd, number * IMAGE_BLOCK, sector) ==
                                static_cast<std::int64_t>(sector.size());
  };
  std::uint64_t spanned = 0;
  for (std::uint64_t number = 16; number < 32 && read(number); ++number) {
    const std::string_view identifier(reinterpret_cast<const char*>(sector.data()) + 1, 5);
    if (identifier == "CD001" && sector[0] == 1) {  // the primary volume descriptor
      spanned = fieldAt(sector, 80, 4);
      break;
    }
    if (identifier == "CD001" && sector[0] == 255) {  // the set's terminator
      break;
    }
  }
  std::uint64_t first = 32;
  std::uint64_t count = 256 - 32;
  if (read(256) && tagged(sector, ANCHOR)) {
    first = fieldAt(sector, 20, 4);
    count = std::min(fieldAt(sector, 16, 4) / IMAGE_BLOCK, MOST_SEQUENCE_SECTORS);
  }
  for (std::uint64_t number = first; number < first + count && read(number); ++number) {
    if (tagged(sector, TERMINATING)) {
      break;
    }
    if (tagged(sector, PARTITION)) {
      spanned = std::max(spanned, fieldAt(sector, 188, 4) + fieldAt(sector, 192, 4));
    }
  }
  if (spanned <= held) {
    return std::nullopt;
  }
  return VolumeCut{held, spanned};
}

std::optional<std::uint64_t> imageSize(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    return std::nullopt;
  }
  if (S_ISREG(status.st_mode)) {
    return static_cast<std::uint64_t>(status.st_size);
  }
  if (S_ISBLK(status.st_mode)) {
    std::uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
      return std::nullopt;
    }
    return bytes;
  }
  return std::nullopt;
}

void appendExtent(std::vector<Extent>& extents, std::uint64_t position, std::uint64_t length) {
  if (!extents.empty() && extents.back().position + extents.back().length == position &&
      extents.back().length % IMAGE_BLOCK == 0) {
    extents.back().length += length;
    return;
  }
  extents.push_back({position, length});
}
