/*
 * Builds a list of damaged or unusual DVD information files, each as a Case that pairs the file's
 * bytes with the exact report and diagnostics expected for it. Image and texts are derived from
 * the same sizes, offsets and counts, so a change to one means recomputing the others. Shared
 * helpers word the recurring diagnostics, and the AllOnesTable constants hold how many entries
 * fit. Two cases have a report cut at a byte budget: selfLocatingCase finds the budget by the
 * case's name, selfLocatingReport replays the prints through Within, and budgetOf returns the same
 * number for a finished Case. cases() joins them in a fixed order.
 */
#include "corpus_cases.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "fixture/expected_text.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/table_builders.hpp"
#include "report/ifo_main.hpp"

namespace corpus {

namespace {

using namespace fixture;

// A table whose sector lies at or past the end of the file: its read comes back empty.
std::string pastTheEnd(const char* table, std::uint32_t sector) {
  return printed("ifoReadLB: %s at sector 0x%x lies past the end of the file\n", table, sector);
}

// The same line for every table of a kind, in their order, all at one sector.
std::string allPastTheEnd(std::span<const TablePointer> tables, std::uint32_t sector) {
  std::string lines;
  for (const TablePointer& table : tables) {
    lines += pastTheEnd(table.name, sector);
  }
  return lines;
}

// The driver's warnings about the file itself, before its report.
std::string holdsLessThanItsHeader(std::size_t size) {
  // This line goes through warning(), which the lines from pastTheEnd do not. Where both occur it
  // comes first, as in headerCutInTablePointer.
  return warning(printed(
      "FILE holds %zu bytes, less than its 2048-byte header; the rest reads as zero", size));
}

const std::string& VIDEO_ZERO = ZERO_VIDEO_SECTION;
const std::string& VIDEO_EXAMPLE = EXAMPLE_VIDEO_SECTION;

// An audio record of zero bytes, and a sub-picture record of zero bytes.
const std::string ZERO_AUDIO_STREAM =
    "\tlang_code:\tNot Specified\n\tmode:\t\tAC3 (0Ch)\n\tsampling:\t48kHz\n"
    "\tappl_mode:\tNot Specified\n\n";
const std::string ZERO_SUBPICTURE_STREAM = "\tlang_code:\tNot Specified\n\n";

// The tables as diagnostics name them, in the order they are loaded.
const std::array<const char*, 8> TITLE_SET_TABLE_NAMES{
    "part-of-title table",      "title program chain table", "menu program chain unit table",
    "time map table",           "menu cell address table",   "menu VOBU address map",
    "title cell address table", "title VOBU address map"};
// videoManagerEndAddressesAllOnes emits one "loaded short" warning per name in this order, so
// reordering the names changes its expected diagnostics.
const std::array<const char*, 5> VIDEO_MANAGER_TABLE_NAMES{
    "title search table", "menu program chain unit table", "title set attribute table",
    "cell address table", "VOBU address map"};

// The text fixes sector 0x1, so this fits only tables placed at sector 1. The end address is the
// offset of the last byte, not a size: 0xFFF claims 4096 bytes, of which `loaded` are there.
std::string tableLoadedShort(const char* table, std::uint32_t endAddress, std::size_t loaded) {
  return warning(
      printed("%s at sector 0x1: end address 0x%x runs past the end of the file; %zu bytes loaded",
              table, endAddress, loaded));
}

// The bytes of a table that claims 0x1000 bytes but of which the file holds 2148.
constexpr std::size_t CUT_TABLE = 2148;

// With no bytes at all the header reads as zero, so the video section shows its zero values and no
// table pointer is followed. Both diagnostics are due, the short header before the missing
// identifier.
Case emptyFile() {
  return {"empty",
          "0 bytes: nothing to read",
          {},
          VIDEO_ZERO + NO_ADDRESS_TABLES,
          holdsLessThanItsHeader(0) + NOT_AN_INFORMATION_FILE,
          0};
}

Case oneByte() {
  return {"one_byte",
          "\"D\": a header of one byte",
          {'D'},
          VIDEO_ZERO + NO_ADDRESS_TABLES,
          holdsLessThanItsHeader(1) + NOT_AN_INFORMATION_FILE,
          0};
}

Case elevenBytes() {
  // Copying through the string's iterators leaves out its terminating null, so the image is
  // exactly 11 bytes.
  const std::string text = "DVDVIDEO-VT";
  return {"eleven_bytes",
          "\"DVDVIDEO-VT\": one byte short of an identifier",
          std::vector<std::uint8_t>(text.begin(), text.end()),
          VIDEO_ZERO + NO_ADDRESS_TABLES,
          holdsLessThanItsHeader(11) + NOT_AN_INFORMATION_FILE,
          0};
}

Case headerCutInAudioRecords() {
  IfoBuilder builder = IfoBuilder::titleSet();
  builder.videoAttributes(0x5E, 0x3F);
  builder.audioStreams({{.language = "en", .caption = 1}, {}});
  // Audio records start at 0x204 and take 8 bytes each, so record 0 fills 0x204 to 0x20B and the
  // cut falls just before record 1. The count of 2 survives the cut. Record 1 reads as zero and is
  // still printed, with no diagnostic beyond the one for the short header.
  builder.truncate(0x20C);
  return {"header_cut_in_audio_records",
          "a title set header of 0x20C bytes: two audio streams, the file ends after the first",
          builder.image(),
          VIDEO_EXAMPLE + "\nAUDIO\n---\nnumber of streams:\t2\n" +
              "\tlang_code:\tEnglish\n\tmode:\t\tAC3 (0Ch)\n\tsampling:\t48kHz\n"
              "\tappl_mode:\tNot Specified\n\tcaption:\tNormal Caption\n\n" +
              ZERO_AUDIO_STREAM + NO_ADDRESS_TABLES,
          holdsLessThanItsHeader(0x20C),
          0};
}

Case headerCutInTablePointer() {
  IfoBuilder builder = IfoBuilder::titleSet();
  builder.header().be32(0xD0, 0x000001FF);
  // The pointer's bytes at 0xD0 are 00 00 01 FF. Keeping 0xD3 bytes drops the FF, which then reads
  // as zero, so the sector becomes 0x100 rather than 0x1FF. That value in the diagnostic shows
  // that the bytes present are kept and the missing one is zero-filled.
  builder.truncate(0xD3);
  return {"header_cut_in_table_pointer",
          "a title set header of 0xD3 bytes, cut in the menu table pointer, which reads sector "
          "0x100",
          builder.image(),
          VIDEO_ZERO + NO_ADDRESS_TABLES,
          holdsLessThanItsHeader(0xD3) + pastTheEnd("menu program chain unit table", 0x100),
          0};
}

Case titleSetPointers(std::string name, std::string broken, std::uint32_t sector) {
  // The image is the header sector alone, so a nonzero sector number already lies at or past its
  // end. Each of the tables yields one line, and the report is the same as for a header with no
  // tables.
  IfoBuilder builder = IfoBuilder::titleSet();
  for (const TablePointer& pointer : TITLE_SET_TABLES) {
    builder.header().be32(pointer.headerOffset, sector);
  }
  return {std::move(name),
          std::move(broken),
          builder.image(),
          VIDEO_ZERO + NO_ADDRESS_TABLES,
          allPastTheEnd(TITLE_SET_TABLES, sector),
          0};
}

Case videoManagerPointersAllOnes() {
  IfoBuilder builder = IfoBuilder::videoManager();
  for (const TablePointer& pointer : VIDEO_MANAGER_TABLES) {
    builder.header().be32(pointer.headerOffset, 0xFFFFFFFF);
  }
  return {"video_manager_pointers_all_ones",
          "a video manager header whose five table pointers are all 0xFFFFFFFF",
          builder.image(),
          VIDEO_ZERO + NO_ADDRESS_TABLES,
          allPastTheEnd(VIDEO_MANAGER_TABLES, 0xFFFFFFFF),
          0};
}

Case titleSetPointersPastTheEnd() {
  IfoBuilder builder = IfoBuilder::titleSet();
  // The file is one sector long, so sector 1 begins exactly at its end. That is the nearest sector
  // that must be refused, while 0x10 is well beyond. Both reads yield the same kind of line, cell
  // address table first.
  builder.header().be32(0xE0, 1).be32(0xE4, 0x10);
  return {"title_set_pointers_past_the_end",
          "a title set of one sector whose address table pointers name sector 1 (the end of the "
          "file) and sector 0x10",
          builder.image(),
          VIDEO_ZERO + NO_ADDRESS_TABLES,
          pastTheEnd("title cell address table", 1) + pastTheEnd("title VOBU address map", 0x10),
          0};
}

// Bytes of 0xFF: every count 0xFFFF, every end address 0xFFFFFFFF and every record
// offset 0xFFFFFFFF, past the bytes loaded.
Bytes allOnes(std::size_t size) {
  return Bytes(size, 0xFF);
}

// How many entries of each list fit in a table of `loaded` bytes of 0xFF. The first entry
// that does not fit begins at `loaded`, but for the cell address table's 12-byte entries.
struct AllOnesTable {
  // Bytes that the file really supplies for the table. The end address of 0xFFFFFFFF claims far
  // more, so this is the value that limits the counts below.
  std::size_t loaded;
  int mapOffsets;     // time map, from 0x08, 4 bytes each
  int searchEntries;  // from 0x08, 8 bytes each
  int titles;         // title search table, from 0x08, 12 bytes each
  int cells;          // from 0x08, 12 bytes each
  // Equals 8 + 12 * cells. For one sector that is 8 + 12 * 170 = 0x800, the very end of the table.
  // For two it is 8 + 12 * 340 = 0xFF8, with 8 bytes left over, too few for another entry.
  std::size_t cellsCutAt;
  int vobuEntries;  // from 0x04, 4 bytes each
};
// Each count is the loaded size less the list's start, divided by the entry size: (2048 - 8) / 4 =
// 510, / 8 = 255, / 12 = 170, and (2048 - 4) / 4 = 511.
constexpr AllOnesTable ONE_SECTOR_OF_ONES{0x800, 510, 255, 170, 170, 0x800, 511};
// The same sums over 4096 bytes: 4088 / 4 = 1022, 4088 / 8 = 511, 4088 / 12 = 340 rounded down,
// and 4092 / 4 = 1023.
constexpr AllOnesTable TWO_SECTORS_OF_ONES{0x1000, 1022, 511, 340, 340, 0xFF8, 1023};

// Each search entry that fits locates offset 0xFFFFFFFF.
std::string searchEntriesPastTheTable(const AllOnesTable& t) {
  // One warning comes from each entry that fits. The entries that do not fit are counted together
  // in a single line by searchEntriesCut, which callers append after this text.
  std::string err;
  for (int i = 0; i < t.searchEntries; ++i) {
    err += warning(printed(
        "search table at 0x0: entry %d locates offset 0xffffffff, past the end of the table", i));
  }
  return err;
}

const std::string MENU_TABLE_ALL_ONES =
    SEPARATOR + "\nMENU PROGRAM CHAIN INFORMATION\n---\nnumber of units: ffff\n";

std::string menuUnitsAllOnes(const AllOnesTable& t) {
  // This table prints its unit count in hexadecimal, ffff, where the title program chain table
  // prints 65535. A unit whose offset lies past the table gets its heading but no "LANGUAGE UNIT"
  // block.
  std::string out = MENU_TABLE_ALL_ONES;
  for (int i = 0; i < t.searchEntries; ++i) {
    out += SEPARATOR + printed("\n\tLU [%d]\n\t---\n", i);
  }
  return out;
}

std::string searchEntriesCut(const char* table, const AllOnesTable& t) {
  // The position is t.loaded because 8-byte entries from 0x08 fill both table sizes exactly: 8 +
  // 255 * 8 = 2048. For one sector the line reports 65535 - 255 = 65280 entries.
  return warning(printed("%s at 0x%zx: %d of 65535 search entries lie past the end of the table",
                         table, t.loaded, 65535 - t.searchEntries));
}

std::string cellAddressAllOnes(const AllOnesTable& t) {
  // The number of rows follows from the end address and the bytes loaded, not from the VOB count
  // printed above them. truncatedCellAddressTable shows the same: a count of 1, yet 178 rows.
  return "CELL ADDRESS\n---\nnumber of VOBs: 65535\n???: 0xffff0000\nlen: 0xffffffff\n" +
         repeated("\tVOB ID: 0xffff Cell ID: 0xff Start: 0xffffffff End: 0xffffffff\n",
                  static_cast<std::size_t>(t.cells)) +
         "\n\n\n";
}

// 0xFFFFFFFF / 12 entries.
std::string cellAddressAllOnesCut(const AllOnesTable& t) {
  // The claimed total is the end address divided by the entry size and rounded down, with the 8
  // header bytes not deducted. One sector therefore gives 357913941 - 170 = 357913771 entries past
  // the end.
  return warning(
      printed("cell address table at 0x%zx: %d of %d entries lie past the end of the table",
              t.cellsCutAt, 357913941 - t.cells, 357913941));
}

std::string vobuMapAllOnes(const AllOnesTable& t) {
  // The number of units is the end address divided by 4, rounded down: 0xFFFFFFFF >> 2 =
  // 1073741823. The report prints this claimed total even though only t.vobuEntries values follow.
  return "VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 1073741823\n\nlen of units: "
         "4294967295\n\n" +
         repeated("0xffffffff ", static_cast<std::size_t>(t.vobuEntries)) + "\n\n\n";
}

std::string vobuMapAllOnesCut(const AllOnesTable& t) {
  return warning(
      printed("VOBU address map at 0x%zx: %d of %d entries lie past the end of the table", t.loaded,
              1073741823 - t.vobuEntries, 1073741823));
}

// Every pointer of a title set names sector 1, followed by `t.loaded` bytes of 0xFF.
Case titleSetAllOnes(std::string name, std::string broken, const AllOnesTable& t) {
  IfoBuilder builder = IfoBuilder::titleSet();
  // The slots are given the same sector and the same bytes, so they share one run of 0xFF and the
  // file stays at one header sector plus t.loaded bytes.
  for (const Slot slot : TABLE_SLOTS) {
    builder.slot(slot, 1, allOnes(t.loaded));
  }
  std::string out = VIDEO_ZERO;
  out += "\nTIME MAP TABLE\n---\nnumber of maps: 65535\nlength of table: 4294967295\n";
  // Each map offset is 0xFFFFFFFF, so a map gets its start line and nothing else. Unlike search
  // entries, these maps get no diagnostic of their own; there is just the one line for the offsets
  // that do not fit.
  for (int i = 0; i < t.mapOffsets; ++i) {
    out += printed("%d start 0xffffffff\n", i);
  }
  // The part-of-title table: title 1 runs from 0xFFFFFFFF to 0xFFFFFFFF, no chapters, no
  // section.
  out += "\nTITLE PROGAM CHAIN INFORMATION\n---\nnumber of units: 65535\n";
  for (int i = 0; i < t.searchEntries; ++i) {
    out += SEPARATOR + printed("\n\tPC [%d]\n\t---\n", i);
  }
  out += menuUnitsAllOnes(t);
  out += "\nMENU " + cellAddressAllOnes(t) + "\nMENU " + vobuMapAllOnes(t);
  out += "\nTITLE SET " + cellAddressAllOnes(t) + "\nTITLE SET " + vobuMapAllOnes(t);

  // Diagnostics come in two runs. Loading comes first, one line per table in load order; then the
  // lines raised while reporting, in report order. The two orders differ: the time map is loaded
  // fourth but reported first.
  std::string err;
  for (const char* table : TITLE_SET_TABLE_NAMES) {
    err += tableLoadedShort(table, 0xFFFFFFFF, t.loaded);
  }
  err += warning(
      printed("time map table at 0x%zx: %d of 65535 map offsets lie past the end of the table",
              t.loaded, 65535 - t.mapOffsets));
  err += searchEntriesPastTheTable(t) + searchEntriesCut("title program chain table", t);
  err += searchEntriesPastTheTable(t) + searchEntriesCut("menu program chain unit table", t);
  // These lines do not say whether the menu or the title set table is meant, so the same pair
  // appears twice: once for the menu tables, then once for the title set tables.
  err += cellAddressAllOnesCut(t) + vobuMapAllOnesCut(t) + cellAddressAllOnesCut(t) +
         vobuMapAllOnesCut(t);
  return {std::move(name), std::move(broken), builder.image(), out, err, 0};
}

Case videoManagerEndAddressesAllOnes() {
  const AllOnesTable& t = ONE_SECTOR_OF_ONES;
  IfoBuilder builder = IfoBuilder::videoManager();
  for (const TablePointer& pointer : VIDEO_MANAGER_TABLES) {
    builder.table(pointer.headerOffset, 1, allOnes(t.loaded));
  }
  std::string out = VIDEO_ZERO;
  out += "TOAST TABLE\n---\nnumber of maps: 65535\nlength of table: 4294967295\n";
  out += repeated("ffffffff ffffffff ffffffff\n", static_cast<std::size_t>(t.titles));
  out += menuUnitsAllOnes(t);
  // The two menu headings are printed although no table stands behind them. The cell address table
  // and VOBU map of a video manager appear under the TITLE SET headings that follow.
  out += "\nMENU \nMENU ";
  out += "\nTITLE SET " + cellAddressAllOnes(t) + "\nTITLE SET " + vobuMapAllOnes(t);

  std::string err;
  for (const char* table : VIDEO_MANAGER_TABLE_NAMES) {
    err += tableLoadedShort(table, 0xFFFFFFFF, t.loaded);
  }
  // The fixed 0x800 holds for one sector only: 8 + 170 * 12 = 2048. A larger AllOnesTable would
  // need its own position here. The count comes to 65535 - 170 = 65365.
  err += warning(
      printed("title search table at 0x800: %d of 65535 entries lie past the end of the table",
              65535 - t.titles));
  err += searchEntriesPastTheTable(t) + searchEntriesCut("menu program chain unit table", t);
  err += cellAddressAllOnesCut(t) + vobuMapAllOnesCut(t);
  return {"video_manager_end_addresses_all_ones",
          "the same for the five pointers of a video manager",
          builder.image(),
          out,
          err,
          0};
}

// Audio record 10 holds header bytes 0x254 and 0x255, so its byte 1 is the sub-picture
// count.
std::string audioRecordTen(std::uint8_t subpictureCount) {
  // Bits 4-5 pick the coding, bit 3 adds "+multichannel" and bit 0 picks the application mode. A
  // count of 255 (0xFF) gives LPCM+multichannel with Surround Sound; 242 (0xF2) gives plain LPCM,
  // Not Specified. So the expected text of record 10 changes with the sub-picture count.
  const int mode = (subpictureCount >> 4) & 3;
  const bool multichannel = (subpictureCount & 0x08) != 0;
  const bool applHigh = (subpictureCount & 0x01) != 0;
  constexpr const char* CODINGS[] = {"AC3", "MPEG1", "MPEG2ext", "LPCM"};
  return printed(
      "\tlang_code:\tNot Specified\n\tmode:\t\t%s (0Ch)%s\n\tsampling:\t48kHz\n"
      "\tappl_mode:\t%s\n\n",
      CODINGS[mode], multichannel ? "+multichannel" : "",
      applHigh ? "Surround Sound" : "Not Specified");
}

// Needs audio above 191 and subpicture above 241; otherwise the counts in the diagnostics would be
// zero or negative. The pair 192 and 255 leaves 1 and 14 records past the end, and 255 and 242
// leaves 64 and 1.
Case streamCounts(std::uint8_t audio, std::uint8_t subpicture) {
  IfoBuilder builder = IfoBuilder::titleSet();
  audioCount(builder.header(), audio);
  // Audio records take 8 bytes from 0x204: 0x204 + 191 * 8 = 0x7FC. Sub-picture records take 6
  // bytes from 0x256: 0x256 + 241 * 6 = 0x7FC. The 4 bytes left in the sector hold neither kind.
  subpictureCount(builder.header(), subpicture);
  // 191 audio records and 241 sub-picture records fit in the header sector.
  std::string out = VIDEO_ZERO + "\nAUDIO\n---\nnumber of streams:\t191\n";
  // Ten zero records, record 10, then 180 more make the 191 that fit. Records past the tenth
  // overlap the sub-picture records, which are zero here, so they read as zero too.
  out += repeated(ZERO_AUDIO_STREAM, 10) + audioRecordTen(subpicture) +
         repeated(ZERO_AUDIO_STREAM, 180);
  out += "\nSUBPICTURE\n---\nnumber of streams:\t241\n" + repeated(ZERO_SUBPICTURE_STREAM, 241);
  out += NO_ADDRESS_TABLES;
  // The first record that does not fit begins at 0x7FC in both blocks.
  const std::string err =
      warning(printed("audio attributes at 0x7fc: %d of %d records lie past the end of the table",
                      audio - 191, audio)) +
      warning(
          printed("sub-picture attributes at 0x7fc: %d of %d records lie past the end of the table",
                  subpicture - 241, subpicture));
  return {
      printed("stream_counts_%d_and_%d", audio, subpicture),
      printed("a title set header claiming %d audio and %d sub-picture streams", audio, subpicture),
      builder.image(),
      out,
      err,
      0};
}

Case endAddressesZeroAndSeven() {
  IfoBuilder builder = IfoBuilder::titleSet();
  // An end address of 0 means no entries, and the table still prints its header values. In the
  // title set tables the end address comes out as 7, the last of 8 bytes: too few for a 12-byte
  // cell entry (7 / 12 = 0), but enough for one VOBU entry (7 >> 2 = 1).
  builder.slot(SLOT_MENU_CELL_ADDR, 1, cellAddressTable({}, {.endAddress = 0}));
  // The map holds an entry, but 0 >> 2 gives no units, so the stored value must not show up in the
  // report. The fixture's function is named in full because the vobuMap declared below has the
  // same name.
  builder.slot(SLOT_MENU_VOBU_MAP, 2, fixture::vobuMap({0}, {.endAddress = 0}));
  builder.slot(SLOT_TITLE_CELL_ADDR, 3, cellAddressTable({}));
  builder.slot(SLOT_TITLE_VOBU_MAP, 4, fixture::vobuMap({0x12345}));
  const std::string out = VIDEO_ZERO +
                          "\nMENU CELL ADDRESS\n---\nnumber of VOBs: 0\n???: 0x0\nlen: 0x0\n\n\n\n"
                          "\nMENU VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 0\n\n"
                          "len of units: 0\n\n\n\n\n"
                          "\nTITLE SET CELL ADDRESS\n---\nnumber of VOBs: 0\n???: 0x0\n"
                          "len: 0x7\n\n\n\n"
                          "\nTITLE SET VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 1\n\n"
                          "len of units: 7\n\n0x0012345 \n\n\n";
  return {"end_addresses_0_and_7",
          "address tables of a title set with end addresses 0 (menu) and 7 (title set); the "
          "file ends 8 bytes into the last",
          builder.image(),
          out,
          "",
          0};
}

std::string vobuEntries(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    // Prints i + 1 to match the values that vobuMap stores, in at least seven hexadecimal digits
    // and with a space after each, the last included.
    out += printed("0x%07zx ", i + 1);
  }
  return out;
}

// A title VOBU map at sector 1 of `size` bytes in the file, entry i holding i + 1.
Case vobuMap(std::string name, std::string broken, std::uint32_t endAddress, std::size_t size,
             std::size_t entries, std::string err) {
  // `entries` must be the number of whole 4-byte entries after the 4-byte header in `size` bytes:
  // (2148 - 4) / 4 = 536. The claimed number is worked out apart from it, as endAddress >> 2, and
  // `err` has to account for the difference between the two.
  std::vector<std::uint32_t> vobus;
  for (std::size_t i = 0; i < entries; ++i) {
    vobus.push_back(static_cast<std::uint32_t>(i + 1));
  }
  IfoBuilder builder = IfoBuilder::titleSet();
  // Unqualified, vobuMap would name this very function, which returns a Case. resize then sets the
  // length the file really holds, apart from the end address written in the table.
  builder.slot(SLOT_TITLE_VOBU_MAP, 1,
               fixture::vobuMap(vobus, {.endAddress = endAddress}).resize(size));
  const std::string out =
      VIDEO_ZERO + "\nMENU \nMENU \nTITLE SET \nTITLE SET VIDEO OBJECT ADDRESS MAP\n---\n" +
      printed("number of units: %u\n\nlen of units: %u\n\n", endAddress >> 2, endAddress) +
      vobuEntries(entries) + "\n\n\n";
  return {std::move(name), std::move(broken), builder.image(), out, std::move(err), 0};
}

Case truncatedCellAddressTable() {
  // 178 entries reach 8 + 12 * 178 = 2144 = 0x860, and the 4 bytes left of 2148 hold no further
  // one. The end address claims 0xFFF / 12 = 341, so 163 lie past the end. Each cell has a
  // distinct VOB ID and address range, so a skipped or repeated row would show.
  std::vector<CellAddress> cells;
  std::string entries;
  for (std::uint32_t i = 0; i < 178; ++i) {
    cells.push_back({static_cast<std::uint16_t>(i + 1), 0x80, 0x100 * i, 0x100 * i + 0xFF});
    entries += printed("\tVOB ID: 0x%x Cell ID: 0x80 Start: 0x%x End: 0x%x\n", i + 1, 0x100 * i,
                       0x100 * i + 0xFF);
  }
  IfoBuilder builder = IfoBuilder::titleSet();
  builder.slot(SLOT_TITLE_CELL_ADDR, 1,
               cellAddressTable(cells, {.count = 1, .endAddress = 0xFFF}).resize(CUT_TABLE));
  return {"truncated_cell_address_table",
          "a title cell address table of end address 0xFFF of which the file holds 2148 bytes",
          builder.image(),
          VIDEO_ZERO +
              "\nMENU \nMENU \nTITLE SET CELL ADDRESS\n---\nnumber of VOBs: 1\n"
              "???: 0x0\nlen: 0xfff\n" +
              entries + "\n\n\n\nTITLE SET ",
          tableLoadedShort("title cell address table", 0xFFF, CUT_TABLE) +
              warning(printed("cell address table at 0x860: %d of 341 entries lie past the end "
                              "of the table",
                              341 - 178)),
          0};
}

Case truncatedTimeMap() {
  // One map whose entry count stays 0, and entries from 0x10 while they fit: up to the
  // one at 0x860.
  TimeMap map{.timeUnit = 10, .entryCount = 0};
  std::string entries;
  for (std::uint32_t i = 0; i < 533; ++i) {
    // The top bit of an entry is printed as an asterisk and kept out of the number: entry 0 is
    // stored as 0x80000001 and printed "0x000001* ". Entry 1 is stored as 2 and ends in two
    // spaces.
    const bool flagged = i % 2 == 0;
    map.entries.push_back((i + 1) | (flagged ? 0x80000000U : 0U));
    entries += printed("0x%06x%c ", i + 1, flagged ? '*' : ' ');
  }
  IfoBuilder builder = IfoBuilder::titleSet();
  // The single map starts at 0x0C, after the 8-byte header and one 4-byte offset, and its entries
  // follow 4 bytes later. 0x10 + 533 * 4 = 0x864 is exactly the 2148 bytes in the file, so no
  // partial entry remains.
  builder.slot(SLOT_TIME_MAP, 1, timeMapTable({map}, {.endAddress = 0xFFF}).resize(CUT_TABLE));
  return {"truncated_time_map",
          "a time map table of end address 0xFFF of which the file holds 2148 bytes",
          builder.image(),
          VIDEO_ZERO +
              "\nTIME MAP TABLE\n---\nnumber of maps: 1\nlength of table: 4095\n0 start 0xc\n"
              "time unit (in seconds): 10\n" +
              entries + NO_ADDRESS_TABLES,
          tableLoadedShort("time map table", 0xFFF, CUT_TABLE) +
              // Words from 0x10 to 0xFFC begin below the end address: 1020 entries.
              warning(printed("time map table at 0x864: %d of 1020 entries lie past the end of "
                              "the table",
                              1020 - 533)),
          0};
}

std::string chapterLine(std::uint32_t chapter, std::uint32_t pgc, std::uint32_t pg) {
  return printed("\t\t Chapter: 0x%02x\t PGC: 0x%02x\t PG: 0x%02x\n", chapter, pgc, pg);
}

Case truncatedPartOfTitle() {
  // Header, two offsets and title 1's only chapter take 8 + 8 + 4 bytes, so title 2 starts at
  // 0x14. The file holds (2148 - 0x14) / 4 = 532 of its chapters. As the last title it runs to the
  // end address, which claims (0x1000 - 0x14) / 4 = 1019.
  Title last;
  std::string chapters;
  for (std::uint32_t j = 0; j < 532; ++j) {
    last.chapters.push_back({2, static_cast<std::uint16_t>(j + 1)});
    // The chapter number is the position in the title, counted from 1, and is not stored in the
    // table. The stored pair is the program chain and the program.
    chapters += chapterLine(j + 1, 2, j + 1);
  }
  IfoBuilder builder = IfoBuilder::titleSet();
  builder.slot(
      SLOT_TITLE_INDEX, 1,
      partOfTitleTable({{.chapters = {{1, 1}}}, last}, {.endAddress = 0xFFF}).resize(CUT_TABLE));
  return {"truncated_part_of_title",
          "a part-of-title table of end address 0xFFF of which the file holds 2148 bytes: the "
          "last title's chapters are cut",
          builder.image(),
          VIDEO_ZERO + "\nPART OF TITLE\n---\nnumber of titles: 2\n" +
              "\n\tTitle: 0x1\tnumber of chapters: 1\n" + chapterLine(1, 1, 1) +
              "\n\tTitle: 0x2\tnumber of chapters: 532\n" + chapters + NO_ADDRESS_TABLES,
          tableLoadedShort("part-of-title table", 0xFFF, CUT_TABLE) +
              warning(printed("part-of-title table at 0x864: %d of 1019 chapters of title 2 lie "
                              "past the end of the table",
                              1019 - 532)),
          0};
}

Case partOfTitleOffsetsDecreasing() {
  IfoBuilder builder = IfoBuilder::titleSet();
  // Title 2's four chapters lie at 0x10 to 0x1F. Title 1 starts at 0x18, in the middle of them, so
  // its first two lines repeat title 2's last two chapters. Its length wraps as an unsigned 32-bit
  // value: 0xFFFFFFF8 >> 2 = 1073741822. The bytes loaded allow (0x800 - 0x18) / 4 = 506.
  builder.slot(SLOT_TITLE_INDEX, 1,
               partOfTitleTable({{.offset = 0x18},
                                 {.chapters = {{1, 1}, {1, 2}, {2, 1}, {2, 2}}, .offset = 0x10}}));
  // Title 1 runs from 0x18 "to" 0x10: (0x10 - 0x18) >> 2 chapters, cut at the 2048 bytes
  // loaded, past the 32 bytes of the file, which read as zero.
  std::string out = VIDEO_ZERO + "\nPART OF TITLE\n---\nnumber of titles: 2\n" +
                    "\n\tTitle: 0x1\tnumber of chapters: 506\n" + chapterLine(1, 2, 1) +
                    chapterLine(2, 2, 2);
  for (std::uint32_t j = 3; j <= 506; ++j) {
    out += chapterLine(j, 0, 0);
  }
  out += "\n\tTitle: 0x2\tnumber of chapters: 4\n" + chapterLine(1, 1, 1) + chapterLine(2, 1, 2) +
         chapterLine(3, 2, 1) + chapterLine(4, 2, 2) + NO_ADDRESS_TABLES;
  return {"part_of_title_offsets_decreasing",
          "a part-of-title table whose second title begins before the first",
          builder.image(),
          out,
          warning(printed("part-of-title table at 0x800: %d of 1073741822 chapters of title 1 lie "
                          "past the end of the table",
                          1073741822 - 506)),
          0};
}

Case truncatedTitleProgramChainTable() {
  std::vector<SearchEntry> chains;
  std::string out = VIDEO_ZERO + "\nTITLE PROGAM CHAIN INFORMATION\n---\nnumber of units: 512\n";
  std::string err = tableLoadedShort("title program chain table", 0xFFF, CUT_TABLE);
  // 267 search entries fit in 2148 bytes; each locates an offset past them.
  for (std::uint32_t i = 0; i < 267; ++i) {
    // The offsets lie past both the loaded bytes and the end address 0xFFF, so none can be
    // followed. They differ from entry to entry, which ties each warning to its own entry.
    chains.push_back({.offset = 0x2000 + i});
    out += SEPARATOR + printed("\n\tPC [%u]\n\t---\n", i);
    err += warning(
        printed("search table at 0x0: entry %u locates offset 0x%x, past the end of the table", i,
                0x2000 + i));
  }
  // 8 + 267 * 8 = 2144 = 0x860, where 4 bytes remain for an 8-byte entry, and 512 - 267 = 245.
  err += warning(
      "title program chain table at 0x860: 245 of 512 search entries lie past the end of the "
      "table");
  IfoBuilder builder = IfoBuilder::titleSet();
  builder.slot(
      SLOT_TITLE_PGCIT, 1,
      titleProgramChainTable(chains, {.count = 512, .endAddress = 0xFFF}).resize(CUT_TABLE));
  return {"truncated_title_program_chain_table",
          "a title program chain table of 512 entries and end address 0xFFF of which the file "
          "holds 2148 bytes; its offsets point past the table",
          builder.image(),
          out + NO_ADDRESS_TABLES,
          err,
          0};
}

Case truncatedProgramChain() {
  IfoBuilder builder = IfoBuilder::titleSet();
  // The chain's offset 0x800 is inside the loaded bytes, so the entry is accepted, but 2148 - 2048
  // = 100 bytes cannot hold the 0xEC = 236 fixed ones. Nothing of the chain is printed after its
  // heading, not even the part that is present.
  builder.slot(
      SLOT_TITLE_PGCIT, 1,
      titleProgramChainTable({{.offset = 0x800}}, {.endAddress = 0xFFF}).resize(CUT_TABLE));
  return {"truncated_program_chain",
          "a title program chain at offset 0x800 of a table of which the file holds 2148 bytes: "
          "100 of its 0xEC fixed bytes",
          builder.image(),
          VIDEO_ZERO + "\nTITLE PROGAM CHAIN INFORMATION\n---\nnumber of units: 1\n" + SEPARATOR +
              "\n\tPC [0]\n\t---\n" + NO_ADDRESS_TABLES,
          tableLoadedShort("title program chain table", 0xFFF, CUT_TABLE) +
              warning("program chain at 0x800: its first 0xec bytes run past the end of the "
                      "table"),
          0};
}

Case truncatedMenuLanguageUnits() {
  // Language unit 0 at 0x800 claims 32 program chains; 11 entries fit in its 100 bytes,
  // each a root menu locating 0x100, past them.
  const std::vector<SearchEntry> chains(11, {.category = 0x83003A05, .offset = 0x100});
  // Eight header bytes and 11 entries of 8 make 96 bytes, so the unit ends at 0x860, just where
  // the second one starts. Its entries are read in spite of its own end address of 0. What stops
  // them is the end of the loaded table: 4 bytes remain for the twelfth.
  const Bytes unit = languageUnit(chains, {.count = 0x20, .endAddress = 0});
  const Bytes table =
      menuProgramChainUnitTable({{.record = unit, .offset = 0x800}, {.offset = 0x860}},
                                {.endAddress = 0xFFF})
          .resize(CUT_TABLE);
  std::string out = VIDEO_ZERO + SEPARATOR +
                    "\nMENU PROGRAM CHAIN INFORMATION\n---\nnumber of units: 2\n" + SEPARATOR +
                    "\n\tLU [0]\n\t---\n\n\tLANGUAGE UNIT\n";
  std::string err = tableLoadedShort("menu program chain unit table", 0xFFF, CUT_TABLE);
  for (int n = 1; n <= 11; ++n) {
    // The menu value joins the high half of the category's third byte, 0x3A, with the low half of
    // its fourth, 0x05, as the upper digit: 53. Parental comes from the next two bytes, the upper
    // half of the offset 0x100, hence 0. The entry number is hexadecimal, so the eleventh prints
    // as b.
    out += printed("\t\t%x: menu_id: Root\tmenu: 53 parental: 0\n", n);
  }
  // Told once, where the first pass ends; the second ends at the same entry.
  err += warning("language unit at 0x860: 21 of 32 search entries lie past the end of the table");
  for (int i = 0; i < 11; ++i) {
    // A second pass over the same entries numbers them from 0 in decimal. Their offset counts from
    // the unit's start, so 0x100 means 0x900 in the table, past the 0x864 bytes loaded.
    out += printed("\n\tPC [%d]\n\t---\n", i);
    err += warning(printed(
        "search table at 0x800: entry %d locates offset 0x100, past the end of the table", i));
  }
  // Language unit 1 at 0x860 has 4 of its 8 header bytes.
  out += SEPARATOR + "\n\tLU [1]\n\t---\n";
  err += warning("language unit at 0x860: its 8-byte header runs past the end of the table");
  IfoBuilder builder = IfoBuilder::titleSet();
  builder.slot(SLOT_MENU_PGCIT, 1, table);
  return {"truncated_menu_language_units",
          "a menu program chain unit table of which the file holds 2148 bytes: the first "
          "language unit's entries and the second one's header are cut",
          builder.image(),
          out + NO_ADDRESS_TABLES,
          err,
          0};
}

Case truncatedTitleSearch() {
  std::vector<TitleSearchEntry> titles;
  std::string lines;
  for (std::uint32_t i = 0; i < 178; ++i) {
    const auto title = static_cast<std::uint8_t>(i);
    titles.push_back(
        {.chapters = title, .titleSet = 1, .titleInSet = title, .startSector = 0x80000000U + i});
    // Each entry prints as three 32-bit words. In the second, the title set number 1 sits above
    // the title's number in the set, which gives 0x100 + i. Entry 5 reads 00000005 00000105
    // 80000005.
    lines += printed("%08x %08x %08x\n", i, 0x100 + i, 0x80000000U + i);
  }
  IfoBuilder builder = IfoBuilder::videoManager();
  builder.slot(
      SLOT_TITLE_INDEX, 1,
      titleSearchTable(titles, {.count = 512, .endAddress = 12 * 512 + 7}).resize(CUT_TABLE));
  return {"truncated_title_search",
          "a video manager's title search table of 512 entries of which the file holds 2148 "
          "bytes",
          builder.image(),
          VIDEO_ZERO + "TOAST TABLE\n---\nnumber of maps: 512\nlength of table: 6151\n" + lines +
              NO_ADDRESS_TABLES,
          tableLoadedShort("title search table", 0x1807, CUT_TABLE) +
              warning(printed("title search table at 0x860: %d of 512 entries lie past the end of "
                              "the table",
                              512 - 178)),
          0};
}

// Every pointer of a title set names sector 1 of a three-sector file whose sectors 1 and 2
// are 0xFF: eight tables over the same 4096 bytes, each claiming the largest end address.
// Each holds what it would hold alone.
Case eightOverlappingTables() {
  return titleSetAllOnes("eight_overlapping_tables",
                         "every pointer of a title set names sector 1 of 3, 4096 bytes of 0xFF: "
                         "eight tables over the same bytes, end addresses 0xFFFFFFFF",
                         TWO_SECTORS_OF_ONES);
}

// A title set of two sectors: its time map loads, its title program chain table lies past
// the end of the file and its menu VOBU map starts at the end.
Case tablePastTheEndOfTheFile() {
  IfoBuilder builder = IfoBuilder::titleSet();
  // The end address 0x13 leaves room for exactly one map entry, the word at 0x10, whose top bit is
  // printed as an asterisk. The time map must be reported in full although two other tables cannot
  // be read.
  builder.slot(SLOT_TIME_MAP, 1,
               fixture::sector(Bytes().be16(0, 1).be32(4, 0x13).be32(8, 0x0C).u8(0x0C, 10).be32(
                   0x10, 0x80000005)));
  builder.header().be32(0xCC, 3).be32(0xDC, 2);
  return {"table_past_the_end_of_the_file",
          "a title set of two sectors whose title program chain table pointer names sector 3 "
          "and menu VOBU map pointer sector 2, the end of the file",
          builder.image(),
          VIDEO_ZERO +
              "\nTIME MAP TABLE\n---\nnumber of maps: 1\nlength of table: 19\n0 start 0xc\n"
              "time unit (in seconds): 10\n0x000005* " +
              NO_ADDRESS_TABLES,
          pastTheEnd("title program chain table", 3) + pastTheEnd("menu VOBU address map", 2),
          0};
}

}  // namespace

