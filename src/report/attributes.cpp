/*
 * Decodes the stream attributes of a title set's header into words and prints them as the VIDEO,
 * AUDIO and SUBPICTURE sections. Video goes straight from its two bytes to text. Audio and
 * sub-pictures take two steps: a decoding call turns the block into an optional struct, and a
 * printing call takes that struct and writes nothing when it is empty. Both kinds run through
 * decodeStreams and printStreams and differ only in the lambdas they pass. Nothing is kept between
 * calls, but looking up a language can itself add a line to the report.
 */
#include "report/attributes.hpp"

#include <array>
#include <cstddef>

#include "io/entry_list.hpp"

namespace {

// The code is held as two separate bytes, so an entry reads like the code itself and does not
// depend on how a 16-bit value is put together. ifoLangName passes `name` on unchecked, and it is
// printed with %s, so no entry may leave it null.
struct LanguageEntry {
  char first;  // the code bytes, in file order
  char second;
  const char* name;
};

// Ordered by code bytes after the two "Not Specified" codes. Three names are Latin-1,
// one byte per letter; "Fran\xE7" "ais" is split where "a" would extend the escape.
constexpr std::array<LanguageEntry, 144> LANGUAGES{{
    {'\0', '\0', "Not Specified"},
    {' ', ' ', "Not Specified"},
    {'a', 'a', "Afar"},
    {'a', 'b', "Abkhazian"},
    {'a', 'f', "Afrikaans"},
    {'a', 'm', "Amharic"},
    {'a', 'r', "Arabic"},
    {'a', 's', "Assamese"},
    {'a', 'y', "Aymara"},
    {'a', 'z', "Azerbaijani"},
    {'b', 'a', "Bashkir"},
    {'b', 'e', "Byelorussian"},
    {'b', 'g', "Bulgarian"},
    {'b', 'h', "Bihari"},
    {'b', 'i', "Bislama"},
    {'b', 'n', "Bengali; Bangla"},
    {'b', 'o', "Tibetan"},
    {'b', 'r', "Breton"},
    {'c', 'a', "Catal\xE0"},
    {'c', 'o', "Corsican"},
    {'c', 's', "Czech(Ceske)"},
    {'c', 'y', "Welsh"},
    {'d', 'a', "Dansk"},
    {'d', 'e', "Deutsch"},
    {'d', 'z', "Bhutani"},
    {'e', 'l', "Greek"},
    {'e', 'n', "English"},
    {'e', 'o', "Esperanto"},
    {'e', 's', "Espa\xF1ol"},
    {'e', 't', "Estonian"},
    {'e', 'u', "Basque"},
    {'f', 'a', "Persian"},
    {'f', 'i', "Suomi"},
    {'f', 'j', "Fiji"},
    {'f', 'o', "Faroese"},
    {'f', 'r',
     "Fran\xE7"
     "ais"},
    {'f', 'y', "Frisian"},
    {'g', 'a', "Irish"},
    {'g', 'd', "Scots Gaelic"},
    {'g', 'l', "Galician"},
    {'g', 'n', "Guarani"},
    {'g', 'u', "Gujarati"},
    {'h', 'a', "Hausa"},
    {'h', 'e', "Hebrew"},
    {'h', 'i', "Hindi"},
    {'h', 'r', "Hrvatski"},
    {'h', 'u', "Magyar"},
    {'h', 'y', "Armenian"},
    {'i', 'a', "Interlingua"},
    {'i', 'd', "Indonesian"},
    {'i', 'e', "Interlingue"},
    {'i', 'k', "Inupiak"},
    {'i', 'n', "Indonesian"},
    {'i', 's', "Islenska"},
    {'i', 't', "Italiano"},
    {'i', 'u', "Inuktitut"},
    {'i', 'w', "Hebrew"},
    {'j', 'a', "Japanese"},
    {'j', 'i', "Yiddish"},
    {'j', 'w', "Javanese"},
    {'k', 'a', "Georgian"},
    {'k', 'k', "Kazakh"},
    {'k', 'l', "Greenlandic"},
    {'k', 'm', "Cambodian"},
    {'k', 'n', "Kannada"},
    {'k', 'o', "Korean"},
    {'k', 's', "Kashmiri"},
    {'k', 'u', "Kurdish"},
    {'k', 'y', "Kirghiz"},
    {'l', 'a', "Latin"},
    {'l', 'n', "Lingala"},
    {'l', 'o', "Laothian"},
    {'l', 't', "Lithuanian"},
    {'l', 'v', "Latvian, Lettish"},
    {'m', 'g', "Malagasy"},
    {'m', 'i', "Maori"},
    {'m', 'k', "Macedonian"},
    {'m', 'l', "Malayalam"},
    {'m', 'n', "Mongolian"},
    {'m', 'o', "Moldavian"},
    {'m', 'r', "Marathi"},
    {'m', 's', "Malay"},
    {'m', 't', "Maltese"},
    {'m', 'y', "Burmese"},
    {'n', 'a', "Nauru"},
    {'n', 'e', "Nepali"},
    {'n', 'l', "Nederlands"},
    {'n', 'o', "Norsk"},
    {'o', 'c', "Occitan"},
    {'o', 'm', "(Afan) Oromo"},
    {'o', 'r', "Oriya"},
    {'p', 'a', "Punjabi"},
    {'p', 'l', "Polish"},
    {'p', 's', "Pashto, Pushto"},
    {'p', 't', "Portugues"},
    {'q', 'u', "Quechua"},
    {'r', 'm', "Rhaeto-Romance"},
    {'r', 'n', "Kirundi"},
    {'r', 'o', "Romanian"},
    {'r', 'u', "Russian"},
    {'r', 'w', "Kinyarwanda"},
    {'s', 'a', "Sanskrit"},
    {'s', 'd', "Sindhi"},
    {'s', 'g', "Sangho"},
    {'s', 'h', "Serbo-Croatian"},
    {'s', 'i', "Sinhalese"},
    {'s', 'k', "Slovak"},
    {'s', 'l', "Slovenian"},
    {'s', 'm', "Samoan"},
    {'s', 'n', "Shona"},
    {'s', 'o', "Somali"},
    {'s', 'q', "Albanian"},
    {'s', 'r', "Serbian"},
    {'s', 's', "Siswati"},
    {'s', 't', "Sesotho"},
    {'s', 'u', "Sundanese"},
    {'s', 'v', "Svenska"},
    {'s', 'w', "Swahili"},
    {'t', 'a', "Tamil"},
    {'t', 'e', "Telugu"},
    {'t', 'g', "Tajik"},
    {'t', 'h', "Thai"},
    {'t', 'i', "Tigrinya"},
    {'t', 'k', "Turkmen"},
    {'t', 'l', "Tagalog"},
    {'t', 'n', "Setswana"},
    {'t', 'o', "Tonga"},
    {'t', 'r', "Turkish"},
    {'t', 's', "Tsonga"},
    {'t', 't', "Tatar"},
    {'t', 'w', "Twi"},
    {'u', 'g', "Uighur"},
    {'u', 'k', "Ukrainian"},
    {'u', 'r', "Urdu"},
    {'u', 'z', "Uzbek"},
    {'v', 'i', "Vietnamese"},
    {'v', 'o', "Volapuk"},
    {'w', 'o', "Wolof"},
    {'x', 'h', "Xhosa"},
    {'y', 'i', "Yiddish"},
    {'y', 'o', "Yoruba"},
    {'z', 'a', "Zhuang"},
    {'z', 'h', "Chinese"},
    {'z', 'u', "Zulu"},
}};

// The name of a code the table lacks.
constexpr const char* UNKNOWN_LANGUAGE = "";

// The position in the array is the coding mode, so the order must not change. Values 6 and 7 lie
// past the end, and ifoAudioCodingName turns them into UNKNOWN_NAME.
constexpr std::array<const char*, 6> AUDIO_CODING_NAMES{
    "AC3", "MPEG1", "MPEG2ext", "LPCM", "DTS", "SDDS",
};

// Indexed by a two-bit mode, three names for four values; ifoApplModeName deals with the fourth.
constexpr std::array<const char*, 3> APPL_MODE_NAMES{
    "Not Specified",
    "Karaoke",
    "Surround Sound",
};

// Captions pair each code with its name, as the codes that have one are not consecutive and a
// plain array would need fillers.
struct CaptionEntry {
  std::uint8_t code;
  const char* name;
};

constexpr std::array<CaptionEntry, 2> CAPTIONS{{
    {1, "Normal Caption"},
    {3, "Directors Comments"},
}};

// One name for each value of three bits, so ifoMenuTypeName can index it after masking without a
// bounds check. Dropping an entry would break that.
constexpr std::array<const char*, 8> MENU_TYPE_NAMES{
    "-0-", "-1-", "Title", "Root", "Sub-Picture", "Audio", "Angle", "Part of Title",
};

// Complete for two bits, which is why ifoPrintVideo indexes it directly.
constexpr std::array<const char*, 4> DISPLAY_MODE_NAMES{
    "pan-scan & letterboxed",
    "pan-scan",
    "letterboxed",
    "not specified",
};

// Four per TV system code; codes 2 and 3 have none.
constexpr std::array<const char*, 8> SOURCE_RESOLUTION_NAMES{
    "720x480", "704x480", "352x480", "352x240", "720x576", "704x576", "352x576", "352x288",
};

constexpr const char* UNKNOWN_NAME = "unknown";

// In the blocks the report decodes: each count's low byte, then the records.
constexpr std::size_t AUDIO_COUNT_AT = TITLE_SET_AUDIO_COUNT_AT + 1 - AUDIO_BLOCK_AT;
// Offsets in the header become offsets in the block by subtracting the place where the block
// begins.
constexpr std::size_t AUDIO_RECORDS_AT = TITLE_SET_AUDIO_AT - AUDIO_BLOCK_AT;
// The added 1 steps over the high byte of the two-byte count. Only the low byte is read, so the
// decoders see counts from 0 to 255.
constexpr std::size_t SUBPICTURE_COUNT_AT = TITLE_SET_SUBPICTURE_COUNT_AT + 1 - SUBPICTURE_BLOCK_AT;
constexpr std::size_t SUBPICTURE_RECORDS_AT = TITLE_SET_SUBPICTURE_AT - SUBPICTURE_BLOCK_AT;
// Pins the offsets that the header's comments promise to callers: if one of the constants they
// derive from moves, the build stops here instead of the decoders reading other bytes.
static_assert(AUDIO_COUNT_AT == 3 && AUDIO_RECORDS_AT == 4);
static_assert(SUBPICTURE_COUNT_AT == 5 && SUBPICTURE_RECORDS_AT == 6);

// `shift` counts from the lowest bit, and `mask` applies after the shift, so it is the field's
// largest value and not its place in the byte. For 0xC5, shift 2 and mask 3 leave 0x31 and then 1.
std::uint8_t bits(std::uint8_t byte, unsigned shift, unsigned mask) {
  return static_cast<std::uint8_t>((unsigned{byte} >> shift) & mask);
}

// Bytes 2 and 3 hold the language in audio and sub-picture records alike. The first letter goes
// into the low byte: "en", 0x65 and 0x6E, becomes 0x6E65, and ifoLangName takes it apart the same
// way.
std::uint16_t langCode(ByteView record) {
  return static_cast<std::uint16_t>(record.u8(2) | (record.u8(3) << 8));
}

void printLangLine(Output& out, std::uint16_t code) {
  // Looked up before the line is printed, because a code outside the table makes ifoLangName write
  // a "descr" line, which has to stand above this one.
  const char* name = ifoLangName(out, code);
  out.print<"\tlang_code:\t%s\n">(name);
}

void printCaptionLine(Output& out, std::uint8_t caption) {
  // Most caption values have no name, and for those the line is left out altogether.
  if (const char* name = ifoCaptionName(caption)) {
    out.print<"\tcaption:\t%s\n">(name);
  }
}

// One stream a record, for the records that lie wholly inside the block. Nothing when
// none does: a count of 0 declares no stream.
template <class Decoded, class DecodeStream>
std::optional<Decoded> decodeStreams(Output& out, const EntryList& records,
                                     DecodeStream decodeStream) {
  Decoded decoded;
  decoded.streams.reserve(records.whole());
  forEachEntry(out, records, [&](ByteView record, std::size_t) {
    decoded.streams.push_back(decodeStream(record));
  });
  // An empty result rather than a struct with no streams, so that printStreams drops the whole
  // section, heading included.
  if (decoded.streams.empty()) {
    return std::nullopt;
  }
  // Taken from what was decoded, not from the count in the block: when 8 records are declared and
  // only 5 lie wholly inside, the report says 5.
  decoded.num_streams = static_cast<std::uint32_t>(decoded.streams.size());
  return decoded;
}

// A stream section: its heading, the count, and each stream from its language line to
// the empty line that closes it. Nothing without streams.
template <FormatString Heading, class Decoded, class PrintStream>
void printStreams(Output& out, const std::optional<Decoded>& decoded, PrintStream printStream) {
  if (!decoded) {
    return;
  }
  // The heading is a template argument because print takes its format that way, as in the calls
  // below.
  out.print<Heading>();
  out.print<"---\n">();
  out.print<"number of streams:\t%d\n">(decoded->num_streams);
  for (const auto& stream : decoded->streams) {
    // Printed here, not by the lambdas, since both kinds of stream have a language and start with
    // it.
    printLangLine(out, stream.lang_code);
    printStream(stream);
    out.print<"\n">();
  }
}

}  // namespace

