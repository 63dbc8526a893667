// The built tool on every kind of SOURCE: disc images made at test time from the authored
// fixtures and their folders, standard input holding an image, hostile files inside an
// image, a damaged image, a loop device, and the one line of every source that cannot be
// reported. What a disc's file reports is what the same file copied out of it reports.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fixture/authored_menus.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/udf_images.hpp"
#include "io/descriptor.hpp"
#include "io/format.hpp"
#include "io/misc.hpp"
#include "source/disc_image.hpp"

namespace {

namespace fs = std::filesystem;
using ToolRun = fixture::Run;

constexpr const char* AUTHORED[] = {"large_tables", "menu_langs",  "ntsc_4x3",
                                    "pal_16x9",     "still_cells", "two_titlesets"};

constexpr const char* TRY_HELP = "Try 'ifo-report --help' for more information.\n";

#define SKIP_WITHOUT_GENISOIMAGE()                                                 \
  if (fixture::genisoimagePath().empty()) {                                        \
    GTEST_SKIP() << "genisoimage was not found when the build was configured, so " \
                    "no disc image can be made";                                   \
  }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

std::string lowerCase(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
  const std::string text = fixture::readFile(path).value_or("");
  return {text.begin(), text.end()};
}

// The report of a loose file, and the name its standard error gives it.
struct Loose {
  ToolRun run;
  std::string name;
};

Loose looseReport(const std::string& path) {
  return {fixture::runTool({path}), path};
}

// `run` reports as `loose` does: standard output and status byte for byte, standard
// error too once the loose file's name is the one the run gives it.
void expectReportsAs(const ToolRun& run, const Loose& loose, const std::string& name) {
  EXPECT_EQ(run.status, loose.run.status);
  EXPECT_TRUE(run.out == loose.run.out)
      << "report of " << run.out.size() << " bytes, expected " << loose.run.out.size();
  EXPECT_EQ(run.err, replaced(loose.run.err, loose.name, name));
}

// Several reports after their banners, as head prints them: a blank line before every
// banner but the first, and first a newline to close a report that ends inside a line.
std::string withBanners(const std::vector<std::pair<std::string, const Loose*>>& reports) {
  std::string text;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (i > 0) {
      if (!text.empty() && text.back() != '\n') {
        text += "\n";
      }
      text += "\n";
    }
    text += "==> " + reports[i].first + " <==\n" + reports[i].second->run.out;
  }
  return text;
}

// An authored fixture as a user holds it: its VIDEO_TS folder with a .BUP beside every
// .IFO, a copy of it in lower case, and a UDF image of it, made once.
struct AuthoredDisc {
  fixture::TempDirectory work;
  std::string root;     // holds VIDEO_TS
  std::string videoTs;  // the loose files
  std::string lowerRoot;
  std::string image;
  std::string made;  // "" or what went wrong
  std::vector<std::string> files;

  explicit AuthoredDisc(const std::string& authored) {
    root = work.file("disc");
    videoTs = fixture::layOutDisc(fixture::authoredFolder(authored), root);
    lowerRoot = work.file("lower");
    fixture::layOutDisc(fixture::authoredFolder(authored), lowerRoot, /*lowerCase=*/true);
    image = work.file("disc.bin");
    made = fixture::makeImage(root, image, "SOURCES");
    files = fixture::informationFiles(fixture::authoredFolder(authored));
  }
};

struct FormCase {
  std::string what;
  std::vector<std::string> args;
  const Loose* loose;
  std::string name;    // what standard error calls the file
  bool piped = false;  // the image on standard input, through a pipe
};

// Each authored fixture on its own, so that they run side by side.
class AuthoredDiscs : public testing::TestWithParam<const char*> {};

