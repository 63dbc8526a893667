// libFuzzer target: the input bytes, as an IFO file, through the whole report, then as
// a disc through the title overview (its text, its JSON and its chapters), the file
// being both the video manager and title set 1. The bytes become a real
// descriptor, so the loader's seeks, short reads and size queries run as they do on a
// file; the report and its diagnostics go to /dev/null.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "byte_view.hpp"
#include "descriptor.hpp"
#include "ifo_main.hpp"
#include "main.hpp"
#include "misc.hpp"
#include "output.hpp"
#include "overview.hpp"
#include "overview_json.hpp"
#include "overview_print.hpp"

namespace {

constexpr std::uint64_t OUTPUT_BUDGET = std::uint64_t{1} << 20;
// The overview's text and JSON repeat a title set's streams for each of its titles: a
// quarter of the report's budget holds every kind of row and record many times over.
constexpr std::uint64_t OVERVIEW_BUDGET = std::uint64_t{1} << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Descriptor file(::memfd_create("ifo", MFD_CLOEXEC));
  const Descriptor sink(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (file.get() < 0 || sink.get() < 0 ||
      writeAll(file.get(), std::string_view(reinterpret_cast<const char*>(data), size)) != 0) {
    __builtin_trap();  // the harness itself failed; not a finding about the input
  }
  // As the driver does after its open, with a smaller budget than the tool's: a file
  // whose search entries locate their own table prints quadratically in its size (1.7 GB
  // from 2 KiB), and 256 MiB would make such inputs slow. The report stops after 1 MiB,
  // which holds every kind of line of every section many times over; the sections that
  // a huge report would reach later are reached by smaller inputs.
  Output out(sink.get(), sink.get());
  out.setBudget(OUTPUT_BUDGET);
  std::unique_ptr<ifo_t> ifo = ifoInit(out, file.get(), 0);
  if (ifo) {
    ifoReport(out, *ifo);
    ifoFree(std::move(ifo));
  }
  out.flush();

  // As the video manager and as title set 1: a file that is no video manager leaves the
  // overview to list title set 1 alone, so one pass covers both kinds. An output of its
  // own, so that a report stopped at its budget does not stop the overview's walks.
  Output overviewOut(sink.get(), sink.get());
  overviewOut.setBudget(OVERVIEW_BUDGET);
  Disc disc;
  disc.source = "FUZZ";
  disc.hasManager = true;
  disc.titleSets = {1};
  disc.load = [&file](Output& output, unsigned) { return ifoInit(output, file.get(), 0); };
  const DiscOverview overview = ifoBuildOverview(overviewOut, disc);
  ifoPrintOverview(overviewOut, overview);
  ifoPrintOverviewJson(overviewOut, overview);
  ifoPrintChapters(overviewOut, overview, 1);
  overviewOut.flush();
  return 0;
}
