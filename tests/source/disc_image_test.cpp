#include "source/disc_image.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/udf_images.hpp"
#include "image_records.hpp"
#include "io/descriptor.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* AUTHORED[] = {"large_tables", "menu_langs",  "ntsc_4x3",
                                    "pal_16x9",     "still_cells", "two_titlesets"};

#define SKIP_WITHOUT_GENISOIMAGE()                                                 \
  if (fixture::genisoimagePath().empty()) {                                        \
    GTEST_SKIP() << "genisoimage was not found when the build was configured, so " \
                    "no disc image can be made";                                   \
  }

std::vector<std::uint8_t> fileBytes(const std::string& path) {
  const std::optional<std::string> text = fixture::readFile(path);
  return text ? std::vector<std::uint8_t>(text->begin(), text->end()) : std::vector<std::uint8_t>{};
}

// The bytes a location names, read extent by extent and cut at its size.
std::vector<std::uint8_t> bytesAt(const FileLocation& location) {
  std::vector<std::uint8_t> bytes;
  for (const Extent& extent : location.extents) {
    std::vector<std::uint8_t> piece(extent.length);
    const ssize_t got =
        ::pread(location.fd, piece.data(), piece.size(), static_cast<off_t>(extent.position));
    EXPECT_EQ(got, static_cast<ssize_t>(piece.size()));
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  }
  if (location.size && bytes.size() > *location.size) {
    bytes.resize(*location.size);
  }
  return bytes;
}

// An image file made from a laid-out tree, opened.
struct Image {
  fixture::TempDirectory work;
  std::string path;
  std::string videoTs;  // the loose files it was made from
  std::unique_ptr<Descriptor> fd;
  std::string made;  // "" or what went wrong

  explicit Image(const std::string& authored, bool lowerCase = false,
                 const std::string& volume = "IFO_DISC", bool udf = true) {
    videoTs = fixture::layOutDisc(fixture::authoredFolder(authored), work.file("root"), lowerCase);
    path = work.file("disc.bin");
    made = fixture::makeImage(work.file("root"), path, volume, udf);
    fd = std::make_unique<Descriptor>(::open(path.c_str(), O_RDONLY));
  }
  std::uint64_t size() const { return fs::file_size(path); }
};

std::string openedFailure(const std::variant<DiscImage, ImageError>& opened) {
  return std::holds_alternative<DiscImage>(opened) ? "an image" : "an error";
}

TEST(DiscImage, EveryInformationFileReadsAsTheLooseFile) {
  SKIP_WITHOUT_GENISOIMAGE();
  for (const char* authored : AUTHORED) {
    SCOPED_TRACE(authored);
    Image image(authored);
    ASSERT_EQ(image.made, "");
    std::string diagnostics;
    std::string report;
    Output out(report, diagnostics);
    auto opened = DiscImage::open(out, image.fd->get(), image.size());
    ASSERT_TRUE(std::holds_alternative<DiscImage>(opened)) << openedFailure(opened);
    const DiscImage& disc = std::get<DiscImage>(opened);
    EXPECT_EQ(disc.volume(), "IFO_DISC");
    EXPECT_EQ(disc.folder(), "VIDEO_TS");
    std::vector<std::string> loose;
    for (const auto& entry : fs::directory_iterator(image.videoTs)) {
      loose.push_back(entry.path().filename().string());
    }
    std::vector<std::string> listed;
    for (const ImageEntry& entry : disc.entries()) {
      listed.push_back(entry.name);
    }
    std::sort(loose.begin(), loose.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, loose);
    for (const std::string& name : listed) {
      SCOPED_TRACE(name);
      const std::optional<FileLocation> location = disc.locate(name);
      ASSERT_TRUE(location);
      EXPECT_EQ(location->fd, image.fd->get());
      const std::vector<std::uint8_t> expected = fileBytes(image.videoTs + "/" + name);
      EXPECT_EQ(location->size, expected.size());
      // genisoimage writes each file in one piece, as DVD-Video wants.
      EXPECT_EQ(location->extents.size(), 1U);
      EXPECT_EQ(location->firstByte() % 2048, 0U);
      EXPECT_EQ(bytesAt(*location), expected);
    }
    EXPECT_EQ(diagnostics, "");
    EXPECT_EQ(report, "");
  }
}

TEST(DiscImage, NamesInLowerCaseAreFoundAsSpelled) {
  SKIP_WITHOUT_GENISOIMAGE();
  Image image("two_titlesets", /*lowerCase=*/true, "lower");
  ASSERT_EQ(image.made, "");
  std::string diagnostics;
  std::string report;
  Output out(report, diagnostics);
  auto opened = DiscImage::open(out, image.fd->get(), image.size());
  ASSERT_TRUE(std::holds_alternative<DiscImage>(opened)) << openedFailure(opened);
  const DiscImage& disc = std::get<DiscImage>(opened);
  EXPECT_EQ(disc.folder(), "video_ts");
  ASSERT_EQ(disc.entries().size(), 6U);
  const std::optional<FileLocation> location = disc.locate("vts_02_0.ifo");
  ASSERT_TRUE(location);
  EXPECT_EQ(bytesAt(*location), fileBytes(image.videoTs + "/vts_02_0.ifo"));
}

