// libFuzzer target: the input, as the sectors of a disc image (image_records.hpp; a small
// input may stand for a large sparse image),
// through the disc image and source modules: the file system opened, VIDEO_TS listed,
// every information file located, its bytes read where the locations say, and each one
// loaded and reported from the image. The image becomes a real descriptor, as a file on
// disk would be; the report and its diagnostics go to /dev/null.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "io/descriptor.hpp"
#include "source/disc_image.hpp"
#include "image_records.hpp"
#include "app/main.hpp"
#include "io/output.hpp"
#include "source/source.hpp"

namespace {

constexpr std::uint64_t OUTPUT_BUDGET = std::uint64_t{1} << 20;

// Every extent a location names lies inside the image: its first and last blocks are
// read (every byte between lies inside as they do; an image may stand for a gigabyte).
void readWhere(const FileLocation& location, std::uint64_t imageSize) {
  std::vector<std::uint8_t> block(2048);
  std::uint64_t total = 0;
  for (const Extent& extent : location.extents) {
    if (extent.position > imageSize || extent.length > imageSize - extent.position) {
      __builtin_trap();  // a location past the image: a finding
    }
    total += extent.length;
    const std::uint64_t last = extent.length > block.size() ? extent.length - block.size() : 0;
    for (const std::uint64_t at : {std::uint64_t{0}, last}) {
      (void)!::pread(location.fd, block.data(), block.size(),
                     static_cast<off_t>(extent.position + at));
    }
  }
  if (location.size && *location.size != total) {
    __builtin_trap();  // the size says more or less than the extents hold
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t imageSize = 0;
  const auto sectors = image_records::sectorsOf({data, size}, imageSize);
  // A sparse file: the zeros between the sectors, and past them, cost nothing.
  const int memory = ::memfd_create("image", MFD_CLOEXEC);
  const Descriptor sink(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (memory < 0 || sink.get() < 0 || ::ftruncate(memory, static_cast<off_t>(imageSize)) != 0) {
    __builtin_trap();  // the harness itself failed; not a finding about the input
  }
  for (const image_records::Sector& sector : sectors) {
    const auto at = static_cast<off_t>(sector.number * image_records::SECTOR);
    if (::pwrite(memory, sector.bytes.data(), sector.bytes.size(), at) !=
        static_cast<ssize_t>(sector.bytes.size())) {
      __builtin_trap();
    }
  }
  Output out(sink.get(), sink.get());
  out.setBudget(OUTPUT_BUDGET);
  {
    const Descriptor file(::dup(memory));
    auto opened = DiscImage::open(out, file.get(), imageSize);
    if (auto* disc = std::get_if<DiscImage>(&opened)) {
      for (const ImageEntry& entry : disc->entries()) {
        if (const auto location = disc->locate(entry.name)) {
          readWhere(*location, imageSize);
        }
      }
    }
  }
  // The source over the same descriptor, which it takes over, and each file's report.
  auto source = openDescriptor(out, "image", memory);
  if (auto* opened = std::get_if<std::shared_ptr<const Source>>(&source)) {
    const Disc disc = discOf(*opened, false);
    std::vector<unsigned> numbers = disc.titleSets;
    if (disc.hasManager) {
      numbers.insert(numbers.begin(), VIDEO_MANAGER);
    }
    for (const unsigned number : numbers) {
      if (std::unique_ptr<ifo_t> ifo = disc.load(out, number)) {
        ifoReport(out, *ifo);
        ifoFree(std::move(ifo));
      }
    }
    (void)selectFiles(**opened, {.all = true});
  } else if (const auto* error = std::get_if<SourceError>(&source)) {
    printSourceError(out, "image", *error);
  }
  out.flush();
  return 0;
}