// Reports cut at their budget.
namespace {

// Print calls of the report, kept one by one and joined.
struct Prints {
  // Keeps the separate prints because a budget can cut only between them. The joined copy lets
  // Within test and append a whole block at once.
  std::vector<std::string> each;
  std::string joined;
  void operator+=(const std::string& print) {
    each.push_back(print);
    joined += print;
  }
};

// The report as far as it stays within a number of bytes: the first print that would
// pass it, and every print after that one, are left out.
class Within {
 public:
  explicit Within(std::size_t bytes) : bytes_(bytes) {}
  void operator+=(const std::string& print) {
    // text_ never grows beyond bytes_, so the unsigned subtraction cannot wrap. Once a print is
    // refused, full_ keeps out even those that would fit: with 2 bytes left, "abc" is refused and
    // a following "x" is too.
    if (full_ || print.size() > bytes_ - text_.size()) {
      full_ = true;
      return;
    }
    text_ += print;
  }
  void operator+=(const Prints& prints) {
    // If the joined text fits, then each print in it fits as well, so the result equals adding
    // them one by one. Only the block that crosses the budget needs the loop below to find where
    // the cut falls.
    if (!full_ && prints.joined.size() <= bytes_ - text_.size()) {
      text_ += prints.joined;
      return;
    }
    for (const std::string& print : prints.each) {
      *this += print;
    }
  }
  bool full() const { return full_; }
  std::string text() const { return text_; }