// The descriptor's content decides, never its name: these are all called disc.iso.
TEST(DiscImage, WhatIsNotAUdfImageSaysWhy) {
  SKIP_WITHOUT_GENISOIMAGE();
  Image image("pal_16x9");
  ASSERT_EQ(image.made, "");
  const std::vector<std::uint8_t> whole = fileBytes(image.path);
  const std::vector<std::uint8_t> ifo =
      fileBytes(fixture::authoredFolder("pal_16x9") + "/VTS_01_0.IFO");
  Image cdImage("pal_16x9", false, "CD", /*udf=*/false);
  ASSERT_EQ(cdImage.made, "");

  std::vector<std::uint8_t> noAnchor = whole;  // every anchor gone, the sequence kept
  for (std::size_t sector = 256; sector < whole.size() / 2048; ++sector) {
    if (noAnchor[sector * 2048] == 2 && noAnchor[sector * 2048 + 1] == 0) {
      std::fill_n(noAnchor.begin() + static_cast<std::ptrdiff_t>(sector * 2048), 16, 0);
    }
  }
  std::vector<std::uint8_t> noSequence = whole;  // sectors 16 to 31 zero: the anchor kept
  std::fill_n(noSequence.begin() + 16 * 2048, 16 * 2048, 0);
  std::vector<std::uint8_t> garbage(whole.size());
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : garbage) {
    state = state * 1103515245U + 12345U;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  // Every sector but the anchors' places begins with a descriptor tag that names its own
  // sector and whose checksum holds (file entries, file set and logical volume
  // descriptors): what a volume holds, without the marks that say a volume is there.
  std::vector<std::uint8_t> tagsWithoutMarks = garbage;
  for (std::size_t sector = 0; sector < tagsWithoutMarks.size() / 2048; ++sector) {
    std::uint8_t* tag = tagsWithoutMarks.data() + sector * 2048;
    if (sector == 256) {
      continue;
    }
    constexpr std::uint16_t IDENTIFIERS[] = {261, 256, 6, 257, 266};
    const std::uint16_t identifier = IDENTIFIERS[sector % 5];
    tag[0] = static_cast<std::uint8_t>(identifier);
    tag[1] = static_cast<std::uint8_t>(identifier >> 8);
    tag[2] = 2;
    tag[3] = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      tag[12 + i] = static_cast<std::uint8_t>(sector >> (8 * i));
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < 16; ++i) {
      sum += i == 4 ? 0U : tag[i];
    }
    tag[4] = static_cast<std::uint8_t>(sum);
  }
  const std::size_t last = tagsWithoutMarks.size() / 2048 - 1;
  std::fill_n(tagsWithoutMarks.begin() + static_cast<std::ptrdiff_t>(last * 2048), 2048, 0);
  std::fill_n(tagsWithoutMarks.begin() + static_cast<std::ptrdiff_t>((last - 256) * 2048), 2048, 0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ImageFailure failure;
    bool volumeFound;
  };
  const std::vector<Case> cases{
      {"descriptor tags without a volume's marks", tagsWithoutMarks, ImageFailure::NO_UDF, false},
      {"an information file", ifo, ImageFailure::NO_UDF, false},
      {"an empty file", {}, ImageFailure::NO_UDF, false},
      {"random bytes", garbage, ImageFailure::NO_UDF, false},
      {"an ISO 9660 image with no UDF", fileBytes(cdImage.path), ImageFailure::NO_UDF, true},
      {"cut before the anchor",
       {whole.begin(), whole.begin() + 200 * 2048},
       ImageFailure::DAMAGED,
       true},
      {"cut after the anchor, before the partition",
       {whole.begin(), whole.begin() + 257 * 2048},
       ImageFailure::DAMAGED,
       true},
      {"cut inside a sector",
       {whole.begin(), whole.begin() + 256 * 2048 + 100},
       ImageFailure::DAMAGED,
       true},
      {"no anchor anywhere", noAnchor, ImageFailure::DAMAGED, true},
      // The library wants the volume recognition sequence too; the anchor says UDF.
      {"no volume recognition sequence", noSequence, ImageFailure::DAMAGED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fixture::TempFile file(c.bytes);
    const Descriptor fd(::open(file.path().c_str(), O_RDONLY));
    std::string diagnostics;
    std::string report;
    Output out(report, diagnostics);
    auto opened = DiscImage::open(out, fd.get(), c.bytes.size());
    ASSERT_TRUE(std::holds_alternative<ImageError>(opened));
    EXPECT_EQ(std::get<ImageError>(opened).failure, c.failure);
    EXPECT_EQ(std::get<ImageError>(opened).volumeFound, c.volumeFound);
    EXPECT_EQ(diagnostics, "");
  }
}

TEST(DiscImage, DescriptorsThatCannotBeReadNameTheFirstSectorAndTheError) {
  SKIP_WITHOUT_GENISOIMAGE();
  Image image("pal_16x9");
  ASSERT_EQ(image.made, "");
  // A descriptor open for writing only: every read fails with EBADF.
  const Descriptor writeOnly(::open(image.path.c_str(), O_WRONLY));
  std::string diagnostics;
  std::string report;
  Output out(report, diagnostics);
  const auto opened = DiscImage::open(out, writeOnly.get(), image.size());
  ASSERT_TRUE(std::holds_alternative<ImageError>(opened));
  const ImageError& error = std::get<ImageError>(opened);
  EXPECT_EQ(error.failure, ImageFailure::UNREADABLE);
  EXPECT_EQ(error.error, EBADF);
  // Not a mark of a volume could be read: the source may be an information file.
  EXPECT_FALSE(error.volumeFound);
  EXPECT_GE(error.sector, 16U);  // the library begins at the volume recognition sequence
  EXPECT_LE(error.sector, 256U);
}

