#include "source/file_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(FileNames, SpelledAsDvdVideoSpellsThem) {
  EXPECT_EQ(ifoInformationFileName(VIDEO_MANAGER), "VIDEO_TS.IFO");
  EXPECT_EQ(ifoInformationFileName(VIDEO_MANAGER, true), "VIDEO_TS.BUP");
  EXPECT_EQ(ifoInformationFileName(7), "VTS_07_0.IFO");
  EXPECT_EQ(ifoInformationFileName(LAST_TITLE_SET, true), "VTS_99_0.BUP");
}

TEST(FileNames, AMenuVobBesideEachInformationFile) {
  EXPECT_EQ(ifoMenuVobName(VIDEO_MANAGER), "VIDEO_TS.VOB");
  EXPECT_EQ(ifoMenuVobName(12), "VTS_12_0.VOB");
  const std::optional<VobFileName> manager = vobFileName("VIDEO_TS.VOB");
  ASSERT_TRUE(manager.has_value());
  EXPECT_EQ(manager->number, VIDEO_MANAGER);
  EXPECT_EQ(manager->part, MENU_VOB);
  const std::optional<VobFileName> set = vobFileName("vts_03_0.vob");
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->number, 3U);
  EXPECT_EQ(set->part, MENU_VOB);
  // A title's VOBs hold no menus, and other files are no VOBs.
  EXPECT_NE(vobFileName("VTS_03_1.VOB")->part, MENU_VOB);
  for (const char* name : {"VTS_00_0.VOB", "VTS_03_0.IFO", "VTS_3_0.VOB", ""}) {
    EXPECT_FALSE(vobFileName(name).has_value()) << name;
  }
}

// Every VOB of a disc: the video manager's menus, a title set's menus and its titles'
// parts 1 to 9, by name in any case, and names that are none of them.
TEST(FileNames, EveryVobByNumberAndPart) {
  struct Case {
    unsigned number;
    unsigned part;
    const char* name;
  };
  for (const Case c : {Case{VIDEO_MANAGER, MENU_VOB, "VIDEO_TS.VOB"}, Case{1, 0, "VTS_01_0.VOB"},
                       Case{1, 1, "VTS_01_1.VOB"}, Case{99, 9, "VTS_99_9.VOB"}}) {
    EXPECT_EQ(ifoVobName(c.number, c.part), c.name);
    const std::optional<VobFileName> parsed = vobFileName(c.name);
    ASSERT_TRUE(parsed.has_value()) << c.name;
    EXPECT_EQ(parsed->number, c.number);
    EXPECT_EQ(parsed->part, c.part);
  }
  const std::optional<VobFileName> lower = vobFileName("vts_12_7.vob");
  ASSERT_TRUE(lower.has_value());
  EXPECT_EQ(lower->number, 12U);
  EXPECT_EQ(lower->part, 7U);
  for (const char* name : {"VTS_00_1.VOB", "VTS_01_A.VOB", "VTS_01_1.IFO", "VIDEO_TS.IFO",
                           "VTS_1_1.VOB", "VTS_01_10.VOB", "VIDEO_T1.VOB", ""}) {
    EXPECT_FALSE(vobFileName(name).has_value()) << name;
  }
}

// The other copy's extension, for a name that ends in either in any case.
TEST(FileNames, TheOtherCopysExtensionInAnyCase) {
  for (const char* name : {"VTS_01_0.BUP", "vts_01_0.bup", "VTS_01_0.Bup", "x.bUP"}) {
    EXPECT_EQ(otherCopyExtension(name), "IFO") << name;
  }
  for (const char* name : {"VTS_01_0.IFO", "video_ts.ifo", "dir/x.Ifo"}) {
    EXPECT_EQ(otherCopyExtension(name), "BUP") << name;
  }
  for (const char* name : {"BUP", "VTS_01_0.BUPX", "VTS_01_0.VOB", "IFO", ""}) {
    EXPECT_FALSE(otherCopyExtension(name).has_value()) << name;
  }
}

// The exact upper-case spelling, then the first in byte order, whatever order the names
// come in.
TEST(FileNames, OneSpellingWinsOfNamesThatDifferOnlyInCase) {
  const struct {
    const char* what;
    std::vector<std::string> seen;
    std::string kept;
  } cases[] = {
      {"one name", {"video_ts.ifo"}, "video_ts.ifo"},
      {"the upper-case spelling first", {"VIDEO_TS.IFO", "video_ts.ifo"}, "VIDEO_TS.IFO"},
      {"the upper-case spelling last",
       {"video_ts.ifo", "Video_TS.ifo", "VIDEO_TS.IFO"},
       "VIDEO_TS.IFO"},
      {"no upper-case spelling: the first in byte order",
       {"video_ts.ifo", "Video_ts.ifo", "vIDEO_TS.IFO"},
       "Video_ts.ifo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> kept;
    for (const std::string& name : c.seen) {
      keepPreferredSpelling(kept, name, "VIDEO_TS.IFO");
    }
    EXPECT_EQ(kept, c.kept);
  }
}

}  // namespace
