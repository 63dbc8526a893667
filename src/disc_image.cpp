#include "disc_image.hpp"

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
#include <span>

#include "misc.hpp"

namespace {

constexpr std::uint64_t IMAGE_BLOCK = UDF_BLOCK_SIZE;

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
// points at /dev/null; the tool's own diagnostics never go through it.
class QuietLibrary {
 public:
  QuietLibrary() : quiet_(std::fopen("/dev/null", "w")), saved_(stderr) {
    if (quiet_ != nullptr) {
      stderr = quiet_;
    }
  }
  QuietLibrary(const QuietLibrary&) = delete;
  QuietLibrary& operator=(const QuietLibrary&) = delete;
  ~QuietLibrary() {
    if (quiet_ != nullptr) {
      stderr = saved_;
      std::fclose(quiet_);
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
};
static_assert(std::is_standard_layout_v<BlockInput>);

BlockInput& inputOf(udfread_block_input* input) {
  return *reinterpret_cast<BlockInput*>(input);
}

// The library sizes some buffers by the length a descriptor claims, up to 4 GiB (a
// fuzzed file set descriptor extent of 0x20202020 bytes has it allocate 514 MiB); it
// fills them block by block and stops at the first bad one, so the pages stay untouched.
// As a guard besides, no single read of more than 16 MiB is served: no descriptor, file
// entry or directory of a DVD-Video disc comes near it, and on a drive such a read could
// otherwise fill that much memory. A larger read fails, and the image reads as damaged.
constexpr std::uint32_t MOST_BLOCKS_READ = 8192;

std::uint64_t blocksIn(std::uint64_t bytes) {
  return bytes / IMAGE_BLOCK + (bytes % IMAGE_BLOCK != 0 ? 1 : 0);
}

// Block by block, so that an unreadable one is known by its number. A block past the
// end of the image is a failed read; the image's last block, when the image ends inside
// it, reads as zero past its end, as a loose file does.
int readBlocks(udfread_block_input* raw, std::uint32_t lba, void* buffer, std::uint32_t count,
               int /*flags*/) {
  BlockInput& input = inputOf(raw);
  if (count > MOST_BLOCKS_READ) {
    return -1;
  }
  const std::span<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer), count * IMAGE_BLOCK);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t block = std::uint64_t{lba} + i;
    const std::span<std::uint8_t> target = bytes.subspan(i * IMAGE_BLOCK, IMAGE_BLOCK);
    if (block >= blocksIn(input.size)) {
      return -1;
    }
    const std::int64_t got = readImageBytes(*input.out, input.fd, block * IMAGE_BLOCK, target);
    if (got < 0) {
      if (!input.unreadableBlock) {
        input.unreadableBlock = block;
        input.unreadableError = errno;
      }
      return -1;
    }
    std::fill(target.begin() + got, target.end(), std::uint8_t{0});
  }
  return static_cast<int>(count);
}

std::uint32_t sizeInBlocks(udfread_block_input* raw) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(blocksIn(inputOf(raw).size), UINT32_MAX));
}

enum class Volume : std::uint8_t { NONE, OTHER, UDF };

