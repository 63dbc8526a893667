/*
 * Builds the names of a disc's information and video object files, and parses names found on a
 * disc back into numbers. Names are assembled from an eight-character stem and a four-character
 * extension; the parsers check length and extension first, then hand the stem to a helper that
 * relies on that length. A name that does not fit gives nullopt. No state is kept between calls.
 */
#include "source/file_names.hpp"

#include <algorithm>

namespace {

constexpr std::string_view IFO_EXTENSION = ".IFO";
constexpr std::string_view BUP_EXTENSION = ".BUP";
constexpr std::string_view VOB_EXTENSION = ".VOB";
constexpr std::size_t STEM_LENGTH = 8;  // "VIDEO_TS", "VTS_01_0"

// The file number a stem names, "VIDEO_TS" or "VTS_NN_0" in any case.
std::optional<unsigned> stemNumber(std::string_view stem);

// The file number and part a VOB's stem names: "VIDEO_TS", or "VTS_NN_P" in any case.
std::optional<VobFileName> vobStem(std::string_view stem);

}  // namespace

std::string ifoInformationFileName(unsigned number, bool backup) {
  std::string name(VIDEO_TS_FOLDER);
  if (number != VIDEO_MANAGER) {
    name = "VTS_00_0";
    // Only the last two decimal digits are written: 7 gives "VTS_07_0", while 107 would give the
    // same name, so callers keep to LAST_TITLE_SET.
    name[4] = static_cast<char>('0' + number / 10 % 10);
    name[5] = static_cast<char>('0' + number % 10);
  }
  name += backup ? BUP_EXTENSION : IFO_EXTENSION;
  return name;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  const auto upper = [](char c) {
    // Plain ASCII arithmetic keeps the result independent of the locale; other bytes must match
    // exactly.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return upper(x) == upper(y); });
}

std::optional<std::string_view> otherCopyExtension(std::string_view name) {
  const auto endsIn = [&](std::string_view extension) {
    // The length test comes first because the subtraction would wrap for a name shorter than the
    // extension.
    return name.size() >= extension.size() &&
           equalsIgnoringCase(name.substr(name.size() - extension.size()), extension);
  };
  if (endsIn(IFO_EXTENSION)) {
    return BUP_EXTENSION.substr(1);
  }
  if (endsIn(BUP_EXTENSION)) {
    return IFO_EXTENSION.substr(1);
  }
  return std::nullopt;
}

std::string ifoVobName(unsigned number, unsigned part) {
  std::string name = ifoInformationFileName(number);
  name.replace(STEM_LENGTH, VOB_EXTENSION.size(), VOB_EXTENSION);
  // The video manager's stem ends in the S of "VIDEO_TS", so `part` is ignored there rather than
  // written over it.
  if (number != VIDEO_MANAGER) {
    name[STEM_LENGTH - 1] = static_cast<char>('0' + part % 10);
  }
  return name;
}

std::string ifoMenuVobName(unsigned number) {
  return ifoVobName(number, MENU_VOB);
}

std::optional<VobFileName> vobFileName(std::string_view name) {
  // The exact length is checked before substr, which throws when its start lies past the end, and
  // it gives vobStem the eight characters it indexes.
  if (name.size() != STEM_LENGTH + VOB_EXTENSION.size() ||
      !equalsIgnoringCase(name.substr(STEM_LENGTH), VOB_EXTENSION)) {
    return std::nullopt;
  }
  return vobStem(name.substr(0, STEM_LENGTH));
}

std::optional<InformationFileName> informationFileName(std::string_view name) {
  if (name.size() != STEM_LENGTH + IFO_EXTENSION.size()) {
    return std::nullopt;
  }
  InformationFileName parsed;
  const std::string_view extension = name.substr(STEM_LENGTH);
  if (equalsIgnoringCase(extension, BUP_EXTENSION)) {
    parsed.backup = true;
  } else if (!equalsIgnoringCase(extension, IFO_EXTENSION)) {
    return std::nullopt;
  }
  const std::optional<unsigned> number = stemNumber(name.substr(0, STEM_LENGTH));
  if (!number) {
    return std::nullopt;
  }
  parsed.number = *number;
  return parsed;
}

namespace {

// Expects exactly STEM_LENGTH characters, since it indexes the stem without checking its size.
std::optional<unsigned> stemNumber(std::string_view stem) {
  if (equalsIgnoringCase(stem, VIDEO_TS_FOLDER)) {
    return VIDEO_MANAGER;
  }
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!equalsIgnoringCase(stem.substr(0, 4), "VTS_") || !digit(stem[4]) || !digit(stem[5]) ||
      !equalsIgnoringCase(stem.substr(6), "_0")) {
    return std::nullopt;
  }
  const auto number = static_cast<unsigned>((stem[4] - '0') * 10 + (stem[5] - '0'));
  // "VTS_00_0" is refused: 0 is the video manager's number, and accepting it would make two
  // different names parse alike.
  if (number == VIDEO_MANAGER) {
    return std::nullopt;
  }
  return number;
}

std::optional<VobFileName> vobStem(std::string_view stem) {
  if (equalsIgnoringCase(stem, VIDEO_TS_FOLDER)) {
    return VobFileName{};
  }
  const char part = stem[STEM_LENGTH - 1];
  if (part < '0' || part > '9') {
    return std::nullopt;
  }
  std::string menuStem(stem);
  // stemNumber accepts only a stem ending in "_0", so the part digit is saved and overwritten
  // first: "VTS_03_4" is checked as "VTS_03_0" and yields number 3, part 4.
  menuStem[STEM_LENGTH - 1] = '0';
  const std::optional<unsigned> number = stemNumber(menuStem);
  if (!number) {
    return std::nullopt;
  }
  return VobFileName{.number = *number, .part = static_cast<unsigned>(part - '0')};
}

}  // namespace

void keepPreferredSpelling(std::optional<std::string>& kept, std::string_view candidate,
                           std::string_view upperCase) {
  // Once the upper-case spelling is kept nothing replaces it, which makes the result independent
  // of the order of calls.
  if (!kept || (*kept != upperCase && (candidate == upperCase || candidate < *kept))) {
    kept = std::string(candidate);
  }
}
