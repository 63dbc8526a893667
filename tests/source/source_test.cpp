/*
 * Opens DVD-Video discs in their several forms (folders, UDF images, loop devices, a plain
 * descriptor) and checks which files each offers, what they hold and how failures are worded. A
 * test lays out authored files in a temporary directory, opens the result through the helpers near
 * the top, and compares the returned source as text lines, so a mismatch reads as a diff.
 * Selection, loading and menu VOB reads then start from that same opened source. Refusals come
 * back as values and are turned into their printed line only for comparison. Read errors are
 * provoked in a child process, because the fault library has to be preloaded before a program
 * starts. Tests that need a disc image skip themselves when no image tool was found.
 */
#include "source/source.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixture/authored_menus.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/udf_images.hpp"

// POSIX leaves this declaration to the program. probeFaulted walks it to build the child's
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Folder names that fixture::authoredFolder resolves, each holding one authored disc's information
// files.
constexpr const char* AUTHORED[] = {"large_tables", "menu_langs",  "ntsc_4x3",
                                    "pal_16x9",     "still_cells", "two_titlesets"};

// This has to be a macro: GTEST_SKIP returns from the function it is expanded in, so inside a
// helper function it would end the helper and let the test run on without an image.
#define SKIP_WITHOUT_GENISOIMAGE()                                                 \
  if (fixture::genisoimagePath().empty()) {                                        \
    GTEST_SKIP() << "genisoimage was not found when the build was configured, so " \
                    "no disc image can be made";                                   \
  }

using Opened = OpenedSource;

// Unwraps a result that should be a disc. The other two alternatives record a failure and give
// null, which does not stop the caller, so tests follow it with ASSERT_TRUE before they
// dereference the source.
std::shared_ptr<const Source> opened(const Opened& result) {
  if (const auto* error = std::get_if<SourceError>(&result)) {
    ADD_FAILURE() << "refused: " << static_cast<int>(error->failure);
    return nullptr;
  }
  if (std::holds_alternative<InformationFile>(result)) {
    ADD_FAILURE() << "an information file";
    return nullptr;
  }
  return std::get<std::shared_ptr<const Source>>(result);
}

// Opens a source and checks that opening printed nothing, since a refusal is returned for the
// caller to print. The name hides the system call inside this namespace, which is why that one is
// written ::open further down.
Opened open(const std::string& argument, bool asDisc = false) {
  std::string report;
  std::string diagnostics;
  Output out(report, diagnostics);
  Opened result = openSource(out, argument, asDisc);
  EXPECT_EQ(diagnostics, "");
  return result;
}

// The line printed for a refused source or file.
std::string refusal(const std::string& argument, const SourceError& error) {
  // The argument is given separately because the error does not supply the name at the head of the
  // line; a test can thus open one path and expect another name to be printed.
  return fixture::capture([&](Output& out) { printSourceError(out, argument, error); }).err;
}

// Gives a marker instead of a line when the source opened, so a wrongly accepted source shows up
// in the comparison as "(opened)".
std::string refusalOf(const std::string& argument, const Opened& result) {
  if (!std::holds_alternative<SourceError>(result)) {
    return "(opened)";
  }
  return refusal(argument, std::get<SourceError>(result));
}

// What a source's file holds: the loose file's bytes, or the image's at its extents.
std::string contents(const SourceFile& file) {
  // A file without a location is a loose one and is read by its path. Failures here and below
  // become bracketed markers, which differ from the expected bytes and so fail the caller's
  // comparison.
  if (!file.location) {
    return fixture::readFile(file.path).value_or("(unreadable)");
  }
  std::string bytes;
  for (const Extent& extent : file.location->extents) {
    std::string piece(extent.length, '\0');
    // pread takes its own offset, so the descriptor's position is neither used nor moved and the
    // extents can be read in whatever order they are listed.
    if (::pread(file.location->fd, piece.data(), piece.size(),
                static_cast<off_t>(extent.position)) != static_cast<ssize_t>(piece.size())) {
      return "(short read)";
    }
    bytes += piece;
  }
  // Extents may cover more than the file holds, so the joined bytes are cut to the recorded size:
  // one extent of 4096 bytes with a size of 3000 gives 3000 bytes. Without a size everything read
  // is kept.
  return bytes.substr(0, file.location->size.value_or(bytes.size()));
}

// (number, backup, name) of every file, in the source's order.
std::vector<std::string> listing(const Source& source) {
  // Each file becomes one line, for example "1 BUP VIDEO_TS/VTS_01_0.BUP", so that number, copy,
  // spelling and order are all checked by comparing two vectors.
  std::vector<std::string> lines;
  for (const SourceFile& file : source.files) {
    lines.push_back(std::to_string(file.number) + (file.backup ? " BUP " : " IFO ") + file.name);
  }
  return lines;
}