TEST(DiscImage, DiscWithoutVideoTsOrInformationFiles) {
  SKIP_WITHOUT_GENISOIMAGE();
  struct Case {
    const char* what;
    std::vector<std::string> files;  // made under the root, empty
    ImageFailure failure;
  };
  const std::vector<Case> cases{
      {"no VIDEO_TS", {"AUDIO_TS/x", "README.TXT"}, ImageFailure::NO_VIDEO_TS},
      {"VIDEO_TS a file, not a folder", {"VIDEO_TS"}, ImageFailure::NO_VIDEO_TS},
      {"VIDEO_TS with no information file",
       {"VIDEO_TS/VTS_01_1.VOB", "VIDEO_TS/VTS_100_0.IFO", "VIDEO_TS/VTS_00_0.IFO"},
       ImageFailure::NO_INFORMATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::TempDirectory work;
    for (const std::string& name : c.files) {
      fs::create_directories(fs::path(work.file("root/" + name)).parent_path());
      work.write("root/" + name, std::vector<std::uint8_t>(10, 0));
    }
    fs::create_directories(work.file("root"));
    ASSERT_EQ(fixture::makeImage(work.file("root"), work.file("disc.iso"), "X"), "");
    const Descriptor fd(::open(work.file("disc.iso").c_str(), O_RDONLY));
    std::string diagnostics;
    std::string report;
    Output out(report, diagnostics);
    const auto opened = DiscImage::open(out, fd.get(), fs::file_size(work.file("disc.iso")));
    ASSERT_TRUE(std::holds_alternative<ImageError>(opened));
    EXPECT_EQ(std::get<ImageError>(opened).failure, c.failure);
  }
}

TEST(DiscImage, AFileSizeClaimingMoreThanTheImageEndsAtTheImage) {
  SKIP_WITHOUT_GENISOIMAGE();
  Image image("pal_16x9");
  ASSERT_EQ(image.made, "");
  std::string diagnostics;
  std::string report;
  Output out(report, diagnostics);
  // The image as if it ended inside VTS_01_0.IFO: the file is cut where the image is.
  auto whole = DiscImage::open(out, image.fd->get(), image.size());
  ASSERT_TRUE(std::holds_alternative<DiscImage>(whole));
  const FileLocation full = *std::get<DiscImage>(whole).locate("VTS_01_0.IFO");
  const std::uint64_t cut = full.firstByte() + 2 * 2048;  // two blocks of the file remain
  auto shorter = DiscImage::open(out, image.fd->get(), cut);
  ASSERT_TRUE(std::holds_alternative<DiscImage>(shorter));
  const std::optional<FileLocation> location = std::get<DiscImage>(shorter).locate("VTS_01_0.IFO");
  ASSERT_TRUE(location);
  EXPECT_EQ(location->size, 2U * 2048);
  ASSERT_EQ(location->extents.size(), 1U);
  EXPECT_EQ(location->extents[0].position, full.firstByte());
  EXPECT_EQ(location->extents[0].length, 2U * 2048);
}

TEST(DiscImage, ContiguousBlocksMakeOneExtent) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks;  // position, length
    std::vector<Extent> expected;
  };
  const std::vector<Case> cases{
      {"one block", {{4096, 2048}}, {{4096, 2048}}},
      {"contiguous, with a short last block",
       {{4096, 2048}, {6144, 2048}, {8192, 100}},
       {{4096, 4196}}},
      {"a gap starts an extent", {{4096, 2048}, {10240, 2048}}, {{4096, 2048}, {10240, 2048}}},
      {"backwards starts an extent",
       {{10240, 2048}, {4096, 2048}, {6144, 2048}},
       {{10240, 2048}, {4096, 4096}}},
      {"the same block twice", {{4096, 2048}, {4096, 2048}}, {{4096, 2048}, {4096, 2048}}},
      {"nothing follows a short block", {{4096, 100}, {4196, 2048}}, {{4096, 100}, {4196, 2048}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Extent> extents;
    for (const auto& [position, length] : c.blocks) {
      appendExtent(extents, position, length);
    }
    ASSERT_EQ(extents.size(), c.expected.size());
    for (std::size_t i = 0; i < extents.size(); ++i) {
      EXPECT_EQ(extents[i].position, c.expected[i].position) << i;
      EXPECT_EQ(extents[i].length, c.expected[i].length) << i;
    }
  }
}

TEST(DiscImage, InformationFileNamesInAnyCase) {
  const struct {
    const char* name;
    std::optional<unsigned> number;
    bool backup;
  } cases[] = {
      {"VIDEO_TS.IFO", 0, false},   {"video_ts.bup", 0, true},   {"VTS_01_0.IFO", 1, false},
      {"vts_99_0.Bup", 99, true},   {"VTS_00_0.IFO", {}, false}, {"VTS_01_1.IFO", {}, false},
      {"VTS_1_0.IFO", {}, false},   {"VTS_01_0.VOB", {}, false}, {"VTS_0A_0.IFO", {}, false},
      {"VIDEO_TS.IFO ", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<InformationFileName> parsed = informationFileName(c.name);
    ASSERT_EQ(parsed.has_value(), c.number.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->number, *c.number);
      EXPECT_EQ(parsed->backup, c.backup);
    }
  }
}

TEST(DiscImage, SizeOfARegularFile) {
  const fixture::TempFile file(std::vector<std::uint8_t>(5000, 1));
  const Descriptor fd(::open(file.path().c_str(), O_RDONLY));
  EXPECT_EQ(imageSize(fd.get()), 5000U);
  const Descriptor folder(::open("/", O_RDONLY));
  EXPECT_EQ(imageSize(folder.get()), std::nullopt);
}

}  // namespace

