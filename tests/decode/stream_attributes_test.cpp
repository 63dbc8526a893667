// The attribute records and control words by the DVD-Video layout, field by field.
#include "decode/stream_attributes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace {

ByteView viewOf(const std::uint8_t* bytes, std::size_t size) {
  return ByteView(std::span(bytes, size));
}

std::string nameOr(const char* name) {
  return name != nullptr ? name : "(none)";
}

struct AudioCase {
  std::array<std::uint8_t, 8> record;
  std::string coding;
  unsigned channels;
  std::optional<unsigned> sampleRateHz;
  std::optional<unsigned> quantizationBits;
  std::optional<bool> dynamicRangeControl;
  std::string applicationMode;
  std::string codeExtension;
  bool multichannelExtension;
};

TEST(StreamAttributes, AudioRecords) {
  const AudioCase cases[] = {
      // AC3 with a language, 48 kHz, 6 channels, director's comments.
      {{0x04, 0x05, 'e', 'n', 0, 3, 0, 0},
       "AC3",
       6,
       48000,
       std::nullopt,
       std::nullopt,
       "(none)",
       "director's comments",
       false},
      // LPCM 16, 20 and 24 bits, and its code 3 (dynamic range control, no bits).
      {{0x84, 0x01, 'i', 't', 0, 1, 0, 0}, "LPCM", 2, 48000, 16, false, "(none)", "normal", false},
      {{0x84, 0x51, 0, 0, 0, 0, 0, 0}, "LPCM", 2, 96000, 20, false, "(none)", "(none)", false},
      {{0x84, 0x81, 0, 0, 0, 2, 0, 0},
       "LPCM",
       2,
       48000,
       24,
       false,
       "(none)",
       "visually impaired",
       false},
      {{0x84, 0xC1, 0, 0, 0, 4, 0, 0},
       "LPCM",
       2,
       48000,
       std::nullopt,
       true,
       "(none)",
       "alternate director's comments",
       false},
      // MPEG-1 with dynamic range control, karaoke; MPEG-2 with the extension, surround.
      {{0x45, 0x40, 0, 0, 0, 0, 0, 0},
       "MPEG-1",
       1,
       48000,
       std::nullopt,
       true,
       "karaoke",
       "(none)",
       false},
      {{0x72, 0x07, 0, 0, 0, 5, 0, 0},
       "MPEG-2",
       8,
       48000,
       std::nullopt,
       false,
       "surround",
       "(none)",
       true},
      // DTS; SDDS with a rate code that names none; the two codings that are not.
      {{0xC0, 0x05, 0, 0, 0, 0, 0, 0},
       "DTS",
       6,
       48000,
       std::nullopt,
       std::nullopt,
       "(none)",
       "(none)",
       false},
      {{0xE3, 0x27, 0, 0, 0, 0, 0, 0},
       "SDDS",
       8,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       "(none)",
       "(none)",
       false},
      {{0x20, 0x30, 0, 0, 0, 0, 0, 0},
       "(none)",
       1,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       "(none)",
       "(none)",
       false},
      {{0xA0, 0x00, 0, 0, 0, 0, 0, 0},
       "(none)",
       1,
       48000,
       std::nullopt,
       std::nullopt,
       "(none)",
       "(none)",
       false},
  };
  for (const AudioCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.record));
    const AudioRecord record = ifoAudioRecord(viewOf(c.record.data(), c.record.size()));
    EXPECT_EQ(record.coding ? std::string(ifoAudioCodingName(*record.coding)) : "(none)", c.coding);
    EXPECT_EQ(record.channels, c.channels);
    EXPECT_EQ(ifoSampleRateHz(record), c.sampleRateHz);
    EXPECT_EQ(ifoQuantizationBits(record), c.quantizationBits);
    EXPECT_EQ(ifoDynamicRangeControl(record), c.dynamicRangeControl);
    EXPECT_EQ(nameOr(ifoApplicationModeName(record.applicationMode)), c.applicationMode);
    EXPECT_EQ(nameOr(ifoAudioCodeExtensionName(record.codeExtension)), c.codeExtension);
    EXPECT_EQ(record.multichannelExtension, c.multichannelExtension);
    EXPECT_EQ(record.language[0], c.record[2]);
    EXPECT_EQ(record.language[1], c.record[3]);
  }
}

TEST(StreamAttributes, CodeExtensionNames) {
  // Every code, so that a reserved one named, or a named one missed, shows.
  const std::map<unsigned, std::string> subpicture = {{1, "normal"},
                                                      {2, "large"},
                                                      {3, "children"},
                                                      {5, "closed caption"},
                                                      {6, "large closed caption"},
                                                      {7, "children's closed caption"},
                                                      {9, "forced"},
                                                      {13, "director's comments"},
                                                      {14, "large director's comments"},
                                                      {15, "children's director's comments"}};
  const std::map<unsigned, std::string> audio = {{1, "normal"},
                                                 {2, "visually impaired"},
                                                 {3, "director's comments"},
                                                 {4, "alternate director's comments"}};
  for (unsigned code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(nameOr(ifoSubpictureCodeExtensionName(byte)),
              subpicture.contains(code) ? subpicture.at(code) : "(none)");
    EXPECT_EQ(nameOr(ifoAudioCodeExtensionName(byte)),
              audio.contains(code) ? audio.at(code) : "(none)");
  }
}

