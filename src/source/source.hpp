// What a SOURCE argument is, and which information files it offers: standard input, an
// information file, a folder, or a disc image or drive. A source is opened here, once,
// and each of its files is loaded here, by one loader for the fixed report and the
// views alike; the reports never learn where bytes come from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io/descriptor.hpp"
#include "source/disc.hpp"
#include "source/disc_image.hpp"
#include "io/file_location.hpp"
#include "io/misc.hpp"
#include "io/output.hpp"

// More than a dual-layer disc holds: standard input beyond it is no information file and
// no disc image.
inline constexpr std::uint64_t STANDARD_INPUT_CEILING = std::uint64_t{16} << 30;

enum class SourceKind : std::uint8_t {
  FOLDER,      // VIDEO_TS, a folder holding it, or one holding the files directly
  DISC_IMAGE,  // a file holding a UDF file system, or standard input holding one
  DEVICE,      // a block device (a drive) holding a UDF file system
};

// One information file of a folder or an image.
struct SourceFile {
  unsigned number = VIDEO_MANAGER;  // or a title set, 1 to 99
  bool backup = false;              // the .BUP
  // The path inside the disc as the file system spells it ("VIDEO_TS/VTS_01_0.IFO"; a
  // folder that holds the files directly gives the name alone), for banners.
  std::string name;
  std::string path;                      // a folder's file: the path to open
  std::uint64_t bytes = 0;               // its size, as listed or as its extents hold
  std::optional<FileLocation> location;  // an image's file: where its bytes lie
  // An image's file that reaches past the end of the image: the size its entry claims,
  // of which `location` holds what the image does.
  std::optional<std::uint64_t> claimedPastTheEnd{};
  // A name that is never read, and why, as a predicate: a folder's name that is no plain
  // file or cannot be looked at ("is a FIFO, not a file"), an image's file whose entry
  // this reader does not follow ("is on the disc, but its file entry is an indirect
  // entry, which is not followed").
  std::string notReadable{};
};

struct Source {
  SourceKind kind = SourceKind::FOLDER;
  std::string argument;               // as given
  // An image's volume name as decoded; text prints it through printableName.
  std::optional<std::string> volume;
  std::vector<SourceFile> files;      // by number, the .IFO before the .BUP
  // An image shorter than the volume it holds.
  std::optional<VolumeCut> cut;
  // An image's names that several entries of VIDEO_TS spell alike, with how many: the
  // library reads the first.
  std::vector<std::pair<std::string, std::size_t>> repeatedNames;
  // An image's files that its directory lists but whose file entries cannot be read:
  // named, never located.
  std::vector<SourceFile> unreadable;
  std::shared_ptr<Descriptor> device;  // an image's descriptor, owned
  // The menu VOBs the disc holds beside its information files (VIDEO_TS.VOB,
  // VTS_nn_0.VOB), by number: a folder's by path, an image's by location.
  std::vector<SourceFile> menuVobs;
  // Every VOB the disc holds beside its information files, by number and part, with its
  // size: the menu VOBs and the title sets' VTS_nn_1.VOB to VTS_nn_9.VOB.
  std::vector<VobFile> vobFiles;
  // A folder that stands for the information file given as the argument: the argument
  // up to its last slash ("VIDEO_TS/", or "" for a bare name), which a banner joins with
  // the name of the file reported.
  std::optional<std::string> fileFolder;
  // The one that wins for (number, backup), or null.
  const SourceFile* find(unsigned number, bool backup) const;
  // The menu VOB of file `number`, or null when the disc does not hold it.
  const SourceFile* findMenuVob(unsigned number) const;
  // The title sets with an .IFO or a .BUP, ascending; listed ones that cannot be read
  // count with `listed`.
  std::vector<unsigned> titleSets(bool listed = false) const;
};

// One information file, open where it lies, with what loading it needs. It holds its
// descriptor (a loose file's, a folder file's) or its image open while it lives.
struct InformationFile {
  std::string name;  // as diagnostics and banners name it
  FileLocation location;
  LoadSettings settings;  // the backup note and how sectors are named; the loader adds
                          // the run's memory ceiling
  std::shared_ptr<const Descriptor> descriptor;
  std::shared_ptr<const Source> source;  // an image's file: the image it lies on
};

enum class SourceFailure : std::uint8_t {
  OPEN_FAILED,            // the folder or image cannot be opened or listed (error; name: the
                          // VIDEO_TS folder inside it, when it is the one)
  FILE_OPEN_FAILED,       // an information file given as a path or on standard input cannot
                          // be opened or copied (reason)
  PAST_CEILING,           // standard input, or a pipe, holds more than its ceiling (bytes)
  NOT_A_DISC,             // an information file where a disc is needed (-t, --all, --backup,
                          // the views) and its folder cannot stand for it
  NOT_A_DVD_FILE,         // where a disc is needed, a file that is neither an information
                          // file nor a disc image
  PATH_FAILED,            // where a disc is needed, a path that cannot be opened (reason)
  DISC_FILE_OPEN_FAILED,  // a folder's file cannot be opened (name, error)
  NO_UDF,                 // an image or drive with no UDF file system
  UNREADABLE,             // its descriptors lie in sectors that cannot be read (sector, error)
  DAMAGED,                // its descriptors make no sense
  OVERRUN,                // its descriptors lead past `number` sectors
  CROWDED,                // a directory holds more than `number` entries
  NO_VIDEO_TS,            // a disc without VIDEO_TS
  NO_INFORMATION,         // a VIDEO_TS without information files (name: the folder)
  NO_DISC,                // a folder with neither VIDEO_TS nor information files
  NO_TITLE_SET,           // the title set asked for is not there (number; titleSets: the disc's)
  ONLY_BACKUP,            // the .IFO is missing, its .BUP is there (name, other)
  ONLY_ORIGINAL,          // --backup, and the .BUP is missing while the .IFO is there
  NEITHER,                // neither the .IFO nor the .BUP (name, other)
  UNREADABLE_FILE,        // listed, but its file entry cannot be read (name; other: the other
                          // copy when it can be read)
  NOT_A_FILE,             // a folder's name that is no plain file (name; reason: what it is,
                          // "is a FIFO, not a file"; other)
  PAST_THE_END,           // a view's file reaches past the end of the image (name; held and
                          // bytes: how much of it the image holds, of how much; other)
  HEADER_UNREADABLE,      // a view's file whose first sector cannot be read (name, error,
                          // other)
  EMPTY_ON_DISC,          // a view's file of an image that holds no bytes (name, other)
};

