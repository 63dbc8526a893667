/*
 * Turns the argument list into an Options record or one refusal, and prints refusals and the help
 * text. parseCommandLine walks the arguments once: it sets sources, -t and -h itself and looks up
 * every other option in a constant table, which says whether the option sets a flag or takes a
 * value. Values go through takeValue, which checks the range or spelling before it stores
 * anything. A refusal carries the option's name and the value as plain strings, and printRefusal
 * picks its wording from these, so the names set while parsing and those compared while printing
 * must agree.
 */
#include "app/command_line.hpp"

#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// A decimal number, digits only, within `lowest` to `highest`.
std::optional<std::uint32_t> numberIn(std::string_view text, std::uint32_t lowest,
                                      std::uint32_t highest) {
  // An empty text and any sign, space or letter are turned away before the conversion. Leading
  // zeros are fine: "007" gives 7.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports a number too large for 32 bits as an error, so 4294967296 is refused
  // instead of wrapping round to 0. The range test is on the converted value, with both ends
  // allowed.
  if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
      value > highest) {
    return std::nullopt;
  }
  return value;
}

// The kind of value an option takes, which selects the branch of takeValue that checks it. A new
// kind needs a branch of its own there, since whatever no branch names is read as a number from 1
// up, as TITLE and CHAPTERS are.
enum class Takes : std::uint8_t {
  NOTHING,
  TITLE_SET,
  CHAPTERS,
  FORMAT,
  TITLE,
  REGION,
  LANGUAGE,
  VIEWER
};

// One long option. The flag is a pointer to a member of Options, null for an option that takes a
// value; parseCommandLine follows it only after seeing Takes::NOTHING, so the two fields must be
// kept in step.
struct OptionName {
  std::string_view longName;
  Takes takes;
  bool Options::*flag;  // for the options that take nothing
};

// The order here matters only for the list of possibilities in an ambiguity message. An option
// added here can also make a shortened form ambiguous that was accepted before: "--r" means
// --region only as long as no other name begins so.
constexpr OptionName LONG_OPTIONS[] = {
    {"--title-set", Takes::TITLE_SET, nullptr},
    {"--all", Takes::NOTHING, &Options::all},
    {"--backup", Takes::NOTHING, &Options::backup},
    {"--titles", Takes::NOTHING, &Options::titles},
    {"--title", Takes::TITLE, nullptr},
    {"--chapters", Takes::CHAPTERS, nullptr},
    {"--format", Takes::FORMAT, nullptr},
    {"--json", Takes::NOTHING, &Options::json},
    {"--commands", Takes::NOTHING, &Options::commands},
    {"--play", Takes::NOTHING, &Options::play},
    {"--region", Takes::REGION, nullptr},
    {"--language", Takes::LANGUAGE, nullptr},
    {"--viewer", Takes::VIEWER, nullptr},
    {"--map", Takes::NOTHING, &Options::map},
    {"--help", Takes::NOTHING, &Options::help},
    {"--version", Takes::NOTHING, &Options::version},
};

// The long options that `written` names: the one it spells out in full, or every one
// it is the beginning of. "-" alone and "--" are no long option's beginning.
struct LongOptionMatch {
  // The pointers lead into the constant table, which lasts as long as the program, so they stay
  // valid after the match is returned.
  std::vector<const OptionName*> candidates;  // in the order of LONG_OPTIONS
};

// The number of candidates is the answer: none is an unknown option, one is the option meant, more
// are an ambiguity. "--v" yields --viewer and --version, "--vi" only --viewer.
LongOptionMatch matchLongOption(std::string_view written) {
  LongOptionMatch match;
  // An argument with a single dash gets no candidates and so ends as an unknown option. The length
  // test matters for "--=x", whose part before the equals sign is a bare "--" that would otherwise
  // begin every name.
  if (!written.starts_with("--") || written.size() == 2) {
    return match;
  }
  for (const OptionName& option : LONG_OPTIONS) {
    if (option.longName == written) {
      // A full spelling wins over the longer names it begins and discards what was gathered so
      // far. For "--title" the earlier entries --title-set and --titles are already in the list
      // when its own entry is reached.
      return {{&option}};
    }
    if (option.longName.starts_with(written)) {
      match.candidates.push_back(&option);
    }
  }
  return match;
}

