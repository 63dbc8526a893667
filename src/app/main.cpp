#include "app/main.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/command_line.hpp"
#include "decode/stream_attributes.hpp"
#include "model/command_listing.hpp"
#include "model/disc_files.hpp"
#include "model/disc_map.hpp"
#include "model/main_title.hpp"
#include "model/overview.hpp"
#include "model/play_buttons.hpp"
#include "model/playback.hpp"
#include "print/chapter_file.hpp"
#include "print/command_listing_print.hpp"
#include "print/map_json.hpp"
#include "print/map_print.hpp"
#include "print/overview_json.hpp"
#include "print/overview_print.hpp"
#include "print/play_json.hpp"
#include "print/play_print.hpp"
#include "print/title_print.hpp"
#include "report/attributes.hpp"
#include "report/ifo_main.hpp"
#include "report/ifo_ptt.hpp"
#include "report/pgc.hpp"
#include "report/tables.hpp"
#include "source/source.hpp"

namespace {

constexpr std::uint64_t BUDGET_BASE = std::uint64_t{256} << 20;
constexpr std::uint64_t BUDGET_PER_FILE_BYTE = 256;
// The most of one file's tables a view holds: the tables a view reads (the title search
// or part-of-title table, the program chain tables, the title cell address table, the
// menu VOBU map) are some hundreds of KiB on a real disc and 16 MiB in the benchmark's
// large title set. A table whose end address claims a sparse 4 GiB file is cut here,
// with the loader's warning, as at the report's ceiling.
constexpr std::uint64_t VIEW_MEMORY_CEILING = std::uint64_t{32} << 20;

constexpr FormatString USAGE =
    "usage: ifo-report [OPTION]... SOURCE...\n"
    "Try 'ifo-report --help' for more information.\n";

// The report sequence of each kind, in its fixed order.
using ReportStep = void (*)(Output&, const ifo_t&);

void printVideo(Output& out, const ifo_t& ifo) {
  ifoPrintVideo(out, ifoHeader(ifo).sub(MENU_VIDEO_AT));
}
void printAudio(Output& out, const ifo_t& ifo) {
  ifoPrintAudio(out, ifoDecodeAudio(out, ifoHeader(ifo).sub(AUDIO_BLOCK_AT)));
}
void printSubpicture(Output& out, const ifo_t& ifo) {
  ifoPrintSubpicture(out, ifoDecodeSubpicture(out, ifoHeader(ifo).sub(SUBPICTURE_BLOCK_AT)));
}
void printPartsOfTitle(Output& out, const ifo_t& ifo) {
  ifoPrintPTT(out, ifoReadPTT(out, &ifo));
}
void printTitleSearch(Output& out, const ifo_t& ifo) {
  ifoPrintTitleSearch(out, ifoSlot(ifo, SLOT_TITLE_INDEX));
}

constexpr std::array<ReportStep, 11> TITLE_SET_REPORT{
    printVideo,           printAudio,
    printSubpicture,      ifoPrintTimeMap,
    printPartsOfTitle,    ifoPrintPGCI,
    ifoPrintMenuPGCI,     ifoPrintMenuCellAddr,
    ifoPrintMenuVobuMap,  ifoPrintTitleCellAddr,
    ifoPrintTitleVobuMap,
};
constexpr std::array<ReportStep, 8> VIDEO_MANAGER_REPORT{
    printVideo,           printTitleSearch,    ifoPrintPGCI,          ifoPrintMenuPGCI,
    ifoPrintMenuCellAddr, ifoPrintMenuVobuMap, ifoPrintTitleCellAddr, ifoPrintTitleVobuMap,
};
// A file of neither kind has only its header; the address-table headings still print.
constexpr std::array<ReportStep, 7> NEITHER_REPORT{
    printVideo,          ifoPrintPGCI,          ifoPrintMenuPGCI,     ifoPrintMenuCellAddr,
    ifoPrintMenuVobuMap, ifoPrintTitleCellAddr, ifoPrintTitleVobuMap,
};

std::span<const ReportStep> reportSteps(FileKind kind) {
  switch (kind) {
    case FileKind::TitleSet:
      return TITLE_SET_REPORT;
    case FileKind::VideoManager:
      return VIDEO_MANAGER_REPORT;
    case FileKind::Neither:
      break;
  }
  return NEITHER_REPORT;
}

// The exit status once the output is done with.
int finished(Output& out, int status) {
  out.flush();
  return out.writeFailed() ? EXIT_FAILED : status;
}

}  // namespace