TEST_P(AuthoredDiscs, EveryFormReportsAsTheLooseFile) {
  SKIP_WITHOUT_GENISOIMAGE();
  const char* authored = GetParam();
  const AuthoredDisc disc(authored);
  ASSERT_EQ(disc.made, "");
  ASSERT_GE(disc.files.size(), 2U);
  const std::vector<std::uint8_t> imageBytes = fileBytes(disc.image);
  std::vector<Loose> originals;
  std::vector<Loose> backups;
  for (const std::string& file : disc.files) {
    originals.push_back(looseReport(disc.videoTs + "/" + file));
    backups.push_back(looseReport(disc.videoTs + "/" + file.substr(0, 8) + ".BUP"));
  }
  std::vector<FormCase> cases;
  for (std::size_t i = 0; i < disc.files.size(); ++i) {
    const std::string& file = disc.files[i];
    const std::string backup = file.substr(0, 8) + ".BUP";
    const std::string n = i == 0 ? "0" : std::to_string(std::stoi(file.substr(4, 2)));
    const Loose* original = &originals[i];
    const Loose* copy = &backups[i];
    ASSERT_EQ(original->run.status, 0);
    ASSERT_GT(original->run.out.size(), 200U);  // a report, not a refusal
    const std::string onImage = disc.image + ": VIDEO_TS/";
    const std::string manager = disc.videoTs + "/VIDEO_TS.IFO";
    std::vector<FormCase> forms{
        {"-t N IMAGE", {"-t", n, disc.image}, original, onImage + file},
        {"-t N --backup IMAGE", {"-t", n, "--backup", disc.image}, copy, onImage + backup},
        {"IMAGE --backup -tN", {disc.image, "--backup", "-t" + n}, copy, onImage + backup},
        {"--title-set=N VIDEO_TS",
         {"--title-set=" + n, disc.videoTs},
         original,
         disc.videoTs + ": " + file},
        {"-t N --backup VIDEO_TS",
         {"-t", n, "--backup", disc.videoTs},
         copy,
         disc.videoTs + ": " + backup},
        {"-t N, the folder that holds VIDEO_TS",
         {"-t", n, disc.root},
         original,
         disc.root + ": VIDEO_TS/" + file},
        {"-t N, a lower-case copy",
         {"-t", n, disc.lowerRoot},
         original,
         disc.lowerRoot + ": video_ts/" + lowerCase(file)},
        {"-t N VIDEO_TS/VIDEO_TS.IFO", {"-t", n, manager}, original, manager + ": " + file},
        {"-t N -, the image through a pipe",
         {"-t", n, "-"},
         original,
         "standard input: VIDEO_TS/" + file,
         true},
    };
    if (i == 0) {
      // -t 0, or --backup alone, is the video manager; a disc named alone shows its
      // titles instead (DiscsNamedAloneShowTheirTitles).
      const std::vector<FormCase> defaults{
          {"-t 0 IMAGE", {"-t", "0", disc.image}, original, onImage + file},
          {"--backup IMAGE", {"--backup", disc.image}, copy, onImage + backup},
          {"-t 0 VIDEO_TS", {"-t", "0", disc.videoTs}, original, disc.videoTs + ": " + file},
          {"-t 0 VIDEO_TS/",
           {"-t", "0", disc.videoTs + "/"},
           original,
           disc.videoTs + "/: " + file},
          {"-t 0, the folder that holds VIDEO_TS",
           {"-t", "0", disc.root},
           original,
           disc.root + ": VIDEO_TS/" + file},
          {"-t 0, a lower-case copy",
           {"-t", "0", disc.lowerRoot},
           original,
           disc.lowerRoot + ": video_ts/" + lowerCase(file)},
          {"-t 0 -, the image through a pipe",
           {"-t", "0", "-"},
           original,
           "standard input: VIDEO_TS/" + file,
           true},
      };
      forms.insert(forms.end(), defaults.begin(), defaults.end());
    }
    for (FormCase& form : forms) {
      form.what += " (" + file + ")";
      cases.push_back(std::move(form));
    }
  }
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = c.piped ? fixture::runToolWith(c.args, {.inputPipe = imageBytes})
                                : fixture::runTool(c.args);
    expectReportsAs(run, *c.loose, c.name);
  }

  // --all: every file in turn, each after its banner.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string prefix;  // of the names in the banners
    bool backup;
  } all[] = {
      {"--all IMAGE", {"--all", disc.image}, disc.image + ": VIDEO_TS/", false},
      {"--all --backup IMAGE", {"--all", "--backup", disc.image}, disc.image + ": VIDEO_TS/", true},
      {"VIDEO_TS --all", {disc.videoTs, "--all"}, disc.videoTs + ": ", false},
  };
  for (const auto& c : all) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<std::string, const Loose*>> reports;
    std::string err;
    for (std::size_t i = 0; i < disc.files.size(); ++i) {
      const Loose& loose = c.backup ? backups[i] : originals[i];
      const std::string name = c.prefix + disc.files[i].substr(0, 8) + (c.backup ? ".BUP" : ".IFO");
      reports.emplace_back(name, &loose);
      err += replaced(loose.run.err, loose.name, name);
    }
    const ToolRun run = fixture::runTool(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, withBanners(reports));
    EXPECT_EQ(run.err, err);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, AuthoredDiscs, testing::ValuesIn(AUTHORED),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

