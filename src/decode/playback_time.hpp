// A playback time field as program chains and cells hold it: hours, minutes and seconds
// as BCD bytes, then frames as BCD in bits 5-0 of the fourth byte, the rate in its bits
// 7-6 (1: 25 frames a second, 3: 30). Read into an exact count of frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "io/byte_view.hpp"

// The frame rate of a playback time: 25 frames a second, or 30 labels a second each
// lasting 1001/30000 s.
enum class FrameRate : std::uint8_t { PAL_25, NTSC_30 };

// A length as an exact count of frames at its rate.
struct FrameCount {
  std::uint64_t frames = 0;
  FrameRate rate = FrameRate::PAL_25;
};

// A time field as a count of frames; its rate is unknown only for an all-zero field,
// which is no time at any rate.
struct PlaybackTime {
  std::uint64_t frames = 0;
  std::optional<FrameRate> rate;
};

// The field at `at`; nothing for digits that are not BCD or a rate the layout has not.
std::optional<PlaybackTime> ifoPlaybackTime(ByteView bytes, std::size_t at);
