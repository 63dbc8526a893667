/*
 * Prints program chains and the tables that lead to them. ifoPrintPGCI and ifoPrintMenuPGCI take a
 * table from its slot, and printRecords walks its entries, prints a heading for each and hands the
 * located record on. A title entry leads straight to ifoPrintPGC; a menu entry leads to
 * ifoPrintLanguageUnit, which lists its own entries and then sends their chains to ifoPrintPGC
 * too. Nothing is kept between calls, so the order of the calls is the order of the report.
 */
#include "report/pgc.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <tuple>

#include "decode/chain_tables.hpp"
#include "decode/pgc_layout.hpp"
#include "decode/stream_attributes.hpp"
#include "io/entry_list.hpp"
#include "report/attributes.hpp"

namespace {

constexpr std::size_t DUMP_AT = 0x9C;
constexpr std::size_t DUMP_SIZE = 8;
constexpr std::size_t COMMAND_SIZE = 8;

// Looks at bit 7 alone. The callers print the other seven bits as the frame field: 0xC5 gives 30
// here and prints as 45.
std::string_view frameRate(std::uint8_t timeFrames) {
  return (timeFrames & 0x80U) != 0 ? "30" : "25 non-drop";
}

struct CommandGroup {
  std::uint8_t code;
  std::string_view word;
};

// Each word ends in a space because the target word follows it directly: 0x2004 reads "Lnk PGC "
// and 0x3002 reads "Jmp VTS nn ".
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
  // An empty word prints as nothing, so a command whose high byte is not listed, 0x21 for example,
  // still gets its line with the number, any target word and the bytes.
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
  // The table ends at 0x07; the test keeps a higher code from indexing past it.
  return code < COMMAND_TARGETS.size() ? COMMAND_TARGETS[code] : "";
}

// The command's number, its type as ifoPrintCommandType prints it, and its other six
// bytes, in the parts of one line.
void printCommand(Output& out, ByteView command, std::size_t index) {
  static_assert(COMMAND_SIZE == 8, "a type word and six bytes");
  const std::uint16_t type = command.be16(0);
  // Each part of the format takes a tuple of its own arguments, hence one tuple of one element for
  // each byte.
  const auto byte = [&](std::size_t b) { return std::tuple(command.u8(b)); };
  // The line starts with a newline and ends without one, so whatever is printed after the commands
  // has to begin with its own, as the post command heading and the program map do.
  out.printParts<"\n\t\t\t0x%04x: ", "%s", "%s", "%02x ", "%02x ", "%02x ", "%02x ", "%02x ",
                 "%02x ">(std::tuple(index),
                          std::tuple(commandGroupWord(static_cast<std::uint8_t>(type >> 8))),
                          std::tuple(commandTargetWord(static_cast<std::uint8_t>(type & 0xFFU))),
                          byte(2), byte(3), byte(4), byte(5), byte(6), byte(7));
}

}  // namespace

