// What a SOURCE argument is, and which information files it offers: standard input, an
// information file, a folder, or a disc image or drive. A source is opened here, once,
// and handed on as what the loader needs; the reports never learn where bytes come from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "descriptor.hpp"
#include "disc.hpp"
#include "disc_image.hpp"
#include "file_location.hpp"
#include "misc.hpp"
#include "output.hpp"

enum class SourceKind : std::uint8_t {
  STANDARD_INPUT,    // "-": the driver copies or reads it
  INFORMATION_FILE,  // anything that is neither a folder nor an image: read as today
  FOLDER,            // VIDEO_TS, a folder holding it, or one holding the files directly
  DISC_IMAGE,        // a file or block device holding a UDF file system
};

// One information file of a folder or an image.
struct SourceFile {
  unsigned number = VIDEO_MANAGER;  // or a title set, 1 to 99
  bool backup = false;              // the .BUP
  // The path inside the disc as the file system spells it ("VIDEO_TS/VTS_01_0.IFO"; a
  // folder that holds the files directly gives the name alone), for banners.
  std::string name;
  std::string path;                      // a folder's file: the path to open
  std::optional<FileLocation> location;  // an image's file: where its bytes lie
};

struct Source {
  SourceKind kind = SourceKind::INFORMATION_FILE;
  std::string argument;               // as given
  std::optional<std::string> volume;  // an image's volume name, printable
  std::vector<SourceFile> files;      // by number, the .IFO before the .BUP
  // An image's files that its directory lists but whose file entries cannot be read:
  // named, never located.
  std::vector<SourceFile> unreadable;
  std::shared_ptr<Descriptor> device;  // an image's descriptor, owned
  // The one that wins for (number, backup), or null.
  const SourceFile* find(unsigned number, bool backup) const;
  // The title sets with an .IFO or a .BUP, ascending; listed ones that cannot be read
  // count with `listed`.
  std::vector<unsigned> titleSets(bool listed = false) const;
};

enum class SourceFailure : std::uint8_t {
  OPEN_FAILED,      // the folder or image cannot be opened or listed (error)
  NO_UDF,           // an image or drive with no UDF file system
  UNREADABLE,       // its descriptors lie in sectors that cannot be read (sector, error)
  DAMAGED,          // its descriptors make no sense
  OVERRUN,          // its descriptors lead past `number` sectors
  NO_VIDEO_TS,      // a disc without VIDEO_TS
  NO_INFORMATION,   // a VIDEO_TS without information files (name: the folder)
  NO_DISC,          // a folder with neither VIDEO_TS nor information files
  NO_TITLE_SET,     // the title set asked for is not there (number; titleSets: the disc's)
  ONLY_BACKUP,      // the .IFO is missing, its .BUP is there (name, other)
  ONLY_ORIGINAL,    // --backup, and the .BUP is missing while the .IFO is there
  NEITHER,          // neither the .IFO nor the .BUP (name, other)
  UNREADABLE_FILE,  // listed, but its file entry cannot be read (name; other: the other
                    // copy when it can be read)
};

struct SourceError {
  SourceFailure failure = SourceFailure::OPEN_FAILED;
  int error = 0;
  std::uint64_t sector = 0;
  unsigned number = 0;
  std::vector<unsigned> titleSets{};
  std::string name{};   // the file asked for, or the folder
  std::string other{};  // the file's other copy
};

// Classifies `argument` and, for a folder or an image, lists its information files. A
// path that cannot be looked at (missing, unreadable) is left to the driver as an
// information file, whose open then fails as today; a FIFO or character device too.
// `asDisc`: an information file stands for the folder that holds it (for -t, --all and
// --backup on a file).
std::variant<std::shared_ptr<const Source>, SourceError> openSource(Output& out,
                                                                    std::string_view argument,
                                                                    bool asDisc = false);

// The same for a descriptor already open (standard input's copy, a device): an image
// when it holds a UDF file system, else an information file. Takes `fd` over.
std::variant<std::shared_ptr<const Source>, SourceError> openDescriptor(Output& out,
                                                                        std::string_view argument,
                                                                        int fd);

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

// The one line of a refused source or file: "ifo-report: ARGUMENT: ...".
void printSourceError(Output& out, std::string_view argument, const SourceError& error);

// The note said after a read error of the loose file at `path`: names its backup copy
// beside it (VTS_01_0.BUP beside VTS_01_0.IFO, or the other way round), or is empty when
// there is none.

std::string ifoLooseFileBackupNote(std::string_view path);

// How the loader reads one of the source's files: where it lies, and what to say after a
// read error (the other copy of its tables, on the disc or beside the file).
LoadSettings ifoDiscFileSettings(const Source& source, const SourceFile& file);

// The source as the whole-disc views see it: its files of the kind chosen (the .IFO, or
// with `backup` the .BUP), each loaded as the driver loads a file.
Disc discOf(std::shared_ptr<const Source> source, bool backup);
