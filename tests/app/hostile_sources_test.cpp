// The built tool over sources made to do harm: names that would drive a terminal, images
// cut short, discs whose tables point many entries at one place, directories of many
// entries, names on the disc that are not plain files. Each case is run as a user would,
// and bounded in time, memory and bytes written as well as checked for its words.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixture/authored_menus.hpp"
#include "fixture/bytes.hpp"
#include "fixture/expected_text.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/menu_vobs.hpp"
#include "fixture/run.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/udf_images.hpp"
#include "io/output.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int FAILED = 255;

#define SKIP_WITHOUT_GENISOIMAGE()                                                 \
  if (fixture::genisoimagePath().empty()) {                                        \
    GTEST_SKIP() << "genisoimage was not found when the build was configured, so " \
                    "no disc image can be made";                                   \
  }

// A name that sets a terminal's title (OSC 2), rings its bell, moves to the start of the
// line and breaks it, and ends in a byte that is not UTF-8.
const std::string HOSTILE = "x\x1b]2;OWNED\a\r\nY\xff";
// The same as text prints it.
const std::string HOSTILE_PRINTED = "x\\x1b]2;OWNED\\x07\\x0d\\x0aY\\xff";
// The same as JSON writes it: JSON's escapes, and U+FFFD for the byte that is not UTF-8.
const std::string HOSTILE_JSON = "x\\u001b]2;OWNED\\u0007\\r\\nY\xef\xbf\xbd";

// Whether `text` holds a byte that a terminal would act on: a control byte other than
// newline and tab, DEL, or a C1 control written as UTF-8 (U+0080 to U+009F).
bool drivesTheTerminal(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
      return true;
    }
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