const char* ifoLangName(Output& out, std::uint16_t code) {
  // Undoes langCode: the low byte is the first letter. The cast to char gives both bytes the type
  // of the table's fields, so that bytes above 0x7F also compare correctly.
  const auto first = static_cast<char>(code & 0xFFU);
  const auto second = static_cast<char>(code >> 8);
  // A linear search that takes the first match, so the table's order is a help to readers and not
  // something the lookup relies on.
  for (const LanguageEntry& entry : LANGUAGES) {
    if (entry.first == first && entry.second == second) {
      return entry.name;
    }
  }
  // Second byte first, so the digits read like the 16-bit code: "qz" prints 7a71. The casts to an
  // unsigned byte keep values above 0x7F from being sign-extended. There is no padding, so a byte
  // below 0x10 shows a single digit.
  out.print<"descr: %x%x (Not Specified)\n">(static_cast<std::uint8_t>(second),
                                             static_cast<std::uint8_t>(first));
  return UNKNOWN_LANGUAGE;
}

const char* ifoAudioCodingName(std::uint16_t value) {
  // The mask gives 0 to 7 but the table ends at 5, hence the bounds check.
  const std::size_t index = value & 7U;
  return index < AUDIO_CODING_NAMES.size() ? AUDIO_CODING_NAMES[index] : UNKNOWN_NAME;
}