namespace {

// The library's own complaints about a damaged image never reach standard error.
TEST(DiscImage, TheLibraryWritesNothingOfItsOwn) {
  SKIP_WITHOUT_GENISOIMAGE();
  Image image("pal_16x9");
  ASSERT_EQ(image.made, "");
  std::vector<std::uint8_t> damaged = fileBytes(image.path);
  std::fill_n(damaged.begin() + 257 * 2048, 12 * 2048, 0xFF);  // the file set and the files
  const fixture::TempFile file(damaged);
  const Descriptor fd(::open(file.path().c_str(), O_RDONLY));
  std::string diagnostics;
  std::string report;
  Output out(report, diagnostics);
  testing::internal::CaptureStderr();
  const auto opened = DiscImage::open(out, fd.get(), damaged.size());
  const std::string written = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(std::holds_alternative<ImageError>(opened));
  EXPECT_EQ(std::get<ImageError>(opened).failure, ImageFailure::DAMAGED);
  EXPECT_EQ(written, "");
}

}  // namespace

namespace {

// genisoimage's UDF: the partition begins at sector 257, just after the anchor, and each
// file entry records its file with short allocation descriptors (8 bytes: the length,
// whose top two bits are the extent's type, and the partition block).
constexpr std::uint32_t PARTITION_START = 257;

struct ShortAd {
  std::uint32_t length;  // with the type in its top two bits
  std::uint32_t block;   // in the partition
};

std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= std::uint32_t{bytes[at + i]} << (8 * i);
  }
  return value;
}

// Replaces the allocation descriptors of the file entry that records the file at
// partition block `block`, and its information length.
bool rewriteEntry(std::vector<std::uint8_t>& image, std::uint32_t block, std::uint64_t length,
                  const std::vector<ShortAd>& ads) {
  for (std::size_t sector = PARTITION_START; (sector + 1) * 2048 <= image.size(); ++sector) {
    const std::size_t at = sector * 2048;
    const bool fileEntry = image[at] == 5 && image[at + 1] == 1;  // tag 261
    if (!fileEntry || le32(image, at + 168) != 0 || le32(image, at + 172) != 8 ||
        le32(image, at + 176 + 4) != block) {
      continue;
    }
    fixture::putLittle(image, at + 56, 8, length);
    fixture::putLittle(image, at + 172, 4, ads.size() * 8);
    for (std::size_t i = 0; i < ads.size(); ++i) {
      fixture::putLittle(image, at + 176 + 8 * i, 4, ads[i].length);
      fixture::putLittle(image, at + 176 + 8 * i + 4, 4, ads[i].block);
    }
    fixture::sealTag(image, at, static_cast<std::uint16_t>(176 + ads.size() * 8 - 16));
    return true;
  }
  return false;
}

