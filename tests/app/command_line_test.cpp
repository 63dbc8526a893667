/*
 * Checks how ifo-report reads its command line, and the exact text it prints for a refusal and for
 * help. Two tables of cases drive the parser through parse(). An accepted row is compared field by
 * field with an Options that with() builds from the defaults. A refused row has its error printed
 * into captured streams and compared as whole text. The help text is tested apart from the parser:
 * it is printed once, searched for words that must appear, then measured line by line.
 */
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/run.hpp"

namespace {

// Second line of a refusal, the same whatever was wrong, so the rows of refusals spell out only
// their first line.
constexpr std::string_view TRY_HELP = "Try 'ifo-report --help' for more information.\n";

// Hands the words to the parser as C strings, with no program name in front: the words "a", "b",
// "c" must come back as three sources. The pointers borrow from `words`, which therefore has to
// stay alive and unchanged during the call.
ParsedCommandLine parse(const std::vector<std::string>& words) {
  std::vector<const char*> arguments;
  // The loop variable must be a reference. A copy would be destroyed at the end of its round and
  // leave its pointer in `arguments` dangling.
  for (const std::string& word : words) {
    arguments.push_back(word.c_str());
  }
  return parseCommandLine(arguments);
}

// A command line that must parse. `what` is the label shown when the row fails, and `expected` is
// a complete Options, so fields the words do not touch are checked against their defaults too.
struct Accepted {
  const char* what;
  std::vector<std::string> words;
  Options expected;
};

// Builds the expected result from a default Options, so that a row names only what its words
// change. For example, with({"d"}, ...) with a lambda that sets titleSet to 2 expects the source
// "d", title set 2 and the default for the rest. `set` is a template parameter because each lambda
// has its own type.
Options with(std::vector<std::string> sources, auto set) {
  Options options;
  options.sources = std::move(sources);
  set(options);
  return options;
}

// For rows where the sources alone differ from the defaults.
const auto NOTHING = [](Options&) {};

TEST(ParseCommandLine, AcceptsEveryFormOfEveryOption) {
  // Rows sit on the edges of the ranges where they can: title sets 0 and 99, region 8, and
  // 4294967295 chapters, the largest 32-bit unsigned value. The shortened names depend on the
  // whole set of long options: "--title-" can only begin "--title-set", while "--title" is an
  // option by its own full name although two longer ones begin with it. A new option may make a
  // beginning used here ambiguous.
  const std::vector<Accepted> cases{
      {"one source", {"disc.iso"}, with({"disc.iso"}, NOTHING)},
      {"several, in order", {"a", "b", "c"}, with({"a", "b", "c"}, NOTHING)},
      {"a lone dash is standard input", {"-"}, with({"-"}, NOTHING)},
      {"no argument at all", {}, with({}, NOTHING)},
      {"-t N", {"-t", "2", "d"}, with({"d"}, [](Options& o) { o.titleSet = 2; })},
      {"-tN", {"-t2", "d"}, with({"d"}, [](Options& o) { o.titleSet = 2; })},
      {"--title-set N",
       {"--title-set", "99", "d"},
       with({"d"}, [](Options& o) { o.titleSet = 99; })},
      {"--title-set=N", {"--title-set=0", "d"}, with({"d"}, [](Options& o) { o.titleSet = 0; })},
      {"a leading zero", {"-t", "07", "d"}, with({"d"}, [](Options& o) { o.titleSet = 7; })},
      {"the last of two wins",
       {"-t1", "-t", "3", "d"},
       with({"d"}, [](Options& o) { o.titleSet = 3; })},
      {"options after the sources",
       {"d", "--all", "--backup"},
       with({"d"}, [](Options& o) { o.all = o.backup = true; })},
      {"--chapters N", {"--chapters", "1", "d"}, with({"d"}, [](Options& o) { o.chapters = 1; })},
      {"--chapters=N, the largest",
       {"--chapters=4294967295", "d"},
       with({"d"}, [](Options& o) { o.chapters = 4294967295U; })},
      {"--title N", {"--title", "3", "d"}, with({"d"}, [](Options& o) { o.title = 3; })},
      {"--title=N is not --title-set",
       {"--title=12", "d"},
       with({"d"}, [](Options& o) { o.title = 12; })},
      {"--format F",
       {"--chapters", "1", "--format", "matroska", "d"},
       with({"d"},
            [](Options& o) {
              o.chapters = 1;
              // The word "matroska" has to select this value. The row with three formats shows
              // that a format is also accepted without --chapters; there the last one wins, so its
              // first two words are checked only for being accepted.
              o.format = ChapterFormat::MATROSKA;
            })},
      {"--format=F, each word",
       {"--format=ogm", "--format=json", "--format=ffmetadata", "d"},
       with({"d"}, [](Options& o) { o.format = ChapterFormat::FFMETADATA; })},
      {"the flags",
       {"--titles", "--json", "--commands", "d"},
       with({"d"}, [](Options& o) { o.titles = o.json = o.commands = true; })},
      {"--play with --region N and --language xx",
       {"--play", "--region", "2", "--language", "fr", "d"},
       with({"d"},
            [](Options& o) {
              // Three options, three separate fields: the region is expected as a number, the
              // language as the text given.
              o.play = true;
              o.region = 2;
              o.language = "fr";
            })},
      {"--region=N, --language=xx",
       {"--region=8", "--language=ja", "d"},
       with({"d"},
            [](Options& o) {
              // 8 is the highest region accepted; the refusals try 9. `play` keeps its default
              // here, so the parser must take a region and a language without --play.
              o.region = 8;
              o.language = "ja";
            })},
      {"--help", {"--help"}, with({}, [](Options& o) { o.help = true; })},
      {"-h", {"-h"}, with({}, [](Options& o) { o.help = true; })},
      {"--version", {"--version"}, with({}, [](Options& o) { o.version = true; })},
      {"-- ends the options",
       {"--", "-x.IFO", "--all", "-"},
       with({"-x.IFO", "--all", "-"}, NOTHING)},
      {"options before --",
       {"--all", "--", "--backup"},
       with({"--backup"}, [](Options& o) { o.all = true; })},
      {"a value that looks like an option",
       {"--chapters", "5", "-"},
       with({"-"}, [](Options& o) { o.chapters = 5; })},
      {"./-x is a path", {"./-x"}, with({"./-x"}, NOTHING)},
      // A long option shortened to a beginning that is no other's, as getopt_long takes it.
      {"--title- N", {"--title-", "3", "d"}, with({"d"}, [](Options& o) { o.titleSet = 3; })},
      {"--title-s=N", {"--title-s=4", "d"}, with({"d"}, [](Options& o) { o.titleSet = 4; })},
      {"--chap N", {"--chap", "2", "d"}, with({"d"}, [](Options& o) { o.chapters = 2; })},
      {"--ch=N", {"--ch=7", "d"}, with({"d"}, [](Options& o) { o.chapters = 7; })},
      {"--a --b", {"--a", "--b", "d"}, with({"d"}, [](Options& o) { o.all = o.backup = true; })},
      {"--titles spelt out beside --title-set",
       {"--titles"},
       with({}, [](Options& o) { o.titles = true; })},
      {"--j --com",
       {"--j", "--com", "d"},
       with({"d"}, [](Options& o) { o.json = o.commands = true; })},
      {"--h", {"--h"}, with({}, [](Options& o) { o.help = true; })},
      {"--vers", {"--vers"}, with({}, [](Options& o) { o.version = true; })},
      {"a beginning after -- is a source", {"--", "--tit"}, with({"--tit"}, NOTHING)},
  };
  for (const Accepted& c : cases) {
    // All rows fail at the same source lines, so the trace is what tells which row it was.
    SCOPED_TRACE(c.what);
    const ParsedCommandLine parsed = parse(c.words);
    // Stops the whole test when the words were refused, because std::get on the other alternative
    // would throw. The message then carries the row's label, and later rows do not run.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Options& got = std::get<Options>(parsed);
    const Options& want = c.expected;
    // Comparing field by field makes a failure name the field, and EXPECT lets one run show every
    // field that differs. A field added to Options needs its own line here, or a wrong value in it
    // goes unnoticed.
    EXPECT_EQ(got.sources, want.sources);
    EXPECT_EQ(got.titleSet, want.titleSet);
    EXPECT_EQ(got.chapters, want.chapters);
    EXPECT_EQ(got.format, want.format);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.all, want.all);
    EXPECT_EQ(got.backup, want.backup);
    EXPECT_EQ(got.titles, want.titles);
    EXPECT_EQ(got.json, want.json);
    EXPECT_EQ(got.commands, want.commands);
    EXPECT_EQ(got.help, want.help);
    EXPECT_EQ(got.version, want.version);
    EXPECT_EQ(got.play, want.play);
    EXPECT_EQ(got.region, want.region);
    EXPECT_EQ(got.language, want.language);
  }
}