 private:
  std::size_t bytes_;
  std::string text_;
  bool full_ = false;
};

// These are places in a program chain that hold 16-bit offsets, counted in turn from the chain's
// first byte.
constexpr std::size_t PROGRAM_MAP_AT = 0xE6;
constexpr std::size_t CELL_PLAYBACK_AT = 0xE8;
constexpr std::size_t CELL_POSITION_AT = 0xEA;

Bytes selfLocatingTable(std::size_t size, std::uint8_t cells) {
  // A table of 2048 bytes has 255 entries (0x00FF) and one of 6144 bytes has 767 (0x02FF). The
  // same two bytes serve as the count of search entries and as the chain's first two bytes, so the
  // size also changes the printed "foo1" line.
  const auto entries = static_cast<std::uint16_t>((size - 8) / 8);
  Bytes table(size);
  // The search table's count and end address; as a program chain, its foo1 bytes, its
  // counts and its chain time. Every entry's offset is 0, and the program map's offset
  // (0xE6) lies in entry 27's.
  table.be16(0x00, entries)
      .u8(0x02, 0xFF)
      .u8(0x03, cells)
      .be32(0x04, static_cast<std::uint32_t>(size - 1));
  // The cell tables start after the search table's header, in entry 28's first bytes.
  table.be16(CELL_PLAYBACK_AT, 0x08).be16(CELL_POSITION_AT, 0x08);
  return table;
}

struct SelfLocatingShape {
  Bytes table;
  bool titleTable;  // the title table pointer names it too
};

SelfLocatingShape selfLocatingShape(SelfLocating file) {
  // Playback records take 24 bytes from offset 8, so 85 cells end at 8 + 85 * 24 = 2048, exactly
  // the end of the small table. In the large one 255 cells end at 6128, below 6144. More cells in
  // the small table would run past it.
  if (file == SelfLocating::ProgramChainTables) {
    return {selfLocatingTable(SECTOR_SIZE, 85), true};
  }
  return {selfLocatingTable(3 * SECTOR_SIZE, 0xFF), false};
}

// The PROGRAM CHAIN block of the table read as a program chain at its first byte.
Prints selfLocatingProgramChain(const Bytes& table) {
  const auto& t = table.vector();
  const auto u8 = [&](std::size_t at) { return unsigned{t.at(at)}; };
  // A signed byte printed with %x is widened to 32 bits first.
  const auto s8 = [&](std::size_t at) {
    // A byte of 0x80 or more prints as eight digits: 0xFF becomes ffffffff. The casts must pass
    // through the signed byte type, or the upper bits would stay zero.
    return static_cast<unsigned>(static_cast<std::int32_t>(static_cast<std::int8_t>(t.at(at))));
  };
  const auto be16 = [&](std::size_t at) { return (u8(at) << 8) | u8(at + 1); };
  const auto be32 = [&](std::size_t at) { return (be16(at) << 16) | be16(at + 2); };
  const auto rate = [](unsigned frames) { return (frames & 0x80U) != 0 ? "30" : "25 non-drop"; };
  // Each += below stands for one print call of the report. Merging or splitting them leaves the
  // joined text unchanged but moves the place where Within may cut, and so the expected report.
  Prints pgc;
  pgc += "\n\tPROGRAM CHAIN\n";
  pgc += "\t---\n";
  pgc += printed("foo1: %x %x\n", u8(0), u8(1));
  pgc += printed("num_programs: %x  num_cells: %x\n", u8(2), u8(3));
  // These four bytes are the search table's end address. For 2048 bytes that is 0x000007FF,
  // printed as 00:00:07:7f; the top bit of the last byte is masked off and selects "30" frames on
  // the next line.
  pgc += printed("\n\t\tchain time: %02x:%02x:%02x:%02x\n", s8(4), s8(5), s8(6), u8(7) & 0x7FU);
  pgc += printed("%sframes/s\n", rate(u8(7)));
  pgc += printed("foo2: %x %x\n", s8(9), s8(8));
  pgc += printed("foo3: %x %x\n", s8(0x0B), s8(0x0A));
  pgc += "\n\t\tAUDIO\n";
  // The fixed part runs without gaps: 8 audio entries of 2 bytes from 0x0C, 32 sub-picture entries
  // of 4 from 0x1C, 8 bytes from 0x9C and 16 colours of 4 from 0xA4, up to 0xE4. An audio or
  // sub-picture entry is printed only if its top bit is set. Those bytes are zero in these tables,
  // so only the headings appear.
  for (std::size_t i = 0; i < 8; ++i) {
    if ((u8(0x0C + 2 * i) & 0x80U) != 0) {
      pgc += printed("\t\t\t0x%02zx->0x%02x unknown:0x%02x\n", i, u8(0x0C + 2 * i) & 0x7FU,
                     s8(0x0D + 2 * i));
    }
  }
  pgc += "\n\t\tSUBPICTURE\n";
  for (std::size_t i = 0; i < 32; ++i) {
    const std::size_t at = 0x1C + 4 * i;
    if ((u8(at) & 0x80U) != 0) {
      pgc += printed("\t\t\t0x%02zx 4:3 0x%02x wide 0x%02x letter 0x%02x pan 0x%02x\n", i,
                     u8(at) & 0x7FU, s8(at + 1), s8(at + 2), s8(at + 3));
    }
  }
  pgc += "\n\t0x0000: ";
  for (std::size_t j = 0; j < 8; ++j) {
    pgc += printed("%02x  ", s8(0x9C + j));
  }
  pgc += "\n\t\tCLUT:\n";
  for (std::size_t i = 0; i < 16; ++i) {
    const std::size_t at = 0xA4 + 4 * i;
    pgc += printed("\t\t\t0xY:0x%x Cr:0x%x Cb:0x%x\n", u8(at + 1), u8(at + 2), u8(at + 3));
  }
  // No navigation command table: its offset at 0xE4 is entry 27's offset, 0.
  const unsigned programs = u8(0x02);
  pgc += printed("\n\n\t\tcell links: (num: %u)\n", programs);
  for (unsigned i = 0; i < programs; ++i) {
    // The map's offset is 0, so program i shows byte i of the table itself. For the 2 KiB table
    // the first four are 00, ff, ff and 55, its counts read once more.
    pgc += printed("\t\t\t0x%02x -> 0x%02x\n", i, u8(be16(PROGRAM_MAP_AT) + i));
  }
  const unsigned cells = u8(0x03);
  pgc += printed("\n\tCELL PLAY INFO (num: %u)\n", cells);
  for (unsigned i = 0; i < cells; ++i) {
    // Records start at offset 8, inside the search entries, and so are mostly zero. Cell 9 starts
    // at 8 + 9 * 24 = 0xE0 and covers the two cell table offsets, so its first VOBU start prints
    // as 0x00080008. Bytes here are printed unsigned, unlike those of the chain time.
    const std::size_t at = be16(CELL_PLAYBACK_AT) + 24 * std::size_t{i};
    pgc += printed("\t\tstill_time: %02xs\t cell_cmd: 0x%x\tlen: %02x:%02x:%02x:%02x", u8(at + 2),
                   u8(at + 3), u8(at + 4), u8(at + 5), u8(at + 6), u8(at + 7) & 0x7FU);
    pgc += printed(
        "\t1st_vobu_start : 0x%08x \t1st_ilvu_end : 0x%08x \tlast_vobu_start: 0x%08x "
        "\tlast_vobu_end: 0x%08x",
        be32(at + 8), be32(at + 12), be32(at + 16), be32(at + 20));
    pgc += printed("\t(%sframes/s)\n", rate(u8(at + 7)));
  }
  pgc += printed("\n\tCELL POSITION (num: %u)\n", cells);
  for (unsigned i = 0; i < cells; ++i) {
    // Position records overlap the playback records, as both start at offset 8. Cell 56 falls on 8
    // + 56 * 4 = 0xE8 and prints 08 for both IDs.
    const std::size_t at = be16(CELL_POSITION_AT) + 4 * std::size_t{i};
    pgc += printed("\t\tVOB ID: %02x ", be16(at));
    pgc += printed("Cell ID: %02x\n", be16(at + 2));
  }
  return pgc;
}

// The lines of the table read as a language unit: no entry sets bits 0-3 of its byte 2,
// so none names a menu type.
Prints selfLocatingLanguageUnitLines(const Bytes& table) {
  const auto& t = table.vector();
  const unsigned count = (unsigned{t.at(0)} << 8) | t.at(1);
  Prints lines;
  for (unsigned n = 1; n <= count; ++n) {
    const std::size_t entry = 8 + 8 * std::size_t{n - 1};
    const unsigned menu = ((t.at(entry + 2) >> 4U) | ((t.at(entry + 3) & 0x0FU) << 4U)) & 0xFFU;
    const unsigned parental = (unsigned{t.at(entry + 4)} << 8) | t.at(entry + 5);
    lines += printed("\t\t%x:\t\t\t\tmenu: %x parental: %x\n", n, menu, parental);
  }
  return lines;
}

struct CaseBudget {
  std::string_view name;
  std::uint64_t budget;
};

// The names must match those given to selfLocatingCase letter for letter, since both it and
// budgetOf look the budget up by name.
constexpr CaseBudget CASE_BUDGETS[] = {
    {"self_locating_program_chain_tables", 65536},
    {"self_locating_menu_table", 131072},
};

std::optional<std::uint64_t> budgetNamed(std::string_view name) {
  for (const CaseBudget& item : CASE_BUDGETS) {
    if (item.name == name) {
      return item.budget;
    }
  }
  return std::nullopt;
}

Case selfLocatingCase(std::string name, std::string broken, SelfLocating file) {
  // The lookup must come before the name is moved into the Case. value() throws if the name has no
  // row in CASE_BUDGETS, so a misspelt name cannot pass as a case without a budget.
  const std::uint64_t budget = budgetNamed(name).value();
  const std::string out = selfLocatingReport(file, budget);
  return {std::move(name),
          std::move(broken),
          selfLocatingImage(file),
          out,
          fixture::reportCutWarning(out.size(), budget),
          0};
}

Case selfLocatingProgramChainTables() {
  return selfLocatingCase("self_locating_program_chain_tables",
                          "a title set whose title and menu program chain tables are one 2 KiB "
                          "table whose 255 search entries all locate offset 0; budget 64 KiB",
                          SelfLocating::ProgramChainTables);
}

Case selfLocatingMenuTable() {
  return selfLocatingCase("self_locating_menu_table",
                          "a menu program chain unit table of 6 KiB whose 767 search entries "
                          "all locate offset 0, as language units and as program chains; "
                          "budget 128 KiB",
                          SelfLocating::MenuTable);
}

// Lines of 32 bytes: header offset 0x100 is the start of line 8, "Li": video attribute
// bytes 0x4C 0x69.
Case textFile() {
  std::string text;
  for (int line = 0; line < 100; ++line) {
    // The text is 31 characters and a newline, which puts header offsets at known letters. The
    // three-digit number keeps lines of equal length; 100 of them make 3200 bytes, more than a
    // header, so no short-header warning is due.
    text += printed("Line %03d, in a plain text file.\n", line);
  }
  const std::string video =
      "\nVIDEO\n---\n\tcompression : MPEG-2\n\tTV system   : NTSC 525/60 Hz\n"
      "\tAspect ratio: 16:9\n\tDisplay Mode: pan-scan & letterboxed\n"
      "\tLine21-1    : data present in GOP\n\tLine21-2    : \n\tSource Res  : 352x480\n"
      "\tLetterboxed : no\n\tMode        : Film (625/50 only)\n";
  return {"text_file",
          "100 lines of plain text, 3200 bytes",
          std::vector<std::uint8_t>(text.begin(), text.end()),
          video + NO_ADDRESS_TABLES,
          NOT_AN_INFORMATION_FILE,
          0};
}

}  // namespace

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back(emptyFile());
  all.push_back(oneByte());
  all.push_back(elevenBytes());
  all.push_back(headerCutInAudioRecords());
  all.push_back(headerCutInTablePointer());
  all.push_back(titleSetPointers("title_set_pointers_all_ones",
                                 "a title set header whose eight table pointers are all "
                                 "0xFFFFFFFF",
                                 0xFFFFFFFF));
  // 2^21 sectors of 2048 bytes make 2^32, a byte offset that becomes 0 in 32-bit arithmetic and
  // would seem to point at the header. The table must still be told as past the end.
  all.push_back(titleSetPointers("title_set_pointers_2pow21",
                                 "a title set header whose eight table pointers are all 2^21, "
                                 "4 GiB into the file",
                                 0x00200000));
  all.push_back(videoManagerPointersAllOnes());
  all.push_back(titleSetPointersPastTheEnd());
  all.push_back(titleSetAllOnes("title_set_end_addresses_all_ones",
                                "every pointer of a title set names sector 1, 2048 bytes of 0xFF: "
                                "counts 0xFFFF, end addresses and record offsets 0xFFFFFFFF",
                                ONE_SECTOR_OF_ONES));
  all.push_back(videoManagerEndAddressesAllOnes());
  all.push_back(streamCounts(192, 255));
  all.push_back(streamCounts(255, 242));
  all.push_back(endAddressesZeroAndSeven());
  all.push_back(vobuMap("vobu_map_end_address_2047",
                        "a title VOBU map of end address 2047: 511 entries, one sector", 2047,
                        SECTOR_SIZE, 511, ""));
  // The file holds just the first byte of the 512th entry. All 2049 claimed bytes are loaded, so
  // there is no "loaded short" warning, only the one for the entry that does not fit.
  all.push_back(vobuMap("vobu_map_end_address_2048",
                        "a title VOBU map of end address 2048: 2049 bytes, 512 entries of which "
                        "511 fit",
                        2048, SECTOR_SIZE + 1, 511,
                        warning("VOBU address map at 0x800: 1 of 512 entries lie past the end of "
                                "the table")));
  all.push_back(vobuMap("truncated_vobu_map",
                        "a title VOBU map of end address 0xFFF of which the file holds 2148 bytes",
                        0xFFF, CUT_TABLE, 536,
                        tableLoadedShort("title VOBU address map", 0xFFF, CUT_TABLE) +
                            warning(printed("VOBU address map at 0x864: %d of 1023 entries lie "
                                            "past the end of the table",
                                            1023 - 536))));
  all.push_back(truncatedCellAddressTable());
  all.push_back(truncatedTimeMap());
  all.push_back(truncatedPartOfTitle());
  all.push_back(partOfTitleOffsetsDecreasing());
  all.push_back(truncatedTitleProgramChainTable());
  all.push_back(truncatedProgramChain());
  all.push_back(truncatedMenuLanguageUnits());
  all.push_back(truncatedTitleSearch());
  all.push_back(eightOverlappingTables());
  all.push_back(tablePastTheEndOfTheFile());
  all.push_back(selfLocatingProgramChainTables());
  all.push_back(selfLocatingMenuTable());
  all.push_back(textFile());
  return all;
}