// Stores the value of an option that takes one; the refusal when it is not good.
std::optional<CommandLineError> takeValue(Options& options, Takes takes, std::string_view option,
                                          std::string_view value) {
  // Each branch stores only after its check has passed, so a refused value leaves the options as
  // they were. The option's name is not checked here, only copied into the refusal. Given twice, a
  // numeric option keeps its last value.
  if (takes == Takes::TITLE_SET) {
    const std::optional<std::uint32_t> number = numberIn(value, 0, 99);
    if (!number) {
      return CommandLineError{Refusal::BAD_TITLE_SET, std::string(option), std::string(value)};
    }
    options.titleSet = *number;
  } else if (takes == Takes::FORMAT && value == "dot") {
    // "dot" is caught ahead of the general format branch and sets a flag of its own, so it never
    // reaches ifoChapterFormat and leaves the chapter format unset.
    options.dot = true;
  } else if (takes == Takes::VIEWER) {
    if (value != "enter" && value != "wait") {
      return CommandLineError{Refusal::BAD_VIEWER, std::string(option), std::string(value)};
    }
    // Both words assign the flag, so a later "--viewer enter" undoes an earlier "--viewer wait".
    options.viewerWaits = value == "wait";
  } else if (takes == Takes::FORMAT) {
    const std::optional<ChapterFormat> format = ifoChapterFormat(value);
    if (!format) {
      return CommandLineError{Refusal::BAD_FORMAT, std::string(option), std::string(value)};
    }
    options.format = *format;
  } else if (takes == Takes::REGION) {
    const std::optional<std::uint32_t> number = numberIn(value, 1, 8);
    if (!number) {
      return CommandLineError{Refusal::BAD_REGION, std::string(option), std::string(value)};
    }
    options.region = *number;
  } else if (takes == Takes::LANGUAGE) {
    // The length is tested first, because the two characters may be read only once they are known
    // to exist. Capitals are refused, not converted: "EN" is a bad language.
    if (value.size() != 2 || value[0] < 'a' || value[0] > 'z' || value[1] < 'a' || value[1] > 'z') {
      return CommandLineError{Refusal::BAD_LANGUAGE, std::string(option), std::string(value)};
    }
    options.language = std::string(value);
  } else {
    // --title and --chapters share this branch and its refusal; the option's name in the refusal
    // tells them apart. With the upper limit at the largest 32-bit number, only 0, overflow and
    // text that is not a number are refused.
    const std::optional<std::uint32_t> number = numberIn(value, 1, UINT32_MAX);
    if (!number) {
      return CommandLineError{Refusal::BAD_CHAPTERS, std::string(option), std::string(value)};
    }
    (takes == Takes::TITLE ? options.title : options.chapters) = *number;
  }
  // An empty result means that the value was stored.
  return std::nullopt;
}

}  // namespace

// The index moves on by a second step where an option takes the next argument as its value, so
// that argument is never looked at as an option or a source. Every refusal returns at once and
// drops the options read so far.
ParsedCommandLine parseCommandLine(std::span<const char* const> arguments) {
  Options options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // A null pointer is read as an empty argument, since a string_view must not be built from
    // null. An empty argument has no dash and so counts as a source.
    const std::string_view argument = arguments[i] != nullptr ? arguments[i] : "";
    // The ended state is tested first, so that after "--" even "-t" or a second "--" is taken as a
    // source.
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      options.sources.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // The one short option with a value: "-t N" or "-tN".
    if (argument.starts_with("-t") && !argument.starts_with("--")) {
      // What follows the letter is the value as it stands: "-t2" passes "2", while "-t=2" passes
      // "=2" and is refused as a bad title set. "-title" lands here too, with the value "itle".
      if (argument.size() > 2) {
        if (auto refused = takeValue(options, Takes::TITLE_SET, "-t", argument.substr(2))) {
          return *refused;
        }
        continue;
      }
      // The check must come before the index is advanced, or the read below would run past the end
      // of the span.
      if (i + 1 == arguments.size()) {
        return CommandLineError{Refusal::MISSING_VALUE, "-t", {}};
      }
      // The next argument is the value even when it begins with a dash, so "-t --all" refuses
      // "--all" as a title set number.
      if (auto refused = takeValue(options, Takes::TITLE_SET, "-t", arguments[++i])) {
        return *refused;
      }
      continue;
    }
    if (argument == "-h") {
      // Help does not end the reading: a bad argument after it is still refused.
      options.help = true;
      continue;
    }
    // Without an equals sign the position is npos, and the substr below then takes the whole
    // argument. Only the first sign splits, so a value may hold further ones.
    const std::size_t equals = argument.find('=');
    const std::string_view written = argument.substr(0, equals);
    const LongOptionMatch match = matchLongOption(written);
    if (match.candidates.empty()) {
      return CommandLineError{Refusal::UNKNOWN_OPTION, std::string(written), {}};
    }
    if (match.candidates.size() > 1) {
      CommandLineError ambiguous{Refusal::AMBIGUOUS_OPTION, std::string(written), {}};
      for (const OptionName* candidate : match.candidates) {
        // The names are copied as strings, so the refusal does not depend on the table's type,
        // which is private to this source.
        ambiguous.candidates.emplace_back(candidate->longName);
      }
      return ambiguous;
    }
    const OptionName* known = match.candidates.front();
    // Refusals from here on name the option in full, as getopt_long does.
    const std::string_view name = known->longName;
    if (known->takes == Takes::NOTHING) {
      // The test is for the sign, not for a value behind it, so "--all=" is refused just as
      // "--all=1" is.
      if (equals != std::string_view::npos) {
        return CommandLineError{Refusal::VALUE_NOT_ALLOWED, std::string(name), {}};
      }
      options.*(known->flag) = true;
      continue;
    }
    std::string_view value;
    // An equals sign with nothing behind it gives an empty value, not a missing one: "--region="
    // is refused as a bad region, and the next argument is left alone.
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 == arguments.size()) {
      return CommandLineError{Refusal::MISSING_VALUE, std::string(name), {}};
    } else {
      value = arguments[++i] != nullptr ? arguments[i] : "";
    }
    if (auto refused = takeValue(options, known->takes, name, value)) {
      return *refused;
    }
  }
  // Only single arguments have been checked. The sources may be empty and options that do not go
  // together may both be set; the caller has to deal with that.
  return options;
}

