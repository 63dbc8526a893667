// A disc image or a drive, read with libudfread: its volume name, its VIDEO_TS folder
// and where each information file lies. The library's own reads come through the
// project's read path, so an unreadable sector is handled as in every other read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io/file_location.hpp"
#include "source/file_names.hpp"
#include "io/output.hpp"

// Why a descriptor holds no disc that can be read.
enum class ImageFailure : std::uint8_t {
  NO_UDF,          // no UDF volume: no anchor, no volume recognition (an IFO, a CD image)
  UNREADABLE,      // a UDF volume whose descriptors lie in sectors that cannot be read
  DAMAGED,         // a UDF volume whose descriptors make no sense
  NO_VIDEO_TS,     // no VIDEO_TS folder at the root
  NO_INFORMATION,  // VIDEO_TS holds no information file
  OVERRUN,         // a UDF volume whose descriptors lead past IMAGE_SECTOR_CEILING sectors
  CROWDED,         // a directory of more than MOST_DIRECTORY_ENTRIES entries
};

// The most sectors the file system may have read while the image is opened, and while
// each file is located: far above a real disc's few dozen, far below harm.
inline constexpr std::uint32_t IMAGE_SECTOR_CEILING = 1024;
// The most directory entries the file system may have read while the image is opened: a
// DVD-Video disc's VIDEO_TS holds at most 1,191 files (3 of the video manager, 12 of each
// of 99 title sets). The library grows its list of a directory's entries one entry at a
// time, which a build with the sanitizers makes quadratic (its reallocation always
// copies): 32,000 entries cost 8 s and 750 MiB there. Past the ceiling the image is
// refused before the library lists more.
inline constexpr std::uint32_t MOST_DIRECTORY_ENTRIES = 2048;

struct ImageError {
  ImageFailure failure = ImageFailure::NO_UDF;
  // The descriptor begins as a disc does: a UDF anchor or volume recognition sequence,
  // or for NO_UDF an ISO 9660 or other volume's sequence from sector 16 (an image, only
  // not one of a DVD). False for UNREADABLE when no such mark could be read and the
  // first sector is not the blank system area of a disc: the descriptor may hold no
  // volume at all, such as an information file with bad sectors.
  bool volumeFound = false;
  std::uint64_t sector = 0;  // UNREADABLE: the first sector that could not be read
  int error = 0;             // UNREADABLE: its error number
};

// One information file in VIDEO_TS, as the file system spells it.
struct ImageEntry {
  std::string name;  // "VTS_01_0.IFO", or "vts_01_0.ifo" on a disc that spells it so
  // For a name that is no plain file: what it is, "is a directory, not a file".
  std::string notAFile{};
};

class DiscImage {
 public:
  // Reads the file system of the `size` bytes of `fd` (not owned; it must outlive the
  // image), with the library's read errors through `out`, which must outlive it too.
  static std::variant<DiscImage, ImageError> open(Output& out, int fd, std::uint64_t size);

  DiscImage(DiscImage&&) noexcept;
  DiscImage& operator=(DiscImage&&) noexcept;
  ~DiscImage();

  // The volume name as the file system decodes it (UTF-8), not yet made printable.
  const std::string& volume() const { return volume_; }
  // The VIDEO_TS folder as the disc spells it ("VIDEO_TS", "video_ts").
  const std::string& folder() const { return folder_; }
  // The information files of VIDEO_TS (names of the form VIDEO_TS.IFO, VIDEO_TS.BUP,
  // VTS_NN_0.IFO, VTS_NN_0.BUP in any case), in the order of the directory.
  const std::vector<ImageEntry>& entries() const { return entries_; }
  // The entries of VIDEO_TS with an information file's name that are no plain file (a
  // directory, or another kind: a FIFO, a link), with what they are.
  const std::vector<ImageEntry>& notFiles() const { return notFiles_; }
  // The VOB files of VIDEO_TS (VIDEO_TS.VOB, VTS_NN_P.VOB in any case), in the order of
  // the directory.
  const std::vector<std::string>& vobNames() const { return vobNames_; }

  // Where `name` (one of entries()) lies in the descriptor; nothing when the file cannot
  // be opened. See disc_image.cpp for how hostile sizes and addresses are bounded.
  // With `cut`, a file that reaches past the end of the image (the image was cut short)
  // sets it to the size its entry claims, of which the location holds what the image
  // does; a file the image holds whole, or that ends early for another reason, leaves it.
  // With `why`, a file that cannot be located because its entry is of a kind this reader
  // does not follow sets it to what the entry is ("its file entry is an indirect entry,
  // which is not followed").
  std::optional<FileLocation> locate(std::string_view name,
                                     std::optional<std::uint64_t>* cut = nullptr,
                                     std::string* why = nullptr) const;
  // Whether a file's descriptors led past IMAGE_SECTOR_CEILING sectors while it was
  // located: the image is then refused as OVERRUN, and nothing more is located.
  bool overrun() const;

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }

  struct Reader;  // the library's handle and the block input it reads through

 private:
  DiscImage() = default;
  std::unique_ptr<Reader> reader_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string volume_;
  std::string folder_;
  std::vector<ImageEntry> entries_;
  std::vector<ImageEntry> notFiles_;
  std::vector<std::string> vobNames_;
};

// An image shorter than the volume it holds says it spans: the whole sectors it holds,
// and the sectors of the volume.
struct VolumeCut {
  std::uint64_t held = 0;
  std::uint64_t sectors = 0;
};
// Whether the `size` bytes of `fd` hold less than the volume whose descriptors they
// begin with: the ISO 9660 primary volume descriptor's volume space, or the end of the
// UDF partition (its descriptor found from the anchor at sector 256, or, in an image cut
// before it, in sectors 32 to 255). Reads at most a few dozen sectors, all inside the
// image; nothing when neither is found, or the image holds all they span.
std::optional<VolumeCut> volumeCut(int fd, std::uint64_t size);

// The size in bytes of what `fd` holds: a block device's from the device, a regular
// file's from the file system; nothing for anything else.
std::optional<std::uint64_t> imageSize(int fd);

// Adds `length` bytes at descriptor `position` to the end of a file's extents: to the
// last extent when they follow on from it, else as a new one.
void appendExtent(std::vector<Extent>& extents, std::uint64_t position, std::uint64_t length);
