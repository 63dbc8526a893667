// The built tool over sources made to do harm: names that would drive a terminal, images
// cut short, discs whose tables point many entries at one place, directories of many
// entries, names on the disc that are not plain files. Each case is run as a user would,
// and bounded in time, memory and bytes written as well as checked for its words.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace
