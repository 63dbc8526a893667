/*
 * Turns one disc sector into a highlight record with its buttons, then judges that record
 * separately. The reader first checks the start codes and returns a fault text if one is missing;
 * otherwise it reads the highlight fields at fixed offsets and unpacks the button entries. The
 * checker works on the finished record alone, so the reader keeps recorded values as found, even
 * wrong ones, and both share the same helpers for how groups divide the table. Button commands are
 * copied as raw bytes and are not decoded here.
 */
#include "decode/nav_pack.hpp"

#include <algorithm>

#include "io/format.hpp"

namespace {

constexpr std::array<std::uint8_t, 3> START_CODE_PREFIX{0x00, 0x00, 0x01};
constexpr std::uint8_t PACK_START = 0xBA;
constexpr std::uint8_t SYSTEM_HEADER_START = 0xBB;
constexpr std::uint8_t PRIVATE_STREAM_2 = 0xBF;
constexpr std::uint8_t PCI_SUB_STREAM = 0x00;
constexpr std::uint8_t DSI_SUB_STREAM = 0x01;

// Offsets from here to COLOURS_AT count from the start of the PCI data, not of the sector: 0x62
// here is sector byte 0x02D + 0x62 = 0x08F.
constexpr std::size_t PCI_SECTOR_AT = 0x00;
constexpr std::size_t HIGHLIGHT_START_AT = 0x62;
constexpr std::size_t HIGHLIGHT_END_AT = 0x66;
constexpr std::size_t SELECTION_END_AT = 0x6A;
constexpr std::size_t BUTTON_MODE_AT = 0x6E;
constexpr std::size_t BUTTON_OFFSET_AT = 0x70;
constexpr std::size_t BUTTON_COUNT_AT = 0x71;
constexpr std::size_t NUMERIC_BUTTONS_AT = 0x72;
constexpr std::size_t FORCED_SELECT_AT = 0x74;
constexpr std::size_t FORCED_ACTIVATE_AT = 0x75;
constexpr std::size_t COLOURS_AT = 0x76;
// Counts from the start of a button entry: six bytes of geometry and four of neighbours come
// first, and the eight command bytes then fill the entry to 18.
constexpr std::size_t COMMAND_IN_BUTTON_AT = 10;

bool startCodeAt(ByteView sector, std::size_t at, std::uint8_t code) {
  // The comparison below reads the raw span without bounds checks, so all four bytes must be known
  // to exist first.
  if (!sector.fits(at, START_CODE_PREFIX.size() + 1)) {
    return false;
  }
  const std::span<const std::uint8_t> bytes = sector.bytes().subspan(at);
  return std::equal(START_CODE_PREFIX.begin(), START_CODE_PREFIX.end(), bytes.begin()) &&
         bytes[START_CODE_PREFIX.size()] == code;
}

// Why the sector is not a navigation pack; nothing when its start codes are all there.
std::optional<std::string> missingStartCode(ByteView sector) {
  // Must come first: the reads at fixed offsets below, and those in readNavPack, rely on a whole
  // sector being present.
  if (sector.size() < NAV_PACK_SIZE) {
    return format<"%s, not a whole sector of %d">(counted(sector.size(), "byte"), NAV_PACK_SIZE);
  }
  if (!startCodeAt(sector, PACK_HEADER_AT, PACK_START)) {
    return format<"no pack header (00 00 01 ba) at 0x%03x">(PACK_HEADER_AT);
  }
  if (!startCodeAt(sector, SYSTEM_HEADER_AT, SYSTEM_HEADER_START)) {
    return format<"no system header (00 00 01 bb) at 0x%03x">(SYSTEM_HEADER_AT);
  }
  // Both packets carry the same start code, so the sub-stream byte after the two length bytes is
  // what tells PCI from DSI.
  if (!startCodeAt(sector, PCI_PACKET_AT, PRIVATE_STREAM_2) ||
      sector.be16(PCI_PACKET_AT + 4) != PCI_PACKET_LENGTH ||
      sector.u8(PCI_PACKET_AT + 6) != PCI_SUB_STREAM) {
    return format<"no PCI packet (00 00 01 bf, length 03 d4, sub-stream 00) at 0x%03x">(
        PCI_PACKET_AT);
  }
  if (!startCodeAt(sector, DSI_PACKET_AT, PRIVATE_STREAM_2) ||
      sector.be16(DSI_PACKET_AT + 4) != DSI_PACKET_LENGTH ||
      sector.u8(DSI_PACKET_AT + 6) != DSI_SUB_STREAM) {
    return format<"no DSI packet (00 00 01 bf, length 03 fa, sub-stream 01) at 0x%03x">(
        DSI_PACKET_AT);
  }
  return std::nullopt;
}

// One 18-byte entry: 2 bits of colour set, 10 of start x, 2 reserved, 10 of end x, 2 of
// auto-action, 10 of start y, 2 reserved, 10 of end y, four neighbours of 6 bits each
// in a byte, then the 8-byte command.
Button readButton(ByteView entry, unsigned group, unsigned number) {
  Button button;
  button.group = group;
  button.number = number;
  button.colourSet = entry.u8(0) >> 6U;
  // Ten-bit values straddle bytes. With bytes 0x45 0x81 0x2C, the colour set is 1, the start x is
  // (5 << 4) | 8 = 88 and the end x is (1 << 8) | 44 = 300.
  button.xStart = ((entry.u8(0) & 0x3FU) << 4U) | (entry.u8(1) >> 4U);
  button.xEnd = ((entry.u8(1) & 0x03U) << 8U) | entry.u8(2);
  button.autoAction = entry.u8(3) >> 6U;
  button.yStart = ((entry.u8(3) & 0x3FU) << 4U) | (entry.u8(4) >> 4U);
  button.yEnd = ((entry.u8(4) & 0x03U) << 8U) | entry.u8(5);
  button.up = entry.u8(6) & 0x3FU;
  button.down = entry.u8(7) & 0x3FU;
  button.left = entry.u8(8) & 0x3FU;
  button.right = entry.u8(9) & 0x3FU;
  for (std::size_t b = 0; b < NAV_COMMAND_SIZE; ++b) {
    button.command[b] = entry.u8(COMMAND_IN_BUTTON_AT + b);
  }
  return button;
}

// The groups the button table is read as: 1 to 3; any other count reads as one group
// (and is a problem of the highlight).
unsigned groupsRead(const Highlight& highlight) {
  // The fallback to 1 also keeps buttonsPerGroup from dividing by zero when the mode records no
  // groups.
  return highlight.groups >= 1 && highlight.groups <= 3 ? highlight.groups : 1;
}

unsigned buttonsPerGroup(const Highlight& highlight) {
  // Gives 36, 18 or 12 entries for one, two or three groups.
  return MAX_HIGHLIGHT_BUTTONS / groupsRead(highlight);
}

}  // namespace

