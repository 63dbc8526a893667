#include "main.hpp"

#include <gtest/gtest.h>

#include <string>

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
