#include "main.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "attributes.hpp"
#include "chapter_file.hpp"
#include "command_line.hpp"
#include "command_listing.hpp"
#include "descriptor.hpp"
#include "ifo_main.hpp"
#include "ifo_ptt.hpp"
#include "overview.hpp"
#include "overview_json.hpp"
#include "overview_print.hpp"
#include "title_print.hpp"
#include "source.hpp"
#include "tables.hpp"

namespace {

constexpr int FAILURE_STATUS = 255;  // exit(-1) as the shell sees it

constexpr std::uint64_t BUDGET_BASE = std::uint64_t{256} << 20;
constexpr std::uint64_t BUDGET_PER_FILE_BYTE = 256;

// An open file, or why it could not be opened.
struct Opened {
  int fd = -1;
  std::string reason;        // when fd < 0
  std::uint64_t pos = 0;     // where the IFO begins in it
  bool pastCeiling = false;  // when fd < 0: the copy of a pipe passed its ceiling
};

Opened failedWith(int error, std::string_view context = {}) {
  return {-1, std::string(context) + std::strerror(error), 0};
}

// An unlinked file in $TMPDIR, or /tmp: made anonymous at once where the file system
// can, otherwise named and then unlinked.
Opened temporaryFile(std::string_view what) {
  const char* variable = std::getenv("TMPDIR");
  const std::string directory = variable != nullptr && *variable != '\0' ? variable : "/tmp";
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string path = directory + "/ifo-report-XXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::unlink(path.c_str());
    }
  }
  if (fd < 0) {
    return failedWith(
        errno, "cannot copy " + std::string(what) + " to a temporary file in " + directory + ": ");
  }
  return {fd, {}, 0};
}

// The loader seeks, which a pipe cannot: what `source` holds is copied, block by block,
// to a temporary file, and the copy is reported. `what` names the source in a failure.
// A copy that would pass `ceiling` bytes stops; the copy, unlinked from the start, goes
// with its descriptor.
Opened copyToTemporaryFile(int source, std::string_view what, std::uint64_t ceiling) {
  Opened copy = temporaryFile(what);
  if (copy.fd < 0) {
    return copy;
  }
  Descriptor file(copy.fd);
  std::array<std::uint8_t, std::size_t{1} << 16> block;
  std::uint64_t copied = 0;
  for (;;) {
    const Filled got = ifoReadStream(source, block);
    if (got.error != 0) {
      return failedWith(got.error);
    }
    copied += got.bytes;
    if (copied > ceiling) {
      Opened past;
      past.pastCeiling = true;
      return past;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), got.bytes);
    if (const int error = writeAll(file.get(), bytes); error != 0) {
      return failedWith(error, "cannot copy " + std::string(what) + " to a temporary file: ");
    }
    if (got.bytes < block.size()) {
      break;
    }
  }
  return {file.release(), {}, 0};
}

// Standard input as it stands when it can seek (a redirected file: the IFO begins where
// reading it would), else a copy of what it holds.
Opened standardInput(std::uint64_t ceiling) {
  const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
  const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
  if (at >= 0 && flags != -1 && (flags & O_ACCMODE) != O_WRONLY) {
    return {STDIN_FILENO, {}, static_cast<std::uint64_t>(at)};
  }
  return copyToTemporaryFile(STDIN_FILENO, "standard input", ceiling);
}

Opened openArgument(std::string_view argument, const char* path, std::uint64_t ceiling) {
  if (argument == "-") {
    return standardInput(ceiling);
  }
  // Read-only, never created; POSIX does no text translation.
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) {
    return failedWith(errno);
  }
  // A path that names a pipe (/dev/stdin on a pipe, a FIFO, a shell's <(...)) is read as
  // "-" is.
  if (::lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE) {
    const Descriptor pipe(fd);
    return copyToTemporaryFile(pipe.get(), argument, ceiling);
  }
  return {fd, {}, 0};
}

constexpr FormatString USAGE =
    "usage: ifo-report [OPTION]... SOURCE...\n"
    "Try 'ifo-report --help' for more information.\n";

// A ceiling in the largest unit that states it exactly.
struct SizeInWords {
  std::uint64_t count;
  const char* unit;
};
SizeInWords sizeInWords(std::uint64_t bytes) {
  constexpr std::uint64_t GIB = std::uint64_t{1} << 30;
  constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
  if (bytes != 0 && bytes % GIB == 0) {
    return {bytes / GIB, "GiB"};
  }
  if (bytes != 0 && bytes % MIB == 0) {
    return {bytes / MIB, "MiB"};
  }
  return {bytes, "bytes"};
}

// The report sequence of each kind, in its fixed order.
using ReportStep = void (*)(Output&, const ifo_t&);