// File entries edited as a hostile image would have them: the file in several extents,
// an extent the library cannot map, a size past what the descriptors record, a block
// past the image.
TEST(DiscImage, FileEntriesInSeveralExtentsAndHostileOnes) {
  SKIP_WITHOUT_GENISOIMAGE();
  Image image("pal_16x9");
  ASSERT_EQ(image.made, "");
  const std::vector<std::uint8_t> original = fileBytes(image.path);
  const std::vector<std::uint8_t> loose = fileBytes(image.videoTs + "/VTS_01_0.IFO");
  ASSERT_EQ(loose.size(), 9U * 2048);
  std::string diagnostics;
  std::string report;
  Output out(report, diagnostics);
  auto whole = DiscImage::open(out, image.fd->get(), image.size());
  ASSERT_TRUE(std::holds_alternative<DiscImage>(whole));
  const std::uint64_t first = std::get<DiscImage>(whole).locate("VTS_01_0.IFO")->firstByte();
  const auto block = static_cast<std::uint32_t>(first / 2048 - PARTITION_START);
  const std::uint64_t imageBlocks = original.size() / 2048;

  // The loose file's bytes of blocks [from, to), in order.
  const auto blocks = [&](std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
    std::vector<std::uint8_t> bytes;
    for (const auto& [from, to] : ranges) {
      bytes.insert(bytes.end(), loose.begin() + static_cast<std::ptrdiff_t>(from * 2048),
                   loose.begin() + static_cast<std::ptrdiff_t>(std::min(to * 2048, loose.size())));
    }
    return bytes;
  };
  constexpr std::uint32_t NOT_RECORDED = 1U << 30;  // allocated, not recorded
  const struct {
    const char* what;
    std::uint64_t length;
    std::vector<ShortAd> ads;
    std::vector<std::uint8_t> expected;
    std::size_t extents;
  } cases[] = {
      {"blocks 1, 0, then 2 to 8: three extents",
       loose.size(),
       {{2048, block + 1}, {2048, block}, {7 * 2048, block + 2}},
       blocks({{1, 2}, {0, 1}, {2, 9}}),
       3},
      {"two descriptors that follow on: one extent",
       loose.size(),
       {{4 * 2048, block}, {5 * 2048, block + 4}},
       loose,
       1},
      {"an extent allocated but not recorded ends the file",
       loose.size(),
       {{2 * 2048, block}, {NOT_RECORDED | 7 * 2048, block + 2}},
       blocks({{0, 2}}),
       1},
      {"a size past the descriptors ends where they do",
       std::uint64_t{1} << 40,
       {{3 * 2048, block}},
       blocks({{0, 3}}),
       1},
      {"a block past the image ends the file",
       loose.size(),
       {{2048, block}, {8 * 2048, static_cast<std::uint32_t>(imageBlocks)}},
       blocks({{0, 1}}),
       1},
      {"a size that ends inside a block", 5000, {{5000, block}}, blocks({{0, 2}, {2, 3}}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> edited = original;
    ASSERT_TRUE(rewriteEntry(edited, block, c.length, c.ads));
    const fixture::TempFile file(edited);
    const Descriptor fd(::open(file.path().c_str(), O_RDONLY));
    auto opened = DiscImage::open(out, fd.get(), edited.size());
    ASSERT_TRUE(std::holds_alternative<DiscImage>(opened)) << openedFailure(opened);
    const std::optional<FileLocation> location = std::get<DiscImage>(opened).locate("VTS_01_0.IFO");
    ASSERT_TRUE(location);
    std::vector<std::uint8_t> expected = c.expected;
    if (c.length < expected.size()) {
      expected.resize(c.length);
    }
    EXPECT_EQ(location->extents.size(), c.extents);
    EXPECT_EQ(location->size, expected.size());
    EXPECT_EQ(bytesAt(*location), expected);
  }
  EXPECT_EQ(diagnostics, "");
}

// An image whose size is not a multiple of 2048 ends inside its last block: a file whose
// extent lies in that block is read up to the image's end, a file that goes on past it is
// cut there, and an extent that begins after it holds nothing of the file.
TEST(DiscImage, AnImageThatEndsInsideItsLastBlock) {
  SKIP_WITHOUT_GENISOIMAGE();
  using fixture::ShortAllocation;
  Image image("pal_16x9");
  ASSERT_EQ(image.made, "");
  const std::vector<std::uint8_t> loose = fileBytes(image.videoTs + "/VTS_01_0.IFO");
  ASSERT_EQ(loose.size(), 9U * 2048);
  constexpr std::uint64_t HELD = 1048;  // the bytes of the last block the image holds
  const auto piece = [&](std::size_t from, std::size_t count) {
    return std::vector<std::uint8_t>(loose.begin() + static_cast<std::ptrdiff_t>(from),
                                     loose.begin() + static_cast<std::ptrdiff_t>(from + count));
  };
  // VTS_01_0.IFO's block 0 where genisoimage put it, then block 1 of it in a block appended
  // to the image: the image's last, of which it holds HELD bytes.
  const auto block0 = piece(0, 2048);
  const struct {
    const char* what;
    std::uint64_t size;              // the file entry's
    std::uint32_t secondLength;      // the second extent's
    std::uint32_t secondBlock;       // after the last block
    std::vector<std::uint8_t> held;  // what the located file holds
    std::optional<std::uint64_t> cut;
  } cases[] = {
      {"the file ends inside the last block", 2048 + HELD, HELD, 0, piece(0, 2048 + HELD), {}},
      {"the file goes on past the image", 3 * 2048, 2 * 2048, 0, piece(0, 2048 + HELD), 3 * 2048},
      {"the second extent begins past the image", 2 * 2048, 2048, 1, block0, 2 * 2048},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fixture::TempDirectory work;
    const std::string path = work.file("edited.bin");
    fs::copy_file(image.path, path);
    std::uint64_t end = 0;
    {
      fixture::UdfEditor editor(path);
      ASSERT_EQ(editor.why(), "");
      const std::uint32_t entry = editor.fileEntry("VTS_01_0.IFO");
      const std::uint32_t first = editor.allocations(entry).at(0).block;
      const std::uint32_t last = editor.append(1);
      editor.write(last, piece(2048, 2048));
      editor.setAllocations(entry, c.size, {{2048, first}, {c.secondLength, last + c.secondBlock}});
      ASSERT_EQ(editor.why(), "");
      end = (editor.partitionStart() + last) * 2048 + HELD;
    }
    fs::resize_file(path, end);
    const Descriptor fd(::open(path.c_str(), O_RDONLY));
    std::string diagnostics;
    std::string report;
    Output out(report, diagnostics);
    auto opened = DiscImage::open(out, fd.get(), end);
    ASSERT_TRUE(std::holds_alternative<DiscImage>(opened)) << openedFailure(opened);
    std::optional<std::uint64_t> cut;
    const std::optional<FileLocation> location =
        std::get<DiscImage>(opened).locate("VTS_01_0.IFO", &cut);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->size, c.held.size());
    EXPECT_EQ(bytesAt(*location), c.held);
    for (const Extent& extent : location->extents) {
      EXPECT_LE(extent.position + extent.length, end);
    }
    EXPECT_EQ(cut, c.cut);
    EXPECT_EQ(diagnostics, "");
  }
}

// What an image is up to its `size` alone: how it opens, and where each file lies.
std::string imageOutline(int fd, std::uint64_t size) {
  std::string diagnostics;
  std::string report;
  Output out(report, diagnostics);
  const auto opened = DiscImage::open(out, fd, size);
  if (const auto* error = std::get_if<ImageError>(&opened)) {
    return "error " + std::to_string(static_cast<int>(error->failure)) + " " +
           std::to_string(error->volumeFound);
  }
  const DiscImage& image = std::get<DiscImage>(opened);
  std::string outline = image.volume() + " " + image.folder();
  for (const ImageEntry& entry : image.entries()) {
    std::optional<std::uint64_t> cut;
    const std::optional<FileLocation> location = image.locate(entry.name, &cut);
    outline += "\n" + entry.name;
    if (!location) {
      outline += " none";
      continue;
    }
    outline += " size " + std::to_string(location->size.value_or(0)) + " cut " +
               std::to_string(cut.value_or(0));
    for (const Extent& extent : location->extents) {
      outline += " " + std::to_string(extent.position) + "+" + std::to_string(extent.length);
    }
  }
  return outline + "\n" + diagnostics;
}

// The image is what its size says, whatever lies after it: an image file given a size that
// ends at a block, or inside one, opens and locates as a copy cut at that size does, at
// every cut from the anchor to past the last file entry.
TEST(DiscImage, NothingPastTheImagesSizeIsRead) {
  SKIP_WITHOUT_GENISOIMAGE();
  Image image("pal_16x9");
  ASSERT_EQ(image.made, "");
  const std::vector<std::uint8_t> whole = fileBytes(image.path);
  const fixture::UdfEditor editor(image.path);
  ASSERT_EQ(editor.why(), "");
  std::uint64_t lastEntry = 0;
  for (const std::string& name : fixture::informationFiles(image.videoTs)) {
    lastEntry =
        std::max<std::uint64_t>(lastEntry, editor.partitionStart() + editor.fileEntry(name));
  }
  ASSERT_GT(lastEntry, 256U);
  const fixture::TempDirectory work;
  for (std::uint64_t block = 255; block <= lastEntry + 1; ++block) {
    for (const std::uint64_t into : {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{1000}}) {
      const std::uint64_t size = block * 2048 + into;
      SCOPED_TRACE(size);
      const std::string cut = work.file("cut.bin");
      {
        std::ofstream file(cut, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(size));
      }
      const Descriptor cutFd(::open(cut.c_str(), O_RDONLY));
      EXPECT_EQ(imageOutline(image.fd->get(), size), imageOutline(cutFd.get(), size));
    }
  }
}

// An allocation extent whose descriptors' length claims more than its sector holds (the
// library takes a file entry's claim past its sector for a damaged entry, an extent's
// as it stands): its descriptors are read up to the sector's end, where zeros are empty
// descriptors, and the file is where the real descriptors put it.
TEST(DiscImage, AnAllocationExtentsLengthPastItsSectorIsCutAtIt) {
  SKIP_WITHOUT_GENISOIMAGE();
  using fixture::NEXT_EXTENT;
  Image image("pal_16x9");
  ASSERT_EQ(image.made, "");
  const std::vector<std::uint8_t> loose = fileBytes(image.videoTs + "/VTS_01_0.IFO");
  // One descriptor past the sector's 2024 bytes of them, and far past.
  for (const std::uint32_t claimed : {2032U, 60000U}) {
    SCOPED_TRACE(claimed);
    const fixture::TempDirectory work;
    const std::string path = work.file("edited.bin");
    fs::copy_file(image.path, path);
    std::uint64_t extentAt = 0;
    {
      fixture::UdfEditor editor(path);
      ASSERT_EQ(editor.why(), "");
      const std::uint32_t entry = editor.fileEntry("VTS_01_0.IFO");
      const std::uint32_t first = editor.allocations(entry).at(0).block;
      const std::uint32_t extent = editor.append(1);
      editor.setAllocations(entry, loose.size(), {{2 * 2048, first}, {NEXT_EXTENT | 2048, extent}});
      editor.writeAllocationExtent(extent, {{7 * 2048, first + 2}});
      ASSERT_EQ(editor.why(), "");
      extentAt = (editor.partitionStart() + extent) * 2048;
    }
    // The length field raised, the tag sealed over the bytes it covered before.
    std::vector<std::uint8_t> bytes = fileBytes(path);
    const auto covered =
        static_cast<std::uint16_t>(bytes[extentAt + 10] | bytes[extentAt + 11] << 8);
    fixture::putLittle(bytes, extentAt + 20, 4, claimed);
    fixture::sealTag(bytes, extentAt, covered);
    const fixture::TempFile edited(bytes);
    const Descriptor fd(::open(edited.path().c_str(), O_RDONLY));
    std::string diagnostics;
    std::string report;
    Output out(report, diagnostics);
    auto opened = DiscImage::open(out, fd.get(), bytes.size());
    ASSERT_TRUE(std::holds_alternative<DiscImage>(opened)) << openedFailure(opened);
    const std::optional<FileLocation> location = std::get<DiscImage>(opened).locate("VTS_01_0.IFO");
    ASSERT_TRUE(location);
    EXPECT_EQ(location->extents.size(), 1U);
    EXPECT_EQ(location->size, loose.size());
    EXPECT_EQ(bytesAt(*location), loose);
  }
}

}  // namespace