// A file of a hostile disc, and the file after it on the disc, whose bytes would show
// in the report were the file read past its end.
struct HostileDisc {
  fixture::TempDirectory work;
  std::string image;
  std::string made;

  explicit HostileDisc(const std::string& ifo) {
    fs::create_directories(work.file("disc/VIDEO_TS"));
    fs::copy_file(ifo, work.file("disc/VIDEO_TS/VTS_01_0.IFO"));
    work.write("disc/VIDEO_TS/VTS_01_1.VOB", std::vector<std::uint8_t>(64 * 1024, 0xA5));
    image = work.file("disc.iso");
    made = fixture::makeImage(work.file("disc"), image, "HOSTILE");
  }
};

// The sector after the one that holds the file's last byte is all 0xA5 bytes: the file
// that follows it on the disc.
bool followedByTheOtherFile(const std::string& image, const std::string& name) {
  const std::optional<FileLocation> location = fixture::whereOnImage(image, name);
  if (!location) {
    return false;
  }
  const std::uint64_t end = location->firstByte() + *location->size;
  const std::uint64_t next = (end + SECTOR_SIZE - 1) / SECTOR_SIZE * SECTOR_SIZE;
  const std::string bytes = fixture::readFile(image).value_or("");
  if (bytes.size() < next + SECTOR_SIZE) {
    return false;
  }
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(next),
                     bytes.begin() + static_cast<std::ptrdiff_t>(next + SECTOR_SIZE),
                     [](char c) { return c == '\xA5'; });
}

// Pointers past the end, end addresses past it, a file that ends inside a sector: read
// in place, the file ends where the file system says, never where the image does.
TEST(Sources, HostileFilesInAnImageReportAsTheLooseFiles) {
  SKIP_WITHOUT_GENISOIMAGE();
  constexpr const char* HOSTILE[] = {
      "table_past_the_end_of_the_file",
      "title_set_pointers_past_the_end",
      "truncated_vobu_map",
      "title_set_end_addresses_all_ones",
      "eight_overlapping_tables",
      "title_set_pointers_all_ones",
      "truncated_time_map",
      "eleven_bytes",
  };
  const std::string corpus = std::string(IFO_SOURCE_DIR) + "/tests/corpus/";
  for (const char* name : HOSTILE) {
    SCOPED_TRACE(name);
    const HostileDisc disc(corpus + name + ".ifo");
    ASSERT_EQ(disc.made, "");
    ASSERT_TRUE(followedByTheOtherFile(disc.image, "VTS_01_0.IFO"));
    const ToolRun run = fixture::runTool({"-t", "1", disc.image});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out == fixture::readFile(corpus + name + ".out"))
        << "report of " << run.out.size() << " bytes";
    EXPECT_EQ(run.err, replaced(fixture::readFile(corpus + name + ".err").value_or(""), "FILE",
                                disc.image + ": VIDEO_TS/VTS_01_0.IFO"));
  }
}

// ifo-report ARGS with the read-fault library preloaded, faulting `sectors` of `file`.
ToolRun runFaulted(const std::vector<std::string>& args, const std::string& file,
                   const std::string& sectors) {
  // A sanitizer runtime of its own (GCC's) wants to be loaded first; the library only
  // passes reads on, so the order does not matter here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  return fixture::runToolWith(
      args, {.environment = {{"LD_PRELOAD", READ_FAULTS_LIBRARY},
                             {"READ_FAULTS_FILE", file},
                             {"READ_FAULTS_SECTORS", sectors},
                             {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") +
                                                  ":verify_asan_link_order=0"}}});
}

