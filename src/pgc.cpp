/*
 * Reads a DVD program chain from a byte view, prints it, and locates its tables for other callers.
 * ifoPrintPGC checks the fixed part once, prints its fields, then passes on the palette, the
 * commands, the program map and the two cell tables in that order. The ifoGet functions use the
 * same find functions through locate, so printing and lookup agree on where a table lies. The
 * command table has its own path, since its three lists share one header. Tables are walked as an
 * EntryList through forEachEntry.
 */
#include "pgc.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "entry_list.hpp"

namespace {

constexpr std::size_t AUDIO_CONTROL_AT = 0x0C;  // 8 entries of 2 bytes
constexpr std::size_t AUDIO_CONTROL_COUNT = 8;
constexpr std::size_t SUBPICTURE_CONTROL_AT = 0x1C;  // 32 entries of 4 bytes
constexpr std::size_t SUBPICTURE_CONTROL_COUNT = 32;
constexpr std::size_t DUMP_AT = 0x9C;
constexpr std::size_t DUMP_SIZE = 8;
constexpr std::size_t PALETTE_AT = 0xA4;
constexpr std::size_t PALETTE_COUNT = 16;
constexpr std::size_t PALETTE_ENTRY_SIZE = 4;
// Four neighbouring 16-bit fields, each with the offset of a table counted from the chain's first
// byte.
constexpr std::size_t COMMAND_TABLE_OFFSET_AT = 0xE4;
constexpr std::size_t PROGRAM_MAP_OFFSET_AT = 0xE6;
constexpr std::size_t CELL_PLAYBACK_OFFSET_AT = 0xE8;
constexpr std::size_t CELL_POSITION_OFFSET_AT = 0xEA;
// Both counts are single bytes, so a chain has at most 255 programs and 255 cells.
constexpr std::size_t PROGRAM_COUNT_AT = 0x02;
constexpr std::size_t CELL_COUNT_AT = 0x03;

constexpr std::size_t COMMAND_TABLE_HEADER_SIZE = 8;
constexpr std::size_t COMMAND_SIZE = 8;
constexpr std::size_t CELL_PLAYBACK_SIZE = 24;
constexpr std::size_t CELL_POSITION_SIZE = 4;

// A program chain whose fixed part lies wholly inside its view. Only check() makes one,
// so what holds one reads the fixed part without testing it again.
class ProgramChain {
 public:
  static std::optional<ProgramChain> check(ByteView view) {
    if (!view.fits(0, PGC_FIXED_SIZE)) {
      return std::nullopt;
    }
    return ProgramChain(view);
  }

  ByteView view() const { return view_; }

  // The table at the 16-bit offset held at `offsetField`. The offset is used as it
  // stands: 0 is the chain's first byte, not the absence of a table.
  ByteView table(std::size_t offsetField) const { return view_.sub(view_.be16(offsetField)); }

