/*
 * Pins down the report text for language codes, video attribute bytes and the audio and
 * sub-picture stream records of a header sector. Helpers run the calls inside a capture and hand
 * back what went to out and err, so both the report and its warnings can be compared. Header
 * builds the sector in memory, and its two report methods decode a block and pass the result
 * straight to the matching printer. The last test stops between those two steps and looks at the
 * decoded values through Decoded. The tests share no changing state: the bytes they print or
 * decode are built afresh.
 */
#include "report/attributes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixture/expected_text.hpp"
#include "fixture/run.hpp"
#include "fixture/stream_records.hpp"
#include "io/misc.hpp"

namespace {

using fixture::AudioRecord;
using fixture::Bytes;
using fixture::capture;
using fixture::SubpictureRecord;

// The two code bytes in file order, as the lookup takes them.
std::uint16_t code(std::uint8_t first, std::uint8_t second) {
  // The first byte goes in the low half, so 'x' (0x78) and 'q' (0x71) give 0x7178, the number the
  // lookup reports for that unknown code.
  return static_cast<std::uint16_t>(first | (second << 8));
}

// Case matters: "en" is found but "EN" is not. Old and new codes for one language ("iw" and "he",
// "in" and "id", "ji" and "yi") give the same name, and two zero bytes or two spaces count as not
// specified.
TEST(LangName, LooksUpCodesByteForByte) {
  struct Case {
    std::uint8_t first, second;
    std::string name;
    std::string report;  // what the lookup itself prints
  };
  // Unknown codes give an empty name and one descr line in hex. The second byte of the code comes
  // first there, and a zero byte still shows: 0x20, 0x00 prints as 020, not 20. The accented names
  // are split after the escape because a hex escape takes in as many hex digits as follow; the "a"
  // of "ais" would otherwise become part of \xE7.
  const std::vector<Case> cases{
      {'e', 'n', "English", ""},
      {0x00, 0x00, "Not Specified", ""},
      {' ', ' ', "Not Specified", ""},
      {'h', 'e', "Hebrew", ""},
      {'i', 'w', "Hebrew", ""},
      {'i', 'd', "Indonesian", ""},
      {'i', 'n', "Indonesian", ""},
      {'j', 'i', "Yiddish", ""},
      {'y', 'i', "Yiddish", ""},
      {'a', 'a', "Afar", ""},
      {'z', 'u', "Zulu", ""},
      {'b', 'n', "Bengali; Bangla", ""},
      {'l', 'v', "Latvian, Lettish", ""},
      {'o', 'm', "(Afan) Oromo", ""},
      {'c', 's', "Czech(Ceske)", ""},
      {'r', 'm', "Rhaeto-Romance", ""},
      {'c', 'a', "Catal\xE0", ""},
      {'e', 's',
       "Espa\xF1"
       "ol",
       ""},
      {'f', 'r',
       "Fran\xE7"
       "ais",
       ""},
      {'x', 'q', "", "descr: 7178 (Not Specified)\n"},
      {'E', 'N', "", "descr: 4e45 (Not Specified)\n"},
      {0x61, 0x05, "", "descr: 561 (Not Specified)\n"},
      {0x20, 0x00, "", "descr: 020 (Not Specified)\n"},
  };
  for (const Case& c : cases) {
    std::string name;
    const auto run =
        capture([&](Output& out) { name = ifoLangName(out, code(c.first, c.second)); });
    EXPECT_EQ(name, c.name) << int{c.first} << " " << int{c.second};
    EXPECT_EQ(run.out, c.report) << int{c.first} << " " << int{c.second};
    EXPECT_EQ(run.err, "");
  }
}

// In Latin-1 the name is seven bytes with 0xF1 at index 4; in UTF-8 that letter would take two
// bytes and the size would be 8.
TEST(LangName, LatinNamesAreSingleBytes) {
  const auto run = capture([](Output& out) {
    const std::string name = ifoLangName(out, code('e', 's'));
    // A failed ASSERT leaves only this lambda, which is enough to keep name[4] from being read out
    // of range; the check of err below still runs.
    ASSERT_EQ(name.size(), 7U);
    // Plain char may be signed, and 0xF1 would then turn negative and never equal 0xF1U without
    // the cast.
    EXPECT_EQ(static_cast<unsigned char>(name[4]), 0xF1U);
  });
  EXPECT_EQ(run.err, "");
}

// Only the low three bits choose the name: 9 is 8 + 1 and reads as 1, MPEG1, while 0xFFFB ends in
// binary 011 and reads as 3, LPCM.
TEST(CodeTables, AudioCodingNames) {
  const std::vector<std::pair<std::uint16_t, std::string>> cases{
      {0, "AC3"},  {1, "MPEG1"},   {2, "MPEG2ext"}, {3, "LPCM"},  {4, "DTS"},
      {5, "SDDS"}, {6, "unknown"}, {7, "unknown"},  {9, "MPEG1"}, {0xFFFB, "LPCM"},
  };
  for (const auto& [value, name] : cases) {
    // Wrapping the result in std::string compares the text; two char pointers would be compared by
    // address.
    EXPECT_EQ(std::string(ifoAudioCodingName(value)), name) << value;
  }
}

TEST(CodeTables, ApplModeNames) {
  EXPECT_EQ(std::string(ifoApplModeName(0)), "Not Specified");
  EXPECT_EQ(std::string(ifoApplModeName(1)), "Karaoke");
  EXPECT_EQ(std::string(ifoApplModeName(2)), "Surround Sound");
  EXPECT_EQ(std::string(ifoApplModeName(3)), "Not Specified");
}

// A null pointer means there is no caption to print, so a caller must test for it before using the
// result as text. In the audio report, values 2 and 4 accordingly leave the caption line out.
TEST(CodeTables, CaptionNames) {
  EXPECT_EQ(ifoCaptionName(0), nullptr);
  EXPECT_EQ(std::string(ifoCaptionName(1)), "Normal Caption");
  EXPECT_EQ(ifoCaptionName(2), nullptr);
  EXPECT_EQ(std::string(ifoCaptionName(3)), "Directors Comments");
  EXPECT_EQ(ifoCaptionName(4), nullptr);
  EXPECT_EQ(ifoCaptionName(255), nullptr);
}

// 10 is 8 + 2 and gives the name for 2, and 15 is 8 + 7 and gives the name for 7.
TEST(CodeTables, MenuTypeNamesUseTheLowThreeBits) {
  EXPECT_EQ(std::string(ifoMenuTypeName(0)), "-0-");
  EXPECT_EQ(std::string(ifoMenuTypeName(4)), "Sub-Picture");
  EXPECT_EQ(std::string(ifoMenuTypeName(10)), "Title");
  EXPECT_EQ(std::string(ifoMenuTypeName(15)), "Part of Title");
}

// Returns the whole section for two attribute bytes. The check of err sits here, so a warning
// fails whichever test made the call.
std::string video(std::uint8_t byte0, std::uint8_t byte1) {
  const Bytes attributes{byte0, byte1};
  const auto run = capture([&](Output& out) { ifoPrintVideo(out, attributes.view()); });
  EXPECT_EQ(run.err, "");
  return run.out;
}

// Every field at 0, then every field that can be set (the sections are spelled out in the
// fixtures' expected text, which other tests share).
TEST(Video, ZeroAttributes) {
  EXPECT_EQ(video(0x00, 0x00), fixture::ZERO_VIDEO_SECTION);
}

TEST(Video, EveryFlagSet) {
  // In two-bit fields from the top, 0x5E is 01 01 11 10: compression 1, TV system 1, aspect ratio
  // 3, display mode 2. 0x3F sets the six low bits of the second byte, the ones that are not
  // ignored.
  EXPECT_EQ(video(0x5E, 0x3F), fixture::EXAMPLE_VIDEO_SECTION);
}

TEST(Video, SingleFields) {
  struct Case {
    std::uint8_t byte0, byte1;
    std::string line;
  };
  // The first byte holds compression in 0xC0, TV system in 0x30, aspect ratio in 0x0C and display
  // mode in 0x03. Source resolution is 0x0C of the second byte, but its meaning depends on the TV
  // system: value 1 under system 1 (0x10, 0x04) is 704x576, and systems 2 and 3 give unknown. The
  // film bit is reported whatever the system, here with NTSC, and the two Line21 flags are
  // independent.
  const std::vector<Case> cases{
      {0x04, 0x00, "\tAspect ratio: undefined\n"},
      {0x08, 0x00, "\tAspect ratio: undefined\n"},
      {0xC0, 0x00, "\tcompression : MPEG-4\n"},
      {0x01, 0x00, "\tDisplay Mode: pan-scan\n"},
      {0x03, 0x00, "\tDisplay Mode: not specified\n"},
      {0x00, 0x01, "\tTV system   : NTSC 525/60 Hz\n"},
      {0x00, 0x01, "\tMode        : Film (625/50 only)\n"},
      {0x00, 0x20, "\tLine21-1    : data present in GOP\n"},
      {0x00, 0x20, "\tLine21-2    : \n"},
      {0x00, 0x0C, "\tSource Res  : 352x240\n"},
      {0x10, 0x00, "\tSource Res  : 720x576\n"},
      {0x10, 0x04, "\tSource Res  : 704x576\n"},
      {0x20, 0x00, "\tTV system   : PAL 625/50 Hz\n"},
      {0x20, 0x00, "\tSource Res  : unknown\n"},
      {0x30, 0x0C, "\tSource Res  : unknown\n"},
  };
  for (const Case& c : cases) {
    // Looks for one complete line, from its tab to its newline, and leaves the rest of the section
    // unchecked; that is why the same bytes can appear in two rows.
    EXPECT_NE(video(c.byte0, c.byte1).find(c.line), std::string::npos)
        << int{c.byte0} << " " << int{c.byte1} << " " << c.line;
  }
}

TEST(Video, TopBitsOfSecondByteAreIgnored) {
  EXPECT_EQ(video(0x5E, 0xC0), video(0x5E, 0x00));
  EXPECT_EQ(video(0x00, 0xFF), video(0x00, 0x3F));
}

// A header sector, its audio block at 0x200 and its sub-picture block at 0x250.
struct Header {
  Bytes bytes = Bytes(SECTOR_SIZE);
  // The setters return the header itself so that calls can be chained, even on a temporary: the
  // report at the end of the chain is returned by value and outlives it.
  Header& audioCount(std::uint8_t count) {
    fixture::audioCount(bytes, count);
    return *this;
  }
  Header& audio(std::size_t i, const AudioRecord& record) {
    fixture::audioRecord(bytes, i, record);
    return *this;
  }
  Header& subpictureCount(std::uint8_t count) {
    fixture::subpictureCount(bytes, count);
    return *this;
  }
  Header& subpicture(std::size_t i, const SubpictureRecord& record) {
    fixture::subpictureRecord(bytes, i, record);
    return *this;
  }
  // Decoding and printing write to the same Output, so a warning from the decode and the text from
  // the printer land in one Run.
  fixture::Run audioReport() const {
    return capture([&](Output& out) {
      ifoPrintAudio(out, ifoDecodeAudio(out, bytes.view().sub(fixture::AUDIO_BLOCK)));
    });
  }
  fixture::Run subpictureReport() const {
    return capture([&](Output& out) {
      ifoPrintSubpicture(out,
                         ifoDecodeSubpicture(out, bytes.view().sub(fixture::SUBPICTURE_BLOCK)));
    });
  }
};

TEST(Audio, OneStreamOfZeroBits) {
  const auto run = Header().audioCount(1).audio(0, {.language = "en"}).audioReport();
  EXPECT_EQ(run.out,
            "\nAUDIO\n"
            "---\n"
            "number of streams:\t1\n"
            "\tlang_code:\tEnglish\n"
            "\tmode:\t\tAC3 (0Ch)\n"
            "\tsampling:\t48kHz\n"
            "\tappl_mode:\tNot Specified\n"
            "\n");
  EXPECT_EQ(run.err, "");
}

TEST(Audio, RecordFields) {
  struct Case {
    std::uint8_t byte0, byte1, caption;
    std::string mode, sampling, applMode, captionLine;
  };
  const std::string ac3 = "\tmode:\t\tAC3 (0Ch)\n";
  const std::string k48 = "\tsampling:\t48kHz\n";
  const std::string k96 = "\tsampling:\t96kHz\n";
  const std::string none = "\tappl_mode:\tNot Specified\n";
  // In byte0 the low three bits are the channel number, either bit of 0x18 means 96kHz, and 0x80
  // is the low bit of the application mode. In byte1, 0x30 is the coding, 0x08 multichannel, and
  // 0x01 the high bit of the application mode. So 0x80 alone is mode 1, Karaoke, 0x01 alone is
  // mode 2, Surround Sound, and both make 3, Not Specified. The bits left over are 0x60 and 0xC6,
  // which get a row of their own.
  const std::vector<Case> cases{
      {0x05, 0x00, 0, "\tmode:\t\tAC3 (5Ch)\n", k48, none, ""},
      {0x07, 0x00, 0, "\tmode:\t\tAC3 (7Ch)\n", k48, none, ""},
      {0x08, 0x00, 0, ac3, k96, none, ""},
      {0x10, 0x00, 0, ac3, k96, none, ""},
      {0x18, 0x00, 0, ac3, k96, none, ""},
      {0x00, 0x10, 0, "\tmode:\t\tMPEG1 (0Ch)\n", k48, none, ""},
      {0x00, 0x20, 0, "\tmode:\t\tMPEG2ext (0Ch)\n", k48, none, ""},
      {0x00, 0x38, 0, "\tmode:\t\tLPCM (0Ch)+multichannel\n", k48, none, ""},
      {0x00, 0x08, 0, "\tmode:\t\tAC3 (0Ch)+multichannel\n", k48, none, ""},
      {0x80, 0x00, 0, ac3, k48, "\tappl_mode:\tKaraoke\n", ""},
      {0x00, 0x01, 0, ac3, k48, "\tappl_mode:\tSurround Sound\n", ""},
      {0x80, 0x01, 0, ac3, k48, none, ""},
      // Bits that feed nothing.
      {0x60, 0xC6, 0, ac3, k48, none, ""},
      {0x00, 0x00, 1, ac3, k48, none, "\tcaption:\tNormal Caption\n"},
      {0x00, 0x00, 2, ac3, k48, none, ""},
      {0x00, 0x00, 3, ac3, k48, none, "\tcaption:\tDirectors Comments\n"},
      {0x00, 0x00, 4, ac3, k48, none, ""},
      {0x9D, 0x39, 3, "\tmode:\t\tLPCM (5Ch)+multichannel\n", k96, "\tappl_mode:\tNot Specified\n",
       "\tcaption:\tDirectors Comments\n"},
  };
  for (const Case& c : cases) {
    const auto run =
        Header()
            .audioCount(1)
            .audio(0, {.byte0 = c.byte0, .byte1 = c.byte1, .language = "de", .caption = c.caption})
            .audioReport();
    EXPECT_EQ(run.out, "\nAUDIO\n---\nnumber of streams:\t1\n\tlang_code:\tDeutsch\n" + c.mode +
                           c.sampling + c.applMode + c.captionLine + "\n")
        << int{c.byte0} << " " << int{c.byte1} << " " << int{c.caption};
    EXPECT_EQ(run.err, "");
  }
}

// The lookup prints its descr line to the same output, so the name has to be fetched before the
// lang_code line is begun; otherwise the two would run into each other. The line itself stays,
// with an empty name.
TEST(Audio, UnknownLanguageDescribedBeforeItsLine) {
  const auto run = Header().audioCount(1).audio(0, {.language = "xq", .caption = 1}).audioReport();
  EXPECT_EQ(run.out,
            "\nAUDIO\n"
            "---\n"
            "number of streams:\t1\n"
            "descr: 7178 (Not Specified)\n"
            "\tlang_code:\t\n"
            "\tmode:\t\tAC3 (0Ch)\n"
            "\tsampling:\t48kHz\n"
            "\tappl_mode:\tNot Specified\n"
            "\tcaption:\tNormal Caption\n"
            "\n");
  EXPECT_EQ(run.err, "");
}

TEST(Audio, CountZeroLeavesTheSectionOut) {
  // Records present, but the count byte says none.
  const auto run = Header().audio(0, {.language = "en"}).audioReport();
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST(Audio, OnlyTheCountByteCounts) {
  Header header;
  // The byte just before the count at 0x203. Read together as a 16-bit number they would claim
  // 0x0102, or 258, streams instead of 2.
  header.bytes.u8(0x202, 0x01);
  header.audioCount(2).audio(0, {.language = "en"}).audio(1, {0x01, 0x10, "fr"});
  const auto run = header.audioReport();
  EXPECT_EQ(run.out,
            "\nAUDIO\n"
            "---\n"
            "number of streams:\t2\n"
            "\tlang_code:\tEnglish\n"
            "\tmode:\t\tAC3 (0Ch)\n"
            "\tsampling:\t48kHz\n"
            "\tappl_mode:\tNot Specified\n"
            "\n"
            "\tlang_code:\tFran\xE7"
            "ais\n"
            "\tmode:\t\tMPEG1 (1Ch)\n"
            "\tsampling:\t48kHz\n"
            "\tappl_mode:\tNot Specified\n"
            "\n");
  EXPECT_EQ(run.err, "");
}

// The heading shows the 191 records kept, not the 255 claimed; the 64 dropped ones appear only in
// the warning. The comparison stops after the heading because 191 stream entries follow it.
TEST(Audio, NumberOfStreamsIsTheNumberDecoded) {
  const auto run = Header().audioCount(255).audioReport();
  EXPECT_TRUE(run.out.starts_with("\nAUDIO\n---\nnumber of streams:\t191\n")) << run.out;
  EXPECT_EQ(run.err,
            "ifo-report: warning: audio attributes at 0x7fc: 64 of 255 records lie past the end "
            "of the table\n");
}

TEST(Subpicture, Streams) {
  const auto run = Header()
                       .subpictureCount(3)
                       .subpicture(0, {"en", 0})
                       .subpicture(1, {"EN", 3})
                       .subpicture(2, {"es", 1})
                       .subpictureReport();
  EXPECT_EQ(run.out,
            "\nSUBPICTURE\n"
            "---\n"
            "number of streams:\t3\n"
            "\tlang_code:\tEnglish\n"
            "\n"
            "descr: 4e45 (Not Specified)\n"
            "\tlang_code:\t\n"
            "\tcaption:\tDirectors Comments\n"
            "\n"
            "\tlang_code:\tEspa\xF1"
            "ol\n"
            "\tcaption:\tNormal Caption\n"
            "\n");
  EXPECT_EQ(run.err, "");
}

TEST(Subpicture, RecordBytesThatFeedNothing) {
  Header header;
  header.subpictureCount(1).subpicture(0, {"ja", 2});
  // 0x254 is the byte before the count, 0x256 and 0x257 open the first record ahead of its
  // language, and 0x25A lies between the language and the caption. If any of them were used, the
  // stream count or the text would change. Caption 2 has no name and so adds no line.
  header.bytes.u8(0x254, 0x07).u8(0x256, 0xFF).u8(0x257, 0xFF).u8(0x25A, 0xFF);
  const auto run = header.subpictureReport();
  EXPECT_EQ(run.out, "\nSUBPICTURE\n---\nnumber of streams:\t1\n\tlang_code:\tJapanese\n\n");
  EXPECT_EQ(run.err, "");
}

TEST(Subpicture, CountZeroLeavesTheSectionOut) {
  const auto run = Header().subpicture(0, {"en", 1}).subpictureReport();
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// What a decode step made of a block: the count it kept, and its streams' languages.
struct Decoded {
  std::uint32_t numStreams = 0;
  std::vector<std::uint16_t> languages;
};

// Serves both decoded types, which need only num_streams and streams with a lang_code. An empty
// result stays empty, so the caller can tell "nothing decoded" from "no languages".
template <class Streams>
std::optional<Decoded> languagesOf(const std::optional<Streams>& decoded) {
  if (!decoded) {
    return std::nullopt;
  }
  Decoded languages{decoded->num_streams, {}};
  for (const auto& stream : decoded->streams) {
    languages.languages.push_back(stream.lang_code);
  }
  return languages;
}

// 191 audio records and 241 sub-picture records fit in the header sector; a count past
// them decodes the records that fit, the last of them whole, and warns once.
TEST(StreamAttributes, CountsPastTheHeaderSectorDecodeWhatFits) {
  struct Kind {
    const char* name;
    // Audio records are 8 bytes from 0x204 and sub-picture records 6 bytes from 0x256. 191 * 8 and
    // 241 * 6 bytes both end at 0x7fc, leaving 4 bytes before the sector's end at 0x800, too few
    // for another record of either kind. Both warnings therefore name the same offset.
    std::size_t fit;
    // Sets the count, and the language "zu" in the last record that fits.
    std::function<void(Header&, std::uint8_t)> fill;
    std::function<std::optional<Decoded>(Output&, const Header&)> decode;
    std::string warning;  // up to the counts: it names the first record past the sector
  };
  // Record indexes start at 0, so the last records that fit are 190 and 240.
  const Kind kinds[] = {
      {"audio", 191,
       [](Header& header, std::uint8_t count) {
         header.audioCount(count).audio(190, {.language = "zu"});
       },
       [](Output& out, const Header& header) {
         return languagesOf(ifoDecodeAudio(out, header.bytes.view().sub(fixture::AUDIO_BLOCK)));
       },
       "ifo-report: warning: audio attributes at 0x7fc: "},
      {"sub-picture", 241,
       [](Header& header, std::uint8_t count) {
         header.subpictureCount(count).subpicture(240, {.language = "zu"});
       },
       [](Output& out, const Header& header) {
         return languagesOf(
             ifoDecodeSubpicture(out, header.bytes.view().sub(fixture::SUBPICTURE_BLOCK)));
       },
       "ifo-report: warning: sub-picture attributes at 0x7fc: "},
  };
  for (const Kind& kind : kinds) {
    // An exact fit, one too many, and the largest count a byte can hold. For audio the last two
    // lose 1 of 192 and 64 of 255 records; for sub-pictures, 1 of 242 and 14 of 255.
    for (const std::size_t claimed : {kind.fit, kind.fit + 1, std::size_t{255}}) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(claimed));
      Header header;
      kind.fill(header, static_cast<std::uint8_t>(claimed));
      std::optional<Decoded> decoded;
      const auto run = capture([&](Output& out) { decoded = kind.decode(out, header); });
      // Stops here if nothing was decoded, since the lines below dereference the optional; the
      // size check does the same for back().
      ASSERT_TRUE(decoded.has_value());
      EXPECT_EQ(decoded->numStreams, kind.fit);
      ASSERT_EQ(decoded->languages.size(), kind.fit);
      // Finding "zu" at the end shows that the last record was read from its own place and in
      // full, not merely counted.
      EXPECT_EQ(decoded->languages.back(), code('z', 'u'));
      EXPECT_EQ(run.out, "");
      if (claimed == kind.fit) {
        EXPECT_EQ(run.err, "");
      } else {
        EXPECT_EQ(run.err, kind.warning + std::to_string(claimed - kind.fit) + " of " +
                               std::to_string(claimed) +
                               " records lie past the end of the table\n");
      }
    }
  }
}

}  // namespace
