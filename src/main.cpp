#include "main.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
  std::string reason;     // when fd < 0
  std::uint64_t pos = 0;  // where the IFO begins in it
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
Opened copyToTemporaryFile(int source, std::string_view what) {
  Opened copy = temporaryFile(what);
  if (copy.fd < 0) {
    return copy;
  }
  Descriptor file(copy.fd);
  std::array<char, std::size_t{1} << 16> block;
  for (;;) {
    const ssize_t got = ::read(source, block.data(), block.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return failedWith(errno);
    }
    if (got == 0) {
      break;
    }
    if (const int error =
            writeAll(file.get(), std::string_view(block.data(), static_cast<std::size_t>(got)));
        error != 0) {
      return failedWith(error, "cannot copy " + std::string(what) + " to a temporary file: ");
    }
  }
  return {file.release(), {}, 0};
}

// Standard input as it stands when it can seek (a redirected file: the IFO begins where
// reading it would), else a copy of what it holds.
Opened standardInput() {
  const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
  const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
  if (at >= 0 && flags != -1 && (flags & O_ACCMODE) != O_WRONLY) {
    return {STDIN_FILENO, {}, static_cast<std::uint64_t>(at)};
  }
  return copyToTemporaryFile(STDIN_FILENO, "standard input");
}

Opened openArgument(std::string_view argument, const char* path) {
  if (argument == "-") {
    return standardInput();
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
    return copyToTemporaryFile(pipe.get(), argument);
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

// The exit status once the output is done with.
int finished(Output& out, int status) {
  out.flush();
  return out.writeFailed() ? FAILURE_STATUS : status;
}

}  // namespace

void ifoReport(Output& out, const ifo_t& ifo) {
  const ByteView header = ifoHeader(ifo);
  ifoPrintVideo(out, header.sub(0x100));
  if (ifoIsVTS(ifo) == 0) {
    ifoPrintAudio(out, ifoDecodeAudio(out, header.sub(0x200)));
    ifoPrintSubpicture(out, ifoDecodeSubpicture(out, header.sub(0x250)));
    ifoPrintTimeMap(out, ifo);
    ifoPrintPTT(out, ifoReadPTT(out, &ifo));
  }
  if (ifoIsVMG(ifo) == 0) {
    ifoPrintTitleSearch(out, ifoSlot(ifo, SLOT_TITLE_INDEX));
  }
  ifoPrintPGCI(out, ifo);
  ifoPrintMenuPGCI(out, ifo);
  ifoPrintMenuCellAddr(out, ifo);
  ifoPrintMenuVobuMap(out, ifo);
  ifoPrintTitleCellAddr(out, ifo);
  ifoPrintTitleVobuMap(out, ifo);
}

std::uint64_t ifoOutputBudget(std::uint64_t fileSize) {
  constexpr std::uint64_t LARGEST_FILE_SIZE = (UINT64_MAX - BUDGET_BASE) / BUDGET_PER_FILE_BYTE;
  return BUDGET_BASE + BUDGET_PER_FILE_BYTE * std::min(fileSize, LARGEST_FILE_SIZE);
}

int ifoDump(Output& out, int argc, const char* const argv[], std::optional<std::uint64_t> budget) {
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
  const Opened file = openArgument(argument, path);
  if (file.fd < 0) {
    out.error<"error opening file %s.\n">(path);
    out.error<"ifo-report: %s: %s\n">(name, file.reason.c_str());
    return finished(out, FAILURE_STATUS);
  }
  const std::optional<std::uint64_t> size = ifoBytesFrom(file.fd, file.pos);
  out.setBudget(budget.value_or(ifoOutputBudget(size.value_or(0))));
  if (size && *size < SECTOR_SIZE) {
    out.warn<"%s holds %d bytes, less than its 2048-byte header; the rest reads as zero">(name,
                                                                                          *size);
  }

  // The loader finds the file's backup copy by its path; standard input has none.
  const std::string_view knownPath = argument == "-" ? std::string_view() : argument;
  std::unique_ptr<ifo_t> ifo = ifoInit(out, file.fd, file.pos, knownPath);
  if (!ifo) {
    const int error = errno;
    out.error<"error initializing ifo.\n">();
    out.error<"ifo-report: %s: %s\n">(name, std::strerror(error));
    // The header could not be read (rather than no memory for it): its backup may be.
    if (error != ENOMEM) {
      ReadContext header{.out = out, .fd = file.fd, .pos = file.pos, .path = knownPath};
      ifoNoteBackup(header);
    }
    return finished(out, FAILURE_STATUS);
  }
  if (ifoIsVTS(*ifo) != 0 && ifoIsVMG(*ifo) != 0) {
    out.warn<
        "%s is not a DVD-Video information file: it starts with neither DVDVIDEO-VTS nor "
        "DVDVIDEO-VMG">(name);
  }
  ifoReport(out, *ifo);
  ifoFree(std::move(ifo));
  return finished(out, 0);
}
