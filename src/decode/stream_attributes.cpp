/*
 * Unpacks the bit fields of the video, audio and sub-picture records into plain structs, and turns
 * their codes into names, rates and sizes. The record readers keep most codes as they stand and
 * reject nothing; the functions that take a decoded record or code answer null where it has no
 * meaning. A second group reads the control words of a program chain, whose stream number,
 * together with the coding from the audio record, gives ifoAudioStreamId its two inputs.
 */
#include "decode/stream_attributes.hpp"

#include <array>

#include "io/format.hpp"

VideoRecord ifoVideoRecord(ByteView record) {
  const unsigned byte0 = record.u8(0);
  const unsigned byte1 = record.u8(1);
  // A first byte of 0x4C, binary 01 00 11 00, gives coding 1, TV system 0 and aspect ratio 3.
  return {.coding = byte0 >> 6U,
          .tvSystem = (byte0 >> 4U) & 0x03U,
          .aspectRatio = (byte0 >> 2U) & 0x03U,
          .resolution = (byte1 >> 3U) & 0x07U};
}

std::optional<unsigned> ifoVideoMpegVersion(const VideoRecord& record) {
  return record.coding <= 1 ? std::optional<unsigned>(record.coding + 1) : std::nullopt;
}

const char* ifoTvSystemName(const VideoRecord& record) {
  switch (record.tvSystem) {
    case 0:
      return "NTSC";
    case 1:
      return "PAL";
    default:
      return nullptr;
  }
}

const char* ifoAspectRatioName(const VideoRecord& record) {
  switch (record.aspectRatio) {
    case 0:
      return "4:3";
    case 3:
      return "16:9";
    default:
      return nullptr;
  }
}

std::optional<std::string> ifoVideoResolution(const VideoRecord& record) {
  static constexpr std::array<unsigned, 4> WIDTHS = {720, 704, 352, 352};
  // The resolution field is three bits wide and can reach 7, so this test also keeps the index
  // inside the four widths.
  if (record.tvSystem > 1 || record.resolution > 3) {
    return std::nullopt;
  }
  const unsigned lines = record.tvSystem == 0 ? 480 : 576;
  // Codes 2 and 3 share the width of 352 and differ in lines: on PAL, code 2 gives 352x576 and
  // code 3 gives 352x288.
  return format<"%dx%d">(WIDTHS[record.resolution], record.resolution == 3 ? lines / 2 : lines);
}

AudioRecord ifoAudioRecord(ByteView record) {
  // Indexed by the three-bit code, so the order of the entries is the mapping itself, and eight of
  // them cover every index without a bounds test.
  static constexpr std::array<std::optional<AudioCoding>, 8> CODINGS = {
      AudioCoding::AC3,  std::nullopt, AudioCoding::MPEG1, AudioCoding::MPEG2,
      AudioCoding::LPCM, std::nullopt, AudioCoding::DTS,   AudioCoding::SDDS};
  const std::uint8_t byte0 = record.u8(0);
  const std::uint8_t byte1 = record.u8(1);
  AudioRecord decoded;
  decoded.coding = CODINGS[byte0 >> 5U];
  decoded.multichannelExtension = (byte0 & 0x10U) != 0;
  decoded.languageType = (byte0 >> 2U) & 0x03U;
  decoded.applicationMode = byte0 & 0x03U;
  decoded.quantization = byte1 >> 6U;
  decoded.sampleRate = (byte1 >> 4U) & 0x03U;
  // The field holds one less than the count, so a stored 5 means 6 channels and the result runs
  // from 1 to 8.
  decoded.channels = (byte1 & 0x07U) + 1;
  decoded.language[0] = record.u8(2);
  decoded.language[1] = record.u8(3);
  decoded.codeExtension = record.u8(5);
  return decoded;
}

SubpictureRecord ifoSubpictureRecord(ByteView record) {
  SubpictureRecord decoded;
  decoded.codingMode = record.u8(0) >> 5U;
  // The language type is in the lowest two bits here, not in bits 3-2 as in the audio record.
  decoded.languageType = record.u8(0) & 0x03U;
  decoded.language[0] = record.u8(2);
  decoded.language[1] = record.u8(3);
  decoded.codeExtension = record.u8(5);
  return decoded;
}

