// Writes a disc image as the disc image fuzzer's records: image_seed IMAGE RECORDS
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "image_records.hpp"

// Of the image's first 4096 sectors, keeps those not all zero; compress gets no sector count, so
// zero sectors at the end are lost from the length.
int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: image_seed IMAGE RECORDS\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), {}};
  const std::vector<std::uint8_t> records = image_records::compress(image);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(records.data()),
            static_cast<std::streamsize>(records.size()));
  // An image that did not open read as empty, so RECORDS is already truncated here.
  if (!in.is_open() || !out) {
    std::fprintf(stderr, "image_seed: cannot convert %s\n", argv[1]);
    return 1;
  }
  return 0;
}
