#include "pgc.hpp"

#include <array>
#include <span>
#include <string_view>

namespace {

constexpr std::size_t kAudioControl = 0x0C;  // 8 entries of 2 bytes
constexpr std::size_t kAudioEntries = 8;
constexpr std::size_t kSubpictureControl = 0x1C;  // 32 entries of 4 bytes
constexpr std::size_t kSubpictureEntries = 32;
constexpr std::size_t kDump = 0x9C;
constexpr std::size_t kDumpBytes = 8;
constexpr std::size_t kPalette = 0xA4;
constexpr std::size_t kPaletteEntries = 16;
constexpr std::size_t kCommandTableOffset = 0xE4;
constexpr std::size_t kProgramMapOffset = 0xE6;
constexpr std::size_t kCellPlaybackOffset = 0xE8;
constexpr std::size_t kCellPositionOffset = 0xEA;

constexpr std::size_t kCommandTableHeader = 8;
constexpr std::size_t kCommandSize = 8;
constexpr std::size_t kCellPlaybackSize = 24;
constexpr std::size_t kCellPositionSize = 4;

// The table `offset` bytes into `view`. An offset past the end gives an empty view that
// still names where the table should have been.
ByteView tableAt(ByteView view, std::size_t offset) {
  if (offset <= view.size()) {
    return view.sub(offset);
  }
  return ByteView(std::span<const std::uint8_t>(), view.origin() + offset);
}

// Prints `count` entries of `width` bytes from `first` while each lies wholly inside
// the view; at the first that does not, the list ends with one warning.
template <class PrintEntry>
void printList(Output& out, const char* what, ByteView view, std::size_t first, std::size_t width,
               std::size_t count, PrintEntry printEntry) {
  const std::size_t listed = view.wholeEntries(first, width, count);
  for (std::size_t i = 0; i < listed && !out.stopped(); ++i) {
    printEntry(view.sub(first + i * width), i);
  }
  if (listed < count) {
    out.warn<"%s at 0x%x: %d of %d entries lie past the end of the table">(
        what, view.origin() + first, count - listed, count);
  }
}

// Words from the code tables are string views, so printing them needs no strlen.
std::string_view frameRate(std::uint8_t timeFrames) {
  return (timeFrames & 0x80U) != 0 ? "30" : "25 non-drop";
}

struct CommandGroup {
  std::uint8_t code;
  std::string_view word;
};

constexpr std::array<CommandGroup, 3> kCommandGroups{{
    {0x00, "NoP "},
    {0x20, "Lnk "},
    {0x30, "Jmp "},
}};

// Only these exact high bytes name a group.
std::string_view commandGroupWord(std::uint8_t code) {
  for (const CommandGroup& group : kCommandGroups) {
    if (group.code == code) {
      return group.word;
    }
  }
  return "";
}

// Indexed by the low byte; 0x00, and 0x08 and above, name no target.
constexpr std::array<std::string_view, 8> kCommandTargets{
    "",                      // 0x00
    "SIns/Exit ",            // 0x01
    "VTS nn ",               // 0x02
    "VTS Title nn ",         // 0x03
    "PGC ",                  // 0x04
    "PTT ",                  // 0x05
    "Program nn This PGC ",  // 0x06
    "Cell nn This PGC ",     // 0x07
};

std::string_view commandTargetWord(std::uint8_t code) {
  return code < kCommandTargets.size() ? kCommandTargets[code] : "";
}

void printCommand(Output& out, ByteView command, std::size_t index) {
  out.print<"\n\t\t\t0x%04x: ">(index);
  ifoPrintCommandType(out, command.be16(0));
  for (std::size_t b = 2; b < kCommandSize; ++b) {
    out.print<"%02x ">(command.u8(b));
  }
}

// Stores the table at the 16-bit offset held at `offsetField`.
int locate(ByteView pgc, std::size_t offsetField, std::size_t countField, ByteView& table) {
  table = pgc;
  if (!pgc.fits(0, PGC_FIXED_SIZE)) {
    return -1;
  }
  table = tableAt(pgc, pgc.be16(offsetField));
  return pgc.u8(countField);
}

}  // namespace

