// Reads chosen ranges of a file, one call each, and prints what each call returned.
//
//   read_probe [--calls=FORM] FILE OP...
//     OFFSET:COUNT    seek to OFFSET, then one read of COUNT bytes
//     +COUNT          one read of COUNT bytes at the current offset
//     @OFFSET:COUNT   one pread of COUNT bytes at OFFSET
//
// FORM names the calls: plain (read, pread; the default), large (read, pread64),
// fortified (__read_chk, __pread_chk) or fortified-large (__read_chk, __pread64_chk).
//
// Each OP prints "OP -> RESULT @ OFFSET": RESULT is the count, or -1 and the error's
// name; OFFSET is the descriptor's offset after the call. " (wrong bytes)" follows when
// the bytes read are not the file's own, as a mapping of the file shows them.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The fortified forms, which a program built with _FORTIFY_SOURCE calls in place of read
// and pread where it knows the buffer's size.
extern "C" ssize_t __read_chk(int fd, void* buffer, std::size_t count, std::size_t size);
extern "C" ssize_t __pread_chk(int fd, void* buffer, std::size_t count, off_t offset,
                               std::size_t size);
extern "C" ssize_t __pread64_chk(int fd, void* buffer, std::size_t count, off64_t offset,
                                 std::size_t size);

namespace {

enum class Form { Plain, Large, Fortified, FortifiedLarge };

bool parseForm(std::string_view text, Form& form) {
  constexpr std::pair<std::string_view, Form> FORMS[] = {
      {"plain", Form::Plain},
      {"large", Form::Large},
      {"fortified", Form::Fortified},
      {"fortified-large", Form::FortifiedLarge},
  };
  for (const auto& [name, value] : FORMS) {
    if (text == name) {
      form = value;
      return true;
    }
  }
  return false;
}

ssize_t readWith(Form form, int fd, std::vector<std::uint8_t>& buffer) {
  const bool fortified = form == Form::Fortified || form == Form::FortifiedLarge;
  return fortified ? ::__read_chk(fd, buffer.data(), buffer.size(), buffer.size())
                   : ::read(fd, buffer.data(), buffer.size());
}

ssize_t preadWith(Form form, int fd, std::vector<std::uint8_t>& buffer, off_t offset) {
  switch (form) {
    case Form::Plain:
      return ::pread(fd, buffer.data(), buffer.size(), offset);
    case Form::Large:
      return ::pread64(fd, buffer.data(), buffer.size(), offset);
    case Form::Fortified:
      return ::__pread_chk(fd, buffer.data(), buffer.size(), offset, buffer.size());
    case Form::FortifiedLarge:
      return ::__pread64_chk(fd, buffer.data(), buffer.size(), offset, buffer.size());
  }
  return -1;
}

struct Op {
  enum class Kind { SeekRead, Read, Pread } kind;
  off_t offset;
  std::size_t count;
};

bool parseOp(const char* text, Op& op) {
  char* end = nullptr;
  if (text[0] == '+') {
    op = {Op::Kind::Read, 0, std::strtoull(text + 1, &end, 10)};
    return *end == 0 && end != text + 1;
  }
  const bool positioned = text[0] == '@';
  const char* at = positioned ? text + 1 : text;
  const auto offset = static_cast<off_t>(std::strtoll(at, &end, 10));
  if (end == at || *end != ':') {
    return false;
  }
  at = end + 1;
  op = {positioned ? Op::Kind::Pread : Op::Kind::SeekRead, offset, std::strtoull(at, &end, 10)};
  return *end == 0 && end != at;
}

// The file's bytes, as a mapping shows them: reads through a mapping are not faulted.
struct Mapping {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};

Mapping mapFile(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size <= 0) {
    return {};
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  void* const bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  return bytes == MAP_FAILED ? Mapping{} : Mapping{static_cast<const std::uint8_t*>(bytes), size};
}

bool sameBytes(const Mapping& file, off_t offset, const std::vector<std::uint8_t>& buffer,
               ssize_t got) {
  if (got <= 0) {
    return true;
  }
  const auto start = static_cast<std::size_t>(offset);
  const auto count = static_cast<std::size_t>(got);
  return start <= file.size && count <= file.size - start &&
         std::memcmp(file.bytes + start, buffer.data(), count) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Form form = Form::Plain;
  int first = 1;
  if (argc > 1 && std::string_view(argv[1]).starts_with("--calls=")) {
    if (!parseForm(std::string_view(argv[1]).substr(8), form)) {
      std::fprintf(stderr, "read_probe: no such calls: %s\n", argv[1]);
      return 2;
    }
    ++first;
  }
  if (argc <= first) {
    std::fputs("usage: read_probe [--calls=FORM] FILE [OFFSET:COUNT | +COUNT | @OFFSET:COUNT]...\n",
               stderr);
    return 2;
  }
  const char* path = argv[first];
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) {
    std::fprintf(stderr, "read_probe: %s: %s\n", path, std::strerror(errno));
    return 2;
  }
  const Mapping file = mapFile(fd);
  for (int i = first + 1; i < argc; ++i) {
    Op op{};
    if (!parseOp(argv[i], op)) {
      std::fprintf(stderr, "read_probe: not an operation: %s\n", argv[i]);
      return 2;
    }
    std::vector<std::uint8_t> buffer(op.count);
    if (op.kind == Op::Kind::SeekRead && ::lseek(fd, op.offset, SEEK_SET) != op.offset) {
      std::fprintf(stderr, "read_probe: cannot seek to %lld\n", static_cast<long long>(op.offset));
      return 2;
    }
    const off_t start = op.kind == Op::Kind::Pread ? op.offset : ::lseek(fd, 0, SEEK_CUR);
    const ssize_t got = op.kind == Op::Kind::Pread ? preadWith(form, fd, buffer, op.offset)
                                                   : readWith(form, fd, buffer);
    const int error = errno;
    std::string result = std::to_string(got);
    if (got < 0) {
      const char* name = ::strerrorname_np(error);
      result += " ";
      result += name != nullptr ? name : std::to_string(error);
    }
    std::printf("%s -> %s @ %lld%s\n", argv[i], result.c_str(),
                static_cast<long long>(::lseek(fd, 0, SEEK_CUR)),
                sameBytes(file, start, buffer, got) ? "" : " (wrong bytes)");
  }
  return 0;
}
