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
#include <span>
#include <string>
#include <string_view>

#include "attributes.hpp"
#include "descriptor.hpp"
#include "ifo_main.hpp"
#include "ifo_ptt.hpp"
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
    "usage: ifo-report FILE | ifo-report - | ifo-report --help | ifo-report --version\n";

void printHelp(Output& out) {
  out.print<USAGE>();
  out.print<
      "\n"
      "Reads one DVD-Video information file (VIDEO_TS.IFO or VTS_nn_0.IFO), or with \"-\"\n"
      "the file on standard input, and prints a report of its header and tables on\n"
      "standard output. Warnings about damaged tables, and errors, go to standard error.\n"
      "Exit status: 0 after a report, also when tables were cut or could not be read;\n"
      "255 when the file cannot be opened or read, or the report cannot be written.\n">();
}

// The backup copy that DVD-Video keeps beside every information file (VTS_01_0.BUP
// beside VTS_01_0.IFO), or the other way round. A copied disc may have its names in
// lower case.
std::optional<std::string> siblingBackup(std::string_view path) {
  constexpr std::size_t EXTENSION_LENGTH = 4;  // ".IFO"
  if (path.size() < EXTENSION_LENGTH || path[path.size() - EXTENSION_LENGTH] != '.') {
    return std::nullopt;
  }
  const std::string_view extension = path.substr(path.size() - EXTENSION_LENGTH + 1);
  const auto is = [&](std::string_view upper) {
    return std::equal(extension.begin(), extension.end(), upper.begin(), [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == b;
    });
  };
  const std::string_view other = is("IFO") ? "BUP" : is("BUP") ? "IFO" : "";
  if (other.empty()) {
    return std::nullopt;
  }
  const bool lower = std::islower(static_cast<unsigned char>(extension[0])) != 0;
  std::string candidate(path);
  for (const bool lowerCase : {lower, !lower}) {
    candidate.resize(path.size() - other.size());
    for (const char c : other) {
      candidate.push_back(lowerCase ? static_cast<char>(std::tolower(c)) : c);
    }
    struct stat status {};
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      return candidate;
    }
  }
  return std::nullopt;
}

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

std::string ifoLooseFileBackupNote(std::string_view path) {
  const std::optional<std::string> backup = siblingBackup(path);
  return backup ? format<"ifo-report: note: the backup %s holds the same tables; try it\n">(
                      backup->c_str())
                : std::string();
}

void ifoReport(Output& out, const ifo_t& ifo) {
  for (const ReportStep step : reportSteps(ifo.kind)) {
    step(out, ifo);
  }
}

std::uint64_t ifoOutputBudget(std::uint64_t fileBytesHeld) {
  constexpr std::uint64_t LARGEST_HELD = (UINT64_MAX - BUDGET_BASE) / BUDGET_PER_FILE_BYTE;
  return BUDGET_BASE + BUDGET_PER_FILE_BYTE * std::min(fileBytesHeld, LARGEST_HELD);
}

int ifoDump(Output& out, int argc, const char* const argv[], const Limits& limits) {
  if (argc < 2 || argv[1] == nullptr) {
    out.error<USAGE>();
    return finished(out, FAILURE_STATUS);
  }
  const char* path = argv[1];
  const std::string_view argument = path;
  if (argument == "--help" || argument == "-h") {
    printHelp(out);
    return finished(out, 0);
  }
  if (argument == "--version") {
    out.print<"ifo-report %s\n">(IFO_VERSION);
    return finished(out, 0);
  }
  if (argc > 2) {
    const int ignored = argc - 2;
    out.warn<"only the first file is reported; %d more argument%s ignored">(
        ignored, ignored == 1 ? "" : "s");
  }

  // Diagnostics after the first name the file so.
  const char* name = argument == "-" ? "standard input" : path;
  // The descriptor stays open until the process ends.
  const Opened file = openArgument(argument, path, limits.standardInputCeiling);
  if (file.pastCeiling) {
    const SizeInWords ceiling = sizeInWords(limits.standardInputCeiling);
    out.error<"ifo-report: %s: more than %d %s: not an information file or a disc image\n">(
        name, ceiling.count, ceiling.unit);
    return finished(out, FAILURE_STATUS);
  }
  if (file.fd < 0) {
    out.error<"error opening file %s.\n">(path);
    out.error<"ifo-report: %s: %s\n">(name, file.reason.c_str());
    return finished(out, FAILURE_STATUS);
  }
  const FileLocation location = FileLocation::from(file.fd, file.pos);
  const std::optional<std::uint64_t> size = ifoBytesFrom(location, 0);
  if (size && *size < SECTOR_SIZE) {
    out.warn<"%s holds %d bytes, less than its 2048-byte header; the rest reads as zero">(name,
                                                                                          *size);
  }

  const LoadSettings settings{
      .backupNote = argument == "-" ? std::string() : ifoLooseFileBackupNote(argument),
      .memoryCeiling = limits.memoryCeiling};
  std::unique_ptr<ifo_t> ifo = ifoInit(out, location, settings);
  if (!ifo) {
    const int error = errno;
    out.error<"error initializing ifo.\n">();
    out.error<"ifo-report: %s: %s\n">(name, std::strerror(error));
    // The header could not be read (rather than no memory for it): its backup may be.
    if (error != ENOMEM && !settings.backupNote.empty()) {
      out.error<"%s">(settings.backupNote.c_str());
    }
    return finished(out, FAILURE_STATUS);
  }
  // Bounded by what the tables hold, not by the file's apparent size.
  out.setBudget(limits.budget.value_or(ifoOutputBudget(ifo->fileBytesHeld)));
  if (ifo->kind == FileKind::Neither) {
    out.warn<
        "%s is not a DVD-Video information file: it starts with neither DVDVIDEO-VTS nor "
        "DVDVIDEO-VMG">(name);
  }
  ifoReport(out, *ifo);
  ifoFree(std::move(ifo));
  return finished(out, 0);
}