const char* ifoApplModeName(std::uint8_t value) {
  // Value 3 has no mode of its own.
  const std::size_t index = value & 3U;
  // Falls back to "Not Specified" and not to UNKNOWN_NAME as the coding modes do.
  return index < APPL_MODE_NAMES.size() ? APPL_MODE_NAMES[index] : APPL_MODE_NAMES[0];
}

const char* ifoCaptionName(std::uint8_t value) {
  for (const CaptionEntry& entry : CAPTIONS) {
    if (entry.code == value) {
      return entry.name;
    }
  }
  // Null tells printCaptionLine to print nothing, so a new caller has to test for it before using
  // the name.
  return nullptr;
}

const char* ifoMenuTypeName(std::uint8_t value) {
  return MENU_TYPE_NAMES[value & 7U];
}

void ifoPrintVideo(Output& out, ByteView attributes) {
  // The first byte holds four two-bit fields, from the top: version, TV system, aspect ratio and
  // display mode. 0x4F splits into 1, 0, 3 and 3, which prints as MPEG-2, NTSC, 16:9 and "not
  // specified".
  const std::uint8_t byte0 = attributes.u8(0);
  const std::uint8_t byte1 = attributes.u8(1);
  const std::uint8_t mpegVersion = bits(byte0, 6, 3);
  const std::uint8_t tvSystem = bits(byte0, 4, 3);
  const std::uint8_t aspectRatio = bits(byte0, 2, 3);
  const std::uint8_t displayMode = bits(byte0, 0, 3);
  const std::uint8_t sourceResolution = bits(byte1, 2, 3);
  // Each TV system owns four entries in a row: system 1 with resolution 2 gives 6, "352x576".
  // Systems 2 and 3 start at 8, past the end of the table, and the size check below turns them
  // into UNKNOWN_NAME.
  const std::size_t resolutionIndex = std::size_t{tvSystem} * 4 + sourceResolution;

  out.print<"\nVIDEO\n">();
  out.print<"---\n">();
  // The field counts from 0, so a stored 1 is MPEG-2.
  out.print<"\tcompression : MPEG-%d\n">(mpegVersion + 1);
  out.print<"\tTV system   : %s Hz\n">(tvSystem != 0 ? "PAL 625/50" : "NTSC 525/60");
  out.print<"\tAspect ratio: ">();
  // Only 0 and 3 name a ratio here; 1 and 2 print as "undefined".
  if (aspectRatio == 0) {
    out.print<"4:3\n">();
  } else if (aspectRatio == 3) {
    out.print<"16:9\n">();
  } else {
    out.print<"undefined\n">();
  }
  out.print<"\tDisplay Mode: %s\n">(DISPLAY_MODE_NAMES[displayMode]);
  out.print<"\tLine21-1    : %s\n">((byte1 & 0x20U) != 0 ? "data present in GOP" : "");
  out.print<"\tLine21-2    : %s\n">((byte1 & 0x10U) != 0 ? "data present in GOP" : "");
  out.print<"\tSource Res  : %s\n">(resolutionIndex < SOURCE_RESOLUTION_NAMES.size()
                                        ? SOURCE_RESOLUTION_NAMES[resolutionIndex]
                                        : UNKNOWN_NAME);
  out.print<"\tLetterboxed : %s\n">((byte1 & 0x02U) != 0 ? "yes" : "no");
  out.print<"\tMode        : %s\n">((byte1 & 0x01U) != 0 ? "Film (625/50 only)" : "Camera");
}

