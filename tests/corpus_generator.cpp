// Writes the regression corpus: corpus_generator DIRECTORY
//
// For every case of corpus_cases.cpp, NAME.ifo (the file), NAME.out and NAME.err (what
// the report must print), for a status other than 0 NAME.status, and for a report run
// with a budget of its own NAME.budget; then prints the index of tests/corpus/README.md.
// Regenerate with
//   build/debug/tests/corpus_generator tests/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "corpus_cases.hpp"

namespace {

bool write(const std::filesystem::path& path, std::span<const char> bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corpus_generator DIRECTORY\n");
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::printf("| File | Bytes | What is broken |\n|---|---|---|\n");
  for (const corpus::Case& item : corpus::cases()) {
    const std::filesystem::path base = directory / item.name;
    const std::string image(item.image.begin(), item.image.end());
    const std::string status = std::to_string(item.status) + "\n";
    bool written = write(base.string() + ".ifo", image) &&
                   write(base.string() + ".out", item.out) &&
                   write(base.string() + ".err", item.err);
    if (item.status != 0) {
      written = written && write(base.string() + ".status", status);
    }
    if (const std::optional<std::uint64_t> budget = corpus::budgetOf(item)) {
      written = written && write(base.string() + ".budget", std::to_string(*budget) + "\n");
    }
    if (!written) {
      std::fprintf(stderr, "corpus_generator: cannot write %s\n", base.c_str());
      return 1;
    }
    std::printf("| `%s.ifo` | %zu | %s |\n", item.name.c_str(), item.image.size(),
                item.broken.c_str());
  }
  return 0;
}
