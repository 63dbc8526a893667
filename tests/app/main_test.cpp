#include "app/main.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "app/command_line.hpp"
#include "corpus_cases.hpp"
#include "fixture/authored_menus.hpp"
#include "fixture/command_discs.hpp"
#include "fixture/discs.hpp"
#include "fixture/expected_text.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/menu_vobs.hpp"
#include "fixture/run.hpp"
#include "fixture/table_builders.hpp"
#include "fixture/temp_file.hpp"
#include "model/command_listing.hpp"
#include "model/main_title.hpp"
#include "model/overview.hpp"
#include "model/play_buttons.hpp"
#include "model/playback.hpp"
#include "print/chapter_file.hpp"
#include "print/command_listing_print.hpp"
#include "print/overview_json.hpp"
#include "print/overview_print.hpp"
#include "schema_check.hpp"
#include "source/source.hpp"

namespace {

using fixture::Bytes;
using fixture::CellAddress;
using fixture::cellAddressTable;
using fixture::IfoBuilder;
using fixture::partOfTitleTable;
using fixture::runTool;
using fixture::timeMapTable;
using fixture::titleSearchTable;
using fixture::vobuMap;

constexpr std::string_view USAGE =
    "usage: ifo-report [OPTION]... SOURCE...\n"
    "Try 'ifo-report --help' for more information.\n";

TEST(Driver, HeaderReadFailure) {
  // The process's own memory opens read-only as a file, but its first page is never
  // mapped: reading it fails.
  const auto run = runTool({"/proc/self/mem"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "");
  const std::string tail =
      ": something went wrong when reading file.\nerror initializing ifo.\n"
      "ifo-report: /proc/self/mem: Input/output error\n";
  // It has no size of its own, which the first line says.
  const std::string size =
      "ifo-report: warning: /proc/self/mem holds 0 bytes, less than its 2048-byte header; the "
      "rest reads as zero\n";
  ASSERT_TRUE(run.err.starts_with(size + "src/report/ifo_main.cpp/")) << run.err;
  EXPECT_TRUE(run.err.ends_with(tail)) << run.err;
}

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
  const std::string report = fixture::EXAMPLE_VIDEO_SECTION + fixture::NO_ADDRESS_TABLES;
  const fixture::TempDirectory directory;
  const std::string file = directory.write("VTS_01_0.IFO", image);
  directory.write("-x", image);
  // The title set after 3000 bytes of something else: standard input reads from there.
  std::vector<std::uint8_t> prefixed(3000 + image.size(), 0xA5);
  std::copy(image.begin(), image.end(), prefixed.begin() + 3000);
  const std::string prefixedFile = directory.write("prefixed", prefixed);
  // The help text itself is the command line module's; here it must be what the tool
  // prints, whole.
  const std::string help = fixture::capture([](Output& out) { printHelp(out); }).out;
  const std::string standardInputIsEmpty =
      "ifo-report: warning: standard input holds 0 bytes, less than its 2048-byte header; the "
      "rest reads as zero\n"
      "ifo-report: warning: standard input is not a DVD-Video information file: it starts "
      "with neither DVDVIDEO-VTS nor DVDVIDEO-VMG\n";

  const std::vector<CommandLineCase> cases = {
      {"no argument", {}, {}, 255, "", std::string(USAGE)},
      {"--help", {"--help"}, {}, 0, help, ""},
      {"-h", {"-h"}, {}, 0, help, ""},
      {"--help, and what follows it unread", {"--help", "VTS_01_0.IFO", "x"}, {}, 0, help, ""},
      {"--version", {"--version"}, {}, 0, "ifo-report 1.0\n", ""},
      {"a path", {"VTS_01_0.IFO"}, {}, 0, report, ""},
      {"an absolute path", {file}, {}, 0, report, ""},
      {"- from a file", {"-"}, {.inputFile = file}, 0, report, ""},
      {"- from a file, from where it stands",
       {"-"},
       {.inputFile = prefixedFile, .inputFileOffset = 3000},
       0,
       report,
       ""},
      {"- from a pipe", {"-"}, {.inputPipe = image}, 0, report, ""},
      {"- from a pipe, many blocks", {"-"}, {.inputPipe = padded}, 0, report, ""},
      {"/dev/stdin on a pipe", {"/dev/stdin"}, {.inputPipe = padded}, 0, report, ""},
      {"- from an empty pipe",
       {"-"},
       {.inputPipe = std::vector<std::uint8_t>{}},
       0,
       fixture::ZERO_VIDEO_SECTION + fixture::NO_ADDRESS_TABLES,
       standardInputIsEmpty},
      // A device, read in place: its size means nothing, as for /dev/null by name.
      {"- from /dev/null",
       {"-"},
       {},
       0,
       fixture::ZERO_VIDEO_SECTION + fixture::NO_ADDRESS_TABLES,
       "ifo-report: warning: standard input is not a DVD-Video information file: it starts "
       "with neither DVDVIDEO-VTS nor DVDVIDEO-VMG\n"},
      {"- from a closed standard input",
       {"-"},
       {.inputClosed = true},
       255,
       "",
       "error opening file -.\nifo-report: standard input: Bad file descriptor\n"},
      {"- from a pipe, with no folder for its copy",
       {"-"},
       {.inputPipe = image, .environment = {{"TMPDIR", "/nonexistent"}}},
       255,
       "",
       "error opening file -.\nifo-report: standard input: cannot copy standard input to a "
       "temporary file in /nonexistent: No such file or directory\n"},
      {"a file named -x, after --", {"--", "-x"}, {}, 0, report, ""},
      {"a file named -x, as ./-x", {"./-x"}, {}, 0, report, ""},
      {"-x, an option the tool does not have",
       {"-x"},
       {},
       255,
       "",
       "ifo-report: unknown option '-x'\nTry 'ifo-report --help' for more information.\n"},
      {"a missing file named -y",
       {"--", "-y"},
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
      {"--, and no file after it", {"--"}, {}, 255, "", std::string(USAGE)},
      // The report ends inside its last line: the blank line before the next banner
      // closes it first.
      {"two files, each after its banner",
       {"VTS_01_0.IFO", "./-x"},
       {},
       0,
       "==> VTS_01_0.IFO <==\n" + report + "\n\n==> ./-x <==\n" + report,
       ""},
      {"a file that cannot be opened among others: no banner, and status 255",
       {"VTS_01_0.IFO", "/nonexistent", "--", "-x"},
       {},
       255,
       "==> VTS_01_0.IFO <==\n" + report + "\n\n==> -x <==\n" + report,
       "error opening file /nonexistent.\n"
       "ifo-report: /nonexistent: No such file or directory\n"},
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
  const std::string text = fixture::readFile(file).value_or("");
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  ASSERT_GT(bytes.size(), SECTOR_SIZE);
  const auto byName = runTool({file});
  const auto piped = fixture::runToolWith({"-"}, {.inputPipe = bytes});
  EXPECT_EQ(byName.status, 0);
  EXPECT_EQ(piped.status, 0);
  EXPECT_GT(byName.out.size(), 1000U);
  EXPECT_TRUE(piped.out == byName.out);
  EXPECT_EQ(piped.err, byName.err);
}

using fixture::ZERO_VIDEO_SECTION;

// The size comes first: it says why the header reads as zeros.
TEST(Driver, EmptyFileReportsAZeroHeader) {
  const auto run = fixture::dump(std::vector<std::uint8_t>{});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(ZERO_VIDEO_SECTION)) << run.out;
  EXPECT_EQ(run.err,
            "ifo-report: warning: FILE holds 0 bytes, less than its 2048-byte header; the rest "
            "reads as zero\n" +
                fixture::NOT_AN_INFORMATION_FILE);
}

// Short headers of either kind warn of their size alone; 2048 bytes are a whole header.
TEST(Driver, ShortHeaderWarnsOfItsSize) {
  for (const std::size_t size : {std::size_t{12}, std::size_t{2047}}) {
    SCOPED_TRACE(size);
    for (IfoBuilder builder : {IfoBuilder::titleSet(), IfoBuilder::videoManager()}) {
      const auto run = fixture::dump(builder.truncate(size));
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, ZERO_VIDEO_SECTION + fixture::NO_ADDRESS_TABLES);
      EXPECT_EQ(run.err, "ifo-report: warning: FILE holds " + std::to_string(size) +
                             " bytes, less than its 2048-byte header; the rest reads as zero\n");
    }
  }
  EXPECT_EQ(fixture::dump(IfoBuilder::titleSet()).err, "");
}

TEST(Driver, FileOfNeitherKindHasOnlyTheVideoAttributes) {
  // Stream blocks that a title set would report.
  auto builder = IfoBuilder::other("DVDVIDEO-XYZ");
  builder.audioStreams({{.language = "en"}}).subpictureStreams({{.language = "en"}});
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(ZERO_VIDEO_SECTION)) << run.out;
  EXPECT_EQ(run.out.find("AUDIO"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("SUBPICTURE"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, fixture::NOT_AN_INFORMATION_FILE);
}

TEST(Driver, VideoManagerHasNoStreamSections) {
  auto builder = IfoBuilder::videoManager().videoAttributes(0x5E, 0x3F);
  builder.audioStreams({{.language = "en"}}).subpictureStreams({{.language = "en"}});
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("\nVIDEO\n---\n\tcompression : MPEG-2\n")) << run.out;
  EXPECT_EQ(run.out.find("AUDIO"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("SUBPICTURE"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Driver, TitleSetReportsVideoAudioAndSubpictureInTurn) {
  auto builder = IfoBuilder::titleSet();
  builder.audioStreams({{.byte0 = 0x02, .language = "en"}});
  builder.subpictureStreams({{.language = "de", .caption = 1}});
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(ZERO_VIDEO_SECTION + "\nAUDIO\n"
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
  fixture::audioCount(builder.header(), 192);
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\nAUDIO\n---\nnumber of streams:\t191\n"), std::string::npos);
  EXPECT_EQ(run.err,
            "ifo-report: warning: audio attributes at 0x7fc: 1 of 192 records lie past the end of "
            "the table\n");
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

// In a terminal both streams go to one place: a diagnostic stands where the report was
// cut, after the report written before it.
TEST(Driver, DiagnosticStandsWhereTheReportWasCut) {
  // The menu cell address table's end address lists 171 entries; the last lies past the
  // table, which the file holds whole (no diagnostic from the loader). The title one
  // after it is whole.
  std::vector<CellAddress> cells;
  for (std::uint32_t i = 0; i < 170; ++i) {
    cells.push_back({1, static_cast<std::uint8_t>(i + 1), 0x100 * i, 0x100 * i + 0xFF});
  }
  const auto builder =
      IfoBuilder::titleSet()
          .slot(SLOT_MENU_CELL_ADDR, 1,
                cellAddressTable(cells, {.endAddress = 12 * 171}).resize(12 * 171 + 1))
          .slot(SLOT_TITLE_CELL_ADDR, 3, cellAddressTable(cells));
  const fixture::TempFile file(builder.image());
  const auto apart = runTool({file.path()});
  const auto transcript = fixture::runToolTranscript({file.path()});
  ASSERT_EQ(fixture::occurrences(apart.err, "\n"), 1U) << apart.err;  // the cut's warning
  const std::string lastEntry = fixture::printed(
      "\tVOB ID: 0x1 Cell ID: 0x%x Start: 0x%x End: 0x%x\n", 170, 0x100 * 169, 0x100 * 169 + 0xFF);
  const std::size_t cut = apart.out.find(lastEntry) + lastEntry.size();  // in the menu table
  ASSERT_LT(cut, apart.out.find("\nTITLE SET CELL ADDRESS\n"));
  EXPECT_EQ(transcript.status, apart.status);
  EXPECT_EQ(transcript.text, apart.out.substr(0, cut) + apart.err + apart.out.substr(cut));
}

TEST(Driver, TitleSetReportsItsTablesInOrder) {
  const auto builder =
      IfoBuilder::titleSet()
          .slot(SLOT_TITLE_INDEX, 1, partOfTitleTable({{.chapters = {{1, 2}}}}))
          .slot(SLOT_TIME_MAP, 2, timeMapTable({{.timeUnit = 1, .entries = {0x80000007}}}))
          // Cell address tables that count one and two VOBs and hold no cells.
          .slot(SLOT_MENU_CELL_ADDR, 3, cellAddressTable({}, {.count = 1}))
          .slot(SLOT_MENU_VOBU_MAP, 4, vobuMap({0x30}))
          .slot(SLOT_TITLE_CELL_ADDR, 5, cellAddressTable({}, {.count = 2}))
          .slot(SLOT_TITLE_VOBU_MAP, 6, vobuMap({0x40}));
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.ends_with(
      "\nTIME MAP TABLE\n---\nnumber of maps: 1\nlength of table: 19\n0 start 0xc\n"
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
  // Its slot 4 holds a table that is never printed (here one that would print as a time
  // map), and it has no menu address tables.
  const auto builder =
      IfoBuilder::videoManager()
          .slot(SLOT_TITLE_INDEX, 1,
                titleSearchTable({{.chapters = 1, .titleInSet = 2, .startSector = 3}}))
          .slot(SLOT_TIME_MAP, 2, timeMapTable({{.timeUnit = 1}}))
          .slot(SLOT_TITLE_CELL_ADDR, 3, cellAddressTable({}, {.count = 1}))
          .slot(SLOT_TITLE_VOBU_MAP, 4, vobuMap({}));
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
    EXPECT_TRUE(run.err.ends_with(fixture::NOT_AN_INFORMATION_FILE)) << run.err;
  }
}

}  // namespace

namespace {

using corpus::SelfLocating;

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
    // Stopped at the first failed block; walking on through the whole report, with every
    // write failing, took a debug build 13 s.
    EXPECT_LT(elapsed, std::chrono::seconds(3));
  }
}

// The driver in process over `image` carried by a pipe that it is given by its path,
// with `budget` for its output.
fixture::Run dumpPiped(const std::vector<std::uint8_t>& image, std::uint64_t budget) {
  fixture::Run run;
  int ends[2];
  if (::pipe(ends) != 0) {
    ADD_FAILURE() << "no pipe";
    return run;
  }
  std::thread writer([&] {
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    EXPECT_EQ(writeAll(ends[1], bytes), 0);
    ::close(ends[1]);
  });
  const std::string path = "/dev/fd/" + std::to_string(ends[0]);
  int status = 0;
  run = fixture::capture([&](Output& out) {
    const char* argv[] = {"ifo-report", path.c_str(), nullptr};
    status = ifoDump(out, 2, argv, {.budget = budget});
  });
  run.status = status;
  ::close(ends[0]);
  writer.join();
  return run;
}

// The two files whose tables locate themselves print gigabytes (the first 1.7 GB, the
// second runs for hours) without a budget: a file's is 256 MiB and 256 bytes per byte of
// it. The report stops at the print that would pass the budget, which the formats place
// exactly. The budget is lowered here to 4 MiB, so that the runs take a small part of
// their bound under the sanitizers too; the sparse files below run to the full budget.
TEST(OutputBudget, SelfLocatingFilesStopAtTheirBudget) {
  constexpr std::uint64_t BUDGET = std::uint64_t{4} << 20;
  for (const SelfLocating which : {SelfLocating::ProgramChainTables, SelfLocating::MenuTable}) {
    const std::vector<std::uint8_t> image = corpus::selfLocatingImage(which);
    SCOPED_TRACE(image.size());
    EXPECT_EQ(ifoOutputBudget(image.size()),
              (std::uint64_t{256} << 20) + 256 * std::uint64_t{image.size()});
    const std::string expected = corpus::selfLocatingReport(which, BUDGET);

    const auto start = std::chrono::steady_clock::now();
    const fixture::Run run = fixture::dump(image, BUDGET);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Unbounded, or walking on after the stop, a debug build takes minutes at the least.
    EXPECT_LT(elapsed, std::chrono::seconds(60));

    EXPECT_EQ(run.status, 0);
    EXPECT_LE(run.out.size(), BUDGET);
    EXPECT_EQ(run.err, fixture::reportCutWarning(run.out.size(), BUDGET));
    EXPECT_EQ(run.out.size(), expected.size());
    EXPECT_TRUE(run.out == expected);

    // Through a pipe: the same cut, byte for byte.
    const fixture::Run piped = dumpPiped(image, BUDGET);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, run.err);
    EXPECT_TRUE(piped.out == expected);
  }
}

// The self-locating menu table at the start of sparse files of 64 MiB and 4 GiB, and of
// the 8 KiB file through a pipe: the budget follows what the header and the table hold
// (for a pipe, of its copy), not the file's apparent size, so the reports stop exactly
// where the 8 KiB file's does.
TEST(OutputBudget, SparseFilesKeepTheBudgetOfWhatTheirTablesHold) {
  const std::vector<std::uint8_t> image = corpus::selfLocatingImage(SelfLocating::MenuTable);
  const std::uint64_t budget = (std::uint64_t{256} << 20) + 256 * std::uint64_t{image.size()};
  const std::string expected = corpus::selfLocatingReport(SelfLocating::MenuTable, budget);
  const fixture::TempDirectory directory;
  const std::string output = directory.write("report", std::vector<std::uint8_t>{});
  for (const std::uint64_t size : {std::uint64_t{64} << 20, std::uint64_t{4} << 30}) {
    SCOPED_TRACE(size);
    const std::string path = directory.write("sparse.ifo", image);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    const auto run = fixture::runToolWith({path}, {.outputFile = output});
    EXPECT_EQ(run.status, 0);
    const std::string report = fixture::readFile(output).value();
    EXPECT_EQ(run.err, fixture::reportCutWarning(report.size(), budget));
    EXPECT_EQ(report.size(), expected.size());
    EXPECT_TRUE(report == expected);
  }
  const auto piped = fixture::runToolWith({"-"}, {.inputPipe = image, .outputFile = output});
  EXPECT_EQ(piped.status, 0);
  const std::string report = fixture::readFile(output).value();
  EXPECT_EQ(piped.err, fixture::reportCutWarning(report.size(), budget));
  EXPECT_TRUE(report == expected);
}

// Standard input, or a pipe named by its path, is copied up to its ceiling; past it the
// run ends with one line. The ceiling is lowered here to 1 MiB.
TEST(StandardInput, ACopyPastItsCeilingEndsTheRun) {
  constexpr std::uint64_t CEILING = std::uint64_t{1} << 20;
  for (const std::uint64_t bytes : {CEILING, CEILING + 1}) {
    SCOPED_TRACE(bytes);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
      const std::vector<char> block(bytes, 0);
      EXPECT_EQ(writeAll(ends[1], std::string_view(block.data(), block.size())), 0);
      ::close(ends[1]);
    });
    const std::string path = "/dev/fd/" + std::to_string(ends[0]);
    const auto run = fixture::capture([&](Output& out) {
      const char* argv[] = {"ifo-report", path.c_str(), nullptr};
      EXPECT_EQ(ifoDump(out, 2, argv, {.standardInputCeiling = CEILING}),
                bytes > CEILING ? 255 : 0);
    });
    ::close(ends[0]);  // ends the writer's copy when the run stopped reading early
    writer.join();
    if (bytes > CEILING) {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "ifo-report: " + path +
                             ": more than 1 MiB: not an information file or a disc image\n");
    } else {
      // A megabyte of zeros: a file of neither kind, reported whole.
      EXPECT_TRUE(run.err.find("is not a DVD-Video information file") != std::string::npos)
          << run.err;
    }
  }
}