void ifoReport(Output& out, const ifo_t& ifo) {
  for (const ReportStep step : reportSteps(ifo.kind)) {
    step(out, ifo);
  }
}

std::uint64_t ifoOutputBudget(std::uint64_t fileBytesHeld) {
  constexpr std::uint64_t LARGEST_HELD = (UINT64_MAX - BUDGET_BASE) / BUDGET_PER_FILE_BYTE;
  return BUDGET_BASE + BUDGET_PER_FILE_BYTE * std::min(fileBytesHeld, LARGEST_HELD);
}

namespace {

// One item of the fixed report: a file open where it lies, a folder's or an image's file
// still to open, or the refusal of a source or of one of its files.
struct DiscFile {
  std::shared_ptr<const Source> source;
  const SourceFile* file;
};
struct Refused {
  std::string argument;
  SourceError error;
};
// A disc named with no view and nothing that chooses its files: its overview.
struct DiscOverviewItem {
  std::shared_ptr<const Source> source;
};
using ReportItem = std::variant<InformationFile, DiscFile, Refused, DiscOverviewItem>;

// Printed just before a file's report begins, once the file could be loaded: a file that
// cannot be has its lines on standard error and no banner, as head and tail do.
using BeforeReport = std::function<void(std::string_view name)>;

bool refuse(Output& out, const Refused& refused) {
  printSourceError(out, refused.argument, refused.error);
  return false;
}

// Loads and reports one file; false when it could not be loaded.
bool reportFile(Output& out, const InformationFile& file, const Limits& limits,
                const BeforeReport& beforeReport) {
  const std::string_view name = file.name;
  const std::optional<std::uint64_t> size = ifoBytesFrom(file.location, 0);
  if (size && *size < SECTOR_SIZE) {
    out.warn<"%s holds %d bytes, less than its 2048-byte header; the rest reads as zero">(name,
                                                                                          *size);
  }
  std::unique_ptr<ifo_t> ifo = loadInformationFile(out, file, limits.memoryCeiling);
  if (!ifo) {
    const int error = errno;
    out.error<"error initializing ifo.\n">();
    out.error<"ifo-report: %s: %s\n">(name, std::strerror(error));
    // The header could not be read (rather than no memory for it): its backup may be.
    if (error != ENOMEM && !file.settings.backupNote.empty()) {
      out.error<"%s">(std::string_view(file.settings.backupNote));
    }
    return false;
  }
  // Bounded by what the tables hold, not by the file's apparent size.
  out.setBudget(limits.budget.value_or(ifoOutputBudget(ifo->fileBytesHeld)));
  beforeReport(name);
  if (ifo->kind == FileKind::Neither) {
    out.warn<
        "%s is not a DVD-Video information file: it starts with neither DVDVIDEO-VTS nor "
        "DVDVIDEO-VMG">(name);
  }
  ifoReport(out, *ifo);
  ifoFree(std::move(ifo));
  return true;
}

ViewOutcome viewDisc(Output& out, const Options& options, std::shared_ptr<const Source> source,
                     const Limits& limits);

bool reportItem(Output& out, const Options& options, const ReportItem& item, const Limits& limits,
                const BeforeReport& beforeReport) {
  if (const auto* overview = std::get_if<DiscOverviewItem>(&item)) {
    beforeReport(printableName(sourceName(overview->source->argument)));
    Options titles = options;
    titles.titles = true;
    return viewDisc(out, titles, overview->source, limits) == ViewOutcome::PRINTED;
  }
  if (const auto* refused = std::get_if<Refused>(&item)) {
    return refuse(out, *refused);
  }
  if (const auto* file = std::get_if<InformationFile>(&item)) {
    return reportFile(out, *file, limits, beforeReport);
  }
  const DiscFile& disc = std::get<DiscFile>(item);
  auto opened = openDiscFile(disc.source, *disc.file);
  if (auto* error = std::get_if<SourceError>(&opened)) {
    return refuse(out, {disc.source->argument, std::move(*error)});
  }
  const std::string banner = bannerName(*disc.source, *disc.file);
  return reportFile(out, std::get<InformationFile>(opened), limits,
                    [&](std::string_view) { beforeReport(banner); });
}

// The items of the fixed report: each source's file, or the files the options choose.
std::vector<ReportItem> planReports(Output& out, const Options& options, const Limits& limits) {
  const Selection selection{
      .titleSet = options.titleSet, .all = options.all, .backup = options.backup};
  const bool asDisc = options.titleSet.has_value() || options.all || options.backup;
  std::vector<ReportItem> items;
  for (const std::string& argument : options.sources) {
    OpenedSource opened = openSource(out, argument, asDisc, limits.standardInputCeiling);
    if (auto* file = std::get_if<InformationFile>(&opened)) {
      items.emplace_back(std::move(*file));
      continue;
    }
    if (auto* error = std::get_if<SourceError>(&opened)) {
      items.emplace_back(Refused{argument, std::move(*error)});
      continue;
    }
    const auto& source = std::get<std::shared_ptr<const Source>>(opened);
    if (!asDisc) {
      // Someone who names a disc wants the disc: its titles, not its manager's header.
      items.emplace_back(DiscOverviewItem{source});
      continue;
    }
    auto selected = selectFiles(*source, selection);
    if (auto* error = std::get_if<SourceError>(&selected)) {
      items.emplace_back(Refused{argument, std::move(*error)});
      continue;
    }
    for (Chosen& chosen : std::get<std::vector<Chosen>>(selected)) {
      if (auto* error = std::get_if<SourceError>(&chosen)) {
        items.emplace_back(Refused{argument, std::move(*error)});
      } else {
        items.emplace_back(DiscFile{source, std::get<const SourceFile*>(chosen)});
      }
    }
  }
  return items;
}

// Before each item of several, "==> NAME <==", and a blank line before every one but the
// first, as head and tail print them.
void printBanner(Output& out, std::string_view name, bool first) {
  if (!first) {
    if (out.lineOpen()) {
      out.print<"\n">();
    }
    out.print<"\n">();
  }
  out.print<"==> %s <==\n">(name);
}

// One of the views over a whole disc: --titles, --title N, --chapters N, --commands or
// --play.
ViewOutcome viewDisc(Output& out, const Options& options, std::shared_ptr<const Source> source,
                     const Limits& limits) {
  // Bounded by what the tables of the files it loads hold, each file counted once: its
  // header and the tables a view loads, not its apparent size.
  out.setBudget(limits.budget.value_or(ifoOutputBudget(0)));
  if (source->cut) {
    printVolumeCut(out, source->argument, *source->cut);
  }
  printRepeatedNames(out, *source);
  // Where a title set's .IFO cannot be read, its backup on the disc may be.
  std::vector<unsigned> backupsAtHand;
  if (!options.backup) {
    for (const SourceFile& file : source->files) {
      if (file.backup && file.number != VIDEO_MANAGER) {
        backupsAtHand.push_back(file.number);
      }
    }
    std::sort(backupsAtHand.begin(), backupsAtHand.end());
    backupsAtHand.erase(std::unique(backupsAtHand.begin(), backupsAtHand.end()),
                        backupsAtHand.end());
  }
  Disc disc = discOf(std::move(source), options.backup,
                     std::min(limits.memoryCeiling, VIEW_MEMORY_CEILING));
  if (!limits.budget) {
    auto counted = std::make_shared<std::set<unsigned>>();
    disc.load = [load = std::move(disc.load), &out, counted](Output& to, unsigned number) {
      std::unique_ptr<ifo_t> ifo = load(to, number);
      if (ifo && counted->insert(number).second) {
        out.extendBudget(ifoOutputBudget(ifo->fileBytesHeld) - ifoOutputBudget(0));
      }
      return ifo;
    };
  }
  for (const std::string& line : disc.cutFiles) {
    out.error<"%s">(std::string_view(line));
  }
  if (disc.volume && disc.volume->empty()) {
    // Its descriptor's sector unreadable, or the name empty: either way nothing to print.
    out.warn<"%s: no volume name could be read; it is left out">(printableName(disc.source));
    disc.volume.reset();
  }
  return ifoViewDisc(out, options, disc, std::move(backupsAtHand));
}

// The map as the options ask for it: their region and menu language.
DiscMap mapOf(const Options& options, DiscFiles& files, const DiscOverview& overview,
              const ButtonSource& buttons) {
  return ifoExploreMap(files, overview, {.region = options.region, .language = options.language},
                       buttons);
}

ViewOutcome mapView(Output& out, const Options& options, DiscFiles& files,
                    const DiscOverview& overview, const ButtonSource& buttons) {
  const DiscMap map = mapOf(options, files, overview, buttons);
  if (options.json) {
    return ifoPrintMapJson(out, map, overview.titles);
  }
  if (options.dot) {
    ifoPrintMapDot(out, map, overview.titles);
  } else {
    ifoPrintMap(out, map, overview.titles);
  }
  return ViewOutcome::PRINTED;
}

ViewOutcome playView(Output& out, const Options& options, DiscFiles& files,
                     const DiscOverview& overview, const ButtonSource& buttons) {
  const PlayOptions play{.region = options.region,
                         .language = options.language,
                         .viewer = options.viewerWaits ? PlayViewer::WAIT : PlayViewer::ENTER};
  const PlayTrace trace = ifoPlay(files, overview, play, buttons);
  if (options.json) {
    return ifoPrintPlayJson(out, trace);
  }
  ifoPrintPlay(out, trace);
  return ViewOutcome::PRINTED;
}

// The overview, its main title chosen by the path a viewer takes and by which titles
// any path reaches.
ViewOutcome titlesView(Output& out, const Options& options, DiscFiles& files,
                       DiscOverview& overview, const ButtonSource& buttons) {
  // --titles follows both viewers, keeping only the steps that decide; the viewer who
  // waits takes the same path unless the one who presses Enter pressed it somewhere.
  std::vector<PlayTrace> traces;
  for (const PlayViewer viewer : {PlayViewer::ENTER, PlayViewer::WAIT}) {
    if (viewer == PlayViewer::WAIT && !traces.front().viewerChose) {
      break;
    }
    traces.push_back(ifoPlay(files, overview,
                             {.region = options.region,
                              .language = options.language,
                              .viewer = viewer,
                              .steps = PlaySteps::DECIDING},
                             buttons));
  }
  // The map says which titles no path reaches: flagged, and ranked below the others.
  // A path that met no menu waiting for the viewer is the whole map, on a disc of one menu
  // language.
  const std::optional<std::vector<TitleReach>> fromTrace =
      ifoTitleReachOfTrace(overview, traces.front());
  const std::vector<TitleReach> reach =
      fromTrace ? *fromTrace : ifoTitleReach(mapOf(options, files, overview, buttons));
  if (std::find(reach.begin(), reach.end(), TitleReach::NONE) != reach.end()) {
    ifoFlagUnreached(overview.titles, reach);
    overview.mainTitle = ifoChooseByLength(overview.titles, reach);
  }
  ifoChooseByPlay(overview.mainTitle, overview.titles, traces, reach);
  if (options.json) {
    return ifoPrintOverviewJson(out, overview);
  }
  ifoPrintOverview(out, overview);
  return ViewOutcome::PRINTED;
}

}  // namespace

