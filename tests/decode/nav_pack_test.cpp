// The navigation pack decoder: start codes, the highlight information and the 18-byte
// button entries, read from sectors written byte by byte at the layout's offsets and
// from the fixture library's menu VOB writer.
#include "decode/nav_pack.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "source/disc.hpp"
#include "fixture/authored_menus.hpp"
#include "fixture/bytes.hpp"
#include "fixture/menu_vobs.hpp"
#include "fixture/temp_file.hpp"
#include "fixture/udf_images.hpp"

namespace {

using fixture::ButtonSpec;
using fixture::Bytes;
using fixture::HighlightSpec;

// A navigation pack set by hand at the offsets of the layout, PCI offset 0 at 0x2D.
Bytes handMadePack() {
  Bytes sector(2048);
  sector.put(0x000, Bytes{0x00, 0x00, 0x01, 0xBA});
  sector.put(0x00E, Bytes{0x00, 0x00, 0x01, 0xBB});
  // The length field counts the bytes after itself: 0x26 + 6 + 0x3D4 (980) = 0x400, so this packet
  // ends exactly where the next one starts. The seventh byte is the sub-stream number and already
  // counts towards the length.
  sector.put(0x026, Bytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00});
  // 0x400 + 6 + 0x3FA (1018) = 2048, so this packet fills the sector to its end.
  sector.put(0x400, Bytes{0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01});
  // 0x26 plus the seven bytes of start code, length and sub-stream gives 0x2D, and the offsets
  // below count from there.
  constexpr std::size_t PCI = 0x2D;
  sector.be32(PCI + 0x00, 0x1234);      // this pack's sector
  sector.be16(PCI + 0x60, 0x0001);      // new highlight
  sector.be32(PCI + 0x62, 90000);       // start time
  sector.be32(PCI + 0x66, 0xFFFFFFFF);  // end time
  sector.be32(PCI + 0x6A, 450000);      // selection end time
  // The group count sits in the top hex digit of this word: 0x1000 reads as 1 group, and 0x3123 in
  // a later test reads as 3.
  sector.be16(PCI + 0x6E, 0x1000);      // one group
  sector.u8(PCI + 0x70, 0);             // button offset
  sector.u8(PCI + 0x71, 2);             // buttons
  sector.u8(PCI + 0x72, 2);             // selectable by number
  sector.u8(PCI + 0x74, 1);             // forced select
  sector.u8(PCI + 0x75, 2);             // forced activate
  // Button 1: colour set 2, x 100-300, auto-action 1, y 100-160, up 2, down 2, right 1,
  // JumpVTS_TT 1. 2 bits of 2, 10 bits of 100 (0x064), 2 zero bits, 10 bits of 300
  // (0x12C): 10 000110 | 0100 00 01 | 00101100.
  sector.put(PCI + 0x8E, Bytes{0x86, 0x41, 0x2C, 0x46, 0x40, 0xA0, 0x02, 0x02, 0x00, 0x01, 0x30,
                               0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00});
  // Button 2: colour set 1, x 100-300, y 200-260, up 1, down 1.
  sector.put(PCI + 0x8E + 18, Bytes{0x46, 0x41, 0x2C, 0x0C, 0x81, 0x04, 0x01, 0x01, 0x00, 0x00,
                                    0x30, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00});
  // The y bytes pack like the x bytes. Button 1 has 46 40 A0: 01 is the auto-action, 000110 0100
  // is 100, two zero bits follow, and 00 10100000 is 160.
  return sector;
}