// The views of a disc as the view modules print them, in process: what the driver must
// print for that disc, named as the run names it.
enum class View : std::uint8_t { TITLES, TITLES_JSON, CHAPTERS, COMMANDS, COMMANDS_JSON };

struct Viewed {
  std::string out;
  std::string err;
  bool failed = false;
};

Viewed viewOf(Disc disc, const std::string& name, View view, unsigned chapter = 1) {
  disc.source = name;
  Viewed viewed;
  const fixture::Run run = fixture::capture([&](Output& out) {
    if (view == View::COMMANDS || view == View::COMMANDS_JSON) {
      const ListingFormat format =
          view == View::COMMANDS ? ListingFormat::TEXT : ListingFormat::JSON;
      viewed.failed = listCommands(out, disc, format).outcome == ViewOutcome::FAILED;
      return;
    }
    DiscOverview overview = ifoBuildOverview(out, disc);
    ifoChooseByPlay(overview.mainTitle, overview.titles,
                    ifoPlay(disc, overview, {}, ifoDiscButtons(disc)));
    if (view == View::CHAPTERS) {
      viewed.failed =
          ifoPrintChapterFile(out, overview, chapter, ChapterFormat::OGM) == ViewOutcome::FAILED;
    } else if (view == View::TITLES_JSON) {
      ifoPrintOverviewJson(out, overview);
    } else {
      ifoPrintOverview(out, overview);
    }
  });
  viewed.out = run.out;
  viewed.err = run.err;
  return viewed;
}