 private:
  // Private, so that a ProgramChain cannot be built from a view without going through check().
  explicit ProgramChain(ByteView view) : view_(view) {}
  ByteView view_;
};

// A table the locators find, with its entry count.
struct Located {
  ByteView table;
  int count;
};

// The palette lies at a fixed place inside the chain and has no stored count. The 0 here is
// therefore not a number of entries; ifoPrintCLUT supplies the 16 itself.
Located findPalette(const ProgramChain& pgc) {
  return {pgc.view().sub(PALETTE_AT), 0};
}

Located findProgramMap(const ProgramChain& pgc) {
  return {pgc.table(PROGRAM_MAP_OFFSET_AT), pgc.view().u8(PROGRAM_COUNT_AT)};
}

// The playback and position tables share one count, the chain's number of cells.
Located findCellPlayback(const ProgramChain& pgc) {
  return {pgc.table(CELL_PLAYBACK_OFFSET_AT), pgc.view().u8(CELL_COUNT_AT)};
}

Located findCellPosition(const ProgramChain& pgc) {
  return {pgc.table(CELL_POSITION_OFFSET_AT), pgc.view().u8(CELL_COUNT_AT)};
}

// Returns the entry count, or -1 when the view is too short for the fixed part. A caller must keep
// -1 apart from 0, which is a valid chain whose count is zero or, for the palette, the normal
// answer.
int locate(ByteView pgc, Located (*find)(const ProgramChain&), ByteView& table) {
  // Set first, so that on failure the caller gets its own view back rather than an old value.
  table = pgc;
  const std::optional<ProgramChain> chain = ProgramChain::check(pgc);
  if (!chain) {
    return -1;
  }
  const Located found = find(*chain);
  table = found.table;
  return found.count;
}

// Only the top bit chooses the rate. The callers mask it off to print the frames: 0x94 means "30"
// and frame 14.
std::string_view frameRate(std::uint8_t timeFrames) {
  return (timeFrames & 0x80U) != 0 ? "30" : "25 non-drop";
}

struct CommandGroup {
  std::uint8_t code;
  std::string_view word;
};

// The trailing blank belongs to each word, since the target word and the bytes are printed
// straight after it.
constexpr std::array<CommandGroup, 3> COMMAND_GROUPS{{
    {0x00, "NoP "},
    {0x20, "Lnk "},
    {0x30, "Jmp "},
}};

// Only these exact high bytes name a group.
std::string_view commandGroupWord(std::uint8_t code) {
  for (const CommandGroup& group : COMMAND_GROUPS) {
    if (group.code == code) {
      return group.word;
    }
  }
  // A high byte such as 0x21 matches no entry, and nothing is printed for it.
  return "";
}

// Indexed by the low byte; 0x00, and 0x08 and above, name no target.
constexpr std::array<std::string_view, 8> COMMAND_TARGETS{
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
  // The size test comes before the indexing: 0x07 is the last valid index, and 0x08 gives an empty
  // word.
  return code < COMMAND_TARGETS.size() ? COMMAND_TARGETS[code] : "";
}

// The first two bytes are put into words and the remaining six are printed as hex, so the loop
// starts at 2.
void printCommand(Output& out, ByteView command, std::size_t index) {
  out.print<"\n\t\t\t0x%04x: ">(index);
  ifoPrintCommandType(out, command.be16(0));
  for (std::size_t b = 2; b < COMMAND_SIZE; ++b) {
    out.print<"%02x ">(command.u8(b));
  }
}

}  // namespace

