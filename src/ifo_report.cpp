/*
 * Runs the dump on the standard streams; its result becomes the exit status.
 */
#include <unistd.h>

#include "main.hpp"

int main(int argc, char* argv[]) {
  Output out(STDOUT_FILENO, STDERR_FILENO);
  return ifoDump(out, argc, argv);
}