std::uint32_t be32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Unreadable sectors inside a table of the title set: the report of the file with them
// zeroed, a warning that counts them both ways, and the backup on the disc named.
TEST(Sources, ADamagedImageReportsAsItsZeroedFile) {
  SKIP_WITHOUT_GENISOIMAGE();
  const AuthoredDisc disc("large_tables");
  ASSERT_EQ(disc.made, "");
  const std::optional<FileLocation> location = fixture::whereOnImage(disc.image, "VTS_01_0.IFO");
  ASSERT_TRUE(location);
  const std::uint64_t first = location->firstByte() / SECTOR_SIZE;
  const std::optional<FileLocation> backupAt = fixture::whereOnImage(disc.image, "VTS_01_0.BUP");
  ASSERT_TRUE(backupAt);
  const std::string path = disc.videoTs + "/VTS_01_0.IFO";
  const std::vector<std::uint8_t> bytes = fileBytes(path);
  // The title program chain table (header word 0xCC), 0x1718 bytes: three sectors.
  const std::uint32_t table = be32(bytes, 0xCC);
  ASSERT_EQ(table, 2U);
  const Loose intact = looseReport(path);
  const struct {
    const char* what;
    std::uint32_t firstBad;  // counted from the file's first byte
    std::uint32_t lastBad;
  } cases[] = {
      {"the table's second sector", table + 1, table + 1},
      {"its second and third sectors", table + 1, table + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> zeroed = bytes;
    std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(std::size_t{c.firstBad} * SECTOR_SIZE),
                std::size_t{c.lastBad - c.firstBad + 1} * SECTOR_SIZE, std::uint8_t{0});
    const fixture::TempDirectory work;
    const Loose expected = looseReport(work.write("VTS_01_0.IFO", zeroed));
    ASSERT_EQ(expected.run.err, "");
    ASSERT_NE(expected.run.out, intact.run.out);  // the zeroed sectors show in the report
    const std::uint64_t discFirst = first + c.firstBad;
    const std::uint64_t discLast = first + c.lastBad;
    const std::string sectors = std::to_string(discFirst) + "-" + std::to_string(discLast);

    const ToolRun run = runFaulted({"-t", "1", disc.image}, disc.image, sectors);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out == expected.run.out)
        << "report of " << run.out.size() << " bytes, expected " << expected.run.out.size();
    char warning[300];
    std::snprintf(warning, sizeof warning,
                  "ifo-report: warning: title program chain table at sector 0x%x: sectors 0x%x "
                  "to 0x%x (disc sectors 0x%llx to 0x%llx) unreadable (Input/output error); "
                  "read as zero\n",
                  table, c.firstBad, c.lastBad, static_cast<unsigned long long>(discFirst),
                  static_cast<unsigned long long>(discLast));
    EXPECT_EQ(run.err, std::string(warning) +
                           "ifo-report: note: the backup VIDEO_TS/VTS_01_0.BUP on the disc holds "
                           "the same tables; try --backup\n");

    // The backup lies in sectors of its own: whole.
    const ToolRun backup = runFaulted({"-t", "1", "--backup", disc.image}, disc.image, sectors);
    EXPECT_EQ(backup.status, 0);
    EXPECT_TRUE(backup.out == intact.run.out);
    EXPECT_EQ(backup.err, "");

    // The same sectors of the backup: the .IFO is named the other way round.
    const std::uint64_t backupFirst = backupAt->firstByte() / SECTOR_SIZE + c.firstBad;
    const std::uint64_t backupLast = backupAt->firstByte() / SECTOR_SIZE + c.lastBad;
    const ToolRun faultedBackup =
        runFaulted({"-t", "1", "--backup", disc.image}, disc.image,
                   std::to_string(backupFirst) + "-" + std::to_string(backupLast));
    EXPECT_EQ(faultedBackup.status, 0);
    EXPECT_TRUE(faultedBackup.out == expected.run.out);
    std::snprintf(warning, sizeof warning,
                  "ifo-report: warning: title program chain table at sector 0x%x: sectors 0x%x "
                  "to 0x%x (disc sectors 0x%llx to 0x%llx) unreadable (Input/output error); "
                  "read as zero\n",
                  table, c.firstBad, c.lastBad, static_cast<unsigned long long>(backupFirst),
                  static_cast<unsigned long long>(backupLast));
    EXPECT_EQ(faultedBackup.err, std::string(warning) +
                                     "ifo-report: note: VIDEO_TS/VTS_01_0.IFO on the disc holds "
                                     "the same tables; try it without --backup\n");
  }
}