NavPackReading readNavPack(ByteView sector, ButtonsRead buttons) {
  NavPackReading reading;
  if (std::optional<std::string> fault = missingStartCode(sector)) {
    reading.fault = std::move(*fault);
    return reading;
  }
  const ByteView pci = sector.sub(PCI_DATA_AT);
  Highlight highlight;
  highlight.packSector = pci.be32(PCI_SECTOR_AT);
  highlight.status = pci.be16(HIGHLIGHT_STATUS_AT) & 0x03U;
  // On this early return the group count stays 0, which checkHighlight would report as a problem,
  // so such a highlight is not one to pass to it.
  if (buttons == ButtonsRead::WHEN_BROUGHT && !bringsButtons(highlight)) {
    reading.highlight = std::move(highlight);
    return reading;
  }
  highlight.startTime = pci.be32(HIGHLIGHT_START_AT);
  highlight.endTime = pci.be32(HIGHLIGHT_END_AT);
  highlight.selectionEndTime = pci.be32(SELECTION_END_AT);
  highlight.buttonMode = pci.be16(BUTTON_MODE_AT);
  // A mode of 0x2000 gives 2 groups.
  highlight.groups = (highlight.buttonMode >> 12U) & 0x03U;
  highlight.buttonOffset = pci.u8(BUTTON_OFFSET_AT);
  highlight.buttonCount = pci.u8(BUTTON_COUNT_AT);
  highlight.numericButtons = pci.u8(NUMERIC_BUTTONS_AT);
  highlight.forcedSelect = pci.u8(FORCED_SELECT_AT);
  highlight.forcedActivate = pci.u8(FORCED_ACTIVATE_AT);
  for (std::size_t b = 0; b < highlight.colours.size(); ++b) {
    highlight.colours[b] = pci.u8(COLOURS_AT + b);
  }
  const unsigned groups = groupsRead(highlight);
  const unsigned perGroup = buttonsPerGroup(highlight);
  // Limits the entries read to a group's share, while buttonCount keeps the recorded number for
  // checkHighlight to report. A count of 20 with two groups reads 18 from each.
  const unsigned listed = std::min(highlight.buttonCount, perGroup);
  for (unsigned g = 0; g < groups; ++g) {
    for (unsigned n = 0; n < listed; ++n) {
      // Each group starts at its full share of the table, however few buttons are listed. With two
      // groups, the first button of group 2 is entry 18, at 0x8E + 18 * 18 = 0x1D2.
      const std::size_t at = BUTTON_TABLE_AT + BUTTON_ENTRY_SIZE * (g * perGroup + n);
      if (!pci.fits(at, BUTTON_ENTRY_SIZE)) {
        break;  // cannot happen in a whole sector: the table ends well inside it
      }
      highlight.buttons.push_back(readButton(pci.sub(at), g + 1, n + 1));
    }
  }
  reading.highlight = std::move(highlight);
  return reading;
}

