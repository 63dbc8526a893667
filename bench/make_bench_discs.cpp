// Writes the discs the views are timed on as VIDEO_TS folders under DIR: DIR/realistic,
// DIR/stress, DIR/register-loop and DIR/counter-loop (realistic_disc.hpp).
//   make_bench_discs DIR
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "realistic_disc.hpp"

// Builds each disc in turn and writes it to its own VIDEO_TS folder, first removing what that
// folder held so that no file of an earlier run stays behind. An exception ends the loop with
// status 1, leaving the discs already written in place.
int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_discs DIR\n");
    return 2;
  }
  namespace fs = std::filesystem;
  try {
    // The table holds plain function pointers, which carry no default arguments, so captureless
    // lambdas wrap the calls of realisticDisc.
    const struct {
      const char* name;
      fixture::DiscFolder (*build)();
    } discs[] = {{"realistic", [] { return bench::realisticDisc(); }},
                 {"stress", [] { return bench::realisticDisc(bench::stressShape()); }},
                 {"register-loop", bench::registerLoopDisc},
                 {"counter-loop", bench::counterLoopDisc}};
    for (const auto& disc : discs) {
      const fs::path folder = fs::path(argv[1]) / disc.name / "VIDEO_TS";
      fs::remove_all(folder);
      fs::create_directories(folder);
      fixture::writeFolder(disc.build(), folder.string());
      std::printf("%s\n", folder.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_bench_discs: %s\n", e.what());
    return 1;
  }
  return 0;
}
