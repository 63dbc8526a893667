/*
 * Builds short texts for the views by plain string work, with no shared state. Runs of numbers are
 * found in one pass and spelled through the range helper; wrapping is greedy, placing one word at
 * a time and measuring from the current line's start.
 */
#include "io/view_text.hpp"

#include <algorithm>
#include <cstddef>

#include "io/format.hpp"

namespace {

bool printable(std::uint8_t byte) {
  return byte > 0x20 && byte < 0x7F;
}

}  // namespace

std::string ifoLanguageCode(std::uint8_t first, std::uint8_t second) {
  if (printable(first) && printable(second)) {
    return std::string{static_cast<char>(first), static_cast<char>(second)};
  }
  // The first byte is the high one: 0x65 and 0x00 give 0x6500.
  return format<"0x%04x">(unsigned{first} << 8U | second);
}

std::string ifoNumberRange(unsigned first, unsigned last) {
  return format<"%d to %d">(first, last);
}

std::string ifoNumberRuns(const std::vector<unsigned>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) {
      ++j;
    }
    if (i != 0) {
      text += ", ";
    }
    // For 1, 2, 3, 5, i = 0 reaches j = 2, a range; 5 then stands alone.
    if (j >= i + 2) {
      text += ifoNumberRange(numbers[i], numbers[j]);
      i = j + 1;
    } else {
      formatInto<"%d">(text, numbers[i]);  // a run of two is two numbers
      i += 1;
    }
  }
  return text;
}

std::string ifoWrapped(std::string_view first, std::string_view text, std::size_t indent,
                       std::size_t width) {
  std::string wrapped(first);
  std::size_t lineStart = 0;  // where the current line begins in `wrapped`
  bool lineHasWord = false;   // beyond `first` or the indent
  std::size_t at = 0;
  while (at < text.size()) {
    // The last word has no blank after it, so find's npos is cut to the text's end.
    const std::size_t wordEnd = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, wordEnd - at);
    const std::size_t needed = (lineHasWord ? 1 : 0) + word.size();
    if (lineHasWord && wrapped.size() - lineStart + needed > width) {
      wrapped += '\n';
      lineStart = wrapped.size();
      wrapped.append(indent, ' ');
      lineHasWord = false;
    }
    if (lineHasWord) {
      wrapped += ' ';
    }
    wrapped += word;
    // Extra blanks give empty words, which add nothing at a line's start.
    lineHasWord = lineHasWord || !word.empty();
    at = wordEnd + 1;
  }
  wrapped += '\n';
  return wrapped;
}