ViewOutcome ifoViewDisc(Output& out, const Options& options, const Disc& disc,
                        std::vector<unsigned> backupsAtHand) {
  if (!disc.hasManager && disc.titleSets.empty() && !disc.unusable.empty()) {
    // Nothing of the disc can be read: what could not, and no view.
    for (const UnusableFile& file : disc.unusable) {
      out.error<"%s">(std::string_view(file.line));
    }
    return ViewOutcome::FAILED;
  }
  if (options.commands) {
    return listCommands(out, disc, options.json ? ListingFormat::JSON : ListingFormat::TEXT)
        .outcome;
  }
  // One title's view needs its title set alone.
  // The rows print no cell lists, and the trace reads the rows alone: the lists are left
  // unread.
  const OverviewDetail detail = (options.titles && !options.json) || options.play || options.map
                                    ? OverviewDetail::ROWS
                                    : OverviewDetail::FULL;
  // One copy of the disc's files for the overview, the trace and the menus' buttons.
  DiscFiles files(disc);
  DiscOverview overview =
      ifoBuildOverview(out, files, options.title ? options.title : options.chapters, detail);
  overview.backupsAtHand = std::move(backupsAtHand);
  if (options.title && options.json) {
    const TitleOverview* title = ifoTitleOrSay(out, overview, *options.title);
    return title != nullptr ? ifoPrintTitleJson(out, overview, *title) : ViewOutcome::FAILED;
  }
  if (options.title) {
    return ifoPrintTitle(out, overview, *options.title);
  }
  if (options.chapters) {
    return ifoPrintChapterFile(out, overview, *options.chapters,
                               options.format.value_or(ChapterFormat::OGM));
  }
  const ButtonSource buttons = ifoDiscButtons(files);
  if (options.map) {
    return mapView(out, options, files, overview, buttons);
  }
  if (options.play) {
    return playView(out, options, files, overview, buttons);
  }
  return titlesView(out, options, files, overview, buttons);
}