// Empty for a case whose report is not cut. The lookup rests on the name alone, so a renamed Case
// loses its budget.
std::optional<std::uint64_t> budgetOf(const Case& item) {
  return budgetNamed(item.name);
}

std::vector<std::uint8_t> selfLocatingImage(SelfLocating file) {
  const SelfLocatingShape shape = selfLocatingShape(file);
  IfoBuilder builder = IfoBuilder::titleSet();
  // Both pointers get sector 1 and the same bytes, so the two program chain tables are one table
  // in the file.
  if (shape.titleTable) {
    builder.slot(SLOT_TITLE_PGCIT, 1, shape.table);
  }
  builder.slot(SLOT_MENU_PGCIT, 1, shape.table);
  return builder.image();
}

std::string selfLocatingReport(SelfLocating file, std::size_t bytes) {
  const SelfLocatingShape shape = selfLocatingShape(file);
  const auto& t = shape.table.vector();
  const unsigned count = (unsigned{t.at(0)} << 8) | t.at(1);
  // Every search entry locates offset 0, so each program chain block is the same text. It is built
  // once here and added again for each entry.
  const Prints pgc = selfLocatingProgramChain(shape.table);
  Within report(bytes);
  report += VIDEO_ZERO;
  if (shape.titleTable) {
    report += "\nTITLE PROGAM CHAIN INFORMATION\n";
    report += "---\n";
    report += printed("number of units: %u\n", count);
    // Testing full() only saves work: once a print has been refused, Within drops the rest anyway,
    // so the text would be the same without it.
    for (unsigned i = 0; i < count && !report.full(); ++i) {
      report += SEPARATOR;
      report += printed("\n\tPC [%u]\n", i);
      report += "\t---\n";
      report += pgc;
    }
  }
  report += SEPARATOR;
  report += "\nMENU PROGRAM CHAIN INFORMATION\n";
  report += "---\n";
  // The count is hexadecimal here, ff or 2ff, but decimal for the title table above.
  report += printed("number of units: %x\n", count);
  const Prints lines = selfLocatingLanguageUnitLines(shape.table);
  for (unsigned i = 0; i < count && !report.full(); ++i) {
    report += SEPARATOR;
    report += printed("\n\tLU [%u]\n", i);
    report += "\t---\n";
    report += "\n\tLANGUAGE UNIT\n";
    report += lines;
    // Each unit lists the chains of the whole table again, so 767 entries would print 767 * 767 =
    // 588289 blocks. The budget is what ends this, and the loop conditions stop both levels at
    // once.
    for (unsigned j = 0; j < count && !report.full(); ++j) {
      report += printed("\n\tPC [%u]\n", j);
      report += "\t---\n";
      report += pgc;
    }
  }
  for (const char* heading : {"\nMENU ", "\nMENU ", "\nTITLE SET ", "\nTITLE SET "}) {
    report += heading;
  }
  return report.text();
}

}  // namespace corpus
