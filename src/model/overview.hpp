// What is on a disc, as a user asks it: the titles in the video manager's title search
// table, each with its true length, chapters, streams and flags, and the main title
// with the reasons it was chosen. The disc is decoded once into this plain model; the
// text and JSON printers only format it. What could not be read stays empty, never a
// made-up number.
//
// The overview reads the title set's own attributes by the DVD-Video layout: video at
// header 0x200, audio count and records at 0x202 and 0x204, sub-pictures at 0x254 and
// 0x256. The fixed report keeps its own decoding of the header (attributes.cpp).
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
#include "model/play_step.hpp"
#include "model/title_detail.hpp"
#include "model/title_facts.hpp"
#include "source/disc.hpp"

// The same length in milliseconds, rounded to the nearest; in seconds, as near as a
// double holds it.
std::uint64_t ifoMilliseconds(const FrameCount& length);
double ifoSeconds(const FrameCount& length);
// In 1/30000 s, exact at both rates: how lengths of either rate are compared.
std::uint64_t ifoTicks(const FrameCount& length);

struct VideoAttributes {
  std::optional<unsigned> mpeg;            // 1 or 2
  std::optional<std::string> tvSystem;     // "NTSC", "PAL"
  std::optional<std::string> aspectRatio;  // "4:3", "16:9"
  std::optional<std::string> resolution;   // "720x576"
};

struct AudioStream {
  std::optional<std::string> language;  // as ifoLanguageCode spells it
  std::optional<std::string> coding;    // "AC3", "MPEG-1", "MPEG-2", "LPCM", "DTS", "SDDS"
  unsigned channels = 0;
  std::optional<unsigned> sampleRateHz;
  std::optional<unsigned> quantizationBits;    // LPCM: 16, 20, 24
  std::optional<bool> dynamicRangeControl;     // null where the record does not say
  std::optional<std::string> codeExtension;    // "director's comments", ...
  std::optional<std::string> applicationMode;  // "karaoke", "surround"
  bool multichannelExtension = false;
};

struct SubpictureStream {
  std::optional<std::string> language;
  std::optional<std::string> codeExtension;  // "forced", ...
};

// What the main title is chosen by, beside the flags.
struct TitleEvidence {
  // What the cells hold, each distinct cell once, in 1/30000 s; null when not read.
  std::optional<std::uint64_t> cellTicks;
  // The rows of the titles whose cells this title plays in sequence, empty for most.
  std::vector<std::size_t> plays;
  // A row that plays the same sectors with another length, and how many titles do.
  std::optional<std::size_t> sameSectorsAs;
  std::size_t sameSectorsOthers = 0;
  // cellTicks, or the shortest length its sectors are played with.
  std::uint64_t plausibleTicks = 0;
  // The sectors its cells span, each once; null when its cells were not read.
  std::optional<std::uint64_t> sectors;
  // Its mean bit rate over its cells' time is one no DVD-Video title has: it is never the
  // longest plausible title.
  bool impossibleRate = false;
  // A title of its set whose sectors it plays most of, while the two claim lengths for
  // them that differ: that title's row and the share of its sectors this one plays.
  struct Overlap {
    std::size_t row = 0;
    unsigned percent = 0;
  };
  std::optional<Overlap> overlaps;
};

struct TitleOverview {
  // From the title search table; null in a title set listed without its video manager,
  // where the title comes from the set's own part-of-title table.
  std::optional<unsigned> title;
  unsigned titleSet = 0;
  unsigned titleInSet = 0;
  std::optional<unsigned> angles;
  unsigned chapters = 0;  // the title search table's count, or the part-of-title table's
  // From the title set; null when it is missing or could not be read.
  std::optional<FrameCount> length;
  // Lists that titles naming the same title of a set share; null when not read.
  std::shared_ptr<const std::vector<unsigned>> programChains;  // in play order
  std::optional<unsigned> cells;
  std::shared_ptr<const std::vector<FrameCount>> chapterStarts;
  // The title set's attributes, shared by its titles; null when not read.
  std::shared_ptr<const VideoAttributes> video;
  std::shared_ptr<const std::vector<AudioStream>> audio;
  std::shared_ptr<const std::vector<SubpictureStream>> subpictures;
  std::vector<std::string> flags;  // in the order of the flag list below
  // The user operations its title search entry prohibits; empty without one.
  std::vector<std::string> prohibited;
  // Its streams, cells, chapters and restrictions; null when the title was not read.
  std::shared_ptr<const TitleFacts> facts;
  // Its title set's file is on the disc, or its other copy is, but cannot be read: one of
  // the flags names the file and says why.
  bool titleSetUnreadable = false;
  // Flagged unreadable: what could not be read ("the cell playback table of program chain
  // 1 is cut").
  std::string unreadable;
  TitleEvidence evidence;
};