// What the first sectors say when the library could not read the volume. UDF: "NSR02"
// or "NSR03" in the volume recognition sequence (sectors 16 on), or an anchor volume
// descriptor pointer (tag 2, with a good tag checksum) at sector 256. OTHER: the
// sequence holds another volume's descriptor ("CD001", "BEA01" and the like). This tells
// a damaged UDF volume, and a CD image, from a file that holds no volume; it reads no
// further.
Volume volumeIn(BlockInput& input) {
  std::array<std::uint8_t, IMAGE_BLOCK> sector{};
  constexpr std::array<std::string_view, 6> OTHER_IDENTIFIERS{"CD001", "BEA01", "TEA01",
                                                              "CDW02", "BOOT2", "NSR01"};
  Volume found = Volume::NONE;
  for (std::uint32_t lba = 16; lba < 32; ++lba) {
    if (readBlocks(&input.input, lba, sector.data(), 1, 0) != 1) {
      break;
    }
    const std::string_view identifier(reinterpret_cast<const char*>(sector.data()) + 1, 5);
    if (identifier == "NSR02" || identifier == "NSR03") {
      return Volume::UDF;
    }
    if (std::find(OTHER_IDENTIFIERS.begin(), OTHER_IDENTIFIERS.end(), identifier) !=
        OTHER_IDENTIFIERS.end()) {
      found = Volume::OTHER;
    } else {
      break;  // the sequence ends at the first sector that is not one of its descriptors
    }
  }
  if (readBlocks(&input.input, 256, sector.data(), 1, 0) != 1) {
    return found;
  }
  unsigned checksum = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    checksum += i == 4 ? 0U : sector[i];
  }
  const bool anchor = sector[0] == 2 && sector[1] == 0 && (checksum & 0xFFU) == sector[4];
  return anchor ? Volume::UDF : found;
}

// Whether the first sector reads as zeros, as the system area a disc begins with does;
// an information file begins with its identifier instead.
bool beginsBlank(BlockInput& input) {
  std::array<std::uint8_t, IMAGE_BLOCK> sector{};
  return readBlocks(&input.input, 0, sector.data(), 1, 0) == 1 &&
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
  BlockInput input;  // declared first: the library below reads through it until it closes
  Library udf;
  Directory videoTs;
};

DiscImage::DiscImage(DiscImage&&) noexcept = default;
DiscImage& DiscImage::operator=(DiscImage&&) noexcept = default;
DiscImage::~DiscImage() = default;

std::variant<DiscImage, ImageError> DiscImage::open(Output& out, int fd, std::uint64_t size) {
  const QuietLibrary quiet;
  auto reader = std::make_unique<Reader>();
  BlockInput& input = reader->input;
  input.input.read = readBlocks;
  input.input.size = sizeInBlocks;
  input.out = &out;
  input.fd = fd;
  input.size = size;
  reader->udf.reset(udfread_init());
  if (!reader->udf || udfread_open_input(reader->udf.get(), &input.input) < 0) {
    // What the first sectors say decides between a damaged volume and no volume at all.
    // A sector that could not be read, whether the library's or this look's, makes the
    // volume unreadable; without a volume's marks it may as well be no volume.
    const Volume volume = volumeIn(input);
    if (input.unreadableBlock) {
      // Marks that cannot be read after a blank system area: a damaged disc's.
      return ImageError{.failure = ImageFailure::UNREADABLE,
                        .volumeFound = volume != Volume::NONE || beginsBlank(input),
                        .sector = *input.unreadableBlock,
                        .error = input.unreadableError};
    }
    if (volume == Volume::UDF) {
      return ImageError{.failure = ImageFailure::DAMAGED, .volumeFound = true};
    }
    return ImageError{.failure = ImageFailure::NO_UDF, .volumeFound = volume == Volume::OTHER};
  }
  DiscImage image;
  image.fd_ = fd;
  image.size_ = size;
  const char* volume = udfread_get_volume_id(reader->udf.get());
  image.volume_ = printableName(volume != nullptr ? volume : "");

  // A directory that cannot be opened is unreadable when one of its sectors could not be
  // read, and damaged otherwise.
  const auto directoryFailure = [&input] {
    if (input.unreadableBlock) {
      return ImageError{.failure = ImageFailure::UNREADABLE,
                        .volumeFound = true,
                        .sector = *input.unreadableBlock,
                        .error = input.unreadableError};
    }
    return ImageError{.failure = ImageFailure::DAMAGED, .volumeFound = true};
  };
  const Directory root(udfread_opendir(reader->udf.get(), "/"));
  if (!root) {
    return directoryFailure();
  }
  const std::optional<std::string> folder = findDirectory(root.get(), VIDEO_TS_FOLDER);
  if (!folder) {
    return ImageError{.failure = ImageFailure::NO_VIDEO_TS};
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
    }
  }
  if (image.entries_.empty()) {
    return ImageError{.failure = ImageFailure::NO_INFORMATION};
  }
  image.reader_ = std::move(reader);
  return image;
}

