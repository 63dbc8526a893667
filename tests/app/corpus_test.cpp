// Hostile input: the seed images pass clean, every file of the corpus of broken files
// runs through the whole report, and a small file that claims huge tables stays small
// in memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_cases.hpp"
#include "fixture/expected_text.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "report/ifo_main.hpp"
#include "seeds.hpp"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::IfoBuilder;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// Every diagnostic the tool writes is one of these: a warning or note about a malformed
// or damaged file, the error-text printer's reports of a failed table load, a
// "path/line: " report, a write error, or one of the driver's two failures with its
// reason.
bool isKnownDiagnostic(std::string_view line) {
  static constexpr std::string_view PREFIXES[] = {
      "ifo-report: warning: ",
      "ifo-report: note: ",
      "ifo-report: write error: ",
      "ifo-report: FILE: ",
      "malloc: ",
      "ifoReadLB: ",
      "realloc: ",
      "error opening file ",
      "error initializing ifo.",
  };
  for (const std::string_view prefix : PREFIXES) {
    if (line.starts_with(prefix)) {
      return true;
    }
  }
  // "src/<layer>/<module>.cpp/<line>: ..." (the part-of-title module writes no blank after it).
  if (!line.starts_with("src/")) {
    return false;
  }
  const std::size_t slash = line.find(".cpp/");
  if (slash == std::string_view::npos) {
    return false;
  }
  std::size_t digits = slash + 5;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])) != 0) {
    ++digits;
  }
  return digits > slash + 5 && digits < line.size() && line[digits] == ':';
}

// Fails for every line of standard error that is not a known diagnostic, and for a last
// line left open.
void expectKnownDiagnostics(std::string_view err) {
  while (!err.empty()) {
    const std::size_t end = err.find('\n');
    ASSERT_NE(end, std::string_view::npos) << "diagnostic without its newline: " << err;
    const std::string_view line = err.substr(0, end);
    EXPECT_TRUE(isKnownDiagnostic(line)) << "unknown diagnostic: " << line;
    err.remove_prefix(end + 1);
  }
}

TEST(CorpusSupport, KnownDiagnostics) {
  EXPECT_TRUE(isKnownDiagnostic("ifo-report: warning: cell address table at 0x8: cut"));
  EXPECT_TRUE(
      isKnownDiagnostic("ifoReadLB: time map table at sector 0x5 lies past the end of the file"));
  EXPECT_TRUE(isKnownDiagnostic("src/io/misc.cpp/103: error in lseek"));
  EXPECT_TRUE(isKnownDiagnostic("ifo-report: note: the backup FILE.BUP holds the same tables"));
  EXPECT_TRUE(isKnownDiagnostic("ifo-report: FILE: Is a directory"));
  EXPECT_FALSE(isKnownDiagnostic("ifo-report: other: Is a directory"));
  EXPECT_TRUE(isKnownDiagnostic("src/report/ifo_ptt.cpp/12:no ifo structure present"));
  EXPECT_FALSE(isKnownDiagnostic("warning: cut"));
  EXPECT_FALSE(isKnownDiagnostic("src/io/misc.cpp/: error in lseek"));
  EXPECT_FALSE(isKnownDiagnostic("src/io/misc.cpp/12"));
  EXPECT_FALSE(isKnownDiagnostic("AddressSanitizer: heap-buffer-overflow"));
}

// The seeds are well-formed, so their reports raise no diagnostic at all, but for the
// one warning that the seed of neither kind is no information file.
TEST(Seeds, ReportWithoutDiagnostics) {
  for (const seeds::Seed& seed : seeds::all()) {
    SCOPED_TRACE(seed.name);
    const fixture::Run run = fixture::dump(seed.image);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, seed.name == "neither_kind" ? fixture::NOT_AN_INFORMATION_FILE : "");
  }
}

// The corpus: tests/corpus/NAME.ifo, with NAME.out and NAME.err (the exact standard
// output and standard error) and, for an exit status other than 0, NAME.status.
const fs::path CORPUS = fs::path(IFO_SOURCE_DIR) / "tests" / "corpus";

