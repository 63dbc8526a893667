#include <fcntl.h>
#include <unistd.h>

#include "app/main.hpp"

namespace {

// A standard stream that is closed is held by /dev/null opened the wrong way round, so
// that the file opened next cannot take its number (a report written into the IFO file,
// or into the copy of standard input) and its reads or writes still fail with EBADF.
void holdClosedStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) == -1) {
      const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
      if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
      }
    }
  }
}

}  // namespace

// SIGPIPE keeps its default: a report into a pipe that closes early ends quietly.
int main(int argc, char* argv[]) {
  holdClosedStandardStreams();
  Output out(STDOUT_FILENO, STDERR_FILENO);
  return ifoDump(out, argc, argv);
}
