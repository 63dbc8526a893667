// What is on a disc, as a user asks it: the titles in the video manager's title search
// table, each with its true length, chapters, streams and flags, and the main title
// with the reasons it was chosen. The disc is decoded once into this plain model; the
// text and JSON printers only format it. What could not be read stays empty, never a
// made-up number.
//
// The overview reads the title set's own attributes, not its menus', where
// decode/stream_attributes.hpp places them in the header. The fixed report keeps its
// own decoding of the records (attributes.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decode/playback_time.hpp"
#include "io/output.hpp"
#include "model/disc_files.hpp"
#include "model/title_overview.hpp"
#include "source/disc.hpp"

// A menu language unit: its language and the menu types its chains are the entries of.
struct MenuLanguageUnit {
  std::array<std::uint8_t, 2> languageCode{};  // as the unit holds it
  // Bit n for menu type n (2 title, 3 root, 4 sub-picture, 5 audio, 6 angle, 7 chapter),
  // the other bits clear; null when not read (a unit that locates no language unit, or
  // one past the reading's bound). A mask, not names: a hostile table holds thousands of
  // units.
  std::optional<std::uint8_t> menuTypes;
  // Units that locate the language unit an earlier unit located: the earlier one's
  // number (from 1), and how many units in a row of the same language code this entry
  // stands for. A table of 65,535 units at one offset is one entry, not 65,535.
  std::optional<unsigned> sameAs{};
  unsigned units = 1;
};

// The menu of menu type `type`: "title" (2), "root", "sub-picture", "audio", "angle",
// "chapter" (7); null for the others.
const char* ifoMenuTypeName(unsigned type);

// A title set's own facts.
struct TitleSetOverview {
  unsigned number = 0;
  std::uint32_t category = 0;                                  // 1: karaoke
  std::optional<std::vector<MenuLanguageUnit>> menuLanguages;  // null without a menu table
};

struct DiscOverview {
  std::string source;
  std::optional<std::string> volume;
  unsigned titleSets = 0;  // the video manager's count, or the title set files given
  bool fromManager = false;
  std::vector<TitleOverview> titles;
  MainTitle mainTitle;
  // The video manager's own facts; null without a video manager.
  std::optional<ManagerFacts> manager;
  std::optional<std::vector<MenuLanguageUnit>> managerMenuLanguages;
  std::vector<TitleSetOverview> titleSetFacts;  // of the title sets read, ascending
  // The disc's VOB files, by number and part; null when its VOBs are not at hand.
  std::optional<std::vector<VobFile>> vobFiles;
  // The title sets read from their .IFO whose backup copy is on the disc too, ascending:
  // where the .IFO's tables cannot be read, the backup's may be. Filled by the caller,
  // which knows the source.
  std::vector<unsigned> backupsAtHand;
};

// Decodes the disc: the video manager, then each title set it names, each file loaded
// once. Warnings for cut lists go to `out`, and so does the
// line of each file that the disc names but that cannot be read. With `onlyTitle`, of
// the title sets the video manager names only that title's is read (the chapters of one
// title need no other); the other titles' rows are left unread. With ROWS, the titles'
// facts hold no cell lists and no chains (their rows print neither, and a disc of many
// cells reads faster and holds less).
// With `readRows`, only the first that many rows are read from their title sets; the
// rest keep what the video manager says of them, for a caller that prints no more of
// them (an output budget spent before: a title search table of 20,000 entries costs
// 20,000 titles read). The main title is then chosen among the rows read.
// The disc's files are read through `files`, the run's one copy of them.
enum class OverviewDetail : std::uint8_t { ROWS, FULL };
DiscOverview ifoBuildOverview(Output& out, DiscFiles& files,
                              std::optional<unsigned> onlyTitle = std::nullopt,
                              OverviewDetail detail = OverviewDetail::FULL,
                              std::size_t readRows = SIZE_MAX);
// The same over a copy of its own.
DiscOverview ifoBuildOverview(Output& out, const Disc& disc,
                              std::optional<unsigned> onlyTitle = std::nullopt,
                              OverviewDetail detail = OverviewDetail::FULL,
                              std::size_t readRows = SIZE_MAX);

// Why the title's chapters and cells could not be read, in the words of its flags: "title
// set missing" and the file it lacks, the flag of a title set's file that cannot be read
// ("VTS_02_0.IFO: missing; its backup is there: try --backup"), or "unreadable: " and what could
// not be, with "; try --backup" when the overview holds the set's backup at hand; empty for a title
// that was read.
std::string ifoUnreadReason(const DiscOverview& overview, const TitleOverview& title);

// A title's bytes (its sectors, each once) a second of its length, rounded to the
// nearest; null when either is unknown or the length is 0.
std::optional<std::uint64_t> ifoMeanBitRate(const TitleOverview& title);

// The row of title `number` as --chapters names it: the title of that number, or the
// number-th row when the titles have no numbers; null when there is none.
const TitleOverview* ifoFindTitle(const DiscOverview& overview, unsigned number);
