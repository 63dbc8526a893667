#include "decode/nav_command.hpp"

#include <array>
#include <cstddef>

#include "io/byte_view.hpp"
#include "io/format.hpp"

namespace {

struct CodeName {
  unsigned code;
  std::string_view name;
};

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
constexpr unsigned LINK_PGCN = 4;
constexpr unsigned LINK_PTTN = 5;
constexpr unsigned LINK_PGN = 6;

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

constexpr std::uint8_t LAST_GPRM_OPERAND = 0x0F;
constexpr std::uint8_t FIRST_SPRM_OPERAND = 0x80;
constexpr std::uint8_t LAST_SPRM_OPERAND = 0x97;

bool bit(std::uint8_t byte, unsigned n) {
  return ((unsigned{byte} >> n) & 1U) != 0;
}

NavCommand notDecoded() {
  NavCommand command;
  command.text = NOT_DECODED;
  return command;
}

// One command being decoded: its bytes, and the problems its operands show.
class Decoding {
 public:
  explicit Decoding(ByteView bytes) : bytes_(bytes) {}

  std::uint8_t u8(std::size_t at) const { return bytes_.u8(at); }
  std::uint16_t be16(std::size_t at) const { return bytes_.be16(at); }

  // A register operand byte: GPRM0-15 at 0x00-0x0F, SPRM0-23 at 0x80-0x97.
  std::string registerAt(std::size_t at) {
    const std::uint8_t operand = u8(at);
    if (operand >= FIRST_SPRM_OPERAND && operand <= LAST_SPRM_OPERAND) {
      return format<"SPRM%d">(operand & 0x1FU);
    }
    return generalRegister(operand);
  }

  // A value that names a GPRM. Any other value names no register: it prints as found
  // and is a problem.
  std::string generalRegister(std::uint8_t value) {
    if (value <= LAST_GPRM_OPERAND) {
      return format<"GPRM%d">(value);
    }
    problems_.push_back(format<"register 0x%02x: a register operand is 0x00-0x0f (GPRM0-15) "
                               "or 0x80-0x97 (SPRM0-23)">(value));
    return format<"register 0x%02x">(value);
  }

  // A 16-bit number at `numberAt` when immediate, else the register operand byte at
  // `registerAt`.
  std::string operandAt(bool immediate, std::size_t numberAt, std::size_t registerByte) {
    if (immediate) {
      return format<"%d">(be16(numberAt));
    }
    return registerAt(registerByte);
  }

  // "if (GPRM5 < 2) ", or nothing when the operator is 0.
  std::string condition(unsigned compare, std::string_view left, std::string_view right) const {
    const std::optional<std::string_view> op = compareOperator(compare);
    if (!op) {
      return {};
    }
    return format<"if (%s %s %s) ">(left, *op, right);
  }

  NavCommand named(std::string_view op, std::string text,
                   CommandReach reach = CommandReach::NONE) const {
    NavCommand command;
    command.op = op;
    command.text = std::move(text);
    command.fullyDecoded = true;
    command.reach = reach;
    return command;
  }

  // Hands over the operands' problems; a command with a register that names none is
  // not fully decoded.
  NavCommand finish(NavCommand command) {
    if (!problems_.empty()) {
      command.fullyDecoded = false;
      for (std::string& problem : problems_) {
        command.problems.push_back(std::move(problem));
      }
    }
    return command;
  }

