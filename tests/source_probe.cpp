// What openSource makes of one argument, in a process of its own (so that the read-fault
// library can be preloaded): source_probe ARGUMENT
// Prints the source's kind and its files' names on standard output and exits 0, or
// prints the source's one refusal line on standard error and exits 255.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "io/output.hpp"
#include "source/source.hpp"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: source_probe ARGUMENT\n");
    return 2;
  }
  Output out(STDOUT_FILENO, STDERR_FILENO);
  auto opened = openSource(out, argv[1]);
  if (const auto* error = std::get_if<SourceError>(&opened)) {
    printSourceError(out, argv[1], *error);
    out.flush();
    return 255;
  }
  if (std::holds_alternative<InformationFile>(opened)) {
    out.print<"information file\n">();
    out.flush();
    return 0;
  }
  const Source& source = *std::get<std::shared_ptr<const Source>>(opened);
  constexpr const char* KINDS[] = {"folder", "disc image", "device"};
  out.print<"%s\n">(KINDS[static_cast<int>(source.kind)]);
  for (const SourceFile& file : source.files) {
    out.print<"%s\n">(std::string_view(file.name));
  }
  out.flush();
  return 0;
}
