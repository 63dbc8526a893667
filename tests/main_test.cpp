#include "main.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_cases.hpp"
#include "fixture_builder.hpp"

namespace {

using fixture::Bytes;
using fixture::IfoBuilder;
using fixture::runTool;

constexpr std::string_view kUsage =
    "usage: ifo-report FILE | ifo-report - | ifo-report --help | ifo-report --version\n";

TEST(Driver, HeaderReadFailure) {
  // A directory opens read-only, but reading it fails.
  const auto run = runTool({"/"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "");
  const std::string tail =
      ": something went wrong when reading file.\nerror initializing ifo.\n"
      "ifo-report: /: Is a directory\n";
  ASSERT_TRUE(run.err.starts_with("src/ifo_main.cpp/")) << run.err;
  EXPECT_TRUE(run.err.ends_with(tail)) << run.err;
}

// A directory of its own, removed with what it holds, for relative paths.
class TempDirectory {
 public:
  TempDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/ifo-dir-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::vector<std::uint8_t>& contents) const {
    std::ofstream file(path_ + "/" + name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(contents.data()),
               static_cast<std::streamsize>(contents.size()));
  }

 private:
  std::string path_;
};

struct CommandLineCase {
  std::string what;
  std::vector<std::string> args;
  fixture::ToolSetup setup;
  int status;
  std::string out;
  std::string err;
};

// Every form of the command line, on the built executable, run in a directory that
// holds the title set below as VTS_01_0.IFO and as "-x".
TEST(CommandLine, EveryForm) {
  const std::vector<std::uint8_t> image =
      IfoBuilder::titleSet().videoAttributes(0x5E, 0x3F).image();
  // The same title set followed by 200 KiB that no table points to: read from standard
  // input in several blocks.
  const std::vector<std::uint8_t> padded =
      IfoBuilder::titleSet().videoAttributes(0x5E, 0x3F).place(200 * 1024, Bytes(1)).image();
  const std::string report = fixture::kExampleVideoSection + fixture::kNoAddressTables;
  const TempDirectory directory;
  directory.write("VTS_01_0.IFO", image);
  directory.write("-x", image);
  const std::string file = directory.path() + "/VTS_01_0.IFO";
  const std::string help =
      std::string(kUsage) +
      "\n"
      "Reads one DVD-Video information file (VIDEO_TS.IFO or VTS_nn_0.IFO), or with \"-\"\n"
      "the file on standard input, and prints a report of its header and tables on\n"
      "standard output. Warnings about damaged tables, and errors, go to standard error.\n"
      "Exit status: 0 after a report, also when tables were cut or could not be read;\n"
      "255 when the file cannot be opened or read, or the report cannot be written.\n";
  const std::string standardInputIsEmpty =
      "ifo-report: warning: standard input holds 0 bytes, less than its 2048-byte header; the "
      "rest reads as zero\n"
      "ifo-report: warning: standard input is not a DVD-Video information file: it starts "
      "with neither DVDVIDEO-VTS nor DVDVIDEO-VMG\n";

  const std::vector<CommandLineCase> cases = {
      {"no argument", {}, {}, 255, "", std::string(kUsage)},
      {"--help", {"--help"}, {}, 0, help, ""},
      {"-h", {"-h"}, {}, 0, help, ""},
      {"--help, and what follows it unread", {"--help", "VTS_01_0.IFO", "x"}, {}, 0, help, ""},
      {"--version", {"--version"}, {}, 0, "ifo-report 1.0\n", ""},
      {"a path", {"VTS_01_0.IFO"}, {}, 0, report, ""},
      {"an absolute path", {file}, {}, 0, report, ""},
      {"- from a file", {"-"}, {.inputFile = file}, 0, report, ""},
      {"- from a pipe", {"-"}, {.inputPipe = image}, 0, report, ""},
      {"- from a pipe, many blocks", {"-"}, {.inputPipe = padded}, 0, report, ""},
      {"- from an empty pipe",
       {"-"},
       {.inputPipe = std::vector<std::uint8_t>{}},
       0,
       fixture::kZeroVideoSection + fixture::kNoAddressTables,
       standardInputIsEmpty},
      {"- from /dev/null",
       {"-"},
       {},
       0,
       fixture::kZeroVideoSection + fixture::kNoAddressTables,
       standardInputIsEmpty},
      {"- from a closed standard input",
       {"-"},
       {.inputClosed = true},
       255,
       "",
       "error opening file -.\nifo-report: standard input: Bad file descriptor\n"},
      {"a file named -x", {"-x"}, {}, 0, report, ""},
      {"a missing file named -y",
       {"-y"},
       {},
       255,
       "",
       "error opening file -y.\nifo-report: -y: No such file or directory\n"},
      {"a missing file",
       {"/nonexistent/VTS_01_0.IFO"},
       {},
       255,
       "",
       "error opening file /nonexistent/VTS_01_0.IFO.\n"
       "ifo-report: /nonexistent/VTS_01_0.IFO: No such file or directory\n"},
      {"--, a path like any other",
       {"--"},
       {},
       255,
       "",
       "error opening file --.\nifo-report: --: No such file or directory\n"},
      {"two files",
       {"VTS_01_0.IFO", "-x"},
       {},
       0,
       report,
       "ifo-report: warning: only the first file is reported; 1 more argument ignored\n"},
      {"three arguments",
       {"VTS_01_0.IFO", "--extra", "/nonexistent"},
       {},
       0,
       report,
       "ifo-report: warning: only the first file is reported; 2 more arguments ignored\n"},
  };
  for (const CommandLineCase& item : cases) {
    SCOPED_TRACE(item.what);
    fixture::ToolSetup setup = item.setup;
    setup.directory = directory.path();
    const auto run = fixture::runToolWith(item.args, setup);
    EXPECT_EQ(run.status, item.status);
    EXPECT_EQ(run.out, item.out);
    EXPECT_EQ(run.err, item.err);
  }
}

// A real disc's files, named and on standard input, give the same report byte for byte.
TEST(CommandLine, StandardInputReportsAsTheFileByName) {
  const std::string file = std::string(IFO_SOURCE_DIR) + "/tests/authored/menu_langs/VTS_01_0.IFO";
  std::ifstream stream(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                        std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), SECTOR_SIZE);
  const auto byName = runTool({file});
  const auto piped = fixture::runToolWith({"-"}, {.inputPipe = bytes});
  EXPECT_EQ(byName.status, 0);
  EXPECT_EQ(piped.status, 0);
  EXPECT_GT(byName.out.size(), 1000U);
  EXPECT_TRUE(piped.out == byName.out);
  EXPECT_EQ(piped.err, byName.err);
}

