#include "decode/playback_time.hpp"

namespace {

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
  const std::uint8_t frameByte = bytes.u8(at + 3);
  if (bytes.be32(at) == 0) {
    return PlaybackTime{};
  }
  const unsigned rateBits = frameByte >> 6U;
  const bool labelled = rateBits == 1 || rateBits == 3;
  if (!labelled && !standard) {
    return std::nullopt;
  }
  const std::optional<unsigned> hours = bcd(bytes.u8(at));
  const std::optional<unsigned> minutes = bcd(bytes.u8(at + 1));
  const std::optional<unsigned> seconds = bcd(bytes.u8(at + 2));
  const std::optional<unsigned> frames = bcd(frameByte & 0x3FU);
  if (!hours || !minutes || !seconds || !frames) {
    return std::nullopt;
  }
  const FrameRate rate = !labelled       ? *standard
                         : rateBits == 1 ? FrameRate::PAL_25
                                         : FrameRate::NTSC_30;
  const std::uint64_t perSecond = rate == FrameRate::PAL_25 ? 25 : 30;
  const std::uint64_t wholeSeconds = (std::uint64_t{*hours} * 60 + *minutes) * 60 + *seconds;
  PlaybackTime time{wholeSeconds * perSecond + *frames, rate, std::nullopt};
  if (!labelled) {
    time.unlabelledRate = static_cast<std::uint8_t>(rateBits);
  }
  return time;
}