// Builds what listing should return from the authored folder: the video manager first, then the
// title sets by rising number, each IFO directly before its BUP. Only the IFO is looked for; its
// backup is then expected without a check.
std::vector<std::string> expectedListing(const std::string& authored, const std::string& folder) {
  std::vector<std::string> lines;
  for (unsigned number = VIDEO_MANAGER; number <= LAST_TITLE_SET; ++number) {
    if (fs::exists(fixture::authoredFolder(authored) + "/" + ifoInformationFileName(number))) {
      lines.push_back(std::to_string(number) + " IFO " + folder + ifoInformationFileName(number));
      lines.push_back(std::to_string(number) + " BUP " + folder +
                      ifoInformationFileName(number, true));
    }
  }
  return lines;
}

// One authored disc as loose files and as an image of them. Inside this namespace the name hides
// the program's own Disc, which the tests therefore write as ::Disc.
struct Disc {
  // Owns the directory that the paths below point into. It is declared first, so it exists before
  // the constructor body asks it for paths, and the paths are good only while this object lives.
  fixture::TempDirectory work;
  std::string root;     // holds VIDEO_TS
  std::string videoTs;  // the loose files
  std::string image;    // "disc.bin": a UDF image of root, named as no image is
  // What makeImage reported, empty when the image was made. A constructor cannot use ASSERT
  // macros, so the result is kept here for the test to assert on before it opens the image.
  std::string made;

  // With lowerCase the folder and file names are laid out in lower case, and the image is made
  // from that same tree.
  explicit Disc(const std::string& authored, bool lowerCase = false) {
    root = work.file("root");
    videoTs = fixture::layOutDisc(fixture::authoredFolder(authored), root, lowerCase);
    image = work.file("disc.bin");
    made = fixture::makeImage(root, image, "SOURCE_TEST");
  }
};

// Opens six forms of each authored disc and expects the same numbers, copies, order and bytes from
// all of them. Only the kind, the folder part and case of the names, and the volume name may
// differ.
TEST(Source, EveryFormOfADiscOffersTheSameFiles) {
  SKIP_WITHOUT_GENISOIMAGE();
  for (const char* authored : AUTHORED) {
    SCOPED_TRACE(authored);
    Disc disc(authored);
    ASSERT_EQ(disc.made, "");
    Disc lower(authored, /*lowerCase=*/true);
    const struct {
      const char* what;
      std::string argument;
      SourceKind kind;
      std::string folder;  // the folder part of the files' names
    } forms[] = {
        {"the image", disc.image, SourceKind::DISC_IMAGE, "VIDEO_TS/"},
        {"VIDEO_TS itself", disc.videoTs, SourceKind::FOLDER, ""},
        {"VIDEO_TS with a slash", disc.videoTs + "/", SourceKind::FOLDER, ""},
        {"the folder that holds VIDEO_TS", disc.root, SourceKind::FOLDER, "VIDEO_TS/"},
        {"a lower-case copy", lower.root, SourceKind::FOLDER, "video_ts/"},
        {"a lower-case image", lower.image, SourceKind::DISC_IMAGE, "video_ts/"},
    };
    for (const auto& form : forms) {
      SCOPED_TRACE(form.what);
      const std::shared_ptr<const Source> source = opened(open(form.argument));
      ASSERT_TRUE(source);
      EXPECT_EQ(source->kind, form.kind);
      EXPECT_EQ(source->argument, form.argument);
      std::vector<std::string> expected = expectedListing(authored, "VIDEO_TS/");
      // The expected lines are built once in the upper-case form and then rewritten for forms
      // whose names have another folder part or case.
      if (form.folder != "VIDEO_TS/") {
        for (std::string& line : expected) {
          // The slash in the pattern matters: it matches the folder and not the manager's own
          // name. With an empty folder "0 IFO VIDEO_TS/VIDEO_TS.IFO" becomes "0 IFO VIDEO_TS.IFO".
          const std::size_t at = line.find("VIDEO_TS/");
          line.replace(at, 9, form.folder);
          if (form.folder == "video_ts/") {
            // Lowering starts at the folder, so the label before it keeps its case: the result is
            // "0 IFO video_ts/video_ts.ifo".
            for (std::size_t i = at; i < line.size(); ++i) {
              line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
            }
          }
        }
      }
      EXPECT_EQ(listing(*source), expected);
      for (const SourceFile& file : source->files) {
        SCOPED_TRACE(file.name);
        // Drops the folder part, since the loose files are looked up directly in their VIDEO_TS
        // folder.
        const std::string loose = fs::path(file.name).filename().string();
        EXPECT_EQ(contents(file),
                  fixture::readFile((form.folder.starts_with("v") ? lower.videoTs : disc.videoTs) +
                                    "/" + loose));
      }
      // Only the image has a volume name, the label the Disc constructor gave makeImage; a folder
      // has none.
      EXPECT_EQ(source->volume, form.kind == SourceKind::DISC_IMAGE
                                    ? std::optional<std::string>("SOURCE_TEST")
                                    : std::nullopt);
    }
  }
}