 private:
  ByteView bytes_;
  std::vector<std::string> problems_;
};

// What the page does not give of a command otherwise decoded.
void markRestNotDecoded(NavCommand& command, std::string_view rest) {
  formatInto<"; %s %s">(command.text, rest, NOT_DECODED);
  command.fullyDecoded = false;
}

// The condition of a type 0 or type 1 link: left register operand b3, right the number
// b4-b5 (b1 bit 7 set) or register operand b5.
std::string compareOfB3(Decoding& d) {
  const std::uint8_t b1 = d.u8(1);
  if (!compareOperator((b1 >> 4U) & 0x07U)) {
    return {};
  }
  const std::string left = d.registerAt(3);
  const std::string right = d.operandAt(bit(b1, 7), 4, 5);
  return d.condition((b1 >> 4U) & 0x07U, left, right);
}

NavCommand decodeSpecial(Decoding& d) {
  const unsigned code = d.u8(1) & 0x0FU;
  const std::optional<std::string_view> name = specialCommandName(code);
  if (!name) {
    return notDecoded();
  }
  const std::string prefix = compareOfB3(d);
  const unsigned line = d.u8(7);
  switch (code) {
    case 1: {
      NavCommand command =
          d.named(*name, prefix + format<"Goto %d">(line), CommandReach::SAME_LIST);
      command.line = line;
      return command;
    }
    case 3: {
      NavCommand command =
          d.named(*name, prefix + format<"SetTmpPML %d, Goto %d">(d.u8(6) & 0x0FU, line),
                  CommandReach::SAME_LIST);
      command.line = line;
      return command;
    }
    default:
      return d.named(*name, prefix + std::string(*name));
  }
}

// The button a link highlights, b6 bits 7-2; 0 leaves it as it is.
std::optional<unsigned> linkButton(const Decoding& d) {
  const unsigned button = d.u8(6) >> 2U;
  return button != 0 ? std::optional<unsigned>(button) : std::nullopt;
}

struct DecodedLink {
  CommandLink link;
  std::string text;
  bool numbered = false;  // LinkPGCN, LinkPTTN, LinkPGN, LinkCN: a number of the domain
};

// A link by sub-instruction, b7 bits 4-0, with its button; nothing for a sub-instruction
// the encoding does not give.
std::optional<DecodedLink> subInstructionLink(const Decoding& d) {
  const std::optional<std::string_view> name = linkSubInstructionName(d.u8(7) & 0x1FU);
  if (!name) {
    return std::nullopt;
  }
  DecodedLink decoded;
  decoded.link.op = *name;
  decoded.text = std::string(*name);
  decoded.link.button = linkButton(d);
  if (decoded.link.button) {
    formatInto<", button %d">(decoded.text, *decoded.link.button);
  }
  return decoded;
}

// A link operation of type 1 (b1 bits 3-0) with its parameters in b6-b7, as types 1 to
// 3 carry it; nothing for an operation or sub-instruction the encoding does not give.
std::optional<DecodedLink> linkOperation(const Decoding& d, unsigned code) {
  if (code == LINK_BY_SUB_INSTRUCTION) {
    return subInstructionLink(d);
  }
  const std::optional<std::string_view> name = linkOperationName(code);
  if (!name) {
    return std::nullopt;
  }
  DecodedLink decoded;
  decoded.link.op = *name;
  decoded.numbered = true;
  CommandLink& link = decoded.link;
  switch (code) {
    case LINK_PGCN:
      link.chain = d.be16(6) & 0x7FFFU;
      decoded.text = format<"LinkPGCN %d">(*link.chain);
      return decoded;  // no button
    case LINK_PTTN:
      link.chapter = d.be16(6) & 0x03FFU;
      decoded.text = format<"LinkPTTN %d">(*link.chapter);
      break;
    case LINK_PGN:
      link.program = d.u8(7) & 0x7FU;
      decoded.text = format<"LinkPGN %d">(*link.program);
      break;
    default:
      link.cell = d.u8(7);  // LinkCN
      decoded.text = format<"LinkCN %d">(*link.cell);
      break;
  }
  link.button = linkButton(d);
  if (link.button) {
    formatInto<", button %d">(decoded.text, *link.button);
  }
  return decoded;
}

NavCommand decodeLink(Decoding& d) {
  const std::string prefix = compareOfB3(d);
  const std::optional<DecodedLink> decoded = linkOperation(d, d.u8(1) & 0x0FU);
  if (!decoded) {
    return notDecoded();
  }
  NavCommand command = d.named(decoded->link.op, prefix + decoded->text,
                               decoded->numbered ? CommandReach::SAME_DOMAIN : CommandReach::NONE);
  command.chain = decoded->link.chain;
  command.program = decoded->link.program;
  command.cell = decoded->link.cell;
  command.chapter = decoded->link.chapter;
  command.button = decoded->link.button;
  return command;
}

// JumpSS and CallSS: where bits 7-6 of b5 say the jump goes.
void decodeSystemSpace(NavCommand& command, const Decoding& d, bool call) {
  const std::uint8_t b5 = d.u8(5);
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
    case 2:
      command.menuType = menuType;
      if (call) {
        command.reach = CommandReach::OWN_TITLE_SET_MENU;
        formatInto<"the title set's %s">(command.text, std::string_view(menuName(menuType)));
      } else {
        command.reach = CommandReach::TITLE_SET_MENU;
        command.titleSet = d.u8(4);
        command.title = d.u8(3);
        formatInto<"title set %d, title %d, its %s">(
            command.text, *command.titleSet, *command.title, std::string_view(menuName(menuType)));
      }
      break;
    default:
      command.reach = CommandReach::MANAGER_MENU_CHAIN;
      command.chain = d.be16(2) & 0x7FFFU;
      formatInto<"the video manager's menu chain %d">(command.text, *command.chain);
      break;
  }
  if (call) {
    command.cell = d.u8(4);
    formatInto<", resume at cell %d">(command.text, *command.cell);
  }
}