std::string banner(const std::string& name, bool first) {
  std::string text = first ? "" : "\n";
  text += "==> ";
  text += name;
  text += " <==\n";
  return text;
}

std::string refusedLine(const std::string& why) {
  return "ifo-report: " + why + "\nTry 'ifo-report --help' for more information.\n";
}

std::string notADisc(const std::string& source) {
  return "ifo-report: " + source +
         ": an information file, not a disc: give its folder or the disc image\n";
}

// Every view and every refused combination, through the built tool, run from a folder
// that holds the authored discs as folders of their own; "mixed" is pal_16x9 with the
// .BUP files of ntsc_4x3, "blank" a disc whose one file is no information file.
TEST(Views, ThroughTheDriver) {
  const fixture::TempDirectory work;
  const std::string authored = std::string(IFO_SOURCE_DIR) + "/tests/authored/";
  for (const char* name : {"pal_16x9", "ntsc_4x3", "two_titlesets"}) {
    std::filesystem::create_directory_symlink(authored + name, work.file(name));
  }
  fixture::layOutDifferingBackups(work.file("mixed"), "pal_16x9", "ntsc_4x3");
  std::filesystem::create_directory(work.file("blank"));
  work.write("blank/VIDEO_TS.IFO", std::vector<std::uint8_t>(2048, 0));
  const Disc pal = fixture::authoredDisc("pal_16x9");
  const Disc ntsc = fixture::authoredDisc("ntsc_4x3");
  const Disc blank = fixture::discOf({{VIDEO_MANAGER, std::vector<std::uint8_t>(2048, 0)}});

  const Viewed palTitles = viewOf(pal, "pal_16x9", View::TITLES);
  const Viewed ntscTitles = viewOf(ntsc, "ntsc_4x3", View::TITLES);
  const Viewed palCommands = viewOf(pal, "pal_16x9", View::COMMANDS);
  const Viewed ntscCommands = viewOf(ntsc, "ntsc_4x3", View::COMMANDS);
  const Viewed blankCommands = viewOf(blank, "blank", View::COMMANDS);
  const Viewed palChapters3 = viewOf(pal, "pal_16x9", View::CHAPTERS, 3);
  const Viewed mixedTitlesBackup = viewOf(ntsc, "mixed", View::TITLES);
  const Viewed mixedTitles = viewOf(pal, "mixed", View::TITLES);
  // The views' own failures, as their modules say them.
  ASSERT_TRUE(palChapters3.failed);
  ASSERT_EQ(palChapters3.err, "ifo-report: pal_16x9: no title 3 (the disc has 1 to 2)\n");
  ASSERT_TRUE(blankCommands.failed);
  ASSERT_NE(blankCommands.err.find("ifo-report: warning: VIDEO_TS.IFO is not a video manager's "
                                   "information file; its commands are passed over\n"),
            std::string::npos);
  ASSERT_FALSE(palCommands.failed);
  ASSERT_NE(mixedTitles.out, mixedTitlesBackup.out);  // the run can tell the copies apart

  const std::string twoViewsRefused = refusedLine(
      "options '--titles', '--title', '--chapters', '--commands' and '--play' are each a view "
      "of their own: give one");
  const std::string viewWithFiles = refusedLine(
      "options '--title-set' and '--all' choose files to report; a view covers the whole disc");
  const std::string jsonAlone = refusedLine(
      "option '--json' goes with '--titles', '--title', '--commands', '--play' or '--map'");
  const std::string jsonTwice = refusedLine("option '--json' writes one document: give one SOURCE");
  const std::string chaptersTwice =
      refusedLine("option '--chapters' writes one document: give one SOURCE");
  const std::string chaptersJson =
      refusedLine("option '--json' does not go with '--chapters': use --format json");
  const std::string regionAlone =
      refusedLine("options '--region' and '--language' go with '--play' or '--titles'");
  // ntsc_4x3's first-play chain holds one command, JumpTT 1 (its --commands listing).
  // Each line within 80 columns, what does not fit under an indent of ten.
  const std::string ntscSteps =
      "     1  first play, pre 1: JumpTT 1\n"
      "     2  title 1, chapter 1 (title set 1, chain 1), cells 1-4: plays cells 1-4,\n"
      "          0:00:04.004 -> the film\n"
      "     3  title 1, chapter 1 (title set 1, chain 1), post 1: Exit\n"
      "stop: playback ends: Exit; the film: title 1, 0:00:04.004, the longest plausible\n"
      "          title the path played in full\n";
  const std::string ntscPlay =
      "play ntsc_4x3: region 1 (the first the disc allows), language en; at a menu the\n"
      "          forced-select button, else the highlighted one; an auto-action or\n"
      "          forced-activate button acts as the disc says, else the viewer presses\n"
      "          Enter; post commands that jump nowhere go on to the chain's next link,\n"
      "          else playback ends\n" +
      ntscSteps;
  const std::string ntscPlayFrench =
      "play ntsc_4x3: region 3, language fr; at a menu the forced-select button, else\n"
      "          the highlighted one; an auto-action or forced-activate button acts as\n"
      "          the disc says, else the viewer presses Enter; post commands that jump\n"
      "          nowhere go on to the chain's next link, else playback ends\n" +
      ntscSteps;
  const struct {
    const char* what;
    std::vector<std::string> args;
    fixture::ToolSetup setup;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"--titles", {"--titles", "pal_16x9"}, {}, 0, palTitles.out, palTitles.err},
      {"--play", {"--play", "ntsc_4x3"}, {}, 0, ntscPlay, ""},
      {"--play as region 3 in French",
       {"--play", "--region", "3", "--language=fr", "ntsc_4x3"},
       {},
       0,
       ntscPlayFrench,
       ""},
      {"--play with --titles", {"--play", "--titles", "ntsc_4x3"}, {}, 255, "", twoViewsRefused},
      {"--region without --play", {"--region", "2", "ntsc_4x3"}, {}, 255, "", regionAlone},
      {"--titles --json",
       {"--titles", "--json", "ntsc_4x3"},
       {},
       0,
       viewOf(ntsc, "ntsc_4x3", View::TITLES_JSON).out,
       ""},
      {"--chapters 2",
       {"--chapters", "2", "pal_16x9"},
       {},
       0,
       viewOf(pal, "pal_16x9", View::CHAPTERS, 2).out,
       ""},
      {"--chapters of a title the disc has not",
       {"--chapters=3", "pal_16x9"},
       {},
       255,
       "",
       palChapters3.err},
      {"--commands", {"--commands", "pal_16x9"}, {}, 0, palCommands.out, palCommands.err},
      {"--commands --json",
       {"--json", "--commands", "ntsc_4x3"},
       {},
       0,
       viewOf(ntsc, "ntsc_4x3", View::COMMANDS_JSON).out,
       ""},
      {"--commands over a disc with nothing to list fails",
       {"--commands", "blank"},
       {},
       255,
       blankCommands.out,
       blankCommands.err},
      {"an information file stands for its folder",
       {"--titles", "pal_16x9/VIDEO_TS.IFO"},
       {},
       0,
       viewOf(pal, "pal_16x9/VIDEO_TS.IFO", View::TITLES).out,
       ""},
      {"two sources, each after its banner",
       {"--titles", "pal_16x9", "ntsc_4x3"},
       {},
       0,
       banner("pal_16x9", true) + palTitles.out + banner("ntsc_4x3", false) + ntscTitles.out,
       palTitles.err + ntscTitles.err},
      {"two sources' commands, each after its banner",
       {"--commands", "ntsc_4x3", "pal_16x9"},
       {},
       0,
       banner("ntsc_4x3", true) + ntscCommands.out + banner("pal_16x9", false) + palCommands.out,
       ntscCommands.err + palCommands.err},
      {"a refused source among two gets no banner and fails the run",
       {"--titles", "pal_16x9", "missing"},
       {},
       255,
       banner("pal_16x9", true) + palTitles.out,
       "ifo-report: missing: No such file or directory\n"},
      {"a view of standard input holding an information file",
       {"--titles", "-"},
       {.inputFile = authored + "pal_16x9/VIDEO_TS.IFO"},
       255,
       "",
       notADisc("standard input")},
      {"--titles reads the .IFO files", {"--titles", "mixed"}, {}, 0, mixedTitles.out, ""},
      {"--titles --backup reads the .BUP files",
       {"--titles", "--backup", "mixed"},
       {},
       0,
       mixedTitlesBackup.out,
       ""},
      {"--commands --backup reads the .BUP files",
       {"--commands", "--backup", "mixed"},
       {},
       0,
       viewOf(ntsc, "mixed", View::COMMANDS).out,
       ""},
      {"--titles with --commands",
       {"--titles", "--commands", "pal_16x9"},
       {},
       255,
       "",
       twoViewsRefused},
      {"--chapters with --titles",
       {"--chapters", "1", "--titles", "pal_16x9"},
       {},
       255,
       "",
       twoViewsRefused},
      {"-t with a view", {"-t", "1", "--titles", "pal_16x9"}, {}, 255, "", viewWithFiles},
      {"--all with a view", {"--commands", "--all", "pal_16x9"}, {}, 255, "", viewWithFiles},
      {"--map with --play",
       {"--map", "--play", "pal_16x9"},
       {},
       255,
       "",
       refusedLine("option '--map' is a view of its own: give one")},
      {"--map with --all", {"--map", "--all", "pal_16x9"}, {}, 255, "", viewWithFiles},
      {"--viewer without --play",
       {"--viewer", "wait", "--titles", "pal_16x9"},
       {},
       255,
       "",
       refusedLine("option '--viewer' goes with '--play' ('--titles' follows both viewers)")},
      {"--format dot without --map",
       {"--format", "dot", "--titles", "pal_16x9"},
       {},
       255,
       "",
       refusedLine("option '--format dot' goes with '--map'")},
      {"--format dot with --json",
       {"--map", "--format", "dot", "--json", "pal_16x9"},
       {},
       255,
       "",
       refusedLine("options '--json' and '--format dot' are two forms of the map: give one")},
      {"-t with --all",
       {"-t", "1", "--all", "pal_16x9"},
       {},
       255,
       "",
       refusedLine("options '--title-set' and '--all' cannot be given together")},
      {"--json alone", {"--json", "pal_16x9"}, {}, 255, "", jsonAlone},
      {"--json with --chapters",
       {"--json", "--chapters", "1", "pal_16x9"},
       {},
       255,
       "",
       chaptersJson},
      {"--json with two sources",
       {"--titles", "--json", "pal_16x9", "ntsc_4x3"},
       {},
       255,
       "",
       jsonTwice},
      {"--title --json with two sources",
       {"--title", "1", "--json", "pal_16x9", "ntsc_4x3"},
       {},
       255,
       "",
       jsonTwice},
      {"--chapters with two sources",
       {"--chapters", "1", "pal_16x9", "ntsc_4x3"},
       {},
       255,
       "",
       chaptersTwice},
      {"--chapters as JSON with two sources",
       {"--chapters", "1", "--format", "json", "pal_16x9", "ntsc_4x3"},
       {},
       255,
       "",
       chaptersTwice},
      {"--chapters with a stray number before the source",
       {"--chapters", "1", "2", "pal_16x9"},
       {},
       255,
       "",
       chaptersTwice},
      {"a view and no source", {"--titles"}, {}, 255, "", std::string(USAGE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::ToolSetup setup = c.setup;
    setup.directory = work.path();
    const fixture::Run run = fixture::runToolWith(c.args, setup);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// Files chosen from a disc: a bare name with -t from the folder itself, and --backup
// reading the .BUP, which here differs from its .IFO.
TEST(Driver, FilesChosenFromADisc) {
  const fixture::TempDirectory work;
  fixture::layOutDifferingBackups(work.file("mixed"), "pal_16x9", "ntsc_4x3");
  const std::string authored = std::string(IFO_SOURCE_DIR) + "/tests/authored/";
  const fixture::Run palSet = runTool({authored + "pal_16x9/VTS_01_0.IFO"});
  const fixture::Run ntscSet = runTool({authored + "ntsc_4x3/VTS_01_0.IFO"});
  const fixture::Run ntscManager = runTool({authored + "ntsc_4x3/VIDEO_TS.IFO"});
  const fixture::Run secondSet = runTool({authored + "two_titlesets/VTS_02_0.IFO"});
  ASSERT_NE(palSet.out, ntscSet.out);
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string directory;
    const fixture::Run* expected;
  } cases[] = {
      {"-t 2 VIDEO_TS.IFO, a bare name",
       {"-t", "2", "VIDEO_TS.IFO"},
       authored + "two_titlesets",
       &secondSet},
      {"-t 1 of a folder", {"-t", "1", "mixed"}, work.path(), &palSet},
      {"-t 1 --backup reads the .BUP", {"-t", "1", "--backup", "mixed"}, work.path(), &ntscSet},
      {"--backup of an information file reads the .BUP beside it",
       {"--backup", "mixed/VIDEO_TS.IFO"},
       work.path(),
       &ntscManager},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fixture::Run run = fixture::runToolWith(c.args, {.directory = c.directory});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.expected->out);
    EXPECT_EQ(run.err, c.expected->err);
  }
}

// The views load each file as the fixed report does, under the run's memory ceiling: the
// title set's tables cut at a ceiling of two sectors say so in both, in the same words,
// which a view begins with the file's name.
TEST(Views, LoadUnderTheRunsMemoryCeiling) {
  const std::string folder = std::string(IFO_SOURCE_DIR) + "/tests/authored/large_tables";
  const Limits limits{.memoryCeiling = 2 * 2048};
  const auto runOf = [&](const std::vector<const char*>& options) {
    std::vector<const char*> args{"ifo-report"};
    args.insert(args.end(), options.begin(), options.end());
    return fixture::capture([&](Output& out) {
      EXPECT_EQ(ifoDump(out, static_cast<int>(args.size()), args.data(), limits), 0);
    });
  };
  const fixture::Run report = runOf({"-t", "1", folder.c_str()});
  const std::string marker = "the tables of a file may hold 0 MiB in all";
  const std::size_t at = report.err.find(marker);
  ASSERT_NE(at, std::string::npos) << report.err;
  const std::size_t begin = report.err.rfind('\n', at) + 1;
  std::string line = report.err.substr(begin, report.err.find('\n', at) + 1 - begin);
  const std::string warning = "ifo-report: warning: ";
  ASSERT_TRUE(line.starts_with(warning)) << line;
  line.insert(warning.size(), folder + ": VTS_01_0.IFO: ");
  for (const char* view : {"--titles", "--commands"}) {
    SCOPED_TRACE(view);
    const fixture::Run viewed = runOf({view, folder.c_str()});
    EXPECT_NE(viewed.err.find(line), std::string::npos) << line << viewed.err;
  }
}

// The columns a line takes on a terminal: a tab to the next multiple of 8, a UTF-8
// sequence one column, a backspace (man's overstrike) one back.
std::size_t terminalColumns(std::string_view line) {
  std::size_t column = 0;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      column = column / 8 * 8 + 8;
    } else if (c == '\b') {
      column = column > 0 ? column - 1 : 0;
    } else if ((byte & 0xC0U) != 0x80U) {
      ++column;
    }
  }
  return column;
}

