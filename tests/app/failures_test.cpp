// The built tool where something goes wrong, as a new user meets it: a path that is not
// there, a file that is neither an information file nor an image, several sources with
// one failing, images cut in the middle of their files, a title set whose .IFO is gone
// while its .BUP is there, and files the disc lists but cannot read. Each row is one run
// with its exact standard output, standard error and exit status; the rows run where the
// sources lie, so that the lines name them as a user would.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fixture/command_discs.hpp"
#include "fixture/expected_text.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/udf_images.hpp"
#include "io/descriptor.hpp"
#include "source/disc.hpp"
#include "source/disc_image.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int FAILED = 255;

// One run of the tool.
struct Row {
  std::string what{};
  std::vector<std::string> args{};
  int status = 0;
  std::string out{};
  std::string err{};
  std::optional<std::vector<std::uint8_t>> piped{};  // standard input, through a pipe
  std::string directory{};                           // inside the work folder
  // Sectors of `faulted` (inside the work folder) that cannot be read.
  std::string faulted{};
  std::string sectors{};
};

std::vector<std::uint8_t> bytesOf(const std::string& path) {
  const std::string text = fixture::readFile(path).value_or("");
  return {text.begin(), text.end()};
}

// The first `length` bytes of `image`, as `head -c` cuts them.
void cutImage(const std::string& image, std::uint64_t length, const std::string& cut) {
  std::vector<std::uint8_t> bytes = bytesOf(image);
  bytes.resize(static_cast<std::size_t>(length));
  std::FILE* file = std::fopen(cut.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

// The sources every row runs on, made once: the two-title-set fixture as a folder with a
// .BUP beside every .IFO and its image, the same with VTS_02_0.IFO gone (and as a folder
// with VTS_02_0.BUP gone instead), and with
// VIDEO_TS.IFO empty, each with its image; an empty file and one of noise. The cut images
// are cut from disc.iso by the rows that use them.
struct Sources {
  fixture::TempDirectory work;
  std::string made;  // "" or what went wrong
  std::uint64_t managerBackupStart = 0;
  std::uint64_t secondStart = 0;  // VTS_02_0.IFO's first byte in disc.iso
  std::uint64_t secondBytes = 0;
  std::uint64_t secondBackupStart = 0;
  std::uint64_t firstStart = 0;    // VTS_01_0.IFO's
  std::uint64_t managerStart = 0;  // VIDEO_TS.IFO's

  Sources() {
    const std::string two = fixture::authoredFolder("two_titlesets");
    fixture::layOutDisc(two, work.file("two"));
    made = fixture::makeImage(work.file("two"), work.file("disc.iso"), "TWO");
    fixture::layOutDisc(two, work.file("half"));
    fs::remove(work.file("half/VIDEO_TS/VTS_02_0.IFO"));
    fixture::layOutDisc(two, work.file("nobackup"));
    fs::remove(work.file("nobackup/VIDEO_TS/VTS_02_0.BUP"));
    if (made.empty()) {
      made = fixture::makeImage(work.file("half"), work.file("half.iso"), "HALF");
    }
    // Title set 2 gone, both copies; title set 1's .IFO cut to its header, its .BUP whole.
    fixture::layOutDisc(two, work.file("gone"));
    fs::remove(work.file("gone/VIDEO_TS/VTS_02_0.IFO"));
    fs::remove(work.file("gone/VIDEO_TS/VTS_02_0.BUP"));
    fixture::layOutDisc(two, work.file("cut"));
    std::vector<std::uint8_t> header = bytesOf(work.file("cut/VIDEO_TS/VTS_01_0.IFO"));
    header.resize(2048);
    work.write("cut/VIDEO_TS/VTS_01_0.IFO", header);
    // The video manager's file empty on the disc, its backup whole.
    fixture::layOutDisc(two, work.file("hollow"));
    work.write("hollow/VIDEO_TS/VIDEO_TS.IFO", std::vector<std::uint8_t>{});
    if (made.empty()) {
      made = fixture::makeImage(work.file("hollow"), work.file("hollow.iso"), "HOLLOW");
    }
    work.write("empty", std::vector<std::uint8_t>{});
    std::vector<std::uint8_t> noise(5000);
    for (std::size_t i = 0; i < noise.size(); ++i) {
      noise[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    work.write("noise.bin", noise);
    if (!made.empty()) {
      return;
    }
    const auto manager = fixture::whereOnImage(work.file("disc.iso"), "VIDEO_TS.BUP");
    const auto first = fixture::whereOnImage(work.file("disc.iso"), "VTS_01_0.IFO");
    const auto managerFile = fixture::whereOnImage(work.file("disc.iso"), "VIDEO_TS.IFO");
    const auto second = fixture::whereOnImage(work.file("disc.iso"), "VTS_02_0.IFO");
    const auto secondBackup = fixture::whereOnImage(work.file("disc.iso"), "VTS_02_0.BUP");
    if (!manager || !managerFile || !first || !second || !secondBackup) {
      made = "the files could not be found on the image";
      return;
    }
    managerBackupStart = manager->firstByte();
    managerStart = managerFile->firstByte();
    firstStart = first->firstByte();
    secondStart = second->firstByte();
    secondBytes = *second->size;
    secondBackupStart = secondBackup->firstByte();
  }
};

const Sources& sources() {
  static const Sources made;
  return made;
}

#define SKIP_WITHOUT_GENISOIMAGE()                                                 \
  if (fixture::genisoimagePath().empty()) {                                        \
    GTEST_SKIP() << "genisoimage was not found when the build was configured, so " \
                    "no disc image can be made";                                   \
  }

fixture::Run runRow(const Row& row) {
  fixture::ToolSetup setup{.directory = sources().work.file(row.directory)};
  if (row.piped) {
    setup.inputPipe = *row.piped;
  }
  if (!row.faulted.empty()) {
    // A sanitizer runtime of its own wants to be loaded first; the library only passes
    // reads on, so the order does not matter here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setup.environment = {
        {"LD_PRELOAD", READ_FAULTS_LIBRARY},
        {"READ_FAULTS_FILE", sources().work.file(row.faulted)},
        {"READ_FAULTS_SECTORS", row.sectors},
        {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"}};
  }
  return fixture::runToolWith(row.args, setup);
}

void expectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fixture::Run run = runRow(row);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
  }
}

// What a run prints on standard output, for the rows that show a view unchanged.
std::string viewOf(const std::vector<std::string>& args, const std::string& directory = "") {
  return runRow({.what = "", .args = args, .directory = directory}).out;
}

std::string reportOf(const std::string& path) {
  return fixture::runTool({path}).out;
}

const std::string A = "ifo-report: ";

// The rows of two_titlesets; the sizes are its cells' sectors as the fixed report lists
// them (set 1: 0x00 to 0x79; set 2: 0x00 to 0x2c and 0x2d to 0xa6), in KiB.
const std::string TITLES_HEAD = "Title  Set/T       Length Chap Ang Cells       Size  Video\n";
const std::string TITLE_1 =
    "    1    1/1  0:00:02.002    2   1     2    244 KiB  MPEG-2 NTSC 4:3 720x480\n       audio: "
    "0x80 en AC3 2ch\n";
const std::string TITLE_1_UNKNOWN = "    1    1/1            ?    2   1     ?          ?  ?\n";
const std::string TITLES_2_AND_3 =
    "    2    2/1  0:00:02.002    1   1     1     90 KiB  MPEG-2 NTSC 16:9 720x480\n       audio: "
    "0x80 ja AC3 2ch\n"
    "    3    2/2  0:00:02.002    1   1     1    244 KiB  MPEG-2 NTSC 16:9 720x480\n       audio: "
    "0x80 ja AC3 2ch\n";

// A path that is not there gets the system's reason, for every view and every
// selection, as the fixed report does; a file that is neither an information file nor an
// image is said to be so.
TEST(Failures, ASourceThatIsNotThereOrIsNoDiscIsNamedAsItIs) {
  SKIP_WITHOUT_GENISOIMAGE();
  ASSERT_EQ(sources().made, "");
  const std::string gone = A + "missing.iso: No such file or directory\n";
  const std::string neither = ": neither a DVD-Video information file nor a disc image\n";
  const std::vector<Row> rows{
      {"the fixed report", {"missing.iso"}, FAILED, "", "error opening file missing.iso.\n" + gone},
      {"--titles", {"--titles", "missing.iso"}, FAILED, "", gone},
      {"--titles --json", {"--titles", "--json", "missing.iso"}, FAILED, "", gone},
      {"--chapters 1", {"--chapters", "1", "missing.iso"}, FAILED, "", gone},
      {"--commands", {"--commands", "missing.iso"}, FAILED, "", gone},
      {"-t 1", {"-t", "1", "missing.iso"}, FAILED, "", gone},
      {"--all", {"--all", "missing.iso"}, FAILED, "", gone},
      {"--backup", {"--backup", "missing.iso"}, FAILED, "", gone},
      {"a missing file in a folder that is there",
       {"--titles", "two/VIDEO_TS/VTS_09_0.IFO"},
       FAILED,
       "",
       A + "two/VIDEO_TS/VTS_09_0.IFO: No such file or directory\n"},
      {"--titles on an empty file", {"--titles", "empty"}, FAILED, "", A + "empty" + neither},
      {"--commands on a file of noise",
       {"--commands", "noise.bin"},
       FAILED,
       "",
       A + "noise.bin" + neither},
      {"-t 1 on it", {"-t", "1", "noise.bin"}, FAILED, "", A + "noise.bin" + neither},
      {"--all on it", {"--all", "noise.bin"}, FAILED, "", A + "noise.bin" + neither},
      {"--chapters 1 on noise through a pipe",
       {"--chapters", "1", "-"},
       FAILED,
       "",
       A + "standard input" + neither,
       bytesOf(sources().work.file("noise.bin"))},
  };
  expectRows(rows);
}

// A source that failed gets no banner, in the views as in the reports.
TEST(Failures, ASourceThatFailedGetsNoBanner) {
  SKIP_WITHOUT_GENISOIMAGE();
  ASSERT_EQ(sources().made, "");
  const std::string view = viewOf({"--titles", "disc.iso"});
  ASSERT_TRUE(view.starts_with("disc.iso: volume TWO, 2 title sets, 3 titles\n"));
  const std::string commands = viewOf({"--commands", "disc.iso"});
  const std::vector<std::uint8_t> image = bytesOf(sources().work.file("disc.iso"));
  std::string piped = viewOf({"--titles", "disc.iso"});
  piped.replace(0, std::string("disc.iso").size(), "standard input");
  const std::string gone = A + "missing.iso: No such file or directory\n";
  const std::vector<Row> rows{
      {"the second fails",
       {"--titles", "disc.iso", "missing.iso"},
       FAILED,
       "==> disc.iso <==\n" + view,
       gone},
      {"the first fails",
       {"--titles", "missing.iso", "disc.iso"},
       FAILED,
       "==> disc.iso <==\n" + view,
       gone},
      {"one fails between two",
       {"--commands", "disc.iso", "missing.iso", "disc.iso"},
       FAILED,
       "==> disc.iso <==\n" + commands + "\n==> disc.iso <==\n" + commands,
       gone},
      {"standard input twice: the second finds it empty",
       {"--titles", "-", "-"},
       FAILED,
       "==> standard input <==\n" + piped,
       A + "standard input: neither a DVD-Video information file nor a disc image\n",
       image},
      {"the fixed reports, as before",
       {"two/VIDEO_TS/VTS_01_0.IFO", "missing.iso"},
       FAILED,
       "==> two/VIDEO_TS/VTS_01_0.IFO <==\n" +
           reportOf(sources().work.file("two/VIDEO_TS/VTS_01_0.IFO")),
       "error opening file missing.iso.\n" + gone},
  };
  expectRows(rows);
}

// With an information file as the argument, a banner names the file reported once: the
// argument's folder joined with the file's name.
TEST(Failures, ABannerNamesTheFileReportedOnce) {
  SKIP_WITHOUT_GENISOIMAGE();
  ASSERT_EQ(sources().made, "");
  const std::string folder = sources().work.file("two/VIDEO_TS/");
  const std::string manager = reportOf(folder + "VIDEO_TS.IFO");
  const std::string first = reportOf(folder + "VTS_01_0.IFO");
  const std::string second = reportOf(folder + "VTS_02_0.IFO");
  // Each after its banner, as head prints them: a blank line before every banner but the
  // first, and first a newline to close a report that ends inside a line.
  const auto banners = [&](const std::string& prefix, const std::string& extension) {
    std::string text;
    const std::pair<const char*, const std::string*> files[] = {
        {"VIDEO_TS.", &manager}, {"VTS_01_0.", &first}, {"VTS_02_0.", &second}};
    for (const auto& [name, report] : files) {
      if (!text.empty()) {
        text += text.back() == '\n' ? "\n" : "\n\n";
      }
      text += "==> " + prefix + name + extension + " <==\n" + *report;
    }
    return text;
  };
  const std::vector<Row> rows{
      {"--all on a title set's file",
       {"--all", "two/VIDEO_TS/VTS_01_0.IFO"},
       0,
       banners("two/VIDEO_TS/", "IFO"),
       ""},
      {"--all on the video manager's file, from its folder",
       {"--all", "VIDEO_TS.IFO"},
       0,
       banners("", "IFO"),
       "",
       {},
       "two/VIDEO_TS"},
      {"--all --backup on a .BUP",
       {"--all", "--backup", "./VTS_02_0.BUP"},
       0,
       banners("./", "BUP"),
       "",
       {},
       "two/VIDEO_TS"},
      {"a folder keeps SOURCE: NAME", {"--all", "two"}, 0, banners("two: VIDEO_TS/", "IFO"), ""},
      {"an image too", {"--all", "disc.iso"}, 0, banners("disc.iso: VIDEO_TS/", "IFO"), ""},
  };
  expectRows(rows);
}

// --chapters and --title say why a title cannot be read, in the words of its flags, and
// point to the backup where the disc holds it.
TEST(Failures, TheTitleViewsSayWhyATitleCannotBeRead) {
  SKIP_WITHOUT_GENISOIMAGE();
  ASSERT_EQ(sources().made, "");
  const std::string cutLines =
      A +
      "cut: VIDEO_TS/VTS_01_0.IFO: part-of-title table at sector 0x1 lies past the end of "
      "the file\n" +
      A +
      "cut: VIDEO_TS/VTS_01_0.IFO: title program chain table at sector 0x2 lies past the end "
      "of the file\n" +
      A +
      "cut: VIDEO_TS/VTS_01_0.IFO: title cell address table at sector 0x4 lies past the end "
      "of the file\n";
  const std::vector<Row> rows{
      {"--chapters of a title whose title set is gone",
       {"--chapters", "2", "gone"},
       FAILED,
       "",
       A + "gone: the chapters of title 2 could not be read: title set missing: neither "
           "VTS_02_0.IFO nor its backup is on the disc\n"},
      {"--chapters of a title whose .IFO is cut, its backup whole",
       {"--chapters", "1", "cut"},
       FAILED,
       "",
       cutLines + A +
           "cut: the chapters of title 1 could not be read: unreadable: its title set has no "
           "part-of-title table; try --backup\n"},
      {"--backup reads them",
       {"--chapters", "1", "--backup", "cut"},
       0,
       viewOf({"--chapters", "1", "two"}),
       ""},
  };
  expectRows(rows);
  // --title prints what it can, and the same reason under its flags.
  for (const auto& [args, reason] :
       {std::pair{std::vector<std::string>{"--title", "2", "gone"},
                  "Flags: title set missing\nCould not be read: title set missing: neither "
                  "VTS_02_0.IFO nor its backup is on\n    the disc\n"},
        std::pair{std::vector<std::string>{"--title", "1", "cut"},
                  "Flags: unreadable\nCould not be read: unreadable: its title set has no "
                  "part-of-title table; try\n    --backup\n"}}) {
    SCOPED_TRACE(args.back());
    const fixture::Run run = runRow({.what = "", .args = args});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(reason), std::string::npos) << run.out;
  }
}

// A view over a disc whose title set's .IFO is gone while its .BUP is there names the file
// and says "try --backup", as the fixed report does.
TEST(Failures, AMissingInformationFileBesideItsBackupSaysTryBackup) {
  SKIP_WITHOUT_GENISOIMAGE();
  ASSERT_EQ(sources().made, "");
  const std::string line = A +
                           "half: VIDEO_TS/VTS_02_0.IFO is missing, but its backup "
                           "VIDEO_TS/VTS_02_0.BUP is there: try --backup\n";
  const std::string flag =
      "       flags: VTS_02_0.IFO: missing; its backup is there: try --backup\n";
  const std::string titles =
      "half: 2 title sets, 3 titles\n"
      "\n"
      "Title  Set/T       Length Chap Ang Cells       Size  Video\n"
      "    1    1/1  0:00:02.002    2   1     2    244 KiB  MPEG-2 NTSC 4:3 720x480\n       audio: "
      "0x80 en AC3 2ch\n"
      "    2    2/1            ?    1   1     ?          ?  ?\n" +
      flag + "    3    2/2            ?    1   1     ?          ?  ?\n" + flag +
      "\n"
      "Main title: 1\n"
      "  no play path was found: the menu's buttons are unknown: VIDEO_TS.VOB is not on\n"
      "    the disc\n"
      "  title 1 is the only title whose cells could be measured\n"
      "  2 titles whose title set cannot be read\n";
  // The listing of the whole disc up to title set 2's chains, then its summary without
  // them.
  const std::string whole = viewOf({"--commands", "two"});
  // Title set 2's part begins with the line that says its menu VOB is not there.
  const std::size_t second = whole.find("VTS_02_0.VOB is not on the disc");
  ASSERT_NE(second, std::string::npos);
  const std::string commands =
      whole.substr(0, second) + "commands: 4, program chains: 3, buttons: 0, problems: 0\n";
  const std::vector<Row> rows{
      {"--commands", {"--commands", "half"}, 0, commands, line},
      {"--titles", {"--titles", "half"}, 0, titles, line},
      {"--chapters 2",
       {"--chapters", "2", "half"},
       FAILED,
       "",
       line + A +
           "half: the chapters of title 2 could not be read: VTS_02_0.IFO: missing; its backup "
           "is there: try --backup\n"},
      {"--chapters 1 needs only title set 1",
       {"--chapters", "1", "half"},
       0,
       viewOf({"--chapters", "1", "two"}),
       ""},
      {"--titles --backup reads the backup",
       {"--titles", "--backup", "half"},
       0,
       "half" + viewOf({"--titles", "two"}).substr(3),
       ""},
  };
  expectRows(rows);
  // Under --backup, a backup that is gone while its original is there: the same lines
  // the other way round.
  std::string original = "nobackup" + titles.substr(4);
  const std::string backupFlag =
      "       flags: VTS_02_0.BUP: missing; its original is there: try without --backup\n";
  for (std::size_t at = original.find(flag); at != std::string::npos;
       at = original.find(flag, at + backupFlag.size())) {
    original.replace(at, flag.size(), backupFlag);
  }
  expectRows({{"--titles --backup without the backup",
               {"--titles", "--backup", "nobackup"},
               0,
               original,
               A + "nobackup: VIDEO_TS/VTS_02_0.BUP is missing (VIDEO_TS/VTS_02_0.IFO is there: "
                   "try without --backup)\n"}});
}

// A view over an image cut in the middle of its files says, once for each file that
// lies past the end, how much of it the image holds, and offers the backup when the
// backup lies whole inside; with nothing of the disc left, it fails.
TEST(Failures, ACutImageSaysWhatItLacks) {
  SKIP_WITHOUT_GENISOIMAGE();
  ASSERT_EQ(sources().made, "");
  const Sources& s = sources();
  // Inside VTS_02_0.IFO, its backup before it whole; inside the backup; inside the first
  // file of all.
  cutImage(s.work.file("disc.iso"), s.secondStart + 4096, s.work.file("late.iso"));
  cutImage(s.work.file("disc.iso"), s.secondBackupStart + 2048, s.work.file("later.iso"));
  cutImage(s.work.file("disc.iso"), s.managerBackupStart + 2048, s.work.file("early.iso"));
  ASSERT_EQ(s.secondBytes, 18432U);
  // Each view says first that the image is shorter than its volume, which is the whole
  // of disc.iso.
  const std::uint64_t volume = fs::file_size(s.work.file("disc.iso")) / 2048;
  const auto cutLine = [&](const std::string& image) {
    return A + image + ": the image holds " +
           fixture::groupedDigits(fs::file_size(s.work.file(image)) / 2048) + " of the volume's " +
           fixture::groupedDigits(volume) + " sectors: it is cut\n";
  };
  const std::string lateLine =
      cutLine("late.iso") + A +
      "late.iso: VIDEO_TS/VTS_02_0.IFO lies past the end of the image (the image holds 4,096 "
      "of its 18,432 bytes); its copy VIDEO_TS/VTS_02_0.BUP is whole: try --backup\n";
  const std::string laterLine = cutLine("later.iso") + A +
                                "later.iso: VIDEO_TS/VTS_02_0.IFO lies past the end of the image "
                                "(the image holds 0 of its 18,432 bytes)\n";
  const auto secondFlagged = [](const std::string& source, const std::string& flag) {
    return source + ": volume TWO, 2 title sets, 3 titles\n\n" + TITLES_HEAD + TITLE_1 +
           "    2    2/1            ?    1   1     ?          ?  ?\n"
           "       flags: " +
           flag +
           "\n"
           "    3    2/2            ?    1   1     ?          ?  ?\n"
           "       flags: " +
           flag +
           "\n"
           "\n"
           "Main title: 1\n"
           "  no play path was found: the menu's buttons are unknown: VIDEO_TS.VOB is not on\n"
           "    the disc\n"
           "  title 1 is the only title whose cells could be measured\n"
           "  2 titles whose title set cannot be read\n";
  };
  std::string early = cutLine("early.iso");
  for (const char* name : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_02_0.IFO"}) {
    const std::optional<FileLocation> location =
        fixture::whereOnImage(s.work.file("disc.iso"), name);
    ASSERT_TRUE(location);
    early += A + "early.iso: VIDEO_TS/" + name +
             " lies past the end of the image (the image holds 0 of its " +
             (*location->size == 12288 ? "12,288" : "18,432") + " bytes)\n";
  }
  const std::vector<Row> rows{
      {"--titles, the .BUP whole",
       {"--titles", "late.iso"},
       0,
       secondFlagged("late.iso",
                     "VTS_02_0.IFO: it lies past the end of the image; its backup can: try "
                     "--backup"),
       lateLine},
      {"--titles, the .BUP cut too",
       {"--titles", "later.iso"},
       0,
       secondFlagged("later.iso", "VTS_02_0.IFO: it lies past the end of the image"),
       laterLine},
      {"--chapters 2 there",
       {"--chapters", "2", "late.iso"},
       FAILED,
       "",
       lateLine + A +
           "late.iso: the chapters of title 2 could not be read: VTS_02_0.IFO: it lies past the "
           "end of the image; its backup can: try --backup\n"},
      {"--titles with nothing of the disc left", {"--titles", "early.iso"}, FAILED, "", early},
      {"--commands with nothing left", {"--commands", "early.iso"}, FAILED, "", early},
      // The video manager's file entry unreadable, and its backup cut off: no copy to try.
      {"the fixed report offers no backup the image cut",
       {"-t", "0", "early.iso"},
       FAILED,
       "",
       A + "early.iso: VIDEO_TS/VIDEO_TS.IFO is on the disc, but its file entry cannot be "
           "read\n",
       {},
       "",
       "early.iso",
       std::to_string(*fixture::fileSetDescriptor(s.work.file("disc.iso")) + 7)},
      {"--titles --backup there reads as the whole image",
       {"--titles", "--backup", "late.iso"},
       0,
       "late.iso" + viewOf({"--titles", "--backup", "disc.iso"}).substr(8),
       cutLine("late.iso")},
  };
  expectRows(rows);
}

// A file the disc lists but cannot read is named, with what happened, in the view and
// once on standard error; it is not "missing". Its backup is offered where it can be read.
TEST(Failures, AFileOnTheDiscThatCannotBeReadSaysWhatHappened) {
  SKIP_WITHOUT_GENISOIMAGE();
  ASSERT_EQ(sources().made, "");
  const std::optional<std::uint64_t> fileSet =
      fixture::fileSetDescriptor(sources().work.file("disc.iso"));
  ASSERT_TRUE(fileSet);
  const std::string managerEntry = std::to_string(*fileSet + 7);
  const std::string firstEntry = std::to_string(*fileSet + 9);
  const std::string firstHeader = std::to_string(sources().firstStart / SECTOR_SIZE);
  const std::string entryLine = A +
                                "disc.iso: VIDEO_TS/VTS_01_0.IFO is on the disc, but its file "
                                "entry cannot be read; its copy VIDEO_TS/VTS_01_0.BUP can: try "
                                "--backup\n";
  const auto firstFlagged = [](const std::string& flag) {
    return "disc.iso: volume TWO, 2 title sets, 3 titles\n\n" + TITLES_HEAD + TITLE_1_UNKNOWN +
           "       flags: " + flag + "\n" + TITLES_2_AND_3 +
           "\n"
           "Main title: 2\n"
           "  no play path was found: the menu's buttons are unknown: VIDEO_TS.VOB is not on\n"
           "    the disc\n"
           "  title 2 is the longest of 2 titles by what their cells hold, 0:00:02.002\n"
           "  1 title whose title set cannot be read\n"
           "  as long as title 3; the lower number is taken\n";
  };
  // The rows and the main title of the disc without its video manager, titles unnumbered.
  const std::string withoutManagerTitles =
      TITLES_HEAD +
      "    -    1/1  0:00:02.002    2   ?     2    244 KiB  MPEG-2 NTSC 4:3 720x480\n       "
      "audio: 0x80 en AC3 2ch\n"
      "    -    2/1  0:00:02.002    1   ?     1     90 KiB  MPEG-2 NTSC 16:9 720x480\n       "
      "audio: 0x80 ja AC3 2ch\n"
      "    -    2/2  0:00:02.002    1   ?     1    244 KiB  MPEG-2 NTSC 16:9 720x480\n       "
      "audio: 0x80 ja AC3 2ch\n"
      "\n"
      "Main title: title 1 of title set 1\n"
      "  no play path was found: no video manager: nothing plays at insertion\n"
      "  title 1 of title set 1 is the longest of 3 titles by what their cells hold,\n"
      "    0:00:02.002\n"
      "  as long as title 1 of title set 2; the lower number is taken\n";
  std::string commands = viewOf({"--commands", "disc.iso"});
  const std::string firstChains =
      "title set 1 title, program chain 1: title 1 (disc title 1), chapters 1, 2\n"
      "\tpost 1\t30 08 00 01 01 c0 00 00\tCallSS the video manager's menu chain 1,\n"
      "\t\t\t\t\tresume at cell 1\n\n";
  ASSERT_NE(commands.find(firstChains), std::string::npos);
  std::string withoutFirst = commands;
  withoutFirst.erase(withoutFirst.find(firstChains), firstChains.size());
  const std::string summary = "commands: 9, program chains: 7, buttons: 0, problems: 0\n";
  ASSERT_TRUE(withoutFirst.ends_with(summary));
  withoutFirst.replace(withoutFirst.size() - summary.size(), summary.size(),
                       "commands: 8, program chains: 6, buttons: 0, problems: 0\n");
  // Without the video manager the chains of the title sets are listed, their titles
  // unnumbered on the disc.
  std::string withoutManager = commands.substr(commands.find("title set 1 title"));
  for (const char* number : {"1", "2", "3"}) {
    const std::string disc = std::string("(disc title ") + number + ")";
    ASSERT_NE(withoutManager.find(disc), std::string::npos);
    withoutManager.replace(withoutManager.find(disc), disc.size(),
                           "(the video manager cannot be read)");
  }
  // Headings that no longer fit in 80 columns give what reaches the chain a line of its
  // own, four spaces in.
  for (std::size_t at = 0;
       (at = withoutManager.find(" title, program chain ", at)) != std::string::npos;) {
    const std::size_t start = withoutManager.rfind('\n', at) + 1;  // npos + 1: the start
    const std::size_t end = withoutManager.find('\n', at);
    const std::size_t colon = withoutManager.find(": ", at);
    if (end - start > 80) {
      withoutManager.replace(colon, 2, ":\n    ");
    }
    at = withoutManager.find('\n', at);
  }
  withoutManager.replace(withoutManager.size() - summary.size(), summary.size(),
                         "commands: 6, program chains: 5, buttons: 0, problems: 0\n");
  const std::string managerHeader = std::to_string(sources().managerStart / SECTOR_SIZE);
  const std::vector<Row> rows{
      {"--titles, a title set's file entry",
       {"--titles", "disc.iso"},
       0,
       firstFlagged("VTS_01_0.IFO: its file entry cannot be read; its backup can: try --backup"),
       entryLine,
       {},
       "",
       "disc.iso",
       firstEntry},
      {"--commands, the same",
       {"--commands", "disc.iso"},
       0,
       withoutFirst,
       entryLine,
       {},
       "",
       "disc.iso",
       firstEntry},
      {"--chapters 1, the same",
       {"--chapters", "1", "disc.iso"},
       FAILED,
       "",
       entryLine + A +
           "disc.iso: the chapters of title 1 could not be read: VTS_01_0.IFO: its file entry "
           "cannot be read; its backup can: try --backup\n",
       {},
       "",
       "disc.iso",
       firstEntry},
      {"--titles, a title set's header",
       {"--titles", "disc.iso"},
       0,
       firstFlagged("VTS_01_0.IFO: its header cannot be read: Input/output error; its backup "
                    "can: try --backup"),
       A + "disc.iso: VIDEO_TS/VTS_01_0.IFO: its header cannot be read: Input/output error; its "
           "copy VIDEO_TS/VTS_01_0.BUP can: try --backup\n",
       {},
       "",
       "disc.iso",
       firstHeader},
      {"--titles, the video manager's file entry",
       {"--titles", "disc.iso"},
       0,
       "disc.iso: volume TWO, 2 title sets, 3 titles\n\n" + withoutManagerTitles,
       A + "disc.iso: VIDEO_TS/VIDEO_TS.IFO is on the disc, but its file entry cannot be read; "
           "its copy VIDEO_TS/VIDEO_TS.BUP can: try --backup\n",
       {},
       "",
       "disc.iso",
       managerEntry},
      {"--commands, the video manager's header",
       {"--commands", "disc.iso"},
       0,
       withoutManager,
       A + "disc.iso: VIDEO_TS/VIDEO_TS.IFO: its header cannot be read: Input/output error; its "
           "copy VIDEO_TS/VIDEO_TS.BUP can: try --backup\n",
       {},
       "",
       "disc.iso",
       managerHeader},
      {"--titles, the video manager's file empty on the disc",
       {"--titles", "hollow.iso"},
       0,
       "hollow.iso: volume HOLLOW, 2 title sets, 3 titles\n\n" + withoutManagerTitles,
       A + "hollow.iso: VIDEO_TS/VIDEO_TS.IFO holds no bytes on the disc; its copy "
           "VIDEO_TS/VIDEO_TS.BUP can: try --backup\n"},
      {"--titles, the video manager's file empty in a folder",
       {"--titles", "hollow"},
       0,
       "hollow: 2 title sets, 3 titles\n\n" + withoutManagerTitles,
       A + "hollow: VIDEO_TS/VIDEO_TS.IFO holds no bytes on the disc; its copy "
           "VIDEO_TS/VIDEO_TS.BUP can: try --backup\n"},
      {"--backup reads the backup whole",
       {"--titles", "--backup", "disc.iso"},
       0,
       viewOf({"--titles", "disc.iso"}),
       "",
       {},
       "",
       "disc.iso",
       firstEntry},
  };
  expectRows(rows);
}

// The fixed report's note after a read error offers the backup only when it can be read.
TEST(Failures, TheBackupNoteIsGivenOnlyForABackupThatReads) {
  SKIP_WITHOUT_GENISOIMAGE();
  ASSERT_EQ(sources().made, "");
  const std::optional<FileLocation> backup =
      fixture::whereOnImage(sources().work.file("disc.iso"), "VTS_01_0.BUP");
  ASSERT_TRUE(backup);
  // The first table of VTS_01_0.IFO, in its sector 1; then the backup's header as well.
  const std::string table = std::to_string(sources().firstStart / SECTOR_SIZE + 1);
  const std::string both = table + "," + std::to_string(backup->firstByte() / SECTOR_SIZE);
  const fixture::Run offered = runRow(
      {.what = "", .args = {"-t", "1", "disc.iso"}, .faulted = "disc.iso", .sectors = table});
  const std::string note =
      "ifo-report: note: the backup VIDEO_TS/VTS_01_0.BUP on the disc holds the same tables; try "
      "--backup\n";
  ASSERT_NE(offered.err.find(note), std::string::npos) << offered.err;
  std::string withoutNote = offered.err;
  withoutNote.erase(withoutNote.find(note), note.size());
  expectRows(std::vector<Row>{{"the backup's header unreadable too",
                               {"-t", "1", "disc.iso"},
                               offered.status,
                               offered.out,
                               withoutNote,
                               {},
                               "",
                               "disc.iso",
                               both}});
}

// A volume name that cannot be read is left out of the disc line, with a warning.
TEST(Failures, AVolumeNameThatCannotBeReadIsLeftOut) {
  SKIP_WITHOUT_GENISOIMAGE();
  ASSERT_EQ(sources().made, "");
  std::string view = viewOf({"--titles", "disc.iso"});
  const std::string volume = "volume TWO, ";
  ASSERT_NE(view.find(volume), std::string::npos);
  view.erase(view.find(volume), volume.size());
  // The primary volume descriptor: the first of the volume descriptor sequence.
  expectRows({{"--titles",
               {"--titles", "disc.iso"},
               0,
               view,
               A + "warning: disc.iso: no volume name could be read; it is left out\n",
               {},
               "",
               "disc.iso",
               "32"}});
}

// The loader's lines in a view name the file they are about, and a view reads only the
// files it needs: the chapters of title 1 need title set 1 alone.
TEST(Failures, AViewsWarningsNameTheirFile) {
  SKIP_WITHOUT_GENISOIMAGE();
  ASSERT_EQ(sources().made, "");
  // Title set 2's file cut after its header: every table lies past its end, and a view
  // warns of the five it reads (not of the time map, the menu cell address table and the
  // title VOBU map, which only the report prints).
  const fixture::TempDirectory work;
  fixture::layOutDisc(fixture::authoredFolder("two_titlesets"), work.file("short"));
  std::vector<std::uint8_t> second = bytesOf(work.file("short/VIDEO_TS/VTS_02_0.IFO"));
  second.resize(SECTOR_SIZE);
  work.write("short/VIDEO_TS/VTS_02_0.IFO", second);
  std::string lines;
  for (const char* table :
       {"part-of-title table at sector 0x1", "title program chain table at sector 0x2",
        "menu program chain unit table at sector 0x3", "menu VOBU address map at sector 0x6",
        "title cell address table at sector 0x7"}) {
    lines += A + "short: VIDEO_TS/VTS_02_0.IFO: " + table + " lies past the end of the file\n";
  }
  const std::string unreadable = "       flags: unreadable\n";
  const std::string titles = "short: 2 title sets, 3 titles\n\n" + TITLES_HEAD + TITLE_1 +
                             "    2    2/1            ?    1   1     ?          ?  MPEG-2 NTSC "
                             "16:9 720x480\n       audio: ? ja AC3 2ch\n" +
                             unreadable +
                             "    3    2/2            ?    1   1     ?          ?  MPEG-2 NTSC "
                             "16:9 720x480\n       audio: ? ja AC3 2ch\n" +
                             unreadable +
                             "\n"
                             "Main title: 1\n"
                             "  no play path was found: the menu's buttons are unknown: "
                             "VIDEO_TS.VOB is not on\n    the disc\n"
                             "  title 1 is the only title whose cells could be measured\n"
                             "  2 titles flagged as unreadable\n";
  const auto run = [&](const std::vector<std::string>& args) {
    return fixture::runToolWith(args, {.directory = work.path()});
  };
  const fixture::Run overview = run({"--titles", "short"});
  EXPECT_EQ(overview.status, 0);
  EXPECT_EQ(overview.out, titles);
  EXPECT_EQ(overview.err, lines);
  const fixture::Run first = run({"--chapters", "1", "short"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, viewOf({"--chapters", "1", "two"}));
  EXPECT_EQ(first.err, "");
  const fixture::Run commands = run({"--commands", "short"});
  EXPECT_EQ(commands.err, lines);
}

// A JumpTT into a title set the disc lacks is a problem, as a JumpSS there is.
TEST(Failures, AJumpIntoAMissingTitleSetIsAProblem) {
  const fixture::TempDirectory folder;
  const fixture::DiscFiles files = fixture::smallDiscFiles();
  folder.write("VIDEO_TS.IFO", files.at(VIDEO_MANAGER));
  const fixture::Run run = fixture::runTool({"--commands", folder.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "first-play program chain\n"
            "\tpre 1\t30 02 00 00 00 01 00 00\tJumpTT 1\n"
            "\t\tproblem: no title set 1 on the disc (title 1 lies in it)\n"
            "\n"
            "commands: 1, program chains: 1, buttons: 0, problems: 1\n");
  EXPECT_EQ(run.err, "");

  // Its title set's .BUP beside it, the .IFO gone: the problem says so, and what to try.
  folder.write("VTS_01_0.BUP", files.at(1));
  const fixture::Run backup = fixture::runTool({"--commands", folder.path()});
  EXPECT_EQ(backup.status, 0);
  EXPECT_EQ(backup.out,
            "first-play program chain\n"
            "\tpre 1\t30 02 00 00 00 01 00 00\tJumpTT 1\n"
            "\t\tproblem: title set 1 cannot be read: VTS_01_0.IFO: missing; its\n"
            "\t\t         backup is there: try --backup\n"
            "\n"
            "commands: 1, program chains: 1, buttons: 0, problems: 1\n");
  EXPECT_EQ(backup.err, A + folder.path() +
                            ": VTS_01_0.IFO is missing, but its backup VTS_01_0.BUP is there: try "
                            "--backup\n");
}

}  // namespace
