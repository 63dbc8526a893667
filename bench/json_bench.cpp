// Times each JSON view against its text view on one large disc, side by side in one run:
// --titles --json against --titles, --play --json against --play, --commands --json
// against --commands, and --chapters N --format json against --chapters N. The disc is
// the 99-title disc of title_disc.hpp with long titles (127 chapters of 2 cells each, so
// chains of 254 cells), as a VIDEO_TS folder. Runs alternate in pairs and the figures are
// medians of CPU time (paired_runs.hpp); every run must exit 0 with nothing on standard
// error.
//   json_bench IFO_REPORT [PAIRS] [DISC_FOLDER]
// With DISC_FOLDER, the disc is written there and kept (for callgrind and the like).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "fixture/temp_file.hpp"
#include "fixture/udf_images.hpp"
#include "paired_runs.hpp"
#include "title_disc.hpp"

namespace {

namespace fs = std::filesystem;

// A JSON view may take at most this many times its text view.
constexpr double JSON_TARGET = 1.5;

struct ViewPair {
  const char* name;
  bench::Command json;  // the arguments after the executable, the disc last
  bench::Command text;
};

bench::Command withDisc(const std::string& report, const bench::Command& args,
                        const std::string& disc) {
  bench::Command command{report};
  command.insert(command.end(), args.begin(), args.end());
  command.push_back(disc);
  return command;
}

std::optional<bench::Captured> cleanRun(const bench::Command& command) {
  std::optional<bench::Captured> captured = bench::capture(command);
  if (!captured || captured->status != 0 || !captured->err.empty()) {
    std::printf("  FAIL: %s %s does not run cleanly: %s\n", command[0].c_str(), command[1].c_str(),
                captured ? captured->err.c_str() : "cannot start it");
    return std::nullopt;
  }
  return captured;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: json_bench IFO_REPORT [PAIRS] [DISC_FOLDER]\n");
    return 2;
  }
  const std::string report = argv[1];
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
  const bench::DevNull devNull;
  if (!devNull.opened()) {
    std::fprintf(stderr, "json_bench: cannot open /dev/null\n");
    return 2;
  }
  const bench::Streams quiet = devNull.streams();
  const fixture::TempDirectory work;
  const fs::path root = argc > 3 ? fs::path(argv[3]) : fs::path(work.path()) / "long-titles";
  const fs::path files = fs::path(work.path()) / "long-titles-files";
  fs::create_directories(files);
  const bench::TitleDiscShape shape{
      .titleSets = 99, .titlesPerSet = 1, .chaptersPerTitle = 127, .cellsPerChapter = 2};
  for (const auto& [number, bytes] : bench::titleDisc(shape)) {
    const fixture::TempFile file(bytes);
    fs::copy_file(file.path(), files / bench::informationFileName(number));
  }
  fs::remove_all(root);
  const std::string disc = fixture::layOutDisc(files.string(), root.string());
  std::printf("99 title sets of one title, 127 chapters of 2 cells each: %s\n\n", disc.c_str());

  const ViewPair views[] = {
      {"--titles", {"--titles", "--json"}, {"--titles"}},
      {"--play", {"--play", "--json"}, {"--play"}},
      {"--commands", {"--commands", "--json"}, {"--commands"}},
      {"--chapters 99", {"--chapters", "99", "--format", "json"}, {"--chapters", "99"}},
  };
  bool pass = true;
  for (const ViewPair& view : views) {
    const bench::Command json = withDisc(report, view.json, disc);
    const bench::Command text = withDisc(report, view.text, disc);
    const std::optional<bench::Captured> jsonOut = cleanRun(json);
    const std::optional<bench::Captured> textOut = cleanRun(text);
    if (!jsonOut || !textOut) {
      pass = false;
      continue;
    }
    std::printf("%s: the JSON writes %zu bytes, the text %zu bytes\n", view.name, jsonOut->outBytes,
                textOut->outBytes);
    const bench::Pairing pairing = bench::pairUp(json, text, pairs, quiet);
    if (!pairing.ok) {
      pass = false;
      continue;
    }
    // The target is in CPU time (user and system), steadier than the wall clock on a
    // shared machine.
    bench::Pairing cpu = pairing;
    cpu.subject = pairing.subjectCpu;
    cpu.baseline = pairing.baselineCpu;
    pass &= bench::printPairing(
        {std::string(view.name) + " --json against its text, CPU time", disc, "json", "text"}, cpu,
        JSON_TARGET, 1000.0, "ms");
  }
  return pass ? 0 : 1;
}
