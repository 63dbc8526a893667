/*
 * Finds the tables of a program chain from the offsets and counts in its fixed part and hands them
 * back as views or entry lists over the chain's own bytes. The four ifoGet functions share one
 * path: locate tests the fixed part, then runs the finder it was given. ifoChainCounts reuses two
 * of those finders, while ifoCommandLists reads its offset directly and tests only the header of
 * the table it leads to. No state is kept between calls, and a count is passed on as stored,
 * without a test that the table holds that many entries.
 */
#include "decode/pgc_layout.hpp"

namespace {

// These positions count from the chain's first byte. The last of them, the 16-bit word at 0xEA,
// ends at 0xEC, which is PGC_FIXED_SIZE, so one test of that size covers every field named here.
constexpr std::size_t PALETTE_AT = 0xA4;
constexpr std::size_t COMMAND_TABLE_OFFSET_AT = 0xE4;
constexpr std::size_t PROGRAM_MAP_OFFSET_AT = 0xE6;
constexpr std::size_t CELL_PLAYBACK_OFFSET_AT = 0xE8;
constexpr std::size_t CELL_POSITION_OFFSET_AT = 0xEA;
constexpr std::size_t PROGRAM_COUNT_AT = 0x02;
constexpr std::size_t CELL_COUNT_AT = 0x03;
constexpr std::size_t NEXT_CHAIN_AT = 0x9C;
constexpr std::size_t PREVIOUS_CHAIN_AT = 0x9E;
constexpr std::size_t GO_UP_CHAIN_AT = 0xA0;
constexpr std::size_t STILL_TIME_AT = 0xA2;

constexpr std::size_t COMMAND_TABLE_HEADER_SIZE = 8;
constexpr std::size_t COMMAND_SIZE = 8;

// A program chain whose fixed part lies wholly inside its view. Only check() makes one,
// so what holds one reads the fixed part without testing it again.
class ProgramChain {
 public:
  static std::optional<ProgramChain> check(ByteView view) {
    if (!view.fits(0, PGC_FIXED_SIZE)) {
      return std::nullopt;
    }
    return ProgramChain(view);
  }

  ByteView view() const { return view_; }

  // The table at the 16-bit offset held at `offsetField`. The offset is used as it
  // stands: 0 is the chain's first byte, not the absence of a table.
  ByteView table(std::size_t offsetField) const { return view_.sub(view_.be16(offsetField)); }

 private:
  explicit ProgramChain(ByteView view) : view_(view) {}
  ByteView view_;
};

// A table the locators find, with its entry count.
struct Located {
  ByteView table;
  int count;
};

// The palette sits in the fixed part itself, so no offset is followed: 16 entries of 4 bytes from
// 0xA4 end at 0xE4, where the offset words begin. Its length is fixed, hence the count of 0.
Located findPalette(const ProgramChain& pgc) {
  return {pgc.view().sub(PALETTE_AT), 0};
}

Located findProgramMap(const ProgramChain& pgc) {
  return {pgc.table(PROGRAM_MAP_OFFSET_AT), pgc.view().u8(PROGRAM_COUNT_AT)};
}

// The playback and position tables both take their count from the byte at 0x03, one entry in each
// per cell.
Located findCellPlayback(const ProgramChain& pgc) {
  return {pgc.table(CELL_PLAYBACK_OFFSET_AT), pgc.view().u8(CELL_COUNT_AT)};
}

Located findCellPosition(const ProgramChain& pgc) {
  return {pgc.table(CELL_POSITION_OFFSET_AT), pgc.view().u8(CELL_COUNT_AT)};
}

int locate(ByteView pgc, Located (*find)(const ProgramChain&), ByteView& table) {
  // Stored before the test, so that a failed check still leaves the caller with the chain's view
  // beside the -1. Since `pgc` is a copy, `table` may refer to the very view that was passed in.
  table = pgc;
  const std::optional<ProgramChain> chain = ProgramChain::check(pgc);
  if (!chain) {
    return -1;
  }
  const Located found = find(*chain);
  table = found.table;
  return found.count;
}

}  // namespace

std::optional<ByteView> ifoProgramChain(Output& out, ByteView view) {
  if (!ProgramChain::check(view)) {
    out.warn<"program chain at 0x%x: its first 0x%x bytes run past the end of the table">(
        view.origin(), PGC_FIXED_SIZE);
    return std::nullopt;
  }
  return view;
}

std::optional<ChainCounts> ifoChainCounts(ByteView pgc) {
  const std::optional<ProgramChain> chain = ProgramChain::check(pgc);
  if (!chain) {
    return std::nullopt;
  }
  // Each count is a single byte, so neither exceeds 255; the table views that the finders also
  // work out are dropped.
  return ChainCounts{.programs = static_cast<unsigned>(findProgramMap(*chain).count),
                     .cells = static_cast<unsigned>(findCellPlayback(*chain).count)};
}

std::optional<ChainLinks> ifoChainLinks(ByteView pgc) {
  const std::optional<ProgramChain> chain = ProgramChain::check(pgc);
  if (!chain) {
    return std::nullopt;
  }
  const ByteView view = chain->view();
  return ChainLinks{.next = view.be16(NEXT_CHAIN_AT),
                    .previous = view.be16(PREVIOUS_CHAIN_AT),
                    .goUp = view.be16(GO_UP_CHAIN_AT),
                    .stillTime = view.u8(STILL_TIME_AT)};
}

int ifoGetCLUT(ByteView pgc, ByteView& clut) {
  return locate(pgc, findPalette, clut);
}

int ifoGetProgramMap(ByteView pgc, ByteView& programMap) {
  return locate(pgc, findProgramMap, programMap);
}

int ifoGetCellPlayback(ByteView pgc, ByteView& cellPlayback) {
  return locate(pgc, findCellPlayback, cellPlayback);
}

int ifoGetCellPosition(ByteView pgc, ByteView& cellPosition) {
  return locate(pgc, findCellPosition, cellPosition);
}

std::optional<CommandLists> ifoCommandLists(Output& out, ByteView pgc) {
  const std::uint16_t offset = pgc.be16(COMMAND_TABLE_OFFSET_AT);
  // Here 0 does mean that there is no table, unlike the offsets read through ProgramChain::table,
  // where it is a position like any other.
  if (offset == 0) {
    return std::nullopt;  // no command table
  }
  const ByteView table = pgc.sub(offset);
  if (!table.fits(0, COMMAND_TABLE_HEADER_SIZE)) {
    out.warn<"navigation command table at 0x%x: its 8-byte header runs past the end of the table">(
        table.origin());
    return std::nullopt;
  }
  const std::uint16_t preCount = table.be16(0x00);
  const std::uint16_t postCount = table.be16(0x02);
  const std::uint16_t cellCount = table.be16(0x04);
  // The word at 0x06 plays no part.
  const std::size_t postAt = COMMAND_TABLE_HEADER_SIZE + COMMAND_SIZE * preCount;
  // Each list starts where the one before it ends, so a wrong count shifts all that follow. With 2
  // pre and 3 post commands, postAt is 8 + 16 = 24 and cellAt is 24 + 24 = 48.
  const std::size_t cellAt = postAt + COMMAND_SIZE * postCount;
  return CommandLists{
      {"navigation command table", "pre commands", table, COMMAND_TABLE_HEADER_SIZE, COMMAND_SIZE,
       preCount},
      {"navigation command table", "post commands", table, postAt, COMMAND_SIZE, postCount},
      {"navigation command table", "cell commands", table, cellAt, COMMAND_SIZE, cellCount},
  };
}