// Whether `text` is valid UTF-8 throughout.
bool validUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80             ? 1
                               : (byte & 0xE0) == 0xC0 ? 2
                               : (byte & 0xF0) == 0xE0 ? 3
                               : (byte & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (length == 0 || i + length > text.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

// The hostile name, as a folder holding a disc, an information file, an empty folder, a
// VIDEO_TS with nothing in it, a folder with a backup alone, a file of text, a path that
// is not there, and a disc image and one cut short.
struct HostileSources {
  fixture::TempDirectory work;
  std::vector<std::string> paths;
  std::string made;

  HostileSources() {
    const std::string two = fixture::authoredFolder("two_titlesets");
    const std::string folder = work.file(HOSTILE);
    fs::create_directory(folder);
    for (const char* name : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_02_0.IFO"}) {
      fs::copy_file(two + "/" + name, folder + "/" + name);
    }
    fs::copy_file(two + "/VIDEO_TS.IFO", work.file(HOSTILE + ".IFO"));
    fs::create_directory(work.file("empty" + HOSTILE));
    fs::create_directories(work.file("bare" + HOSTILE) + "/VIDEO_TS");
    fs::create_directory(work.file("backup" + HOSTILE));
    fs::copy_file(two + "/VTS_01_0.IFO", work.file("backup" + HOSTILE) + "/VTS_01_0.BUP");
    const std::string text = "not a disc\n";
    work.write("text" + HOSTILE, std::vector<std::uint8_t>(text.begin(), text.end()));
    paths = {folder,
             work.file(HOSTILE + ".IFO"),
             work.file("empty" + HOSTILE),
             work.file("bare" + HOSTILE),
             work.file("backup" + HOSTILE),
             work.file("text" + HOSTILE),
             work.file("missing" + HOSTILE)};
    if (fixture::genisoimagePath().empty()) {
      return;
    }
    fixture::layOutDisc(two, work.file("root"));
    made = fixture::makeImage(work.file("root"), work.file(HOSTILE + ".iso"), "TWO");
    if (made.empty()) {
      paths.push_back(work.file(HOSTILE + ".iso"));
      const std::optional<std::string> image = fixture::readFile(work.file(HOSTILE + ".iso"));
      // Cut inside its volume space, past the information files' first sectors.
      const std::string cut = image->substr(0, image->size() / 2);
      work.write("cut" + HOSTILE + ".iso", std::vector<std::uint8_t>(cut.begin(), cut.end()));
      paths.push_back(work.file("cut" + HOSTILE + ".iso"));
      // Cut before its anchor: refused as damaged, after the line that says it is cut.
      const std::string early = image->substr(0, 200 * 2048);
      work.write("early" + HOSTILE + ".iso", std::vector<std::uint8_t>(early.begin(), early.end()));
      paths.push_back(work.file("early" + HOSTILE + ".iso"));
    }
    // An ISO 9660 image without UDF, and a UDF image without VIDEO_TS.
    if (made.empty()) {
      made =
          fixture::makeImage(work.file("root"), work.file("iso" + HOSTILE + ".iso"), "TWO", false);
      paths.push_back(work.file("iso" + HOSTILE + ".iso"));
    }
    if (made.empty()) {
      fs::create_directories(work.file("other/FOLDER"));
      work.write("other/FOLDER/FILE", std::vector<std::uint8_t>(100, 1));
      made =
          fixture::makeImage(work.file("other"), work.file("novideo" + HOSTILE + ".iso"), "OTHER");
      paths.push_back(work.file("novideo" + HOSTILE + ".iso"));
    }
  }
};

// Every view and every form of the fixed report, over every hostile source, alone and
// twice (so that banners name it): nothing on either stream drives a terminal, a text
// line that names the source spells it as text prints names, and a JSON document names
// it with JSON's escapes.
TEST(HostileNames, EveryViewAndErrorPathPrintsTheNameAsText) {
  const HostileSources sources;
  ASSERT_EQ(sources.made, "");
  const std::vector<std::vector<std::string>> forms = {
      {},
      {"-t", "1"},
      {"-t", "5"},
      {"--all"},
      {"--backup"},
      {"--titles"},
      {"--title", "1"},
      {"--title", "9"},
      {"--chapters", "1"},
      {"--chapters", "9"},
      {"--commands"},
      {"--play"},
      {"--titles", "--language", "fr"},
      {"--titles", "--json"},
      {"--commands", "--json"},
      {"--play", "--json"},
  };
  std::size_t named = 0;
  for (const std::string& path : sources.paths) {
    for (const std::vector<std::string>& form : forms) {
      const bool json = std::find(form.begin(), form.end(), "--json") != form.end();
      for (const int times : {1, 2}) {
        if (json && times == 2) {
          continue;  // --json takes one SOURCE
        }
        std::vector<std::string> args = form;
        for (int i = 0; i < times; ++i) {
          args.push_back(path);
        }
        const fixture::Run run = fixture::runTool(args);
        SCOPED_TRACE(printableName(fs::path(path).filename().string()) + " " +
                     printableName(form.empty() ? "(report)" : form.front()) + " x" +
                     std::to_string(times));
        EXPECT_FALSE(drivesTheTerminal(run.err)) << printableName(run.err);
        EXPECT_TRUE(validUtf8(run.err)) << printableName(run.err);
        EXPECT_EQ(run.err.find(HOSTILE), std::string::npos);
        if (json) {
          EXPECT_FALSE(drivesTheTerminal(run.out));
          if (!run.out.empty()) {
            EXPECT_NE(run.out.find(HOSTILE_JSON), std::string::npos) << printableName(run.out);
          }
        } else {
          EXPECT_FALSE(drivesTheTerminal(run.out)) << printableName(run.out.substr(0, 400));
          EXPECT_TRUE(validUtf8(run.out));
        }
        // Where standard error speaks of the source, it names it as text prints it.
        if (!run.err.empty() && run.err.find(HOSTILE_PRINTED) != std::string::npos) {
          ++named;
        }
      }
    }
  }
  // Every refusal names its source: most runs over these sources say something.
  EXPECT_GT(named, sources.paths.size() * 4);
}

// The trace's first line names the source as text does.
TEST(HostileNames, TheTracesFirstLineNamesTheSourceAsText) {
  const HostileSources sources;
  const fixture::Run run = fixture::runTool({"--play", sources.paths.front()});
  EXPECT_EQ(run.status, 0);
  const std::string first = run.out.substr(0, run.out.find('\n'));
  EXPECT_TRUE(first.starts_with(
      "play " + sources.paths.front().substr(0, sources.paths.front().size() - HOSTILE.size()) +
      HOSTILE_PRINTED + ": region 1"))
      << printableName(first);
}

// Every refusal of the command line echoes what it refuses as text prints names.
TEST(HostileNames, ACommandLineRefusalEchoesItsArgumentAsText) {
  struct Case {
    std::vector<std::string> args;
    std::string first;  // the refusal's first line
  };
  const std::vector<Case> cases = {
      {{"--language", "\x1b["},
       "ifo-report: option '--language' needs a two-letter language "
       "code such as 'en', not '\\x1b['"},
      {{"--bogus\x1b"}, "ifo-report: unknown option '--bogus\\x1b'"},
      {{"--bogus\x1b=1"}, "ifo-report: unknown option '--bogus\\x1b'"},
      {{"--title=\x1b"}, "ifo-report: option '--title' needs a number from 1 up, not '\\x1b'"},
      {{"--chapters", "\r\n"},
       "ifo-report: option '--chapters' needs a number from 1 up, not '\\x0d\\x0a'"},
      {{"--format=\xff"},
       "ifo-report: option '--format' needs ogm, matroska, ffmetadata or json, not '\\xff'"},
      {{"--region", "\a"}, "ifo-report: option '--region' needs a number from 1 to 8, not '\\x07'"},
      {{"-t\x1b"}, "ifo-report: option '-t' needs a number from 0 to 99, not '\\x1b'"},
      {{"--title-set", "\\"},
       "ifo-report: option '--title-set' needs a number from 0 to 99, not '\\\\'"},
      {{"-\x1b"}, "ifo-report: unknown option '-\\x1b'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::vector<std::string> args = c.args;
    args.emplace_back("x");
    const fixture::Run run = fixture::runTool(args);
    EXPECT_EQ(run.status, FAILED);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first);
    EXPECT_FALSE(drivesTheTerminal(run.err));
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// What every run below must stay within, whatever the source claims: 2 s and 64 MiB of
// memory above what the tool needs to run at all (its run over an empty file), and a few
// MB written. The sanitizers slow the tool some tenfold and double its allocations.
constexpr double MOST_SECONDS = SANITIZED ? 20.0 : 2.0;
constexpr std::size_t MOST_KIB = (SANITIZED ? 160 : 64) * 1024;
constexpr std::size_t MOST_BYTES = std::size_t{4} << 20;

// A title set whose menu table lists 65,535 language units, every one at the same offset,
// and whose end address claims the whole file, which is `size` bytes.
std::vector<std::uint8_t> unitsAtOneOffset(std::uint64_t size) {
  constexpr std::uint32_t UNITS = 65535;
  constexpr std::uint32_t UNIT_AT = 8 + 8 * UNITS;
  fixture::Bytes table(UNIT_AT);
  table.be16(0, UNITS).be32(4, static_cast<std::uint32_t>(size - 2048 - 1));
  for (std::uint32_t i = 0; i < UNITS; ++i) {
    table.text(8 + 8 * i, "en").u8(8 + 8 * i + 3, 0x80).be32(12 + 8 * i, UNIT_AT);
  }
  // The unit: one chain, the root menu's entry, with four pre commands.
  constexpr std::size_t COMMANDS_AT = 236;
  fixture::Bytes chain(COMMANDS_AT + 8 + 4 * 8);
  chain.be16(0xE4, COMMANDS_AT).be16(COMMANDS_AT, 4).be16(COMMANDS_AT + 6, 8 + 4 * 8 - 1);
  for (std::uint8_t k = 0; k < 4; ++k) {
    chain.put(COMMANDS_AT + 8 + 8 * k, fixture::Bytes{0x71, 0, 0, 1, 0, 0x10, 0, k});
  }
  fixture::Bytes unit(16);
  unit.be16(0, 1).be32(4, static_cast<std::uint32_t>(16 + chain.size() - 1));
  unit.be32(8, 0x83000000U).be32(12, 16);
  table.put(UNIT_AT, unit).put(UNIT_AT + 16, chain);
  return fixture::IfoBuilder::titleSet().slot(SLOT_MENU_PGCIT, 1, table).image();
}

// The hostile sources, made once in one work folder, which the runs start in so that
// the lines name them as a user would.
struct Hostile {
  fixture::TempDirectory work;
  std::string made;  // "" or what went wrong
  bool images = false;
  std::uint64_t vobHeld = 0;  // of VTS_01_1.VOB in vob.iso
  std::uint64_t cutSectors = 0;
  std::uint64_t volumeSectors = 0;

  void folder(const std::string& name, const std::string& authored) {
    const std::string two = fixture::authoredFolder(authored);
    fs::create_directories(work.file(name + "/VIDEO_TS"));
    for (const std::string& file : fixture::informationFiles(two)) {
      fs::copy_file(two + "/" + file, work.file(name + "/VIDEO_TS/" + file));
    }
  }

  // The image `name` of `authored` with a .BUP beside every .IFO, edited by `edit`.
  void image(const std::string& name, const std::function<void(fixture::UdfEditor&)>& edit,
             const std::string& authored = "two_titlesets") {
    if (!made.empty()) {
      return;
    }
    fixture::layOutDisc(fixture::authoredFolder(authored), work.file(name + ".root"));
    made = fixture::makeImage(work.file(name + ".root"), work.file(name), "HOSTILE");
    if (made.empty() && edit) {
      fixture::UdfEditor editor(work.file(name));
      if (editor.why().empty()) {
        edit(editor);
      }
      made = editor.why();
    }
  }

  Hostile() {
    ::chmod(work.path().c_str(), 0755);  // for the run as another user
    for (const auto& [name, size] : {std::pair<std::string, std::uint64_t>{"units", 1 << 20},
                                     {"units4g", std::uint64_t{4} << 30}}) {
      fs::create_directory(work.file(name));
      work.write(name + "/VTS_01_0.IFO", unitsAtOneOffset(size));
      fs::resize_file(work.file(name + "/VTS_01_0.IFO"), size);
    }
    // Names in VIDEO_TS that are no plain file.
    folder("fifo", "two_titlesets");
    fs::remove(work.file("fifo/VIDEO_TS/VTS_01_0.IFO"));
    ::mkfifo(work.file("fifo/VIDEO_TS/VTS_01_0.IFO").c_str(), 0644);
    folder("loop", "two_titlesets");
    fs::remove(work.file("loop/VIDEO_TS/VTS_01_0.IFO"));
    fs::create_symlink("VTS_01_0.IFO", work.file("loop/VIDEO_TS/VTS_01_0.IFO"));
    folder("directory", "two_titlesets");
    fs::remove(work.file("directory/VIDEO_TS/VTS_01_0.IFO"));
    fs::create_directory(work.file("directory/VIDEO_TS/VTS_01_0.IFO"));
    folder("managerdirectory", "two_titlesets");
    fs::remove(work.file("managerdirectory/VIDEO_TS/VIDEO_TS.IFO"));
    fs::create_directory(work.file("managerdirectory/VIDEO_TS/VIDEO_TS.IFO"));
    // Permissions, for a run as nobody: VIDEO_TS unreadable; listed but not searchable;
    // one file unreadable.
    folder("locked", "two_titlesets");
    ::chmod(work.file("locked/VIDEO_TS").c_str(), 0);
    folder("unsearchable", "two_titlesets");
    ::chmod(work.file("unsearchable/VIDEO_TS").c_str(), 0644);
    folder("unreadable", "two_titlesets");
    ::chmod(work.file("unreadable/VIDEO_TS/VTS_01_0.IFO").c_str(), 0);
    if (fixture::genisoimagePath().empty()) {
      return;
    }
    images = true;
    // VTS_01_1.VOB's entry claims 40,000,000 bytes in one extent that runs past the end.
    {
      fixture::DiscFolder disc = fixture::authoredDiscFolder("pal_16x9");
      disc["VTS_01_1.VOB"] = {std::vector<std::uint8_t>(3 * 2048, 0x11), 0};
      fs::create_directories(work.file("vob.root/VIDEO_TS"));
      fixture::writeFolder(disc, work.file("vob.root/VIDEO_TS"));
      made = fixture::makeImage(work.file("vob.root"), work.file("vob.iso"), "VOB");
      if (made.empty()) {
        fixture::UdfEditor editor(work.file("vob.iso"));
        const std::uint32_t entry = editor.fileEntry("VTS_01_1.VOB");
        const std::uint32_t block = editor.allocations(entry).at(0).block;
        editor.setAllocations(entry, 40'000'000, {{40'000'000, block}});
        vobHeld = fs::file_size(work.file("vob.iso")) - (editor.partitionStart() + block) * 2048;
        made = editor.why();
      }
    }
    // Cut short of its volume: after its files, and before the anchor at sector 256.
    image("whole.iso", nullptr);
    if (made.empty()) {
      const std::optional<std::string> whole = fixture::readFile(work.file("whole.iso"));
      volumeSectors = whole->size() / 2048;
      cutSectors = volumeSectors - 10;
      const std::string cut = whole->substr(0, cutSectors * 2048);
      work.write("cut.iso", std::vector<std::uint8_t>(cut.begin(), cut.end()));
      const std::string early = whole->substr(0, 200 * 2048);
      work.write("early.iso", std::vector<std::uint8_t>(early.begin(), early.end()));
    }
    // VIDEO_TS as 32,000 directory entries (2,048,000 bytes, under the 2 MiB a directory
    // may hold), and as 1,984, each naming VTS_01_0.IFO.
    for (const auto& [name, entries] :
         {std::pair<std::string, std::uint32_t>{"wide.iso", 32'000}, {"many.iso", 1'984}}) {
      image(name, [entries = entries](fixture::UdfEditor& editor) {
        const std::uint32_t file = editor.fileEntry("VTS_01_0.IFO");
        const std::uint32_t directory = editor.fileEntry("VIDEO_TS");
        const std::uint32_t first = editor.append(entries / 32);
        editor.writeFileIdentifiers(first, entries / 32, file);
        editor.setAllocations(directory, entries * 64, {{entries * 64, first}});
      });
    }
    // VTS_01_0.IFO's extent at partition block 0, where the file set descriptor lies.
    image("zero.iso", [](fixture::UdfEditor& editor) {
      const std::uint32_t file = editor.fileEntry("VTS_01_0.IFO");
      editor.setAllocations(file, editor.size(file), {{editor.allocations(file).at(0).length, 0}});
    });
    // VTS_01_0.IFO's file entry with strategy 4096 in its ICB tag.
    image("strategy.iso", [](fixture::UdfEditor& editor) {
      editor.editDescriptor(editor.fileEntry("VTS_01_0.IFO"), [](std::vector<std::uint8_t>& entry) {
        fixture::putLittle(entry, 16 + 4, 2, 4096);
        fixture::putLittle(entry, 16 + 8, 2, 2);  // at most two entries
        return static_cast<std::uint16_t>(entry[10] | entry[11] << 8);
      });
    });
    // VTS_01_0.IFO's directory entry pointing at an indirect entry, which points at its
    // file entry.
    image("indirect.iso", [](fixture::UdfEditor& editor) {
      const std::uint32_t file = editor.fileEntry("VTS_01_0.IFO");
      const std::uint32_t indirect = editor.append(1);
      std::vector<std::uint8_t> bytes(16 + 20 + 16);
      fixture::putLittle(bytes, 0, 2, 259);  // an indirect entry
      fixture::putLittle(bytes, 2, 2, 2);
      fixture::putLittle(bytes, 16 + 4, 2, 4096);  // its ICB tag: strategy 4096
      fixture::putLittle(bytes, 16 + 8, 2, 2);
      bytes[16 + 11] = 3;                      // the file type: indirect
      fixture::putLittle(bytes, 36, 4, 2048);  // the long descriptor of the file entry
      fixture::putLittle(bytes, 40, 4, file);
      fixture::UdfEditor::seal(bytes, indirect, static_cast<std::uint16_t>(bytes.size() - 16));
      bytes.resize(2048);
      editor.write(indirect, bytes);
      editor.setEntryLength("VTS_01_0.IFO", 2048);
      editor.retarget("VTS_01_0.IFO", indirect);
    });
    // VTS_01_0.IFO's first 1,800 bytes held in its file entry, as a small file's may be.
    image("inline.iso", [](fixture::UdfEditor& editor) {
      const std::optional<std::string> ifo =
          fixture::readFile(fixture::authoredFolder("two_titlesets") + "/VTS_01_0.IFO");
      editor.editDescriptor(
          editor.fileEntry("VTS_01_0.IFO"), [&](std::vector<std::uint8_t>& entry) {
            constexpr std::size_t HELD = 1800;
            const std::size_t at = 176 + std::size_t{entry[168]} + (std::size_t{entry[169]} << 8);
            const unsigned flags = entry[34] | unsigned{entry[35]} << 8;
            fixture::putLittle(entry, 16 + 18, 2, (flags & ~7U) | 3U);  // data in the entry
            fixture::putLittle(entry, 56, 8, HELD);
            fixture::putLittle(entry, 172, 4, HELD);
            std::copy(ifo->begin(), ifo->begin() + HELD,
                      entry.begin() + static_cast<std::ptrdiff_t>(at));
            return static_cast<std::uint16_t>(at + HELD - 16);
          });
    });
    // VTS_01_0.IFO's directory entry marked as a directory's.
    image("marked.iso",
          [](fixture::UdfEditor& editor) { editor.setCharacteristics("VTS_01_0.IFO", 0x02); });
    // Two entries named VIDEO_TS.IFO: VTS_01_0.IFO's renamed.
    image("twice.iso",
          [](fixture::UdfEditor& editor) { editor.renameEntry("VTS_01_0.IFO", "VIDEO_TS.IFO"); });
  }
};

const Hostile& hostile() {
  static const Hostile made;
  return made;
}

struct Case {
  std::string what;
  std::vector<std::string> args;
  int status = 0;
  std::string firstLine;  // of standard error; "" when it says nothing
  bool image = false;     // needs genisoimage
  bool asNobody = false;  // runs as nobody, for permissions that root would pass
};

// Each case as a user would meet it: its status, the first line of its standard error,
// and the bounds in time, memory and bytes written.
void expectCases(const std::vector<Case>& cases) {
  const Hostile& h = hostile();
  ASSERT_EQ(h.made, "");
  const fixture::TempFile empty(std::vector<std::uint8_t>{});
  fixture::ToolSetup quiet;
  if (SANITIZED) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    quiet.environment = {
        {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"}};
  }
  const fixture::Run baseline = fixture::runToolMeasuredWith({empty.path()}, quiet);
  // The rows run as nobody need a build that nobody can reach: one in a private folder
  // (a clone under mktemp -d) cannot be started so, and its rows are passed over.
  bool nobodyCanRun = false;
  if (::geteuid() == 0) {
    fixture::ToolSetup probe{.directory = h.work.path()};
    probe.user = {65534, 65534};
    nobodyCanRun = fixture::runToolWith({"--version"}, probe).status == 0;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.image && !h.images) {
      continue;
    }
    fixture::ToolSetup setup{.directory = h.work.path()};
    if (SANITIZED) {
      // LeakSanitizer cannot run under the trace that reads the peak memory.
      const char* asan = std::getenv("ASAN_OPTIONS");
      setup.environment = {
          {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"}};
    }
    if (c.asNobody) {
      if (::geteuid() != 0 || !nobodyCanRun) {
        continue;  // the permissions hold for this user already; the rows are made for root
      }
      setup.user = {65534, 65534};
    }
    const auto start = std::chrono::steady_clock::now();
    const fixture::Run run = fixture::runToolMeasuredWith(c.args, setup);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, c.status) << printableName(run.err.substr(0, 2000));
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
    EXPECT_LE(seconds, MOST_SECONDS);
    EXPECT_LE(run.out.size() + run.err.size(), MOST_BYTES);
    if (run.peakResidentKiB != 0 && baseline.peakResidentKiB != 0) {
      EXPECT_LE(run.peakResidentKiB, baseline.peakResidentKiB + MOST_KIB);
    }
  }
}

const std::string A = "ifo-report: ";

// Tables that point many entries at one place list it once, whatever the file claims.
TEST(HostileSources, RepeatedEntriesAreListedOnce) {
  const std::string loaded =
      A +
      "warning: units4g/VTS_01_0.IFO: VTS_01_0.IFO: menu program chain unit table at sector "
      "0x1: the tables of a file may hold 32 MiB in all; 33554432 of its 4294965248 bytes "
      "loaded";
  std::vector<Case> cases;
  for (const std::vector<std::string>& view :
       std::vector<std::vector<std::string>>{{"--commands"},
                                             {"--commands", "--json"},
                                             {"--titles"},
                                             {"--titles", "--json"},
                                             {"--title", "1"},
                                             {"--chapters", "1"},
                                             {"--play"},
                                             {"--play", "--json"}}) {
    const bool noTitle = view.front() == "--title" || view.front() == "--chapters";
    for (const std::string& source : {std::string("units"), std::string("units4g")}) {
      std::vector<std::string> args = view;
      args.push_back(source + "/VTS_01_0.IFO");
      cases.push_back(
          {source + " " + view.front(), args, noTitle ? 255 : 0,
           source == "units"
               ? (noTitle ? A + "units/VTS_01_0.IFO: no title 1 (the disc has no titles)" : "")
               : loaded});
    }
  }
  expectCases(cases);
  // The listing names the later units once.
  const fixture::Run run =
      fixture::runToolWith({"--commands", "units"}, {.directory = hostile().work.path()});
  EXPECT_EQ(
      fixture::occurrences(run.out, "title set 1 menu, language unit 1 (en), program chain 1"), 1U);
  EXPECT_NE(run.out.find("title set 1 menu, language units 2 to 65535: the same units as unit 1,"),
            std::string::npos)
      << run.out;
  const fixture::Run json =
      fixture::runToolWith({"--titles", "--json", "units"}, {.directory = hostile().work.path()});
  EXPECT_NE(json.out.find("\"same_as_unit\": 1,\n"), std::string::npos);
  EXPECT_NE(json.out.find("\"units\": 65534\n"), std::string::npos);
}

// A file the image holds only part of is named, and so is an image shorter than its
// volume, before anything else.
TEST(HostileSources, CutFilesAreNamed) {
  const Hostile& h = hostile();
  const std::string vob =
      A + "vob.iso: VIDEO_TS/VTS_01_1.VOB lies past the end of the image: it holds " +
      fixture::groupedDigits(h.vobHeld) + " of its 40,000,000 bytes";
  const std::string cut = A + "cut.iso: the image holds " + fixture::groupedDigits(h.cutSectors) +
                          " of the volume's " + fixture::groupedDigits(h.volumeSectors) +
                          " sectors: it is cut";
  const std::string early = A + "early.iso: the image holds 200 of the volume's " +
                            fixture::groupedDigits(h.volumeSectors) + " sectors: it is cut";
  std::vector<Case> cases;
  for (const std::string view : {"--titles", "--commands", "--play"}) {
    cases.push_back({"a cut VOB, " + view, {view, "vob.iso"}, 0, vob, true});
    cases.push_back({"a cut image, " + view, {view, "cut.iso"}, 0, cut, true});
    cases.push_back(
        {"an image cut before its anchor, " + view, {view, "early.iso"}, 255, early, true});
  }
  cases.push_back({"a cut VOB, --title 1", {"--title", "1", "vob.iso"}, 0, vob, true});
  expectCases(cases);
  if (!h.images) {
    return;
  }
  const fixture::ToolSetup setup{.directory = h.work.path()};
  // Once on standard error; in the view at the size its entry gives, with what the image holds.
  const fixture::Run title = fixture::runToolWith({"--title", "1", "vob.iso"}, setup);
  EXPECT_EQ(fixture::occurrences(title.err, "VTS_01_1.VOB"), 1U);
  EXPECT_NE(title.out.find("  VTS_01_1.VOB       40000000 bytes  titles; the image holds " +
                           std::to_string(h.vobHeld) + " of them\n"),
            std::string::npos)
      << title.out;
  const fixture::Run titles = fixture::runToolWith({"--titles", "vob.iso"}, setup);
  EXPECT_NE(titles.out.find("flags: VTS_01_1.VOB: it lies past the end of the image"),
            std::string::npos)
      << titles.out;
  const fixture::Run json = fixture::runToolWith({"--titles", "--json", "vob.iso"}, setup);
  const std::size_t bytes = json.out.find("\"bytes\": 40000000,\n");
  EXPECT_NE(bytes, std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("\"held\": " + std::to_string(h.vobHeld) + "\n"),
            json.out.find_first_not_of(' ', bytes + 21))
      << json.out;
  // The second line of the image cut before its anchor says why it is refused.
  const fixture::Run refused = fixture::runToolWith({"--titles", "early.iso"}, setup);
  EXPECT_EQ(refused.err,
            early + "\n" + A +
                "early.iso: the UDF file system is damaged: its descriptors make no sense\n");
}

// Each message says what happened: a name that is no plain file, a permission refused,
// an extent at block 0, a file entry the library does not read, data held in the file
// entry, and two entries of one name.
TEST(HostileSources, EachMessageSaysWhatHappened) {
  const std::vector<Case> cases = {
      {"a FIFO named VTS_01_0.IFO",
       {"--titles", "fifo"},
       0,
       A + "fifo: VIDEO_TS/VTS_01_0.IFO is a FIFO, not a file"},
      {"a FIFO named VTS_01_0.IFO, -t 1",
       {"-t", "1", "fifo"},
       255,
       A + "fifo: VIDEO_TS/VTS_01_0.IFO is a FIFO, not a file"},
      {"a symbolic link loop named VTS_01_0.IFO",
       {"--titles", "loop"},
       0,
       A + "loop: VIDEO_TS/VTS_01_0.IFO is a symbolic link that cannot be followed: Too many "
           "levels of symbolic links"},
      {"a directory named VTS_01_0.IFO",
       {"--commands", "directory"},
       0,
       A + "directory: VIDEO_TS/VTS_01_0.IFO is a directory, not a file"},
      {"a directory named VIDEO_TS.IFO",
       {"--titles", "managerdirectory"},
       0,
       A + "managerdirectory: VIDEO_TS/VIDEO_TS.IFO is a directory, not a file"},
      {"a directory named VTS_01_0.IFO on an image",
       {"--titles", "marked.iso"},
       0,
       A + "marked.iso: VIDEO_TS/VTS_01_0.IFO is a directory, not a file; its copy "
           "VIDEO_TS/VTS_01_0.BUP can: try --backup",
       true},
      {"a directory named VIDEO_TS.IFO, the fixed report",
       {"-t", "0", "managerdirectory"},
       255,
       A + "managerdirectory: VIDEO_TS/VIDEO_TS.IFO is a directory, not a file"},
      {"VIDEO_TS unreadable",
       {"--titles", "locked"},
       255,
       A + "locked: VIDEO_TS: Permission denied",
       false,
       true},
      {"VIDEO_TS not searchable",
       {"--titles", "unsearchable"},
       255,
       A + "unsearchable: VIDEO_TS/VIDEO_TS.IFO cannot be looked at: Permission denied",
       false,
       true},
      {"VTS_01_0.IFO unreadable",
       {"-t", "1", "unreadable"},
       255,
       A + "unreadable: VIDEO_TS/VTS_01_0.IFO: Permission denied",
       false,
       true},
      {"an extent at partition block 0",
       {"-t", "1", "zero.iso"},
       0,
       A + "warning: zero.iso: VIDEO_TS/VTS_01_0.IFO is not a DVD-Video information file: it "
           "starts with neither DVDVIDEO-VTS nor DVDVIDEO-VMG",
       true},
      {"a file entry of strategy 4096",
       {"-t", "1", "strategy.iso"},
       255,
       A + "strategy.iso: VIDEO_TS/VTS_01_0.IFO is on the disc, but its file entry is recorded "
           "with strategy 4096, which is not read; its copy VIDEO_TS/VTS_01_0.BUP can: try "
           "--backup",
       true},
      {"an indirect entry",
       {"--titles", "indirect.iso"},
       0,
       A + "indirect.iso: VIDEO_TS/VTS_01_0.IFO is on the disc, but its file entry is an "
           "indirect entry, which is not followed; its copy VIDEO_TS/VTS_01_0.BUP can: try "
           "--backup",
       true},
      {"data held in the file entry",
       {"-t", "1", "inline.iso"},
       0,
       A + "warning: inline.iso: VIDEO_TS/VTS_01_0.IFO holds 1800 bytes, less than its 2048-byte "
           "header; the rest reads as zero",
       true},
      {"two entries named VIDEO_TS.IFO",
       {"--titles", "twice.iso"},
       0,
       A + "twice.iso: two entries named VIDEO_TS/VIDEO_TS.IFO: the first is read",
       true},
      {"1,984 entries named VTS_01_0.IFO",
       {"--titles", "many.iso"},
       0,
       A + "many.iso: 1,984 entries named VIDEO_TS/VTS_01_0.IFO: the first is read",
       true},
      {"a directory of 32,000 entries",
       {"--titles", "wide.iso"},
       255,
       A + "wide.iso: a directory of the disc holds more than 2,048 entries, which no DVD-Video "
           "disc does: it is not read",
       true},
  };
  expectCases(cases);
}

}  // namespace
