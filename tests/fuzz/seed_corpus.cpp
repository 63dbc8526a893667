// Writes the seed images into a directory, one file each: seed_corpus DIRECTORY
#include <cstdio>
#include <fstream>
#include <string>

#include "seeds.hpp"

// Stops at the first seed it cannot write, leaving the earlier files in place; DIRECTORY must
// exist, since opening a stream creates none.
int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_corpus DIRECTORY\n");
    return 2;
  }
  for (const seeds::Seed& seed : seeds::all()) {
    const std::string path = std::string(argv[1]) + "/" + seed.name + ".ifo";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(seed.image.data()),
               static_cast<std::streamsize>(seed.image.size()));
    // A failed open also shows here, as the stream stays failed through the write.
    if (!file) {
      std::fprintf(stderr, "seed_corpus: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
