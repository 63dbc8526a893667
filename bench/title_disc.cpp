#include "title_disc.hpp"

#include "fixture/program_chain.hpp"
#include "fixture/title_discs.hpp"
#include "source/disc.hpp"

namespace bench {

namespace {

constexpr std::uint32_t SECTORS_PER_CELL = 500;
// The video manager's header: where the first-play chain's offset is, and where the
// chain is put, inside the header sector.
constexpr std::size_t FIRST_PLAY_OFFSET_AT = 0x84;
constexpr std::size_t FIRST_PLAY_AT = 0x400;
// A VOBU every 10 sectors: fewer than a real disc's (one each half second of video).
constexpr std::uint32_t SECTORS_PER_VOBU = 10;

// A PAL time of `seconds`.
std::uint32_t palSeconds(unsigned seconds) {
  return fixture::palTime(seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace

std::string informationFileName(unsigned number) {
  return ifoInformationFileName(number);
}

std::map<unsigned, std::vector<std::uint8_t>> titleDisc(const TitleDiscShape& shape) {
  std::map<unsigned, std::vector<std::uint8_t>> files;
  std::vector<fixture::TitleSearchEntry> search;
  std::uint32_t sector = 0;
  unsigned title = 0;
  for (unsigned set = 1; set <= shape.titleSets; ++set) {
    fixture::OverviewTitleSet titleSet;
    titleSet.audio = {{.byte0 = 0x04, .byte1 = 0x05, .language = {'e', 'n'}},   // AC3 5.1
                      {.byte0 = 0x04, .byte1 = 0x01, .language = {'f', 'r'}}};  // AC3 2.0
    titleSet.subpictureLanguages = {{'e', 'n'}, {'f', 'r'}, {'d', 'e'}};
    const std::uint32_t setStart = sector;
    for (unsigned inSet = 1; inSet <= shape.titlesPerSet; ++inSet) {
      ++title;
      // Every title of its own length, so that one is the longest.
      const unsigned cellSeconds = 100 + title;
      fixture::OverviewChain chain;
      chain.programs.clear();
      fixture::Title ptt;
      for (unsigned chapter = 0; chapter < shape.chaptersPerTitle; ++chapter) {
        chain.programs.push_back(static_cast<std::uint8_t>(chapter * shape.cellsPerChapter + 1));
        ptt.chapters.push_back({.programChain = static_cast<std::uint16_t>(inSet),
                                .program = static_cast<std::uint16_t>(chapter + 1)});
        for (unsigned cell = 0; cell < shape.cellsPerChapter; ++cell) {
          chain.cells.push_back({.time = palSeconds(cellSeconds),
                                 .firstSector = sector,
                                 .lastSector = sector + SECTORS_PER_CELL - 1});
          // The tables every real title set holds beside its chains, which --all prints and
          // the overview does not read.
          titleSet.cellAddresses.push_back({.vob = static_cast<std::uint16_t>(inSet),
                                            .cell = static_cast<std::uint8_t>(chain.cells.size()),
                                            .start = sector - setStart,
                                            .end = sector - setStart + SECTORS_PER_CELL - 1});
          for (std::uint32_t vobu = 0; vobu < SECTORS_PER_CELL; vobu += SECTORS_PER_VOBU) {
            titleSet.vobus.push_back(sector - setStart + vobu);
          }
          sector += SECTORS_PER_CELL;
        }
      }
      chain.time = palSeconds(cellSeconds * static_cast<unsigned>(chain.cells.size()));
      titleSet.chains.push_back(std::move(chain));
      titleSet.titles.push_back(std::move(ptt));
      search.push_back({.angles = 1,
                        .chapters = shape.chaptersPerTitle,
                        .titleSet = static_cast<std::uint8_t>(set),
                        .titleInSet = static_cast<std::uint8_t>(inSet),
                        .startSector = setStart});
    }
    files[set] = fixture::titleSetImage(titleSet);
  }
  files[0] = fixture::videoManagerImage(static_cast<std::uint16_t>(shape.titleSets), search);
  // A first-play chain as discs hold one: it checks the player's region and jumps to the
  // last title, the longest, so that --play traces a path into the disc's last title set.
  fixture::ProgramChain firstPlay;
  firstPlay.commands = fixture::CommandTable{
      .pre = {{0x00, 0x91, 0x00, 0x94, 0x00, 0x01, 0x00, 0x03},  // if (SPRM20 & 1) Goto 3
              {0x30, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // Exit
              {0x30, 0x02, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(title), 0x00, 0x00}}};
  const fixture::Bytes chain = fixture::programChain(firstPlay);
  std::vector<std::uint8_t>& manager = files[0];
  for (std::size_t i = 0; i < chain.size(); ++i) {
    manager[FIRST_PLAY_AT + i] = chain.span()[i];
  }
  for (std::size_t i = 0; i < 4; ++i) {
    manager[FIRST_PLAY_OFFSET_AT + i] = static_cast<std::uint8_t>(FIRST_PLAY_AT >> (24 - 8 * i));
  }
  return files;
}

}  // namespace bench