struct SourceError {
  SourceFailure failure = SourceFailure::OPEN_FAILED;
  int error = 0;
  std::uint64_t sector = 0;
  unsigned number = 0;
  std::vector<unsigned> titleSets{};
  std::string name{};          // the file asked for, or the folder
  std::string other{};         // the file's other copy
  std::string reason{};        // FILE_OPEN_FAILED: why, as a whole phrase
  std::uint64_t bytes = 0;     // PAST_CEILING: the ceiling; PAST_THE_END: the file's size
  std::uint64_t held = 0;      // PAST_THE_END: the bytes of it that the image holds
  bool otherIsBackup = false;  // `other` is the .BUP
  // An image that could not be opened, shorter than the volume it holds.
  std::optional<VolumeCut> cut{};
};

// What a SOURCE argument is, opened once: an information file (a path, or standard input
// or a pipe copied up to `standardInputCeiling`), a folder, a disc image or a device with
// its information files listed, or the refusal. What a file is comes from what it holds,
// never from its name. `asDisc` (for -t, --all, --backup and the views): an information
// file given as a path stands for the folder that holds it, and any other is refused.
using OpenedSource = std::variant<InformationFile, std::shared_ptr<const Source>, SourceError>;
OpenedSource openSource(Output& out, std::string_view argument, bool asDisc = false,
                        std::uint64_t standardInputCeiling = STANDARD_INPUT_CEILING);

// The same for a descriptor already open at its first byte (the fuzzer's image in
// memory): an image when it holds one, else an information file. Takes `fd` over.
OpenedSource openDescriptor(Output& out, std::string_view argument, int fd);

// Which files of a folder or image to report.
struct Selection {
  std::optional<unsigned> titleSet{};  // default: the video manager
  bool all = false;
  bool backup = false;
};

// A chosen file, or why that one file cannot be reported.
using Chosen = std::variant<const SourceFile*, SourceError>;

// The files to report, in order: with --all the video manager and then every title set,
// each one chosen or refused on its own; otherwise the one asked for. A whole-source
// refusal (a title set that is not there) is the error.
std::variant<std::vector<Chosen>, SourceError> selectFiles(const Source& source,
                                                           const Selection& selection);

// A SOURCE argument as output names it: "standard input" for "-", else as given.
std::string_view sourceName(std::string_view argument);

// The lines of a refused source or file, one in all but the first case below:
// "ifo-report: ARGUMENT: ...", standard input named so.
void printSourceError(Output& out, std::string_view argument, const SourceError& error);

// The line of an image shorter than its volume, which the views give before any other:
// "ifo-report: ARGUMENT: the image holds 1,234 of the volume's 5,678 sectors: it is cut".
void printVolumeCut(Output& out, std::string_view argument, const VolumeCut& cut);
// The lines of names that several entries spell alike, which the views give next:
// "ifo-report: ARGUMENT: two entries named VIDEO_TS/VIDEO_TS.IFO: the first is read".
void printRepeatedNames(Output& out, const Source& source);

// The note said after a read error of the loose file at `path`: names its backup copy
// beside it (VTS_01_0.BUP beside VTS_01_0.IFO, or the other way round), or is empty when
// there is none.
std::string ifoLooseFileBackupNote(std::string_view path);

// What a banner calls `file` of `source`: "ARGUMENT: VIDEO_TS/VTS_01_0.IFO", or for a
// folder that stands for an information file, the argument's folder joined with the
// file's name ("VIDEO_TS/VTS_01_0.IFO").
std::string bannerName(const Source& source, const SourceFile& file);

// File `file` of `source`, opened where it lies (a folder's file is opened here), named
// "ARGUMENT: VIDEO_TS/VTS_01_0.IFO"; or why it cannot be opened.
std::variant<InformationFile, SourceError> openDiscFile(std::shared_ptr<const Source> source,
                                                        const SourceFile& file);

// The one loader of an information file, for the fixed report, the views and the tests:
// its tables read with its backup note, within `memoryCeiling`. Null when its header
// cannot be read or there is no memory for it (errno says which), after its read
// diagnostics.
std::unique_ptr<ifo_t> loadInformationFile(Output& out, const InformationFile& file,
                                           std::uint64_t memoryCeiling = TABLE_MEMORY_CEILING);

// The source as the whole-disc views see it: its files of the kind chosen (the .IFO, or
// with `backup` the .BUP), each opened and loaded as the fixed report loads it.
Disc discOf(std::shared_ptr<const Source> source, bool backup,
            std::uint64_t memoryCeiling = TABLE_MEMORY_CEILING);
