/*
 * Decodes one DVD navigation command into readable text and the fields its target needs. The top
 * three bits of the first byte choose a decoder, which looks its operation code up in a constant
 * table, starts a NavCommand with named() and then appends operands to its text while filling
 * fields such as chain, title or button. A code without a table entry ends in notDecoded(); a
 * command understood only in part keeps its text but has fullyDecoded cleared. Nothing is shared
 * between calls but the constant tables. Below, b0 to b7 are the command's bytes in order.
 */
#include "nav_command.hpp"

#include <array>
#include <cstddef>

#include "byte_view.hpp"
#include "format.hpp"

namespace {

struct CodeName {
  unsigned code;
  std::string_view name;
};

// Returns the first entry with this code, or null for a gap in the table, which the decoders take
// as "not decoded". The view points to a string literal, so it stays valid after the call.
template <std::size_t N>
constexpr std::optional<std::string_view> findName(const std::array<CodeName, N>& table,
                                                   unsigned code) {
  for (const CodeName& entry : table) {
    if (entry.code == code) {
      return entry.name;
    }
  }
  return std::nullopt;
}

// Code 0 has no entry on purpose of the lookup: a null result is how condition() and decodeJump()
// recognize a command without a condition.
constexpr std::array<CodeName, 7> COMPARE_OPERATORS{{
    {1, "&"},
    {2, "=="},
    {3, "!="},
    {4, ">="},
    {5, ">"},
    {6, "<="},
    {7, "<"},
}};

constexpr std::array<CodeName, 4> SPECIAL_COMMANDS{{
    {0, "Nop"},
    {1, "Goto"},
    {2, "Break"},
    {3, "SetTmpPML"},
}};

// The code is five bits wide, so 4, 8, 14, 15 and 17 to 31 can occur and have no name here;
// decodeLink gives those up as not decoded.
constexpr std::array<CodeName, 13> LINK_SUB_INSTRUCTIONS{{
    {0, "LinkNoLink"},
    {1, "LinkTopC"},
    {2, "LinkNextC"},
    {3, "LinkPrevC"},
    {5, "LinkTopPG"},
    {6, "LinkNextPG"},
    {7, "LinkPrevPG"},
    {9, "LinkTopPGC"},
    {10, "LinkNextPGC"},
    {11, "LinkPrevPGC"},
    {12, "LinkGoUpPGC"},
    {13, "LinkTailPGC"},
    {16, "RSM"},
}};

// Operation 1 is the link by sub-instruction, named by its sub-instruction.
constexpr std::array<CodeName, 4> LINK_OPERATIONS{{
    {4, "LinkPGCN"},
    {5, "LinkPTTN"},
    {6, "LinkPGN"},
    {7, "LinkCN"},
}};

constexpr std::array<CodeName, 6> JUMP_OPERATIONS{{
    {1, "Exit"},
    {2, "JumpTT"},
    {3, "JumpVTS_TT"},
    {5, "JumpVTS_PTT"},
    {6, "JumpSS"},
    {8, "CallSS"},
}};

constexpr std::array<CodeName, 5> SYSTEM_SETTINGS{{
    {1, "SetSTN"},
    {2, "SetNVTMR"},
    {3, "SetGPRMMD"},
    {4, "SetAMXMD"},
    {6, "SetHL_BTNN"},
}};

// Each code here except ARITHMETIC_RANDOM needs an entry in ARITHMETIC_OPERATORS too, or
// decodeArithmetic writes "?" for its operator.
constexpr std::array<CodeName, 11> ARITHMETIC_OPERATIONS{{
    {1, "Mov"},
    {2, "Swp"},
    {3, "Add"},
    {4, "Sub"},
    {5, "Mul"},
    {6, "Div"},
    {7, "Mod"},
    {8, "Rnd"},
    {9, "And"},
    {10, "Or"},
    {11, "Xor"},
}};

// The operator between destination and source; Rnd is written as a call instead.
constexpr std::array<CodeName, 10> ARITHMETIC_OPERATORS{{
    {1, "="},
    {2, "<->"},
    {3, "+="},
    {4, "-="},
    {5, "*="},
    {6, "/="},
    {7, "%="},
    {9, "&="},
    {10, "|="},
    {11, "^="},
}};

constexpr std::array<CodeName, 6> MENU_TYPES{{
    {2, "title"},
    {3, "root"},
    {4, "sub-picture"},
    {5, "audio"},
    {6, "angle"},
    {7, "chapter"},
}};

constexpr unsigned ARITHMETIC_RANDOM = 8;
constexpr unsigned LINK_BY_SUB_INSTRUCTION = 1;

std::optional<std::string_view> compareOperator(unsigned code) {
  return findName(COMPARE_OPERATORS, code);
}
std::optional<std::string_view> specialCommandName(unsigned code) {
  return findName(SPECIAL_COMMANDS, code);
}
std::optional<std::string_view> linkSubInstructionName(unsigned code) {
  return findName(LINK_SUB_INSTRUCTIONS, code);
}
std::optional<std::string_view> linkOperationName(unsigned code) {
  return findName(LINK_OPERATIONS, code);
}
std::optional<std::string_view> jumpOperationName(unsigned code) {
  return findName(JUMP_OPERATIONS, code);
}
std::optional<std::string_view> systemSettingName(unsigned code) {
  return findName(SYSTEM_SETTINGS, code);
}
std::optional<std::string_view> arithmeticOperationName(unsigned code) {
  return findName(ARITHMETIC_OPERATIONS, code);
}
std::optional<std::string_view> arithmeticOperator(unsigned code) {
  return findName(ARITHMETIC_OPERATORS, code);
}

constexpr std::string_view NOT_DECODED = "not decoded";

// A register operand byte: SPRM when bit 7 is set, else GPRM.
std::string registerName(std::uint8_t operand) {
  if ((operand & 0x80U) != 0) {
    // SPRM numbers take the low five bits, GPRM numbers the low four: 0x94 is SPRM20 and 0x05 is
    // GPRM5. The bits between are ignored.
    return format<"SPRM%d">(operand & 0x1FU);
  }
  return format<"GPRM%d">(operand & 0x0FU);
}

// The right-hand operand: a 16-bit number when immediate, else a register operand byte.
std::string operand(ByteView bytes, bool immediate, std::size_t numberAt) {
  if (immediate) {
    return format<"%d">(bytes.be16(numberAt));
  }
  // A register operand sits in the second byte of the two that an immediate number would fill.
  return registerName(bytes.u8(numberAt + 1));
}

// "if (GPRM5 < 2) " for a type 0 or link command, nothing without a condition.
std::string condition(ByteView bytes) {
  // Bits 6-4 of b1 are the comparison and bit 7 says that the right operand is a number. With b1 =
  // 0xF2, b3 = 5 and b4-b5 = 00 02 the result is "if (GPRM5 < 2) ", and the low four bits leave
  // code 2 for the caller.
  const std::uint8_t b1 = bytes.u8(1);
  const std::optional<std::string_view> compare = compareOperator((b1 >> 4U) & 0x07U);
  if (!compare) {
    return {};
  }
  std::string text = "if (";
  text += registerName(bytes.u8(3));
  formatInto<" %s ">(text, *compare);
  text += operand(bytes, (b1 & 0x80U) != 0, 4);
  text += ") ";
  return text;
}

// Sets no operation name, so a caller sees only the text. Partial results go through
// markRestNotDecoded instead, which keeps what is known.
NavCommand notDecoded() {
  NavCommand command;
  command.text = NOT_DECODED;
  return command;
}

// Marks the command fully decoded from the start, so a decoder that finds leftover bits must call
// markRestNotDecoded afterwards, not before.
NavCommand named(std::string_view op, std::string text, CommandReach reach = CommandReach::NONE) {
  NavCommand command;
  command.op = op;
  command.text = std::move(text);
  command.fullyDecoded = true;
  command.reach = reach;
  return command;
}

// What the page does not give of a command otherwise decoded.
void markRestNotDecoded(NavCommand& command, std::string_view rest) {
  formatInto<"; %s %s">(command.text, rest, NOT_DECODED);
  command.fullyDecoded = false;
}

NavCommand decodeSpecial(ByteView bytes) {
  const unsigned code = bytes.u8(1) & 0x0FU;
  const std::optional<std::string_view> name = specialCommandName(code);
  if (!name) {
    return notDecoded();
  }
  const std::string prefix = condition(bytes);
  // Only Goto and SetTmpPML use b7 as a line; for Nop and Break it is read but neither printed nor
  // stored.
  const unsigned line = bytes.u8(7);
  switch (code) {
    case 1: {
      NavCommand command = named(*name, prefix + format<"Goto %d">(line), CommandReach::SAME_LIST);
      command.line = line;
      return command;
    }
    // The level is in the low four bits of b6 and the line to go on from in b7, so the command
    // also counts as a jump inside its own list.
    case 3: {
      NavCommand command =
          named(*name, prefix + format<"SetTmpPML %d, Goto %d">(bytes.u8(6) & 0x0FU, line),
                CommandReach::SAME_LIST);
      command.line = line;
      return command;
    }
    default:
      return named(*name, prefix + std::string(*name));
  }
}

// ", button 3" when the link also highlights a button; 0 leaves it as it is.
void linkButton(NavCommand& command, ByteView bytes) {
  // The button is the top six bits of b6: 0x0C gives button 3. The two bits below belong to the
  // chapter number of LinkPTTN.
  const unsigned button = bytes.u8(6) >> 2U;
  if (button != 0) {
    formatInto<", button %d">(command.text, button);
    command.button = button;
  }
}

NavCommand decodeLink(ByteView bytes) {
  const unsigned code = bytes.u8(1) & 0x0FU;
  // The condition uses b1 and b3 to b5 while a link's target is in b6 and b7, so both can be
  // decoded in full.
  const std::string prefix = condition(bytes);
  if (code == LINK_BY_SUB_INSTRUCTION) {
    const std::optional<std::string_view> name = linkSubInstructionName(bytes.u8(7) & 0x1FU);
    if (!name) {
      return notDecoded();
    }
    NavCommand command = named(*name, prefix + std::string(*name));
    linkButton(command, bytes);
    return command;
  }
  const std::optional<std::string_view> name = linkOperationName(code);
  if (!name) {
    return notDecoded();
  }
  // The text starts as the condition alone; each case appends the name with its number. Unlike
  // links by sub-instruction, which keep the reach NONE, these name a target in the same domain.
  NavCommand command = named(*name, prefix, CommandReach::SAME_DOMAIN);
  switch (code) {
    case 4:
      // The chain number takes 15 bits of b6-b7 and so covers the button's bits, which is why
      // linkButton is not called here.
      command.chain = bytes.be16(6) & 0x7FFFU;
      formatInto<"LinkPGCN %d">(command.text, *command.chain);
      break;
    case 5:
      // Ten bits for the chapter leave the six above for the button: b6-b7 = 0C 05 is chapter 5,
      // button 3.
      command.chapter = bytes.be16(6) & 0x03FFU;
      formatInto<"LinkPTTN %d">(command.text, *command.chapter);
      linkButton(command, bytes);
      break;
    case 6:
      command.program = bytes.u8(7) & 0x7FU;
      formatInto<"LinkPGN %d">(command.text, *command.program);
      linkButton(command, bytes);
      break;
    // Only code 7 gets here, since the name lookup has already turned away codes outside 4 to 7.
    default:
      command.cell = bytes.u8(7);
      formatInto<"LinkCN %d">(command.text, *command.cell);
      linkButton(command, bytes);
      break;
  }
  return command;
}

// JumpSS and CallSS: where bits 7-6 of b5 say the jump goes.
void decodeSystemSpace(NavCommand& command, ByteView bytes, bool call) {
  const std::uint8_t b5 = bytes.u8(5);
  const unsigned menuType = b5 & 0x0FU;
  switch (b5 >> 6U) {
    case 0:
      command.reach = CommandReach::FIRST_PLAY;
      command.text += "the first-play chain";
      break;
    case 1:
      command.reach = CommandReach::MANAGER_MENU;
      command.menuType = menuType;
      formatInto<"the video manager's %s">(command.text, std::string_view(menuName(menuType)));
      break;
    // A call names no title set, because its b4 holds the resume cell. A jump reads the set from
    // b4 and the title from b3: with b3 = 1, b4 = 2 and b5 = 0x83 the text is "title set 2, title
    // 1, its root menu".
    case 2:
      command.menuType = menuType;
      if (call) {
        command.reach = CommandReach::OWN_TITLE_SET_MENU;
        formatInto<"the title set's %s">(command.text, std::string_view(menuName(menuType)));
      } else {
        command.reach = CommandReach::TITLE_SET_MENU;
        command.titleSet = bytes.u8(4);
        command.title = bytes.u8(3);
        formatInto<"title set %d, title %d, its %s">(
            command.text, *command.titleSet, *command.title, std::string_view(menuName(menuType)));
      }
      break;
    // Both top bits set: the target is a chain number in the low 15 bits of b2-b3, and the menu
    // type in b5 is not used.
    default:
      command.reach = CommandReach::MANAGER_MENU_CHAIN;
      command.chain = bytes.be16(2) & 0x7FFFU;
      formatInto<"the video manager's menu chain %d">(command.text, *command.chain);
      break;
  }
  // The resume cell is written for each of the four destinations, including when it is 0.
  if (call) {
    command.cell = bytes.u8(4);
    formatInto<", resume at cell %d">(command.text, *command.cell);
  }
}

NavCommand decodeJump(ByteView bytes) {
  const unsigned code = bytes.u8(1) & 0x0FU;
  const std::optional<std::string_view> name = jumpOperationName(code);
  if (!name) {
    return notDecoded();
  }
  NavCommand command = named(*name, std::string(*name));
  // Read ahead of the switch for the three title jumps; for JumpSS and CallSS the same byte holds
  // the destination and menu type, so this value is not used there.
  const unsigned title = bytes.u8(5) & 0x7FU;
  switch (code) {
    case 2:
      command.reach = CommandReach::DISC_TITLE;
      command.title = title;
      formatInto<" %d">(command.text, title);
      break;
    case 3:
      command.reach = CommandReach::TITLE_SET_TITLE;
      command.title = title;
      formatInto<" %d">(command.text, title);
      break;
    case 5:
      command.reach = CommandReach::TITLE_SET_TITLE;
      command.title = title;
      // The chapter is ten bits of b2-b3: 00 04 there with b5 = 2 reads "JumpVTS_PTT title 2,
      // chapter 4".
      command.chapter = bytes.be16(2) & 0x03FFU;
      formatInto<" title %d, chapter %d">(command.text, title, *command.chapter);
      break;
    case 6:
      command.text += ' ';
      decodeSystemSpace(command, bytes, false);
      break;
    case 8:
      command.text += ' ';
      decodeSystemSpace(command, bytes, true);
      break;
    default:
      break;  // Exit
  }
  // condition() takes its operands from b3 to b5, where jumps keep their targets, so it cannot be
  // used here. The text only notes that a condition exists, as in "Exit; its condition not
  // decoded", and this comes last because it appends to the finished text.
  if (compareOperator((bytes.u8(1) >> 4U) & 0x07U)) {
    markRestNotDecoded(command, "its condition");
  }
  return command;
}

// One stream of SetSTN: its value when bit 7 of its byte is set.
// The streams are separated by commas, the first by a blank from the name.
void streamSetting(std::string& text, bool& first, std::string_view stream, std::uint8_t byte,
                   bool immediate, bool subpicture) {
  if ((byte & 0x80U) == 0) {
    return;
  }
  formatInto<"%s%s ">(text, first ? " " : ", ", stream);
  first = false;
  if (!immediate) {
    // The mask drops the flag in bit 7, which registerName would otherwise take for an SPRM.
    text += registerName(byte & 0x0FU);
  } else if (subpicture) {
    // Bit 6 switches the display and the low six bits are the stream: 0xC1 gives "1 on".
    formatInto<"%d %s">(text, byte & 0x3FU, (byte & 0x40U) != 0 ? "on" : "off");
  } else {
    formatInto<"%d">(text, byte & 0x7FU);
  }
}

NavCommand decodeSetting(ByteView bytes) {
  const std::uint8_t b0 = bytes.u8(0);
  const bool immediate = (b0 & 0x10U) != 0;
  const unsigned code = b0 & 0x0FU;
  const std::optional<std::string_view> name = systemSettingName(code);
  if (!name) {
    return notDecoded();
  }
  NavCommand command = named(*name, std::string(*name));
  switch (code) {
    case 1: {
      // Shared by the three calls, so the separator is right whichever streams are set: b3 = 0x82,
      // b4 = 0xC1 and b5 = 0 with immediate values give "SetSTN audio 2, sub-picture 1 on".
      bool first = true;
      streamSetting(command.text, first, "audio", bytes.u8(3), immediate, false);
      streamSetting(command.text, first, "sub-picture", bytes.u8(4), immediate, true);
      streamSetting(command.text, first, "angle", bytes.u8(5), immediate, false);
      break;
    }
    case 2:
      // The chain is always a number in b4-b5; the immediate bit applies only to the time, in
      // b2-b3 or in the register that b3 names.
      command.chain = bytes.be16(4);
      formatInto<" %s seconds, chain %d">(
          command.text,
          std::string_view(immediate ? format<"%d">(bytes.be16(2)) : registerName(bytes.u8(3))),
          *command.chain);
      break;
    case 3:
      // b5 holds both the destination, in its low four bits, and the mode, in bit 7: 0x82 with the
      // number 10 gives "GPRM2 = 10, counter mode".
      formatInto<" GPRM%d = %s, %s mode">(
          command.text, bytes.u8(5) & 0x0FU,
          std::string_view(immediate ? format<"%d">(bytes.be16(2)) : registerName(bytes.u8(3))),
          (bytes.u8(5) & 0x80U) != 0 ? "counter" : "register");
      break;
    case 4:
      formatInto<" %s">(command.text, std::string_view(operand(bytes, immediate, 4)));
      break;
    default:
      // The button is the top six bits of the number, so 0x0C00 is button 3. From a register its
      // value is not known while decoding, so button and reach are left unset.
      if (immediate) {
        command.reach = CommandReach::HIGHLIGHTED_BUTTON;
        command.button = bytes.be16(4) >> 10U;
        formatInto<" button %d">(command.text, *command.button);
      } else {
        formatInto<" button %s">(command.text, std::string_view(registerName(bytes.u8(5))));
      }
      break;
  }
  // No case above reads b1, b6 or b7, so a bit set there means something the text does not tell.
  if ((bytes.u8(1) | bytes.u8(6) | bytes.u8(7)) != 0) {
    markRestNotDecoded(command, "the rest");
  }
  return command;
}

NavCommand decodeArithmetic(ByteView bytes) {
  const std::uint8_t b0 = bytes.u8(0);
  const unsigned code = b0 & 0x0FU;
  const std::optional<std::string_view> name = arithmeticOperationName(code);
  if (!name) {
    return notDecoded();
  }
  // The destination is masked to four bits and so is always a GPRM, while the source may also be
  // an SPRM or a number. Bytes 73 00 00 01 00 05 00 00 read "GPRM1 += 5".
  const unsigned destination = bytes.u8(3) & 0x0FU;
  const std::string source = operand(bytes, (b0 & 0x10U) != 0, 4);
  // The text starts empty because arithmetic is written as an expression; the operation's name is
  // kept in op alone.
  NavCommand command = named(*name, {});
  if (code == ARITHMETIC_RANDOM) {
    formatInto<"GPRM%d = random(%s)">(command.text, destination, std::string_view(source));
  } else {
    formatInto<"GPRM%d %s %s">(command.text, destination, arithmeticOperator(code).value_or("?"),
                               std::string_view(source));
  }
  // b2 is the left operand of a condition in b1; alone it is a stray byte.
  if ((bytes.u8(1) | bytes.u8(2) | bytes.u8(6) | bytes.u8(7)) != 0) {
    markRestNotDecoded(command, "the rest");
  }
  return command;
}

}  // namespace

std::optional<std::string_view> menuTypeWord(unsigned code) {
  return findName(MENU_TYPES, code);
}

// Never fails: 3 gives "root menu", and a code without a word, such as 9, gives "menu of type 9".
std::string menuName(unsigned code) {
  if (const std::optional<std::string_view> word = menuTypeWord(code)) {
    return format<"%s menu">(*word);
  }
  return format<"menu of type %d">(code);
}

// The decoders read offsets 0 to 7 without testing the length themselves, so the fixed size of the
// span has to cover them.
NavCommand decodeNavCommand(std::span<const std::uint8_t, NAV_COMMAND_SIZE> bytes) {
  const ByteView view(bytes);
  switch (view.u8(0) >> 5U) {
    case 0:
      return decodeSpecial(view);
    case 1:
      // In type 1, bit 4 of b0 separates jumps (0x30) from links (0x20); in types 2 and 3 the same
      // bit marks an immediate operand.
      return (view.u8(0) & 0x10U) != 0 ? decodeJump(view) : decodeLink(view);
    case 2:
      return decodeSetting(view);
    case 3:
      return decodeArithmetic(view);
    default:
      return notDecoded();  // types 4 to 6 set, compare and link in one
  }
}
