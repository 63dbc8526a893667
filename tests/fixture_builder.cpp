/*
 * Builds IFO images byte by byte and runs the report over them, either in this process or as a
 * child process. Bytes is the growing buffer under everything; IfoBuilder keeps the header sector
 * apart from the rest of the file and joins the two in image(). The in-process dump() writes that
 * image to a TempFile and passes its path to the driver. The child runs share runChild, which
 * sends both output streams to temporary files and reads them back once the child has ended.
 */
#include "fixture_builder.hpp"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "ifo_main.hpp"
#include "main.hpp"

namespace fixture {

// Grows the image to at least `end` bytes and never shrinks it; the gap is filled with zeros, so
// fields can be set in any order.
void Bytes::reach(std::size_t end) {
  if (bytes_.size() < end) {
    bytes_.resize(end);
  }
}

Bytes& Bytes::u8(std::size_t offset, std::uint8_t value) {
  reach(offset + 1);
  bytes_[offset] = value;
  return *this;
}

// The high byte goes first: 0x1234 at offset 4 puts 0x12 at 4 and 0x34 at 5.
Bytes& Bytes::be16(std::size_t offset, std::uint16_t value) {
  u8(offset, static_cast<std::uint8_t>(value >> 8));
  return u8(offset + 1, static_cast<std::uint8_t>(value));
}

Bytes& Bytes::be32(std::size_t offset, std::uint32_t value) {
  be16(offset, static_cast<std::uint16_t>(value >> 16));
  return be16(offset + 2, static_cast<std::uint16_t>(value));
}

Bytes& Bytes::text(std::size_t offset, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    u8(offset + i, static_cast<std::uint8_t>(text[i]));
  }
  return *this;
}

Bytes& Bytes::put(std::size_t offset, std::span<const std::uint8_t> bytes) {
  reach(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  return *this;
}

// Unlike reach, this also cuts: bytes past `size` are lost, and added ones are zero.
Bytes& Bytes::resize(std::size_t size) {
  bytes_.resize(size);
  return *this;
}

IfoBuilder::IfoBuilder(Kind kind, std::string_view identifier) : kind_(kind) {
  header_.text(0, identifier);
}

IfoBuilder& IfoBuilder::videoAttributes(std::uint8_t byte0, std::uint8_t byte1) {
  header_.u8(0x100, byte0).u8(0x101, byte1);
  return *this;
}

IfoBuilder& IfoBuilder::table(std::size_t pointerOffset, std::uint32_t sector, const Bytes& table) {
  header_.be32(pointerOffset, sector);
  // The sector is widened before the multiplication, so that a large sector number doesn't wrap in
  // 32 bits.
  return place(std::size_t{sector} * SECTOR_SIZE, table);
}

IfoBuilder& IfoBuilder::slot(Slot slot, std::uint32_t sector, const Bytes& table) {
  // Both arrays are indexed by ifoSlotNumber and hold header offsets, with 0 for a slot that has
  // no pointer in that kind of file. Index 1, for example, is at 0xC8 in a title set and at 0xC4
  // in a video manager. A new slot needs an entry in both.
  static constexpr std::size_t kTitleSet[] = {0, 0xC8, 0xCC, 0xD0, 0xD4, 0xD8, 0xDC, 0xE0, 0xE4};
  static constexpr std::size_t kVideoManager[] = {0, 0xC4, 0, 0xC8, 0xD0, 0, 0, 0xE0, 0xE4};
  const std::size_t index = ifoSlotNumber(slot);
  const std::size_t pointer = kind_ == Kind::TitleSet       ? kTitleSet[index]
                              : kind_ == Kind::VideoManager ? kVideoManager[index]
                                                            : 0;
  // Kind::Other has no pointers at all, so slot() throws for it every time; table() with an
  // explicit offset still works.
  if (pointer == 0) {
    throw std::invalid_argument("no header pointer loads this slot for this kind of file");
  }
  return this->table(pointer, sector, table);
}

IfoBuilder& IfoBuilder::place(std::size_t fileOffset, const Bytes& bytes) {
  rest_.put(fileOffset, bytes);
  return *this;
}

IfoBuilder& IfoBuilder::truncate(std::size_t size) {
  truncateAt_ = size;
  return *this;
}

std::vector<std::uint8_t> IfoBuilder::image() const {
  Bytes file = rest_;
  file.resize(std::max(file.size(), SECTOR_SIZE));
  // The header is copied last, so it replaces whatever place() or a table at sector 0 put in the
  // first sector. Header bytes set beyond that sector are dropped.
  file.put(0, header_.span().first(SECTOR_SIZE));
  std::vector<std::uint8_t> bytes = file.vector();
  // The cut comes after assembly and can only shorten; the default SIZE_MAX leaves the image
  // whole.
  if (truncateAt_ < bytes.size()) {
    bytes.resize(truncateAt_);
  }
  return bytes;
}

TempFile::TempFile(std::span<const std::uint8_t> contents) {
  const char* directory = std::getenv("TMPDIR");
  std::string pattern = std::string(directory != nullptr ? directory : "/tmp") + "/ifo-XXXXXX";
  // mkstemp replaces the X characters in `pattern` itself, which is why the path is taken from it
  // afterwards.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    throw std::runtime_error("mkstemp failed");
  }
  path_ = pattern;
  std::size_t done = 0;
  while (done < contents.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from `done`.
    const ssize_t written = ::write(fd, contents.data() + done, contents.size() - done);
    if (written <= 0) {
      ::close(fd);
      throw std::runtime_error("write to temporary file failed");
    }
    done += static_cast<std::size_t>(written);
  }
  ::close(fd);
}