void printVideo(Output& out, const ifo_t& ifo) {
  ifoPrintVideo(out, ifoHeader(ifo).sub(0x100));
}
void printAudio(Output& out, const ifo_t& ifo) {
  ifoPrintAudio(out, ifoDecodeAudio(out, ifoHeader(ifo).sub(0x200)));
}
void printSubpicture(Output& out, const ifo_t& ifo) {
  ifoPrintSubpicture(out, ifoDecodeSubpicture(out, ifoHeader(ifo).sub(0x250)));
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
  return out.writeFailed() ? FAILURE_STATUS : status;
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

// A file to report as a loose file: its path, or standard input (or a pipe) already
// opened.
struct LooseFile {
  std::string argument;
  std::optional<Opened> opened{};
};

// A file of a folder or of a disc image.
struct DiscFile {
  std::shared_ptr<const Source> source;
  const SourceFile* file;
};

// A source, or one file of it, that cannot be reported: one line says why.
struct Refused {
  std::string argument;
  std::optional<SourceError> error{};
  std::string line{};  // when there is no SourceError
};

using RunItem = std::variant<LooseFile, DiscFile, Refused>;

std::string pastCeilingLine(std::string_view name, std::uint64_t ceiling) {
  const SizeInWords words = sizeInWords(ceiling);
  return format<"ifo-report: %s: more than %d %s: not an information file or a disc image\n">(
      name, words.count, words.unit);
}

// Diagnostics name standard input so.
std::string_view displayName(std::string_view argument) {
  return argument == "-" ? std::string_view("standard input") : argument;
}

// Printed just before a file's report begins, once the file could be loaded: a file that
// cannot be has its lines on standard error and no banner, as head and tail do.
using BeforeReport = std::function<void()>;

// Loads and reports one file, once it is open; returns the exit status of its report.
int reportLocated(Output& out, std::string_view name, const FileLocation& location,
                  const LoadSettings& settings, const Limits& limits,
                  const BeforeReport& beforeReport) {
  const std::optional<std::uint64_t> size = ifoBytesFrom(location, 0);
  if (size && *size < SECTOR_SIZE) {
    out.warn<"%s holds %d bytes, less than its 2048-byte header; the rest reads as zero">(name,
                                                                                          *size);
  }
  std::unique_ptr<ifo_t> ifo = ifoInit(out, location, settings);
  if (!ifo) {
    const int error = errno;
    out.error<"error initializing ifo.\n">();
    out.error<"ifo-report: %s: %s\n">(name, std::strerror(error));
    // The header could not be read (rather than no memory for it): its backup may be.
    if (error != ENOMEM && !settings.backupNote.empty()) {
      out.error<"%s">(std::string_view(settings.backupNote));
    }
    return FAILURE_STATUS;
  }
  // Bounded by what the tables hold, not by the file's apparent size.
  out.setBudget(limits.budget.value_or(ifoOutputBudget(ifo->fileBytesHeld)));
  beforeReport();
  if (ifo->kind == FileKind::Neither) {
    out.warn<
        "%s is not a DVD-Video information file: it starts with neither DVDVIDEO-VTS nor "
        "DVDVIDEO-VMG">(name);
  }
  ifoReport(out, *ifo);
  ifoFree(std::move(ifo));
  return 0;
}

int reportLoose(Output& out, const LooseFile& loose, const Limits& limits,
                const BeforeReport& beforeReport) {
  const std::string_view argument = loose.argument;
  const std::string_view name = displayName(argument);
  // The descriptor stays open until the process ends.
  const Opened file =
      loose.opened ? *loose.opened
                   : openArgument(argument, loose.argument.c_str(), limits.standardInputCeiling);
  if (file.pastCeiling) {
    out.error<"%s">(std::string_view(pastCeilingLine(name, limits.standardInputCeiling)));
    return FAILURE_STATUS;
  }
  if (file.fd < 0) {
    out.error<"error opening file %s.\n">(argument);
    out.error<"ifo-report: %s: %s\n">(name, std::string_view(file.reason));
    return FAILURE_STATUS;
  }
  const LoadSettings settings{
      .backupNote = argument == "-" ? std::string() : ifoLooseFileBackupNote(argument),
      .memoryCeiling = limits.memoryCeiling};
  return reportLocated(out, name, FileLocation::from(file.fd, file.pos), settings, limits,
                       beforeReport);
}

int reportDiscFile(Output& out, const DiscFile& item, const Limits& limits,
                   const BeforeReport& beforeReport) {
  const std::string name = item.source->argument + ": " + item.file->name;
  LoadSettings settings = ifoDiscFileSettings(*item.source, *item.file);
  settings.memoryCeiling = limits.memoryCeiling;
  if (item.file->location) {
    return reportLocated(out, name, *item.file->location, settings, limits, beforeReport);
  }
  // A folder's file; the descriptor stays open until the process ends.
  const int fd = ::open(item.file->path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out.error<"ifo-report: %s: %s\n">(std::string_view(name), std::strerror(errno));
    return FAILURE_STATUS;
  }
  return reportLocated(out, name, FileLocation::from(fd, 0), settings, limits, beforeReport);
}

int reportRefused(Output& out, const Refused& refused) {
  if (refused.error) {
    printSourceError(out, displayName(refused.argument), *refused.error);
  } else {
    out.error<"%s">(std::string_view(refused.line));
  }
  return FAILURE_STATUS;
}

// The name a banner gives an item.
std::string bannerName(const RunItem& item) {
  if (const auto* disc = std::get_if<DiscFile>(&item)) {
    return disc->source->argument + ": " + disc->file->name;
  }
  if (const auto* loose = std::get_if<LooseFile>(&item)) {
    return std::string(displayName(loose->argument));
  }
  return std::string(displayName(std::get<Refused>(item).argument));
}

// A source that is a descriptor (standard input, a pipe's copy): an image when it holds
// one, else a loose file read from that descriptor.
using Classified = std::variant<LooseFile, std::shared_ptr<const Source>, Refused>;

Classified classifyOpened(Output& out, const std::string& argument, const Opened& opened,
                          const Limits& limits) {
  const std::string name(displayName(argument));
  if (opened.pastCeiling) {
    return Refused{argument, std::nullopt, pastCeilingLine(name, limits.standardInputCeiling)};
  }
  if (opened.fd < 0 || opened.pos != 0) {
    return LooseFile{argument, opened};  // its failure, or a file read where it stands
  }
  const int copy = ::dup(opened.fd);
  if (copy < 0) {
    return LooseFile{argument, opened};
  }
  auto classified = openDescriptor(out, name, copy);
  if (auto* error = std::get_if<SourceError>(&classified)) {
    return Refused{argument, std::move(*error)};
  }
  auto source = std::get<std::shared_ptr<const Source>>(std::move(classified));
  if (source->kind == SourceKind::DISC_IMAGE) {
    return source;
  }
  return LooseFile{argument, opened};
}

// What an argument names, opened as far as classifying it needs.
Classified classify(Output& out, const std::string& argument, bool asDisc, const Limits& limits) {
  auto opened = openSource(out, argument, asDisc);
  if (auto* error = std::get_if<SourceError>(&opened)) {
    return Refused{argument, std::move(*error)};
  }
  auto source = std::get<std::shared_ptr<const Source>>(std::move(opened));
  if (source->kind == SourceKind::FOLDER || source->kind == SourceKind::DISC_IMAGE) {
    return source;
  }
  // Standard input, and a path that names a pipe, are read through a descriptor that may
  // hold an image; anything else that is no folder and no image is a loose file.
  struct stat status {};
  const bool stream =
      argument == "-" || (::stat(argument.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
                          !S_ISDIR(status.st_mode) && !S_ISBLK(status.st_mode));
  if (!stream) {
    return LooseFile{argument};
  }
  return classifyOpened(
      out, argument, openArgument(argument, argument.c_str(), limits.standardInputCeiling), limits);
}

std::string notADiscLine(std::string_view argument) {
  return format<
      "ifo-report: %s: an information file, not a disc: give its folder or the disc "
      "image\n">(displayName(argument));
}

// The items of the fixed report: each source's file, or the files the options choose.
std::vector<RunItem> planReports(Output& out, const Options& options, const Limits& limits) {
  const Selection selection{
      .titleSet = options.titleSet, .all = options.all, .backup = options.backup};
  const bool asDisc = options.titleSet.has_value() || options.all || options.backup;
  std::vector<RunItem> items;
  for (const std::string& argument : options.sources) {
    Classified classified = classify(out, argument, asDisc, limits);
    if (auto* loose = std::get_if<LooseFile>(&classified)) {
      if (asDisc) {
        items.emplace_back(Refused{argument, std::nullopt, notADiscLine(argument)});
      } else {
        items.emplace_back(std::move(*loose));
      }
      continue;
    }
    if (auto* refused = std::get_if<Refused>(&classified)) {
      items.emplace_back(std::move(*refused));
      continue;
    }
    const auto& source = std::get<std::shared_ptr<const Source>>(classified);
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

// The bytes of a disc's information files of the kind chosen, which bound what a view of
// the whole disc may write.
std::uint64_t discBytes(const Source& source, bool backup) {
  std::uint64_t bytes = 0;
  for (const SourceFile& file : source.files) {
    if (file.backup != backup) {
      continue;
    }
    if (file.location) {
      for (const Extent& extent : file.location->extents) {
        bytes += extent.length;
      }
    } else if (struct stat status{}; ::stat(file.path.c_str(), &status) == 0) {
      bytes += static_cast<std::uint64_t>(status.st_size);
    }
  }
  return bytes;
}

// One of the views over a whole disc: --titles, --title N, --chapters N or --commands.
int viewDisc(Output& out, const Options& options, const Source& source,
             std::shared_ptr<const Source> shared, const Limits& limits) {
  const Disc disc = discOf(std::move(shared), options.backup);
  out.setBudget(limits.budget.value_or(ifoOutputBudget(discBytes(source, options.backup))));
  if (options.commands) {
    const ListingSummary summary =
        listCommands(out, disc, options.json ? ListingFormat::JSON : ListingFormat::TEXT);
    return summary.status == 0 ? 0 : FAILURE_STATUS;
  }
  const DiscOverview overview = ifoBuildOverview(out, disc);
  if (options.title) {
    return ifoPrintTitle(out, overview, *options.title);
  }
  if (options.chapters) {
    return ifoPrintChapterFile(out, overview, *options.chapters,
                               options.format.value_or(ChapterFormat::OGM));
  }
  if (options.json) {
    ifoPrintOverviewJson(out, overview);
  } else {
    ifoPrintOverview(out, overview);
  }
  return 0;
}

int runViews(Output& out, const Options& options, const Limits& limits) {
  int status = 0;
  const bool banners = options.sources.size() > 1;
  bool first = true;
  for (const std::string& argument : options.sources) {
    out.startFile();
    if (banners) {
      printBanner(out, displayName(argument), first);
    }
    first = false;
    Classified classified = classify(out, argument, true, limits);
    int itemStatus = 0;
    if (std::holds_alternative<LooseFile>(classified)) {
      itemStatus = reportRefused(out, Refused{argument, std::nullopt, notADiscLine(argument)});
    } else if (const auto* refused = std::get_if<Refused>(&classified)) {
      itemStatus = reportRefused(out, *refused);
    } else {
      const auto& source = std::get<std::shared_ptr<const Source>>(classified);
      itemStatus = viewDisc(out, options, *source, source, limits);
    }
    if (itemStatus != 0) {
      status = FAILURE_STATUS;
    }
  }
  return status;
}

int runReports(Output& out, const Options& options, const Limits& limits) {
  const std::vector<RunItem> items = planReports(out, options, limits);
  const bool banners = items.size() > 1;
  int status = 0;
  bool first = true;
  for (const RunItem& item : items) {
    out.startFile();
    const BeforeReport beforeReport = [&] {
      if (banners) {
        printBanner(out, bannerName(item), first);
        first = false;
      }
    };
    int itemStatus = 0;
    if (const auto* loose = std::get_if<LooseFile>(&item)) {
      itemStatus = reportLoose(out, *loose, limits, beforeReport);
    } else if (const auto* disc = std::get_if<DiscFile>(&item)) {
      itemStatus = reportDiscFile(out, *disc, limits, beforeReport);
    } else {
      itemStatus = reportRefused(out, std::get<Refused>(item));
    }
    if (itemStatus != 0) {
      status = FAILURE_STATUS;
    }
  }
  return status;
}

// Options that make no sense together, refused as the command line's other faults are.
std::optional<std::string> conflict(const Options& options) {
  const int views = int{options.titles} + int{options.title.has_value()} +
                    int{options.chapters.has_value()} + int{options.commands};
  if (views > 1) {
    return "options '--titles', '--title', '--chapters' and '--commands' are each a view of "
           "their own: give one";
  }
  if (views == 1 && (options.titleSet || options.all)) {
    return "options '--title-set' and '--all' choose files to report; a view covers the whole "
           "disc";
  }
  if (options.titleSet && options.all) {
    return "options '--title-set' and '--all' cannot be given together";
  }
  if (options.json && !options.titles && !options.commands) {
    return "option '--json' goes with '--titles' or '--commands'";
  }
  if (options.format && !options.chapters) {
    return "option '--format' goes with '--chapters'";
  }
  if (options.json && options.sources.size() > 1) {
    return "option '--json' writes one document: give one SOURCE";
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
    return finished(out, FAILURE_STATUS);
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
    return finished(out, FAILURE_STATUS);
  }
  if (options.sources.empty()) {
    out.error<USAGE>();
    return finished(out, FAILURE_STATUS);
  }
  const bool view = options.titles || options.title || options.chapters || options.commands;
  const int status = view ? runViews(out, options, limits) : runReports(out, options, limits);
  return finished(out, status);
}
