// A title set's video, audio and sub-picture attribute records, by the DVD-Video layout, and
// the program chain's control words that map each of them to a stream of the video
// objects. Reading only: the views format what these return.
//
// Audio record, 8 bytes: byte 0 bits 7-5 the coding, bit 4 the multichannel extension,
// bits 3-2 the language type (1: bytes 2-3 hold a code), bits 1-0 the application
// mode; byte 1 bits 7-6 the quantization (LPCM) or dynamic range control (MPEG), bits
// 5-4 the sample rate, bits 2-0 the channels less one; bytes 2-3 the language; byte 5
// the code extension. Video record, 2 bytes: byte 0 bits 7-6 the coding (0 MPEG-1, 1
// MPEG-2), bits 5-4 the TV system (0 NTSC, 1 PAL), bits 3-2 the aspect ratio (0 4:3, 3
// 16:9); byte 1 bits 5-3 the resolution (0 720, 1 704, 2 352 pixels wide, 3 352 at half
// the lines). Sub-picture record, 6 bytes: byte 0 bits 1-0 the language type,
// bytes 2-3 the language, byte 5 the code extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "io/byte_view.hpp"

inline constexpr std::size_t VIDEO_RECORD_SIZE = 2;
// Where the records lie in an information file's header: the menus' video record at
// 0x100 (in both kinds of file); in a title set's, its titles' video record at 0x200,
// the audio count (16 bits) at 0x202 and up to 8 audio records from 0x204, the
// sub-picture count at 0x254 and up to 32 sub-picture records from 0x256.
inline constexpr std::size_t MENU_VIDEO_AT = 0x100;
inline constexpr std::size_t TITLE_SET_VIDEO_AT = 0x200;
inline constexpr std::size_t TITLE_SET_AUDIO_COUNT_AT = 0x202;
inline constexpr std::size_t TITLE_SET_AUDIO_AT = 0x204;
inline constexpr std::size_t MAX_AUDIO_STREAMS = 8;
inline constexpr std::size_t TITLE_SET_SUBPICTURE_COUNT_AT = 0x254;
inline constexpr std::size_t TITLE_SET_SUBPICTURE_AT = 0x256;
inline constexpr std::size_t MAX_SUBPICTURE_STREAMS = 32;
inline constexpr std::size_t AUDIO_RECORD_SIZE = 8;
inline constexpr std::size_t SUBPICTURE_RECORD_SIZE = 6;
// The control words at 0x0C (8 audio words of 2 bytes) and 0x1C (32 sub-picture words
// of 4 bytes) of a program chain.
inline constexpr std::size_t AUDIO_CONTROL_AT = 0x0C;
inline constexpr std::size_t AUDIO_CONTROL_COUNT = 8;
inline constexpr std::size_t AUDIO_CONTROL_SIZE = 2;
inline constexpr std::size_t SUBPICTURE_CONTROL_AT = 0x1C;
inline constexpr std::size_t SUBPICTURE_CONTROL_COUNT = 32;
inline constexpr std::size_t SUBPICTURE_CONTROL_SIZE = 4;

enum class AudioCoding : std::uint8_t { AC3, MPEG1, MPEG2, LPCM, DTS, SDDS };

struct AudioRecord {
  std::optional<AudioCoding> coding;  // null for the codes 1 and 5, which name none
  bool multichannelExtension = false;
  unsigned languageType = 0;
  std::uint8_t language[2] = {0, 0};
  unsigned applicationMode = 0;  // 0 unspecified, 1 karaoke, 2 surround, 3 reserved
  unsigned quantization = 0;     // byte 1 bits 7-6 as they stand
  unsigned sampleRate = 0;       // 0: 48 kHz, 1: 96 kHz
  unsigned channels = 1;
  std::uint8_t codeExtension = 0;
};

struct SubpictureRecord {
  unsigned codingMode = 0;  // byte 0 bits 7-5; 0 is run-length coding
  unsigned languageType = 0;
  std::uint8_t language[2] = {0, 0};
  std::uint8_t codeExtension = 0;
};

struct VideoRecord {
  unsigned coding = 0;
  unsigned tvSystem = 0;
  unsigned aspectRatio = 0;
  unsigned resolution = 0;
};