// What decides the main title: the path a player follows, the lengths, or neither when
// titles of the same sectors claim different lengths.
enum class MainTitleEvidence : std::uint8_t { PLAY_PATH, LENGTH, AMBIGUOUS };

// A reason for the choice: a code of the documented list and its text.
struct MainTitleReason {
  std::string code;
  std::string text;
  friend bool operator==(const MainTitleReason&, const MainTitleReason&) = default;
};

struct MainTitle {
  std::optional<unsigned> title;   // its number; null when there is none, or when the
                                   // titles have no numbers (a title set alone)
  std::optional<std::size_t> row;  // its row; null when there is none
  MainTitleEvidence evidence = MainTitleEvidence::LENGTH;
  std::vector<std::size_t> between;  // when ambiguous: the rows the choice is between
  std::vector<MainTitleReason> reasons;
  // The steps of playback from insertion, when the disc was played; empty otherwise.
  std::vector<PlayStep> playPath;
};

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

// The flags, in the order a title lists them.
inline constexpr const char* FLAG_OUT_OF_ORDER = "cells out of order";
inline constexpr const char* FLAG_REPEATED = "cells repeated";
inline constexpr const char* FLAG_ZERO_LENGTH = "zero-length cells";
inline constexpr const char* FLAG_LENGTH_DIFFERS = "length differs from its cells";
// "impossible bit rate: R over L", "same cells as title N", "same sectors as title N,
// claims A against B", "plays P % of title N's sectors, claims A against B" and "plays
// titles 2-5" come here.
inline constexpr const char* FLAG_TITLE_SET_MISSING = "title set missing";
inline constexpr const char* FLAG_UNREADABLE = "unreadable";

// The most chapters a title holds on DVD-Video; a title that claims more is unreadable.
inline constexpr unsigned MAX_CHAPTERS = 999;

// Decodes the disc: the video manager, then each title set it names, each file loaded
// once and released before the next. Warnings for cut lists go to `out`, and so does the
// line of each file that the disc names but that cannot be read. With `onlyTitle`, of
// the title sets the video manager names only that title's is read (the chapters of one
// title need no other); the other titles' rows are left unread. With ROWS, the titles'
// facts hold no cell lists (their rows print none, and a disc of many cells reads faster).
// With `readRows`, only the first that many rows are read from their title sets; the
// rest keep what the video manager says of them, for a caller that prints no more of
// them (an output budget spent before: a title search table of 20,000 entries costs
// 20,000 titles read). The main title is then chosen among the rows read.
enum class OverviewDetail : std::uint8_t { ROWS, FULL };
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

// "title N", or "title K of title set S" for a title without a number of its own.
std::string ifoTitleName(const TitleOverview& title);

// The bytes of `sectors` of 2048 bytes, for people: "980 KiB", "3.9 MiB", "4.37 GiB",
// rounded to the nearest.
std::string ifoSizeText(std::uint64_t sectors);

// A title's bytes (its sectors, each once) a second of its length, rounded to the
// nearest; null when either is unknown or the length is 0.
std::optional<std::uint64_t> ifoMeanBitRate(const TitleOverview& title);

// A length as h:mm:ss.mmm, rounded to the millisecond.
std::string ifoLengthText(const FrameCount& length);

// The row of title `number` as --chapters names it: the title of that number, or the
// number-th row when the titles have no numbers; null when there is none.
const TitleOverview* ifoFindTitle(const DiscOverview& overview, unsigned number);
