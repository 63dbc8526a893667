#include "print/view_text.hpp"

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

}  // namespace
