// The command line as the user wrote it, read into a plain record. Nothing here acts on
// it: the driver decides what each option does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "print/chapter_format.hpp"
#include "io/output.hpp"

struct Options {
  std::vector<std::string> sources;       // in the order given; "-" is standard input
  std::optional<unsigned> titleSet;       // --title-set N: 0 (the video manager) to 99
  bool all = false;                       // --all: every information file of the disc
  bool backup = false;                    // --backup: the .BUP instead of the .IFO
  bool titles = false;                    // --titles: the overview of the disc's titles
  std::optional<std::uint32_t> chapters;  // --chapters N: N from 1 up
  std::optional<ChapterFormat> format;    // --format F: the chapter file's format
  std::optional<std::uint32_t> title;     // --title N: N from 1 up
  bool json = false;                      // --json
  bool commands = false;                  // --commands
  bool play = false;                      // --play: the trace of playback from insertion
  std::optional<unsigned> region;         // --region N: 1 to 8
  std::optional<std::string> language;    // --language xx: two lowercase letters
  bool viewerWaits = false;               // --viewer wait (enter, the default, presses at once)
  bool map = false;                       // --map: every path from first play
  bool dot = false;                       // --format dot: the map as a Graphviz graph
  bool help = false;                      // --help, -h
  bool version = false;                   // --version
};

// Why the command line was refused. `option` is spelled as the user wrote it when it
// names no one option (unknown, ambiguous), and in full once it does.
enum class Refusal : std::uint8_t {
  UNKNOWN_OPTION,     // an option the tool does not have
  MISSING_VALUE,      // the command line ends where the option's value should be
  BAD_TITLE_SET,      // not a number from 0 to 99
  BAD_CHAPTERS,       // not a number from 1 up (--chapters, --title)
  BAD_FORMAT,         // not a chapter file format
  BAD_REGION,         // not a number from 1 to 8
  BAD_LANGUAGE,       // not two lowercase letters
  BAD_VIEWER,         // not enter or wait
  VALUE_NOT_ALLOWED,  // "--all=1": the option takes no value
  AMBIGUOUS_OPTION,   // "--t": the beginning of more than one long option
};

struct CommandLineError {
  Refusal refusal = Refusal::UNKNOWN_OPTION;
  std::string option;
  std::string value;                      // the value refused, for the BAD_ refusals
  std::vector<std::string> candidates{};  // for AMBIGUOUS_OPTION, each long option in full
};

using ParsedCommandLine = std::variant<Options, CommandLineError>;

// Reads the arguments after the program's name. Options stand before or after the
// sources; "--" ends them, and everything after it is a source; a lone "-" is a source.
// "--title-set N", "--title-set=N", "-t N" and "-tN" are one option; so are
// "--chapters N" and "--chapters=N", and so on for --format, --title, --region and
// --language. A long option may be shortened to any beginning that is no other's ("--tit"
// is ambiguous, "--titles" and "--title-" are not; "--title" is an option of its own), as
// getopt_long takes them. The first refused argument ends the reading.
ParsedCommandLine parseCommandLine(std::span<const char* const> arguments);

// The refusal's two lines on standard error: what is wrong, and where to look.
void printRefusal(Output& out, const CommandLineError& error);

// The --help text, on standard output.
void printHelp(Output& out);