// A command line that must be refused. `firstLine` carries its own newline, since the test appends
// the "Try" line directly to it.
struct Refused {
  std::vector<std::string> words;
  std::string firstLine;  // the line before "Try ..."
};

TEST(ParseCommandLine, RefusesWithWhatIsWrongThenWhereToLook) {
  // A value that is missing and one that is wrong read differently: "-t" as the last word ends the
  // message after the range, while "-t" with an empty word adds ", not ''". Numbers are tried just
  // outside their ranges: 100 for a title set, 0 and 9 for a region, and 4294967296 chapters, one
  // more than the largest accepted, which would become 0 if it wrapped to 32 bits.
  const std::vector<Refused> cases{
      {{"--bogus", "d"}, "ifo-report: unknown option '--bogus'\n"},
      {{"d", "--json=1"}, "ifo-report: option '--json' takes no value\n"},
      {{"-x"}, "ifo-report: unknown option '-x'\n"},
      {{"-ha"}, "ifo-report: unknown option '-ha'\n"},
      {{"--title"}, "ifo-report: option '--title' needs a number from 1 up\n"},
      {{"--title", "0"}, "ifo-report: option '--title' needs a number from 1 up, not '0'\n"},
      {{"--format", "mkv"},
       "ifo-report: option '--format' needs ogm, matroska, ffmetadata or json, not 'mkv'\n"},
      {{"--format=OGM"},
       "ifo-report: option '--format' needs ogm, matroska, ffmetadata or json, not 'OGM'\n"},
      {{"--format"},
       "ifo-report: option '--format' needs a format: ogm, matroska, ffmetadata or json\n"},
      {{"--titlesx"}, "ifo-report: unknown option '--titlesx'\n"},
      {{"--title-sets"}, "ifo-report: unknown option '--title-sets'\n"},
      // The beginning of more than one long option: each of them, in the --help order.
      {{"--t"},
       "ifo-report: option '--t' is ambiguous; possibilities: '--title-set' '--titles' "
       "'--title'\n"},
      {{"--titl"},
       "ifo-report: option '--titl' is ambiguous; possibilities: '--title-set' '--titles' "
       "'--title'\n"},
      {{"--ti=2", "d"},
       "ifo-report: option '--ti' is ambiguous; possibilities: '--title-set' '--titles' "
       "'--title'\n"},
      {{"--c", "d"},
       "ifo-report: option '--c' is ambiguous; possibilities: '--chapters' '--commands'\n"},
      // Once a beginning names one option, the refusal names it in full.
      {{"d", "--a=1"}, "ifo-report: option '--all' takes no value\n"},
      {{"--title-=x"}, "ifo-report: option '--title-set' needs a number from 0 to 99, not 'x'\n"},
      {{"d", "--tit"},
       "ifo-report: option '--tit' is ambiguous; possibilities: '--title-set' '--titles' "
       "'--title'\n"},
      {{"--f", "mkv"},
       "ifo-report: option '--format' needs ogm, matroska, ffmetadata or json, not 'mkv'\n"},
      {{"d", "--chap"}, "ifo-report: option '--chapters' needs a number from 1 up\n"},
      {{"--ch", "0"}, "ifo-report: option '--chapters' needs a number from 1 up, not '0'\n"},
      {{"--bogus=3"}, "ifo-report: unknown option '--bogus'\n"},
      {{"-t", "100", "d"}, "ifo-report: option '-t' needs a number from 0 to 99, not '100'\n"},
      {{"-t", "x", "d"}, "ifo-report: option '-t' needs a number from 0 to 99, not 'x'\n"},
      {{"-t-1"}, "ifo-report: option '-t' needs a number from 0 to 99, not '-1'\n"},
      {{"-t", "+1"}, "ifo-report: option '-t' needs a number from 0 to 99, not '+1'\n"},
      {{"-t", ""}, "ifo-report: option '-t' needs a number from 0 to 99, not ''\n"},
      {{"--title-set=1x"},
       "ifo-report: option '--title-set' needs a number from 0 to 99, not '1x'\n"},
      {{"--title-set="}, "ifo-report: option '--title-set' needs a number from 0 to 99, not ''\n"},
      {{"--title-set", "99999999999"},
       "ifo-report: option '--title-set' needs a number from 0 to 99, not '99999999999'\n"},
      {{"d", "-t"}, "ifo-report: option '-t' needs a number from 0 to 99\n"},
      {{"d", "--title-set"}, "ifo-report: option '--title-set' needs a number from 0 to 99\n"},
      {{"--chapters", "0"}, "ifo-report: option '--chapters' needs a number from 1 up, not '0'\n"},
      {{"--chapters=4294967296"},
       "ifo-report: option '--chapters' needs a number from 1 up, not '4294967296'\n"},
      {{"--chapters"}, "ifo-report: option '--chapters' needs a number from 1 up\n"},
      {{"--region", "0"}, "ifo-report: option '--region' needs a number from 1 to 8, not '0'\n"},
      {{"--region=9"}, "ifo-report: option '--region' needs a number from 1 to 8, not '9'\n"},
      {{"--region", "two"},
       "ifo-report: option '--region' needs a number from 1 to 8, not 'two'\n"},
      {{"d", "--region"}, "ifo-report: option '--region' needs a number from 1 to 8\n"},
      {{"--language", "EN"},
       "ifo-report: option '--language' needs a two-letter language code such as 'en', not "
       "'EN'\n"},
      {{"--language=eng"},
       "ifo-report: option '--language' needs a two-letter language code such as 'en', not "
       "'eng'\n"},
      {{"d", "--language"},
       "ifo-report: option '--language' needs a two-letter language code such as 'en'\n"},
      // The first refused argument is the one named.
      {{"--bogus", "-t", "100"}, "ifo-report: unknown option '--bogus'\n"},
  };
  for (const Refused& c : cases) {
    // front() on an empty vector is undefined, hence the test for a row without words. Rows that
    // start with the same word share a trace, and the compared text tells them apart.
    SCOPED_TRACE(c.words.empty() ? "" : c.words.front());
    const ParsedCommandLine parsed = parse(c.words);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed));
    const fixture::Run run = fixture::capture(
        [&](Output& out) { printRefusal(out, std::get<CommandLineError>(parsed)); });
    // A refusal belongs on standard error alone, so that output sent to a file or a pipe does not
    // receive it.
    EXPECT_EQ(run.out, "");
    // Equality, not a search: any extra line would fail as well. The copy to std::string is there
    // because a string_view cannot be appended with + to a string in C++20.
    EXPECT_EQ(run.err, c.firstLine + std::string(TRY_HELP));
  }
}