std::vector<std::string> corpusNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(CORPUS, error)) {
    if (entry.path().extension() == ".ifo") {
      names.push_back(entry.path().stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> corpusFile(const std::string& name, const char* extension) {
  return fixture::readFile((CORPUS / name).replace_extension(extension));
}

// The replay: each file from disk through the whole driver, against what stands beside it.
TEST(Corpus, EveryFileRunsThroughTheWholeReport) {
  for (const std::string& name : corpusNames()) {
    SCOPED_TRACE(name);
    const std::optional<std::string> input = corpusFile(name, ".ifo");
    const std::optional<std::string> out = corpusFile(name, ".out");
    const std::optional<std::string> err = corpusFile(name, ".err");
    ASSERT_TRUE(input && out && err) << "a file of the corpus without its .out or .err";
    const std::optional<std::string> status = corpusFile(name, ".status");
    const std::optional<std::string> budget = corpusFile(name, ".budget");
    const fixture::Run run =
        fixture::dump(std::vector<std::uint8_t>(input->begin(), input->end()),
                      budget ? std::optional<std::uint64_t>(std::stoull(*budget)) : std::nullopt);
    EXPECT_EQ(run.status, status ? std::stoi(*status) : 0);
    EXPECT_EQ(run.out, *out);
    EXPECT_EQ(run.err, *err);
  }
}

// Each file of the corpus as both files of a disc, VIDEO_TS.IFO and VTS_01_0.IFO, in a
// folder named TMP: the overview the built tool prints, against the text kept in
// tests/corpus/as_discs (NAME.titles.out and NAME.titles.err, as the tool printed them
// before its source handling was reworked, each loader line since begun with the name of
// the file it is about; the run is expected to keep them).
TEST(Corpus, EveryFileAsADiscKeepsItsOverview) {
  const fs::path kept = CORPUS / "as_discs";
  for (const std::string& name : corpusNames()) {
    SCOPED_TRACE(name);
    const std::optional<std::string> input = corpusFile(name, ".ifo");
    const std::optional<std::string> out =
        fixture::readFile((kept / (name + ".titles.out")).string());
    const std::optional<std::string> err =
        fixture::readFile((kept / (name + ".titles.err")).string());
    ASSERT_TRUE(input && out && err) << "a file of the corpus without its kept overview";
    const std::vector<std::uint8_t> image(input->begin(), input->end());
    const fixture::TempDirectory work;
    fs::create_directory(work.file("TMP"));
    work.write("TMP/VIDEO_TS.IFO", image);
    work.write("TMP/VTS_01_0.IFO", image);
    const fixture::Run run = fixture::runToolWith({"--titles", "TMP"}, {.directory = work.path()});
    // A disc of which nothing can be read has no overview, only its lines, and fails.
    EXPECT_EQ(run.status, out->empty() ? 255 : 0);
    EXPECT_EQ(run.out, *out);
    EXPECT_EQ(run.err, *err);
  }
}

// An empty or misplaced corpus must not pass as a corpus without faults.
TEST(CorpusSupport, CorpusIsThere) {
  EXPECT_GE(corpusNames().size(), 5U) << CORPUS;
}

// Each broken file of the table reports exactly what its case spells out.
TEST(CorpusCases, ReportExactly) {
  for (const corpus::Case& item : corpus::cases()) {
    SCOPED_TRACE(item.name);
    const fixture::Run run = fixture::dump(item.image, corpus::budgetOf(item));
    EXPECT_EQ(run.status, item.status);
    EXPECT_EQ(run.out, item.out);
    EXPECT_EQ(run.err, item.err);
  }
}

// tests/corpus is the table written out (corpus_generator), and holds nothing else, so
// that the replay above and the fuzzer's seeds are the cases checked here.
TEST(CorpusCases, CommittedFilesAreTheTable) {
  std::vector<std::string> names;
  for (const corpus::Case& item : corpus::cases()) {
    SCOPED_TRACE(item.name);
    names.push_back(item.name);
    const std::string image(item.image.begin(), item.image.end());
    EXPECT_EQ(corpusFile(item.name, ".ifo"), image);
    EXPECT_EQ(corpusFile(item.name, ".out"), item.out);
    EXPECT_EQ(corpusFile(item.name, ".err"), item.err);
    const std::optional<std::string> status =
        item.status == 0 ? std::nullopt : std::optional(std::to_string(item.status) + "\n");
    EXPECT_EQ(corpusFile(item.name, ".status"), status);
    const std::optional<std::uint64_t> budget = corpus::budgetOf(item);
    EXPECT_EQ(corpusFile(item.name, ".budget"),
              budget ? std::optional(std::to_string(*budget) + "\n") : std::nullopt);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(corpusNames(), names) << "regenerate: corpus_generator tests/corpus";
}

// Every table of a title set claims the largest end address, and every count is 0xFFFF:
// each is a sector of 0xFF bytes. Its record offsets, 0xFFFFFFFF too, lie past the file,
// which keeps the report small (offsets of 0 would locate the tables themselves, over
// and over).
std::vector<std::uint8_t> claimsHugeTables() {
  IfoBuilder builder = IfoBuilder::titleSet();
  for (const Slot slot : TABLE_SLOTS) {
    builder.slot(slot, ifoSlotNumber(slot), Bytes(SECTOR_SIZE, 0xFF));
  }
  fixture::audioCount(builder.header(), 0xFF);
  fixture::subpictureCount(builder.header(), 0xFF);
  return builder.image();
}

// The tool's run over `image`, whose peak resident memory must stay within what the tool
// needs to run at all (its run over an empty file), plus the file, plus a few MiB of slack.
// Nothing when the child's memory cannot be read here.
std::optional<fixture::Run> runWithinTheFileSize(const std::vector<std::uint8_t>& image) {
  const fixture::TempFile empty(std::vector<std::uint8_t>{});
  const fixture::TempFile file(image);
  const fixture::Run baseline = fixture::runToolMeasured({empty.path()});
  const fixture::Run run = fixture::runToolMeasured({file.path()});
  if (baseline.peakResidentKiB == 0 || run.peakResidentKiB == 0) {
    return std::nullopt;
  }
  EXPECT_EQ(run.status, 0);
  expectKnownDiagnostics(run.err);
  const std::size_t boundKiB = baseline.peakResidentKiB + image.size() / 1024 + 4 * 1024;
  EXPECT_LE(run.peakResidentKiB, boundKiB)
      << "baseline " << baseline.peakResidentKiB << " KiB, file " << image.size() << " bytes";
  return run;
}

TEST(Memory, HugeClaimsStayWithinTheFileSize) {
  if (ADDRESS_SANITIZER) {
    GTEST_SKIP() << "the sanitizer's shadow memory swamps the measurement";
  }
  const std::vector<std::uint8_t> image = claimsHugeTables();
  ASSERT_LE(image.size(), std::size_t{20} * 1024);
  if (!runWithinTheFileSize(image)) {
    GTEST_SKIP() << "the child's memory cannot be read here (tracing refused)";
  }
}

// Eight tables at sectors 1 to 8 of a 2 MiB file, each claiming the largest end address:
// their ranges run to the end of the file, over each other. Loaded each on its own they
// would cost eight times the file; the tables share the file's bytes instead.
TEST(Memory, OverlappingTablesCostTheFileOnce) {
  if (ADDRESS_SANITIZER) {
    GTEST_SKIP() << "the sanitizer's shadow memory swamps the measurement";
  }
  constexpr std::size_t FILE_SIZE = std::size_t{2} << 20;
  IfoBuilder builder = IfoBuilder::titleSet();
  for (const Slot slot : TABLE_SLOTS) {
    builder.slot(slot, ifoSlotNumber(slot), Bytes().be32(ifoEndAddressAt(slot), 0xFFFFFFFF));
  }
  builder.place(FILE_SIZE - 1, Bytes{0});
  const std::vector<std::uint8_t> image = builder.image();
  ASSERT_EQ(image.size(), FILE_SIZE);
  const std::optional<fixture::Run> run = runWithinTheFileSize(image);
  if (!run) {
    GTEST_SKIP() << "the child's memory cannot be read here (tracing refused)";
  }
  EXPECT_EQ(fixture::occurrences(run->err, "runs past the end of the file"), 8U);
}

// A sparse file of `size` bytes in `directory`, holding each of `pieces` at its offset.
std::string sparseFile(const fixture::TempDirectory& directory, std::uint64_t size,
                       const std::vector<std::pair<std::uint64_t, Bytes>>& pieces) {
  const std::string path = directory.file("sparse.ifo");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  for (const auto& [offset, bytes] : pieces) {
    const auto data = bytes.span();
    EXPECT_EQ(::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(data.size()));
  }
  ::close(fd);
  return path;
}

// Eight tables 4 GiB apart in a sparse file of some 34 GB, each claiming the largest end
// address, which the file holds: loaded as they claim they would ask for 32 GiB. The first
// takes what the memory ceiling allows; the rest keep their first sector.
TEST(Memory, EightHugeClaimsInASparseFileStayUnderTheCeiling) {
  if (ADDRESS_SANITIZER) {
    GTEST_SKIP() << "the sanitizer's shadow memory swamps the measurement";
  }
  constexpr std::uint32_t SECTORS_APART = std::uint32_t{1} << 21;  // 4 GiB
  IfoBuilder builder = IfoBuilder::titleSet();
  std::vector<std::pair<std::uint64_t, Bytes>> pieces;
  const std::array<const char*, 8> names{
      "part-of-title table",      "title program chain table", "menu program chain unit table",
      "time map table",           "menu cell address table",   "menu VOBU address map",
      "title cell address table", "title VOBU address map"};
  std::string expectedErr;
  for (std::size_t i = 0; i < TITLE_SET_TABLES.size(); ++i) {
    const TablePointer& pointer = TITLE_SET_TABLES[i];
    const std::uint32_t sector = 1 + static_cast<std::uint32_t>(i) * SECTORS_APART;
    builder.header().be32(pointer.headerOffset, sector);
    pieces.emplace_back(std::uint64_t{sector} * SECTOR_SIZE,
                        Bytes(SECTOR_SIZE).be32(ifoEndAddressAt(pointer.slot), 0xFFFFFFFF));
    expectedErr += fixture::warning(fixture::printed(
        "%s at sector 0x%x: the tables of a file may hold 256 MiB in all; %s of its 4294967296 "
        "bytes loaded",
        names[i], sector, i == 0 ? "268435456" : "2048"));
  }
  pieces.emplace_back(0, builder.header());
  // The report then walks the tables as far as their buffers go: a sector, for the time
  // map, the cell address tables and the VOBU maps.
  expectedErr += fixture::warning(
                     "time map table at 0x800: 1073741312 of 1073741821 entries lie past the "
                     "end of the table") +
                 fixture::warning(
                     "cell address table at 0x800: 357913771 of 357913941 entries lie past the "
                     "end of the table") +
                 fixture::warning(
                     "VOBU address map at 0x800: 1073741312 of 1073741823 entries lie past the "
                     "end of the table") +
                 fixture::warning(
                     "cell address table at 0x800: 357913771 of 357913941 entries lie past the "
                     "end of the table") +
                 fixture::warning(
                     "VOBU address map at 0x800: 1073741312 of 1073741823 entries lie past the "
                     "end of the table");

  const fixture::TempDirectory directory;
  const std::uint64_t size = 8 * (std::uint64_t{SECTORS_APART} * SECTOR_SIZE) + 2 * SECTOR_SIZE;
  const std::string path = sparseFile(directory, size, pieces);
  const fixture::Run run = fixture::runToolMeasured({path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, expectedErr);
  EXPECT_LT(run.out.size(), std::size_t{1} << 20);
  if (run.peakResidentKiB == 0) {
    GTEST_SKIP() << "the child's memory cannot be read here (tracing refused)";
  }
  EXPECT_LE(run.peakResidentKiB, (TABLE_MEMORY_CEILING >> 10) + 8 * 1024);
}

}  // namespace