namespace {

// A volume name with control bytes in it (genisoimage writes none: they are put into
// the image's descriptors by hand) is kept as decoded; text prints those bytes as \xNN,
// JSON as its own escapes.
TEST(DiscImage, AVolumeNameWithControlBytesPrintsAsText) {
  SKIP_WITHOUT_GENISOIMAGE();
  Image image("pal_16x9", false, "A_B_C");
  ASSERT_EQ(image.made, "");
  std::vector<std::uint8_t> edited = fileBytes(image.path);
  // The name as a UDF d-string of 8-bit characters, in the volume descriptors (from
  // sector 32) and the file set descriptor.
  const std::string spelt =
      "\x08"
      "A_B_C";
  std::size_t names = 0;
  for (std::size_t sector = 32; (sector + 1) * 2048 <= edited.size(); ++sector) {
    const auto begin = edited.begin() + static_cast<std::ptrdiff_t>(sector * 2048);
    auto at = std::search(begin, begin + 2048, spelt.begin(), spelt.end());
    if (at == begin + 2048) {
      continue;
    }
    at[2] = 0x01;  // A\x01B\x1bC
    at[4] = 0x1B;
    fixture::sealTag(
        edited, sector * 2048,
        static_cast<std::uint16_t>(edited[sector * 2048 + 10] | edited[sector * 2048 + 11] << 8));
    ++names;
  }
  ASSERT_GT(names, 0U);
  const fixture::TempFile file(edited);
  const Descriptor fd(::open(file.path().c_str(), O_RDONLY));
  std::string diagnostics;
  std::string report;
  Output out(report, diagnostics);
  auto opened = DiscImage::open(out, fd.get(), edited.size());
  ASSERT_TRUE(std::holds_alternative<DiscImage>(opened)) << openedFailure(opened);
  EXPECT_EQ(std::get<DiscImage>(opened).volume(),
            "A\x01"
            "B\x1b"
            "C");
  const fixture::Run text = fixture::runTool({"--titles", file.path()});
  EXPECT_NE(text.out.find(": volume A\\x01B\\x1bC, "), std::string::npos) << text.out;
  const fixture::Run json = fixture::runTool({"--titles", "--json", file.path()});
  EXPECT_NE(json.out.find("\"volume\": \"A\\u0001B\\u001bC\""), std::string::npos) << json.out;
}

// An image cut before its root directory's file entry: what lies past the image's end is
// not read, though the file behind the descriptor goes on, and the image does not open.
TEST(DiscImage, BlocksPastTheImageAreNotRead) {
  SKIP_WITHOUT_GENISOIMAGE();
  Image image("pal_16x9");
  ASSERT_EQ(image.made, "");
  std::string diagnostics;
  std::string report;
  Output out(report, diagnostics);
  // The anchor at sector 256 and the file set descriptor at 257 lie inside the first 258
  // sectors; the root directory follows them.
  const auto opened = DiscImage::open(out, image.fd->get(), 258 * 2048);
  ASSERT_TRUE(std::holds_alternative<ImageError>(opened));
  EXPECT_EQ(std::get<ImageError>(opened).failure, ImageFailure::DAMAGED);
  EXPECT_TRUE(
      std::holds_alternative<DiscImage>(DiscImage::open(out, image.fd->get(), image.size())));
}

}  // namespace