// The lines of `text` wider than 80 columns.
std::vector<std::string> linesPastEighty(const std::string& text) {
  std::vector<std::string> wide;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = std::string_view(text).substr(at, end - at);
    if (terminalColumns(line) > 80) {
      wide.emplace_back(line);
    }
    at = end + 1;
  }
  return wide;
}

// Every line of every text view fits an 80-column terminal, over every disc the fixtures
// make: the authored discs, with their menus too, the discs built to hold problems and
// hostile menus, and each file of the regression corpus as both files of a disc.
TEST(Views, EveryLineOfEveryTextViewFitsEightyColumns) {
  const std::string root = std::string(IFO_SOURCE_DIR);
  const fixture::TempDirectory work;
  // Each disc by a short name in its folder, as a user names the disc in front of them: a
  // heading carries the name whole.
  struct Named {
    std::string directory;
    std::string name;
  };
  std::vector<Named> discs;
  for (const char* name :
       {"ntsc_4x3", "pal_16x9", "two_titlesets", "still_cells", "menu_langs", "large_tables"}) {
    discs.push_back({root + "/tests/authored", name});
  }
  for (const char* name : {"pal_16x9", "two_titlesets", "still_cells", "menu_langs"}) {
    fixture::layOutDiscWithMenus(name, work.file(std::string("m_") + name));
    discs.push_back({work.path(), std::string("m_") + name});
  }
  const auto writeFiles = [&](const std::string& name,
                              const std::map<unsigned, std::vector<std::uint8_t>>& files) {
    std::filesystem::create_directory(work.file(name));
    for (const auto& [number, bytes] : files) {
      work.write(name + "/" +
                     (number == VIDEO_MANAGER ? std::string("VIDEO_TS.IFO")
                                              : format<"VTS_%02d_0.IFO">(number)),
                 bytes);
    }
    discs.push_back({work.path(), name});
  };
  writeFiles("problem", fixture::problemDiscFiles());
  writeFiles("heading", fixture::headingDiscFiles());
  writeFiles("cut", fixture::cutCommandTableFiles());
  using fixture::HostileMenu;
  for (const HostileMenu kind :
       {HostileMenu::PACK_WITHOUT_START_CODES, HostileMenu::BUTTON_COUNT_OVER_36,
        HostileMenu::NEIGHBOURS_PAST_THE_COUNT, HostileMenu::VOBU_MAP_PAST_THE_VOB,
        HostileMenu::VOB_CUT_SHORT}) {
    const std::string name = format<"hostile%d">(static_cast<int>(kind));
    std::filesystem::create_directory(work.file(name));
    fixture::writeFolder(fixture::hostileMenuDisc(kind), work.file(name));
    discs.push_back({work.path(), name});
  }
  unsigned corpus = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/tests/corpus")) {
    if (entry.path().extension() != ".ifo") {
      continue;
    }
    const std::string text = fixture::readFile(entry.path().string()).value_or("");
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    writeFiles(format<"c%d">(++corpus), {{VIDEO_MANAGER, bytes}, {1, bytes}});
  }
  ASSERT_GT(discs.size(), 30U);
  for (const Named& disc : discs) {
    SCOPED_TRACE(disc.name);
    const auto run = [&](std::vector<std::string> args) {
      args.push_back(disc.name);
      return fixture::runToolWith(args, {.directory = disc.directory});
    };
    std::vector<std::vector<std::string>> views{{}, {"--titles"}, {"--commands"}, {"--play"}};
    // Each title in full and its chapter files in text, the first few of a large disc.
    const fixture::Run titles = run({"--titles", "--json"});
    const std::size_t count = nlohmann::json::accept(titles.out)
                                  ? nlohmann::json::parse(titles.out).at("titles").size()
                                  : 0;
    for (std::size_t number = 1; number <= std::min<std::size_t>(count, 4); ++number) {
      const std::string n = std::to_string(number);
      views.push_back({"--title", n});
      views.push_back({"--chapters", n});
      views.push_back({"--chapters", n, "--format", "matroska"});
      views.push_back({"--chapters", n, "--format", "ffmetadata"});
    }
    for (const std::vector<std::string>& view : views) {
      EXPECT_EQ(linesPastEighty(run(view).out), std::vector<std::string>{})
          << (view.empty() ? "the disc alone" : view.front());
    }
  }
}

