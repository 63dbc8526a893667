#include "fixture_builder.hpp"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "ifo_main.hpp"
#include "main.hpp"

namespace fixture {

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
  return place(std::size_t{sector} * SECTOR_SIZE, table);
}

IfoBuilder& IfoBuilder::slot(Slot slot, std::uint32_t sector, const Bytes& table) {
  static constexpr std::size_t kTitleSet[] = {0, 0xC8, 0xCC, 0xD0, 0xD4, 0xD8, 0xDC, 0xE0, 0xE4};
  static constexpr std::size_t kVideoManager[] = {0, 0xC4, 0, 0xC8, 0xD0, 0, 0, 0xE0, 0xE4};
  const std::size_t index = ifoSlotNumber(slot);
  const std::size_t pointer = kind_ == Kind::TitleSet       ? kTitleSet[index]
                              : kind_ == Kind::VideoManager ? kVideoManager[index]
                                                            : 0;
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
  file.put(0, header_.span().first(SECTOR_SIZE));
  std::vector<std::uint8_t> bytes = file.vector();
  if (truncateAt_ < bytes.size()) {
    bytes.resize(truncateAt_);
  }
  return bytes;
}

TempFile::TempFile(std::span<const std::uint8_t> contents) {
  const char* directory = std::getenv("TMPDIR");
  std::string pattern = std::string(directory != nullptr ? directory : "/tmp") + "/ifo-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    throw std::runtime_error("mkstemp failed");
  }
  path_ = pattern;
  std::size_t done = 0;
  while (done < contents.size()) {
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
  ifo.slots[slot] = table.vector();
  return ifo;
}

Run capture(const std::function<void(Output&)>& report) {
  Run run;
  {
    Output out(run.out, run.err);
    report(out);
  }
  return run;
}

Run dump(const std::vector<std::uint8_t>& image, std::optional<std::uint64_t> budget) {
  const TempFile file(image);
  Run run;
  {
    Output out(run.out, run.err);
    const char* argv[] = {"ifo-report", file.path().c_str(), nullptr};
    // A table read at the end of the file fails without an error number of its own, and
    // its report names the one current: make that the same in every run.
    errno = 0;
    run.status = ifoDump(out, 2, argv, budget);
  }
  for (std::size_t at = run.err.find(file.path()); at != std::string::npos;
       at = run.err.find(file.path(), at)) {
    run.err.replace(at, file.path().size(), kDumpedFile);
    at += kDumpedFile.size();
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
      return std::stoul(line.substr(6));
    }
  }
  return 0;
}

void* signalArgument(int signal) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(signal));
}

// Waits for the child to end. A traced child stops first after its exec, where it is
// told to stop again on its way out, when its memory is still there to be read.
int waitFor(pid_t child, std::size_t& peakKiB) {
  int status = 0;
  bool started = false;
  while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    int deliver = 0;
    if (!started) {
      started = true;
      ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
               signalArgument(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peakKiB = peakResidentKiB(child);
    } else {
      deliver = WSTOPSIG(status);
    }
    ::ptrace(PTRACE_CONT, child, nullptr, signalArgument(deliver));
  }
  return status;
}

// Writes `bytes` into the pipe from a process of its own, so that the tool can read them
// while this one waits; returns that process.
pid_t feed(const int (&pipe)[2], const std::vector<std::uint8_t>& bytes) {
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::close(pipe[0]);  // the tool's end: once it is gone, the write fails
    const int fd = pipe[1];
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (written <= 0) {
        ::_exit(1);
      }
      done += static_cast<std::size_t>(written);
    }
    ::_exit(0);
  }
  return writer;
}

Run runChild(const std::vector<std::string>& args, bool measure, const ToolSetup& setup) {
  // Standard output and standard error go to temporary files, so neither pipe can fill
  // while the other is read.
  const TempFile outFile(std::vector<std::uint8_t>{});
  const TempFile errFile(std::vector<std::uint8_t>{});
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  if (setup.inputPipe && ::pipe(input) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t writer = setup.inputPipe ? feed(input, *setup.inputPipe) : -1;
  // Made after the writer, which must not hold its reading end.
  if (setup.outputPipeClosed) {
    if (::pipe(output) != 0) {
      throw std::runtime_error("pipe failed");
    }
    ::close(output[0]);  // closed before the tool writes a byte
  }
  const pid_t child = ::fork();
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    int inFd = -1;
    if (setup.inputPipe) {
      ::close(input[1]);
      inFd = input[0];
    } else if (!setup.inputClosed) {
      inFd = ::open(setup.inputFile ? setup.inputFile->c_str() : "/dev/null", O_RDONLY);
    }
    int outFd = -1;
    if (setup.outputPipeClosed) {
      outFd = output[1];
    } else if (!setup.outputClosed) {
      outFd = ::open(setup.outputFile ? setup.outputFile->c_str() : outFile.path().c_str(),
                     O_WRONLY | O_TRUNC);
    }
    const int errFd = ::open(errFile.path().c_str(), O_WRONLY | O_TRUNC);
    if ((inFd < 0 && !setup.inputClosed) || errFd < 0 || (outFd < 0 && !setup.outputClosed)) {
      ::_exit(127);
    }
    if (setup.inputClosed) {
      ::close(STDIN_FILENO);
    } else {
      ::dup2(inFd, STDIN_FILENO);
    }
    if (setup.outputClosed) {
      ::close(STDOUT_FILENO);
    } else {
      ::dup2(outFd, STDOUT_FILENO);
    }
    ::dup2(errFd, STDERR_FILENO);
    if (setup.ignoreSigpipe) {
      ::signal(SIGPIPE, SIG_IGN);  // kept across the exec
    }
    if (setup.directory && ::chdir(setup.directory->c_str()) != 0) {
      ::_exit(127);
    }
    std::vector<char*> argv;
    std::string binary = IFO_REPORT_BINARY;
    argv.push_back(binary.data());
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
  for (const int fd : {input[0], input[1], output[1]}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  Run run;
  const int status = waitFor(child, run.peakResidentKiB);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (writer > 0) {
    ::waitpid(writer, nullptr, 0);
  }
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
  return runChild(args, false, {});
}

Run runToolWith(const std::vector<std::string>& args, const ToolSetup& setup) {
  return runChild(args, false, setup);
}

Run runToolMeasured(const std::vector<std::string>& args) {
  return runChild(args, true, {});
}

}  // namespace fixture
