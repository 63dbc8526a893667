#include "main.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixture_builder.hpp"

namespace {

using fixture::Bytes;
using fixture::IfoBuilder;
using fixture::runTool;

TEST(Driver, MissingFile) {
  const auto run = runTool({"/nonexistent/VTS_01_0.IFO"});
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

TEST(Driver, EmptyFileReportsAZeroHeader) {
  const auto run = fixture::dump(std::vector<std::uint8_t>{});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(kZeroVideoSection)) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Driver, FileOfNeitherKindHasOnlyTheVideoAttributes) {
  // Stream blocks that a title set would report.
  auto builder = IfoBuilder::other("DVDVIDEO-XYZ");
  builder.header().u8(0x203, 1).text(0x206, "en").u8(0x255, 1).text(0x258, "en");
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with(kZeroVideoSection)) << run.out;
  EXPECT_EQ(run.out.find("AUDIO"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("SUBPICTURE"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Driver, VideoManagerHasNoStreamSections) {
  auto builder = IfoBuilder::videoManager().videoAttributes(0x5E, 0x3F);
  builder.header().u8(0x203, 1).text(0x206, "en").u8(0x255, 1).text(0x258, "en");
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("\nVIDEO\n---\n\tcompression : MPEG-2\n")) << run.out;
  EXPECT_EQ(run.out.find("AUDIO"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("SUBPICTURE"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Driver, TitleSetReportsVideoAudioAndSubpictureInTurn) {
  auto builder = IfoBuilder::titleSet();
  builder.header().u8(0x203, 1).u8(0x204, 0x02).text(0x206, "en");
  builder.header().u8(0x255, 1).text(0x258, "de").u8(0x25B, 1);
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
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

TEST(Driver, StreamCountPastTheHeaderSectorWarnsOnce) {
  auto builder = IfoBuilder::titleSet();
  builder.header().u8(0x203, 192);
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\nAUDIO\n---\nnumber of streams:\t191\n"), std::string::npos);
  EXPECT_EQ(run.err,
            "ifo-report: warning: audio attributes at 0x7fc: 1 of 192 records lie past the end of "
            "the table\n");
}

TEST(Driver, InProcessMatchesTheExecutable) {
  const auto image = IfoBuilder::titleSet().videoAttributes(0x5E, 0x3F).image();
  const fixture::TempFile file(image);
  const auto tool = runTool({file.path()});
  const auto inProcess = fixture::dump(image);
  EXPECT_EQ(tool.status, inProcess.status);
  EXPECT_EQ(tool.out, inProcess.out);
  EXPECT_EQ(tool.err, inProcess.err);
}

TEST(Driver, TitleSetReportsItsTablesInOrder) {
  const auto builder =
      IfoBuilder::titleSet()
          .slot(SLOT_TITLE_INDEX, 1,
                Bytes().be16(0x00, 1).be32(0x04, 0x0F).be32(0x08, 0x0C).be16(0x0C, 1).be16(0x0E, 2))
          .slot(SLOT_TIME_MAP, 2,
                Bytes().be16(0x00, 0).be32(0x04, 0x0F).u8(0x08, 1).be32(0x0C, 0x80000007))
          .slot(SLOT_MENU_CELL_ADDR, 3, Bytes().be16(0x00, 1).be32(0x04, 0x07))
          .slot(SLOT_MENU_VOBU_MAP, 4, Bytes().be32(0x00, 0x07).be32(0x04, 0x30))
          .slot(SLOT_TITLE_CELL_ADDR, 5, Bytes().be16(0x00, 2).be32(0x04, 0x07))
          .slot(SLOT_TITLE_VOBU_MAP, 6, Bytes().be32(0x00, 0x07).be32(0x04, 0x40));
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.ends_with(
      "\nTIME MAP TABLE\n---\nnumber of maps: 0\nlength of table: 15\n"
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
  // Its slot 4 holds a table that is never printed, and it has no menu address tables.
  const Bytes search =
      Bytes().be16(0x00, 1).be32(0x04, 0x13).be32(0x08, 1).be32(0x0C, 2).be32(0x10, 3);
  const auto builder =
      IfoBuilder::videoManager()
          .slot(SLOT_TITLE_INDEX, 1, search)
          .slot(SLOT_TIME_MAP, 2, Bytes().be16(0x00, 0).be32(0x04, 0x0F).u8(0x08, 1))
          .slot(SLOT_TITLE_CELL_ADDR, 3, Bytes().be16(0x00, 1).be32(0x04, 0x07))
          .slot(SLOT_TITLE_VOBU_MAP, 4, Bytes().be32(0x00, 0x03));
  const auto run = fixture::dump(builder);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.ends_with(
      "TOAST TABLE\n---\nnumber of maps: 1\nlength of table: 19\n"
      "00000001 00000002 00000003\n"
      "\nMENU \nMENU "
      "\nTITLE SET CELL ADDRESS\n---\nnumber of VOBs: 1\n???: 0x0\nlen: 0x7\n\n\n\n"
      "\nTITLE SET VIDEO OBJECT ADDRESS MAP\n---\nnumber of units: 0\n\nlen of units: 3\n\n"
      "\n\n\n"))
      << run.out;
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
    EXPECT_TRUE(run.out.ends_with("\nMENU \nMENU \nTITLE SET \nTITLE SET ")) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