// The manual page as man sets it for an 80-column terminal: every line within it, the
// examples too.
TEST(Views, TheManualPageFitsEightyColumns) {
  const std::string page = std::string(IFO_SOURCE_DIR) + "/docs/ifo-report.1";
  const fixture::TempDirectory work;
  const std::string command = "MANWIDTH=80 MAN_KEEP_FORMATTING=1 man -l '" + page + "' >'" +
                              work.file("page") + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    GTEST_SKIP() << "man could not set the page (is man-db installed?)";
  }
  const std::string text = fixture::readFile(work.file("page")).value_or("");
  ASSERT_GT(text.size(), 10000U);
  EXPECT_EQ(linesPastEighty(text), std::vector<std::string>{});
}

// Every JSON document of the authored discs, NTSC and PAL, as the built tool writes it,
// against its schema in docs/, checked in process so that no validator need be installed.
TEST(Views, JsonDocumentsMatchTheirSchemas) {
  const std::string root = std::string(IFO_SOURCE_DIR);
  const auto schemaOf = [&](const char* name) {
    return nlohmann::json::parse(fixture::readFile(root + "/docs/" + name).value());
  };
  const nlohmann::json titles = schemaOf("titles.schema.json");
  const nlohmann::json commands = schemaOf("commands.schema.json");
  const nlohmann::json play = schemaOf("play.schema.json");
  for (const char* disc :
       {"ntsc_4x3", "pal_16x9", "two_titlesets", "still_cells", "menu_langs", "large_tables"}) {
    SCOPED_TRACE(disc);
    for (const auto& [view, schema] :
         {std::pair{"--titles", &titles}, std::pair{"--commands", &commands},
          std::pair{"--play", &play}}) {
      SCOPED_TRACE(view);
      const fixture::Run run =
          runTool({view, "--json", root + "/tests/authored/" + std::string(disc)});
      ASSERT_EQ(run.status, 0);
      const nlohmann::json document = nlohmann::json::parse(run.out);
      EXPECT_EQ(schema_check::faults(document, *schema), std::vector<std::string>{});
      // The check can fail: the document without its first member does not match.
      nlohmann::json cut = document;
      cut.erase(cut.begin());
      EXPECT_FALSE(schema_check::faults(cut, *schema).empty());
    }
    // One title's document holds the title as the overview's document does, under its
    // own schema id, checked against its definition in the same schema.
    const std::string folder = root + "/tests/authored/" + std::string(disc);
    const nlohmann::json overview =
        nlohmann::json::parse(runTool({"--titles", "--json", folder}).out);
    const nlohmann::json titleSchema = {{"$defs", titles.at("$defs")},
                                        {"$ref", "#/$defs/title_document"}};
    for (std::size_t i = 0; i < overview.at("titles").size(); ++i) {
      SCOPED_TRACE(i + 1);
      const fixture::Run run = runTool({"--title", std::to_string(i + 1), "--json", folder});
      ASSERT_EQ(run.status, 0);
      const nlohmann::json document = nlohmann::json::parse(run.out);
      EXPECT_EQ(document.at("schema"), "ifo-report/title/1");
      EXPECT_EQ(document.at("source"), overview.at("source"));
      EXPECT_EQ(document.at("title"), overview.at("titles").at(i));
      EXPECT_EQ(schema_check::faults(document, titleSchema), std::vector<std::string>{});
      EXPECT_FALSE(schema_check::faults(overview, titleSchema).empty());
    }
  }
}