void ifoPrintPGC(Output& out, ByteView view) {
  const std::optional<ByteView> chain = ifoProgramChain(out, view);
  if (!chain) {
    return;
  }
  const ByteView pgc = *chain;
  const ChainCounts counts = ifoChainCounts(pgc).value_or(ChainCounts{});  // the fixed part fits
  out.print<"\n\tPROGRAM CHAIN\n">();
  out.print<"\t---\n">();
  out.print<"foo1: %x %x\n">(pgc.u8(0x00), pgc.u8(0x01));
  out.print<"num_programs: %x  num_cells: %x\n">(counts.programs, counts.cells);
  // The playback time's hours, minutes, seconds and frame byte.
  const ByteView time = pgc.sub(PGC_PLAYBACK_TIME_AT);
  const std::uint8_t timeFrames = time.u8(3);
  // The time is stored as packed decimal, so hexadecimal output shows the right digits: a seconds
  // byte of 0x59 reads 59.
  out.print<"\n\t\tchain time: %02x:%02x:%02x:%02x\n">(time.s8(0), time.s8(1), time.s8(2),
                                                       timeFrames & 0x7FU);
  out.print<"%sframes/s\n">(frameRate(timeFrames));
  // Each pair prints the byte at the higher offset first.
  out.print<"foo2: %x %x\n">(pgc.s8(0x09), pgc.s8(0x08));
  out.print<"foo3: %x %x\n">(pgc.s8(0x0B), pgc.s8(0x0A));

  out.print<"\n\t\tAUDIO\n">();
  for (std::size_t i = 0; i < AUDIO_CONTROL_COUNT; ++i) {
    const ByteView entry = pgc.sub(AUDIO_CONTROL_AT + AUDIO_CONTROL_SIZE * i);
    // Bit 7 decides whether the entry gets a line, and the low seven bits are the number shown:
    // 0x81 in entry 0 prints 0x00->0x01. Entries without the bit are skipped but still counted, so
    // the numbers on the left can have gaps.
    if ((entry.u8(0) & 0x80U) != 0) {
      out.print<"\t\t\t0x%02x->0x%02x unknown:0x%02x\n">(i, entry.u8(0) & 0x7FU, entry.s8(1));
    }
  }
  out.print<"\n\t\tSUBPICTURE\n">();
  for (std::size_t i = 0; i < SUBPICTURE_CONTROL_COUNT; ++i) {
    const ByteView entry = pgc.sub(SUBPICTURE_CONTROL_AT + SUBPICTURE_CONTROL_SIZE * i);
    // The same test as for audio. Only the first byte carries the flag and is masked; the other
    // three print whole.
    if ((entry.u8(0) & 0x80U) != 0) {
      out.print<"\t\t\t0x%02x 4:3 0x%02x wide 0x%02x letter 0x%02x pan 0x%02x\n">(
          i, entry.u8(0) & 0x7FU, entry.s8(1), entry.s8(2), entry.s8(3));
    }
  }

  for (std::size_t j = 0; j < DUMP_SIZE; ++j) {
    // With eight bytes to dump this holds once, at j = 0. The label counts from the start of the
    // dump, not of the chain: 0x0000 stands for byte 0x9C, and the line ends with byte 0xA3.
    if (j % 16 == 0) {
      out.print<"\n\t0x%04x: ">(j);
    }
    out.print<"%02x  ">(pgc.s8(DUMP_AT + j));
  }

  // One view serves all the getters below in turn, so each part has to be printed before the next
  // one is fetched. The counts are signed and tested before the cast to unsigned; a count of zero
  // or less leaves out the part together with its heading.
  ByteView table;
  ifoGetCLUT(pgc, table);
  ifoPrintCLUT(out, table);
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

void ifoPrintCommands(Output& out, ByteView pgc) {
  const std::optional<CommandLists> lists = ifoCommandLists(out, pgc);
  if (!lists) {
    return;
  }
  // Swaps the (entry, index) order in which forEachEntry calls back into the order printCommand
  // takes.
  const auto print = [&](ByteView command, std::size_t k) { printCommand(out, command, k); };
  // The cell commands are counted, not listed; the post commands are numbered from 0
  // again.
  out.print<"\n\t\tcell commands: (num: 0x%02x)">(lists->cell.count);
  out.print<"\n\t\tpre commands: (num: 0x%02x)">(lists->pre.count);
  forEachEntry(out, lists->pre, print);
  out.print<"\n\n\t\tpost commands: (num: 0x%02x)">(lists->post.count);
  forEachEntry(out, lists->post, print);
}

void ifoPrintCommandType(Output& out, std::uint16_t command) {
  // Looks the words up as printCommand does, but that function sets them into its own line and
  // does not call this one. A change to how a command type reads has to be made in both.
  const auto group = static_cast<std::uint8_t>(command >> 8);
  const auto target = static_cast<std::uint8_t>(command & 0xFFU);
  out.print<"%s">(commandGroupWord(group));
  out.print<"%s">(commandTargetWord(target));
}

void ifoPrintCLUT(Output& out, ByteView clut) {
  out.print<"\n\t\tCLUT:\n">();
  const EntryList palette("palette", "entries", clut, 0, PALETTE_ENTRY_SIZE, PALETTE_COUNT);
  forEachEntry(out, palette, [&](ByteView entry, std::size_t) {
    // Byte 0 of an entry is not printed; the colour is in bytes 1 to 3. An entry 00 10 80 80 gives
    // Y 0x10, Cr 0x80 and Cb 0x80.
    out.print<"\t\t\t0xY:0x%x Cr:0x%x Cb:0x%x\n">(entry.u8(1), entry.u8(2), entry.u8(3));
  });
}

void ifoPrintProgramMap(Output& out, ByteView programMap, unsigned count) {
  out.print<"\n\n\t\tcell links: (num: %d)\n">(count);
  // Entries are one byte each and the index counts from 0, so a byte 0x03 at index 1 prints as
  // 0x01 -> 0x03.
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
    // Byte 0x07 feeds two places in the line: its low seven bits end the length, and bit 7 picks
    // the frame rate at the end.
    const std::uint8_t timeFrames = cell.u8(0x07);
    // clang-format off
    out.printParts<"\t\tstill_time: %02xs\t cell_cmd: 0x%x\tlen: %02x:%02x:%02x:%02x",
                   "\t1st_vobu_start : 0x%08x \t1st_ilvu_end : 0x%08x \tlast_vobu_start: 0x%08x \tlast_vobu_end: 0x%08x",
                   "\t(%sframes/s)\n">(
        std::tuple(cell.u8(0x02), cell.u8(0x03), cell.u8(0x04), cell.u8(0x05), cell.u8(0x06),
                   timeFrames & 0x7FU),
        std::tuple(cell.be32(0x08), cell.be32(0x0C), cell.be32(0x10), cell.be32(0x14)),
        std::tuple(frameRate(timeFrames)));
    // clang-format on
  });
}