void ifoPrintPGC(Output& out, ByteView view) {
  const std::optional<ProgramChain> chain = ProgramChain::check(view);
  // Everything below reads the fixed part without testing its length again, so this check has to
  // come first.
  if (!chain) {
    out.warn<"program chain at 0x%x: its first 0x%x bytes run past the end of the table">(
        view.origin(), PGC_FIXED_SIZE);
    return;
  }
  const ByteView pgc = chain->view();
  out.print<"\n\tPROGRAM CHAIN\n">();
  out.print<"\t---\n">();
  out.print<"foo1: %x %x\n">(pgc.u8(0x00), pgc.u8(0x01));
  out.print<"num_programs: %x  num_cells: %x\n">(pgc.u8(PROGRAM_COUNT_AT), pgc.u8(CELL_COUNT_AT));
  const std::uint8_t timeFrames = pgc.u8(0x07);
  // The time bytes are printed as hex digits, so that a byte of 0x45 reads as 45. The last one
  // loses its top bit, which the next line turns into the rate.
  out.print<"\n\t\tchain time: %02x:%02x:%02x:%02x\n">(pgc.s8(0x04), pgc.s8(0x05), pgc.s8(0x06),
                                                       timeFrames & 0x7FU);
  out.print<"%sframes/s\n">(frameRate(timeFrames));
  // Each pair prints the byte at the higher offset first.
  out.print<"foo2: %x %x\n">(pgc.s8(0x09), pgc.s8(0x08));
  out.print<"foo3: %x %x\n">(pgc.s8(0x0B), pgc.s8(0x0A));

  out.print<"\n\t\tAUDIO\n">();
  for (std::size_t i = 0; i < AUDIO_CONTROL_COUNT; ++i) {
    const ByteView entry = pgc.sub(AUDIO_CONTROL_AT + 2 * i);
    // The top bit marks an entry to print, and the low seven bits hold its value: 0x83 prints as
    // 0x03. Entries without the bit are left out, so the printed indexes can have gaps.
    if ((entry.u8(0) & 0x80U) != 0) {
      out.print<"\t\t\t0x%02x->0x%02x unknown:0x%02x\n">(i, entry.u8(0) & 0x7FU, entry.s8(1));
    }
  }
  out.print<"\n\t\tSUBPICTURE\n">();
  for (std::size_t i = 0; i < SUBPICTURE_CONTROL_COUNT; ++i) {
    const ByteView entry = pgc.sub(SUBPICTURE_CONTROL_AT + 4 * i);
    // The same marking bit as for audio, in the first of four bytes. Its low seven bits are the
    // 4:3 value, and the other three bytes are printed whole.
    if ((entry.u8(0) & 0x80U) != 0) {
      out.print<"\t\t\t0x%02x 4:3 0x%02x wide 0x%02x letter 0x%02x pan 0x%02x\n">(
          i, entry.u8(0) & 0x7FU, entry.s8(1), entry.s8(2), entry.s8(3));
    }
  }

  for (std::size_t j = 0; j < DUMP_SIZE; ++j) {
    // An offset heads every 16 bytes; with a dump of 8 that happens once, at 0.
    if (j % 16 == 0) {
      out.print<"\n\t0x%04x: ">(j);
    }
    out.print<"%02x  ">(pgc.s8(DUMP_AT + j));
  }

  ifoPrintCLUT(out, findPalette(*chain).table);
  // ifoCommandLists reads its offset field without checking the chain's size, so it gets the view
  // that was checked above.
  ifoPrintCommands(out, pgc);
  // The count decides whether a table is printed, not its offset, because an offset of 0 is used
  // as it stands. A count of 0 leaves out the heading too.
  if (const Located map = findProgramMap(*chain); map.count > 0) {
    ifoPrintProgramMap(out, map.table, static_cast<unsigned>(map.count));
  }
  if (const Located cells = findCellPlayback(*chain); cells.count > 0) {
    ifoPrintCellPlayback(out, cells.table, static_cast<unsigned>(cells.count));
  }
  if (const Located cells = findCellPosition(*chain); cells.count > 0) {
    ifoPrintCellPosition(out, cells.table, static_cast<unsigned>(cells.count));
  }
}

// Returns 0 when the palette is found and -1 when the chain is too short; the 0 is not an entry
// count.
int ifoGetCLUT(ByteView pgc, ByteView& clut) {
  return locate(pgc, findPalette, clut);
}

int ifoGetProgramMap(ByteView pgc, ByteView& programMap) {
  return locate(pgc, findProgramMap, programMap);
}

int ifoGetCellPlayback(ByteView pgc, ByteView& cellPlayback) {
  return locate(pgc, findCellPlayback, cellPlayback);
}

int ifoGetCellPosition(ByteView pgc, ByteView& cellPosition) {
  return locate(pgc, findCellPosition, cellPosition);
}

// The caller must have checked the chain's fixed part. No lists come back in two cases: an offset
// of 0, which here does mean that there is no table, and a header that does not fit, which also
// raises a warning.
std::optional<CommandLists> ifoCommandLists(Output& out, ByteView pgc) {
  const std::uint16_t offset = pgc.be16(COMMAND_TABLE_OFFSET_AT);
  if (offset == 0) {
    return std::nullopt;  // no command table
  }
  const ByteView table = pgc.sub(offset);
  if (!table.fits(0, COMMAND_TABLE_HEADER_SIZE)) {
    out.warn<"navigation command table at 0x%x: its 8-byte header runs past the end of the table">(
        table.origin());
    return std::nullopt;
  }
  const std::uint16_t preCount = table.be16(0x00);
  const std::uint16_t postCount = table.be16(0x02);
  const std::uint16_t cellCount = table.be16(0x04);
  // The word at 0x06 plays no part.
  const std::size_t postAt = COMMAND_TABLE_HEADER_SIZE + COMMAND_SIZE * preCount;
  // The lists follow one another after the header, so each start depends on the counts before it.
  // With 2 pre and 3 post commands, the post commands begin at 8 + 16 = 24 and the cell commands
  // at 24 + 24 = 48.
  const std::size_t cellAt = postAt + COMMAND_SIZE * postCount;
  // Only the header was checked; the counts are passed on as stored.
  return CommandLists{
      {"navigation command table", "pre commands", table, COMMAND_TABLE_HEADER_SIZE, COMMAND_SIZE,
       preCount},
      {"navigation command table", "post commands", table, postAt, COMMAND_SIZE, postCount},
      {"navigation command table", "cell commands", table, cellAt, COMMAND_SIZE, cellCount},
  };
}