// The listing of the authored discs with their menu VOBs, whose buttons the document
// carries, and of a disc whose menu has problems, against the same schema.
TEST(Views, TheCommandsDocumentWithButtonsMatchesItsSchema) {
  const nlohmann::json schema = nlohmann::json::parse(
      fixture::readFile(std::string(IFO_SOURCE_DIR) + "/docs/commands.schema.json").value());
  const fixture::TempDirectory work;
  std::vector<std::string> folders;
  for (const char* disc : {"pal_16x9", "two_titlesets", "still_cells", "menu_langs"}) {
    folders.push_back(fixture::layOutDiscWithMenus(disc, work.file(disc)));
  }
  folders.push_back(work.file("hostile"));
  std::filesystem::create_directory(folders.back());
  fixture::writeFolder(fixture::hostileMenuDisc(fixture::HostileMenu::NEIGHBOURS_PAST_THE_COUNT),
                       folders.back());
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    const fixture::Run run = runTool({"--commands", "--json", folder});
    ASSERT_EQ(run.status, 0);
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_FALSE(document["program_chains"][1]["buttons"].empty() &&
                 document["program_chains"][2]["buttons"].empty());
    EXPECT_EQ(schema_check::faults(document, schema), std::vector<std::string>{});
    // A button without its command's text does not match.
    nlohmann::json cut = document;
    for (nlohmann::json& chain : cut["program_chains"]) {
      for (nlohmann::json& vobu : chain["buttons"]) {
        vobu["buttons"][0].erase("text");
      }
    }
    EXPECT_FALSE(schema_check::faults(cut, schema).empty());
  }
}

}  // namespace