TempFile::~TempFile() {
  ::unlink(path_.c_str());
}

Bytes sector(Bytes table) {
  // A table already longer than a sector keeps its length.
  return table.resize(std::max(table.size(), SECTOR_SIZE));
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

ifo_t withSlot(Slot slot, const Bytes& table) {
  ifo_t ifo;
  ifo.slots.put(slot, table.span());
  return ifo;
}

Run capture(const std::function<void(Output&)>& report) {
  Run run;
  {
    // The inner scope destroys the Output before the captured strings are handed back.
    Output out(run.out, run.err);
    report(out);
  }
  return run;
}

Run dump(const std::vector<std::uint8_t>& image) {
  const TempFile file(image);
  Run run;
  {
    Output out(run.out, run.err);
    // Shaped like main's arguments: two entries counted, then the closing null pointer.
    const char* argv[] = {"ifo-report", file.path().c_str(), nullptr};
    run.status = ifoDump(out, 2, argv);
  }
  return run;
}

Run dump(const IfoBuilder& builder) {
  return dump(builder.image());
}

namespace {

std::string readAll(int fd) {
  std::string text;
  char block[65536];
  ssize_t got = 0;
  while ((got = ::read(fd, block, sizeof block)) > 0) {
    text.append(block, static_cast<std::size_t>(got));
  }
  return text;
}

// The high-water mark of the process's resident memory, from its status file.
std::size_t peakResidentKiB(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) {
      // Skips the six characters of the label; stoul passes over the blanks and stops at the unit
      // after the digits.
      return std::stoul(line.substr(6));
    }
  }
  return 0;
}

void* signalArgument(int signal) {
  // ptrace takes its data argument as a pointer, so a signal number or option bits travel as the
  // pointer's value.
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(signal));
}

// Waits for the child to end. A traced child stops first after its exec, where it is
// told to stop again on its way out, when its memory is still there to be read.
int waitFor(pid_t child, std::size_t& peakKiB) {
  int status = 0;
  bool started = false;
  // An untraced child is reported only when it ends, so the body never runs and peakKiB keeps its
  // value.
  while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    int deliver = 0;
    if (!started) {
      started = true;
      ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
               signalArgument(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peakKiB = peakResidentKiB(child);
    } else {
      // Any other stop is a signal on its way to the child; it is passed on so that the child
      // reacts as it would untraced.
      deliver = WSTOPSIG(status);
    }
    ::ptrace(PTRACE_CONT, child, nullptr, signalArgument(deliver));
  }
  return status;
}

Run runChild(const std::vector<std::string>& args, bool measure) {
  // Standard output and standard error go to temporary files, so neither pipe can fill
  // while the other is read.
  const TempFile outFile(std::vector<std::uint8_t>{});
  const TempFile errFile(std::vector<std::uint8_t>{});
  const pid_t child = ::fork();
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  // The child leaves this block only through exec or _exit, so it never runs the TempFile
  // destructors, which would delete the files the parent has yet to read.
  if (child == 0) {
    const int outFd = ::open(outFile.path().c_str(), O_WRONLY | O_TRUNC);
    const int errFd = ::open(errFile.path().c_str(), O_WRONLY | O_TRUNC);
    const int nullFd = ::open("/dev/null", O_RDONLY);
    ::dup2(nullFd, STDIN_FILENO);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    std::vector<char*> argv;
    std::string binary = IFO_REPORT_BINARY;
    argv.push_back(binary.data());
    // execv wants writable char pointers, and `args` is const. The copies must not change once
    // argv points into them.
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    if (measure) {
      ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);  // a refusal leaves the run untraced
    }
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  Run run;
  const int status = waitFor(child, run.peakResidentKiB);
  // Death by a signal is folded into the status as a shell does it: signal 11 gives 139. A status
  // of 127 can mean that exec failed.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Opened afresh after the child has ended, so reading starts at the first byte and finds the
  // complete output.
  const int outFd = ::open(outFile.path().c_str(), O_RDONLY);
  const int errFd = ::open(errFile.path().c_str(), O_RDONLY);
  run.out = readAll(outFd);
  run.err = readAll(errFd);
  ::close(outFd);
  ::close(errFd);
  return run;
}

}  // namespace

Run runTool(const std::vector<std::string>& args) {
  return runChild(args, false);
}

Run runToolMeasured(const std::vector<std::string>& args) {
  return runChild(args, true);
}

}  // namespace fixture