// By content, never by name.
TEST(Source, WhatAFileIsComesFromWhatItHolds) {
  SKIP_WITHOUT_GENISOIMAGE();
  Disc disc("two_titlesets");
  ASSERT_EQ(disc.made, "");
  fixture::TempDirectory work;
  // The file is given an image's extension while its content stays a title set's, so a decision by
  // name would go wrong here.
  const std::string ifoAsIso = work.file("x.iso");
  fs::copy_file(fixture::authoredFolder("two_titlesets") + "/VTS_01_0.IFO", ifoAsIso);
  // Standard input is opened by the driver's runs (main_test.cpp), where it is set up.
  const struct {
    const char* what;
    std::string argument;
    std::optional<SourceKind> kind;  // nothing: an information file
  } cases[] = {
      {"an IFO called x.iso", ifoAsIso, std::nullopt},
      {"an IFO", disc.videoTs + "/VTS_02_0.IFO", std::nullopt},
      {"a BUP", disc.videoTs + "/VTS_02_0.BUP", std::nullopt},
      {"an image called disc.bin", disc.image, SourceKind::DISC_IMAGE},
      {"a character device", "/dev/null", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Opened result = open(c.argument);
    // For an information file the name must be the argument as given and the location must start
    // at byte 0, because the file is the whole source and not a part of an image.
    if (!c.kind) {
      const auto* file = std::get_if<InformationFile>(&result);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->name, c.argument);
      EXPECT_EQ(file->location.firstByte(), 0U);
      continue;
    }
    const std::shared_ptr<const Source> source = opened(result);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->kind, *c.kind);
    EXPECT_EQ(source->argument, c.argument);
  }
  // A path that is not there is refused with the two lines of a file that cannot be
  // opened, and where a disc is needed with the system's reason alone.
  const std::string missing = work.file("missing.IFO");
  EXPECT_EQ(refusalOf(missing, open(missing)), "error opening file " + missing + ".\nifo-report: " +
                                                   missing + ": No such file or directory\n");
  // The second argument asks for a disc, which drops the "error opening file" line and leaves the
  // system's reason.
  EXPECT_EQ(refusalOf(missing, open(missing, true)),
            "ifo-report: " + missing + ": No such file or directory\n");
}

