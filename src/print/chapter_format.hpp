// The formats of a chapter file, as --format names them: what the command line takes
// without the chapter printer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class ChapterFormat : std::uint8_t { OGM, MATROSKA, FFMETADATA, JSON };

// The format of a --format value ("ogm", "matroska", "ffmetadata", "json"); null for
// any other word.
std::optional<ChapterFormat> ifoChapterFormat(std::string_view name);