const char* ifoAudioCodingName(AudioCoding coding) {
  switch (coding) {
    case AudioCoding::AC3:
      return "AC3";
    case AudioCoding::MPEG1:
      return "MPEG-1";
    case AudioCoding::MPEG2:
      return "MPEG-2";
    case AudioCoding::LPCM:
      return "LPCM";
    case AudioCoding::DTS:
      return "DTS";
    case AudioCoding::SDDS:
      return "SDDS";
  }
  // Reached only by a value outside the enumerators. Without a default case, a compiler can warn
  // when a new coding is not handled above.
  return "?";
}

std::optional<unsigned> ifoSampleRateHz(const AudioRecord& record) {
  if (record.sampleRate > 1) {
    return std::nullopt;
  }
  return record.sampleRate == 0 ? 48000U : 96000U;
}

std::optional<unsigned> ifoQuantizationBits(const AudioRecord& record) {
  // Ruling out code 3 also keeps the index inside the three entries of BITS.
  if (record.coding != AudioCoding::LPCM || record.quantization == 3) {
    return std::nullopt;
  }
  static constexpr unsigned BITS[] = {16, 20, 24};
  return BITS[record.quantization];
}

// The same two bits mean different things by coding, so the coding must be looked at first: code 1
// is 20 bits a sample for LPCM but dynamic range control for MPEG.
std::optional<bool> ifoDynamicRangeControl(const AudioRecord& record) {
  if (record.coding == AudioCoding::LPCM) {
    return record.quantization == 3;
  }
  if (record.coding == AudioCoding::MPEG1 || record.coding == AudioCoding::MPEG2) {
    return record.quantization == 1;
  }
  return std::nullopt;
}

const char* ifoApplicationModeName(unsigned mode) {
  switch (mode) {
    case 1:
      return "karaoke";
    case 2:
      return "surround";
    default:
      return nullptr;
  }
}

const char* ifoAudioCodeExtensionName(std::uint8_t code) {
  switch (code) {
    case 1:
      return "normal";
    case 2:
      return "visually impaired";
    case 3:
      return "director's comments";
    case 4:
      return "alternate director's comments";
    default:
      return nullptr;
  }
}

// The codes have gaps: 4, 8 and 10 to 12 give null, as does 0.
const char* ifoSubpictureCodeExtensionName(std::uint8_t code) {
  switch (code) {
    case 1:
      return "normal";
    case 2:
      return "large";
    case 3:
      return "children";
    case 5:
      return "closed caption";
    case 6:
      return "large closed caption";
    case 7:
      return "children's closed caption";
    case 9:
      return "forced";
    case 13:
      return "director's comments";
    case 14:
      return "large director's comments";
    case 15:
      return "children's director's comments";
    default:
      return nullptr;
  }
}

AudioControl ifoAudioControl(ByteView pgc, std::size_t i) {
  // `i` is not tested against AUDIO_CONTROL_COUNT, so the caller must keep it below 8: word 8
  // would start at 0x0C + 16 = 0x1C, the first sub-picture word.
  const std::uint8_t byte0 = pgc.u8(AUDIO_CONTROL_AT + AUDIO_CONTROL_SIZE * i);
  return {(byte0 & 0x80U) != 0, byte0 & 0x07U};
}

SubpictureControl ifoSubpictureControl(ByteView pgc, std::size_t i, std::size_t first) {
  // In a whole chain, word 2 starts at 0x1C + 8 = 0x24; in a copy of the words alone, with `first`
  // 0, it starts at 8.
  const std::size_t at = first + SUBPICTURE_CONTROL_SIZE * i;
  // Byte 0 serves twice, for the enable bit and the 4:3 number: 0x83 is an enabled stream with
  // number 3.
  return {(pgc.u8(at) & 0x80U) != 0, pgc.u8(at) & 0x1FU, pgc.u8(at + 1) & 0x1FU,
          pgc.u8(at + 2) & 0x1FU, pgc.u8(at + 3) & 0x1FU};
}

// `number` is added without a range test. The 0 to 7 that ifoAudioControl yields keep the ranges
// apart, as AC3 then ends at 0x87, just below the first DTS id.
std::optional<unsigned> ifoAudioStreamId(std::optional<AudioCoding> coding, unsigned number) {
  if (!coding) {
    return std::nullopt;
  }
  switch (*coding) {
    case AudioCoding::AC3:
      return 0x80 + number;
    case AudioCoding::DTS:
      return 0x88 + number;
    case AudioCoding::LPCM:
      return 0xA0 + number;
    case AudioCoding::MPEG1:
    case AudioCoding::MPEG2:
      return 0xC0 + number;
    case AudioCoding::SDDS:
      return std::nullopt;
  }
  return std::nullopt;
}