void ifoPrintPGC(Output& out, ByteView pgc) {
  if (!pgc.fits(0, PGC_FIXED_SIZE)) {
    out.warn<"program chain at 0x%x: its first 0x%x bytes run past the end of the table">(
        pgc.origin(), PGC_FIXED_SIZE);
    return;
  }
  out.print<"\n\tPROGRAM CHAIN\n">();
  out.print<"\t---\n">();
  out.print<"foo1: %x %x\n">(pgc.u8(0x00), pgc.u8(0x01));
  out.print<"num_programs: %x  num_cells: %x\n">(pgc.u8(0x02), pgc.u8(0x03));
  const std::uint8_t timeFrames = pgc.u8(0x07);
  out.print<"\n\t\tchain time: %02x:%02x:%02x:%02x\n">(pgc.s8(0x04), pgc.s8(0x05), pgc.s8(0x06),
                                                       timeFrames & 0x7FU);
  out.print<"%sframes/s\n">(frameRate(timeFrames));
  // Each pair prints the byte at the higher offset first.
  out.print<"foo2: %x %x\n">(pgc.s8(0x09), pgc.s8(0x08));
  out.print<"foo3: %x %x\n">(pgc.s8(0x0B), pgc.s8(0x0A));

  out.print<"\n\t\tAUDIO\n">();
  for (std::size_t i = 0; i < kAudioEntries; ++i) {
    const ByteView entry = pgc.sub(kAudioControl + 2 * i);
    if ((entry.u8(0) & 0x80U) != 0) {
      out.print<"\t\t\t0x%02x->0x%02x unknown:0x%02x\n">(i, entry.u8(0) & 0x7FU, entry.s8(1));
    }
  }
  out.print<"\n\t\tSUBPICTURE\n">();
  for (std::size_t i = 0; i < kSubpictureEntries; ++i) {
    const ByteView entry = pgc.sub(kSubpictureControl + 4 * i);
    if ((entry.u8(0) & 0x80U) != 0) {
      out.print<"\t\t\t0x%02x 4:3 0x%02x wide 0x%02x letter 0x%02x pan 0x%02x\n">(
          i, entry.u8(0) & 0x7FU, entry.s8(1), entry.s8(2), entry.s8(3));
    }
  }

  for (std::size_t j = 0; j < kDumpBytes; ++j) {
    if (j % 16 == 0) {
      out.print<"\n\t0x%04x: ">(j);
    }
    out.print<"%02x  ">(pgc.s8(kDump + j));
  }

  ByteView table;
  if (ifoGetCLUT(pgc, table) >= 0) {
    ifoPrintCLUT(out, table);
  }
  ifoPrintCommands(out, pgc);
  if (const int programs = ifoGetProgramMap(pgc, table); programs > 0) {
    ifoPrintProgramMap(out, table, static_cast<unsigned>(programs));
  }
  if (const int cells = ifoGetCellPlayback(pgc, table); cells > 0) {
    ifoPrintCellPlayback(out, table, static_cast<unsigned>(cells));
  }
  if (const int cells = ifoGetCellPosition(pgc, table); cells > 0) {
    ifoPrintCellPosition(out, table, static_cast<unsigned>(cells));
  }
}

int ifoGetCLUT(ByteView pgc, ByteView& clut) {
  clut = pgc;
  if (!pgc.fits(0, PGC_FIXED_SIZE)) {
    return -1;
  }
  clut = pgc.sub(kPalette);
  return 0;
}

int ifoGetProgramMap(ByteView pgc, ByteView& programMap) {
  return locate(pgc, kProgramMapOffset, 0x02, programMap);
}

int ifoGetCellPlayback(ByteView pgc, ByteView& cellPlayback) {
  return locate(pgc, kCellPlaybackOffset, 0x03, cellPlayback);
}

int ifoGetCellPosition(ByteView pgc, ByteView& cellPosition) {
  return locate(pgc, kCellPositionOffset, 0x03, cellPosition);
}

