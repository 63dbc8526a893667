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

// An operand decoded: its text and what it names.
struct Operand {
  std::string text;
  NavOperand value;
};

Operand numberOperand(std::uint16_t value) {
  return {format<"%d">(value), {.kind = NavOperand::Kind::NUMBER, .value = value}};
}

Operand generalRegisterOperand(unsigned number) {
  return {format<"GPRM%d">(number),
          {.kind = NavOperand::Kind::GPRM, .value = static_cast<std::uint16_t>(number)}};
}

// One command being decoded: its bytes, and the problems its operands show.
class Decoding {
 public:
  explicit Decoding(ByteView bytes) : bytes_(bytes) {}

  std::uint8_t u8(std::size_t at) const { return bytes_.u8(at); }
  std::uint16_t be16(std::size_t at) const { return bytes_.be16(at); }

  // A register operand byte: GPRM0-15 at 0x00-0x0F, SPRM0-23 at 0x80-0x97.
  Operand registerAt(std::size_t at) {
    const std::uint8_t operand = u8(at);
    if (operand >= FIRST_SPRM_OPERAND && operand <= LAST_SPRM_OPERAND) {
      const auto number = static_cast<std::uint16_t>(operand & 0x1FU);
      return {format<"SPRM%d">(number), {.kind = NavOperand::Kind::SPRM, .value = number}};
    }
    return generalRegister(operand);
  }

  // A value that names a GPRM. Any other value names no register: it prints as found
  // and is a problem, and the command does not run.
  Operand generalRegister(std::uint8_t value) {
    if (value <= LAST_GPRM_OPERAND) {
      return generalRegisterOperand(value);
    }
    problems_.push_back(format<"register 0x%02x: a register operand is 0x00-0x0f (GPRM0-15) "
                               "or 0x80-0x97 (SPRM0-23)">(value));
    return {format<"register 0x%02x">(value), {.kind = NavOperand::Kind::GPRM, .value = value}};
  }

  Operand numberAt(std::size_t at) const { return numberOperand(be16(at)); }

  // A 16-bit number at `numberAt` when immediate, else the register operand byte at
  // `registerAt`.
  Operand operandAt(bool immediate, std::size_t numberAt, std::size_t registerByte) {
    if (immediate) {
      return this->numberAt(numberAt);
    }
    return registerAt(registerByte);
  }