TEST(Sources, AFileSystemThatCannotBeReadIsOneLine) {
  SKIP_WITHOUT_GENISOIMAGE();
  const AuthoredDisc disc("pal_16x9");
  ASSERT_EQ(disc.made, "");
  const std::optional<std::uint64_t> fileSet = fixture::fileSetDescriptor(disc.image);
  ASSERT_TRUE(fileSet);
  const struct {
    const char* what;
    std::string sectors;
    std::uint64_t named;  // the first of them that the library reads
  } cases[] = {
      {"the volume recognition sequence and the anchor", "16-31,256", 16},
      {"both copies of the volume descriptor sequence", "32-37,48-53", 32},
      {"the file set descriptor", std::to_string(*fileSet), *fileSet},
      // genisoimage writes the file set descriptor's terminator next, then the root's
      // file entry and its directory, then VIDEO_TS's: each alone makes the file system
      // unreadable, and the line names it.
      {"the root directory's file entry", std::to_string(*fileSet + 2), *fileSet + 2},
      {"the root directory", std::to_string(*fileSet + 3), *fileSet + 3},
      {"VIDEO_TS's file entry", std::to_string(*fileSet + 4), *fileSet + 4},
      {"VIDEO_TS", std::to_string(*fileSet + 5), *fileSet + 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{disc.image}, {"--all", disc.image}, {"--titles", disc.image}}) {
      const ToolRun run = runFaulted(args, disc.image, c.sectors);
      EXPECT_EQ(run.status, 255);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "ifo-report: " + disc.image +
                             ": the UDF file system cannot be read: sector " +
                             std::to_string(c.named) + ": Input/output error\n");
    }
  }
}

// A file that the disc's directory lists but whose file entry lies in an unreadable
// sector is named as on the disc, not as missing; its other copy is offered.
TEST(Sources, AFileWhoseEntryCannotBeReadSaysSo) {
  SKIP_WITHOUT_GENISOIMAGE();
  const AuthoredDisc disc("pal_16x9");
  ASSERT_EQ(disc.made, "");
  const std::optional<std::uint64_t> fileSet = fixture::fileSetDescriptor(disc.image);
  ASSERT_TRUE(fileSet);
  // After VIDEO_TS's directory come its files' entries in name order: VIDEO_TS.BUP,
  // then VIDEO_TS.IFO.
  const std::string entry = std::to_string(*fileSet + 7);
  const ToolRun run = runFaulted({"-t", "0", disc.image}, disc.image, entry);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ifo-report: " + disc.image +
                         ": VIDEO_TS/VIDEO_TS.IFO is on the disc, but its file entry cannot be "
                         "read; its copy VIDEO_TS/VIDEO_TS.BUP can: try --backup\n");
  const ToolRun backup = runFaulted({"--backup", disc.image}, disc.image, entry);
  EXPECT_EQ(backup.status, 0);
  EXPECT_EQ(backup.err, "");
  EXPECT_EQ(backup.out, fixture::runTool({disc.videoTs + "/VIDEO_TS.BUP"}).out);
}

struct RefusalCase {
  std::string what;
  std::vector<std::string> args;
  std::string err;
};