TEST(NavPack, ReadsTheHighlightAndTheButtonsWhereTheLayoutPutsThem) {
  const Bytes sector = handMadePack();
  const NavPackReading reading = readNavPack(sector.view());
  // The assertion stops the test before the empty optional is dereferenced, and prints the
  // decoder's own reason for refusing the sector.
  ASSERT_TRUE(reading.highlight.has_value()) << reading.fault;
  const Highlight& h = *reading.highlight;
  EXPECT_EQ(h.packSector, 0x1234U);
  EXPECT_EQ(h.status, 1U);
  EXPECT_TRUE(bringsButtons(h));
  EXPECT_EQ(h.startTime, 90000U);
  EXPECT_EQ(h.endTime, 0xFFFFFFFFU);
  EXPECT_EQ(h.selectionEndTime, 450000U);
  EXPECT_EQ(h.groups, 1U);
  EXPECT_EQ(h.buttonCount, 2U);
  EXPECT_EQ(h.numericButtons, 2U);
  EXPECT_EQ(h.forcedSelect, 1U);
  EXPECT_EQ(h.forcedActivate, 2U);
  // The size is asserted because the two index expressions below would otherwise run past the
  // vector.
  ASSERT_EQ(h.buttons.size(), 2U);
  const Button& one = h.buttons[0];
  // The number is not stored in the 18-byte entry; it follows from the entry's place in the table
  // and counts from 1.
  EXPECT_EQ(one.number, 1U);
  EXPECT_EQ(one.colourSet, 2U);
  EXPECT_EQ(one.xStart, 100U);
  EXPECT_EQ(one.xEnd, 300U);
  EXPECT_EQ(one.autoAction, 1U);
  EXPECT_EQ(one.yStart, 100U);
  EXPECT_EQ(one.yEnd, 160U);
  // The four neighbours are bytes 6 to 9 of the entry in the order up, down, left, right. Button 1
  // holds 02 02 00 01, so a swapped pair of left and right would show here.
  EXPECT_EQ(one.up, 2U);
  EXPECT_EQ(one.down, 2U);
  EXPECT_EQ(one.left, 0U);
  EXPECT_EQ(one.right, 1U);
  EXPECT_EQ(one.command, (std::array<std::uint8_t, 8>{0x30, 0x03, 0, 0, 0, 0x01, 0, 0}));
  const Button& two = h.buttons[1];
  EXPECT_EQ(two.number, 2U);
  EXPECT_EQ(two.colourSet, 1U);
  EXPECT_EQ(two.yStart, 200U);
  // 260 does not fit in eight bits, so this checks that the two high bits are taken from the byte
  // before: 0x81 ends in 01, 0x04 follows, and 01 00000100 is 260.
  EXPECT_EQ(two.yEnd, 260U);
  EXPECT_EQ(two.autoAction, 0U);
  EXPECT_EQ(two.up, 1U);
  // This covers the problems of the highlight as a whole; those of single buttons are kept in a
  // separate list per button.
  EXPECT_TRUE(checkHighlight(h).highlight.empty());
}

// The writer puts each field where the hand-made pack has it.
TEST(NavPack, TheFixtureWriterWritesTheLayoutByteForByteWhereTheFieldsAre) {
  const Bytes hand = handMadePack();
  // The spec names neither the button mode nor the button count, yet both lie in the range
  // compared below, so the writer has to come up with 0x1000 and 2 by itself.
  const Bytes written = fixture::navigationPack(
      0x1234, HighlightSpec{.status = 1,
                            .startTime = 90000,
                            .endTime = 0xFFFFFFFF,
                            .selectionEndTime = 450000,
                            .forcedSelect = 1,
                            .forcedActivate = 2,
                            .buttons = {{.colourSet = 2,
                                         .xStart = 100,
                                         .xEnd = 300,
                                         .yStart = 100,
                                         .yEnd = 160,
                                         .autoAction = 1,
                                         .up = 2,
                                         .down = 2,
                                         .right = 1,
                                         .command = {0x30, 0x03, 0, 0, 0, 0x01, 0, 0}},
                                        {.colourSet = 1,
                                         .xStart = 100,
                                         .xEnd = 300,
                                         .yStart = 200,
                                         .yEnd = 260,
                                         .up = 1,
                                         .down = 1,
                                         .command = {0x30, 0x03, 0, 0, 0, 0x02, 0, 0}}}});
  // Asserted first because the loop below indexes both byte vectors at the same positions without
  // a bounds check.
  ASSERT_EQ(written.size(), 2048U);
  // The start codes, and the PCI from its first byte to the end of the second button.
  for (const auto& [from, to] :
       std::vector<std::pair<std::size_t, std::size_t>>{{0x000, 0x004},
                                                        {0x00E, 0x012},
                                                        {0x026, 0x02D},
                                                        {0x400, 0x407},
                                                        {0x02D, 0x02D + 0x8E + 36}}) {
    // The ranges are half open. The last runs from 0x2D up to, not including, 0xDF, which is 0x8E
    // bytes of highlight fields and two entries of 18, and it takes in the bytes the hand-made
    // pack never sets.
    for (std::size_t at = from; at < to; ++at) {
      EXPECT_EQ(written.vector()[at], hand.vector()[at]) << "at 0x" << std::hex << at;
    }
  }
}

