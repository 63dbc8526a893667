// Writes the large synthetic title-set IFO that the benchmark reports.
//   make_large_ifo OUTPUT [--small]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "large_ifo.hpp"

// Exit status is 2 for a missing argument and 1 when the output can't be opened or written.
int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_large_ifo OUTPUT [--small]\n");
    return 2;
  }
  // A second argument other than --small selects the default shape.
  const bool small = argc > 2 && std::string_view(argv[2]) == "--small";
  const std::vector<std::uint8_t> image =
      bench::largeTitleSet(small ? bench::smallShape() : bench::LargeIfoShape{}).image();

  const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::size_t done = 0;
  // A write may take fewer bytes than asked, so each pass resumes at done. A result of zero counts
  // as failure, or the loop could spin forever.
  while (done < image.size()) {
    const ssize_t written = ::write(fd, image.data() + done, image.size() - done);
    if (written <= 0) {
      std::perror(argv[1]);
      ::close(fd);
      return 1;
    }
    done += static_cast<std::size_t>(written);
  }
  ::close(fd);
  std::printf("%s: %zu bytes\n", argv[1], image.size());
  return 0;
}