using fixture::kZeroVideoSection;

// The size comes first: it says why the header reads as zeros.
TEST(Driver, EmptyFileReportsAZeroHeader) {
  const auto run = fixture::dump(std::vector<std::uint8_t>{});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(kZeroVideoSection)) << run.out;
  EXPECT_EQ(run.err,
            "ifo-report: warning: FILE holds 0 bytes, less than its 2048-byte header; the rest "
            "reads as zero\n" +
                fixture::kNotAnInformationFile);
}

// Short headers of either kind warn of their size alone; 2048 bytes are a whole header.
TEST(Driver, ShortHeaderWarnsOfItsSize) {
  for (const std::size_t size : {std::size_t{12}, std::size_t{2047}}) {
    SCOPED_TRACE(size);
    for (IfoBuilder builder : {IfoBuilder::titleSet(), IfoBuilder::videoManager()}) {
      const auto run = fixture::dump(builder.truncate(size));
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, kZeroVideoSection + fixture::kNoAddressTables);
      EXPECT_EQ(run.err, "ifo-report: warning: FILE holds " + std::to_string(size) +
                             " bytes, less than its 2048-byte header; the rest reads as zero\n");
    }
  }
  EXPECT_EQ(fixture::dump(IfoBuilder::titleSet()).err, "");
}