  NavCommand named(std::string_view op, std::string text,
                   CommandReach reach = CommandReach::NONE) const {
    NavCommand command;
    command.op = op;
    command.text = std::move(text);
    command.fullyDecoded = true;
    command.undecoded = NavUndecoded::NONE;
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

// "if (GPRM5 < 2) ", the condition kept in `operation`; nothing when the operator is 0.
std::string condition(NavOperation& operation, unsigned compare, const Operand& left,
                      const Operand& right) {
  const std::optional<std::string_view> op = compareOperator(compare);
  if (!op) {
    return {};
  }
  operation.condition = NavCondition{.compare = compare, .left = left.value, .right = right.value};
  return format<"if (%s %s %s) ">(std::string_view(left.text), *op, std::string_view(right.text));
}

// What the page does not give of a command otherwise decoded.
void markRestNotDecoded(NavCommand& command, NavUndecoded part) {
  std::string_view rest;
  switch (part) {
    case NavUndecoded::CONDITION:
      rest = "its condition";
      break;
    case NavUndecoded::LINK:
      rest = "its link";
      break;
    default:
      rest = "the rest";
      break;
  }
  formatInto<"; %s %s">(command.text, rest, NOT_DECODED);
  command.fullyDecoded = false;
  command.undecoded = part;
}

// The condition of a type 0 or type 1 link: left register operand b3, right the number
// b4-b5 (b1 bit 7 set) or register operand b5.
std::string compareOfB3(Decoding& d, NavOperation& operation) {
  const std::uint8_t b1 = d.u8(1);
  if (!compareOperator((b1 >> 4U) & 0x07U)) {
    return {};
  }
  const Operand left = d.registerAt(3);
  const Operand right = d.operandAt(bit(b1, 7), 4, 5);
  return condition(operation, (b1 >> 4U) & 0x07U, left, right);
}

NavCommand decodeSpecial(Decoding& d) {
  const unsigned code = d.u8(1) & 0x0FU;
  const std::optional<std::string_view> name = specialCommandName(code);
  if (!name) {
    return notDecoded();
  }
  NavOperation operation;
  const std::string prefix = compareOfB3(d, operation);
  const unsigned line = d.u8(7);
  NavCommand command;
  switch (code) {
    case 1:
      command = d.named(*name, prefix + format<"Goto %d">(line), CommandReach::SAME_LIST);
      command.line = line;
      operation.transfer = NavTransfer{.kind = NavTransferKind::GOTO, .number = line};
      break;
    case 2:
      command = d.named(*name, prefix + std::string(*name));
      operation.transfer = NavTransfer{.kind = NavTransferKind::BREAK};
      break;
    case 3: {
      const unsigned level = d.u8(6) & 0x0FU;
      command = d.named(*name, prefix + format<"SetTmpPML %d, Goto %d">(level, line),
                        CommandReach::SAME_LIST);
      command.line = line;
      operation.setting =
          NavSetting{.kind = NavSettingKind::PARENTAL_LEVEL,
                     .source = numberOperand(static_cast<std::uint16_t>(level)).value};
      operation.transfer = NavTransfer{.kind = NavTransferKind::GOTO, .number = line};
      break;
    }
    default:
      command = d.named(*name, prefix + std::string(*name));  // Nop
      break;
  }
  command.operation = std::move(operation);
  return command;
}

// The button a link highlights, b6 bits 7-2; 0 leaves it as it is.
std::optional<unsigned> linkButton(const Decoding& d) {
  const unsigned button = d.u8(6) >> 2U;
  return button != 0 ? std::optional<unsigned>(button) : std::nullopt;
}

struct DecodedLink {
  CommandLink link;
  NavTransfer transfer;
  std::string text;
  bool numbered = false;  // LinkPGCN, LinkPTTN, LinkPGN, LinkCN: a number of the domain
};

void addButton(const Decoding& d, DecodedLink& decoded) {
  decoded.link.button = linkButton(d);
  if (decoded.link.button) {
    decoded.transfer.button = *decoded.link.button;
    formatInto<", button %d">(decoded.text, *decoded.link.button);
  }
}

// A link by sub-instruction, b7 bits 4-0, with its button; nothing for a sub-instruction
// the encoding does not give.
std::optional<DecodedLink> subInstructionLink(const Decoding& d) {
  const unsigned code = d.u8(7) & 0x1FU;
  const std::optional<std::string_view> name = linkSubInstructionName(code);
  if (!name) {
    return std::nullopt;
  }
  DecodedLink decoded;
  decoded.link.op = *name;
  decoded.transfer = {.kind = NavTransferKind::LINK, .number = code};
  decoded.text = std::string(*name);
  addButton(d, decoded);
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
  NavTransfer& transfer = decoded.transfer;
  switch (code) {
    case LINK_PGCN:
      link.chain = d.be16(6) & 0x7FFFU;
      transfer = {.kind = NavTransferKind::LINK_PGCN, .number = *link.chain};
      decoded.text = format<"LinkPGCN %d">(*link.chain);
      return decoded;  // no button
    case LINK_PTTN:
      link.chapter = d.be16(6) & 0x03FFU;
      transfer = {.kind = NavTransferKind::LINK_PTTN, .number = *link.chapter};
      decoded.text = format<"LinkPTTN %d">(*link.chapter);
      break;
    case LINK_PGN:
      link.program = d.u8(7) & 0x7FU;
      transfer = {.kind = NavTransferKind::LINK_PGN, .number = *link.program};
      decoded.text = format<"LinkPGN %d">(*link.program);
      break;
    default:
      link.cell = d.u8(7);  // LinkCN
      transfer = {.kind = NavTransferKind::LINK_CN, .number = *link.cell};
      decoded.text = format<"LinkCN %d">(*link.cell);
      break;
  }
  addButton(d, decoded);
  return decoded;
}

NavCommand decodeLink(Decoding& d) {
  NavOperation operation;
  const std::string prefix = compareOfB3(d, operation);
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
  operation.transfer = decoded->transfer;
  command.operation = std::move(operation);
  return command;
}

// JumpSS and CallSS: where bits 7-6 of b5 say the jump goes.
void decodeSystemSpace(NavCommand& command, NavTransfer& transfer, const Decoding& d, bool call) {
  const std::uint8_t b5 = d.u8(5);
  const unsigned menuType = b5 & 0x0FU;
  transfer.menuType = menuType;
  switch (b5 >> 6U) {
    case 0:
      transfer.space = SystemSpace::FIRST_PLAY;
      command.reach = CommandReach::FIRST_PLAY;
      command.text += "the first-play chain";
      break;
    case 1:
      transfer.space = SystemSpace::MANAGER_MENU;
      command.reach = CommandReach::MANAGER_MENU;
      command.menuType = menuType;
      formatInto<"the video manager's %s">(command.text, std::string_view(menuName(menuType)));
      break;
    case 2:
      transfer.space = SystemSpace::TITLE_SET_MENU;
      command.menuType = menuType;
      if (call) {
        command.reach = CommandReach::OWN_TITLE_SET_MENU;
        formatInto<"the title set's %s">(command.text, std::string_view(menuName(menuType)));
      } else {
        command.reach = CommandReach::TITLE_SET_MENU;
        command.titleSet = d.u8(4);
        command.title = d.u8(3);
        transfer.titleSet = *command.titleSet;
        transfer.titleInSet = *command.title;
        formatInto<"title set %d, title %d, its %s">(
            command.text, *command.titleSet, *command.title, std::string_view(menuName(menuType)));
      }
      break;
    default:
      transfer.space = SystemSpace::MANAGER_MENU_CHAIN;
      command.reach = CommandReach::MANAGER_MENU_CHAIN;
      command.chain = d.be16(2) & 0x7FFFU;
      transfer.number = *command.chain;
      formatInto<"the video manager's menu chain %d">(command.text, *command.chain);
      break;
  }
  if (call) {
    command.cell = d.u8(4);
    transfer.resumeCell = *command.cell;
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
  NavOperation operation;
  const unsigned compare = (b1 >> 4U) & 0x07U;
  std::string prefix;
  if (!bit(b1, 7) && compareOperator(compare)) {
    const Operand left = d.registerAt(6);
    const Operand right = d.registerAt(7);
    prefix = condition(operation, compare, left, right);
  }
  NavCommand command = d.named(*name, prefix + std::string(*name));
  NavTransfer transfer;
  const unsigned title = d.u8(5) & 0x7FU;
  switch (code) {
    case 2:
      command.reach = CommandReach::DISC_TITLE;
      command.title = title;
      transfer = {.kind = NavTransferKind::JUMP_TT, .number = title};
      formatInto<" %d">(command.text, title);
      break;
    case 3:
      command.reach = CommandReach::TITLE_SET_TITLE;
      command.title = title;
      transfer = {.kind = NavTransferKind::JUMP_VTS_TT, .number = title};
      formatInto<" %d">(command.text, title);
      break;
    case 5:
      command.reach = CommandReach::TITLE_SET_TITLE;
      command.title = title;
      command.chapter = d.be16(2) & 0x03FFU;
      transfer = {
          .kind = NavTransferKind::JUMP_VTS_PTT, .number = title, .chapter = *command.chapter};
      formatInto<" title %d, chapter %d">(command.text, title, *command.chapter);
      break;
    case 6:
      command.text += ' ';
      transfer.kind = NavTransferKind::JUMP_SS;
      decodeSystemSpace(command, transfer, d, false);
      break;
    case 8:
      command.text += ' ';
      transfer.kind = NavTransferKind::CALL_SS;
      decodeSystemSpace(command, transfer, d, true);
      break;
    default:
      transfer.kind = NavTransferKind::EXIT;
      break;
  }
  operation.transfer = transfer;
  command.operation = std::move(operation);
  if (bit(b1, 7)) {
    markRestNotDecoded(command, NavUndecoded::CONDITION);
  }
  return command;
}

// One stream of SetSTN: its value when bit 7 of its byte is set.
// The streams are separated by commas, the first by a blank from the name.
std::optional<NavOperand> streamSetting(std::string& text, bool& first, std::string_view stream,
                                        std::uint8_t byte, bool immediate, bool subpicture,
                                        Decoding& d) {
  if ((byte & 0x80U) == 0) {
    return std::nullopt;
  }
  formatInto<"%s%s ">(text, first ? " " : ", ", stream);
  first = false;
  const auto value = static_cast<std::uint16_t>(byte & 0x7FU);
  if (!immediate) {
    const Operand source =
        d.generalRegister(static_cast<std::uint8_t>(byte & 0x7FU));  // bits 6-0 name a GPRM
    text += source.text;
    return source.value;
  }
  if (subpicture) {
    formatInto<"%d %s">(text, byte & 0x3FU, (byte & 0x40U) != 0 ? "on" : "off");
  } else {
    formatInto<"%d">(text, value);
  }
  return numberOperand(value).value;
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
  NavSetting setting;
  switch (code) {
    case 1: {
      setting.kind = NavSettingKind::STREAMS;
      bool first = true;
      setting.streams[0] =
          streamSetting(command.text, first, "audio", d.u8(3), immediate, false, d);
      setting.streams[1] =
          streamSetting(command.text, first, "sub-picture", d.u8(4), immediate, true, d);
      setting.streams[2] =
          streamSetting(command.text, first, "angle", d.u8(5), immediate, false, d);
      break;
    }
    case 2: {
      const Operand seconds = d.operandAt(immediate, 2, 3);
      command.chain = d.be16(4);
      setting = {
          .kind = NavSettingKind::NAVIGATION_TIMER, .source = seconds.value, .chain = d.be16(4)};
      formatInto<" %s %s, chain %d">(command.text, std::string_view(seconds.text),
                                     seconds.text == "1" ? "second" : "seconds", *command.chain);
      break;
    }
    case 3: {
      const Operand value = d.operandAt(immediate, 2, 3);
      setting = {.kind = NavSettingKind::GPRM_MODE,
                 .destination = d.u8(5) & 0x0FU,
                 .source = value.value,
                 .counter = bit(d.u8(5), 7)};
      formatInto<" GPRM%d = %s, %s mode">(command.text, setting.destination,
                                          std::string_view(value.text),
                                          setting.counter ? "counter" : "register");
      break;
    }
    case 4: {
      const Operand value = d.operandAt(immediate, 4, 5);
      setting = {.kind = NavSettingKind::KARAOKE_MODE, .source = value.value};
      formatInto<" %s">(command.text, std::string_view(value.text));
      break;
    }
    default: {
      const Operand value = d.operandAt(immediate, 4, 5);
      setting = {.kind = NavSettingKind::HIGHLIGHT_BUTTON, .source = value.value};
      if (immediate) {
        command.reach = CommandReach::HIGHLIGHTED_BUTTON;
        command.button = d.be16(4) >> 10U;
        formatInto<" button %d">(command.text, *command.button);
      } else {
        formatInto<" button %s">(command.text, std::string_view(value.text));
      }
      break;
    }
  }
  command.operation.setting = setting;
  return command;
}

// An arithmetic setting (types 3 to 6): "GPRM5 += 1", "GPRM3 = random(6)".
std::string arithmetic(unsigned code, unsigned destination, std::string_view source) {
  if (code == ARITHMETIC_RANDOM) {
    return format<"GPRM%d = random(%s)">(destination, source);
  }
  return format<"GPRM%d %s %s">(destination, arithmeticOperator(code).value_or("?"), source);
}

NavSetting arithmeticOf(unsigned code, unsigned destination, const Operand& source) {
  return {.kind = NavSettingKind::ARITHMETIC,
          .operation = code,
          .destination = destination,
          .source = source.value};
}

std::optional<NavCommand> arithmeticSetting(Decoding& d) {
  const std::uint8_t b0 = d.u8(0);
  const unsigned code = b0 & 0x0FU;
  const std::optional<std::string_view> name = arithmeticOperationName(code);
  if (!name) {
    return std::nullopt;
  }
  const Operand source = d.operandAt(bit(b0, 4), 4, 5);
  const unsigned destination = d.u8(3) & 0x0FU;
  NavCommand command = d.named(*name, arithmetic(code, destination, source.text));
  command.operation.setting = arithmeticOf(code, destination, source);
  return command;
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
      markRestNotDecoded(command, NavUndecoded::REST);
    }
    return command;
  }
  if (conditionPart != 0 && linkPart != 0) {
    markRestNotDecoded(command, NavUndecoded::REST);
    return command;
  }
  if (conditionPart != 0) {
    const std::optional<std::string> prefix = compare(b1, command.operation);
    if (!prefix) {
      markRestNotDecoded(command, NavUndecoded::CONDITION);
    } else {
      command.text = *prefix + command.text;
    }
    return command;
  }
  const std::optional<DecodedLink> link = linkOperation(d, linkPart);
  if (!link) {
    markRestNotDecoded(command, NavUndecoded::LINK);
    return command;
  }
  formatInto<"; %s">(command.text, std::string_view(link->text));
  command.link = link->link;
  command.operation.transfer = link->transfer;
  return command;
}

NavCommand decodeSetting(Decoding& d) {
  std::optional<NavCommand> command = systemSetting(d);
  if (!command) {
    return notDecoded();
  }
  // Registers only: a compare with the immediate flag set is not given.
  const auto compare = [&](std::uint8_t b1, NavOperation& operation) -> std::optional<std::string> {
    if (bit(b1, 7)) {
      return std::nullopt;
    }
    const Operand left = d.registerAt(6);
    const Operand right = d.registerAt(7);
    return condition(operation, (b1 >> 4U) & 0x07U, left, right);
  };
  return combineWithSetting(d, std::move(*command), compare, (d.u8(6) | d.u8(7)) != 0);
}

NavCommand decodeArithmetic(Decoding& d) {
  std::optional<NavCommand> command = arithmeticSetting(d);
  if (!command) {
    return notDecoded();
  }
  // Left register operand b2; right the number b6-b7 when b1 bit 7 is set, else
  // register operand b7. Operator 0 compares nothing and reads neither.
  const auto compare = [&](std::uint8_t b1, NavOperation& operation) -> std::optional<std::string> {
    const unsigned op = (b1 >> 4U) & 0x07U;
    if (!compareOperator(op)) {
      return std::string();
    }
    const Operand left = d.registerAt(2);
    const Operand right = d.operandAt(bit(b1, 7), 6, 7);
    return condition(operation, op, left, right);
  };
  const std::uint8_t b1 = d.u8(1);
  if ((b1 >> 4U) == 0 && (b1 & 0x0FU) != 0) {
    // A link leaves b2 unused.
    NavCommand combined = combineWithSetting(d, std::move(*command), compare, false);
    if (d.u8(2) != 0 && combined.fullyDecoded) {
      markRestNotDecoded(combined, NavUndecoded::REST);
    }
    return combined;
  }
  return combineWithSetting(d, std::move(*command), compare, (d.u8(2) | d.u8(6) | d.u8(7)) != 0);
}

// The operands of types 4 to 6, as the form reads them.
struct SetCompareOperands {
  std::optional<Operand> source;  // the setting's, when there is a setting
  std::optional<Operand> left;    // the condition's, when it compares and guards something
  std::optional<Operand> right;
  bool spare = false;  // bytes the form keeps zero that are not
  bool conditionDecoded = true;
};

// Type 4: source b2-b3 or operand b3 (b2 zero); the condition compares GPRM R, after the
// setting, with b4-b5 or operand b5 (b4 zero).
SetCompareOperands setThenCompareOperands(Decoding& d, bool setting, bool conditioned) {
  const std::uint8_t b0 = d.u8(0);
  const std::uint8_t b1 = d.u8(1);
  SetCompareOperands operands;
  if (setting) {
    if (bit(b0, 4)) {
      operands.source = d.numberAt(2);
    } else {
      operands.source = d.registerAt(3);
      operands.spare = d.u8(2) != 0;
    }
  }
  if (conditioned) {
    operands.left = generalRegisterOperand(b1 & 0x0FU);
    if (bit(b1, 7)) {
      operands.right = d.numberAt(4);
    } else {
      operands.right = d.registerAt(5);
      operands.spare = operands.spare || d.u8(4) != 0;
    }
  }
  return operands;
}

// Types 5 and 6: source b2-b3 or operand b2; with a register source the condition
// compares operand b3 with b4-b5 or operand b5, with an immediate one operand b4 with
// operand b5 only: an immediate source with b1 bit 7 set is not decoded.
SetCompareOperands compareThenSetOperands(Decoding& d, bool setting, bool guardsSomething) {
  const bool immediateSource = bit(d.u8(0), 4);
  const bool immediateCompare = bit(d.u8(1), 7);
  SetCompareOperands operands;
  if (setting) {
    operands.source = immediateSource ? d.numberAt(2) : d.registerAt(2);
  }
  if (immediateSource && immediateCompare) {
    operands.conditionDecoded = false;
  } else if (!guardsSomething) {
    // nothing to compare, or a condition that guards nothing
  } else if (!immediateSource) {
    operands.left = d.registerAt(3);
    operands.right = d.operandAt(immediateCompare, 4, 5);
  } else {
    operands.left = d.registerAt(4);
    operands.right = d.registerAt(5);
  }
  return operands;
}

// The text of types 4 to 6 from their parts, each possibly empty.
std::string setCompareLinkText(unsigned type, const std::string& setting,
                               const std::string& conditionText, const std::string& link) {
  if (type == 4) {
    return setting.empty()
               ? conditionText + link
               : format<"%s; %s%s">(std::string_view(setting), std::string_view(conditionText),
                                    std::string_view(link));
  }
  if (type == 5) {
    if (setting.empty()) {
      return conditionText + link;
    }
    if (conditionText.empty()) {
      return format<"%s; %s">(std::string_view(setting), std::string_view(link));
    }
    return format<"%s{ %s; %s }">(std::string_view(conditionText), std::string_view(setting),
                                  std::string_view(link));
  }
  // With no setting the condition guards nothing: the link runs in any case.
  return setting.empty() ? link
                         : format<"%s%s; %s">(std::string_view(conditionText),
                                              std::string_view(setting), std::string_view(link));
}

// Types 4 to 6: a setting of GPRM R (b1 bits 3-0) by operation J (b0 bits 3-0, 0 none),
// a condition, and a link by sub-instruction, in one command.
NavCommand decodeSetCompareLink(Decoding& d, unsigned type) {
  const std::uint8_t b1 = d.u8(1);
  const unsigned operation = d.u8(0) & 0x0FU;
  const unsigned compare = (b1 >> 4U) & 0x07U;
  const unsigned destination = b1 & 0x0FU;
  const std::optional<std::string_view> setName =
      operation == 0 ? std::optional<std::string_view>("") : arithmeticOperationName(operation);
  const std::optional<DecodedLink> link = subInstructionLink(d);
  if (!setName || !link) {
    return notDecoded();
  }
  const bool conditioned = compareOperator(compare).has_value();
  const SetCompareOperands operands =
      type == 4 ? setThenCompareOperands(d, operation != 0, conditioned)
                : compareThenSetOperands(d, operation != 0,
                                         conditioned && !(type == 6 && operation == 0));
  NavOperation run;
  run.guards = type == 4 ? NavGuard::LINK : type == 6 ? NavGuard::SETTING : NavGuard::ALL;
  std::string setting;
  if (operands.source) {
    setting = arithmetic(operation, destination, operands.source->text);
    run.setting = arithmeticOf(operation, destination, *operands.source);
  }
  const std::string conditionText =
      operands.left ? condition(run, compare, *operands.left, *operands.right) : std::string();
  run.transfer = link->transfer;
  NavCommand command = d.named(operation == 0 ? link->link.op : *setName,
                               setCompareLinkText(type, setting, conditionText, link->text));
  command.link = link->link;
  command.operation = std::move(run);
  if (!operands.conditionDecoded) {
    markRestNotDecoded(command, NavUndecoded::CONDITION);
  } else if (operands.spare) {
    markRestNotDecoded(command, NavUndecoded::REST);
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
