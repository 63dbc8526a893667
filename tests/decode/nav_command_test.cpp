// The decoding of one navigation command: every distinct command of the authored
// fixtures, found where its source in tests/authored/*.xml put it, and the forms the
// decoder must leave undecoded.
#include "decode/nav_command.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "decode/chain_tables.hpp"
#include "fixture/discs.hpp"
#include "io/byte_view.hpp"
#include "io/output.hpp"
#include "report/ifo_main.hpp"
#include "source/disc.hpp"

namespace {

using Bytes8 = std::array<std::uint8_t, NAV_COMMAND_SIZE>;

// Where a command stands: the first-play chain, menu chain `pgc` of language unit `lu`,
// or title chain `pgc`; all counted from 1.
enum class Domain { FIRST_PLAY, MENU, TITLE };
// Chooses which of the two counts commandBytes reads and where it starts. Both lists share one
// table, the post commands directly behind the pre commands, so finding a post command needs the
// pre count too.
enum class List { PRE, POST };

// One row holds an address, from `fixture` to `line`, and two expectations. `bytes` is what the
// disc must hold at that address; `text` and `op` are what decoding those bytes must give. A row
// whose address is wrong fails on the bytes, not on the decoding.
struct AuthoredCase {
  std::string_view fixture;
  unsigned file;  // VIDEO_MANAGER or a title set
  Domain domain;
  // Read for MENU rows alone; the others carry 0. When it is used it counts from 1, as the
  // `located` helper expects.
  unsigned lu;
  // Not read for FIRST_PLAY, where the header points at a single chain; those rows carry 1.
  unsigned pgc;
  List list;
  unsigned line;
  std::string_view source;  // what the .xml says there
  Bytes8 bytes;
  std::string_view text;
  // The bare operation name, without operands or condition: the row with the text "if (GPRM14 ==
  // 1) Goto 5" has the op Goto, and the row "GPRM14 = GPRM15" has Mov.
  std::string_view op;
};

// GoogleTest uses this to name the row in a failure message; without it the parameter would be
// shown as raw memory.
std::ostream& operator<<(std::ostream& os, const AuthoredCase& c) {
  return os << c.fixture << " file " << c.file << " pgc " << c.pgc << " line " << c.line << ": "
            << c.source;
}

// The pgc-th chain (from 1) that the search table locates.
std::optional<ByteView> located(Output& out, ByteView table, unsigned n) {
  // ifoGetPGC reports through its return value and fills the view as an output argument, so the
  // two are turned into one optional here. The index it takes starts at 0: chain 1 is index 0, and
  // an n of 0 becomes -1, which it refuses.
  ByteView found;
  if (ifoGetPGC(out, table, static_cast<int>(n) - 1, found) != 0) {
    return std::nullopt;
  }
  return found;
}

// Finds the program chain a row names, by one of three routes: a header offset, a unit table
// followed by a unit, or the title table. An absent slot or an entry that cannot be located gives
// nothing, which the test then reports as a missing command.
std::optional<ByteView> chainOf(Output& out, const ifo_t& ifo, const AuthoredCase& c) {
  switch (c.domain) {
    case Domain::FIRST_PLAY:
      // The 32-bit value at 0x84 of the header is the chain's offset, counted from the start of
      // the header itself, so no search table is involved.
      return ifoHeader(ifo).sub(ifoHeader(ifo).be32(0x84));
    case Domain::MENU: {
      const std::optional<ByteView> units = ifoSlot(ifo, SLOT_MENU_PGCIT);
      if (!units) {
        return std::nullopt;
      }
      // The unit table and each language unit begin with the same kind of search table, so one
      // helper serves twice: first for the unit, then, within the unit's view, for the chain. The
      // inner offsets count from the unit, not from the unit table.
      const std::optional<ByteView> lu = located(out, *units, c.lu);
      return lu ? located(out, *lu, c.pgc) : std::nullopt;
    }
    // Stands for TITLE. Written as the default, it also makes the function return on every path,
    // whatever value the enum holds.
    default: {
      const std::optional<ByteView> titles = ifoSlot(ifo, SLOT_TITLE_PGCIT);
      return titles ? located(out, *titles, c.pgc) : std::nullopt;
    }
  }
}

// The command's bytes, read from its chain's command table: pre commands from 0x08,
// post commands after them.
std::optional<Bytes8> commandBytes(const AuthoredCase& c) {
  std::string report;
  std::string diagnostics;
  // Loading and locating need somewhere to write. The text is not examined: a row that cannot be
  // reached shows up as an empty result instead.
  Output out(report, diagnostics);
  // The disc is opened afresh for every row, so rows share no state and can run alone or in any
  // order.
  const Disc disc = fixture::authoredDisc(std::string(c.fixture));
  const std::unique_ptr<ifo_t> ifo = disc.load(out, c.file);
  if (!ifo) {
    return std::nullopt;
  }
  const std::optional<ByteView> pgc = chainOf(out, *ifo, c);
  // The 16-bit value at 0xE4 of a chain is the offset of its command table, and 0 means the chain
  // has none. Testing `pgc` first keeps the read from going through an empty optional. Without the
  // test for 0, the chain's own first bytes would be taken for command counts.
  if (!pgc || pgc->be16(0xE4) == 0) {
    return std::nullopt;
  }
  const ByteView table = pgc->sub(pgc->be16(0xE4));
  // The table's header gives the number of pre commands in bytes 0-1 and of post commands in bytes
  // 2-3; the commands start at byte 8.
  const unsigned count = c.list == List::PRE ? table.be16(0) : table.be16(2);
  // This must come before `at` is computed: `line` is unsigned, so a 0 would wrap round in c.line
  // - 1 instead of giving a negative number.
  if (c.line == 0 || c.line > count) {
    return std::nullopt;
  }
  // With two pre commands the post list starts at 8 + 8 * 2 = 24, and post command 5 stands at 24
  // + 8 * 4 = 56. The count is widened to size_t before it is multiplied.
  const std::size_t first = c.list == List::PRE ? 8 : 8 + 8 * std::size_t{table.be16(0)};
  const std::size_t at = first + 8 * (c.line - 1);
  // The count alone does not prove the command is there, because it is just a number in the file.
  // All 8 bytes have to lie within the view before they are read.
  if (!table.fits(at, NAV_COMMAND_SIZE)) {
    return std::nullopt;
  }
  // The bytes are copied out because the disc and the loaded file are locals here and are gone
  // when the function returns.
  Bytes8 bytes{};
  for (std::size_t b = 0; b < bytes.size(); ++b) {
    bytes[b] = table.u8(at + b);
  }
  return bytes;
}

// Each distinct command of the authored fixtures once, where its source put it. The
// menus' SetHL_BTNN, LinkPGCN and Exit and the first-play JumpTT are what the authoring
// tool adds around what the .xml says.
const AuthoredCase AUTHORED_CASES[] = {
    {"two_titlesets",
     VIDEO_MANAGER,
     Domain::FIRST_PLAY,
     0,
     1,
     List::PRE,
     1,
     "<fpc>jump menu 1;",
     {0x30, 0x06, 0x00, 0x01, 0x00, 0xc0, 0x00, 0x00},
     "JumpSS the video manager's menu chain 1",
     "JumpSS"},
    {"two_titlesets",
     VIDEO_MANAGER,
     Domain::MENU,
     1,
     1,
     List::PRE,
     1,
     "the title menu's buttons",
     {0x56, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00},
     "SetHL_BTNN button 1",
     "SetHL_BTNN"},
    {"two_titlesets",
     VIDEO_MANAGER,
     Domain::MENU,
     1,
     1,
     List::POST,
     1,
     "a menu's end",
     {0x30, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     "Exit",
     "Exit"},
    {"two_titlesets",
     1,
     Domain::TITLE,
     0,
     1,
     List::POST,
     1,
     "<post>call vmgm menu 1;",
     {0x30, 0x08, 0x00, 0x01, 0x01, 0xc0, 0x00, 0x00},
     "CallSS the video manager's menu chain 1, resume at cell 1",
     "CallSS"},
    {"two_titlesets",
     2,
     Domain::MENU,
     1,
     2,
     List::PRE,
     1,
     "the chapter menu's link to the root",
     {0x20, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
     "LinkPGCN 1",
     "LinkPGCN"},
    {"two_titlesets",
     2,
     Domain::TITLE,
     0,
     1,
     List::POST,
     1,
     "<post>jump title 2;",
     {0x30, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00},
     "JumpVTS_TT 2",
     "JumpVTS_TT"},
    {"pal_16x9",
     VIDEO_MANAGER,
     Domain::FIRST_PLAY,
     0,
     1,
     List::PRE,
     1,
     "the title set's root menu",
     {0x30, 0x06, 0x00, 0x01, 0x01, 0x83, 0x00, 0x00},
     "JumpSS title set 1, title 1, its root menu",
     "JumpSS"},
    {"pal_16x9",
     1,
     Domain::MENU,
     1,
     1,
     List::PRE,
     1,
     "<pre>{ audio=0; }",
     {0x51, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00},
     "SetSTN audio 0",
     "SetSTN"},
    {"pal_16x9",
     1,
     Domain::TITLE,
     0,
     1,
     List::PRE,
     1,
     "<pre>{ audio=1; subtitle=64; }",
     {0x51, 0x00, 0x00, 0x81, 0xc0, 0x00, 0x00, 0x00},
     "SetSTN audio 1, sub-picture 0 on",
     "SetSTN"},
    {"pal_16x9",
     1,
     Domain::TITLE,
     0,
     2,
     List::POST,
     1,
     "<post>call menu;",
     {0x30, 0x08, 0x00, 0x00, 0x01, 0x87, 0x00, 0x00},
     "CallSS the title set's chapter menu, resume at cell 1",
     "CallSS"},
    {"ntsc_4x3",
     VIDEO_MANAGER,
     Domain::FIRST_PLAY,
     0,
     1,
     List::PRE,
     1,
     "<vmgm/>: play title 1",
     {0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00},
     "JumpTT 1",
     "JumpTT"},
    // The audio menu's button { audio=0; jump title 1; }, run from the post commands.
    {"menu_langs",
     1,
     Domain::MENU,
     1,
     2,
     List::POST,
     1,
     "{ audio=0; jump title 1; }",
     {0x61, 0x00, 0x00, 0x0e, 0x00, 0x0f, 0x00, 0x00},
     "GPRM14 = GPRM15",
     "Mov"},
    {"menu_langs",
     1,
     Domain::MENU,
     1,
     2,
     List::POST,
     2,
     "{ audio=0; jump title 1; }",
     {0x71, 0x00, 0x00, 0x0f, 0x00, 0x00, 0x00, 0x00},
     "GPRM15 = 0",
     "Mov"},
    {"menu_langs",
     1,
     Domain::MENU,
     1,
     2,
     List::POST,
     3,
     "{ audio=0; jump title 1; }",
     {0x00, 0xa1, 0x00, 0x0e, 0x00, 0x01, 0x00, 0x05},
     "if (GPRM14 == 1) Goto 5",
     "Goto"},
    {"menu_langs",
     1,
     Domain::MENU,
     2,
     2,
     List::POST,
     5,
     "{ audio=0; jump title 1; }",
     {0x51, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00},
     "SetSTN audio 0",
     "SetSTN"},
    {"menu_langs",
     1,
     Domain::MENU,
     2,
     2,
     List::POST,
     6,
     "{ audio=0; jump title 1; }",
     {0x30, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00},
     "JumpVTS_TT 1",
     "JumpVTS_TT"},
    {"still_cells",
     1,
     Domain::TITLE,
     0,
     1,
     List::POST,
     1,
     "<post>call menu;",
     {0x30, 0x08, 0x00, 0x00, 0x01, 0x87, 0x00, 0x00},
     "CallSS the title set's chapter menu, resume at cell 1",
     "CallSS"},
};

// Empty on purpose: it ties a suite name to the parameter type, and GetParam comes from the base
// class.
class AuthoredCommand : public testing::TestWithParam<AuthoredCase> {};

// Links two facts through the row's bytes: the disc holds them at the stated place, and the
// decoder turns them into the stated text. The authored fixtures hold nothing the decoder has to
// leave open, so fullyDecoded is expected for every row.
TEST_P(AuthoredCommand, StandsWhereItsSourcePutItAndDecodesToItsText) {
  const AuthoredCase& c = GetParam();
  const std::optional<Bytes8> bytes = commandBytes(c);
  // Has to stop the test when it fails, since the next line reads through the optional.
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, c.bytes);
  // Decodes the row's bytes, not those read from the disc, so the text check keeps its meaning
  // even when the disc comparison above has failed.
  const NavCommand command = decodeNavCommand(c.bytes);
  EXPECT_EQ(command.text, c.text);
  EXPECT_EQ(command.op, c.op);
  EXPECT_TRUE(command.fullyDecoded);
}

// Makes each row a test of its own, so one failing row neither hides nor stops the others.
INSTANTIATE_TEST_SUITE_P(Fixtures, AuthoredCommand, testing::ValuesIn(AUTHORED_CASES));

// Every form of the encoding, one row each: the encoding's own examples (marked
// "example"), a row for each operation, condition and link a form may carry, and the
// forms left undecoded.
struct FormCase {
  // Names the row in failure messages. A leading "example" is a label for the reader; the test
  // treats such rows like the rest.
  std::string_view what;
  Bytes8 bytes;
  // Compared exactly, including the tail that tells how far decoding went, as in "JumpTT 1; its
  // condition not decoded". A command with nothing decoded has the text "not decoded" and the op
  // "unknown".
  std::string_view text;
  // For a setting that carries a link this is the setting's name: "GPRM5 = 256; LinkPGCN 8" has
  // the op Mov. It becomes the link's name when a type 4 to 6 command has no setting, as in "if
  // (GPRM2 == 5) LinkTailPGC".
  std::string_view op;
  // False has two causes: a part of the command that was left open, and a register byte that names
  // no register. In the second case the text looks complete, as in "GPRM1 = register 0x98", so the
  // flag is what tells them apart.
  bool fullyDecoded;
};

std::ostream& operator<<(std::ostream& os, const FormCase& c) {
  return os << c.what;
}

// To read a row, take the type from the top three bits of byte 0: 0x20 and 0x30 are type 1, 0x71
// is type 3, 0x93 type 4, 0xd1 type 6. In the arithmetic forms bit 4 makes the source a number
// instead of a register: 0x71 gives "GPRM5 = 0", 0x61 gives "GPRM14 = GPRM15". In byte 1, bits 6-4
// hold the comparison, and in type 0 bit 7 makes its right side a number: 0xb1 is an immediate !=
// with operation 1, so "if (GPRM1 != 0) Goto 4".
const FormCase FORM_CASES[] = {
    // Type 0: special commands, with a condition on b3 against b4-b5 or register b5.
    {"Nop", {0x00, 0x00, 0, 0, 0, 0, 0, 0}, "Nop", "Nop", true},
    {"Goto", {0x00, 0x01, 0, 0, 0, 0, 0, 0x03}, "Goto 3", "Goto", true},
    {"example Break", {0x00, 0x02, 0, 0, 0, 0, 0, 0}, "Break", "Break", true},
    {"SetTmpPML", {0x00, 0x03, 0, 0, 0, 0, 0x04, 0x02}, "SetTmpPML 4, Goto 2", "SetTmpPML", true},
    {"SetTmpPML to level 15",
     {0x00, 0x03, 0, 0, 0, 0, 0x0f, 0x02},
     "SetTmpPML 15, Goto 2",
     "SetTmpPML",
     true},
    {"a compare of the highest system register",
     {0x00, 0x21, 0x00, 0x97, 0x00, 0x03, 0x00, 0x01},
     "if (SPRM23 == GPRM3) Goto 1",
     "Goto",
     true},
    {"example Goto on an immediate compare",
     {0x00, 0xb1, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04},
     "if (GPRM1 != 0) Goto 4",
     "Goto",
     true},
    {"example Goto on GPRM14 == 1",
     {0x00, 0xa1, 0x00, 0x0e, 0x00, 0x01, 0x00, 0x05},
     "if (GPRM14 == 1) Goto 5",
     "Goto",
     true},
    {"Goto against a system register",
     {0x00, 0x71, 0x00, 0x02, 0x00, 0x88, 0x00, 0x01},
     "if (GPRM2 < SPRM8) Goto 1",
     "Goto",
     true},
    {"Break on a bitwise and",
     {0x00, 0x92, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00},
     "if (GPRM3 & 4) Break",
     "Break",
     true},
    {"Goto on >=", {0x00, 0xc1, 0, 0x03, 0, 0x02, 0, 0x01}, "if (GPRM3 >= 2) Goto 1", "Goto", true},
    {"Goto on >", {0x00, 0xd1, 0, 0x03, 0, 0x02, 0, 0x01}, "if (GPRM3 > 2) Goto 1", "Goto", true},
    {"Goto on <=", {0x00, 0xe1, 0, 0x03, 0, 0x02, 0, 0x01}, "if (GPRM3 <= 2) Goto 1", "Goto", true},
    {"special command 4", {0x00, 0x04, 0, 0, 0, 0, 0, 0}, "not decoded", "unknown", false},

    // Type 1, links: a condition as in type 0, the parameters in b6-b7.
    {"example LinkPGCN", {0x20, 0x04, 0, 0, 0, 0, 0, 0x01}, "LinkPGCN 1", "LinkPGCN", true},
    {"example LinkCN", {0x20, 0x07, 0, 0, 0, 0, 0, 0x01}, "LinkCN 1", "LinkCN", true},
    {"example LinkCN on an immediate compare",
     {0x20, 0xf7, 0x00, 0x05, 0x00, 0x02, 0x00, 0x01},
     "if (GPRM5 < 2) LinkCN 1",
     "LinkCN",
     true},
    {"example LinkCN on a not-equal compare",
     {0x20, 0xb7, 0x00, 0x0e, 0x00, 0x03, 0x00, 0x01},
     "if (GPRM14 != 3) LinkCN 1",
     "LinkCN",
     true},
    {"LinkCN with a button",
     {0x20, 0x07, 0, 0, 0, 0, 0x08, 0x03},
     "LinkCN 3, button 2",
     "LinkCN",
     true},
    {"LinkPTTN with a button",
     {0x20, 0x05, 0, 0, 0, 0, 0x0d, 0x02},
     "LinkPTTN 258, button 3",
     "LinkPTTN",
     true},
    {"LinkPGN with a button",
     {0x20, 0x06, 0, 0, 0, 0, 0x0c, 0x02},
     "LinkPGN 2, button 3",
     "LinkPGN",
     true},
    {"LinkPGN: bit 7 is not part of the program",
     {0x20, 0x06, 0, 0, 0, 0, 0, 0x82},
     "LinkPGN 2",
     "LinkPGN",
     true},
    {"LinkNoLink with a button",
     {0x20, 0x01, 0, 0, 0, 0, 0x04, 0x00},
     "LinkNoLink, button 1",
     "LinkNoLink",
     true},
    {"LinkTopC", {0x20, 0x01, 0, 0, 0, 0, 0, 0x01}, "LinkTopC", "LinkTopC", true},
    {"LinkNextC", {0x20, 0x01, 0, 0, 0, 0, 0, 0x02}, "LinkNextC", "LinkNextC", true},
    {"LinkPrevC", {0x20, 0x01, 0, 0, 0, 0, 0, 0x03}, "LinkPrevC", "LinkPrevC", true},
    {"LinkTopPG", {0x20, 0x01, 0, 0, 0, 0, 0, 0x05}, "LinkTopPG", "LinkTopPG", true},
    {"LinkNextPG", {0x20, 0x01, 0, 0, 0, 0, 0, 0x06}, "LinkNextPG", "LinkNextPG", true},
    {"LinkPrevPG", {0x20, 0x01, 0, 0, 0, 0, 0, 0x07}, "LinkPrevPG", "LinkPrevPG", true},
    {"LinkTopPGC", {0x20, 0x01, 0, 0, 0, 0, 0, 0x09}, "LinkTopPGC", "LinkTopPGC", true},
    {"LinkNextPGC", {0x20, 0x01, 0, 0, 0, 0, 0, 0x0a}, "LinkNextPGC", "LinkNextPGC", true},
    {"LinkPrevPGC", {0x20, 0x01, 0, 0, 0, 0, 0, 0x0b}, "LinkPrevPGC", "LinkPrevPGC", true},
    {"LinkGoUpPGC", {0x20, 0x01, 0, 0, 0, 0, 0, 0x0c}, "LinkGoUpPGC", "LinkGoUpPGC", true},
    {"LinkTailPGC", {0x20, 0x01, 0, 0, 0, 0, 0, 0x0d}, "LinkTailPGC", "LinkTailPGC", true},
    {"RSM", {0x20, 0x01, 0, 0, 0, 0, 0, 0x10}, "RSM", "RSM", true},
    {"sub-instruction 4", {0x20, 0x01, 0, 0, 0, 0, 0, 0x04}, "not decoded", "unknown", false},
    {"sub-instruction 17", {0x20, 0x01, 0, 0, 0, 0, 0, 0x11}, "not decoded", "unknown", false},
    {"link operation 2", {0x20, 0x02, 0, 0, 0, 0, 0, 0x01}, "not decoded", "unknown", false},

    // Type 1, jumps: parameters in b2-b5, a condition on registers b6 and b7.
    {"example Exit", {0x30, 0x01, 0, 0, 0, 0, 0, 0}, "Exit", "Exit", true},
    {"example JumpTT", {0x30, 0x02, 0, 0, 0, 0x01, 0, 0}, "JumpTT 1", "JumpTT", true},
    {"example JumpVTS_TT", {0x30, 0x03, 0, 0, 0, 0x02, 0, 0}, "JumpVTS_TT 2", "JumpVTS_TT", true},
    {"example JumpVTS_PTT",
     {0x30, 0x05, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00},
     "JumpVTS_PTT title 1, chapter 2",
     "JumpVTS_PTT",
     true},
    {"JumpSS the first-play chain",
     {0x30, 0x06, 0, 0, 0, 0x00, 0, 0},
     "JumpSS the first-play chain",
     "JumpSS",
     true},
    {"example JumpSS the video manager's title menu",
     {0x30, 0x06, 0, 0, 0, 0x42, 0, 0},
     "JumpSS the video manager's title menu",
     "JumpSS",
     true},
    {"example JumpSS a title set's root menu",
     {0x30, 0x06, 0x00, 0x01, 0x01, 0x83, 0x00, 0x00},
     "JumpSS title set 1, title 1, its root menu",
     "JumpSS",
     true},
    {"example JumpSS a video manager menu chain",
     {0x30, 0x06, 0x00, 0x01, 0x00, 0xc0, 0x00, 0x00},
     "JumpSS the video manager's menu chain 1",
     "JumpSS",
     true},
    {"JumpSS a menu type without a name",
     {0x30, 0x06, 0, 0, 0, 0x49, 0, 0},
     "JumpSS the video manager's menu of type 9",
     "JumpSS",
     true},
    {"CallSS the first-play chain",
     {0x30, 0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},
     "CallSS the first-play chain, resume at cell 1",
     "CallSS",
     true},
    {"CallSS a video manager menu",
     {0x30, 0x08, 0x00, 0x00, 0x02, 0x45, 0x00, 0x00},
     "CallSS the video manager's audio menu, resume at cell 2",
     "CallSS",
     true},
    {"example CallSS the root menu",
     {0x30, 0x08, 0x00, 0x00, 0x01, 0x83, 0x00, 0x00},
     "CallSS the title set's root menu, resume at cell 1",
     "CallSS",
     true},
    {"example CallSS a video manager menu chain",
     {0x30, 0x08, 0x00, 0x01, 0x01, 0xc0, 0x00, 0x00},
     "CallSS the video manager's menu chain 1, resume at cell 1",
     "CallSS",
     true},
    {"example JumpTT on a register compare",
     {0x30, 0x22, 0x00, 0x00, 0x00, 0x01, 0x0e, 0x85},
     "if (GPRM14 == SPRM5) JumpTT 1",
     "JumpTT",
     true},
    {"a jump on a condition of GPRM0 with itself",
     {0x30, 0x32, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00},
     "if (GPRM0 != GPRM0) JumpTT 1",
     "JumpTT",
     true},
    {"a jump on an immediate condition",
     {0x30, 0xa2, 0x00, 0x00, 0x00, 0x01, 0x0e, 0x05},
     "JumpTT 1; its condition not decoded",
     "JumpTT",
     false},
    {"jump operation 4", {0x30, 0x04, 0, 0, 0, 0, 0, 0}, "not decoded", "unknown", false},

    // Type 2: system settings.
    {"example SetSTN audio",
     {0x51, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00},
     "SetSTN audio 0",
     "SetSTN",
     true},
    {"example SetSTN audio and sub-picture",
     {0x51, 0x00, 0x00, 0x80, 0xc0, 0x00, 0x00, 0x00},
     "SetSTN audio 0, sub-picture 0 on",
     "SetSTN",
     true},
    {"example SetSTN with sub-picture 1 shown",
     {0x51, 0x00, 0x00, 0x81, 0xc1, 0x00, 0x00, 0x00},
     "SetSTN audio 1, sub-picture 1 on",
     "SetSTN",
     true},
    {"SetSTN sub-picture hidden and angle",
     {0x51, 0x00, 0x00, 0x00, 0x82, 0x83, 0x00, 0x00},
     "SetSTN sub-picture 2 off, angle 3",
     "SetSTN",
     true},
    {"SetSTN from registers",
     {0x41, 0x00, 0x00, 0x82, 0x83, 0x00, 0x00, 0x00},
     "SetSTN audio GPRM2, sub-picture GPRM3",
     "SetSTN",
     true},
    {"SetNVTMR",
     {0x52, 0x00, 0x00, 0x3c, 0x00, 0x01, 0, 0},
     "SetNVTMR 60 seconds, chain 1",
     "SetNVTMR",
     true},
    {"SetNVTMR from a register",
     {0x42, 0x00, 0x00, 0x03, 0x00, 0x02, 0, 0},
     "SetNVTMR GPRM3 seconds, chain 2",
     "SetNVTMR",
     true},
    {"SetGPRMMD in counter mode",
     {0x53, 0x00, 0x00, 0x05, 0x00, 0x82, 0, 0},
     "SetGPRMMD GPRM2 = 5, counter mode",
     "SetGPRMMD",
     true},
    {"SetGPRMMD from a register",
     {0x43, 0x00, 0x00, 0x8a, 0x00, 0x02, 0, 0},
     "SetGPRMMD GPRM2 = SPRM10, register mode",
     "SetGPRMMD",
     true},
    {"SetAMXMD", {0x54, 0x00, 0, 0, 0x00, 0x07, 0, 0}, "SetAMXMD 7", "SetAMXMD", true},
    {"SetNVTMR to chain 3",
     {0x52, 0x00, 0x00, 0x3c, 0x00, 0x03, 0x00, 0x00},
     "SetNVTMR 60 seconds, chain 3",
     "SetNVTMR",
     true},
    {"SetNVTMR from a register to chain 258",
     {0x42, 0x00, 0x00, 0x05, 0x01, 0x02, 0x00, 0x00},
     "SetNVTMR GPRM5 seconds, chain 258",
     "SetNVTMR",
     true},
    {"SetGPRMMD of 256 in counter mode",
     {0x53, 0x00, 0x01, 0x00, 0x00, 0x83, 0x00, 0x00},
     "SetGPRMMD GPRM3 = 256, counter mode",
     "SetGPRMMD",
     true},
    {"SetAMXMD 258",
     {0x54, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00},
     "SetAMXMD 258",
     "SetAMXMD",
     true},
    {"SetAMXMD from a register",
     {0x44, 0x00, 0x00, 0x00, 0x00, 0x85, 0x00, 0x00},
     "SetAMXMD SPRM5",
     "SetAMXMD",
     true},
    {"example SetHL_BTNN",
     {0x56, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00},
     "SetHL_BTNN button 1",
     "SetHL_BTNN",
     true},
    {"SetHL_BTNN from a register",
     {0x46, 0x00, 0, 0, 0x00, 0x88, 0, 0},
     "SetHL_BTNN button SPRM8",
     "SetHL_BTNN",
     true},
    {"setting 5", {0x55, 0x00, 0, 0, 0, 0, 0, 0}, "not decoded", "unknown", false},

    // Type 3: arithmetic, from a number or a register.
    {"example Mov", {0x71, 0x00, 0x00, 0x05, 0x00, 0x00, 0, 0}, "GPRM5 = 0", "Mov", true},
    {"example Mov from a register",
     {0x61, 0x00, 0x00, 0x0e, 0x00, 0x0f, 0, 0},
     "GPRM14 = GPRM15",
     "Mov",
     true},
    {"example Mov from GPRM0",
     {0x61, 0x00, 0x00, 0x01, 0x00, 0x00, 0, 0},
     "GPRM1 = GPRM0",
     "Mov",
     true},
    {"Swp", {0x62, 0x00, 0x00, 0x03, 0x00, 0x04, 0, 0}, "GPRM3 <-> GPRM4", "Swp", true},
    {"example Add", {0x73, 0x00, 0x00, 0x05, 0x00, 0x01, 0, 0}, "GPRM5 += 1", "Add", true},
    {"Sub", {0x74, 0x00, 0x00, 0x05, 0x01, 0x00, 0, 0}, "GPRM5 -= 256", "Sub", true},
    {"Sub 2", {0x74, 0x00, 0x00, 0x05, 0x00, 0x02, 0x00, 0x00}, "GPRM5 -= 2", "Sub", true},
    {"Mov from a system register past 15",
     {0x61, 0x00, 0x00, 0x01, 0x00, 0x94, 0x00, 0x00},
     "GPRM1 = SPRM20",
     "Mov",
     true},
    {"Mul", {0x75, 0x00, 0x00, 0x05, 0x00, 0x03, 0, 0}, "GPRM5 *= 3", "Mul", true},
    {"Div", {0x66, 0x00, 0x00, 0x05, 0x00, 0x84, 0, 0}, "GPRM5 /= SPRM4", "Div", true},
    {"Mod", {0x77, 0x00, 0x00, 0x05, 0x00, 0x0a, 0, 0}, "GPRM5 %= 10", "Mod", true},
    {"Rnd", {0x78, 0x00, 0x00, 0x03, 0x00, 0x06, 0, 0}, "GPRM3 = random(6)", "Rnd", true},
    {"And", {0x79, 0x00, 0x00, 0x05, 0xff, 0x00, 0, 0}, "GPRM5 &= 65280", "And", true},
    {"Or", {0x7a, 0x00, 0x00, 0x05, 0x00, 0x01, 0, 0}, "GPRM5 |= 1", "Or", true},
    {"Xor", {0x6b, 0x00, 0x00, 0x05, 0x00, 0x05, 0, 0}, "GPRM5 ^= GPRM5", "Xor", true},
    {"arithmetic 12", {0x7c, 0x00, 0, 0x01, 0, 0x01, 0, 0}, "not decoded", "unknown", false},

    // Types 2 and 3 with a condition or a link in b1.
    {"example a Mov on a condition",
     {0x71, 0xa0, 0x0e, 0x05, 0x00, 0x01, 0x00, 0x03},
     "if (GPRM14 == 3) GPRM5 = 1",
     "Mov",
     true},
    {"an Add on a register condition",
     {0x73, 0x40, 0x03, 0x01, 0x00, 0x01, 0x00, 0x85},
     "if (GPRM3 >= SPRM5) GPRM1 += 1",
     "Add",
     true},
    {"example a Mov, then LinkPGCN",
     {0x71, 0x04, 0x00, 0x05, 0x01, 0x00, 0x00, 0x08},
     "GPRM5 = 256; LinkPGCN 8",
     "Mov",
     true},
    {"a Mov, then LinkPGN",
     {0x61, 0x06, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04},
     "GPRM2 = GPRM3; LinkPGN 4",
     "Mov",
     true},
    {"a Mov, then LinkPTTN with a button",
     {0x71, 0x05, 0x00, 0x02, 0x00, 0x03, 0x08, 0x04},
     "GPRM2 = 3; LinkPTTN 4, button 2",
     "Mov",
     true},
    {"example SetHL_BTNN, then LinkTailPGC",
     {0x56, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x0d},
     "SetHL_BTNN button 2; LinkTailPGC",
     "SetHL_BTNN",
     true},
    {"SetHL_BTNN, then LinkCN with a button",
     {0x56, 0x07, 0x00, 0x00, 0x0c, 0x00, 0x08, 0x02},
     "SetHL_BTNN button 3; LinkCN 2, button 2",
     "SetHL_BTNN",
     true},
    {"SetSTN on a register condition",
     {0x51, 0x30, 0x00, 0x80, 0x00, 0x00, 0x01, 0x02},
     "if (GPRM1 != GPRM2) SetSTN audio 0",
     "SetSTN",
     true},
    {"SetSTN on an immediate condition",
     {0x51, 0xb0, 0x00, 0x80, 0x00, 0x00, 0x01, 0x02},
     "SetSTN audio 0; its condition not decoded",
     "SetSTN",
     false},
    {"a setting with bytes where it carries nothing",
     {0x51, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x01},
     "SetSTN audio 0; the rest not decoded",
     "SetSTN",
     false},
    {"an arithmetic with bytes where it carries nothing",
     {0x71, 0x00, 0x02, 0x05, 0x00, 0x01, 0x00, 0x00},
     "GPRM5 = 1; the rest not decoded",
     "Mov",
     false},
    {"an arithmetic command with a stray byte 2",
     {0x71, 0x00, 0x0e, 0x05, 0x00, 0x01, 0x00, 0x00},
     "GPRM5 = 1; the rest not decoded",
     "Mov",
     false},
    {"an arithmetic command with a stray byte 6",
     {0x71, 0x00, 0x00, 0x05, 0x00, 0x01, 0x01, 0x00},
     "GPRM5 = 1; the rest not decoded",
     "Mov",
     false},
    {"a condition and a link at once",
     {0x71, 0x24, 0x00, 0x05, 0x00, 0x01, 0x00, 0x08},
     "GPRM5 = 1; the rest not decoded",
     "Mov",
     false},
    {"a link operation not given",
     {0x71, 0x02, 0x00, 0x05, 0x00, 0x01, 0x00, 0x08},
     "GPRM5 = 1; its link not decoded",
     "Mov",
     false},
    {"a sub-instruction not given",
     {0x56, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x04},
     "SetHL_BTNN button 2; its link not decoded",
     "SetHL_BTNN",
     false},

    // Types 4 to 6: set, compare and link by sub-instruction in one.
    {"example type 4",
     {0x93, 0xa2, 0x00, 0x01, 0x00, 0x05, 0x04, 0x0d},
     "GPRM2 += 1; if (GPRM2 == 5) LinkTailPGC, button 1",
     "Add",
     true},
    {"example type 4 without a condition",
     {0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
     "GPRM0 = GPRM0; LinkTopC",
     "Mov",
     true},
    {"type 4 on a register compare",
     {0x83, 0x32, 0x00, 0x04, 0x00, 0x85, 0x00, 0x02},
     "GPRM2 += GPRM4; if (GPRM2 != SPRM5) LinkNextC",
     "Add",
     true},
    {"type 4 without a setting",
     {0x80, 0xa2, 0x00, 0x00, 0x00, 0x05, 0x00, 0x0d},
     "if (GPRM2 == 5) LinkTailPGC",
     "LinkTailPGC",
     true},
    {"type 4 that only selects a button",
     {0x91, 0x01, 0x00, 0x05, 0x00, 0x00, 0x08, 0x00},
     "GPRM1 = 5; LinkNoLink, button 2",
     "Mov",
     true},
    {"type 4 with a register source and b2 set",
     {0x81, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01},
     "GPRM0 = GPRM0; LinkTopC; the rest not decoded",
     "Mov",
     false},
    {"example type 5",
     {0xa1, 0x34, 0x81, 0x00, 0x00, 0x01, 0x00, 0x01},
     "if (GPRM0 != GPRM1) { GPRM4 = SPRM1; LinkTopC }",
     "Mov",
     true},
    {"type 5 on an immediate compare",
     {0xa3, 0xc2, 0x05, 0x01, 0x00, 0x0a, 0x00, 0x02},
     "if (GPRM1 >= 10) { GPRM2 += GPRM5; LinkNextC }",
     "Add",
     true},
    {"type 5 with an immediate source",
     {0xb1, 0x21, 0x00, 0x07, 0x03, 0x04, 0x00, 0x01},
     "if (GPRM3 == GPRM4) { GPRM1 = 7; LinkTopC }",
     "Mov",
     true},
    {"type 5 without a condition",
     {0xa1, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00, 0x10},
     "GPRM4 = GPRM2; RSM",
     "Mov",
     true},
    {"type 5 without a setting",
     {0xa0, 0xf4, 0x00, 0x03, 0x00, 0x02, 0x00, 0x0d},
     "if (GPRM3 < 2) LinkTailPGC",
     "LinkTailPGC",
     true},
    {"type 5 with an immediate source on an immediate compare",
     {0xb1, 0xa1, 0x00, 0x07, 0x03, 0x04, 0x00, 0x01},
     "GPRM1 = 7; LinkTopC; its condition not decoded",
     "Mov",
     false},
    {"example type 6",
     {0xd1, 0x2a, 0x00, 0x07, 0x03, 0x88, 0x00, 0x0d},
     "if (GPRM3 == SPRM8) GPRM10 = 7; LinkTailPGC",
     "Mov",
     true},
    {"type 6 from a register with a button",
     {0xc8, 0x1a, 0x85, 0x03, 0x00, 0x06, 0x04, 0x01},
     "if (GPRM3 & GPRM6) GPRM10 = random(SPRM5); LinkTopC, button 1",
     "Rnd",
     true},
    {"type 6 without a setting: the condition guards nothing",
     {0xc0, 0x2a, 0x00, 0x00, 0x03, 0x88, 0x00, 0x0d},
     "LinkTailPGC",
     "LinkTailPGC",
     true},
    {"type 4 operation 12", {0x8c, 0x01, 0, 0, 0, 0, 0, 0x01}, "not decoded", "unknown", false},
    {"type 5 sub-instruction 4",
     {0xa1, 0x01, 0, 0, 0, 0, 0, 0x04},
     "not decoded",
     "unknown",
     false},
    {"type 6 sub-instruction 31",
     {0xc1, 0x01, 0, 0, 0, 0, 0, 0x1f},
     "not decoded",
     "unknown",
     false},

    // Type 7 does not occur.
    {"type 7", {0xe0, 0x00, 0, 0, 0, 0, 0, 0}, "not decoded", "unknown", false},

    // A register operand byte that names no register prints as found.
    {"a compare on register byte 0x3a",
     {0x00, 0xa1, 0x00, 0x3a, 0x00, 0x01, 0x00, 0x05},
     "if (register 0x3a == 1) Goto 5",
     "Goto",
     false},
    {"a source of register byte 0x98, past SPRM23",
     {0x61, 0x00, 0x00, 0x01, 0x00, 0x98, 0, 0},
     "GPRM1 = register 0x98",
     "Mov",
     false},
    {"a SetSTN value past GPRM15",
     {0x41, 0x00, 0x00, 0x90, 0x00, 0x00, 0, 0},
     "SetSTN audio register 0x10",
     "SetSTN",
     false},
};

// A second suite, because its rows have another parameter type; these commands need no disc.
class CommandForm : public testing::TestWithParam<FormCase> {};

// Hands the bytes straight to the decoder, so it also covers forms that no authored fixture
// contains. The rows left open matter as much as the decoded ones: they fix that an unknown part
// is announced in the text and not guessed.
TEST_P(CommandForm, DecodesAsFarAsTheEncodingGoes) {
  const FormCase& c = GetParam();
  const NavCommand command = decodeNavCommand(c.bytes);
  EXPECT_EQ(command.text, c.text);
  EXPECT_EQ(command.op, c.op);
  // Compared with the row's value instead of expected true, so a decoder that claims too much
  // fails here as surely as one that claims too little.
  EXPECT_EQ(command.fullyDecoded, c.fullyDecoded);
}

INSTANTIATE_TEST_SUITE_P(Forms, CommandForm, testing::ValuesIn(FORM_CASES));

// The numbers a command points at, which the listing's checks count against the disc.
TEST(NavCommandTargets, EachCommandNamesWhatItPointsAt) {
  // The condition in byte 1 (0xb1) does not alter the target: the line is byte 7. SAME_LIST says
  // which count that line is measured against, the command list the Goto itself stands in.
  const NavCommand goTo = decodeNavCommand(Bytes8{0x00, 0xb1, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04});
  EXPECT_EQ(goTo.reach, CommandReach::SAME_LIST);
  EXPECT_EQ(goTo.line, 4U);

  // Bytes 6-7 are 0x8007. With the top bit left out the chain is 7; taken whole it would be 32775,
  // a chain far past the end of any real table.
  const NavCommand chain = decodeNavCommand(Bytes8{0x20, 0x04, 0, 0, 0, 0, 0x80, 0x07});
  EXPECT_EQ(chain.reach, CommandReach::SAME_DOMAIN);
  EXPECT_EQ(chain.chain, 7U);  // bit 15 is not part of the number
  EXPECT_EQ(chain.text, "LinkPGCN 7");

  // The button and the chapter share byte 6. 0x0d is 000011 01 in bits: the upper six give button
  // 3, and the lower two, in front of byte 7 (0x02), give chapter 0x102, or 258.
  const NavCommand chapter = decodeNavCommand(Bytes8{0x20, 0x05, 0, 0, 0, 0, 0x0d, 0x02});
  EXPECT_EQ(chapter.chapter, 0x102U);  // b6-b7 bits 9-0
  EXPECT_EQ(chapter.button, 3U);       // b6 bits 7-2
  EXPECT_EQ(chapter.text, "LinkPTTN 258, button 3");

  // The chapter comes from bytes 2-3 and the title from byte 5, the reverse of the order in which
  // the text prints them. The values 2 and 1 differ, so a mix-up of the two fields would show.
  const NavCommand part = decodeNavCommand(Bytes8{0x30, 0x05, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00});
  EXPECT_EQ(part.reach, CommandReach::TITLE_SET_TITLE);
  EXPECT_EQ(part.title, 1U);
  EXPECT_EQ(part.chapter, 2U);

  // Byte 4 is the title set, byte 3 the title and the low digit of byte 5 the menu type: 2, 1 and
  // 3. Three different values are used because the table row for this form has title set 1 and
  // title 1, which could not reveal a swap.
  const NavCommand menu = decodeNavCommand(Bytes8{0x30, 0x06, 0x00, 0x01, 0x02, 0x83, 0x00, 0x00});
  EXPECT_EQ(menu.reach, CommandReach::TITLE_SET_MENU);
  EXPECT_EQ(menu.titleSet, 2U);
  EXPECT_EQ(menu.title, 1U);
  EXPECT_EQ(menu.menuType, 3U);

  // Same layout as the jump above, yet byte 4 now means the cell to resume at, not a title set.
  // Byte 5 is 0x45: its high digit selects the video manager's menus and its low digit gives type
  // 5, the audio menu.
  const NavCommand call = decodeNavCommand(Bytes8{0x30, 0x08, 0x00, 0x00, 0x02, 0x45, 0x00, 0x00});
  EXPECT_EQ(call.reach, CommandReach::MANAGER_MENU);
  EXPECT_EQ(call.menuType, 5U);
  EXPECT_EQ(call.cell, 2U);
  EXPECT_EQ(call.text, "CallSS the video manager's audio menu, resume at cell 2");

  // 0x94 is 100101 00 in bits, so the upper six give 37. A number above 31 is used to show that
  // the topmost bit counts as well.
  const NavCommand button =
      decodeNavCommand(Bytes8{0x56, 0x00, 0x00, 0x00, 0x94, 0x00, 0x00, 0x00});
  EXPECT_EQ(button.reach, CommandReach::HIGHLIGHTED_BUTTON);
  EXPECT_EQ(button.button, 37U);  // b4-b5 bits 15-10

  // Leaving playback points at nothing, so there is no number to check against the disc, and the
  // transfer is the command itself, not a link behind a setting.
  const NavCommand exit = decodeNavCommand(Bytes8{0x30, 0x01, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(exit.reach, CommandReach::NONE);
  EXPECT_FALSE(exit.link.has_value());
}

// A link after a setting keeps its own numbers, so that it is checked as any link is,
// and the setting keeps its own.
TEST(NavCommandTargets, ALinkAfterASettingNamesWhatItPointsAt) {
  // Bytes 4-5 (0x0100) are the number stored in GPRM5, bytes 6-7 the chain linked to. The chain
  // appears on `link` and the command's own `chain` stays empty, so whoever checks targets has to
  // look at both levels.
  const NavCommand mov = decodeNavCommand(Bytes8{0x71, 0x04, 0x00, 0x05, 0x01, 0x00, 0x00, 0x08});
  ASSERT_TRUE(mov.link.has_value());
  EXPECT_EQ(mov.link->op, "LinkPGCN");
  EXPECT_EQ(mov.link->chain, 8U);
  EXPECT_FALSE(mov.chain.has_value());

  // Two buttons in one command: byte 4, 0x0c, gives 3 for the setting and byte 6, 0x08, gives 2
  // for the link. With one shared field, one of them would be lost.
  const NavCommand highlight =
      decodeNavCommand(Bytes8{0x56, 0x07, 0x00, 0x00, 0x0c, 0x00, 0x08, 0x02});
  EXPECT_EQ(highlight.reach, CommandReach::HIGHLIGHTED_BUTTON);
  EXPECT_EQ(highlight.button, 3U);
  ASSERT_TRUE(highlight.link.has_value());
  EXPECT_EQ(highlight.link->cell, 2U);
  EXPECT_EQ(highlight.link->button, 2U);

  // The link's button bits are 0 here, and that is reported as no button, not as button 0, so a
  // check of button numbers has nothing to look at.
  const NavCommand pgn = decodeNavCommand(Bytes8{0x61, 0x06, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04});
  ASSERT_TRUE(pgn.link.has_value());
  EXPECT_EQ(pgn.link->program, 4U);
  EXPECT_FALSE(pgn.link->button.has_value());  // 0 leaves the button as it is

  // A type 4 command holds its link in the same last two bytes: 0x04 gives button 1 and 0x0d the
  // sub-instruction LinkTailPGC. The condition between setting and link does not keep the link
  // from being reported.
  const NavCommand typeFour =
      decodeNavCommand(Bytes8{0x93, 0xa2, 0x00, 0x01, 0x00, 0x05, 0x04, 0x0d});
  ASSERT_TRUE(typeFour.link.has_value());
  EXPECT_EQ(typeFour.link->op, "LinkTailPGC");
  EXPECT_EQ(typeFour.link->button, 1U);

  // A condition is not a link.
  EXPECT_FALSE(
      decodeNavCommand(Bytes8{0x71, 0xa0, 0x0e, 0x05, 0x00, 0x01, 0x00, 0x03}).link.has_value());
}

// A register operand byte outside GPRM0-15 and SPRM0-23 is a problem of the command
// itself, one per such operand; the registers the encoding does name are not.
TEST(NavCommandProblems, ARegisterByteThatNamesNoRegisterIsAProblem) {
  // The two operands sit at the edges of the gap between the register ranges: 0x10 is one past
  // GPRM15 and 0x7f one before SPRM0. The command still decodes to readable text, with the raw
  // bytes in place of register names.
  const NavCommand two = decodeNavCommand(Bytes8{0x00, 0x71, 0x00, 0x10, 0x00, 0x7f, 0x00, 0x01});
  EXPECT_EQ(two.text, "if (register 0x10 < register 0x7f) Goto 1");
  // The size is settled first because the next check indexes into the list. Problems follow the
  // order of the operands, so the left one is first.
  ASSERT_EQ(two.problems.size(), 2U);
  EXPECT_EQ(two.problems[0],
            "register 0x10: a register operand is 0x00-0x0f (GPRM0-15) or 0x80-0x97 (SPRM0-23)");

  // The four outermost valid bytes: 0x0f and 0x97 are the last of their ranges, 0x00 and 0x80 the
  // first. Together with the pair above they fix three of the limits from both sides.
  for (const Bytes8& named : {Bytes8{0x00, 0x71, 0x00, 0x0f, 0x00, 0x97, 0x00, 0x01},
                              Bytes8{0x00, 0x71, 0x00, 0x00, 0x00, 0x80, 0x00, 0x01}}) {
    const NavCommand command = decodeNavCommand(named);
    EXPECT_TRUE(command.problems.empty()) << command.text;
    EXPECT_TRUE(command.fullyDecoded) << command.text;
  }
  // Operands a form does not read are not checked: a type 4 command without a condition
  // leaves b5 alone.
  EXPECT_TRUE(
      decodeNavCommand(Bytes8{0x81, 0x00, 0x00, 0x00, 0x00, 0x3a, 0x00, 0x01}).problems.empty());
}

// The operation the machine runs, as the encoding lays each form out: the condition's
// operands, what it guards, the setting and the transfer; only the operands the form
// uses. The commands are the encoding's own examples of types 3 to 6.
TEST(NavCommandOperation, EachFormAsItRuns) {
  using Kind = NavOperand::Kind;
  // These build the operands the rows expect. The kind is part of each, because the same value
  // means different things: 1 can be GPRM1, SPRM1 or the number one.
  const auto gprm = [](std::uint16_t n) { return NavOperand{.kind = Kind::GPRM, .value = n}; };
  const auto sprm = [](std::uint16_t n) { return NavOperand{.kind = Kind::SPRM, .value = n}; };
  const auto number = [](std::uint16_t n) { return NavOperand{.kind = Kind::NUMBER, .value = n}; };
  // The structured counterpart of the text: what a program that executes commands would read. Each
  // row lists the parts a form has, and an empty optional says that the part must be absent, not
  // merely zero.
  const struct {
    Bytes8 bytes;
    // The comparison is kept as its code from byte 1: 2 is ==, 3 is !=. It is empty for a command
    // without a condition, and also when a condition is encoded but guards nothing, as in the last
    // row.
    std::optional<NavCondition> condition;
    // Tells how much is skipped when the condition fails. ALL covers setting and link together,
    // LINK lets the setting run first and unconditionally, and SETTING lets the link happen in any
    // case. A command with no condition still has a value here: the second row expects ALL.
    NavGuard guards;
    // The operation is the low digit of byte 0, so 0x71 gives 1, an assignment, and 0x93 gives 3,
    // an addition.
    std::optional<NavSetting> setting;
    std::optional<NavTransferKind> transfer;
    // Its meaning depends on the kind of transfer: for LINK_PGCN it is the chain, 8 in the second
    // row; for LINK it is the sub-instruction, so 13 is the 0x0d of LinkTailPGC. It is not
    // compared when the row has no transfer.
    unsigned number;  // the transfer's
    // Here 0 stands for no button, unlike in NavCommand's link, where the optional is empty. In
    // the last row byte 6 is 0x81, whose upper six bits give 32.
    unsigned button;
  } cases[] = {
      // if (GPRM14 == 3) GPRM5 = 1
      {{0x71, 0xa0, 0x0e, 0x05, 0x00, 0x01, 0x00, 0x03},
       NavCondition{.compare = 2, .left = gprm(14), .right = number(3)},
       NavGuard::ALL,
       NavSetting{.operation = 1, .destination = 5, .source = number(1)},
       std::nullopt,
       0,
       0},
      // GPRM5 = 256; LinkPGCN 8
      {{0x71, 0x04, 0x00, 0x05, 0x01, 0x00, 0x00, 0x08},
       std::nullopt,
       NavGuard::ALL,
       NavSetting{.operation = 1, .destination = 5, .source = number(256)},
       NavTransferKind::LINK_PGCN,
       8,
       0},
      // GPRM2 += 1; if (GPRM2 == 5) LinkTailPGC, button 1: the condition after the setting
      {{0x93, 0xa2, 0x00, 0x01, 0x00, 0x05, 0x04, 0x0d},
       NavCondition{.compare = 2, .left = gprm(2), .right = number(5)},
       NavGuard::LINK,
       NavSetting{.operation = 3, .destination = 2, .source = number(1)},
       NavTransferKind::LINK,
       13,
       1},
      // if (GPRM0 != GPRM1) { GPRM4 = SPRM1; LinkTopC }
      {{0xa1, 0x34, 0x81, 0x00, 0x00, 0x01, 0x00, 0x01},
       NavCondition{.compare = 3, .left = gprm(0), .right = gprm(1)},
       NavGuard::ALL,
       NavSetting{.operation = 1, .destination = 4, .source = sprm(1)},
       NavTransferKind::LINK,
       1,
       0},
      // if (GPRM3 == SPRM8) GPRM10 = 7; LinkTailPGC: the link in any case
      {{0xd1, 0x2a, 0x00, 0x07, 0x03, 0x88, 0x00, 0x0d},
       NavCondition{.compare = 2, .left = gprm(3), .right = sprm(8)},
       NavGuard::SETTING,
       NavSetting{.operation = 1, .destination = 10, .source = number(7)},
       NavTransferKind::LINK,
       13,
       0},
      // Type 6 without a setting: its condition guards nothing, and b2, no operand of the
      // form, is not read.
      {{0xc0, 0x90, 0x10, 0x81, 0x08, 0x0c, 0x81, 0x0c},
       std::nullopt,
       NavGuard::SETTING,
       std::nullopt,
       NavTransferKind::LINK,
       12,
       32},
  };
  for (const auto& c : cases) {
    const NavCommand command = decodeNavCommand(c.bytes);
    // The rows have no label of their own, so the decoded text is attached to any failure inside
    // the loop to show which command it belongs to.
    SCOPED_TRACE(command.text);
    // A failed ASSERT leaves the whole test, not just this turn of the loop, so the rows after it
    // are not run.
    ASSERT_TRUE(command.fullyDecoded);
    EXPECT_EQ(command.undecoded, NavUndecoded::NONE);
    const NavOperation& operation = command.operation;
    // Whether the part is there has to agree first. Once it does, testing the row's optional is
    // enough to allow reading through the decoded one; the setting and the transfer below follow
    // the same pattern.
    ASSERT_EQ(operation.condition.has_value(), c.condition.has_value());
    if (c.condition) {
      EXPECT_EQ(operation.condition->compare, c.condition->compare);
      EXPECT_EQ(operation.condition->left, c.condition->left);
      EXPECT_EQ(operation.condition->right, c.condition->right);
    }
    EXPECT_EQ(operation.guards, c.guards);
    ASSERT_EQ(operation.setting.has_value(), c.setting.has_value());
    if (c.setting) {
      // Fixed instead of listed in the rows, because every setting among them is an arithmetic
      // one; a row with a system setting would need its own expected kind.
      EXPECT_EQ(operation.setting->kind, NavSettingKind::ARITHMETIC);
      EXPECT_EQ(operation.setting->operation, c.setting->operation);
      EXPECT_EQ(operation.setting->destination, c.setting->destination);
      EXPECT_EQ(operation.setting->source, c.setting->source);
    }
    ASSERT_EQ(operation.transfer.has_value(), c.transfer.has_value());
    if (c.transfer) {
      // The row's value is read through its optional, which the check just above allows; the
      // number and the button are compared here alone, since they mean nothing without a transfer.
      EXPECT_EQ(operation.transfer->kind, *c.transfer);
      EXPECT_EQ(operation.transfer->number, c.number);
      EXPECT_EQ(operation.transfer->button, c.button);
    }
  }
}

// Where decoding stops, as the operation says it: the whole command, a type 5 or 6
// command's condition when its source is immediate and b1 bit 7 is set (whatever the
// operator and the setting), a setting's link, bytes the form keeps zero.
TEST(NavCommandOperation, WhatIsNotDecoded) {
  // What sets the rows apart: 0xe0 is type 7, so nothing is decoded. 0xd6, 0xb1 and 0xd0 have the
  // immediate bit in byte 0 and 0x80 in byte 1, which spoils the condition even though the
  // comparison code is 0, and even though 0xd0 has no setting. 0x71 with byte 1 of 0x02 asks for a
  // link operation the encoding lacks. 0x71 with byte 1 of 0 carries no link or condition, so the
  // 0x03 in byte 7 is unexplained.
  const struct {
    Bytes8 bytes;
    NavUndecoded undecoded;
  } cases[] = {
      {{0xe0, 0, 0, 0, 0, 0, 0, 0}, NavUndecoded::COMMAND},
      {{0xd6, 0x80, 0x92, 0x86, 0x91, 0x87, 0xcd, 0x07}, NavUndecoded::CONDITION},
      {{0xb1, 0x80, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01}, NavUndecoded::CONDITION},
      {{0xd0, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, NavUndecoded::CONDITION},
      {{0x71, 0x02, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00}, NavUndecoded::LINK},
      {{0x71, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0x03}, NavUndecoded::REST},
  };
  for (const auto& c : cases) {
    const NavCommand command = decodeNavCommand(c.bytes);
    SCOPED_TRACE(command.text);
    // The flag and the reason have to agree: these rows expect false together with a reason, while
    // the rows of the test before expect true together with NONE.
    EXPECT_FALSE(command.fullyDecoded);
    EXPECT_EQ(command.undecoded, c.undecoded);
  }
}

}  // namespace
