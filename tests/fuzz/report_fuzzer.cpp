// libFuzzer target: the input bytes, as an IFO file, through the whole report, then as
// a disc that holds them as its video manager and as its title set 1 (the kind test lets
// one of the two through): through the title overview (its text, its JSON and its
// chapters) and the command listing (text and JSON). The bytes become a real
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
#include "chapter_file.hpp"
#include "command_listing.hpp"
#include "command_listing_print.hpp"
#include "descriptor.hpp"
#include "disc.hpp"
#include "ifo_main.hpp"
#include "main.hpp"
#include "misc.hpp"
#include "output.hpp"
#include "overview.hpp"
#include "overview_json.hpp"
#include "overview_print.hpp"
#include "play_json.hpp"
#include "playback.hpp"
#include "title_print.hpp"

namespace {

constexpr std::uint64_t OUTPUT_BUDGET = std::uint64_t{1} << 16;
// The command listing costs far more per byte than the report (each command decoded,
// checked and, in JSON, built as an object): 32 KiB holds every kind of its lines
// hundreds of times, and keeps a self-locating input from costing more than the report.
constexpr std::uint64_t LISTING_BUDGET = std::uint64_t{1} << 13;
// The overview's text and JSON repeat a title set's streams for each of its titles: a
// quarter of the report's budget holds every kind of row and record many times over.
constexpr std::uint64_t OVERVIEW_BUDGET = std::uint64_t{1} << 14;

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
  std::unique_ptr<ifo_t> ifo = ifoInit(out, FileLocation::from(file.get(), 0));
  if (ifo) {
    ifoReport(out, *ifo);
    ifoFree(std::move(ifo));
  }
  out.flush();

  Disc disc;
  disc.source = "FUZZ";
  disc.hasManager = true;
  disc.titleSets = {1};
  disc.load = [&file](Output& output, unsigned) {
    return ifoInit(output, FileLocation::from(file.get(), 0));
  };

  // Outputs of their own, so that a report stopped at its budget does not stop the
  // overview's and the listing's walks.
  Output overviewOut(sink.get(), sink.get());
  overviewOut.setBudget(OVERVIEW_BUDGET);
  DiscOverview overview = ifoBuildOverview(overviewOut, disc);
  // A short trace: the machine's steps are alike, and a hostile loop costs the limit.
  const PlayTrace trace = ifoPlay(disc, overview, {.stepLimit = 1000}, ifoNoMenuButtons);
  ifoPrintPlay(overviewOut, trace);
  ifoPrintPlayJson(overviewOut, trace);
  ifoChooseByPlay(overview, trace);
  ifoPrintOverview(overviewOut, overview);
  ifoPrintOverviewJson(overviewOut, overview);
  for (const ChapterFormat format : {ChapterFormat::OGM, ChapterFormat::MATROSKA,
                                     ChapterFormat::FFMETADATA, ChapterFormat::JSON}) {
    ifoPrintChapterFile(overviewOut, overview, 1, format);
  }
  ifoPrintTitle(overviewOut, overview, 1);
  overviewOut.flush();

  // Text or JSON by the input's size, so that mutations reach both and each input
  // costs one listing.
  Output listing(sink.get(), sink.get());
  listing.setBudget(LISTING_BUDGET);
  listCommands(listing, disc, size % 2 == 0 ? ListingFormat::TEXT : ListingFormat::JSON);
  listing.flush();
  return 0;
}