void ifoPrintCommands(Output& out, ByteView pgc) {
  const std::optional<CommandLists> lists = ifoCommandLists(out, pgc);
  if (!lists) {
    return;
  }
  // One printer serves both lists, and k is the index within the list being walked.
  const auto print = [&](ByteView command, std::size_t k) { printCommand(out, command, k); };
  // The cell commands are counted, not listed; the post commands are numbered from 0
  // again.
  out.print<"\n\t\tcell commands: (num: 0x%02x)">(lists->cell.count);
  out.print<"\n\t\tpre commands: (num: 0x%02x)">(lists->pre.count);
  forEachEntry(out, lists->pre, print);
  out.print<"\n\n\t\tpost commands: (num: 0x%02x)">(lists->post.count);
  forEachEntry(out, lists->post, print);
}

// The high byte picks the group and the low byte the target: 0x2004 prints "Lnk PGC ". A byte that
// names nothing adds no text, so the output may hold one word or none.
void ifoPrintCommandType(Output& out, std::uint16_t command) {
  const auto group = static_cast<std::uint8_t>(command >> 8);
  const auto target = static_cast<std::uint8_t>(command & 0xFFU);
  out.print<"%s">(commandGroupWord(group));
  out.print<"%s">(commandTargetWord(target));
}

void ifoPrintCLUT(Output& out, ByteView clut) {
  out.print<"\n\t\tCLUT:\n">();
  const EntryList palette("palette", "entries", clut, 0, PALETTE_ENTRY_SIZE, PALETTE_COUNT);
  // Of each four-byte entry the first byte is not printed; the colour values are bytes 1 to 3.
  forEachEntry(out, palette, [&](ByteView entry, std::size_t) {
    out.print<"\t\t\t0xY:0x%x Cr:0x%x Cb:0x%x\n">(entry.u8(1), entry.u8(2), entry.u8(3));
  });
}

void ifoPrintProgramMap(Output& out, ByteView programMap, unsigned count) {
  out.print<"\n\n\t\tcell links: (num: %d)\n">(count);
  // Entries are one byte long and their printed index counts from 0, so the first program appears
  // as 0x00.
  const EntryList programs("program map", "entries", programMap, 0, 1, count);
  forEachEntry(out, programs, [&](ByteView entry, std::size_t i) {
    out.print<"\t\t\t0x%02x -> 0x%02x\n">(i, entry.u8(0));
  });
}

void ifoPrintCellPlayback(Output& out, ByteView cellPlayback, unsigned count) {
  out.print<"\n\tCELL PLAY INFO (num: %d)\n">(count);
  const EntryList cells("cell playback table", "entries", cellPlayback, 0, CELL_PLAYBACK_SIZE,
                        count);
  forEachEntry(out, cells, [&](ByteView cell, std::size_t) {
    // Holds frames and rate together, as in the chain's own time: the low seven bits go into the
    // length, and the top bit into the rate that ends the line.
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
  const EntryList cells("cell position table", "entries", cellPosition, 0, CELL_POSITION_SIZE,
                        count);
  forEachEntry(out, cells, [&](ByteView cell, std::size_t) {
    // Both fields are 16 bits wide and the 2 in the format is only a minimum, so 0x0123 prints as
    // 123.
    out.print<"\t\tVOB ID: %02x ">(cell.be16(0x00));
    out.print<"Cell ID: %02x\n">(cell.be16(0x02));
  });
}