// One lookup per 2048-byte block of the file, each turned into a descriptor position.
// A hostile file entry is bounded so: the walk covers no more blocks than the image
// holds, however large a size the entry claims; a block whose lookup fails (the library
// gives 0, as for an unrecorded or unsupported extent, or a file held inside its entry)
// or whose address lies past the image ends the file there, so it reads as ending at
// that block; no extent runs past the image's end; and the file's size is what its
// extents hold. The library's lookup walks the entry's allocation descriptors from the
// first, so the walk costs blocks times descriptors: one descriptor on every real disc,
// and bounded by the image on any.
std::optional<FileLocation> DiscImage::locate(std::string_view name,
                                              std::optional<std::uint64_t>* cut) const {
  if (!reader_ || !reader_->videoTs) {
    return std::nullopt;
  }
  const QuietLibrary quiet;
  const File file(udfread_file_openat(reader_->videoTs.get(), std::string(name).c_str()));
  if (!file) {
    return std::nullopt;
  }
  const std::int64_t claimed = udfread_file_size(file.get());
  const std::uint64_t fileSize = claimed > 0 ? static_cast<std::uint64_t>(claimed) : 0;
  const std::uint64_t fileBlocks = blocksIn(fileSize);
  const std::uint64_t imageBlocks = blocksIn(size_);
  const std::uint64_t walk = std::min({fileBlocks, imageBlocks, std::uint64_t{UINT32_MAX}});
  FileLocation location{fd_, {}, 0};
  // The image ends before the file does: more blocks than it holds, a block past its
  // end, or its end inside a block.
  bool pastTheEnd = fileBlocks > imageBlocks;
  std::uint64_t held = 0;
  for (std::uint64_t block = 0; block < walk; ++block) {
    const std::uint32_t address = udfread_file_lba(file.get(), static_cast<std::uint32_t>(block));
    if (address == 0 || address >= imageBlocks) {
      pastTheEnd = address != 0;
      break;
    }
    const std::uint64_t position = std::uint64_t{address} * IMAGE_BLOCK;
    const std::uint64_t wanted =
        block + 1 == fileBlocks ? fileSize - block * IMAGE_BLOCK : IMAGE_BLOCK;
    // An image that ends inside the block ends the file with it.
    const std::uint64_t length = std::min(wanted, size_ - position);
    appendExtent(location.extents, position, length);
    held += length;
    if (length < wanted) {
      pastTheEnd = true;
      break;
    }
  }
  location.size = held;
  if (cut != nullptr && pastTheEnd) {
    *cut = fileSize;
  }
  return location;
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

namespace {

// The length of the UTF-8 sequence that begins `text`, when it is a whole, shortest,
// printable one (not a C1 control, a surrogate or past U+10FFFF); 0 otherwise.
std::size_t printableSequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) {
    return 1;
  }
  std::size_t length = 0;
  unsigned code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07U;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80) {
      return 0;
    }
    code = (code << 6) | (byte(i) & 0x3FU);
  }
  constexpr std::array<unsigned, 5> SHORTEST{0, 0, 0x80, 0x800, 0x10000};
  if (code < SHORTEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
      (code >= 0x80 && code <= 0x9F)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string printableName(std::string_view text) {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  std::string printable;
  while (!text.empty()) {
    const std::size_t length = printableSequence(text);
    if (length > 0 && text[0] != '\\') {
      printable.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    if (text[0] == '\\') {
      printable.append("\\\\");
    } else {
      const auto byte = static_cast<unsigned char>(text[0]);
      printable.append("\\x");
      printable.push_back(DIGITS[byte >> 4]);
      printable.push_back(DIGITS[byte & 0xFU]);
    }
    text.remove_prefix(1);
  }
  return printable;
}
