// A playback time field as program chains and cells hold it: hours, minutes and seconds
// as BCD bytes, then frames as BCD in bits 5-0 of the fourth byte, the rate in its bits
// 7-6 (1: 25 frames a second, 3: 30). Read into an exact count of frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "io/byte_view.hpp"

// The frame rate of a playback time: 25 frames a second, or 30 labels a second each
// lasting 1001/30000 s. MIXED is a length of no single rate, made of times of both: its
// count is of 1/30000 s (exact at both rates), and it has no frame count.
enum class FrameRate : std::uint8_t { PAL_25, NTSC_30, MIXED };

// A length as an exact count of frames at its rate (of 1/30000 s for MIXED).
struct FrameCount {
  std::uint64_t frames = 0;
  FrameRate rate = FrameRate::PAL_25;
};

// A time field as a count of frames; its rate is unknown only for an all-zero field,
// which is no time at any rate.
struct PlaybackTime {
  std::uint64_t frames = 0;
  std::optional<FrameRate> rate;
  // Rate bits 0 or 2, which name no rate: the time was read at the standard the caller
  // gave, and these are the bits.
  std::optional<std::uint8_t> unlabelledRate;
};

// The field at `at`; nothing for digits that are not BCD. Rate bits 0 and 2 name no
// rate: the field is read at `standard` (the title set's video standard) when one is
// given, and is nothing otherwise.
std::optional<PlaybackTime> ifoPlaybackTime(ByteView bytes, std::size_t at,
                                            std::optional<FrameRate> standard = std::nullopt);