std::optional<audio_t> ifoDecodeAudio(Output& out, ByteView block) {
  // Pairs the declared count with the block's real extent, so that a count larger than the block
  // can hold does not lead to reads past its end.
  const EntryList records("audio attributes", "records", block, AUDIO_RECORDS_AT, AUDIO_RECORD_SIZE,
                          block.u8(AUDIO_COUNT_AT));
  return decodeStreams<audio_t>(out, records, [](ByteView record) {
    // Byte 0 gives the low bit of the application mode, the sampling field in bits 4-3 and the
    // channels in bits 2-0. Byte 1 gives the mode in bits 5-4, the multichannel flag in bit 3 and
    // the high bit of the application mode. That mode is thus split over two bytes: with bit 0 of
    // byte 1 set and bit 7 of byte 0 clear it is 2, "Surround Sound".
    const std::uint8_t byte0 = record.u8(0);
    const std::uint8_t byte1 = record.u8(1);
    return audio_stream_t{
        .lang_code = langCode(record),
        .mode = bits(byte1, 4, 3),
        .multichannel = bits(byte1, 3, 1),
        // Bit 0 of byte 1 is the high bit and bit 7 of byte 0 the low bit.
        .appl_mode = static_cast<std::uint8_t>(bits(byte1, 0, 1) * 2 + bits(byte0, 7, 1)),
        .sampling = bits(byte0, 3, 3),
        .channels = bits(byte0, 0, 7),
        .caption = record.u8(5),
    };
  });
}