void ifoPrintCommands(Output& out, ByteView pgc) {
  const std::uint16_t offset = pgc.be16(kCommandTableOffset);
  if (offset == 0) {
    return;  // no command table
  }
  const ByteView table = tableAt(pgc, offset);
  if (!table.fits(0, kCommandTableHeader)) {
    out.warn<"navigation command table at 0x%x: its 8-byte header runs past the end of the table">(
        table.origin());
    return;
  }
  const std::uint16_t preCount = table.be16(0x00);
  const std::uint16_t postCount = table.be16(0x02);
  const std::uint16_t cellCount = table.be16(0x04);
  // The word at 0x06 plays no part.

  out.print<"\n\t\tcell commands: (num: 0x%02x)">(cellCount);
  out.print<"\n\t\tpre commands: (num: 0x%02x)">(preCount);
  printList(out, "pre commands", table, kCommandTableHeader, kCommandSize, preCount,
            [&](ByteView command, std::size_t k) { printCommand(out, command, k); });
  out.print<"\n\n\t\tpost commands: (num: 0x%02x)">(postCount);
  // The post commands follow the pre commands without a gap, numbered from 0 again.
  printList(out, "post commands", table, kCommandTableHeader + kCommandSize * preCount,
            kCommandSize, postCount,
            [&](ByteView command, std::size_t k) { printCommand(out, command, k); });
}

void ifoPrintCommandType(Output& out, std::uint16_t command) {
  const auto group = static_cast<std::uint8_t>(command >> 8);
  const auto target = static_cast<std::uint8_t>(command & 0xFFU);
  out.print<"%s">(commandGroupWord(group));
  out.print<"%s">(commandTargetWord(target));
}

void ifoPrintCLUT(Output& out, ByteView clut) {
  out.print<"\n\t\tCLUT:\n">();
  printList(out, "palette", clut, 0, 4, kPaletteEntries, [&](ByteView entry, std::size_t) {
    out.print<"\t\t\t0xY:0x%x Cr:0x%x Cb:0x%x\n">(entry.u8(1), entry.u8(2), entry.u8(3));
  });
}

void ifoPrintProgramMap(Output& out, ByteView programMap, unsigned count) {
  out.print<"\n\n\t\tcell links: (num: %d)\n">(count);
  printList(out, "program map", programMap, 0, 1, count, [&](ByteView entry, std::size_t i) {
    out.print<"\t\t\t0x%02x -> 0x%02x\n">(i, entry.u8(0));
  });
}

void ifoPrintCellPlayback(Output& out, ByteView cellPlayback, unsigned count) {
  out.print<"\n\tCELL PLAY INFO (num: %d)\n">(count);
  printList(out, "cell playback table", cellPlayback, 0, kCellPlaybackSize, count,
            [&](ByteView cell, std::size_t) {
              const std::uint8_t timeFrames = cell.u8(0x07);
              out.print<"\t\tstill_time: %02xs\t cell_cmd: 0x%x\tlen: %02x:%02x:%02x:%02x">(
                  cell.u8(0x02), cell.u8(0x03), cell.u8(0x04), cell.u8(0x05), cell.u8(0x06),
                  timeFrames & 0x7FU);
              // clang-format off
              out.print<"\t1st_vobu_start : 0x%08x \t1st_ilvu_end : 0x%08x \tlast_vobu_start: 0x%08x \tlast_vobu_end: 0x%08x">(
                  cell.be32(0x08), cell.be32(0x0C), cell.be32(0x10), cell.be32(0x14));
              // clang-format on
              out.print<"\t(%sframes/s)\n">(frameRate(timeFrames));
            });
}

void ifoPrintCellPosition(Output& out, ByteView cellPosition, unsigned count) {
  out.print<"\n\tCELL POSITION (num: %d)\n">(count);
  printList(out, "cell position table", cellPosition, 0, kCellPositionSize, count,
            [&](ByteView cell, std::size_t) {
              out.print<"\t\tVOB ID: %02x ">(cell.be16(0x00));
              out.print<"Cell ID: %02x\n">(cell.be16(0x02));
            });
}