namespace {

// Every finding of the disc image fuzzer, kept in tests/fuzz/image_findings as the
// fuzzer's sector records: each opens to an image or a reason, and every location it
// gives lies inside the image.
TEST(DiscImage, FuzzFindingsStayFixed) {
  const fs::path findings = fs::path(IFO_SOURCE_DIR) / "tests" / "fuzz" / "image_findings";
  std::size_t replayed = 0;
  for (const auto& entry : fs::directory_iterator(findings)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::vector<std::uint8_t> records = fileBytes(entry.path().string());
    std::size_t size = 0;
    // A sparse file, as the fuzzer's image is: a size record may make it a gigabyte.
    const fixture::TempFile file(std::vector<std::uint8_t>{});
    const Descriptor fd(::open(file.path().c_str(), O_RDWR));
    for (const image_records::Sector& sector : image_records::sectorsOf(records, size)) {
      ASSERT_EQ(::pwrite(fd.get(), sector.bytes.data(), sector.bytes.size(),
                         static_cast<off_t>(sector.number * 2048)),
                static_cast<ssize_t>(sector.bytes.size()));
    }
    ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(size)), 0);
    std::string diagnostics;
    std::string report;
    Output out(report, diagnostics);
    auto opened = DiscImage::open(out, fd.get(), size);
    if (const auto* disc = std::get_if<DiscImage>(&opened)) {
      for (const ImageEntry& name : disc->entries()) {
        if (const auto location = disc->locate(name.name)) {
          for (const Extent& extent : location->extents) {
            EXPECT_LE(extent.position + extent.length, size);
          }
        }
      }
    }
    ++replayed;
  }
  EXPECT_GT(replayed, 0U);
}

}  // namespace

