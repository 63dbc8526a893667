#include "main.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixture_builder.hpp"

namespace {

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

const std::string kZeroVideoSection =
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
            "ifo-report: warning: audio attributes at 0x200: 1 of 192 records lie past the header "
            "sector\n");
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

}  // namespace