// One way to spoil a good pack: the byte at offset "at" becomes "value", and the decoder must then
// answer with exactly the text in "fault".
struct NotAPackCase {
  std::string_view what;
  std::size_t at;
  std::uint8_t value;
  std::string_view fault;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its description;
// without it a failure would show the struct as raw bytes. It has to stay in the same namespace as
// the struct.
std::ostream& operator<<(std::ostream& os, const NotAPackCase& c) {
  return os << c.what;
}

// Each row changes a single byte, so the fault can have no other cause. The three PCI rows hit the
// start code (0x026 + 3), the length (+ 5) and the sub-stream (+ 6) and share one message, because
// the decoder reports the whole expected seven bytes, not the byte that differs.
const NotAPackCase NOT_A_PACK_CASES[] = {
    {"no pack header", 0x003, 0xB9, "no pack header (00 00 01 ba) at 0x000"},
    {"no system header", 0x00E, 0x01, "no system header (00 00 01 bb) at 0x00e"},
    {"a PCI packet of another stream", 0x029, 0xBE,
     "no PCI packet (00 00 01 bf, length 03 d4, sub-stream 00) at 0x026"},
    {"a PCI packet of another length", 0x02B, 0xD5,
     "no PCI packet (00 00 01 bf, length 03 d4, sub-stream 00) at 0x026"},
    {"a PCI packet of sub-stream 1", 0x02C, 0x01,
     "no PCI packet (00 00 01 bf, length 03 d4, sub-stream 00) at 0x026"},
    {"no DSI packet", 0x400, 0xFF,
     "no DSI packet (00 00 01 bf, length 03 fa, sub-stream 01) at 0x400"},
    {"a DSI packet of sub-stream 0", 0x406, 0x00,
     "no DSI packet (00 00 01 bf, length 03 fa, sub-stream 01) at 0x400"},
};

class NotAPack : public testing::TestWithParam<NotAPackCase> {};

TEST_P(NotAPack, IsNotDecodedAndSaysWhichStartCodeIsMissing) {
  Bytes sector = handMadePack();
  // The pack is complete and readable until this write, which the first test of the file proves.
  sector.u8(GetParam().at, GetParam().value);
  const NavPackReading reading = readNavPack(sector.view());
  EXPECT_FALSE(reading.highlight.has_value());
  // The text is compared whole, so rewording a message in the decoder means changing the table
  // too.
  EXPECT_EQ(reading.fault, GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(StartCodes, NotAPack, testing::ValuesIn(NOT_A_PACK_CASES));

TEST(NavPack, FillerAndShortSectorsAreNotNavigationPacks) {
  // Filler gets past the pack header check and fails at the system header, while the empty sector
  // below fails at the pack header: the codes are checked in sector order and the first one
  // missing is reported.
  EXPECT_EQ(readNavPack(fixture::fillerSector().view()).fault,
            "no system header (00 00 01 bb) at 0x00e");
  Bytes zero(2048);
  EXPECT_EQ(readNavPack(zero.view()).fault, "no pack header (00 00 01 ba) at 0x000");
  const Bytes whole = handMadePack();
  // All start codes are still present in the cut view, so the answer shows that the size is
  // checked before them. The view points into "whole", which has to outlive it.
  const ByteView cut(whole.span().first(2047));
  EXPECT_EQ(readNavPack(cut).fault, "2047 bytes, not a whole sector of 2048");
  EXPECT_EQ(readNavPack(ByteView()).fault, "0 bytes, not a whole sector of 2048");
}

TEST(NavPack, ThreeGroupsHoldTwelveButtonsEach) {
  // The count is per group: 3 groups with 2 buttons each must give 6 buttons, though the count
  // field holds 2.
  HighlightSpec spec{.buttonMode = 0x3123, .buttonCount = 2};
  // Entries 1, 2 (group 1), 13, 14 (group 2) and 25, 26 (group 3) carry x = entry.
  spec.buttons.resize(26);
  // With three groups the 36 entries split into 12 each, so button n of group g is entry (g - 1) *
  // 12 + n: group 3, button 2 is entry 26. The entries between stay at their defaults and must not
  // turn up in the result.
  for (unsigned entry : {1U, 2U, 13U, 14U, 25U, 26U}) {
    spec.buttons[entry - 1] = {.xStart = entry, .xEnd = entry + 10, .yEnd = 1};
  }
  const Bytes pack = fixture::navigationPack(7, spec);
  const NavPackReading reading = readNavPack(pack.view());
  ASSERT_TRUE(reading.highlight.has_value());
  const Highlight& h = *reading.highlight;
  EXPECT_EQ(h.groups, 3U);
  EXPECT_EQ(h.buttonMode, 0x3123U);  // display types kept raw
  // Buttons come out group by group with the unused entries skipped, and their numbers start again
  // at 1 in each group.
  ASSERT_EQ(h.buttons.size(), 6U);
  const unsigned groups[] = {1, 1, 2, 2, 3, 3};
  const unsigned numbers[] = {1, 2, 1, 2, 1, 2};
  // xStart was set to the entry number, so it reveals which table entry each decoded button was
  // read from.
  const unsigned xs[] = {1, 2, 13, 14, 25, 26};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(h.buttons[i].group, groups[i]);
    EXPECT_EQ(h.buttons[i].number, numbers[i]);
    EXPECT_EQ(h.buttons[i].xStart, xs[i]);
  }
}

TEST(NavPack, StatusSaysWhetherTheUnitBringsButtons) {
  // Indexed by status: 1 and 3 bring buttons, 0 and 2 do not.
  const bool brings[] = {false, true, false, true};
  for (unsigned status = 0; status < 4; ++status) {
    // The pack is a temporary that is gone after this statement, so the reading must own what it
    // returns and not point into the sector.
    const NavPackReading reading =
        readNavPack(fixture::navigationPack(0, HighlightSpec{.status = status}).view());
    ASSERT_TRUE(reading.highlight.has_value());
    EXPECT_EQ(reading.highlight->status, status);
    EXPECT_EQ(bringsButtons(*reading.highlight), brings[status]) << status;
  }
}

// A hostile highlight: more buttons than its table holds, buttons that point past the
// count, forced buttons that do not exist, rectangles reversed or outside the picture.
TEST(NavPack, AHostileHighlightIsReadWithinItsTableAndEachFaultIsAProblem) {
  // The count of 40 exceeds the 36 entries of the table, and the forced-select button lies one
  // past even that count. Forced-activate 0 means no button and must raise no problem.
  HighlightSpec spec{
      .buttonMode = 0x1000, .buttonCount = 40, .forcedSelect = 41, .forcedActivate = 0};
  // All 36 entries get a valid rectangle, so the table itself gives no cause for complaint.
  spec.buttons.resize(36, ButtonSpec{.xStart = 10, .xEnd = 20, .yStart = 10, .yEnd = 20});
  const NavPackReading forty = readNavPack(fixture::navigationPack(3, spec).view());
  ASSERT_TRUE(forty.highlight.has_value());
  // The count is kept as the sector states it, so that it can be reported, while the reading of
  // entries stops at 36.
  EXPECT_EQ(forty.highlight->buttonCount, 40U);
  EXPECT_EQ(forty.highlight->buttons.size(), 36U);
  const HighlightProblems fortyProblems = checkHighlight(*forty.highlight);
  // The forced button is measured against the stated count of 40, not against the 36 buttons read.
  // The lists are compared in order, so the order of the checks is part of the contract.
  EXPECT_EQ(fortyProblems.highlight,
            (std::vector<std::string>{"40 buttons: 1 button group holds at most 36 each",
                                      "forced-select button 41: no such button (buttons: 40)"}));

  // Neighbours 3 and 9 both exceed the count of 2. The second rectangle is out by one in each
  // direction, since the last column is 719 and the last row 575.
  const HighlightSpec two{
      .buttonMode = 0x0000,  // no group
      .buttonCount = 2,
      .forcedActivate = 3,
      .buttons = {{.xStart = 300, .xEnd = 100, .yStart = 10, .yEnd = 20, .up = 3, .right = 9},
                  {.xStart = 600, .xEnd = 720, .yStart = 500, .yEnd = 576}}};
  const NavPackReading reading = readNavPack(fixture::navigationPack(3, two).view());
  ASSERT_TRUE(reading.highlight.has_value());
  const HighlightProblems problems = checkHighlight(*reading.highlight);
  EXPECT_EQ(problems.highlight,
            (std::vector<std::string>{"0 button groups: a highlight has 1 to 3",
                                      "forced-activate button 3: no such button (buttons: 2)"}));
  // Both buttons are read although the mode names no group, so a group count of 0 must not make
  // the decoder return an empty list.
  ASSERT_EQ(problems.buttons.size(), 2U);
  // Faults pile up within one button, neighbours first and the rectangle last. The reversed x
  // range is reported once, and the y range that is in order adds nothing.
  EXPECT_EQ(problems.buttons[0],
            (std::vector<std::string>{"up neighbour 3: no such button (buttons: 2)",
                                      "right neighbour 9: no such button (buttons: 2)",
                                      "rectangle x 300-100, y 10-20: its start is past its end"}));
  EXPECT_EQ(
      problems.buttons[1],
      (std::vector<std::string>{"rectangle x 600-720, y 500-576: outside the 720x576 picture"}));
}

// The corners of the picture are inside it.
TEST(NavPack, ARectangleToThePictureEdgeIsInside) {
  // The end coordinates are inclusive: 719 and 575 are the last pixels of a 720x576 picture, and
  // one more in either would be a problem, as in the test above.
  const HighlightSpec edge{.buttons = {{.xStart = 0, .xEnd = 719, .yStart = 0, .yEnd = 575}}};
  const NavPackReading reading = readNavPack(fixture::navigationPack(0, edge).view());
  ASSERT_TRUE(reading.highlight.has_value());
  const HighlightProblems problems = checkHighlight(*reading.highlight);
  EXPECT_TRUE(problems.highlight.empty());
  ASSERT_EQ(problems.buttons.size(), 1U);
  EXPECT_TRUE(problems.buttons[0].empty());
}

}  // namespace

namespace {

using fixture::MenuCellKey;

// Each authored menu cell: where the fixture's information file puts its VOBUs (read
// from its cell playback entry and its menu VOBU address map with a dump of the file),
// and the two buttons its .xml authored, as their commands decode.
struct AuthoredMenuCase {
  std::string_view fixture;
  unsigned file;
  MenuCellKey cell;
  // Start sectors of the VOBUs counted from the beginning of the menu VOB; multiplied by 2048 they
  // give the byte offset of each navigation pack.
  std::vector<std::uint32_t> vobus;
  // The last sector that still belongs to the cell, inclusive.
  std::uint32_t lastVobuEnd;
  // The expected texts of decodeNavCommand for button 1 and button 2, the same for every VOBU of
  // the cell.
  std::string_view b1;
  std::string_view b2;
};

// The folder alone would not tell the cases apart: menu_langs has four rows in one file, which
// differ by language unit and pgc.
std::ostream& operator<<(std::ostream& os, const AuthoredMenuCase& c) {
  return os << c.fixture << " file " << c.file << " unit " << c.cell.languageUnit << " pgc "
            << c.cell.pgc;
}

// The four cells of menu_langs lie back to back, which shows how the sectors read: the first ends
// at 23 and the next starts at 24, then 47 and 48, then 110 and 111.
const AuthoredMenuCase AUTHORED_MENU_CASES[] = {
    {"two_titlesets",
     0,
     {1, 1, 1},
     {0, 11},
     23,
     "JumpTT 1",
     "JumpSS title set 2, title 1, its root menu"},
    {"two_titlesets", 2, {1, 1, 1}, {0, 30}, 62, "JumpVTS_TT 1", "JumpVTS_TT 2"},
    {"pal_16x9", 1, {1, 1, 1}, {0}, 18, "JumpVTS_TT 1", "JumpVTS_TT 2"},
    {"still_cells", 1, {1, 1, 1}, {0}, 18, "JumpVTS_TT 1", "JumpVTS_PTT title 1, chapter 3"},
    {"menu_langs", 1, {1, 1, 1}, {0, 11}, 23, "JumpVTS_TT 1", "LinkPGCN 2"},
    {"menu_langs", 1, {1, 2, 1}, {24, 35}, 47, "GPRM15 = 1; LinkTailPGC", "LinkPGCN 1"},
    {"menu_langs", 1, {2, 1, 1}, {48, 78}, 110, "JumpVTS_TT 1", "LinkPGCN 2"},
    {"menu_langs", 1, {2, 2, 1}, {111, 141}, 173, "GPRM15 = 1; LinkTailPGC", "LinkPGCN 1"},
};

class AuthoredMenu : public testing::TestWithParam<AuthoredMenuCase> {};

// The VOB and the information file are read independently and checked against each other: the
// file's cell table gives the sectors, and the packs found at those sectors must name the same
// sectors and hold the authored buttons.
TEST_P(AuthoredMenu, ItsVobHoldsTheAuthoredButtonsAtTheSectorsItsFileNames) {
  const AuthoredMenuCase& c = GetParam();
  const std::vector<fixture::AuthoredMenuVob> vobs =
      fixture::authoredMenuVobs(std::string(c.fixture));
  const auto vob = std::find_if(vobs.begin(), vobs.end(), [&](const fixture::AuthoredMenuVob& v) {
    return v.file == c.file;
  });
  // A failed search returns the end iterator, which is dereferenced further down, so the test has
  // to stop here. The same holds for the cell below.
  ASSERT_NE(vob, vobs.end());
  const std::optional<std::string> ifo = fixture::readFile(
      fixture::authoredFolder(std::string(c.fixture)) + "/" + ifoInformationFileName(c.file));
  ASSERT_TRUE(ifo.has_value());
  // The file arrives as a string of char; the copy turns it into the unsigned bytes the parser
  // takes.
  const std::vector<std::uint8_t> ifoBytes(ifo->begin(), ifo->end());
  const std::vector<fixture::MenuCell> cells = fixture::menuCells(ifoBytes);
  const auto cell = std::find_if(cells.begin(), cells.end(),
                                 [&](const fixture::MenuCell& m) { return m.key == c.cell; });
  ASSERT_NE(cell, cells.end());
  EXPECT_EQ(cell->vobus, c.vobus);
  EXPECT_EQ(cell->lastVobuEnd, c.lastVobuEnd);

  const std::vector<std::uint8_t> bytes =
      fixture::authoredMenuVobBytes(std::string(c.fixture), *vob);
  // In each row the pack sectors and the filler sector lie before lastVobuEnd, so this one check
  // keeps all the slices below inside the VOB.
  ASSERT_GT(bytes.size(), std::size_t{c.lastVobuEnd} * 2048);
  for (std::size_t v = 0; v < c.vobus.size(); ++v) {
    // For example, VOBU start 11 begins at byte 22528. The sector number is widened before the
    // multiplication so that the product is not computed in 32 bits.
    const ByteView sector = ByteView(bytes).sub(std::size_t{c.vobus[v]} * 2048);
    // sub() leaves everything up to the end of the VOB, so the view is trimmed to the one sector
    // the decoder works on.
    const NavPackReading reading = readNavPack(ByteView(sector.bytes().first(2048)));
    ASSERT_TRUE(reading.highlight.has_value()) << reading.fault;
    const Highlight& h = *reading.highlight;
    // The pack states its own position, which ties the sector listed in the information file to
    // the one actually read.
    EXPECT_EQ(h.packSector, c.vobus[v]);
    // The still menu's buttons come with its first VOBU; later ones keep them.
    EXPECT_EQ(h.status, v == 0 ? 1U : 2U);
    EXPECT_EQ(h.buttonCount, 2U);
    ASSERT_EQ(h.buttons.size(), 2U);
    EXPECT_EQ(decodeNavCommand(h.buttons[0].command).text, c.b1);
    EXPECT_EQ(decodeNavCommand(h.buttons[1].command).text, c.b2);
    // spu_menu_*.xml: b1 x0=100 y0=100 x1=300 y1=160, b2 x0=100 y0=200 x1=300 y1=260.
    EXPECT_EQ((std::array{h.buttons[0].xStart, h.buttons[0].yStart, h.buttons[0].xEnd,
                          h.buttons[0].yEnd}),
              (std::array{100U, 100U, 300U, 160U}));
    EXPECT_EQ((std::array{h.buttons[1].xStart, h.buttons[1].yStart, h.buttons[1].xEnd,
                          h.buttons[1].yEnd}),
              (std::array{100U, 200U, 300U, 260U}));
    const HighlightProblems problems = checkHighlight(h);
    EXPECT_TRUE(problems.highlight.empty());
    EXPECT_TRUE(problems.buttons[0].empty() && problems.buttons[1].empty());
  }
  // The sector after a VOBU's navigation pack is filler, not a pack.
  const ByteView next = ByteView(bytes).sub(std::size_t{c.vobus[0] + 1} * 2048);
  EXPECT_FALSE(readNavPack(ByteView(next.bytes().first(2048))).highlight.has_value());
}

// The instantiated suite is named Fixtures/AuthoredMenu, so it does not collide with the plain
// AuthoredMenu test below.
INSTANTIATE_TEST_SUITE_P(Fixtures, AuthoredMenu, testing::ValuesIn(AUTHORED_MENU_CASES));

// The fixtures without menus have no menu VOB.
TEST(AuthoredMenu, FixturesWithoutMenusHaveNoVob) {
  EXPECT_TRUE(fixture::authoredMenuVobs("ntsc_4x3").empty());
  EXPECT_TRUE(fixture::authoredMenuVobs("large_tables").empty());
}

}  // namespace

namespace {

using fixture::HostileMenu;

// Reads the first sector of the title set's menu VOB and passes on the highlight without the
// reason for a failure. A VOB shorter than a sector is handed over as it is, and the decoder then
// refuses it by size; without the min, first() would reach past the end.
std::optional<Highlight> firstPackOf(const fixture::DiscFolder& folder) {
  const std::vector<std::uint8_t>& vob = folder.at("VTS_01_0.VOB").bytes;
  return readNavPack(ByteView(std::span(vob).first(std::min<std::size_t>(vob.size(), 2048))))
      .highlight;
}

// The hostile menu discs hold the faults they are named for, and nothing else is
// changed: their buttons are still the authored ones.
TEST(HostileMenuDisc, EachHoldsItsFault) {
  EXPECT_FALSE(firstPackOf(fixture::hostileMenuDisc(HostileMenu::PACK_WITHOUT_START_CODES)));

  const std::optional<Highlight> forty =
      firstPackOf(fixture::hostileMenuDisc(HostileMenu::BUTTON_COUNT_OVER_36));
  ASSERT_TRUE(forty.has_value());
  EXPECT_EQ(forty->buttonCount, 40U);
  // The count is the sole problem, so the forced buttons of this disc are still in order.
  EXPECT_EQ(checkHighlight(*forty).highlight,
            (std::vector<std::string>{"40 buttons: 1 button group holds at most 36 each"}));

  const std::optional<Highlight> neighbours =
      firstPackOf(fixture::hostileMenuDisc(HostileMenu::NEIGHBOURS_PAST_THE_COUNT));
  ASSERT_TRUE(neighbours.has_value());
  // Four problems, as many as a button has neighbour fields.
  EXPECT_EQ(checkHighlight(*neighbours).buttons[0].size(), 4U);
  EXPECT_EQ(decodeNavCommand(neighbours->buttons[0].command).text, "JumpVTS_TT 1");

  const fixture::DiscFolder past = fixture::hostileMenuDisc(HostileMenu::VOBU_MAP_PAST_THE_VOB);
  const std::vector<fixture::MenuCell> pastCells =
      fixture::menuCells(past.at("VTS_01_0.IFO").bytes);
  ASSERT_FALSE(pastCells.empty());
  // The map sends the second VOBU to sector 1000000, while the VOB checked below has 19 sectors, 0
  // to 18. The first pack remains readable, so the fault shows only when the map is followed.
  EXPECT_EQ(pastCells.front().vobus, (std::vector<std::uint32_t>{0, 1000000}));
  EXPECT_EQ(past.at("VTS_01_0.VOB").bytes.size(), 19U * 2048);
  EXPECT_TRUE(firstPackOf(past).has_value());

  const fixture::DiscFolder cut = fixture::hostileMenuDisc(HostileMenu::VOB_CUT_SHORT);
  // 1000 bytes are less than one sector, so even the first pack is refused.
  EXPECT_EQ(cut.at("VTS_01_0.VOB").bytes.size(), 1000U);
  EXPECT_FALSE(firstPackOf(cut).has_value());
}

TEST(HostileMenuDisc, AMillionVobusLieInASparseVob) {
  const fixture::DiscFolder million = fixture::hostileMenuDisc(HostileMenu::MILLION_VOBUS);
  const std::vector<fixture::MenuCell> cells = fixture::menuCells(million.at("VTS_01_0.IFO").bytes);
  ASSERT_FALSE(cells.empty());
  ASSERT_EQ(cells.front().vobus.size(), 1000000U);
  // The VOBUs start two sectors apart: the last of the million starts at 2 * 999999 = 1999998 and
  // ends one sector later, which makes 2000000 sectors in all.
  EXPECT_EQ(cells.front().vobus.back(), 1999998U);
  EXPECT_EQ(cells.front().lastVobuEnd, 1999999U);
  EXPECT_TRUE(firstPackOf(million).has_value());
  const fixture::TempDirectory directory;
  fixture::writeFolder(million, directory.path());
  struct stat status {};
  // The fields of "status" mean something only after stat has succeeded, so a failure ends the
  // test.
  ASSERT_EQ(::stat(directory.file("VTS_01_0.VOB").c_str(), &status), 0);
  // 2000000 * 2048 is 4096000000 bytes, too much for a signed 32-bit int, hence the 64-bit
  // operands.
  EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), std::uint64_t{2000000} * 2048);
  // st_blocks counts units of 512 bytes actually allocated. Under 1 MiB for a file of about 4 GB
  // means that the gaps were left as holes, which needs a temporary directory on a file system
  // that supports sparse files.
  EXPECT_LT(static_cast<std::uint64_t>(status.st_blocks) * 512, std::uint64_t{1} << 20);
}

}  // namespace