// Every source that cannot be reported, and every option refused, is its own lines on
// standard error and status 255, with nothing on standard output. Run where the sources
// lie, so that the lines name them as a user would.
TEST(Sources, WhatCannotBeReportedSaysWhy) {
  SKIP_WITHOUT_GENISOIMAGE();
  const fixture::TempDirectory work;
  const auto tree = [&](const std::string& name, const std::vector<std::string>& files) {
    fs::create_directories(work.file(name));
    for (const std::string& file : files) {
      fs::create_directories(fs::path(work.file(name + "/" + file)).parent_path());
      work.write(name + "/" + file, std::vector<std::uint8_t>(100, 0x11));
    }
  };
  const std::string pal = fixture::authoredFolder("pal_16x9");
  const std::string two = fixture::authoredFolder("two_titlesets");
  fixture::layOutDisc(pal, work.file("pal"));
  fixture::layOutDisc(two, work.file("two"));
  ASSERT_EQ(fixture::makeImage(work.file("pal"), work.file("cd.iso"), "CD", /*udf=*/false), "");
  ASSERT_EQ(fixture::makeImage(work.file("two"), work.file("disc.iso"), "TWO"), "");
  tree("audio", {"AUDIO_TS/AUDIO_TS.IFO"});
  ASSERT_EQ(fixture::makeImage(work.file("audio"), work.file("audio.iso"), "AUDIO"), "");
  tree("videos", {"VIDEO_TS/VTS_01_1.VOB"});
  ASSERT_EQ(fixture::makeImage(work.file("videos"), work.file("videos.iso"), "VOB"), "");
  tree("nothing", {"notes.txt"});
  // A title set whose .IFO is gone, one whose .BUP is, and no video manager.
  fixture::layOutDisc(two, work.file("halves"));
  fs::remove(work.file("halves/VIDEO_TS/VTS_01_0.IFO"));
  fs::remove(work.file("halves/VIDEO_TS/VTS_02_0.BUP"));
  fs::remove(work.file("halves/VIDEO_TS/VIDEO_TS.IFO"));
  fs::remove(work.file("halves/VIDEO_TS/VIDEO_TS.BUP"));
  ASSERT_EQ(fixture::makeImage(work.file("halves"), work.file("halves.iso"), "HALVES"), "");

  const std::string a = "ifo-report: ";
  const std::vector<RefusalCase> cases{
      {"an ISO 9660 image without UDF",
       {"cd.iso"},
       a + "cd.iso: no UDF file system: not a DVD-Video disc image\n"},
      {"-t 1 on it",
       {"-t", "1", "cd.iso"},
       a + "cd.iso: no UDF file system: not a DVD-Video disc image\n"},
      {"a disc without VIDEO_TS", {"audio.iso"}, a + "audio.iso: no VIDEO_TS folder on the disc\n"},
      {"a disc whose VIDEO_TS holds no information file",
       {"videos.iso"},
       a + "videos.iso: no information files in VIDEO_TS\n"},
      {"a folder whose VIDEO_TS holds no information file",
       {"videos"},
       a + "videos: no information files in VIDEO_TS\n"},
      {"a folder with neither VIDEO_TS nor information files",
       {"nothing"},
       a + "nothing: neither a VIDEO_TS folder nor information files\n"},
      {"a title set that is not there",
       {"-t", "5", "disc.iso"},
       a + "disc.iso: no title set 5 (the disc has 1, 2)\n"},
      {"a title set that is not there, in the folder",
       {"--title-set=3", "two"},
       a + "two: no title set 3 (the disc has 1, 2)\n"},
      {"an IFO that is missing while its BUP is there",
       {"-t", "1", "halves.iso"},
       a + "halves.iso: VIDEO_TS/VTS_01_0.IFO is missing, but its backup VIDEO_TS/VTS_01_0.BUP "
           "is there: try --backup\n"},
      {"the same in the folder",
       {"-t", "1", "halves/VIDEO_TS"},
       a + "halves/VIDEO_TS: VTS_01_0.IFO is missing, but its backup VTS_01_0.BUP is there: try "
           "--backup\n"},
      {"--backup, and the BUP is missing while its IFO is there",
       {"-t", "2", "--backup", "halves.iso"},
       a + "halves.iso: VIDEO_TS/VTS_02_0.BUP is missing (VIDEO_TS/VTS_02_0.IFO is there: try "
           "without --backup)\n"},
      {"neither the IFO nor the BUP of the video manager",
       {"-t", "0", "halves.iso"},
       a + "halves.iso: neither VIDEO_TS/VIDEO_TS.IFO nor VIDEO_TS/VIDEO_TS.BUP is there\n"},
      {"the same with --backup",
       {"--backup", "halves"},
       a + "halves: neither VIDEO_TS/VIDEO_TS.BUP nor VIDEO_TS/VIDEO_TS.IFO is there\n"},
      {"-t 100",
       {"-t", "100", "disc.iso"},
       a + "option '-t' needs a number from 0 to 99, not '100'\n" + TRY_HELP},
      {"-t x",
       {"disc.iso", "-t", "x"},
       a + "option '-t' needs a number from 0 to 99, not 'x'\n" + TRY_HELP},
      {"--title-set=100",
       {"--title-set=100", "disc.iso"},
       a + "option '--title-set' needs a number from 0 to 99, not '100'\n" + TRY_HELP},
      {"-t with no value",
       {"disc.iso", "-t"},
       a + "option '-t' needs a number from 0 to 99\n" + TRY_HELP},
      {"--bogus", {"--bogus", "disc.iso"}, a + "unknown option '--bogus'\n" + TRY_HELP},
      {"--json alone",
       {"--json", "disc.iso"},
       a + "option '--json' goes with '--titles', '--title', '--commands', '--play' or '--map'\n" +
           TRY_HELP},
      {"--titles --commands",
       {"--titles", "--commands", "disc.iso"},
       a +
           "options '--titles', '--title', '--chapters', '--commands' and '--play' are each a "
           "view of their own: give one\n" +
           TRY_HELP},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = fixture::runToolWith(c.args, {.directory = work.path()});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }

  // What is there is reported all the same: the backup of the missing IFO, and with --all
  // each file refused or reported in turn, a refused one with no banner.
  const Loose backup = looseReport(work.file("halves/VIDEO_TS/VTS_01_0.BUP"));
  expectReportsAs(
      fixture::runToolWith({"-t", "1", "--backup", "halves.iso"}, {.directory = work.path()}),
      backup, "halves.iso: VIDEO_TS/VTS_01_0.BUP");
  const Loose second = looseReport(work.file("halves/VIDEO_TS/VTS_02_0.IFO"));
  const ToolRun all = fixture::runToolWith({"--all", "halves.iso"}, {.directory = work.path()});
  EXPECT_EQ(all.status, 255);
  EXPECT_EQ(all.out, withBanners({{"halves.iso: VIDEO_TS/VTS_02_0.IFO", &second}}));
  EXPECT_EQ(all.err,
            a + "halves.iso: neither VIDEO_TS/VIDEO_TS.IFO nor VIDEO_TS/VIDEO_TS.BUP is there\n" +
                a +
                "halves.iso: VIDEO_TS/VTS_01_0.IFO is missing, but its backup "
                "VIDEO_TS/VTS_01_0.BUP is there: try --backup\n" +
                replaced(second.run.err, second.name, "halves.iso: VIDEO_TS/VTS_02_0.IFO"));
}