TEST(StreamAttributes, SubpictureRecord) {
  const std::array<std::uint8_t, 6> bytes = {0x01, 0xFF, 'f', 'r', 0xFF, 9};
  const SubpictureRecord record = ifoSubpictureRecord(viewOf(bytes.data(), bytes.size()));
  EXPECT_EQ(record.codingMode, 0U);
  EXPECT_EQ(record.languageType, 1U);
  EXPECT_EQ(record.language[0], 'f');
  EXPECT_EQ(record.language[1], 'r');
  EXPECT_EQ(record.codeExtension, 9);
}

TEST(StreamAttributes, ControlWordsAndStreamIds) {
  std::array<std::uint8_t, 0xEC> pgc{};
  pgc[0x0C + 2 * 1] = 0x83;  // audio 1: enabled, stream 3
  pgc[0x0C + 2 * 2] = 0x7F;  // audio 2: not enabled, whatever its number
  pgc[0x1C + 4 * 4] = 0x9F;  // sub-picture 4: enabled, 31 for 4:3
  pgc[0x1C + 4 * 4 + 1] = 0xE1;
  pgc[0x1C + 4 * 4 + 2] = 0x02;
  pgc[0x1C + 4 * 4 + 3] = 0x03;
  const ByteView view = viewOf(pgc.data(), pgc.size());
  EXPECT_FALSE(ifoAudioControl(view, 0).enabled);
  EXPECT_TRUE(ifoAudioControl(view, 1).enabled);
  EXPECT_EQ(ifoAudioControl(view, 1).number, 3U);
  EXPECT_FALSE(ifoAudioControl(view, 2).enabled);
  const SubpictureControl sub = ifoSubpictureControl(view, 4);
  EXPECT_TRUE(sub.enabled);
  EXPECT_EQ(sub.fourByThree, 31U);
  EXPECT_EQ(sub.wide, 1U);
  EXPECT_EQ(sub.letterbox, 2U);
  EXPECT_EQ(sub.panScan, 3U);
  EXPECT_FALSE(ifoSubpictureControl(view, 31).enabled);

  EXPECT_EQ(ifoAudioStreamId(AudioCoding::AC3, 1), 0x81U);
  EXPECT_EQ(ifoAudioStreamId(AudioCoding::DTS, 2), 0x8AU);
  EXPECT_EQ(ifoAudioStreamId(AudioCoding::LPCM, 0), 0xA0U);
  EXPECT_EQ(ifoAudioStreamId(AudioCoding::MPEG1, 7), 0xC7U);
  EXPECT_EQ(ifoAudioStreamId(AudioCoding::MPEG2, 0), 0xC0U);
  EXPECT_EQ(ifoAudioStreamId(AudioCoding::SDDS, 0), std::nullopt);
  EXPECT_EQ(ifoAudioStreamId(std::nullopt, 0), std::nullopt);
  EXPECT_EQ(ifoSubpictureStreamId(31), 0x3FU);
}

// ffmpeg's program stream reader names a stream of its own PES stream id 0x100 above
// it, and a substream of private stream 1 by the substream id alone.
TEST(StreamAttributes, FfmpegNamesMpegStreams0x100AboveTheirIds) {
  const struct {
    unsigned dvd;
    unsigned ffmpeg;
  } cases[] = {
      {0x80, 0x80},   // AC3, the first
      {0x87, 0x87},   // AC3, the last
      {0x88, 0x88},   // DTS
      {0xA0, 0xA0},   // LPCM
      {0x20, 0x20},   // a sub-picture
      {0xBF, 0xBF},   // below MPEG audio
      {0xC0, 0x1C0},  // MPEG audio, the first
      {0xC7, 0x1C7},  // MPEG audio, the last a DVD holds
      {0xE0, 0x1E0},  // the video
      {0xF0, 0xF0},   // past the video ids
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ifoFfmpegStreamId(c.dvd), c.ffmpeg) << c.dvd;
  }
}

// The video record, field by field as the layout gives them, with the reserved codes
// that name nothing.
TEST(VideoRecord, EachFieldAndItsReservedCodes) {
  const struct {
    std::array<std::uint8_t, 2> bytes;
    std::optional<unsigned> mpeg;
    const char* tvSystem;
    const char* aspectRatio;
    std::optional<std::string> resolution;
  } cases[] = {
      {{0x4C, 0x00}, 2, "NTSC", "16:9", "720x480"},
      {{0x50, 0x18}, 2, "PAL", "4:3", "352x288"},
      {{0x14, 0x10}, 1, "PAL", nullptr, "352x576"},
      {{0x08, 0x08}, 1, "NTSC", nullptr, "704x480"},
      {{0xF8, 0x38}, std::nullopt, nullptr, nullptr, std::nullopt},
      {{0xA0, 0x20}, std::nullopt, nullptr, "4:3", std::nullopt},
  };
  for (const auto& c : cases) {
    const VideoRecord record = ifoVideoRecord(ByteView(c.bytes));
    SCOPED_TRACE(c.resolution.value_or("none"));
    EXPECT_EQ(ifoVideoMpegVersion(record), c.mpeg);
    EXPECT_STREQ(ifoTvSystemName(record), c.tvSystem);
    EXPECT_STREQ(ifoAspectRatioName(record), c.aspectRatio);
    EXPECT_EQ(ifoVideoResolution(record), c.resolution);
  }
}

}  // namespace
