// Times ifo-report on discs, side by side in one run: the large synthetic title set read
// in place from a disc image against the same file loose, and the title overview of a
// 99-title disc against the reports of all its files, on the disc's folder and on its
// image. Runs alternate in pairs and the figures are medians (paired_runs.hpp). The
// report from the image must equal the loose file's byte for byte, and no run may print
// a diagnostic.
//   disc_bench IFO_REPORT LARGE [PAIRS]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fixture/table_builders.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/title_discs.hpp"
#include "fixture/udf_images.hpp"
#include "paired_runs.hpp"
#include "title_disc.hpp"

namespace {

namespace fs = std::filesystem;

// Runs `command` once and checks what it wrote: status 0 and nothing on standard error.
// Returns its output, or nothing after printing why it cannot be timed.
std::optional<bench::Captured> cleanRun(const bench::Command& command, bool keepOut) {
  std::optional<bench::Captured> captured = bench::capture(command, keepOut);
  if (!captured) {
    std::printf("  FAIL: cannot run %s\n", command[0].c_str());
    return std::nullopt;
  }
  if (captured->status != 0 || !captured->err.empty()) {
    std::string line;
    for (const std::string& arg : command) {
      line += " " + arg;
    }
    std::printf("  FAIL:%s exits %d and prints on standard error:\n%s\n", line.c_str(),
                captured->status, captured->err.c_str());
    return std::nullopt;
  }
  return captured;
}

// A video manager naming the one title of title set 1, beside the large title set.
std::vector<std::uint8_t> smallVideoManager() {
  return fixture::videoManagerImage(1,
                                    {{.angles = 1, .chapters = 1, .titleSet = 1, .titleInSet = 1}});
}

// The large title set as VTS_01_0.IFO of an image; true when the image's report equals
// the loose file's and is no more than 1.1 times slower.
bool largeInImage(const std::string& report, const std::string& large, const fs::path& work,
                  int pairs, bench::Streams quiet) {
  const fs::path videoTs = work / "large" / "VIDEO_TS";
  fs::create_directories(videoTs);
  fs::copy_file(large, videoTs / "VTS_01_0.IFO");
  const std::vector<std::uint8_t> manager = smallVideoManager();
  const fixture::TempFile managerFile(manager);
  fs::copy_file(managerFile.path(), videoTs / "VIDEO_TS.IFO");
  const std::string image = (work / "large.iso").string();
  if (const std::string failed = fixture::makeImage((work / "large").string(), image, "LARGE");
      !failed.empty()) {
    std::printf("large synthetic IFO in a disc image: cannot make the image: %s\n\n",
                failed.c_str());
    return false;
  }

  const bench::Command fromImage{report, "-t", "1", image};
  const bench::Command loose{report, large};
  const std::optional<bench::Captured> imageOut = cleanRun(fromImage, true);
  const std::optional<bench::Captured> looseOut = cleanRun(loose, true);
  if (!imageOut || !looseOut) {
    return false;
  }
  const bool same = imageOut->out == looseOut->out;
  std::printf("report of the large IFO from the image: %zu bytes, %s the loose file's\n",
              imageOut->outBytes, same ? "byte for byte" : "NOT EQUAL to");
  const bench::Pairing pairing = bench::pairUp(fromImage, loose, pairs, quiet);
  if (!pairing.ok) {
    return false;
  }
  return bench::printPairing({"large synthetic IFO, -t 1 IMAGE against the loose file", image,
                              "image", "loose file"},
                             pairing, 1.1, 1000.0, "ms") &&
         same;
}

struct TitleDisc {
  const char* name;
  bench::TitleDiscShape shape;
};

// A 99-title disc as a folder and as an image; true when --titles, and the trace of
// --play, take no longer than --all on both, and the map no longer than twice --all.
bool titlesAgainstAll(const std::string& report, const TitleDisc& disc, const fs::path& work,
                      int pairs, bench::Streams quiet) {
  const fs::path files = work / (std::string(disc.name) + "-files");
  const fs::path root = work / disc.name;
  fs::create_directories(files);
  for (const auto& [number, bytes] : bench::titleDisc(disc.shape)) {
    const fixture::TempFile file(bytes);
    fs::copy_file(file.path(), files / bench::informationFileName(number));
  }
  const std::string folder = fixture::layOutDisc(files.string(), root.string());
  const std::string image = root.string() + ".iso";
  if (const std::string failed = fixture::makeImage(root.string(), image, "TITLES");
      !failed.empty()) {
    std::printf("%s: cannot make the image: %s\n\n", disc.name, failed.c_str());
    return false;
  }
  bool pass = true;
  for (const std::string& source : {folder, image}) {
    for (const char* view : {"--titles", "--play", "--map"}) {
      const bench::Command titles{report, view, source};
      const bench::Command all{report, "--all", source};
      const std::optional<bench::Captured> titlesOut = cleanRun(titles, false);
      const std::optional<bench::Captured> allOut = cleanRun(all, false);
      if (!titlesOut || !allOut) {
        pass = false;
        continue;
      }
      std::printf("%s: %s writes %zu bytes, --all %zu bytes\n", disc.name, view,
                  titlesOut->outBytes, allOut->outBytes);
      const bench::Pairing pairing = bench::pairUp(titles, all, pairs, quiet);
      if (!pairing.ok) {
        pass = false;
        continue;
      }
      const std::string title = std::string(disc.name) + ", " + view + " against --all on the " +
                                (source == image ? "image" : "folder");
      // The map explores every path, and may take twice what --all does.
      const double bound = std::string_view(view) == "--map" ? 2.0 : 1.0;
      pass &= bench::printPairing({title, source, view, "--all"}, pairing, bound, 1000.0, "ms");
    }
  }
  return pass;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: disc_bench IFO_REPORT LARGE [PAIRS]\n");
    return 2;
  }
  const std::string report = argv[1];
  const std::string large = argv[2];
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 11;
  if (fixture::genisoimagePath().empty()) {
    std::fprintf(stderr, "disc_bench: no genisoimage to make the disc images\n");
    return 2;
  }
  const bench::DevNull devNull;
  if (!devNull.opened() || access(large.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "disc_bench: cannot read %s or open /dev/null\n", large.c_str());
    return 2;
  }
  const bench::Streams quiet = devNull.streams();
  const fixture::TempDirectory work;

  bool pass = largeInImage(report, large, work.path(), pairs, quiet);
  // The same number of titles spread two ways: a file per title, and many titles a file.
  const TitleDisc discs[] = {{"sets99x1", {.titleSets = 99, .titlesPerSet = 1}},
                             {"sets3x33", {.titleSets = 3, .titlesPerSet = 33}}};
  for (const TitleDisc& disc : discs) {
    pass &= titlesAgainstAll(report, disc, work.path(), pairs * 5, quiet);
  }
  return pass ? 0 : 1;
}