// A disc named with nothing else shows its titles, in each form a disc comes in; an
// information file named alone is still its fixed report, and -t 0 the video manager's.
TEST(Sources, DiscsNamedAloneShowTheirTitles) {
  SKIP_WITHOUT_GENISOIMAGE();
  const AuthoredDisc disc("two_titlesets");
  ASSERT_EQ(disc.made, "");
  const std::vector<std::uint8_t> imageBytes = fileBytes(disc.image);
  const fixture::LoopDevice loop(disc.image);
  const std::string titles = " 2 title sets, 3 titles\n";
  const std::string manager = disc.videoTs + "/VIDEO_TS.IFO";
  const Loose managerReport = looseReport(manager);
  ASSERT_EQ(managerReport.run.status, 0);
  ASSERT_TRUE(managerReport.run.out.starts_with("\nVIDEO\n---\n"));
  struct Row {
    std::string what;
    std::vector<std::string> args;
    std::string firstLine;  // "" for a fixed report
    bool piped = false;
  };
  std::vector<Row> rows{
      {"an image", {disc.image}, disc.image + ": volume SOURCES," + titles},
      {"VIDEO_TS", {disc.videoTs}, disc.videoTs + ":" + titles},
      {"the folder that holds VIDEO_TS", {disc.root}, disc.root + ":" + titles},
      {"an image on standard input", {"-"}, "standard input: volume SOURCES," + titles, true},
      {"an information file", {manager}, ""},
      {"-t 0 on the image", {"-t", "0", disc.image}, ""},
      {"-t 0 on the folder", {"-t", "0", disc.videoTs}, ""},
  };
  if (!loop.device().empty()) {
    rows.push_back({"a drive", {loop.device()}, loop.device() + ": volume SOURCES," + titles});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fixture::ToolSetup setup{.inputPipe =
                                       row.piped ? std::optional(imageBytes) : std::nullopt};
    const ToolRun run = fixture::runToolWith(row.args, setup);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    if (row.firstLine.empty()) {
      EXPECT_TRUE(run.out == managerReport.run.out)
          << "report of " << run.out.size() << " bytes, expected " << managerReport.run.out.size();
      continue;
    }
    EXPECT_TRUE(run.out.starts_with(row.firstLine)) << run.out.substr(0, run.out.find('\n'));
    std::vector<std::string> asked{"--titles"};
    asked.insert(asked.end(), row.args.begin(), row.args.end());
    EXPECT_EQ(run.out, fixture::runToolWith(asked, setup).out);
  }
}

// A block device: the report from a loop device over the image is the loose file's.
TEST(Sources, ALoopDeviceReportsAsTheLooseFile) {
  SKIP_WITHOUT_GENISOIMAGE();
  const AuthoredDisc disc("two_titlesets");
  ASSERT_EQ(disc.made, "");
  const fixture::LoopDevice loop(disc.image);
  if (loop.device().empty()) {
    GTEST_SKIP() << loop.why();
  }
  for (std::size_t i = 0; i < disc.files.size(); ++i) {
    const std::string& file = disc.files[i];
    SCOPED_TRACE(file);
    const Loose loose = looseReport(disc.videoTs + "/" + file);
    const ToolRun run = fixture::runTool({"-t", std::to_string(i), loop.device()});
    expectReportsAs(run, loose, loop.device() + ": VIDEO_TS/" + file);
  }
}

}  // namespace