TEST(Driver, FileOfNeitherKindHasOnlyTheVideoAttributes) {
  // Stream blocks that a title set would report.
  auto builder = IfoBuilder::other("DVDVIDEO-XYZ");
  builder.header().u8(0x203, 1).text(0x206, "en").u8(0x255, 1).text(0x258, "en");
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(kZeroVideoSection)) << run.out;
  EXPECT_EQ(run.out.find("AUDIO"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("SUBPICTURE"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, fixture::kNotAnInformationFile);
}

TEST(Driver, VideoManagerHasNoStreamSections) {
  auto builder = IfoBuilder::videoManager().videoAttributes(0x5E, 0x3F);
  builder.header().u8(0x203, 1).text(0x206, "en").u8(0x255, 1).text(0x258, "en");
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("\nVIDEO\n---\n\tcompression : MPEG-2\n")) << run.out;
  EXPECT_EQ(run.out.find("AUDIO"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("SUBPICTURE"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Driver, TitleSetReportsVideoAudioAndSubpictureInTurn) {
  auto builder = IfoBuilder::titleSet();
  builder.header().u8(0x203, 1).u8(0x204, 0x02).text(0x206, "en");
  builder.header().u8(0x255, 1).text(0x258, "de").u8(0x25B, 1);
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(kZeroVideoSection + "\nAUDIO\n"
                                                      "---\n"
                                                      "number of streams:\t1\n"
                                                      "\tlang_code:\tEnglish\n"
                                                      "\tmode:\t\tAC3 (2Ch)\n"
                                                      "\tsampling:\t48kHz\n"
                                                      "\tappl_mode:\tNot Specified\n"
                                                      "\n"
                                                      "\nSUBPICTURE\n"
                                                      "---\n"
                                                      "number of streams:\t1\n"
                                                      "\tlang_code:\tDeutsch\n"
                                                      "\tcaption:\tNormal Caption\n"
                                                      "\n"))
      << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Driver, StreamCountPastTheHeaderSectorWarnsOnce) {
  auto builder = IfoBuilder::titleSet();
  builder.header().u8(0x203, 192);
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\nAUDIO\n---\nnumber of streams:\t191\n"), std::string::npos);
  EXPECT_EQ(run.err,
            "ifo-report: warning: audio attributes at 0x200: 1 of 192 records lie past the header "
            "sector\n");
}

TEST(Driver, InProcessMatchesTheExecutable) {
  const auto image = IfoBuilder::titleSet().videoAttributes(0x5E, 0x3F).image();
  const fixture::TempFile file(image);
  const auto tool = runTool({file.path()});
  const auto inProcess = fixture::dump(image);
  EXPECT_EQ(tool.status, inProcess.status);
  EXPECT_EQ(tool.out, inProcess.out);
  EXPECT_EQ(tool.err, inProcess.err);
}

TEST(Driver, TitleSetReportsItsTablesInOrder) {
  const auto builder =
      IfoBuilder::titleSet()
          .slot(SLOT_TITLE_INDEX, 1,
                Bytes().be16(0x00, 1).be32(0x04, 0x0F).be32(0x08, 0x0C).be16(0x0C, 1).be16(0x0E, 2))
          .slot(SLOT_TIME_MAP, 2,
                Bytes().be16(0x00, 0).be32(0x04, 0x0F).u8(0x08, 1).be32(0x0C, 0x80000007))
          .slot(SLOT_MENU_CELL_ADDR, 3, Bytes().be16(0x00, 1).be32(0x04, 0x07))
          .slot(SLOT_MENU_VOBU_MAP, 4, Bytes().be32(0x00, 0x07).be32(0x04, 0x30))
          .slot(SLOT_TITLE_CELL_ADDR, 5, Bytes().be16(0x00, 2).be32(0x04, 0x07))
          .slot(SLOT_TITLE_VOBU_MAP, 6, Bytes().be32(0x00, 0x07).be32(0x04, 0x40));
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.ends_with(
      "\nTIME MAP TABLE\n---\nnumber of maps: 0\nlength of table: 15\n"
      "time unit (in seconds): 1\n0x000007* "
      "\nPART OF TITLE\n---\nnumber of titles: 1\n"
      "\n\tTitle: 0x1\tnumber of chapters: 1\n"
      "\t\t Chapter: 0x01\t PGC: 0x01\t PG: 0x02\n"
      "\nMENU CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x0\nlen: 0x7\n\n\n\n"
      "\nMENU VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 1\n\nlen of units: 7\n\n"
      "0x0000030 \n\n\n"
      "\nTITLE SET CELL ADDRESS\n---\nnumber of VOBs: 2\n???: 0x0\nlen: 0x7\n\n\n\n"
      "\nTITLE SET VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 1\n\nlen of units: 7\n\n"
      "0x0000040 \n\n\n"))
      << run.out;
  // Slot 1 of a title set is its part-of-title table, never a title search table.
  EXPECT_EQ(run.out.find("TOAST TABLE"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST(Driver, VideoManagerReportsItsTablesInOrder) {
  // Its slot 4 holds a table that is never printed, and it has no menu address tables.
  const Bytes search =
      Bytes().be16(0x00, 1).be32(0x04, 0x13).be32(0x08, 1).be32(0x0C, 2).be32(0x10, 3);
  const auto builder =
      IfoBuilder::videoManager()
          .slot(SLOT_TITLE_INDEX, 1, search)
          .slot(SLOT_TIME_MAP, 2, Bytes().be16(0x00, 0).be32(0x04, 0x0F).u8(0x08, 1))
          .slot(SLOT_TITLE_CELL_ADDR, 3, Bytes().be16(0x00, 1).be32(0x04, 0x07))
          .slot(SLOT_TITLE_VOBU_MAP, 4, Bytes().be32(0x00, 0x03));
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.ends_with(
      "TOAST TABLE\n---\nnumber of maps: 1\nlength of table: 19\n"
      "00000001 00000002 00000003\n"
      "\nMENU \nMENU "
      "\nTITLE SET CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x0\nlen: 0x7\n\n\n\n"
      "\nTITLE SET VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 0\n\nlen of units: 3\n\n"
      "\n\n\n"))
      << run.out;
  EXPECT_EQ(run.out.find("TIME MAP TABLE"), std::string::npos);
  EXPECT_EQ(run.out.find("PART OF TITLE"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST(Driver, FileOfNeitherKindEndsWithTheAddressTableHeadings) {
  const std::vector<std::vector<std::uint8_t>> images = {
      IfoBuilder::other("DVDVIDEO-XYZ").image(), {},  // an empty file: a zero header
  };
  for (const auto& image : images) {
    const auto run = fixture::dump(image);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.ends_with("\nMENU \nMENU \nTITLE SET \nTITLE SET ")) << run.out;
    EXPECT_TRUE(run.err.ends_with(fixture::kNotAnInformationFile)) << run.err;
  }
}

}  // namespace

namespace {

using corpus::SelfLocating;

std::string readWhole(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::string text(std::filesystem::file_size(path), '\0');
  stream.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

struct WriteErrorCase {
  std::string what;
  std::vector<std::string> args;
  fixture::ToolSetup setup;
  int status;
  std::string err;
};

// A report that cannot be written stops at the first failed write, with one line that
// says why. The report of the self-locating file would run far past its first block.
TEST(OutputErrors, TheToolFailsWhenItsReportCannotBeWritten) {
  const fixture::TempFile file(corpus::selfLocatingImage(SelfLocating::ProgramChainTables));
  const std::string noSpace = "ifo-report: write error: No space left on device\n";
  const std::vector<WriteErrorCase> cases = {
      {"/dev/full", {file.path()}, {.outputFile = "/dev/full"}, 255, noSpace},
      {"a closed standard output",
       {file.path()},
       {.outputClosed = true},
       255,
       "ifo-report: write error: Bad file descriptor\n"},
      {"a pipe closed early, SIGPIPE ignored",
       {file.path()},
       {.outputPipeClosed = true, .ignoreSigpipe = true},
       255,
       "ifo-report: write error: Broken pipe\n"},
      // As cat: the signal ends the process, quietly.
      {"a pipe closed early", {file.path()}, {.outputPipeClosed = true}, 128 + SIGPIPE, ""},
      {"--help to /dev/full", {"--help"}, {.outputFile = "/dev/full"}, 255, noSpace},
      {"--version to /dev/full", {"--version"}, {.outputFile = "/dev/full"}, 255, noSpace},
  };
  for (const WriteErrorCase& item : cases) {
    SCOPED_TRACE(item.what);
    const auto start = std::chrono::steady_clock::now();
    const auto run = fixture::runToolWith(item.args, item.setup);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, item.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, item.err);
    // Stopped, not walked on to the budget (seconds in this build).
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
  }
}

// The two files whose tables locate themselves print gigabytes (the first 1.7 GB, the
// second runs for hours) without the budget: 256 MiB and 256 bytes per byte of the file.
// The report stops at the print that would pass it, which the formats place exactly.
TEST(OutputBudget, SelfLocatingFilesStopAtTheirBudget) {
  for (const SelfLocating which : {SelfLocating::ProgramChainTables, SelfLocating::MenuTable}) {
    const std::vector<std::uint8_t> image = corpus::selfLocatingImage(which);
    SCOPED_TRACE(image.size());
    const std::uint64_t budget = (std::uint64_t{256} << 20) + 256 * std::uint64_t{image.size()};
    EXPECT_EQ(ifoOutputBudget(image.size()), budget);
    const fixture::TempFile file(image);
    const fixture::TempFile output(std::vector<std::uint8_t>{});

    const auto start = std::chrono::steady_clock::now();
    const auto run = fixture::runToolWith({file.path()}, {.outputFile = output.path()});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Unbounded, or walking on after the stop, a debug build takes minutes at the least.
    EXPECT_LT(elapsed, std::chrono::seconds(60));

    EXPECT_EQ(run.status, 0);
    const std::string report = readWhole(output.path());
    EXPECT_LE(report.size(), budget);
    EXPECT_EQ(run.err, fixture::reportCutWarning(report.size(), budget));
    const std::string expected = corpus::selfLocatingReport(which, budget);
    EXPECT_EQ(report.size(), expected.size());
    EXPECT_TRUE(report == expected);
  }
}

}  // namespace