namespace {

// Hostile images, each made from a fixture image by editing a few of its descriptors,
// run through the built tool: none hangs, none takes much memory or time, and each
// says what it is in its first line. Peak memory and time are the child's, measured.
TEST(DiscImage, HostileImagesEndQuicklyInBoundedMemory) {
  SKIP_WITHOUT_GENISOIMAGE();
  using fixture::NEXT_EXTENT;
  using fixture::ShortAllocation;
  using fixture::UdfEditor;
  constexpr std::uint32_t GIGABYTE_ENTRY = 0x3FFFF800;  // the largest extent, 1 GiB less 2 KiB
  constexpr std::uint64_t SPARSE_IMAGE = std::uint64_t{1100} << 20;
  // The image grown (sparse) to 1100 MiB, so that a gigabyte's extent lies inside it.
  const auto growToSparse = [&](UdfEditor& image) {
    image.append(SPARSE_IMAGE / 2048 - image.partitionStart() - image.append(0));
  };
  // The VIDEO_TS directory's file entry, its extents followed by a chain of allocation
  // extents that `chain` writes at blocks it appends.
  const auto chainDirectory = [](UdfEditor& image, std::uint32_t blocks,
                                 const std::function<void(UdfEditor&, std::uint32_t)>& chain) {
    const std::uint32_t directory = image.fileEntry("VIDEO_TS");
    std::vector<ShortAllocation> allocations = image.allocations(directory);
    const std::uint32_t first = image.append(blocks);
    allocations.push_back({NEXT_EXTENT | 2048, first});
    image.setAllocations(directory, image.size(directory), allocations);
    chain(image, first);
  };
  // VTS_01_0.IFO's descriptors: a chain of `extents` allocation extents of 252 empty
  // descriptors each, then its data in one gigabyte extent.
  const auto floodFile = [](UdfEditor& image, std::uint32_t extents) {
    const std::uint32_t file = image.fileEntry("VTS_01_0.IFO");
    const std::uint32_t data = image.allocations(file).at(0).block;
    const std::uint32_t first = image.append(extents + 1);
    image.setAllocations(file, GIGABYTE_ENTRY, {{NEXT_EXTENT | 2048, first}});
    for (std::uint32_t i = 0; i < extents; ++i) {
      std::vector<ShortAllocation> flood(252);
      flood.push_back({NEXT_EXTENT | 2048, first + i + 1});
      image.writeAllocationExtent(first + i, flood);
    }
    image.writeAllocationExtent(first + extents, {{GIGABYTE_ENTRY, data}});
  };
  const std::string overrun = ": the UDF file system is damaged: its descriptors lead past " +
                              std::to_string(IMAGE_SECTOR_CEILING) + " sectors";
  const struct {
    const char* what;
    std::function<void(UdfEditor&)> edit;
    std::vector<std::string> options;
    int status;
    std::string firstLine;  // after "ifo-report: IMAGE", or the whole line when empty
  } cases[] = {
      {"a chain of allocation extents that points at itself",
       [&](UdfEditor& image) {
         chainDirectory(image, 1, [](UdfEditor& edited, std::uint32_t at) {
           edited.writeAllocationExtent(at, {{NEXT_EXTENT | 2048, at}});
         });
       },
       {},
       255,
       overrun},
      {"two allocation extents that point at each other",
       [&](UdfEditor& image) {
         chainDirectory(image, 2, [](UdfEditor& edited, std::uint32_t at) {
           edited.writeAllocationExtent(at, {{NEXT_EXTENT | 2048, at + 1}});
           edited.writeAllocationExtent(at + 1, {{NEXT_EXTENT | 2048, at}});
         });
       },
       {"--titles"},
       255,
       overrun},
      {"a zero-length extent before the chain that points at itself",
       [&](UdfEditor& image) {
         chainDirectory(image, 1, [](UdfEditor& edited, std::uint32_t at) {
           edited.writeAllocationExtent(at, {{0, 0}, {NEXT_EXTENT | 2048, at}});
         });
       },
       {"--commands"},
       255,
       overrun},
      {"VIDEO_TS's file entry a gigabyte long, in an 1100 MiB image",
       [&](UdfEditor& image) {
         growToSparse(image);
         image.setEntryLength("VIDEO_TS", GIGABYTE_ENTRY);
       },
       {},
       255,
       overrun},
      {"VTS_01_0.IFO's file entry a gigabyte long, in an 1100 MiB image",
       [&](UdfEditor& image) {
         growToSparse(image);
         image.setEntryLength("VTS_01_0.IFO", GIGABYTE_ENTRY);
       },
       {"--titles"},
       255,
       overrun},
      {"the VIDEO_TS directory a gigabyte long, in an 1100 MiB image",
       [&](UdfEditor& image) {
         growToSparse(image);
         const std::uint32_t directory = image.fileEntry("VIDEO_TS");
         const std::uint32_t block = image.allocations(directory).at(0).block;
         image.setAllocations(directory, GIGABYTE_ENTRY, {{GIGABYTE_ENTRY, block}});
       },
       {},
       255,
       overrun},
      {"a VIDEO_TS directory of 2,000,000 entries (128 MB)",
       [&](UdfEditor& image) {
         // 64-byte entries, 32 a block, each naming VTS_01_0.IFO's file entry; written
         // as far as the ceiling and a little more, the rest sparse.
         constexpr std::uint64_t ENTRIES = 2'000'000;
         const std::uint32_t file = image.fileEntry("VTS_01_0.IFO");
         const std::uint32_t directory = image.fileEntry("VIDEO_TS");
         const std::uint32_t first = image.append(ENTRIES / 32);
         image.writeFileIdentifiers(first, IMAGE_SECTOR_CEILING + 64, file);
         image.setAllocations(directory, ENTRIES * 64,
                              {{static_cast<std::uint32_t>(ENTRIES * 64), first}});
       },
       {"--titles"},
       255,
       overrun},
      {"40,320 empty allocation descriptors before VTS_01_0.IFO's gigabyte extent",
       [&](UdfEditor& image) {
         floodFile(image, 160);
         growToSparse(image);
       },
       {"--titles"},
       255,
       overrun},
      {"15,120 empty allocation descriptors in 60 extents before the gigabyte extent",
       [&](UdfEditor& image) {
         floodFile(image, 60);
         growToSparse(image);
       },
       {"--titles"},
       0,
       ""},
      {"VTS_01_0.IFO's size 2^63",
       [&](UdfEditor& image) {
         const std::uint32_t file = image.fileEntry("VTS_01_0.IFO");
         image.setAllocations(file, std::uint64_t{1} << 63, image.allocations(file));
       },
       {"--titles"},
       0,
       ""},
      {"VTS_01_0.IFO's size 2^64 - 1",
       [&](UdfEditor& image) {
         const std::uint32_t file = image.fileEntry("VTS_01_0.IFO");
         image.setAllocations(file, UINT64_MAX, image.allocations(file));
       },
       {"-t", "1"},
       0,
       ""},
  };
  const fixture::Run idle = fixture::runToolMeasured({"--version"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Image image("two_titlesets");
    ASSERT_EQ(image.made, "");
    std::vector<std::string> args = c.options;
    args.push_back(image.path);
    const fixture::Run original = fixture::runTool(args);
    {
      UdfEditor editor(image.path);
      c.edit(editor);
      ASSERT_EQ(editor.why(), "");
    }
    const fixture::Run run = fixture::runTool(args);
    // Measured apart: the leak checker of a sanitized build cannot run under the tracing
    // that reads the peak, and fails the traced run's status.
    const auto start = std::chrono::steady_clock::now();
    const fixture::Run measured = fixture::runToolMeasured(args);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string firstLine = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(firstLine, c.firstLine.empty() ? "" : "ifo-report: " + image.path + c.firstLine);
    if (c.status == 0) {
      // The file read as the extents hold it: the report of the unedited image.
      EXPECT_EQ(run.out, original.out);
    } else {
      EXPECT_EQ(run.out, "");
    }
    if (measured.peakResidentKiB != 0) {
      // Over the tool's own footprint, which the sanitizers' runtime alone makes some
      // 50 MiB: what the image claims (a gigabyte) is never what memory holds.
      EXPECT_LE(measured.peakResidentKiB, idle.peakResidentKiB + 32U * 1024);
    }
    EXPECT_LT(took.count(), 2.0);
  }
}

}  // namespace
