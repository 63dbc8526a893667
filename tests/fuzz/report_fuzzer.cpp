// libFuzzer target: the input bytes, as an IFO file, through the whole report, then as
// a disc that holds them as its video manager and as its title set 1 (the kind test lets
// one of the two through): through one view by its last byte, the title overview (the
// play trace, its text, its JSON and its chapters) or the command listing (text or JSON). The bytes
// become a real descriptor, so the loader's seeks, short reads and size queries run as they do on a
// file, and the listing reads them as the menu VOBs too; the report and its diagnostics
// go to /dev/null. Last, each sector of the bytes as
// a navigation pack of a menu VOB, as found and with its start codes set.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "io/byte_view.hpp"
#include "print/chapter_file.hpp"
#include "model/command_listing.hpp"
#include "print/command_listing_print.hpp"
#include "io/descriptor.hpp"
#include "source/disc.hpp"
#include "report/ifo_main.hpp"
#include "app/main.hpp"
#include "source/menu_vob.hpp"
#include "io/misc.hpp"
#include "decode/nav_command.hpp"
#include "decode/nav_pack.hpp"
#include "io/output.hpp"
#include "model/overview.hpp"
#include "print/overview_json.hpp"
#include "print/overview_print.hpp"
#include "print/map_json.hpp"
#include "print/map_print.hpp"
#include "print/play_json.hpp"
#include "print/play_print.hpp"
#include "model/main_title.hpp"
#include "model/disc_map.hpp"
#include "model/disc_map.hpp"
#include "model/playback.hpp"
#include "print/title_print.hpp"

