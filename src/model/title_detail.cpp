/*
 * Turns raw header, cell and title-entry bytes into plain values and display names, keeping no
 * state between calls. The numeric readers take multi-byte fields as big-endian from fixed offsets
 * in the view they are given, so that view must begin at the entry or header itself. The naming
 * functions work on values already decoded: a cell goes through ifoCellPlayback before
 * ifoBlockName, and a prohibition word through ifoUserOperationNames.
 */
#include "model/title_detail.hpp"

#include "io/format.hpp"

namespace {

// Indexed by bit number, so the order matters: "next chapter" must stay at index 7 to agree with
// NEXT_CHAPTER_OPERATION.
constexpr const char* USER_OPERATIONS[USER_OPERATION_COUNT] = {
    "time play",
    "chapter play",
    "title play",
    "stop",
    "go up",
    "time or chapter search",
    "previous chapter",
    "next chapter",
    "fast forward",
    "rewind",
    "title menu call",
    "root menu call",
    "sub-picture menu call",
    "audio menu call",
    "angle menu call",
    "chapter menu call",
    "resume",
    "button select",
    "still off",
    "pause",
    "audio change",
    "sub-picture change",
    "angle change",
    "karaoke mode change",
    "video mode change",
};

constexpr std::size_t MANAGER_CATEGORY_AT = 0x22;
constexpr std::size_t REGION_MASK_AT = 0x23;
constexpr std::size_t PROVIDER_ID_AT = 0x40;
constexpr std::size_t FIRST_PLAY_OFFSET_AT = 0x84;
constexpr std::size_t PROVIDER_ID_SIZE = 32;
constexpr std::size_t TITLE_SET_CATEGORY_AT = 0x22;

}  // namespace

const char* ifoUserOperationName(unsigned bit) {
  return bit < USER_OPERATION_COUNT ? USER_OPERATIONS[bit] : nullptr;
}

// For 0x02000080 this gives "next chapter" for bit 7, then "reserved bit 25", for which the lookup
// returns null.
std::vector<std::string> ifoUserOperationNames(std::uint32_t prohibited) {
  std::vector<std::string> names;
  for (unsigned bit = 0; bit < 32; ++bit) {
    if ((prohibited >> bit & 1U) == 0) {
      continue;
    }
    if (const char* name = ifoUserOperationName(bit)) {
      names.emplace_back(name);
    } else {
      names.push_back(format<"reserved bit %d">(bit));
    }
  }
  return names;
}

std::uint32_t ifoTitleSearchProhibited(std::uint8_t titleType) {
  return titleType & 0x03U;
}

CellPlayback ifoCellPlayback(ByteView entry) {
  // A first byte of 0xD8 gives block mode 3, block type 1 and seamless set, which ifoBlockName
  // calls "angle block last".
  const std::uint8_t byte0 = entry.u8(0);
  const std::uint8_t byte1 = entry.u8(1);
  CellPlayback cell;
  cell.blockMode = byte0 >> 6U;
  cell.blockType = (byte0 >> 4U) & 0x03U;
  cell.seamless = (byte0 & 0x08U) != 0;
  cell.interleaved = (byte0 & 0x04U) != 0;
  cell.stcDiscontinuity = (byte0 & 0x02U) != 0;
  cell.seamlessAngle = (byte0 & 0x01U) != 0;
  cell.vobuStill = (byte1 & 0x40U) != 0;
  cell.restricted = (byte1 & 0x20U) != 0;
  cell.stillTime = entry.u8(2);
  cell.command = entry.u8(3);
  cell.firstSector = entry.be32(0x08);
  cell.firstInterleavedEnd = entry.be32(0x0C);
  cell.lastVobuStart = entry.be32(0x10);
  cell.lastSector = entry.be32(0x14);
  return cell;
}

CellPosition ifoCellPosition(ByteView entry) {
  return {entry.be16(0), entry.u8(3)};
}

// The block mode indexes four-entry tables unchecked, so it must stay within 0 to 3, as the two
// bits taken by ifoCellPlayback do.
const char* ifoBlockName(const CellPlayback& cell) {
  static constexpr const char* ANGLE[] = {nullptr, "angle block first", "angle block",
                                          "angle block last"};
  static constexpr const char* OTHER[] = {nullptr, "block first", "block", "block last"};
  return cell.blockType == 1 ? ANGLE[cell.blockMode] : OTHER[cell.blockMode];
}

ManagerFacts ifoManagerFacts(ByteView header) {
  ManagerFacts facts;
  facts.category = header.be32(MANAGER_CATEGORY_AT);
  const std::uint8_t prohibited = header.u8(REGION_MASK_AT);
  // A set bit forbids its region, so 0xFE leaves only region 1 and 0xFF leaves the list empty.
  for (unsigned region = 1; region <= 8; ++region) {
    if ((prohibited >> (region - 1) & 1U) == 0) {
      facts.regions.push_back(region);
    }
  }
  std::size_t length = PROVIDER_ID_SIZE;
  // Trims from the end only, so a NUL inside the id survives and is written as \x00; an all-blank
  // field ends at length 0.
  while (length > 0 && (header.u8(PROVIDER_ID_AT + length - 1) == 0 ||
                        header.u8(PROVIDER_ID_AT + length - 1) == ' ')) {
    --length;
  }
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t byte = header.u8(PROVIDER_ID_AT + i);
    // The backslash is escaped too, as \x5c, so that a literal one can't be mistaken for the start
    // of an escape.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      facts.providerId.push_back(static_cast<char>(byte));
    } else {
      formatInto<"\\x%02x">(facts.providerId, byte);
    }
  }
  return facts;
}

std::uint32_t ifoFirstPlayOffset(ByteView header) {
  return header.be32(FIRST_PLAY_OFFSET_AT);
}

std::uint32_t ifoTitleSetCategory(ByteView header) {
  return header.be32(TITLE_SET_CATEGORY_AT);
}
