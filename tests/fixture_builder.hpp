// Test fixtures stated in code: byte images assembled field by field, IFO images built
// from a header and tables placed at sectors, temporary files, and captured runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "byte_view.hpp"
#include "ifo_main.hpp"
#include "misc.hpp"
#include "output.hpp"

namespace fixture {

// A byte image that grows as fields are set; big-endian like the file.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::size_t size) : bytes_(size) {}
  Bytes(std::initializer_list<std::uint8_t> bytes) : bytes_(bytes) {}

  Bytes& u8(std::size_t offset, std::uint8_t value);
  Bytes& be16(std::size_t offset, std::uint16_t value);
  Bytes& be32(std::size_t offset, std::uint32_t value);
  Bytes& text(std::size_t offset, std::string_view text);
  Bytes& put(std::size_t offset, std::span<const std::uint8_t> bytes);
  Bytes& put(std::size_t offset, const Bytes& bytes) { return put(offset, bytes.span()); }
  Bytes& resize(std::size_t size);

  std::size_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> span() const { return bytes_; }
  ByteView view() const { return ByteView(bytes_); }
  const std::vector<std::uint8_t>& vector() const { return bytes_; }

 private:
  void reach(std::size_t end);
  std::vector<std::uint8_t> bytes_;
};

// A whole IFO image: the header sector and the tables its pointers name.
class IfoBuilder {
 public:
  enum class Kind { TitleSet, VideoManager, Other };

  static IfoBuilder titleSet() { return IfoBuilder(Kind::TitleSet, "DVDVIDEO-VTS"); }
  static IfoBuilder videoManager() { return IfoBuilder(Kind::VideoManager, "DVDVIDEO-VMG"); }
  static IfoBuilder other(std::string_view identifier = "") {
    return IfoBuilder(Kind::Other, identifier);
  }

  // The header sector, for fields no helper below names.
  Bytes& header() { return header_; }
  IfoBuilder& videoAttributes(std::uint8_t byte0, std::uint8_t byte1);
  // Places `table` at `sector` and points the header word at `pointerOffset` to it.
  IfoBuilder& table(std::size_t pointerOffset, std::uint32_t sector, const Bytes& table);
  // The same, with the pointer that loads `slot` for this kind of file.
  IfoBuilder& slot(Slot slot, std::uint32_t sector, const Bytes& table);
  // Bytes placed anywhere in the file, outside the header's knowledge.
  IfoBuilder& place(std::size_t fileOffset, const Bytes& bytes);
  // Cuts the image to `size` bytes (a file that ends early).
  IfoBuilder& truncate(std::size_t size);

  std::vector<std::uint8_t> image() const;

 private:
  IfoBuilder(Kind kind, std::string_view identifier);
  Kind kind_;
  Bytes header_ = Bytes(SECTOR_SIZE);
  Bytes rest_;  // the file from its first byte, tables in their sectors
  std::size_t truncateAt_ = SIZE_MAX;
};

// A file that removes itself.
class TempFile {
 public:
  explicit TempFile(std::span<const std::uint8_t> contents);
  explicit TempFile(const std::vector<std::uint8_t>& contents)
      : TempFile(std::span<const std::uint8_t>(contents)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The expected text that many tests share, written from the report's formats.
// The VIDEO section of the attribute bytes 0x00 0x00.
inline const std::string kZeroVideoSection =
    "\nVIDEO\n"
    "---\n"
    "\tcompression : MPEG-1\n"
    "\tTV system   : NTSC 525/60 Hz\n"
    "\tAspect ratio: 4:3\n"
    "\tDisplay Mode: pan-scan & letterboxed\n"
    "\tLine21-1    : \n"
    "\tLine21-2    : \n"
    "\tSource Res  : 720x480\n"
    "\tLetterboxed : no\n"
    "\tMode        : Camera\n";
// The VIDEO section of the attribute bytes 0x5E 0x3F.
inline const std::string kExampleVideoSection =
    "\nVIDEO\n"
    "---\n"
    "\tcompression : MPEG-2\n"
    "\tTV system   : PAL 625/50 Hz\n"
    "\tAspect ratio: 16:9\n"
    "\tDisplay Mode: letterboxed\n"
    "\tLine21-1    : data present in GOP\n"
    "\tLine21-2    : data present in GOP\n"
    "\tSource Res  : 352x288\n"
    "\tLetterboxed : yes\n"
    "\tMode        : Film (625/50 only)\n";
// The four address-table headings over empty slots.
inline const std::string kNoAddressTables = "\nMENU \nMENU \nTITLE SET \nTITLE SET ";
// The driver's warning about a file of neither kind, as dump() names the file.
inline const std::string kNotAnInformationFile =
    "ifo-report: warning: FILE is not a DVD-Video information file: it starts with neither "
    "DVDVIDEO-VTS nor DVDVIDEO-VMG\n";
// The warning of a report cut at its budget after `reportBytes` bytes of report.
inline std::string reportCutWarning(std::uint64_t reportBytes, std::uint64_t budget) {
  return "ifo-report: warning: report cut after " + std::to_string(reportBytes) +
         " bytes: the file's tables refer to the same records over and over (budget: " +
         std::to_string(budget) + " bytes of report and diagnostics)\n";
}
// The program chain tables' separator: a tab, 152 hyphens and a newline.
inline const std::string kSeparator = "\t" + std::string(152, '-') + "\n";

// The buffer the loader makes of a short table: a whole sector, zero after the table.
Bytes sector(Bytes table);

// How often `part` stands in `text`, overlaps included.
std::size_t occurrences(std::string_view text, std::string_view part);

// A handle whose one loaded slot holds exactly `table` (smaller than the loader would
// make it, to keep bounded-reading fixtures small).
ifo_t withSlot(Slot slot, const Bytes& table);

struct Run {
  int status = 0;
  std::string out;  // standard output
  std::string err;  // standard error
  // Peak resident memory of the process, in KiB; 0 when it was not measured.
  std::size_t peakResidentKiB = 0;
};

// Runs `report` with an Output whose two streams are captured.
Run capture(const std::function<void(Output&)>& report);

// The whole driver, in process, over `image` written to a temporary file, which standard
// error then names kDumpedFile. `budget` replaces the file's output budget.
inline constexpr std::string_view kDumpedFile = "FILE";
Run dump(const std::vector<std::uint8_t>& image,
         std::optional<std::uint64_t> budget = std::nullopt);
Run dump(const IfoBuilder& builder);

// The built ifo-report executable, as a separate process.
Run runTool(const std::vector<std::string>& args);
// How runToolWith starts the tool; each field left as it is gives runTool's default.
struct ToolSetup {
  // Standard input: /dev/null, or this file, or a pipe that carries these bytes, or
  // closed.
  std::optional<std::string> inputFile{};
  std::optional<std::vector<std::uint8_t>> inputPipe{};
  bool inputClosed = false;
  // Standard output: captured in Run::out, or this file (such as /dev/full), or closed,
  // or a pipe whose reading end is closed before the tool starts.
  std::optional<std::string> outputFile{};
  bool outputClosed = false;
  bool outputPipeClosed = false;
  // SIGPIPE ignored, as the tool then inherits it.
  bool ignoreSigpipe = false;
  // The working directory, for relative paths among the arguments.
  std::optional<std::string> directory{};
};
Run runToolWith(const std::vector<std::string>& args, const ToolSetup& setup);
// The same as runTool, traced so that its peak resident memory is read just before it exits. Where
// tracing is not allowed, the run is the same but peakResidentKiB stays 0.
Run runToolMeasured(const std::vector<std::string>& args);

}  // namespace fixture
