/*
 * Runs the report tool on built information files and compares its exit status, report and
 * diagnostics with literal text. Cases about arguments and unreadable files start the executable
 * through runTool, while most cases about content hand an image to fixture::dump; one test holds
 * the two routes to the same result. IfoBuilder makes the images, and its slot calls put each
 * table at a chosen sector. Leading sections are matched with starts_with and the closing tables
 * with ends_with, so a case need not spell out the rest of the report. The tests share no mutable
 * state and can run in any order.
 */
#include "main.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixture/expected_text.hpp"
#include "fixture/ifo_builder.hpp"
#include "fixture/run.hpp"
#include "fixture/table_builders.hpp"
#include "fixture/temp_file.hpp"

namespace {

using fixture::CellAddress;
using fixture::cellAddressTable;
using fixture::IfoBuilder;
using fixture::partOfTitleTable;
using fixture::runTool;
using fixture::timeMapTable;
using fixture::titleSearchTable;
using fixture::vobuMap;

TEST(Driver, MissingFile) {
  const auto run = runTool({"/nonexistent/VTS_01_0.IFO"});
  // An exit status keeps eight bits, so 255 is also what a returned -1 looks like from outside.
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "error opening file /nonexistent/VTS_01_0.IFO.\n");
}

TEST(Driver, NoArgument) {
  const auto run = runTool({});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "usage: ifo-report FILE\n");
}