// The list is kept by hand, so a new option is only checked once it is added here. Each entry is
// searched for on its own; their order and layout in the help are not tested.
TEST(ParseCommandLine, HelpNamesEveryOptionAndEveryKindOfSource) {
  const fixture::Run run = fixture::capture([](Output& out) { printHelp(out); });
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("usage: ifo-report [OPTION]... SOURCE...\n"));
  // Some entries carry more than the name to avoid matching elsewhere: the spaces around "--" keep
  // it from being found inside "--all", and the " N" after "--title" keeps "--title-set" and
  // "--titles" from standing in for it.
  for (const char* word : {"-t, --title-set N",
                           "--all",
                           "--backup",
                           "--titles",
                           "--title N",
                           "--chapters N",
                           "--format F",
                           "ogm",
                           "matroska",
                           "ffmetadata",
                           "--json",
                           "--commands",
                           "--play",
                           "--region N",
                           "--language xx",
                           "-h, --help",
                           "--version",
                           "  --  ",
                           "ifo-report VIDEO_TS/VTS_01_0.IFO",
                           "ifo-report /media/copy/VIDEO_TS",
                           "ifo-report disc.iso\n",
                           "ifo-report /dev/sr0",
                           "ifo-report - < VTS_01_0.IFO",
                           "ifo-report -t 2 disc.iso",
                           "ifo-report -- -x.IFO"}) {
    // EXPECT with the word in the message, so that one run lists every entry the help lacks.
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
  // Every line fits a terminal of 80 columns.
  std::size_t start = 0;
  while (start < run.out.size()) {
    const std::size_t end = run.out.find('\n', start);
    // `end` is the position of the newline, which is not counted: a line from 0 to a newline at 80
    // has 80 characters and passes, one more fails. The message prints the line that is too long.
    EXPECT_LE(end - start, 80U) << run.out.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