namespace {

// The view of one source, after its banner once it could be opened: a source that fails
// has its line on standard error and no banner, as in the fixed reports.
bool viewSource(Output& out, const Options& options, const std::string& argument,
                const Limits& limits, const std::function<void()>& beforeView) {
  OpenedSource opened = openSource(out, argument, true, limits.standardInputCeiling);
  if (auto* error = std::get_if<SourceError>(&opened)) {
    // An image cut short says so first: it is why its file system makes no sense.
    if (error->cut) {
      printVolumeCut(out, argument, *error->cut);
    }
    return refuse(out, {argument, std::move(*error)});
  }
  if (std::holds_alternative<InformationFile>(opened)) {
    // Where a disc is asked for, the source module refuses a file that is none already.
    return refuse(out, {argument, {.failure = SourceFailure::NOT_A_DISC}});
  }
  beforeView();
  return viewDisc(out, options, std::get<std::shared_ptr<const Source>>(std::move(opened)),
                  limits) == ViewOutcome::PRINTED;
}

int runViews(Output& out, const Options& options, const Limits& limits) {
  const bool banners = options.sources.size() > 1;
  bool allDone = true;
  bool first = true;
  for (const std::string& argument : options.sources) {
    out.startFile();
    const auto beforeView = [&] {
      if (banners) {
        printBanner(out, printableName(sourceName(argument)), first);
        first = false;
      }
    };
    allDone = viewSource(out, options, argument, limits, beforeView) && allDone;
  }
  return allDone ? 0 : EXIT_FAILED;
}

int runReports(Output& out, const Options& options, const Limits& limits) {
  const std::vector<ReportItem> items = planReports(out, options, limits);
  const bool banners = items.size() > 1;
  bool allDone = true;
  bool first = true;
  for (const ReportItem& item : items) {
    out.startFile();
    const BeforeReport beforeReport = [&](std::string_view name) {
      if (banners) {
        printBanner(out, name, first);
        first = false;
      }
    };
    allDone = reportItem(out, options, item, limits, beforeReport) && allDone;
  }
  return allDone ? 0 : EXIT_FAILED;
}

// Options that make no sense together, refused as the command line's other faults are.
std::optional<std::string> conflict(const Options& options) {
  const int views = int{options.titles} + int{options.title.has_value()} +
                    int{options.chapters.has_value()} + int{options.commands} + int{options.play};
  if (views > 1) {
    return "options '--titles', '--title', '--chapters', '--commands' and '--play' are each a "
           "view of their own: give one";
  }
  if (options.map && views > 0) {
    return "option '--map' is a view of its own: give one";
  }
  if (options.viewerWaits && !options.play) {
    return "option '--viewer' goes with '--play' ('--titles' follows both viewers)";
  }
  if (options.dot && !options.map) {
    return "option '--format dot' goes with '--map'";
  }
  if (options.dot && options.json) {
    return "options '--json' and '--format dot' are two forms of the map: give one";
  }
  if ((options.region || options.language) && !options.play && !options.titles && !options.map) {
    return "options '--region' and '--language' go with '--play' or '--titles'";
  }
  if ((views == 1 || options.map) && (options.titleSet || options.all)) {
    return "options '--title-set' and '--all' choose files to report; a view covers the whole "
           "disc";
  }
  if (options.titleSet && options.all) {
    return "options '--title-set' and '--all' cannot be given together";
  }
  if (options.json && options.chapters) {
    return "option '--json' does not go with '--chapters': use --format json";
  }
  if (options.json && !options.titles && !options.title && !options.commands && !options.play &&
      !options.map) {
    return "option '--json' goes with '--titles', '--title', '--commands', '--play' or '--map'";
  }
  if (options.format && !options.chapters) {
    return "option '--format' goes with '--chapters'";
  }
  // Structured output is one document: banners between two would break it.
  if (options.json && options.sources.size() > 1) {
    return "option '--json' writes one document: give one SOURCE";
  }
  if (options.chapters && options.sources.size() > 1) {
    return "option '--chapters' writes one document: give one SOURCE";
  }
  return std::nullopt;
}

}  // namespace

int ifoDump(Output& out, int argc, const char* const argv[], const Limits& limits) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
    printRefusal(out, *error);
    return finished(out, EXIT_FAILED);
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    printHelp(out);
    return finished(out, 0);
  }
  if (options.version) {
    out.print<"ifo-report %s\n">(IFO_VERSION);
    return finished(out, 0);
  }
  if (const std::optional<std::string> why = conflict(options)) {
    out.error<"ifo-report: %s\nTry 'ifo-report --help' for more information.\n">(
        std::string_view(*why));
    return finished(out, EXIT_FAILED);
  }
  if (options.sources.empty()) {
    out.error<USAGE>();
    return finished(out, EXIT_FAILED);
  }
  const bool view = options.titles || options.title || options.chapters || options.commands ||
                    options.play || options.map;
  const int status = view ? runViews(out, options, limits) : runReports(out, options, limits);
  return finished(out, status);
}