namespace {

// An unreadable sector of a menu VOB on an image: one warning with both numberings, its
// VOBU passed over, and the listing goes on; in a folder, the file's numbering alone.
TEST(Sources, AnUnreadableMenuVobSectorIsOneWarning) {
  SKIP_WITHOUT_GENISOIMAGE();
  const fixture::TempDirectory work;
  const std::string videoTs = fixture::layOutDiscWithMenus("pal_16x9", work.file("disc"));
  ASSERT_EQ(fixture::makeImage(work.file("disc"), work.file("disc.iso"), "MENUS"), "");
  const std::optional<FileLocation> vob =
      fixture::whereOnImage(work.file("disc.iso"), "VTS_01_0.VOB");
  ASSERT_TRUE(vob);
  const std::uint64_t first = vob->firstByte() / SECTOR_SIZE;

  const ToolRun image = runFaulted({"--commands", work.file("disc.iso")}, work.file("disc.iso"),
                                   std::to_string(first));
  EXPECT_EQ(image.status, 0);
  EXPECT_EQ(image.err, format<"ifo-report: warning: VTS_01_0.VOB: sector 0x0 (disc sector 0x%x) "
                              "unreadable (Input/output error); its VOBU is not read\n">(first));
  EXPECT_NE(image.out.find("commands: 7, program chains: 5, buttons: 0, problems: 0\n"),
            std::string::npos)
      << image.out;

  const ToolRun folder = runFaulted({"--commands", videoTs}, videoTs + "/VTS_01_0.VOB", "0");
  EXPECT_EQ(folder.err,
            "ifo-report: warning: VTS_01_0.VOB: sector 0x0 unreadable (Input/output "
            "error); its VOBU is not read\n");
  EXPECT_EQ(folder.out, image.out);
}

}  // namespace

// A disc's VOB files with their sizes, from a folder and from its UDF image: the menus'
// VOB (written by the fixture's menu writer) and two titles' VOBs, one of them a hole, one
// spelled in lower case. The JSON overview lists them by title set, --title N its set's.
TEST(Sources, TheVobFilesOfEachTitleSetWithTheirSizes) {
  const fixture::TempDirectory work;
  fs::create_directories(work.file("disc/VIDEO_TS"));
  fixture::DiscFolder folder = fixture::authoredDiscFolder("pal_16x9");
  ASSERT_EQ(folder.count("VTS_01_0.VOB"), 1U);
  ASSERT_EQ(folder.count("VIDEO_TS.VOB"), 0U);  // pal_16x9's video manager has no menus
  const std::uint64_t menus = folder["VTS_01_0.VOB"].bytes.size();
  folder["VTS_01_1.VOB"] = {std::vector<std::uint8_t>(3 * 2048, 0xFF), 0};
  folder["vts_01_2.vob"] = {{}, 5 * 2048};
  folder["VTS_01_9.TXT"] = {{1, 2, 3}, 0};  // no VOB
  fixture::writeFolder(folder, work.file("disc/VIDEO_TS"));
  const std::string expectedJson = format<
      R"({"vob_files":[],"title_sets":[{"vob_files":[{"name":"VTS_01_0.VOB","part":0,"bytes":%d},)"
      R"({"name":"VTS_01_1.VOB","part":1,"bytes":6144},{"name":"vts_01_2.vob","part":2,"bytes":10240}]}]})">(
      menus);
  const std::string expectedText = format<
      "VOB files of title set 1\n"
      "  VTS_01_0.VOB %14d bytes  menus\n"
      "  VTS_01_1.VOB           6144 bytes  titles\n"
      "  vts_01_2.vob          10240 bytes  titles\n">(menus);
  std::vector<std::string> sources{work.file("disc")};
  if (!fixture::genisoimagePath().empty()) {
    ASSERT_EQ(fixture::makeImage(work.file("disc"), work.file("disc.iso"), "VOBS"), "");
    sources.push_back(work.file("disc.iso"));
  }
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const fixture::Run json = fixture::runTool({"--titles", "--json", source});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::ordered_json disc = nlohmann::ordered_json::parse(json.out)["disc"];
    nlohmann::ordered_json files;
    files["vob_files"] = disc["vob_files"];
    files["title_sets"] = nlohmann::ordered_json::array();
    for (const auto& set : disc["title_sets"]) {
      files["title_sets"].push_back({{"vob_files", set["vob_files"]}});
    }
    EXPECT_EQ(files, nlohmann::ordered_json::parse(expectedJson));
    const fixture::Run title = fixture::runTool({"--title", "1", source});
    ASSERT_EQ(title.status, 0) << title.err;
    EXPECT_TRUE(title.out.ends_with("\n\n" + expectedText)) << title.out;
  }
}