// Jumps fill b2-b5 with their parameters: their condition compares register operand b6
// with register operand b7, and has no immediate form.
NavCommand decodeJump(Decoding& d) {
  const std::uint8_t b1 = d.u8(1);
  const unsigned code = b1 & 0x0FU;
  const std::optional<std::string_view> name = jumpOperationName(code);
  if (!name) {
    return notDecoded();
  }
  const unsigned compare = (b1 >> 4U) & 0x07U;
  std::string prefix;
  if (!bit(b1, 7) && compareOperator(compare)) {
    const std::string left = d.registerAt(6);
    const std::string right = d.registerAt(7);
    prefix = d.condition(compare, left, right);
  }
  NavCommand command = d.named(*name, prefix + std::string(*name));
  const unsigned title = d.u8(5) & 0x7FU;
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
      command.chapter = d.be16(2) & 0x03FFU;
      formatInto<" title %d, chapter %d">(command.text, title, *command.chapter);
      break;
    case 6:
      command.text += ' ';
      decodeSystemSpace(command, d, false);
      break;
    case 8:
      command.text += ' ';
      decodeSystemSpace(command, d, true);
      break;
    default:
      break;  // Exit
  }
  if (bit(b1, 7)) {
    markRestNotDecoded(command, "its condition");
  }
  return command;
}

// One stream of SetSTN: its value when bit 7 of its byte is set.
// The streams are separated by commas, the first by a blank from the name.
void streamSetting(std::string& text, bool& first, std::string_view stream, std::uint8_t byte,
                   bool immediate, bool subpicture, Decoding& d) {
  if ((byte & 0x80U) == 0) {
    return;
  }
  formatInto<"%s%s ">(text, first ? " " : ", ", stream);
  first = false;
  if (!immediate) {
    text += d.generalRegister(byte & 0x7FU);  // bits 6-0 name a GPRM
  } else if (subpicture) {
    formatInto<"%d %s">(text, byte & 0x3FU, (byte & 0x40U) != 0 ? "on" : "off");
  } else {
    formatInto<"%d">(text, byte & 0x7FU);
  }
}

// A setting of type 2: its text from b2-b5, without what b1 adds.
std::optional<NavCommand> systemSetting(Decoding& d) {
  const std::uint8_t b0 = d.u8(0);
  const bool immediate = bit(b0, 4);
  const unsigned code = b0 & 0x0FU;
  const std::optional<std::string_view> name = systemSettingName(code);
  if (!name) {
    return std::nullopt;
  }
  NavCommand command = d.named(*name, std::string(*name));
  switch (code) {
    case 1: {
      bool first = true;
      streamSetting(command.text, first, "audio", d.u8(3), immediate, false, d);
      streamSetting(command.text, first, "sub-picture", d.u8(4), immediate, true, d);
      streamSetting(command.text, first, "angle", d.u8(5), immediate, false, d);
      break;
    }
    case 2: {
      const std::string seconds = d.operandAt(immediate, 2, 3);
      command.chain = d.be16(4);
      formatInto<" %s %s, chain %d">(command.text, std::string_view(seconds),
                                     seconds == "1" ? "second" : "seconds", *command.chain);
      break;
    }
    case 3: {
      const std::string value = d.operandAt(immediate, 2, 3);
      formatInto<" GPRM%d = %s, %s mode">(command.text, d.u8(5) & 0x0FU, std::string_view(value),
                                          bit(d.u8(5), 7) ? "counter" : "register");
      break;
    }
    case 4:
      formatInto<" %s">(command.text, std::string_view(d.operandAt(immediate, 4, 5)));
      break;
    default:
      if (immediate) {
        command.reach = CommandReach::HIGHLIGHTED_BUTTON;
        command.button = d.be16(4) >> 10U;
        formatInto<" button %d">(command.text, *command.button);
      } else {
        formatInto<" button %s">(command.text, std::string_view(d.registerAt(5)));
      }
      break;
  }
  return command;
}

