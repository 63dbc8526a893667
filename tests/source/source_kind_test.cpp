// What a source is comes from what it is: a file that begins with an information file's
// identifier is one, whatever its later sectors look like, and it is never probed as a
// disc image; any other file is an image only when it holds a UDF volume's marks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "corpus_cases.hpp"
#include "fixture/expected_text.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/udf_images.hpp"
#include "io/output.hpp"
#include "source/source.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t SECTOR = 2048;

// A title set's header sector and 101 sectors whose first 16 bytes pass a descriptor
// tag's checksum; its header locates no table.
const std::string REPRODUCER = std::string(IFO_SOURCE_DIR) + "/tests/data/refused-as-image.IFO";

std::vector<std::uint8_t> fileBytes(const std::string& path) {
  const std::string text = fixture::readFile(path).value_or("");
  return {text.begin(), text.end()};
}

// A descriptor tag at `at`: identifier, version, checksum and the sector it names.
void writeTag(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t identifier,
              std::uint16_t version, std::uint32_t location) {
  bytes[at] = static_cast<std::uint8_t>(identifier);
  bytes[at + 1] = static_cast<std::uint8_t>(identifier >> 8);
  bytes[at + 2] = static_cast<std::uint8_t>(version);
  bytes[at + 3] = static_cast<std::uint8_t>(version >> 8);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[at + 12 + i] = static_cast<std::uint8_t>(location >> (8 * i));
  }
  unsigned sum = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    sum += i == 4 ? 0U : bytes[at + i];
  }
  bytes[at + 4] = static_cast<std::uint8_t>(sum);
}

// An information file whose later sectors look, sector by sector, like a UDF volume's:
// `base` (a real title set or video manager) grown to `sectors` sectors, many of which
// begin with a checksummed tag (anchors, volume and file set descriptors, file entries),
// with a volume recognition sequence at sector 16 and anchors where an image has them.
std::vector<std::uint8_t> decoyFile(const std::vector<std::uint8_t>& base, std::size_t sectors,
                                    std::mt19937& random) {
  std::vector<std::uint8_t> bytes = base;
  bytes.resize(std::max(bytes.size(), sectors * SECTOR));
  const std::size_t count = bytes.size() / SECTOR;
  constexpr std::uint16_t IDENTIFIERS[] = {1, 2, 5, 6, 7, 8, 256, 257, 261, 266};
  for (std::size_t sector = 1; sector < count; ++sector) {
    if (random() % 3 == 0) {
      const std::uint16_t identifier = IDENTIFIERS[random() % std::size(IDENTIFIERS)];
      writeTag(bytes, sector * SECTOR, identifier, 2, static_cast<std::uint32_t>(sector));
    }
  }
  if (count > 17 && random() % 2 == 0) {
    const std::string sequence[] = {"BEA01", "NSR02", "TEA01"};
    for (std::size_t i = 0; i < 3; ++i) {
      bytes[(16 + i) * SECTOR] = 0;
      std::copy(sequence[i].begin(), sequence[i].end(),
                bytes.begin() + static_cast<std::ptrdiff_t>((16 + i) * SECTOR + 1));
    }
  }
  for (const std::size_t anchor : {std::size_t{256}, count - 1, count - 257}) {
    if (anchor > 0 && anchor < count && random() % 2 == 0) {
      writeTag(bytes, anchor * SECTOR, 2, 2, static_cast<std::uint32_t>(anchor));
    }
  }
  return bytes;
}

// The real information files the decoys grow from: every authored fixture's, and every
// corpus case that begins with an identifier.
std::vector<std::vector<std::uint8_t>> baseFiles() {
  std::vector<std::vector<std::uint8_t>> bases;
  for (const char* disc :
       {"large_tables", "menu_langs", "ntsc_4x3", "pal_16x9", "still_cells", "two_titlesets"}) {
    for (const auto& entry : fs::directory_iterator(fixture::authoredFolder(disc))) {
      if (entry.path().extension() == ".IFO") {
        bases.push_back(fileBytes(entry.path().string()));
      }
    }
  }
  for (const corpus::Case& item : corpus::cases()) {
    const std::string start(
        item.image.begin(),
        item.image.begin() + std::min<std::ptrdiff_t>(12, std::ssize(item.image)));
    // Those whose reports run to their budget would only make the run long.
    if ((start == "DVDVIDEO-VTS" || start == "DVDVIDEO-VMG") && !corpus::budgetOf(item) &&
        item.out.size() < 65536) {
      bases.push_back(item.image);
    }
  }
  return bases;
}