namespace {

// A JSON view that the output budget cuts is still one document: closed where its
// printed text ends, with "truncated": true, matching its schema, its titles, steps or
// commands a prefix of the whole document's; status 255, and the warning on standard error. A
// budget the document fits in leaves it as it is.
TEST(Views, AJsonDocumentCutByTheBudgetIsClosedAndSaysSo) {
  const std::string root = std::string(IFO_SOURCE_DIR);
  const std::string disc = root + "/tests/authored/menu_langs";
  const auto schemaOf = [&](const char* name) {
    return nlohmann::json::parse(fixture::readFile(root + "/docs/" + name).value());
  };
  const auto runOf = [&](const char* view, std::optional<std::uint64_t> budget) {
    std::vector<const char*> args{"ifo-report", view, "--json", disc.c_str()};
    int status = 0;
    fixture::Run run = fixture::capture([&](Output& out) {
      status = ifoDump(out, static_cast<int>(args.size()), args.data(), {.budget = budget});
    });
    run.status = status;
    return run;
  };
  for (const auto& [view, schemaName, list] :
       {std::tuple{"--titles", "titles.schema.json", "titles"},
        std::tuple{"--play", "play.schema.json", "steps"},
        std::tuple{"--commands", "commands.schema.json", "program_chains"}}) {
    SCOPED_TRACE(view);
    const nlohmann::json schema = schemaOf(schemaName);
    const fixture::Run whole = runOf(view, std::nullopt);
    ASSERT_EQ(whole.status, 0);
    const nlohmann::json full = nlohmann::json::parse(whole.out);
    ASSERT_FALSE(full.contains("truncated"));
    const std::uint64_t size = whole.out.size();
    for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{40}, std::uint64_t{200},
                                       size / 3, size / 2, size - 1, size, size + 100}) {
      SCOPED_TRACE(budget);
      const fixture::Run cut = runOf(view, budget);
      if (budget >= size) {
        EXPECT_EQ(cut.status, 0);
        EXPECT_EQ(cut.out, whole.out);
        EXPECT_EQ(cut.err, whole.err);
        continue;
      }
      EXPECT_EQ(cut.status, 255);
      EXPECT_NE(cut.err.find("ifo-report: warning: report cut after "), std::string::npos)
          << cut.err;
      ASSERT_TRUE(nlohmann::json::accept(cut.out)) << cut.out;
      ASSERT_EQ(cut.out.back(), '\n');
      const nlohmann::json document = nlohmann::json::parse(cut.out);
      EXPECT_EQ(document.value("truncated", false), true);
      EXPECT_EQ(schema_check::faults(document, schema), std::vector<std::string>{});
      EXPECT_EQ(document.at("source"), full.at("source"));
      // Whole entries of the full document, in order; the last one's commands a prefix.
      const nlohmann::json& entries = document.at(list);
      ASSERT_LE(entries.size(), full.at(list).size());
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const nlohmann::json& expected = full.at(list).at(i);
        if (i + 1 < entries.size() || !entries[i].contains("commands")) {
          EXPECT_EQ(entries[i], expected) << i;
          continue;
        }
        const nlohmann::json& commands = entries[i].at("commands");
        ASSERT_LE(commands.size(), expected.at("commands").size());
        for (std::size_t k = 0; k < commands.size(); ++k) {
          EXPECT_EQ(commands[k], expected.at("commands").at(k)) << i << " " << k;
        }
      }
    }
  }
}