// An arithmetic setting (types 3 to 6): "GPRM5 += 1", "GPRM3 = random(6)".
std::string arithmetic(unsigned code, unsigned destination, std::string_view source) {
  if (code == ARITHMETIC_RANDOM) {
    return format<"GPRM%d = random(%s)">(destination, source);
  }
  return format<"GPRM%d %s %s">(destination, arithmeticOperator(code).value_or("?"), source);
}

std::optional<NavCommand> arithmeticSetting(Decoding& d) {
  const std::uint8_t b0 = d.u8(0);
  const unsigned code = b0 & 0x0FU;
  const std::optional<std::string_view> name = arithmeticOperationName(code);
  if (!name) {
    return std::nullopt;
  }
  const std::string source = d.operandAt(bit(b0, 4), 4, 5);
  return d.named(*name, arithmetic(code, d.u8(3) & 0x0FU, source));
}

// What b1 adds to a setting of type 2 or 3: a condition (bits 7-4) that it runs under,
// or a link (bits 3-0) that runs after it. `compare` gives the condition's text from
// the operator; `spare` are the bytes that must be zero when b1 carries nothing.
template <class Compare>
NavCommand combineWithSetting(Decoding& d, NavCommand command, Compare&& compare, bool spare) {
  const std::uint8_t b1 = d.u8(1);
  const unsigned conditionPart = b1 >> 4U;
  const unsigned linkPart = b1 & 0x0FU;
  if (conditionPart == 0 && linkPart == 0) {
    if (spare) {
      markRestNotDecoded(command, "the rest");
    }
    return command;
  }
  if (conditionPart != 0 && linkPart != 0) {
    markRestNotDecoded(command, "the rest");
    return command;
  }
  if (conditionPart != 0) {
    const std::optional<std::string> prefix = compare(b1);
    if (!prefix) {
      markRestNotDecoded(command, "its condition");
    } else {
      command.text = *prefix + command.text;
    }
    return command;
  }
  const std::optional<DecodedLink> link = linkOperation(d, linkPart);
  if (!link) {
    markRestNotDecoded(command, "its link");
    return command;
  }
  formatInto<"; %s">(command.text, std::string_view(link->text));
  command.link = link->link;
  return command;
}

NavCommand decodeSetting(Decoding& d) {
  std::optional<NavCommand> command = systemSetting(d);
  if (!command) {
    return notDecoded();
  }
  // Registers only: a compare with the immediate flag set is not given.
  const auto compare = [&](std::uint8_t b1) -> std::optional<std::string> {
    if (bit(b1, 7)) {
      return std::nullopt;
    }
    const std::string left = d.registerAt(6);
    const std::string right = d.registerAt(7);
    return d.condition((b1 >> 4U) & 0x07U, left, right);
  };
  return combineWithSetting(d, std::move(*command), compare, (d.u8(6) | d.u8(7)) != 0);
}

NavCommand decodeArithmetic(Decoding& d) {
  std::optional<NavCommand> command = arithmeticSetting(d);
  if (!command) {
    return notDecoded();
  }
  // Left register operand b2; right the number b6-b7 when b1 bit 7 is set, else
  // register operand b7.
  const auto compare = [&](std::uint8_t b1) -> std::optional<std::string> {
    const std::string left = d.registerAt(2);
    const std::string right = d.operandAt(bit(b1, 7), 6, 7);
    return d.condition((b1 >> 4U) & 0x07U, left, right);
  };
  const std::uint8_t b1 = d.u8(1);
  if ((b1 >> 4U) == 0 && (b1 & 0x0FU) != 0) {
    // A link leaves b2 unused.
    NavCommand combined = combineWithSetting(d, std::move(*command), compare, false);
    if (d.u8(2) != 0 && combined.fullyDecoded) {
      markRestNotDecoded(combined, "the rest");
    }
    return combined;
  }
  return combineWithSetting(d, std::move(*command), compare, (d.u8(2) | d.u8(6) | d.u8(7)) != 0);
}