TEST(SourceKind, TheReproducerReportsWholeAsAPathOnStandardInputAndThroughAPipe) {
  const std::string expected = fixture::ZERO_VIDEO_SECTION + fixture::NO_ADDRESS_TABLES;
  const std::vector<std::uint8_t> bytes = fileBytes(REPRODUCER);
  ASSERT_EQ(bytes.size(), 264444U);
  const fixture::Run asPath = fixture::runTool({REPRODUCER});
  const fixture::Run asInput = fixture::runToolWith({"-"}, {.inputFile = REPRODUCER});
  const fixture::Run asPipe = fixture::runToolWith({"-"}, {.inputPipe = bytes});
  for (const fixture::Run* run : {&asPath, &asInput, &asPipe}) {
    EXPECT_EQ(run->status, 0);
    EXPECT_EQ(run->err, "");
    EXPECT_EQ(run->out, expected);
  }
}

// Thousands of information files dressed as UDF volumes from sector 1 on: every one is an
// information file as a SOURCE, and its report is the driver's with no word of images.
TEST(SourceKind, NoInformationFileIsTakenForADiscImage) {
  std::mt19937 random(20270104);
  const std::vector<std::vector<std::uint8_t>> bases = baseFiles();
  ASSERT_GE(bases.size(), 10U);
  constexpr int FILES = 3000;
  for (int i = 0; i < FILES; ++i) {
    const std::vector<std::uint8_t>& base = bases[static_cast<std::size_t>(i) % bases.size()];
    const std::size_t sectors = 24 + random() % 400;
    const std::vector<std::uint8_t> bytes = decoyFile(base, sectors, random);
    SCOPED_TRACE("file " + std::to_string(i) + " of " + std::to_string(bytes.size()) + " bytes");
    const fixture::TempFile file(bytes);
    std::string report;
    std::string diagnostics;
    Output out(report, diagnostics);
    const OpenedSource opened = openSource(out, file.path());
    ASSERT_TRUE(std::holds_alternative<InformationFile>(opened));
    EXPECT_EQ(diagnostics, "");
    if (i % 100 == 0) {
      const fixture::Run run = fixture::dump(bytes);
      EXPECT_EQ(run.err.find("UDF"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("image"), std::string::npos) << run.err;
    }
  }
}

// An information file as a SOURCE is read where its report reads, and nowhere else: a
// file whose header locates no table is read within its first sector alone, however its
// later sectors look.
TEST(SourceKind, AnInformationFileReadsNoSectorBeyondItsReport) {
  std::mt19937 random(34);
  const std::vector<std::uint8_t> header = fileBytes(REPRODUCER);
  const std::vector<std::uint8_t> headerSector(header.begin(), header.begin() + SECTOR);
  for (int i = 0; i < 12; ++i) {
    const std::vector<std::uint8_t> bytes = decoyFile(headerSector, 130 + random() % 500, random);
    const fixture::TempFile file(bytes);
    const fixture::TempFile log(std::vector<std::uint8_t>{});
    const char* asan = std::getenv("ASAN_OPTIONS");
    const fixture::Run run = fixture::runToolWith(
        {file.path()}, {.environment = {{"LD_PRELOAD", READ_FAULTS_LIBRARY},
                                        {"READ_FAULTS_FILE", file.path()},
                                        {"READ_FAULTS_LOG", log.path()},
                                        {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") +
                                                             ":verify_asan_link_order=0"}}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::istringstream reads(fixture::readFile(log.path()).value_or(""));
    long long offset = 0;
    std::size_t count = 0;
    int lines = 0;
    while (reads >> offset >> count) {
      ++lines;
      EXPECT_GE(offset, 0);
      EXPECT_LT(static_cast<std::uint64_t>(offset), SECTOR) << "a read of " << count << " bytes";
    }
    EXPECT_GE(lines, 1);  // the log is written: the header was read through it
  }
}

}  // namespace
