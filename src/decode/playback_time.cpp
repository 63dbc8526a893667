/*
 * Turns a four-byte time field into a frame count by splitting one 32-bit word into its bytes,
 * settling the rate, and then checking the BCD digits. Each step can end the reading with nothing,
 * and only an all-zero field gives a time without a rate.
 */
#include "decode/playback_time.hpp"

namespace {

// The two halves of the byte are decimal digits: 0x59 gives 59, while 0x5A has no valid units
// digit and gives nothing.
std::optional<unsigned> bcd(std::uint8_t byte) {
  const unsigned tens = byte >> 4U;
  const unsigned units = byte & 0x0FU;
  if (tens > 9 || units > 9) {
    return std::nullopt;
  }
  return tens * 10 + units;
}

}  // namespace

std::optional<PlaybackTime> ifoPlaybackTime(ByteView bytes, std::size_t at,
                                            std::optional<FrameRate> standard) {
  // One read of the four bytes: a field that does not lie inside reads as zero.
  const std::uint32_t word = bytes.be32(at);
  if (word == 0) {
    return PlaybackTime{};
  }
  const auto byteAt = [word](unsigned index) {
    return static_cast<std::uint8_t>(word >> (24U - 8U * index));
  };
  const std::uint8_t frameByte = byteAt(3);
  const unsigned rateBits = frameByte >> 6U;
  const bool labelled = rateBits == 1 || rateBits == 3;
  if (!labelled && !standard) {
    return std::nullopt;
  }
  const std::optional<unsigned> hours = bcd(byteAt(0));
  const std::optional<unsigned> minutes = bcd(byteAt(1));
  const std::optional<unsigned> seconds = bcd(byteAt(2));
  // The mask takes off the rate bits, which would otherwise be read as part of the tens digit.
  const std::optional<unsigned> frames = bcd(frameByte & 0x3FU);
  if (!hours || !minutes || !seconds || !frames) {
    return std::nullopt;
  }
  const FrameRate rate = !labelled       ? *standard
                         : rateBits == 1 ? FrameRate::PAL_25
                                         : FrameRate::NTSC_30;
  const std::uint64_t perSecond = rate == FrameRate::PAL_25 ? 25 : 30;
  // For 01:02:03 and 12 frames at 25 a second, this is 3723 seconds, and the total is 3723 * 25 +
  // 12 = 93087 frames.
  const std::uint64_t wholeSeconds = (std::uint64_t{*hours} * 60 + *minutes) * 60 + *seconds;
  PlaybackTime time{wholeSeconds * perSecond + *frames, rate, std::nullopt};
  if (!labelled) {
    time.unlabelledRate = static_cast<std::uint8_t>(rateBits);
  }
  return time;
}