// The documents of one title, its chapters and its record, are one piece each: whatever
// the budget, each goes out whole, and says nothing of a cut (their schemas have no
// "truncated"); the warning says where the budget was reached.
TEST(Views, TheDocumentsOfOneTitleGoOutWhole) {
  const std::string disc = std::string(IFO_SOURCE_DIR) + "/tests/authored/pal_16x9";
  for (const std::vector<const char*>& view :
       {std::vector<const char*>{"--chapters", "1", "--format", "json"},
        std::vector<const char*>{"--title", "1", "--json"}}) {
    SCOPED_TRACE(view[0]);
    const auto runOf = [&](std::optional<std::uint64_t> budget) {
      std::vector<const char*> args{"ifo-report"};
      args.insert(args.end(), view.begin(), view.end());
      args.push_back(disc.c_str());
      int status = 0;
      fixture::Run run = fixture::capture([&](Output& out) {
        status = ifoDump(out, static_cast<int>(args.size()), args.data(), {.budget = budget});
      });
      run.status = status;
      return run;
    };
    const fixture::Run whole = runOf(std::nullopt);
    ASSERT_EQ(whole.status, 0);
    const nlohmann::json document = nlohmann::json::parse(whole.out);
    EXPECT_FALSE(document.contains("truncated"));
    for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{40}, whole.out.size() - 1}) {
      SCOPED_TRACE(budget);
      const fixture::Run cut = runOf(budget);
      EXPECT_EQ(cut.status, 0);
      EXPECT_EQ(cut.out, whole.out);
      EXPECT_NE(cut.err.find("ifo-report: warning: report cut after "), std::string::npos)
          << cut.err;
    }
  }
}

}  // namespace

namespace {

// A disc opened from a folder as the driver opens it, whose loads of information files
// (and of the video manager's menu VOBU map, the one table the views load apart) are
// counted by file as they pass through the disc's own read path.
struct CountedDisc {
  Disc disc;
  std::shared_ptr<std::map<unsigned, unsigned>> loads =
      std::make_shared<std::map<unsigned, unsigned>>();
  std::shared_ptr<unsigned> tableLoads = std::make_shared<unsigned>(0);
};

CountedDisc countedDisc(const std::string& folder) {
  Output quiet(Output::Discarding::ALL);
  OpenedSource opened = openSource(quiet, folder, true);
  CountedDisc counted;
  counted.disc = discOf(std::get<std::shared_ptr<const Source>>(std::move(opened)), false);
  auto load = counted.disc.load;
  counted.disc.load = [load, loads = counted.loads](Output& out, unsigned number) {
    ++(*loads)[number];
    return load(out, number);
  };
  auto loadTable = counted.disc.loadTable;
  counted.disc.loadTable = [loadTable, tables = counted.tableLoads](Output& out, unsigned number,
                                                                    const TableRequest& request) {
    ++*tables;
    return loadTable(out, number, request);
  };
  return counted;
}

}  // namespace

// Each view reads each information file of the disc once, however many of its parts
// (the overview, the trace, the menus' buttons, the listing's two passes) read it: the
// loads are counted through the disc's own read path, on a disc of two title sets with
// its menu VOBs and on the authored discs.
TEST(Views, EachInformationFileIsOpenedOnce) {
  const fixture::TempDirectory work;
  const std::string withMenus = fixture::layOutDiscWithMenus("menu_langs", work.path());
  const std::string authored = std::string(IFO_SOURCE_DIR) + "/tests/authored/";
  const std::vector<std::vector<const char*>> views = {
      {"--titles"},   {"--titles", "--json"},   {"--play"},       {"--play", "--json"},
      {"--commands"}, {"--commands", "--json"}, {"--title", "1"}, {"--chapters", "1"},
  };
  for (const std::string& folder :
       {withMenus, authored + "two_titlesets", authored + "pal_16x9", authored + "still_cells"}) {
    for (const std::vector<const char*>& view : views) {
      SCOPED_TRACE(folder + " " + view[0]);
      const ParsedCommandLine parsed = parseCommandLine(view);
      const Options* options = std::get_if<Options>(&parsed);
      ASSERT_NE(options, nullptr);
      CountedDisc counted = countedDisc(folder);
      ASSERT_TRUE(counted.disc.hasManager);
      const fixture::Run run =
          fixture::capture([&](Output& out) { ifoViewDisc(out, *options, counted.disc); });
      EXPECT_FALSE(run.out.empty());
      std::vector<unsigned> files{VIDEO_MANAGER};
      files.insert(files.end(), counted.disc.titleSets.begin(), counted.disc.titleSets.end());
      for (const unsigned number : files) {
        const unsigned loads = (*counted.loads)[number];
        // --title and --chapters read the video manager and the one title set they need.
        if (options->title || options->chapters) {
          EXPECT_LE(loads, 1U) << "file " << number;
        } else {
          EXPECT_EQ(loads, 1U) << "file " << number;
        }
      }
      EXPECT_LE(*counted.tableLoads, 1U);
    }
  }
}
