#include "io/view_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ViewText, LanguageCodesPrintOrAreOneHexadecimalWord) {
  struct Case {
    std::uint8_t first;
    std::uint8_t second;
    const char* text;
  };
  const Case cases[] = {
      {'e', 'n', "en"},       {'\\', '"', "\\\""},  // printable ASCII, whatever it means elsewhere
      {'!', '~', "!~"},                             // both ends of the printable range
      {0x00, 0x00, "0x0000"},                       // no code
      {' ', 'a', "0x2061"},                         // a blank does not print
      {'a', 0x7F, "0x617f"},                        // nor DEL
      {0xC3, 0xA9, "0xc3a9"},                       // nor anything past ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ifoLanguageCode(c.first, c.second), c.text) << c.text;
  }
}

TEST(ViewText, NumberRunsJoinWhatFollowsOn) {
  struct Case {
    std::vector<unsigned> numbers;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{2}, "2"},
      {{1, 2}, "1, 2"},  // a run of two is two numbers
      {{1, 2, 3, 5}, "1 to 3, 5"},
      {{1, 3, 4, 6}, "1, 3, 4, 6"},
      {{1, 2, 4, 5, 6}, "1, 2, 4 to 6"},
      {{4294967293U, 4294967294U, 4294967295U}, "4294967293 to 4294967295"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ifoNumberRuns(c.numbers), c.text) << c.text;
  }
  EXPECT_EQ(ifoNumberRange(1, 1), "1 to 1");
}

// Text wrapped within a width under a hanging indent: broken at blanks only, a word
// too long for any line kept whole on its own line.
TEST(ViewText, WrappedTextBreaksAtBlanksUnderItsIndent) {
  struct Case {
    const char* what;
    const char* first;
    const char* text;
    std::size_t width;
    const char* wrapped;
  };
  const Case cases[] = {
      {"what fits stays one line", "  ", "one two three", 20, "  one two three\n"},
      {"exactly the width", "  ", "one two three four", 20, "  one two three four\n"},
      {"one past it", "  ", "one two three fours", 20, "  one two three\n    fours\n"},
      {"several lines", "> ", "aaa bbb ccc ddd eee fff", 10,
       "> aaa bbb\n    ccc\n    ddd\n    eee\n    fff\n"},
      {"a path too long stays whole", "  ", "at /a/very/long/path/name here", 12,
       "  at\n    /a/very/long/path/name\n    here\n"},
      {"a long first word after the head", "x: ", "/a/very/long/path", 8, "x: /a/very/long/path\n"},
      {"nothing to wrap", "  ", "", 20, "  \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ifoWrapped(c.first, c.text, 4, c.width), c.wrapped);
  }
}

}  // namespace
