// Writes hostile disc images as the disc image fuzzer's records, one file each in DIR:
// hostile_seeds DIR. Each is the two_titlesets image (genisoimage, plain UDF, no
// padding) with a few descriptors edited as tests/source/disc_image_test.cpp edits them: a
// chain of allocation extents that points at itself, one file entry or directory a
// gigabyte long, a directory claiming 2,000,000 entries, a flood of empty allocation
// descriptors, directories of 1,984 and 32,000 entries. The large ones stand for sparse
// images through a size record, so that their gigabyte lies inside the image the fuzzer
// presents, and the directories through a repeat record.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fixture/temp_file.hpp"
#include "fixture/udf_images.hpp"
#include "image_records.hpp"

namespace {

using fixture::NEXT_EXTENT;
using fixture::ShortAllocation;
using fixture::UdfEditor;

constexpr std::uint32_t GIGABYTE_ENTRY = 0x3FFFF800;
constexpr std::size_t SPARSE_SECTORS = (std::size_t{1100} << 20) / 2048;

// VIDEO_TS's extents followed by a chain of allocation extents at `blocks` new blocks.
void chainDirectory(UdfEditor& image, std::uint32_t blocks,
                    const std::function<void(UdfEditor&, std::uint32_t)>& chain) {
  const std::uint32_t directory = image.fileEntry("VIDEO_TS");
  std::vector<ShortAllocation> allocations = image.allocations(directory);
  const std::uint32_t first = image.append(blocks);
  allocations.push_back({NEXT_EXTENT | 2048, first});
  image.setAllocations(directory, image.size(directory), allocations);
  chain(image, first);
}

// VIDEO_TS as `entries` directory entries naming VTS_01_0.IFO, 32 a block, every block a
// copy of the first (its entries' tags give the first's location).
void likeBlocksOfEntries(UdfEditor& image, std::uint32_t entries) {
  const std::uint32_t file = image.fileEntry("VTS_01_0.IFO");
  const std::uint32_t directory = image.fileEntry("VIDEO_TS");
  const std::uint32_t first = image.append(entries / 32);
  image.writeFileIdentifiers(first, 1, file);
  const std::vector<std::uint8_t> block = image.block(first);
  for (std::uint32_t k = 1; k < entries / 32; ++k) {
    image.write(first + k, block);
  }
  image.setAllocations(directory, entries * 64, {{entries * 64, first}});
}

struct Seed {
  const char* name;
  std::function<void(UdfEditor&)> edit;
  std::size_t sectors;  // of the sparse image it stands for; 0: as the file is
};

const std::vector<Seed>& seeds() {
  static const std::vector<Seed> all{
      {"chain_points_at_itself",
       [](UdfEditor& image) {
         chainDirectory(image, 1, [](UdfEditor& edited, std::uint32_t at) {
           edited.writeAllocationExtent(at, {{NEXT_EXTENT | 2048, at}});
         });
       },
       0},
      {"chains_point_at_each_other",
       [](UdfEditor& image) {
         chainDirectory(image, 2, [](UdfEditor& edited, std::uint32_t at) {
           edited.writeAllocationExtent(at, {{NEXT_EXTENT | 2048, at + 1}});
           edited.writeAllocationExtent(at + 1, {{NEXT_EXTENT | 2048, at}});
         });
       },
       0},
      {"empty_extent_before_chain_at_itself",
       [](UdfEditor& image) {
         chainDirectory(image, 1, [](UdfEditor& edited, std::uint32_t at) {
           edited.writeAllocationExtent(at, {{0, 0}, {NEXT_EXTENT | 2048, at}});
         });
       },
       0},
      {"video_ts_entry_a_gigabyte",
       [](UdfEditor& image) { image.setEntryLength("VIDEO_TS", GIGABYTE_ENTRY); }, SPARSE_SECTORS},
      {"file_entry_a_gigabyte",
       [](UdfEditor& image) { image.setEntryLength("VTS_01_0.IFO", GIGABYTE_ENTRY); },
       SPARSE_SECTORS},
      {"video_ts_a_gigabyte",
       [](UdfEditor& image) {
         const std::uint32_t directory = image.fileEntry("VIDEO_TS");
         const std::uint32_t block = image.allocations(directory).at(0).block;
         image.setAllocations(directory, GIGABYTE_ENTRY, {{GIGABYTE_ENTRY, block}});
       },
       SPARSE_SECTORS},
      {"video_ts_of_2000000_entries",
       [](UdfEditor& image) {
         // 64-byte entries naming VTS_01_0.IFO, 32 a block: 46 blocks of them written, so
         // that the seed stays within the fuzzer's 256 KiB.
         constexpr std::uint64_t ENTRIES = 2'000'000;
         const std::uint32_t file = image.fileEntry("VTS_01_0.IFO");
         const std::uint32_t directory = image.fileEntry("VIDEO_TS");
         const std::uint32_t first = image.append(46);
         image.writeFileIdentifiers(first, 46, file);
         image.setAllocations(directory, ENTRIES * 64,
                              {{static_cast<std::uint32_t>(ENTRIES * 64), first}});
       },
       (std::size_t{2'000'000} * 64) / 2048 + 400},
      // VIDEO_TS as blocks of 32 entries naming VTS_01_0.IFO, every block alike (a repeat
      // record stands for them): 1,984 entries, under the ceiling of entries, and 32,000.
      {"video_ts_of_1984_entries", [](UdfEditor& image) { likeBlocksOfEntries(image, 1'984); }, 0},
      {"video_ts_of_32000_entries", [](UdfEditor& image) { likeBlocksOfEntries(image, 32'000); },
       0},
      {"flood_of_empty_descriptors",
       [](UdfEditor& image) {
         const std::uint32_t file = image.fileEntry("VTS_01_0.IFO");
         const std::uint32_t data = image.allocations(file).at(0).block;
         constexpr std::uint32_t EXTENTS = 40;  // of 252 empty descriptors each
         const std::uint32_t first = image.append(EXTENTS + 1);
         image.setAllocations(file, GIGABYTE_ENTRY, {{NEXT_EXTENT | 2048, first}});
         for (std::uint32_t i = 0; i < EXTENTS; ++i) {
           std::vector<ShortAllocation> flood(252);
           flood.push_back({NEXT_EXTENT | 2048, first + i + 1});
           image.writeAllocationExtent(first + i, flood);
         }
         image.writeAllocationExtent(first + EXTENTS, {{GIGABYTE_ENTRY, data}});
       },
       SPARSE_SECTORS},
  };
  return all;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hostile_seeds DIR\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const Seed& seed : seeds()) {
    const fixture::TempDirectory work;
    fixture::layOutDisc(fixture::authoredFolder("two_titlesets"), work.file("root"));
    const std::string image = work.file("disc.iso");
    const std::string made = fixture::makeImage(work.file("root"), image, "HOSTILE", true, false);
    if (!made.empty()) {
      std::fprintf(stderr, "hostile_seeds: %s\n", made.c_str());
      return 1;
    }
    {
      UdfEditor editor(image);
      seed.edit(editor);
      if (!editor.why().empty()) {
        std::fprintf(stderr, "hostile_seeds: %s: %s\n", seed.name, editor.why().c_str());
        return 1;
      }
    }
    const std::optional<std::string> bytes = fixture::readFile(image);
    const std::vector<std::uint8_t> records = image_records::compress(
        std::vector<std::uint8_t>(bytes->begin(), bytes->end()), seed.sectors);
    const std::string path = folder + "/hostile_" + seed.name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(records.data(), 1, records.size(), out) != records.size() ||
        std::fclose(out) != 0) {
      std::fprintf(stderr, "hostile_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