bool bringsButtons(const Highlight& highlight) {
  return highlight.status == static_cast<unsigned>(HighlightStatus::NEW) ||
         highlight.status == static_cast<unsigned>(HighlightStatus::NEW_COMMANDS);
}

HighlightProblems checkHighlight(const Highlight& highlight) {
  HighlightProblems problems;
  const unsigned count = highlight.buttonCount;
  if (highlight.groups < 1 || highlight.groups > 3) {
    problems.highlight.push_back(
        format<"%d button groups: a highlight has 1 to 3">(highlight.groups));
  }
  if (count > buttonsPerGroup(highlight)) {
    problems.highlight.push_back(format<"%s: %s hold%s at most %d each">(
        counted(count, "button"), counted(groupsRead(highlight), "button group"),
        groupsRead(highlight) == 1 ? "s" : "", buttonsPerGroup(highlight)));
  }
  // Button 0 means none and passes, since it is never greater than the count. The comparison uses
  // the recorded count, not the number of entries read.
  const auto pastCount = [&](unsigned button) { return button > count; };
  if (pastCount(highlight.forcedSelect)) {
    problems.highlight.push_back(format<"forced-select button %d: no such button (buttons: %d)">(
        highlight.forcedSelect, count));
  }
  if (pastCount(highlight.forcedActivate)) {
    problems.highlight.push_back(format<"forced-activate button %d: no such button (buttons: %d)">(
        highlight.forcedActivate, count));
  }
  for (const Button& button : highlight.buttons) {
    // Added before any check, so a button without problems still gets an empty list and the
    // indexes match those of highlight.buttons.
    std::vector<std::string>& found = problems.buttons.emplace_back();
    const std::array<std::pair<std::string_view, unsigned>, 4> neighbours{{
        {"up", button.up},
        {"down", button.down},
        {"left", button.left},
        {"right", button.right},
    }};
    for (const auto& [side, neighbour] : neighbours) {
      if (pastCount(neighbour)) {
        found.push_back(
            format<"%s neighbour %d: no such button (buttons: %d)">(side, neighbour, count));
      }
    }
    if (button.xStart > button.xEnd || button.yStart > button.yEnd) {
      found.push_back(format<"rectangle x %d-%d, y %d-%d: its start is past its end">(
          button.xStart, button.xEnd, button.yStart, button.yEnd));
    }
    // Testing the ends is enough: a start outside the picture with its end inside is already
    // reported as reversed. An end x of 719 passes and 720 does not; a rectangle can earn both
    // messages.
    if (button.xEnd >= PICTURE_WIDTH || button.yEnd >= PICTURE_HEIGHT) {
      found.push_back(format<"rectangle x %d-%d, y %d-%d: outside the %dx%d picture">(
          button.xStart, button.xEnd, button.yStart, button.yEnd, PICTURE_WIDTH, PICTURE_HEIGHT));
    }
  }
  return problems;
}