void printRefusal(Output& out, const CommandLineError& error) {
  // An argument may hold any bytes: it is echoed in the one printable spelling.
  const std::string option = printableName(error.option);
  const std::string value = printableName(error.value);
  // The comparisons here and below use the raw name, not its printable spelling. They hold for
  // shortened options too, because a missing value is reported under the full name: "--reg"
  // arrives as "--region".
  const bool titleSet = error.option == "-t" || error.option == "--title-set";
  switch (error.refusal) {
    case Refusal::UNKNOWN_OPTION:
      out.error<"ifo-report: unknown option '%s'\n">(std::string_view(option));
      break;
    case Refusal::MISSING_VALUE:
      if (error.option == "--format") {
        out.error<"ifo-report: option '%s' needs a format: ogm, matroska, ffmetadata or json\n">(
            std::string_view(option));
      } else if (error.option == "--region") {
        out.error<"ifo-report: option '%s' needs a number from 1 to 8\n">(std::string_view(option));
      } else if (error.option == "--language") {
        out.error<"ifo-report: option '%s' needs a two-letter language code such as 'en'\n">(
            std::string_view(option));
      } else if (error.option == "--viewer") {
        out.error<"ifo-report: option '%s' needs a viewer: enter or wait\n">(
            std::string_view(option));
      } else if (titleSet) {
        out.error<"ifo-report: option '%s' needs a number from 0 to 99\n">(
            std::string_view(option));
      } else {
        // What remains is --title and --chapters. An option with another kind of value needs its
        // own branch above, or it would be described as taking a number from 1 up.
        out.error<"ifo-report: option '%s' needs a number from 1 up\n">(std::string_view(option));
      }
      break;
    case Refusal::BAD_TITLE_SET:
      out.error<"ifo-report: option '%s' needs a number from 0 to 99, not '%s'\n">(
          std::string_view(option), std::string_view(value));
      break;
    // Covers --title as well, which shares this refusal; the echoed name shows which of the two
    // was meant.
    case Refusal::BAD_CHAPTERS:
      out.error<"ifo-report: option '%s' needs a number from 1 up, not '%s'\n">(
          std::string_view(option), std::string_view(value));
      break;
    case Refusal::BAD_FORMAT:
      out.error<"ifo-report: option '%s' needs ogm, matroska, ffmetadata or json, not '%s'\n">(
          std::string_view(option), std::string_view(value));
      break;
    case Refusal::BAD_REGION:
      out.error<"ifo-report: option '%s' needs a number from 1 to 8, not '%s'\n">(
          std::string_view(option), std::string_view(value));
      break;
    case Refusal::BAD_LANGUAGE:
      out.error<
          "ifo-report: option '%s' needs a two-letter language code such as 'en', not "
          "'%s'\n">(std::string_view(option), std::string_view(value));
      break;
    case Refusal::BAD_VIEWER:
      out.error<"ifo-report: option '%s' needs enter or wait, not '%s'\n">(std::string_view(option),
                                                                           std::string_view(value));
      break;
    case Refusal::VALUE_NOT_ALLOWED:
      out.error<"ifo-report: option '%s' takes no value\n">(std::string_view(option));
      break;
    case Refusal::AMBIGUOUS_OPTION: {
      // Each name brings its own leading space, which is why the message has none after its colon:
      // "possibilities: '--viewer' '--version'". The names come from the option table, not from
      // the user, so they are not passed through printableName.
      std::string possibilities;
      for (const std::string& candidate : error.candidates) {
        possibilities += " '" + candidate + "'";
      }
      out.error<"ifo-report: option '%s' is ambiguous; possibilities:%s\n">(
          std::string_view(option), std::string_view(possibilities));
      break;
    }
  }
  // Reached from every case, since each one breaks out of the switch instead of returning.
  out.error<"Try 'ifo-report --help' for more information.\n">();
}