void ifoPrintCellPosition(Output& out, ByteView cellPosition, unsigned count) {
  out.print<"\n\tCELL POSITION (num: %d)\n">(count);
  const EntryList cells("cell position table", "entries", cellPosition, 0, CELL_POSITION_SIZE,
                        count);
  // Both IDs are read as 16-bit words. The 02 in the format is only a least width, so an ID of
  // 0x0123 prints in full as 123.
  forEachEntry(out, cells, [&](ByteView cell, std::size_t) {
    out.printParts<"\t\tVOB ID: %02x ", "Cell ID: %02x\n">(std::tuple(cell.be16(0x00)),
                                                           std::tuple(cell.be16(0x02)));
  });
}

namespace {

// A tab, 152 hyphens and a newline.
// clang-format off
void printSeparator(Output& out) {
  out.print<"\t--------------------------------------------------------------------------------------------------------------------------------------------------------\n">();
}
// clang-format on

// Whether a separator line stands before each entry's heading.
enum class Separators { EACH, NONE };

// Each entry's heading, its number counted from 0, then the record it locates.
template <FormatString Heading, class PrintRecord>
void printRecords(Output& out, const EntryList& entries, Separators separators,
                  PrintRecord printRecord) {
  // The heading goes out before the record is looked up, so an entry whose record cannot be
  // located still shows its heading, with no body. The lookup gets entries.view as well as the
  // entry, since the record lies elsewhere in the table.
  forEachEntry(out, entries, [&](ByteView entry, std::size_t i) {
    if (separators == Separators::EACH) {
      printSeparator(out);
    }
    out.print<Heading>(i);
    out.print<"\t---\n">();
    if (const std::optional<ByteView> record = ifoLocatedRecord(out, entries.view, entry, i)) {
      printRecord(out, *record);
    }
  });
}

}  // namespace

void ifoPrintPGCI(Output& out, const ifo_t& ifo) {
  // Among the tables that ifoInit loads, only the title set's list fills this slot, so a video
  // manager prints nothing here.
  const std::optional<ByteView> table = ifoSlot(ifo, SLOT_TITLE_PGCIT);
  if (!table) {
    return;
  }
  const EntryList programChains = ifoSearchEntries("title program chain table", *table);
  out.print<"\nTITLE PROGAM CHAIN INFORMATION\n">();
  out.print<"---\n">();
  out.print<"number of units: %d\n">(programChains.count);
  printRecords<"\n\tPC [%d]\n">(out, programChains, Separators::EACH, ifoPrintPGC);
}

void ifoPrintMenuPGCI(Output& out, const ifo_t& ifo) {
  const std::optional<ByteView> table = ifoSlot(ifo, SLOT_MENU_PGCIT);
  if (!table) {
    return;
  }
  const EntryList units = ifoSearchEntries("menu program chain unit table", *table);
  printSeparator(out);
  out.print<"\nMENU PROGRAM CHAIN INFORMATION\n">();
  out.print<"---\n">();
  // This count is hexadecimal, where ifoPrintPGCI prints its own in decimal: 16 units read 10
  // here. The LU headings are decimal again.
  out.print<"number of units: %x\n">(units.count);
  printRecords<"\n\tLU [%d]\n">(out, units, Separators::EACH, ifoPrintLanguageUnit);
}

void ifoPrintLanguageUnit(Output& out, ByteView lu) {
  if (!ifoLanguageUnitFits(out, lu)) {
    return;
  }
  out.print<"\n\tLANGUAGE UNIT\n">();
  // Walked twice: first for the lines that describe the entries, then for the program chains they
  // locate.
  const EntryList entries = ifoSearchEntries("language unit", lu);
  // Numbered from 1 in hexadecimal; line n describes the program chain under PC [n - 1].
  const std::size_t described = forEachEntry(out, entries, [&](ByteView entry, std::size_t i) {
    const std::size_t n = i + 1;
    // Bytes 0x02-0x03 little-endian, bits 4-11.
    const unsigned menu = ((entry.u8(0x02) >> 4U) | ((entry.u8(0x03) & 0x0FU) << 4U)) & 0xFFU;
    // Bytes 0x04-0x05, which are also the upper half of the record offset.
    const std::uint16_t parental = entry.be16(0x04);
    // Byte 0x02 is used twice: its low half chooses between the two forms of the line, and its
    // high half is the low half of the menu number. Bytes 0x31 0x02 give menu 0x23, and as the low
    // half of 0x31 is 1, the line also names the menu type from byte 0x00.
    if ((entry.u8(0x02) & 0x0FU) != 0) {
      const auto menuType = static_cast<std::uint8_t>(entry.u8(0x00) & 0x0FU);
      out.print<"\t\t%x: menu_id: %s\tmenu: %x parental: %x\n">(n, ifoMenuTypeName(menuType), menu,
                                                                parental);
    } else {
      out.print<"\t\t%x:\t\t\t\tmenu: %x parental: %x\n">(n, menu, parental);
    }
  });
  // The same entries again for their program chains; the cut was told above.
  printRecords<"\n\tPC [%d]\n">(out, entries.head(described), Separators::NONE, ifoPrintPGC);
}
