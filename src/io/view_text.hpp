// How the views spell values that several of them print: language codes and runs of
// numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A language code's two bytes: "en" when both are printable ASCII (0x21 to 0x7E), else
// the two bytes as one hexadecimal word, "0x0000", so that the text is plain ASCII
// whatever the disc holds.
std::string ifoLanguageCode(std::uint8_t first, std::uint8_t second);

// A range of numbers: "1 to 3".
std::string ifoNumberRange(unsigned first, unsigned last);

// Ascending numbers, runs of three or more as ranges: "1 to 3, 5", "1, 2"; nothing for
// no numbers.
std::string ifoNumberRuns(const std::vector<unsigned>& numbers);

// The widest line of a text view.
inline constexpr std::size_t VIEW_WIDTH = 80;

// `first` and then `text`, broken at blanks into lines of at most `width` columns, each
// line after the first starting with `indent` blanks; a word too long for a line (a path,
// a name) stays whole on a line of its own. Each line ends in a newline.
std::string ifoWrapped(std::string_view first, std::string_view text, std::size_t indent,
                       std::size_t width = VIEW_WIDTH);