TEST(Driver, HeaderReadFailure) {
  // A directory opens read-only, but reading it fails.
  const auto run = runTool({"/"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "");
  const std::string tail = ": something went wrong when reading file.\nerror initializing ifo.\n";
  // The message opens with its place in the source, and the line number between this prefix and
  // the tail is left unchecked, so moving code within that source file does not break the test.
  ASSERT_TRUE(run.err.starts_with("src/ifo_main.cpp/")) << run.err;
  EXPECT_TRUE(run.err.ends_with(tail)) << run.err;
}

TEST(Driver, ExtraArgumentsAreIgnored) {
  const fixture::TempFile file(IfoBuilder::titleSet().image());
  const auto once = runTool({file.path()});
  const auto withExtras = runTool({file.path(), "--extra", "/nonexistent"});
  EXPECT_EQ(once.status, 0);
  EXPECT_EQ(withExtras.status, 0);
  EXPECT_EQ(withExtras.out, once.out);
  EXPECT_EQ(withExtras.err, "");
}

using fixture::kZeroVideoSection;

// Reading no bytes at the end of a file is not a failed read: the header counts as all zeros and
// the status stays 0, unlike the directory above, whose read returns an error.
TEST(Driver, EmptyFileReportsAZeroHeader) {
  const auto run = fixture::dump(std::vector<std::uint8_t>{});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(kZeroVideoSection)) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Driver, FileOfNeitherKindHasOnlyTheVideoAttributes) {
  // Stream blocks that a title set would report.
  auto builder = IfoBuilder::other("DVDVIDEO-XYZ");
  builder.audioStreams({{.language = "en"}}).subpictureStreams({{.language = "en"}});
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(kZeroVideoSection)) << run.out;
  // The image does hold one record of each stream type, so a missing section can only come from
  // the file's kind, not from a count of zero.
  EXPECT_EQ(run.out.find("AUDIO"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("SUBPICTURE"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Driver, VideoManagerHasNoStreamSections) {
  auto builder = IfoBuilder::videoManager().videoAttributes(0x5E, 0x3F);
  builder.audioStreams({{.language = "en"}}).subpictureStreams({{.language = "en"}});
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("\nVIDEO\n---\n\tcompression : MPEG-2\n")) << run.out;
  EXPECT_EQ(run.out.find("AUDIO"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("SUBPICTURE"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Driver, TitleSetReportsVideoAudioAndSubpictureInTurn) {
  auto builder = IfoBuilder::titleSet();
  builder.audioStreams({{.byte0 = 0x02, .language = "en"}});
  builder.subpictureStreams({{.language = "de", .caption = 1}});
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  // One joined string also proves that nothing stands between the three sections. The video
  // attributes were never set, so that part equals the zero header's.
  EXPECT_TRUE(run.out.starts_with(kZeroVideoSection + "\nAUDIO\n"
                                                      "---\n"
                                                      "number of streams:\t1\n"
                                                      "\tlang_code:\tEnglish\n"
                                                      "\tmode:\t\tAC3 (2Ch)\n"
                                                      "\tsampling:\t48kHz\n"
                                                      "\tappl_mode:\tNot Specified\n"
                                                      "\n"
                                                      "\nSUBPICTURE\n"
                                                      "---\n"
                                                      "number of streams:\t1\n"
                                                      "\tlang_code:\tDeutsch\n"
                                                      "\tcaption:\tNormal Caption\n"
                                                      "\n"))
      << run.out;
  EXPECT_EQ(run.err, "");
}

// The count alone is raised to 192. Records of 8 bytes starting at 0x204 put the last one at 0x204
// + 191 * 8 = 0x7fc, and it would end at 0x804, past the 0x800 bytes of the sector. The report
// therefore gives 191, the records that fit, and the warning names the offset of the first that
// does not.
TEST(Driver, StreamCountPastTheHeaderSectorWarnsOnce) {
  auto builder = IfoBuilder::titleSet();
  fixture::audioCount(builder.header(), 192);
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\nAUDIO\n---\nnumber of streams:\t191\n"), std::string::npos);
  EXPECT_EQ(run.err,
            "ifo-report: warning: audio attributes at 0x7fc: 1 of 192 records lie past the end of "
            "the table\n");
}

// Cases that use fixture::dump speak for the real tool only as long as this holds.
TEST(Driver, InProcessMatchesTheExecutable) {
  const auto image = IfoBuilder::titleSet().videoAttributes(0x5E, 0x3F).image();
  const fixture::TempFile file(image);
  const auto tool = runTool({file.path()});
  const auto inProcess = fixture::dump(image);
  EXPECT_EQ(tool.status, inProcess.status);
  EXPECT_EQ(tool.out, inProcess.out);
  EXPECT_EQ(tool.err, inProcess.err);
}

// In a terminal both streams go to one place: a diagnostic stands where the report was
// cut, after the report written before it.
TEST(Driver, DiagnosticStandsWhereTheReportWasCut) {
  // The menu cell address table's end address lists 171 entries; the last lies past the
  // table, which the file holds whole (no diagnostic from the loader). The title one
  // after it is whole.
  std::vector<CellAddress> cells;
  // Every cell gets its own number and sectors, so each printed line is unique within its table.
  // The last, i = 169, is cell 170 with sectors 0xa900 to 0xa9ff; the number has to fit in one
  // byte.
  for (std::uint32_t i = 0; i < 170; ++i) {
    cells.push_back({1, static_cast<std::uint8_t>(i + 1), 0x100 * i, 0x100 * i + 0xFF});
  }
  // The end address is the offset of the last byte, hence the size of 12 * 171 + 1 = 2053 bytes.
  // After the 8-byte head, entry 171 would start at 2048 and need bytes up to 2060, so only 170
  // are whole. Those 2053 bytes run into a second sector, which is why the title table starts at
  // sector 3.
  const auto builder =
      IfoBuilder::titleSet()
          .slot(SLOT_MENU_CELL_ADDR, 1,
                cellAddressTable(cells, {.endAddress = 12 * 171}).resize(12 * 171 + 1))
          .slot(SLOT_TITLE_CELL_ADDR, 3, cellAddressTable(cells));
  const fixture::TempFile file(builder.image());
  const auto apart = runTool({file.path()});
  const auto transcript = fixture::runToolTranscript({file.path()});
  // The comparison below inserts the whole error text at a single point, which works only if there
  // is exactly one diagnostic.
  ASSERT_EQ(fixture::occurrences(apart.err, "\n"), 1U) << apart.err;  // the cut's warning
  const std::string lastEntry = fixture::printed(
      "\tVOB ID: 0x1 Cell ID: 0x%x Start: 0x%x End: 0x%x\n", 170, 0x100 * 169, 0x100 * 169 + 0xFF);
  // Both tables hold the same 170 cells, so this line is printed twice; find returns the first,
  // and the next check confirms that it precedes the title table.
  const std::size_t cut = apart.out.find(lastEntry) + lastEntry.size();  // in the menu table
  ASSERT_LT(cut, apart.out.find("\nTITLE SET CELL ADDRESS\n"));
  EXPECT_EQ(transcript.status, apart.status);
  // This holds only if the buffered report is written out before the warning is.
  EXPECT_EQ(transcript.text, apart.out.substr(0, cut) + apart.err + apart.out.substr(cut));
}

TEST(Driver, TitleSetReportsItsTablesInOrder) {
  const auto builder =
      IfoBuilder::titleSet()
          .slot(SLOT_TITLE_INDEX, 1, partOfTitleTable({{.chapters = {{1, 2}}}}))
          .slot(SLOT_TIME_MAP, 2, timeMapTable({{.timeUnit = 1, .entries = {0x80000007}}}))
          // Cell address tables that count one and two VOBs and hold no cells.
          .slot(SLOT_MENU_CELL_ADDR, 3, cellAddressTable({}, {.count = 1}))
          .slot(SLOT_MENU_VOBU_MAP, 4, vobuMap({0x30}))
          .slot(SLOT_TITLE_CELL_ADDR, 5, cellAddressTable({}, {.count = 2}))
          .slot(SLOT_TITLE_VOBU_MAP, 6, vobuMap({0x40}));
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  // The order is the report's own, not that of the sectors: the time map at sector 2 precedes the
  // part-of-title table at sector 1. Lengths are last-byte offsets: the time map's 12 bytes before
  // its map, 4 of map head and 4 of entry make 20, printed as 19. The top bit of 0x80000007
  // becomes the asterisk. The VOB counts come from the table heads, as no cells are present.
  EXPECT_TRUE(run.out.ends_with(
      "\nTIME MAP TABLE\n---\nnumber of maps: 1\nlength of table: 19\n0 start 0xc\n"
      "time unit (in seconds): 1\n0x000007* "
      "\nPART OF TITLE\n---\nnumber of titles: 1\n"
      "\n\tTitle: 0x1\tnumber of chapters: 1\n"
      "\t\t Chapter: 0x01\t PGC: 0x01\t PG: 0x02\n"
      "\nMENU CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x0\nlen: 0x7\n\n\n\n"
      "\nMENU VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 1\n\nlen of units: 7\n\n"
      "0x0000030 \n\n\n"
      "\nTITLE SET CELL ADDRESS\n---\nnumber of VOBs: 2\n???: 0x0\nlen: 0x7\n\n\n\n"
      "\nTITLE SET VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 1\n\nlen of units: 7\n\n"
      "0x0000040 \n\n\n"))
      << run.out;
  // Slot 1 of a title set is its part-of-title table, never a title search table.
  EXPECT_EQ(run.out.find("TOAST TABLE"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST(Driver, VideoManagerReportsItsTablesInOrder) {
  // Its slot 4 holds a table that is never printed (here one that would print as a time
  // map), and it has no menu address tables.
  const auto builder =
      IfoBuilder::videoManager()
          .slot(SLOT_TITLE_INDEX, 1,
                titleSearchTable({{.chapters = 1, .titleInSet = 2, .startSector = 3}}))
          .slot(SLOT_TIME_MAP, 2, timeMapTable({{.timeUnit = 1}}))
          .slot(SLOT_TITLE_CELL_ADDR, 3, cellAddressTable({}, {.count = 1}))
          .slot(SLOT_TITLE_VOBU_MAP, 4, vobuMap({}));
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  // An absent menu table still leaves the start of its heading, "MENU ", with no line end. The
  // empty VOBU map is just its 4-byte head, so its length prints as 3.
  EXPECT_TRUE(run.out.ends_with(
      "TOAST TABLE\n---\nnumber of maps: 1\nlength of table: 19\n"
      "00000001 00000002 00000003\n"
      "\nMENU \nMENU "
      "\nTITLE SET CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x0\nlen: 0x7\n\n\n\n"
      "\nTITLE SET VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 0\n\nlen of units: 3\n\n"
      "\n\n\n"))
      << run.out;
  // The tail above begins at the title search table, so anything printed ahead of it would go
  // unnoticed without these searches.
  EXPECT_EQ(run.out.find("TIME MAP TABLE"), std::string::npos);
  EXPECT_EQ(run.out.find("PART OF TITLE"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST(Driver, FileOfNeitherKindEndsWithTheAddressTableHeadings) {
  const std::vector<std::vector<std::uint8_t>> images = {
      IfoBuilder::other("DVDVIDEO-XYZ").image(), {},  // an empty file: a zero header
  };
  for (const auto& image : images) {
    const auto run = fixture::dump(image);
    EXPECT_EQ(run.status, 0);
    // Four address tables are absent, two for the menu and two for the titles, and each leaves
    // only its bare heading. That is no error: the status is 0 and no diagnostic appears.
    EXPECT_TRUE(run.out.ends_with("\nMENU \nMENU \nTITLE SET \nTITLE SET ")) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
