/*
 * Turns title lengths and sector counts into comparable numbers and into text for people. A length
 * is a frame count at a rate: ifoTicksPerFrame scales it to ticks of 1/30000 s, and the tick,
 * millisecond and second functions build on that, the last two with a direct path for 25 frames/s.
 * The functions that return text wrap the ones that append it.
 */
#include "model/title_overview.hpp"

#include <algorithm>

#include "io/format.hpp"

std::uint64_t ifoTicksPerFrame(FrameRate rate) {
  switch (rate) {
    case FrameRate::PAL_25:
      return 1200;
    case FrameRate::NTSC_30:
      return 1001;
    case FrameRate::MIXED:
      break;
  }
  return 1;  // a MIXED count is of ticks already
}

std::uint64_t ifoMilliseconds(const FrameCount& length) {
  if (length.rate == FrameRate::PAL_25) {
    // 1200 ticks at 30 a millisecond is exactly 40, so nothing needs rounding.
    return length.frames * 40;
  }
  // Thirty ticks make a millisecond, so adding 15 rounds to the nearest: one frame of 1001 ticks
  // gives 1016 / 30 = 33.
  return (length.frames * ifoTicksPerFrame(length.rate) + 15) / 30;
}

double ifoSeconds(const FrameCount& length) {
  if (length.rate == FrameRate::PAL_25) {
    return static_cast<double>(length.frames) / 25.0;
  }
  return static_cast<double>(length.frames * ifoTicksPerFrame(length.rate)) / 30000.0;
}

std::uint64_t ifoTicks(const FrameCount& length) {
  return length.frames * ifoTicksPerFrame(length.rate);
}

std::uint64_t ifoTicks(const PlaybackTime& time) {
  return time.rate ? time.frames * ifoTicksPerFrame(*time.rate) : 0;
}

std::string ifoTitleName(const TitleOverview& title) {
  if (title.title) {
    return format<"title %d">(*title.title);
  }
  return format<"title %d of title set %d">(title.titleInSet, title.titleSet);
}

std::string ifoLengthText(const FrameCount& length) {
  std::string text;
  ifoAppendLengthText(text, length);
  return text;
}

void ifoAppendLengthText(std::string& text, const FrameCount& length) {
  const std::uint64_t ms = ifoMilliseconds(length);
  formatInto<"%d:%02d:%02d.%03d">(text, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

std::string ifoSizeText(std::uint64_t sectors) {
  std::string text;
  ifoAppendSizeText(text, sectors);
  return text;
}

void ifoAppendSizeText(std::string& text, std::uint64_t sectors) {
  constexpr std::uint64_t SECTOR = 2048;
  constexpr std::uint64_t KIB = 1024;
  constexpr std::uint64_t MIB = KIB * 1024;
  constexpr std::uint64_t GIB = MIB * 1024;
  // 2^53 sectors at most: a 32-bit sector number spans far fewer, so no product wraps.
  const std::uint64_t bytes = std::min<std::uint64_t>(sectors, std::uint64_t{1} << 53U) * SECTOR;
  if (bytes < MIB) {
    formatInto<"%d KiB">(text, (bytes + KIB / 2) / KIB);
    return;
  }
  if (bytes < GIB) {
    // 2000 sectors are 4096000 bytes, which gives 39 tenths: "3.9 MiB".
    const std::uint64_t tenths = (bytes * 10 + MIB / 2) / MIB;
    formatInto<"%d.%d MiB">(text, tenths / 10, tenths % 10);
    return;
  }
  // A count of KiB divided by MIB is in GiB: 2290000 sectors are 4580000 KiB, giving 437 and "4.37
  // GiB".
  const std::uint64_t hundredths = (bytes / KIB * 100 + MIB / 2) / MIB;
  formatInto<"%d.%02d GiB">(text, hundredths / 100, hundredths % 100);
}
