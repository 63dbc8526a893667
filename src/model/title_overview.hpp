// A title as the overview gives it, and the main title chosen among them: plain records
// for the overview, the choice of the main title and the printers, and the lengths and
// names every one of them writes alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decode/playback_time.hpp"
#include "model/play_step.hpp"
#include "model/title_detail.hpp"
#include "model/title_facts.hpp"

// 1/30000 s a frame of `rate`: 1200 at 25 frames/s, 1001 at 30000/1001; 1 for a count
// of mixed rates, which counts ticks already.
std::uint64_t ifoTicksPerFrame(FrameRate rate);

// The same length in milliseconds, rounded to the nearest; in seconds, as near as a
// double holds it.
std::uint64_t ifoMilliseconds(const FrameCount& length);
double ifoSeconds(const FrameCount& length);
// In 1/30000 s, exact at both rates: how lengths of either rate are compared.
std::uint64_t ifoTicks(const FrameCount& length);
// A time field's, 0 for one of no rate (all zero).
std::uint64_t ifoTicks(const PlaybackTime& time);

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

// "title N", or "title K of title set S" for a title without a number of its own.
std::string ifoTitleName(const TitleOverview& title);

// A length as h:mm:ss.mmm, rounded to the millisecond; or appended to `text`.
std::string ifoLengthText(const FrameCount& length);
void ifoAppendLengthText(std::string& text, const FrameCount& length);

// The bytes of `sectors` of 2048 bytes, for people: "980 KiB", "3.9 MiB", "4.37 GiB",
// rounded to the nearest.
std::string ifoSizeText(std::uint64_t sectors);
void ifoAppendSizeText(std::string& text, std::uint64_t sectors);  // appended to `text`