// The text is written by hand, not built from the option table. A changed name, range or default
// has to be carried over here, and a changed range also into the messages of printRefusal.
void printHelp(Output& out) {
  out.print<
      "usage: ifo-report [OPTION]... SOURCE...\n"
      "\n"
      "Shows what a DVD-Video disc holds. A disc named alone shows its titles: each\n"
      "title's length, chapters, cells, size and streams, and which is the main title\n"
      "(the film), with the reasons it was chosen:\n"
      "      ifo-report disc.iso\n"
      "An information file named alone, the video manager (VIDEO_TS.IFO) or a title\n"
      "set (VTS_nn_0.IFO), prints its fixed report: the header and every table of the\n"
      "file, in a layout that never changes. -t, --all and --backup print the fixed\n"
      "report of a disc's files; the views --titles, --title, --chapters, --commands\n"
      "and --play cover the whole disc. Warnings about damaged tables, and errors, go\n"
      "to standard error.\n"
      "\n"
      "A SOURCE is one of:\n"
      "  a folder: VIDEO_TS itself, a folder that holds it, or one holding the files\n"
      "      ifo-report /media/copy/VIDEO_TS\n"
      "  a disc image: a file that holds a UDF file system, whatever its name\n"
      "      ifo-report disc.iso\n"
      "  a drive or another block device\n"
      "      ifo-report /dev/sr0\n"
      "  an information file, .IFO or .BUP\n"
      "      ifo-report VIDEO_TS/VTS_01_0.IFO\n"
      "  -, standard input holding an information file or an image\n"
      "      ifo-report - < VTS_01_0.IFO\n"
      "Names in a folder or on a disc are matched without regard to case.\n"
      "\n"
      "Options, before or after the sources:\n"
      "  -t, --title-set N  the fixed report of title set N (1 to 99) of the disc; 0 is\n"
      "                     the video manager      ifo-report -t 2 disc.iso\n"
      "      --all          every information file of the disc, the video manager\n"
      "                     first                  ifo-report --all disc.iso\n"
      "      --backup       the backup copy (.BUP) instead of the .IFO\n"
      "                                            ifo-report --backup disc.iso\n"
      "      --titles       the overview of the disc's titles and its main title, as a\n"
      "                     disc named alone shows it\n"
      "                                            ifo-report --titles disc.iso\n"
      "      --title N      title N (1 up) in full: streams, chapters, cells\n"
      "                                            ifo-report --title 1 disc.iso\n"
      "      --chapters N   the chapters of title N (1 up) as a chapter file, for one\n"
      "                     SOURCE\n"
      "                                            ifo-report --chapters 1 disc.iso\n"
      "      --format F     the chapter file's format: ogm (the default), matroska,\n"
      "                     ffmetadata or json\n"
      "                     ifo-report --chapters 1 --format matroska disc.iso\n"
      "      --json         the overview, one title, the command listing, the trace or\n"
      "                     the map as one JSON document, for one SOURCE (the\n"
      "                     chapters as JSON: --format json)\n"
      "                                            ifo-report --titles --json disc.iso\n"
      "      --commands     the disc's navigation commands\n"
      "                                            ifo-report --commands disc.iso\n"
      "      --play         a trace of playback from insertion, along one viewer's path\n"
      "                                            ifo-report --play disc.iso\n"
      "      --viewer V     what the viewer of --play does at a menu: enter (the\n"
      "                     default) presses the highlighted button at once, wait\n"
      "                     lets stills and selection times run out\n"
      "      --map          every menu, button and title a path from first play\n"
      "                     reaches; --json or --format dot (Graphviz) for a graph\n"
      "                                            ifo-report --map disc.iso\n"
      "      --region N     the player's region for --play, --map and --titles (1 to 8;\n"
      "                     by default the first the disc allows)\n"
      "      --language xx  the menu, audio and sub-picture language for --play and\n"
      "                     --titles (by default the menu language en)\n"
      "  -h, --help         this help             ifo-report --help\n"
      "      --version      the version           ifo-report --version\n"
      "  --                 ends the options; a SOURCE that begins with \"-\" follows it\n"
      "                     or is written ./-x     ifo-report -- -x.IFO\n"
      "With an information file as SOURCE, -t, --all and --backup take its folder as\n"
      "the disc: ifo-report -t 2 VIDEO_TS/VIDEO_TS.IFO reports VIDEO_TS/VTS_02_0.IFO.\n"
      "Several sources, or --all, report each file in turn after a line \"==> NAME <==\".\n"
      "\n"
      "Exit status: 0 after a report, also when tables were cut or could not be read;\n"
      "255 when a source cannot be opened or read, a file is not on the disc, the\n"
      "command line is refused, or the report cannot be written.\n">();
}