// Types 4 to 6: a setting of GPRM R (b1 bits 3-0) by operation J (b0 bits 3-0, 0 none),
// a condition, and a link by sub-instruction, in one command.
NavCommand decodeSetCompareLink(Decoding& d, unsigned type) {
  const std::uint8_t b0 = d.u8(0);
  const std::uint8_t b1 = d.u8(1);
  const unsigned operation = b0 & 0x0FU;
  const bool immediateSource = bit(b0, 4);
  const bool immediateCompare = bit(b1, 7);
  const unsigned compare = (b1 >> 4U) & 0x07U;
  const unsigned destination = b1 & 0x0FU;
  const std::optional<std::string_view> setName =
      operation == 0 ? std::optional<std::string_view>("") : arithmeticOperationName(operation);
  const std::optional<DecodedLink> link = subInstructionLink(d);
  if (!setName || !link) {
    return notDecoded();
  }
  const bool conditioned = compareOperator(compare).has_value();
  bool spare = false;  // bytes the form keeps zero that are not
  std::string source;
  std::string left;
  std::string right;
  bool conditionDecoded = true;
  if (type == 4) {
    if (operation != 0) {
      if (immediateSource) {
        source = format<"%d">(d.be16(2));
      } else {
        source = d.registerAt(3);
        spare = d.u8(2) != 0;
      }
    }
    if (conditioned) {
      left = format<"GPRM%d">(destination);
      if (immediateCompare) {
        right = format<"%d">(d.be16(4));
      } else {
        right = d.registerAt(5);
        spare = spare || d.u8(4) != 0;
      }
    }
  } else {
    if (operation != 0) {
      source = immediateSource ? format<"%d">(d.be16(2)) : d.registerAt(2);
    }
    if (!conditioned || (type == 6 && operation == 0)) {
      // nothing to compare, or a condition that guards nothing
    } else if (!immediateSource) {
      left = d.registerAt(3);
      right = d.operandAt(immediateCompare, 4, 5);
    } else if (immediateCompare) {
      conditionDecoded = false;  // registers only when the source is a number
    } else {
      left = d.registerAt(4);
      right = d.registerAt(5);
    }
  }
  const std::string setting =
      operation == 0 ? std::string() : arithmetic(operation, destination, source);
  const std::string condition =
      conditionDecoded && conditioned ? d.condition(compare, left, right) : "";
  std::string text;
  if (type == 4) {
    text = setting.empty()
               ? condition + link->text
               : format<"%s; %s%s">(std::string_view(setting), std::string_view(condition),
                                    std::string_view(link->text));
  } else if (type == 5) {
    if (setting.empty()) {
      text = condition + link->text;
    } else if (condition.empty()) {
      text = format<"%s; %s">(std::string_view(setting), std::string_view(link->text));
    } else {
      text = format<"%s{ %s; %s }">(std::string_view(condition), std::string_view(setting),
                                    std::string_view(link->text));
    }
  } else {
    // With no setting the condition guards nothing: the link runs in any case.
    text = setting.empty()
               ? link->text
               : format<"%s%s; %s">(std::string_view(condition), std::string_view(setting),
                                    std::string_view(link->text));
  }
  NavCommand command = d.named(operation == 0 ? link->link.op : *setName, std::move(text));
  command.link = link->link;
  if (!conditionDecoded) {
    markRestNotDecoded(command, "its condition");
  } else if (spare) {
    markRestNotDecoded(command, "the rest");
  }
  return command;
}

NavCommand decodeAny(Decoding& d) {
  const std::uint8_t b0 = d.u8(0);
  const unsigned type = b0 >> 5U;
  switch (type) {
    case 0:
      return decodeSpecial(d);
    case 1:
      return bit(b0, 4) ? decodeJump(d) : decodeLink(d);
    case 2:
      return decodeSetting(d);
    case 3:
      return decodeArithmetic(d);
    case 4:
    case 5:
    case 6:
      return decodeSetCompareLink(d, type);
    default:
      return notDecoded();  // type 7
  }
}

}  // namespace

std::optional<std::string_view> menuTypeWord(unsigned code) {
  return findName(MENU_TYPES, code);
}

std::string menuName(unsigned code) {
  if (const std::optional<std::string_view> word = menuTypeWord(code)) {
    return format<"%s menu">(*word);
  }
  return format<"menu of type %d">(code);
}

NavCommand decodeNavCommand(std::span<const std::uint8_t, NAV_COMMAND_SIZE> bytes) {
  Decoding decoding{ByteView(bytes)};
  return decoding.finish(decodeAny(decoding));
}