// Covers images and folders that exist but hold no usable disc. Each gives exactly one line, and
// the reason tells the cases apart.
TEST(Source, ABadSourceIsOneLine) {
  SKIP_WITHOUT_GENISOIMAGE();
  Disc disc("pal_16x9");
  ASSERT_EQ(disc.made, "");
  fixture::TempDirectory work;
  // An ISO 9660 image of the same disc, without UDF: an image, but not a DVD's.
  ASSERT_EQ(fixture::makeImage(disc.root, work.file("disc.iso"), "CD", /*udf=*/false), "");
  // The UDF image with its file set and file entries overwritten.
  std::string damaged = *fixture::readFile(disc.image);
  // Overwrites sectors 257 to 268, bytes 526336 up to 550912. The anchor that UDF keeps at sector
  // 256 stays whole, so the image is still recognised as UDF and is refused as damaged, not as
  // having no UDF file system.
  std::fill_n(damaged.begin() + 257 * 2048, 12 * 2048, '\xFF');
  work.write("damaged.iso", std::vector<std::uint8_t>(damaged.begin(), damaged.end()));
  // A UDF image whose root has no VIDEO_TS, and one whose VIDEO_TS holds no IFO.
  fs::create_directories(work.file("plain/AUDIO_TS"));
  ASSERT_EQ(fixture::makeImage(work.file("plain"), work.file("plain.iso"), "P"), "");
  fs::create_directories(work.file("empty/VIDEO_TS"));
  // A title's VOB alone is not an information file, so the folder is found but counts as holding
  // none.
  work.write("empty/VIDEO_TS/VTS_01_1.VOB", std::vector<std::uint8_t>(10));
  ASSERT_EQ(fixture::makeImage(work.file("empty"), work.file("empty.iso"), "E"), "");
  // The folder has an entry, but neither a VIDEO_TS in some case nor an information file.
  fs::create_directories(work.file("nothing/sub"));
  // The refusal repeats the folder's own spelling, so this one must be reported as video_ts and
  // not as VIDEO_TS.
  fs::create_directories(work.file("emptyfolder/video_ts"));

  const struct {
    std::string path;
    std::string argument;  // as the user gave it, and the line names it
    std::string line;
  } cases[] = {
      {work.file("disc.iso"), "disc.iso",
       "ifo-report: disc.iso: no UDF file system: not a DVD-Video disc image\n"},
      {work.file("damaged.iso"), "damaged.iso",
       "ifo-report: damaged.iso: the UDF file system is damaged: its descriptors make no "
       "sense\n"},
      {work.file("plain.iso"), "plain.iso",
       "ifo-report: plain.iso: no VIDEO_TS folder on the disc\n"},
      {work.file("empty.iso"), "empty.iso",
       "ifo-report: empty.iso: no information files in VIDEO_TS\n"},
      {work.file("nothing"), "nothing/",
       "ifo-report: nothing/: neither a VIDEO_TS folder nor information files\n"},
      {work.file("emptyfolder"), "emptyfolder",
       "ifo-report: emptyfolder: no information files in video_ts\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    // The source is opened by its full path but reported under the short argument, which keeps the
    // expected lines free of the temporary directory.
    EXPECT_EQ(refusalOf(c.argument, open(c.path)), c.line);
  }
}

// Two VIDEO_TS folders whose names differ only in case, neither spelt in upper case, each
// holding another disc: the folder and its image take the same one, the first in byte
// order.
TEST(Source, FoldersAndImagesTakeTheSameOfNamesThatDifferOnlyInCase) {
  SKIP_WITHOUT_GENISOIMAGE();
  fixture::TempDirectory work;
  const std::string root = work.file("root");
  // Laid out in the order that puts the loser first on the disc's directory.
  fixture::layOutDisc(fixture::authoredFolder("two_titlesets"), work.file("loser"));
  // This disc wins because "Video_ts" comes before "video_TS": both start with the same letter,
  // and upper-case V (0x56) sorts before lower-case v (0x76).
  fixture::layOutDisc(fixture::authoredFolder("pal_16x9"), work.file("winner"));
  fs::create_directories(root);
  fs::rename(work.file("loser/VIDEO_TS"), root + "/video_TS");
  fs::rename(work.file("winner/VIDEO_TS"), root + "/Video_ts");
  ASSERT_EQ(fixture::makeImage(root, work.file("disc.iso"), "CASES"), "");
  for (const std::string& argument : {root, work.file("disc.iso")}) {
    SCOPED_TRACE(argument);
    const std::shared_ptr<const Source> source = opened(open(argument));
    ASSERT_TRUE(source);
    // Both the contents and the spelling must be the winner's; the loser has two title sets, so
    // taking it would lengthen the list.
    EXPECT_EQ(listing(*source), expectedListing("pal_16x9", "Video_ts/"));
  }
}

// A folder's file that goes between the listing and its load: one line names it, for the
// fixed report's open and the views' loader alike.
TEST(Source, AFolderFileThatCannotBeOpenedIsOneLine) {
  fixture::TempDirectory work;
  const std::string videoTs =
      fixture::layOutDisc(fixture::authoredFolder("pal_16x9"), work.file("disc"));
  // The source lists the folder now, while the file is still there. The removal must come after
  // this, or the source would just not offer the file.
  const std::shared_ptr<const Source> source = opened(open(videoTs));
  ASSERT_TRUE(source);
  fs::remove(videoTs + "/VTS_01_0.IFO");
  const std::string line = "ifo-report: " + videoTs + ": VTS_01_0.IFO: No such file or directory\n";
  const SourceFile* file = source->find(1, false);
  ASSERT_NE(file, nullptr);
  // The listed entry is still found, so the failure arises at the open and comes back as a value,
  // whereas the load further down prints the line itself and returns nothing.
  const auto openedFile = openDiscFile(source, *file);
  ASSERT_TRUE(std::holds_alternative<SourceError>(openedFile));
  EXPECT_EQ(refusal(videoTs, std::get<SourceError>(openedFile)), line);
  const ::Disc disc = discOf(source, false);
  const fixture::Run run = fixture::capture([&](Output& out) { EXPECT_FALSE(disc.load(out, 1)); });
  EXPECT_EQ(run.err, line);
}

// A file whose entry cannot be read, and its copy that can, in the disc's own spelling
// whatever its case: the line offers the copy by what it is, not by how it is spelt.
TEST(Source, AnUnreadableFileOffersItsCopyByWhatItIs) {
  // The sources are built by hand, without a disc, to pair an unreadable file with a readable copy
  // in mixed-case spellings.
  const struct {
    const char* what;
    bool backupAsked;
    std::string copy;
    std::string offer;
  } cases[] = {
      {"a .Bup", false, "VIDEO_TS/VTS_01_0.Bup", "try --backup"},
      {"a .bup", false, "video_ts/vts_01_0.bup", "try --backup"},
      {"an .Ifo", true, "VIDEO_TS/VTS_01_0.Ifo", "try without --backup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Source source;
    source.kind = SourceKind::DISC_IMAGE;
    source.argument = "disc.iso";
    // The readable copy is of the opposite kind to the one asked for: when the IFO is wanted, the
    // backup goes here and the IFO goes among the unreadable ones.
    source.files.push_back({1, !c.backupAsked, c.copy, "", 0, FileLocation{}});
    // The entry has no location. Its .X ending is neither IFO nor BUP, so the offer in the message
    // cannot have been worked out from this name.
    source.unreadable.push_back({1, c.backupAsked, "VIDEO_TS/VTS_01_0.X", "", 0, std::nullopt});
    const auto chosen = selectFiles(source, {.titleSet = 1, .backup = c.backupAsked});
    ASSERT_TRUE(std::holds_alternative<SourceError>(chosen));
    EXPECT_EQ(refusal("disc.iso", std::get<SourceError>(chosen)),
              "ifo-report: disc.iso: VIDEO_TS/VTS_01_0.X is on the disc, but its file entry "
              "cannot be read; its copy " +
                  c.copy + " can: " + c.offer + "\n");
  }
}

// The folder of the two title sets with a third, VTS_03_0 (a copy of VTS_02_0), and the
// changes a case makes to it.
std::string threeTitleSets(const fixture::TempDirectory& work) {
  // The files live under work's "disc" folder, so the returned VIDEO_TS path is valid only as long
  // as the caller keeps work. Tests may open either that path or the folder above it.
  const std::string videoTs =
      fixture::layOutDisc(fixture::authoredFolder("two_titlesets"), work.file("disc"));
  fs::copy_file(videoTs + "/VTS_02_0.IFO", videoTs + "/VTS_03_0.IFO");
  fs::copy_file(videoTs + "/VTS_02_0.BUP", videoTs + "/VTS_03_0.BUP");
  return videoTs;
}

// Flattens a selection into text, covering two levels of failure: the whole selection can be
// refused, or a single entry among several can be, with the rest still listed in order.
std::string chosenNames(const std::variant<std::vector<Chosen>, SourceError>& chosen,
                        const std::string& argument) {
  if (const auto* error = std::get_if<SourceError>(&chosen)) {
    return refusal(argument, *error);
  }
  std::string names;
  for (const Chosen& one : std::get<std::vector<Chosen>>(chosen)) {
    // A chosen file is a bare pointer that owns nothing, so the source it was selected from has to
    // stay alive while the names are read.
    if (const auto* file = std::get_if<const SourceFile*>(&one)) {
      names += (*file)->name + "\n";
    } else {
      names += refusal(argument, std::get<SourceError>(one));
    }
  }
  return names;
}

// Removing one copy each from title sets 2 and 3 gives a complete pair, a lone backup and a lone
// IFO in one folder. The missing copy is never replaced silently: the line names the one that is
// there and the option that reaches it.
TEST(Source, WhichFilesOfTheDiscAreReported) {
  fixture::TempDirectory work;
  const std::string videoTs = threeTitleSets(work);
  fs::remove(videoTs + "/VTS_02_0.IFO");  // the backup alone
  fs::remove(videoTs + "/VTS_03_0.BUP");  // the IFO alone
  // The folder above VIDEO_TS is opened, so the file names in the expected text carry the
  // "VIDEO_TS/" part.
  const std::string argument = work.file("disc");
  const std::shared_ptr<const Source> source = opened(open(argument));
  ASSERT_TRUE(source);
  const std::string a = "ifo-report: " + argument + ": ";
  // Title set 5 is refused with "1 to 3": set 2 counts as present although only its backup is
  // left. Under --all a missing copy takes one line in its place and the later title sets still
  // follow.
  const struct {
    const char* what;
    Selection selection;
    std::string expected;
  } cases[] = {
      {"the video manager by default", {}, "VIDEO_TS/VIDEO_TS.IFO\n"},
      {"title set 0 is the video manager", {.titleSet = 0}, "VIDEO_TS/VIDEO_TS.IFO\n"},
      {"-t 1", {.titleSet = 1}, "VIDEO_TS/VTS_01_0.IFO\n"},
      {"-t 1 --backup", {.titleSet = 1, .backup = true}, "VIDEO_TS/VTS_01_0.BUP\n"},
      {"a title set that is not there",
       {.titleSet = 5},
       a + "no title set 5 (the disc has 1 to 3)\n"},
      {"-t 2: the IFO is missing, its backup is there",
       {.titleSet = 2},
       a + "VIDEO_TS/VTS_02_0.IFO is missing, but its backup VIDEO_TS/VTS_02_0.BUP is there: "
           "try --backup\n"},
      {"-t 2 --backup", {.titleSet = 2, .backup = true}, "VIDEO_TS/VTS_02_0.BUP\n"},
      {"-t 3 --backup: the backup is missing",
       {.titleSet = 3, .backup = true},
       a + "VIDEO_TS/VTS_03_0.BUP is missing (VIDEO_TS/VTS_03_0.IFO is there: try without "
           "--backup)\n"},
      {"--all: the manager first, then the title sets in order, each on its own",
       {.all = true},
       "VIDEO_TS/VIDEO_TS.IFO\nVIDEO_TS/VTS_01_0.IFO\n" + a +
           "VIDEO_TS/VTS_02_0.IFO is missing, but its backup VIDEO_TS/VTS_02_0.BUP is there: "
           "try --backup\nVIDEO_TS/VTS_03_0.IFO\n"},
      {"--all --backup",
       {.all = true, .backup = true},
       "VIDEO_TS/VIDEO_TS.BUP\nVIDEO_TS/VTS_01_0.BUP\nVIDEO_TS/VTS_02_0.BUP\n" + a +
           "VIDEO_TS/VTS_03_0.BUP is missing (VIDEO_TS/VTS_03_0.IFO is there: try without "
           "--backup)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(chosenNames(selectFiles(*source, c.selection), argument), c.expected);
  }
}

// Three or more neighbouring numbers are joined as a range, while two stay separate: 1, 2 is
// printed as "1, 2", but 1, 3, 4, 5, 9 as "1, 3 to 5, 9". With no title sets the text is "none".
TEST(Source, TheDiscHasWhichTitleSets) {
  const struct {
    std::vector<unsigned> numbers;
    const char* said;
  } cases[] = {
      {{}, "none"},
      {{1}, "1"},
      {{1, 2}, "1, 2"},
      {{1, 2, 3}, "1 to 3"},
      {{1, 3, 4, 5, 9}, "1, 3 to 5, 9"},
  };
  for (const auto& c : cases) {
    const SourceError error{
        .failure = SourceFailure::NO_TITLE_SET, .number = 7, .titleSets = c.numbers};
    EXPECT_EQ(refusal("disc.iso", error),
              "ifo-report: disc.iso: no title set 7 (the disc has " + std::string(c.said) + ")\n");
  }
}

// A missing manager does not stop the folder from opening. Only the default selection, which wants
// the manager, is refused; title set 3 can still be chosen.
TEST(Source, AFolderWithoutTheVideoManager) {
  fixture::TempDirectory work;
  const std::string videoTs = threeTitleSets(work);
  fs::remove(videoTs + "/VIDEO_TS.IFO");
  fs::remove(videoTs + "/VIDEO_TS.BUP");
  const std::shared_ptr<const Source> source = opened(open(videoTs));
  ASSERT_TRUE(source);
  EXPECT_EQ(chosenNames(selectFiles(*source, {}), "VIDEO_TS"),
            "ifo-report: VIDEO_TS: neither VIDEO_TS.IFO nor VIDEO_TS.BUP is there\n");
  EXPECT_EQ(chosenNames(selectFiles(*source, {.titleSet = 3}), "VIDEO_TS"), "VTS_03_0.IFO\n");
}

// -t, --all and --backup on an information file take its folder as the disc.
TEST(Source, AnInformationFileStandsForItsFolder) {
  fixture::TempDirectory work;
  const std::string videoTs = threeTitleSets(work);
  // Asking for a disc is what turns the file into its folder. Without the flag the result would be
  // an information file, and opened would record a failure.
  const std::shared_ptr<const Source> source = opened(open(videoTs + "/VIDEO_TS.IFO", true));
  ASSERT_TRUE(source);
  EXPECT_EQ(source->kind, SourceKind::FOLDER);
  const auto chosen = selectFiles(*source, {.titleSet = 2});
  ASSERT_TRUE(std::holds_alternative<std::vector<Chosen>>(chosen));
  const SourceFile* file = std::get<const SourceFile*>(std::get<std::vector<Chosen>>(chosen)[0]);
  EXPECT_EQ(file->name, "VTS_02_0.IFO");
  // The folder itself is the source here, so the name has no folder part while the path still
  // leads to the sibling file.
  EXPECT_EQ(file->path, videoTs + "/VTS_02_0.IFO");
}

// Where a name is there in two spellings, the upper-case one is the disc's.
TEST(Source, TheUpperCaseSpellingWins) {
  fixture::TempDirectory work;
  const std::string videoTs =
      fixture::layOutDisc(fixture::authoredFolder("pal_16x9"), work.file("disc"));
  // The spellings can sit side by side only on a case-sensitive file system; elsewhere copy_file
  // would throw because the target exists.
  fs::copy_file(videoTs + "/VIDEO_TS.IFO", videoTs + "/video_ts.ifo");
  fs::copy_file(videoTs + "/VIDEO_TS.IFO", videoTs + "/Video_ts.ifo");
  const std::shared_ptr<const Source> source = opened(open(videoTs));
  ASSERT_TRUE(source);
  // The two added spellings must leave no trace: the manager is listed once, under its upper-case
  // name.
  EXPECT_EQ(listing(*source), expectedListing("pal_16x9", ""));
}

// Loads the manager and both title sets through the disc model, from the image and from the
// folder, first as IFOs and then as backups.
TEST(Source, TheDiscLoadsEachFileAsTheLooseOne) {
  SKIP_WITHOUT_GENISOIMAGE();
  Disc disc("two_titlesets");
  ASSERT_EQ(disc.made, "");
  for (const std::string& argument : {disc.image, disc.root}) {
    SCOPED_TRACE(argument);
    for (const bool backup : {false, true}) {
      const std::shared_ptr<const Source> source = opened(open(argument));
      ASSERT_TRUE(source);
      const ::Disc model = discOf(source, backup);
      EXPECT_EQ(model.source, argument);
      EXPECT_TRUE(model.hasManager);
      EXPECT_EQ(model.titleSets, (std::vector<unsigned>{1, 2}));
      for (const unsigned number : {0U, 1U, 2U}) {
        std::string report;
        std::string diagnostics;
        Output out(report, diagnostics);
        const std::unique_ptr<ifo_t> ifo = model.load(out, number);
        ASSERT_TRUE(ifo);
        const std::string name = number == 0 ? "VIDEO_TS" : "VTS_0" + std::to_string(number) + "_0";
        // The comparison is with the IFO in both rounds, so it also relies on each authored backup
        // starting with the same 2048 bytes.
        const std::string loose = *fixture::readFile(disc.videoTs + "/" + name + ".IFO");
        const ByteView header = ifoHeader(*ifo);
        // The view is compared as a string of its own length, so a header that is not exactly one
        // 2048-byte sector fails too.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.bytes().data()), header.size()),
                  loose.substr(0, 2048));
        EXPECT_EQ(diagnostics, "");
      }
      std::string report;
      std::string diagnostics;
      Output out(report, diagnostics);
      // The disc has title sets 1 and 2 only, so loading 3 must give null.
      EXPECT_EQ(model.load(out, 3), nullptr);
    }
  }
}

// A block device: a loop device over the image, where the machine allows one.
TEST(Source, ALoopDeviceIsAnImage) {
  SKIP_WITHOUT_GENISOIMAGE();
  Disc disc("two_titlesets");
  ASSERT_EQ(disc.made, "");
  // Detached when it goes, whatever the checks below find.
  const fixture::LoopDevice loop(disc.image);
  // Whether a loop device can be set up depends on the machine, so its absence skips the test with
  // the fixture's reason and is not counted as a failure.
  if (loop.device().empty()) {
    GTEST_SKIP() << loop.why();
  }
  const std::shared_ptr<const Source> source = opened(open(loop.device()));
  ASSERT_TRUE(source);
  // The bytes are those of the image file, yet the kind must be a device: it follows from what the
  // argument is on the system.
  EXPECT_EQ(source->kind, SourceKind::DEVICE);
  EXPECT_EQ(listing(*source), expectedListing("two_titlesets", "VIDEO_TS/"));
  for (const SourceFile& file : source->files) {
    EXPECT_EQ(contents(file),
              fixture::readFile(disc.videoTs + "/" + fs::path(file.name).filename().string()));
  }
}

}  // namespace

namespace {

// How a source_probe run ended. The status stays -1 when the program could not be started, which
// no finished child can report.
struct Probed {
  int status = -1;
  std::string out;
  std::string err;
};

// source_probe ARGUMENT with the read-fault library preloaded, faulting `file`'s
// `sectors` with EIO.
Probed probeFaulted(const std::string& argument, const std::string& file,
                    const std::string& sectors) {
  fixture::TempDirectory work;
  std::vector<std::string> environment;
  // Copies this process's environment without the variables set below. Leftover fault settings
  // would otherwise reach the child, and a name given twice leaves it open which value is used.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry = *variable;
    if (!entry.starts_with("LD_PRELOAD=") && !entry.starts_with("READ_FAULTS_") &&
        !entry.starts_with("ASAN_OPTIONS=")) {
      environment.emplace_back(entry);
    }
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The preloaded library comes ahead of the sanitizer's runtime, which AddressSanitizer rejects
  // at start-up unless this check is off. Options already set are kept in front, joined by a
  // colon.
  environment.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") +
                        ":verify_asan_link_order=0");
  environment.push_back(std::string("LD_PRELOAD=") + READ_FAULTS_LIBRARY);
  environment.push_back("READ_FAULTS_FILE=" + file);
  environment.push_back("READ_FAULTS_SECTORS=" + sectors);
  environment.push_back("READ_FAULTS_ERRNO=EIO");
  // These pointers lead into the strings of environment, so nothing may be added to that vector
  // from here until the spawn. The array has to end with a null pointer, and the same goes for
  // argv.
  std::vector<char*> envp;
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::vector<std::string> args{SOURCE_PROBE, argument};
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  // The actions run in the child only: its standard output and error go to two files in the work
  // directory, while the test's own stay as they are.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, work.file("out").c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, work.file("err").c_str(), O_WRONLY | O_CREAT, 0600);
  Probed probed;
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal is reported as a shell does it, 128 plus the signal's number: an
    // abort, signal 6, gives 134.
    probed.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  // A missing output file reads as empty text, so a run that never started shows in the status and
  // not as a crash here.
  probed.out = fixture::readFile(work.file("out")).value_or("");
  probed.err = fixture::readFile(work.file("err")).value_or("");
  return probed;
}

// The library's reads go through the project's read path: an unreadable sector of the
// file system is named, and nothing else is printed.
TEST(Source, UnreadableDescriptorsAreOneLineNamingTheSector) {
  SKIP_WITHOUT_GENISOIMAGE();
  Disc disc("pal_16x9");
  ASSERT_EQ(disc.made, "");
  // A control run under the same preloaded library. It shows that the disc lists normally there,
  // so the refusal below comes from the faulted sectors.
  const Probed whole = probeFaulted(disc.image, disc.image, "");
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out,
            "disc image\nVIDEO_TS/VIDEO_TS.IFO\nVIDEO_TS/VIDEO_TS.BUP\n"
            "VIDEO_TS/VTS_01_0.IFO\nVIDEO_TS/VTS_01_0.BUP\n");
  EXPECT_EQ(whole.err, "");
  // Both copies of the volume descriptor sequence (sectors 32 to 37 and 48 to 53).
  const Probed faulted = probeFaulted(disc.image, disc.image, "32-37,48-53");
  // Both copies have to fail, because a UDF reader can fall back on the second. The message names
  // sector 32, where the first copy starts, and nothing is listed.
  EXPECT_EQ(faulted.status, 255);
  EXPECT_EQ(faulted.out, "");
  EXPECT_EQ(faulted.err, "ifo-report: " + disc.image +
                             ": the UDF file system cannot be read: sector 32: Input/output "
                             "error\n");
}