// The record's fields; `record` holds at least its 2, 8 or 6 bytes (shorter reads as 0).
VideoRecord ifoVideoRecord(ByteView record);
AudioRecord ifoAudioRecord(ByteView record);
SubpictureRecord ifoSubpictureRecord(ByteView record);

// 1 or 2; null for the codings that name no MPEG version.
std::optional<unsigned> ifoVideoMpegVersion(const VideoRecord& record);
// "NTSC", "PAL"; null for the reserved systems.
const char* ifoTvSystemName(const VideoRecord& record);
// "4:3", "16:9"; null for the reserved ratios.
const char* ifoAspectRatioName(const VideoRecord& record);
// "720x576"; null when the TV system or the resolution is reserved.
std::optional<std::string> ifoVideoResolution(const VideoRecord& record);

// "AC3", "MPEG-1", "MPEG-2", "LPCM", "DTS", "SDDS".
const char* ifoAudioCodingName(AudioCoding coding);

// The sample rate in Hz; null for the two codes that name none.
std::optional<unsigned> ifoSampleRateHz(const AudioRecord& record);
// LPCM's bits a sample, 16, 20 or 24; null for other codings and for LPCM's code 3.
std::optional<unsigned> ifoQuantizationBits(const AudioRecord& record);
// Whether the stream carries dynamic range control: MPEG's code 1 and LPCM's code 3;
// null for codings whose record does not say (AC3, DTS and SDDS carry it in the stream).
std::optional<bool> ifoDynamicRangeControl(const AudioRecord& record);
// "karaoke", "surround"; null for 0 (unspecified) and the reserved 3.
const char* ifoApplicationModeName(unsigned mode);

// The code extension's name: audio "normal", "visually impaired", "director's
// comments", "alternate director's comments"; sub-pictures "normal", "large",
// "children", "closed caption", "large closed caption", "children's closed caption",
// "forced", "director's comments", "large director's comments", "children's director's
// comments". Null for 0 (unspecified) and for the reserved codes.
const char* ifoAudioCodeExtensionName(std::uint8_t code);
const char* ifoSubpictureCodeExtensionName(std::uint8_t code);

// A program chain's audio control word for stream i: bit 7 of byte 0 enables it, bits
// 2-0 give its stream number n in the video objects.
struct AudioControl {
  bool enabled = false;
  unsigned number = 0;
};
// A sub-picture control word: bit 7 of byte 0 enables it; bits 4-0 of bytes 0 to 3 give
// the stream number shown for 4:3, wide, letterbox and pan-scan.
struct SubpictureControl {
  bool enabled = false;
  unsigned fourByThree = 0;
  unsigned wide = 0;
  unsigned letterbox = 0;
  unsigned panScan = 0;
};
// Control word i of a program chain whose fixed part lies inside `pgc`; the sub-picture
// words are read from `at` (a copy of the words alone holds them from 0).
AudioControl ifoAudioControl(ByteView pgc, std::size_t i);
SubpictureControl ifoSubpictureControl(ByteView pgc, std::size_t i,
                                       std::size_t at = SUBPICTURE_CONTROL_AT);

// The stream id of audio stream number n in the video objects: 0x80+n for AC3, 0x88+n
// for DTS, 0xA0+n for LPCM (in private stream 1), 0xC0+n for MPEG; null for SDDS and
// for a coding that is not known.
std::optional<unsigned> ifoAudioStreamId(std::optional<AudioCoding> coding, unsigned number);
// The id ffmpeg's MPEG program stream reader gives a stream of `streamId`, as its
// `-map 0:i:ID` and ffprobe's stream id name it: a stream with a PES stream id of its
// own (MPEG audio 0xC0-0xDF, MPEG video 0xE0-0xEF) counts 0x100 above that id (0xC0 is
// 0x1C0); a substream of private stream 1 (AC3, DTS, LPCM, sub-pictures) keeps its own.
inline unsigned ifoFfmpegStreamId(unsigned streamId) {
  return streamId >= 0xC0 && streamId <= 0xEF ? 0x100 + streamId : streamId;
}
// The sub-picture stream n in private stream 1: 0x20+n.
inline unsigned ifoSubpictureStreamId(unsigned number) {
  return 0x20 + number;
}