void ifoPrintAudio(Output& out, const std::optional<audio_t>& audio) {
  // printStreams has written the language line before this runs and adds the closing empty line
  // after it, so only the lines in between belong here.
  printStreams<"\nAUDIO\n">(out, audio, [&](const audio_stream_t& stream) {
    out.print<"\tmode:\t\t%s (%dCh)%s\n">(ifoAudioCodingName(stream.mode), stream.channels,
                                          stream.multichannel == 1 ? "+multichannel" : "");
    // Any sampling value but 0 prints as 96 kHz.
    out.print<"\tsampling:\t%dkHz\n">(stream.sampling != 0 ? 96 : 48);
    out.print<"\tappl_mode:\t%s\n">(ifoApplModeName(stream.appl_mode));
    printCaptionLine(out, stream.caption);
  });
}

std::optional<subpicture_t> ifoDecodeSubpicture(Output& out, ByteView block) {
  const EntryList records("sub-picture attributes", "records", block, SUBPICTURE_RECORDS_AT,
                          SUBPICTURE_RECORD_SIZE, block.u8(SUBPICTURE_COUNT_AT));
  // Needs only the language and the caption. The caption in byte 5 is the last byte of a 6-byte
  // record, so a record cut short could not be decoded; decodeStreams passes on whole ones only.
  return decodeStreams<subpicture_t>(out, records, [](ByteView record) {
    return subpicture_stream_t{.lang_code = langCode(record), .caption = record.u8(5)};
  });
}

void ifoPrintSubpicture(Output& out, const std::optional<subpicture_t>& subpicture) {
  printStreams<"\nSUBPICTURE\n">(out, subpicture, [&](const subpicture_stream_t& stream) {
    // The one line a sub-picture adds to its language; without a caption name the stream shows the
    // language alone.
    printCaptionLine(out, stream.caption);
  });
}
