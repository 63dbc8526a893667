/*
 * Maps a format word to its enumerator by exact, case-sensitive comparison; any other word gives
 * an empty optional.
 */
#include "print/chapter_format.hpp"

std::optional<ChapterFormat> ifoChapterFormat(std::string_view name) {
  if (name == "ogm") {
    return ChapterFormat::OGM;
  }
  if (name == "matroska") {
    return ChapterFormat::MATROSKA;
  }
  if (name == "ffmetadata") {
    return ChapterFormat::FFMETADATA;
  }
  if (name == "json") {
    return ChapterFormat::JSON;
  }
  return std::nullopt;
}