// Bad sectors where a disc keeps its volume marks do not make a file an image.
TEST(Source, AnInformationFileWithBadSectorsStaysOne) {
  fixture::TempDirectory work;
  // The filler begins with no information file identifier, so the content alone does not settle
  // the kind. At 300 sectors the file is long enough for sector 256 to lie inside it.
  std::vector<std::uint8_t> bytes(300 * 2048, 0x5A);
  const std::string file = work.write("VTS_01_0.IFO", bytes);
  // Sectors 16 to 31 take in the volume recognition area and 256 an anchor. Their read errors must
  // leave the file an information file and print nothing.
  const Probed probed = probeFaulted(file, file, "16-31,256");
  EXPECT_EQ(probed.status, 0);
  EXPECT_EQ(probed.out, "information file\n");
  EXPECT_EQ(probed.err, "");
}

}  // namespace

namespace {

// The menu VOBs of the authored discs, written beside their information files, are
// found in every form of the disc, in either case, and read where they lie.
TEST(Source, EveryFormOfADiscOffersItsMenuVobs) {
  SKIP_WITHOUT_GENISOIMAGE();
  for (const char* authored : {"two_titlesets", "menu_langs", "ntsc_4x3"}) {
    SCOPED_TRACE(authored);
    const fixture::TempDirectory work;
    fixture::layOutDiscWithMenus(authored, work.file("upper"));
    fixture::layOutDiscWithMenus(authored, work.file("lower"), /*lowerCase=*/true);
    ASSERT_EQ(fixture::makeImage(work.file("upper"), work.file("upper.iso"), "MENUS"), "");
    ASSERT_EQ(fixture::makeImage(work.file("lower"), work.file("lower.iso"), "MENUS"), "");
    // The file numbers that should have a menu VOB, in the fixture's order; the source has to list
    // them in that same order.
    std::vector<unsigned> withVob;
    for (const fixture::AuthoredMenuVob& vob : fixture::authoredMenuVobs(authored)) {
      withVob.push_back(vob.file);
    }
    // A drive too, where the machine lets a loop device stand for one.
    const fixture::LoopDevice drive(work.file("upper.iso"));
    // The "-" entry is no path: it stands for the image handed over as an open descriptor, the way
    // standard input would be.
    std::vector<std::string> forms{work.file("upper"),     work.file("upper") + "/VIDEO_TS",
                                   work.file("lower"),     work.file("upper.iso"),
                                   work.file("lower.iso"), "-"};
    if (!drive.device().empty()) {
      forms.push_back(drive.device());
    }
    for (const std::string& form : forms) {
      SCOPED_TRACE(form);
      std::string report;
      std::string diagnostics;
      Output out(report, diagnostics);
      // Both calls give the same kind of result, so the checks after this do not depend on how the
      // disc was reached.
      Opened result =
          form == "-" ? openDescriptor(out, "-",
                                       ::open(work.file("upper.iso").c_str(), O_RDONLY | O_CLOEXEC))
                      : openSource(out, form);
      const std::shared_ptr<const Source> source = opened(result);
      ASSERT_TRUE(source);
      std::vector<unsigned> found;
      for (const SourceFile& file : source->menuVobs) {
        found.push_back(file.number);
      }
      EXPECT_EQ(found, withVob);
      const ::Disc disc = discOf(source, false);
      for (const fixture::AuthoredMenuVob& vob : fixture::authoredMenuVobs(authored)) {
        const std::vector<std::uint8_t> bytes = fixture::authoredMenuVobBytes(authored, vob);
        std::optional<MenuVob> menuVob = disc.menuVob(out, vob.file);
        ASSERT_TRUE(menuVob.has_value());
        EXPECT_EQ(menuVob->name(), ifoMenuVobName(vob.file));
        // Index of the last whole sector: 4096 bytes give 1. This needs a VOB of at least one
        // sector, since the subtraction would wrap for an empty one.
        const std::uint32_t last = static_cast<std::uint32_t>(bytes.size() / 2048 - 1);
        for (const std::uint32_t sector : {0U, last}) {
          const std::optional<std::vector<std::uint8_t>> read = menuVob->sector(out, sector);
          ASSERT_TRUE(read.has_value());
          // The long factor keeps the byte offset from being computed in 32 bits. Both ranges are
          // bounded, so a short sector compares as different and is not read past its end.
          EXPECT_TRUE(std::equal(read->begin(), read->end(), bytes.begin() + sector * 2048L,
                                 bytes.begin() + (sector + 1) * 2048L));
          EXPECT_EQ(read->size(), 2048U);
        }
        // Past its end the VOB holds nothing.
        EXPECT_EQ(menuVob->sector(out, last + 1), std::vector<std::uint8_t>{});
        // The count covers sector 0, the last one and the request past the end, which is counted
        // although it gave no bytes.
        EXPECT_EQ(menuVob->sectorsRead(), 3U);
      }
      // Files without an authored menu VOB must give no value. That is not an error, so the
      // diagnostics checked afterwards stay empty.
      for (unsigned number = VIDEO_MANAGER; number <= 2; ++number) {
        if (std::find(withVob.begin(), withVob.end(), number) == withVob.end()) {
          EXPECT_FALSE(disc.menuVob(out, number).has_value()) << number;
        }
      }
      EXPECT_EQ(diagnostics, "");
    }
  }
}

}  // namespace
