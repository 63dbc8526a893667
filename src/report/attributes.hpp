// Code tables and the attribute reports of the header sector: the fixed report's own
// decoding of the video, audio and sub-picture attributes, as the layout it prints reads
// them. The views decode the attributes they show by themselves (the overview).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "decode/stream_attributes.hpp"
#include "io/byte_view.hpp"
#include "io/output.hpp"

// Where the report's audio and sub-picture blocks begin in a title set's header: the
// audio block at the titles' video record, so that its count's low byte is the block's
// byte 3; the sub-picture block 4 bytes before its count, the count's low byte at 5.
inline constexpr std::size_t AUDIO_BLOCK_AT = TITLE_SET_VIDEO_AT;
inline constexpr std::size_t SUBPICTURE_BLOCK_AT = TITLE_SET_SUBPICTURE_COUNT_AT - 4;

// The name of a stream's language. The code holds the two code bytes, the first in its
// low-order eight bits. A code the table lacks gets a "descr" line in the report and the
// empty name.
const char* ifoLangName(Output& out, std::uint16_t code);

// The name of an audio coding mode; only bits 2-0 of the value are used.
const char* ifoAudioCodingName(std::uint16_t value);

// The name of a two-bit audio application mode.
const char* ifoApplModeName(std::uint8_t value);

// The caption name of a code extension byte, or nullptr when it has none.
const char* ifoCaptionName(std::uint8_t value);

// The name of a menu type; only bits 2-0 of the value are used.
const char* ifoMenuTypeName(std::uint8_t value);

// The VIDEO section, from the two video attribute bytes at the start of `attributes`.
void ifoPrintVideo(Output& out, ByteView attributes);

struct audio_stream_t {
  std::uint16_t lang_code = 0;  // first code byte in the low-order eight bits
  std::uint8_t mode = 0;
  std::uint8_t multichannel = 0;
  std::uint8_t appl_mode = 0;
  std::uint8_t sampling = 0;
  std::uint8_t channels = 0;
  std::uint8_t caption = 0;
};

struct audio_t {
  std::uint32_t num_streams = 0;
  std::vector<audio_stream_t> streams;
};

struct subpicture_stream_t {
  std::uint16_t lang_code = 0;  // first code byte in the low-order eight bits
  std::uint8_t caption = 0;
};

struct subpicture_t {
  std::uint32_t num_streams = 0;
  std::vector<subpicture_stream_t> streams;
};

// Decodes the audio block (its count byte at offset 3, 8-byte records from offset 4).
// Nothing when no stream is declared. Records that do not lie wholly inside the block
// are left out, with one warning.
std::optional<audio_t> ifoDecodeAudio(Output& out, ByteView block);

// The AUDIO section; nothing when no stream was decoded.
void ifoPrintAudio(Output& out, const std::optional<audio_t>& audio);

// Decodes the sub-picture block (its count byte at offset 5, 6-byte records from offset
// 6), as ifoDecodeAudio does.
std::optional<subpicture_t> ifoDecodeSubpicture(Output& out, ByteView block);

// The SUBPICTURE section; nothing when no stream was decoded.
void ifoPrintSubpicture(Output& out, const std::optional<subpicture_t>& subpicture);