namespace {

// The report's: 32 KiB holds every kind of line of every section many times over; the
// sections that a huge report would reach later are reached by smaller inputs.
constexpr std::uint64_t OUTPUT_BUDGET = std::uint64_t{1} << 15;
// The command listing costs far more per byte than the report (each command decoded,
// checked and, in JSON, built as an object): 4 KiB holds every kind of its lines many
// times, and keeps a self-locating input from costing more than the report.
constexpr std::uint64_t LISTING_BUDGET = std::uint64_t{1} << 12;
// The overview's text and JSON repeat a title set's streams for each of its titles: an
// eighth of the report's budget holds every kind of row and record several times over.
constexpr std::uint64_t OVERVIEW_BUDGET = std::uint64_t{1} << 12;
// A row of the overview's text is never shorter than its numbers' columns, 51 bytes:
// past this many rows the text has spent the budget, and nothing after them is printed
// (the rows, the main title, the JSON and the title in full), so the rest are not read.
// A disc of fewer titles is read whole; on one of more, the play trace and the main
// title are made from the rows read.
constexpr std::size_t SHORTEST_ROW = 51;
constexpr std::size_t OVERVIEW_ROWS = OVERVIEW_BUDGET / SHORTEST_ROW + 1;

// A real disc has a few menu languages in each of its files.
constexpr std::size_t SMALL_HEAD_UNITS = 64;

std::size_t menuUnitsOf(const DiscOverview& overview) {
  std::size_t units = overview.managerMenuLanguages ? overview.managerMenuLanguages->size() : 0;
  for (const TitleSetOverview& set : overview.titleSetFacts) {
    units += set.menuLanguages ? set.menuLanguages->size() : 0;
  }
  return units;
}

// The highlight of one sector, its checks and its buttons' commands.
void readNavPackOf(ByteView sector) {
  const NavPackReading reading = readNavPack(sector);
  if (!reading.highlight) {
    return;
  }
  const HighlightProblems problems = checkHighlight(*reading.highlight);
  if (problems.buttons.size() != reading.highlight->buttons.size()) {
    __builtin_trap();  // one list of problems per button read
  }
  for (const Button& button : reading.highlight->buttons) {
    const NavCommand command = decodeNavCommand(button.command);
    if (command.text.empty()) {
      __builtin_trap();  // every command has a text, "not decoded" at the least
    }
  }
}

// Mutations seldom write four start codes in their places: each sector is read as found
// (its faults), then with them set (its highlight and buttons). The first two sectors
// only: a sector is read alike wherever it lies (the views read the input's sectors as
// menu packs as well), and reading eight cost a tenth of the whole target.
constexpr std::size_t NAV_PACKS_READ = 2;

void readNavPacks(std::span<const std::uint8_t> data) {
  const std::size_t end = std::min(data.size(), NAV_PACKS_READ * NAV_PACK_SIZE);
  for (std::size_t at = 0; at < end; at += NAV_PACK_SIZE) {
    const std::span<const std::uint8_t> found =
        data.subspan(at, std::min(NAV_PACK_SIZE, data.size() - at));
    readNavPackOf(ByteView(found));
    std::array<std::uint8_t, NAV_PACK_SIZE> sector{};
    std::copy(found.begin(), found.end(), sector.begin());
    constexpr std::array<std::uint8_t, 7> PCI{0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
    constexpr std::array<std::uint8_t, 7> DSI{0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
    constexpr std::array<std::uint8_t, 4> PACK{0x00, 0x00, 0x01, 0xBA};
    constexpr std::array<std::uint8_t, 4> SYSTEM{0x00, 0x00, 0x01, 0xBB};
    std::copy(PACK.begin(), PACK.end(), sector.begin() + PACK_HEADER_AT);
    std::copy(SYSTEM.begin(), SYSTEM.end(), sector.begin() + SYSTEM_HEADER_AT);
    std::copy(PCI.begin(), PCI.end(), sector.begin() + PCI_PACKET_AT);
    std::copy(DSI.begin(), DSI.end(), sector.begin() + DSI_PACKET_AT);
    readNavPackOf(ByteView(sector));
  }
}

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
  // from 2 KiB), and 256 MiB would make such inputs slow.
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
  // The same bytes as every menu VOB: the listing reads them at the sectors the menu
  // cells and VOBU maps name, a sector per VOBU.
  disc.menuVob = [&file](Output&, unsigned) -> std::optional<MenuVob> {
    return MenuVob("FUZZ.VOB", FileLocation::from(file.get(), 0), LoadSettings{});
  };

  // One view over the disc per input, by its last byte: the overview (text, JSON,
  // chapter files and the title in full), the listing as text, or the listing as JSON.
  // Each costs far more than the report; one byte lets mutations reach each of them.
  // Outputs of their own, so that a report stopped at its budget does not stop the
  // overview's and the listing's walks.
  const unsigned view = size == 0 ? 0 : static_cast<unsigned>((size + data[size - 1]) % 3U);
  if (view == 0) {
    Output overviewOut(sink.get(), sink.get());
    overviewOut.setBudget(OVERVIEW_BUDGET);
    DiscOverview overview =
        ifoBuildOverview(overviewOut, disc, std::nullopt, OverviewDetail::FULL, OVERVIEW_ROWS);
    // A short trace: the machine's steps are alike, and a hostile loop costs the limit.
    // Menu VOBs are not read: every menu cell's buttons are unknown.
    const ButtonSource unknownButtons = [](const MenuCell&) {
      return CellButtons{.found = ButtonsFound::VOB_MISSING, .highlight = {}, .why = ""};
    };
    const PlayTrace trace = ifoPlay(disc, overview, {.stepLimit = 1000}, unknownButtons);
    ifoPrintPlay(overviewOut, trace);
    ifoPrintPlayJson(overviewOut, trace);
    // A small map: its runs are the trace's, its bound the same walk's.
    const DiscMap map = ifoExploreMap(disc, overview, {.stateLimit = 1000}, unknownButtons);
    ifoPrintMap(overviewOut, map, overview.titles);
    ifoPrintMapDot(overviewOut, map, overview.titles);
    ifoPrintMapJson(overviewOut, map, overview.titles);
    ifoChooseByPlay(overview.mainTitle, overview.titles, std::span<const PlayTrace>(&trace, 1),
                    ifoTitleReach(map));
    ifoPrintOverview(overviewOut, overview);
    // The JSON document writes its head (the disc's facts, every menu language unit of
    // every file) whole before it sees the budget. After a text that spent the budget,
    // that is work for the head alone: such inputs write it one time in eight. A head of
    // thousands of units (a hostile menu table) costs more than the rest of the input
    // together, and is written one time in 32. Both keep the head reached.
    const bool smallHead = menuUnitsOf(overview) <= SMALL_HEAD_UNITS;
    if (smallHead ? !overviewOut.stopped() || size % 8 == 0 : size % 32 == 0) {
      ifoPrintOverviewJson(overviewOut, overview);
    }
    for (const ChapterFormat format : {ChapterFormat::OGM, ChapterFormat::MATROSKA,
                                       ChapterFormat::FFMETADATA, ChapterFormat::JSON}) {
      ifoPrintChapterFile(overviewOut, overview, 1, format);
    }
    ifoPrintTitle(overviewOut, overview, 1);
    overviewOut.flush();
  } else {
    Output listing(sink.get(), sink.get());
    listing.setBudget(LISTING_BUDGET);
    listCommands(listing, disc, view == 1 ? ListingFormat::TEXT : ListingFormat::JSON);
    listing.flush();
  }

  readNavPacks(std::span<const std::uint8_t>(data, size));
  return 0;
}
