/*
 * Turns an argument into a Source, the list of a disc's information files, then picks and loads
 * files from it. openSource sends a folder to folderSource and a regular file or block device to
 * tryImage, and leaves other arguments to be read as a single file. selectFiles answers a
 * selection with files, or with errors that say what is there instead, and printSourceError words
 * those errors. Chosen files are pointers into the Source, which has to outlive them; discOf
 * shares ownership of it for that reason.
 */
#include "source.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace {

using Opened = std::variant<std::shared_ptr<const Source>, SourceError>;

// A folder's entries that matter: the information files by (number, backup), and the
// VIDEO_TS folder, each in the spelling that wins when several differ only in case.
struct Listing {
  // The key sorts by number and then false before true, so a folder's files come out in ascending
  // order with each original ahead of its backup.
  std::map<std::pair<unsigned, bool>, std::string> files;
  std::optional<std::string> videoTs;
};

// The exact upper-case spelling wins, then the first in byte order.
void keep(std::optional<std::string>& kept, const std::string& candidate,
          std::string_view upperCase) {
  // An upper-case spelling once kept is not replaced, so the outcome does not hang on the order in
  // which the names arrive. Of video_ts, Video_ts and VIDEO_TS the last wins; of the first two,
  // Video_ts does, because V sorts before v.
  if (!kept || (*kept != upperCase && (candidate == upperCase || candidate < *kept))) {
    kept = candidate;
  }
}

std::string upperCaseName(InformationFileName file) {
  return ifoInformationFileName(file.number, file.backup);
}

std::optional<Listing> listFolder(const std::string& path, int& error) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) {
    // Saved at once, since later calls may change errno. On success error is left untouched.
    error = errno;
    return std::nullopt;
  }
  std::map<std::pair<unsigned, bool>, std::optional<std::string>> files;
  Listing listing;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    struct stat status {};
    // Flags of 0 follow symbolic links, so a link to a regular file counts as a file. An entry
    // that cannot be examined, such as a dangling link, is passed over and does not fail the
    // listing.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &status, 0) != 0) {
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      if (equalsIgnoringCase(name, "VIDEO_TS")) {
        keep(listing.videoTs, name, "VIDEO_TS");
      }
    } else if (S_ISREG(status.st_mode)) {
      if (const auto file = informationFileName(name)) {
        keep(files[{file->number, file->backup}], name, upperCaseName(*file));
      }
    }
  }
  // Every optional in the map has been through keep, which fills an empty one, so each name is set
  // here.
  for (auto& [key, name] : files) {
    listing.files[key] = *name;
  }
  return listing;
}

// An empty folder adds no slash, which lets folderSource use the same call when the files lie
// directly in the folder it was given.
std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return name;
  }
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

Opened folderSource(std::string_view argument, const std::string& path) {
  int error = 0;
  std::optional<Listing> listing = listFolder(path, error);
  if (!listing) {
    return SourceError{.failure = SourceFailure::OPEN_FAILED, .error = error};
  }
  std::string inside;  // the folder's path inside the disc, as spelled
  std::string folder = path;
  // Information files in the folder itself win over a VIDEO_TS folder beside them, and the search
  // goes down one level only. If /mnt/d holds video_ts, a file is named video_ts/VTS_01_0.IFO in
  // messages and opened as /mnt/d/video_ts/VTS_01_0.IFO.
  if (listing->files.empty() && listing->videoTs) {
    inside = *listing->videoTs;
    folder = joined(path, inside);
    listing = listFolder(folder, error);
    if (!listing) {
      return SourceError{.failure = SourceFailure::OPEN_FAILED, .error = error};
    }
    if (listing->files.empty()) {
      return SourceError{.failure = SourceFailure::NO_INFORMATION, .name = inside};
    }
  }
  if (listing->files.empty()) {
    return SourceError{.failure = SourceFailure::NO_DISC};
  }
  auto source = std::make_shared<Source>();
  source->kind = SourceKind::FOLDER;
  source->argument = argument;
  for (const auto& [key, name] : listing->files) {
    source->files.push_back(
        {key.first, key.second, joined(inside, name), joined(folder, name), std::nullopt});
  }
  return source;
}

// Carries the image reader's failure over with the values its message needs. The folder name goes
// into the result only for NO_INFORMATION, which leaves the switch for the return at the end.
SourceError imageError(const ImageError& error, const std::string& folder) {
  switch (error.failure) {
    case ImageFailure::NO_UDF:
      return SourceError{.failure = SourceFailure::NO_UDF};
    case ImageFailure::UNREADABLE:
      return SourceError{
          .failure = SourceFailure::UNREADABLE, .error = error.error, .sector = error.sector};
    case ImageFailure::DAMAGED:
      return SourceError{.failure = SourceFailure::DAMAGED};
    case ImageFailure::NO_VIDEO_TS:
      return SourceError{.failure = SourceFailure::NO_VIDEO_TS};
    case ImageFailure::OVERRUN:
      return SourceError{.failure = SourceFailure::OVERRUN, .number = IMAGE_SECTOR_CEILING};
    case ImageFailure::NO_INFORMATION:
      break;
  }
  return SourceError{.failure = SourceFailure::NO_INFORMATION, .name = folder};
}

// An image's files. Its descriptor stays open with the source: every file's location
// points into it.
Opened imageSource(std::string_view argument, std::shared_ptr<Descriptor> device,
                   DiscImage& image) {
  auto source = std::make_shared<Source>();
  source->kind = SourceKind::DISC_IMAGE;
  source->argument = argument;
  source->volume = image.volume();
  source->device = std::move(device);
  std::map<std::pair<unsigned, bool>, std::optional<std::string>> names;
  // Requires that every entry's name is one informationFileName accepts, as its number and backup
  // flag form the key.
  for (const ImageEntry& entry : image.entries()) {
    const auto file = informationFileName(entry.name);
    keep(names[{file->number, file->backup}], entry.name, upperCaseName(*file));
  }
  for (const auto& [key, name] : names) {
    // The file is located by its spelling in the image, while printableName is applied only to the
    // name that messages show. The path stays empty, because the location takes its place.
    SourceFile file{key.first,
                    key.second,
                    image.folder() + "/" + printableName(*name),
                    {},
                    image.locate(*name)};
    if (!file.location) {
      source->unreadable.push_back(std::move(file));  // listed, but its entry cannot be read
      continue;
    }
    source->files.push_back(std::move(file));
  }
  // Asked after all the files have been located, so an overrun noted by then discards the whole
  // source, including files that did get a location.
  if (image.overrun()) {
    return imageError({.failure = ImageFailure::OVERRUN}, image.folder());
  }
  return source;
}

// `fd` as an image. A descriptor with no mark of a volume is an information file,
// unless `mustBeImage` (a block device).
Opened tryImage(Output& out, std::string_view argument, int fd, bool mustBeImage) {
  // Only imageSource takes a share of this descriptor. On the other paths the last reference ends
  // with this function, and a source returned as an information file holds no device.
  auto device = std::make_shared<Descriptor>(fd);
  const std::optional<std::uint64_t> size = imageSize(fd);
  if (!size && !mustBeImage) {
    // A descriptor whose size means nothing (/dev/null as standard input): read as a file.
    auto source = std::make_shared<Source>();
    source->kind = SourceKind::INFORMATION_FILE;
    source->argument = argument;
    return source;
  }
  // A block device has no reading as a single file to fall back on, so a missing size is an error
  // here.
  if (!size) {
    return SourceError{.failure = SourceFailure::NO_UDF};
  }
  auto opened = DiscImage::open(out, fd, *size);
  if (auto* error = std::get_if<ImageError>(&opened)) {
    // Only a failure that came before any volume was found lets the argument count as an
    // information file. Once a volume is found, or if the failure is DAMAGED, the caller gets an
    // image error, even for a regular file.
    const bool noVolume =
        (error->failure == ImageFailure::NO_UDF || error->failure == ImageFailure::UNREADABLE) &&
        !error->volumeFound;
    if (noVolume && !mustBeImage) {
      auto source = std::make_shared<Source>();
      source->kind = SourceKind::INFORMATION_FILE;
      source->argument = argument;
      return source;
    }
    return imageError(*error, "VIDEO_TS");
  }
  DiscImage& image = std::get<DiscImage>(opened);
  if (image.entries().empty()) {
    return imageError({.failure = ImageFailure::NO_INFORMATION}, image.folder());
  }
  // The library's handle closes here: every location is known.
  return imageSource(argument, device, image);
}

// The backup copy that DVD-Video keeps beside every information file (VTS_01_0.BUP
// beside VTS_01_0.IFO), or the other way round. A copied disc may have its names in
// lower case.
std::optional<std::string> siblingBackup(std::string_view path) {
  constexpr std::size_t EXTENSION_LENGTH = 4;  // ".IFO"
  // The dot has to be exactly fourth from the end. That leaves an extension of three characters,
  // the length that the comparison below counts on.
  if (path.size() < EXTENSION_LENGTH || path[path.size() - EXTENSION_LENGTH] != '.') {
    return std::nullopt;
  }
  const std::string_view extension = path.substr(path.size() - EXTENSION_LENGTH + 1);
  const auto is = [&](std::string_view upper) {
    return std::equal(extension.begin(), extension.end(), upper.begin(), [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == b;
    });
  };
  const std::string_view other = is("IFO") ? "BUP" : is("BUP") ? "IFO" : "";
  if (other.empty()) {
    return std::nullopt;
  }
  // The first letter of the extension picks the case to try first: vts_01_0.ifo looks for
  // vts_01_0.bup and then for vts_01_0.BUP. The rest of the path keeps its spelling.
  const bool lower = std::islower(static_cast<unsigned char>(extension[0])) != 0;
  std::string candidate(path);
  for (const bool lowerCase : {lower, !lower}) {
    // Cuts off the old extension, or the one from the first try, and keeps the dot. This works for
    // both rounds because IFO and BUP are equally long.
    candidate.resize(path.size() - other.size());
    for (const char c : other) {
      candidate.push_back(lowerCase ? static_cast<char>(std::tolower(c)) : c);
    }
    struct stat status {};
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      return candidate;
    }
  }
  return std::nullopt;
}

// "VTS_01_0.IFO" gives ".", "/VTS_01_0.IFO" gives "/" and "disc/VTS_01_0.IFO" gives "disc".
std::string parentFolder(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) {
    return ".";
  }
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

}  // namespace

// Searches the readable files only, so a file that is listed in unreadable gives null. The pointer
// holds as long as files is not changed.
const SourceFile* Source::find(unsigned number, bool backup) const {
  for (const SourceFile& file : files) {
    if (file.number == number && file.backup == backup) {
      return &file;
    }
  }
  return nullptr;
}

std::vector<unsigned> Source::titleSets(bool listed) const {
  std::vector<unsigned> numbers;
  for (const std::vector<SourceFile>* list : {&files, &unreadable}) {
    // files comes first in the list, so stopping here leaves just the readable ones.
    if (list == &unreadable && !listed) {
      break;
    }
    for (const SourceFile& file : *list) {
      if (file.number != VIDEO_MANAGER) {
        numbers.push_back(file.number);
      }
    }
  }
  // Sorting brings the numbers of an original and its backup together for unique, and selectFiles
  // relies on the order for its binary search.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

Opened openSource(Output& out, std::string_view argument, bool asDisc) {
  // Tested before the file system is asked, so a file that is really named "-" has to be given as
  // "./-".
  if (argument == "-") {
    auto source = std::make_shared<Source>();
    source->kind = SourceKind::STANDARD_INPUT;
    source->argument = argument;
    return source;
  }
  const std::string path(argument);
  struct stat status {};
  // A failed look is not reported here. The argument falls through to the end and is returned as
  // an information file, just as a pipe or a character device is, without being opened.
  const bool looked = ::stat(path.c_str(), &status) == 0;
  if (looked && S_ISDIR(status.st_mode)) {
    return folderSource(argument, path);
  }
  if (looked && (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      return SourceError{.failure = SourceFailure::OPEN_FAILED, .error = errno};
    }
    Opened opened = tryImage(out, argument, fd, S_ISBLK(status.st_mode));
    const auto* source = std::get_if<std::shared_ptr<const Source>>(&opened);
    // Errors and images go back as they are. A loose information file does too, unless the caller
    // wants a disc; then the folder around it is listed, so disc/VTS_01_0.IFO stands for all the
    // files in disc.
    if (source == nullptr || (*source)->kind != SourceKind::INFORMATION_FILE || !asDisc) {
      return opened;
    }
    Opened folder = folderSource(argument, parentFolder(argument));
    return folder;
  }
  auto source = std::make_shared<Source>();
  source->kind = SourceKind::INFORMATION_FILE;
  source->argument = argument;
  return source;
}

Opened openDescriptor(Output& out, std::string_view argument, int fd) {
  // With mustBeImage false, a descriptor that shows no volume comes back as an information file
  // and not as an error.
  return tryImage(out, argument, fd, false);
}

namespace {

// Explains why source.find gave nothing for this file. The unreadable list is checked first,
// because a file that is on the disc but cannot be read must not be called missing; then comes the
// other copy, and last the case where neither is found.
SourceError missing(const Source& source, unsigned number, bool backup) {
  const std::string wanted = upperCaseName({number, backup});
  const std::string other = upperCaseName({number, !backup});
  const SourceFile* present = source.find(number, !backup);
  for (const SourceFile& listed : source.unreadable) {
    if (listed.number == number && listed.backup == backup) {
      return SourceError{.failure = SourceFailure::UNREADABLE_FILE,
                         .number = number,
                         .name = listed.name,
                         .other = present != nullptr ? present->name : std::string()};
    }
  }
  if (present != nullptr) {
    // Named as the disc spells the copy that is there.
    const std::string there = present->name;
    // What precedes the file name is found by length, since a name and its backup are equally
    // long. From VIDEO_TS/VTS_01_0.BUP, 21 characters, the 12 of VTS_01_0.IFO are taken off, which
    // leaves VIDEO_TS/ to put before the wanted name.
    const std::string prefix = there.substr(0, there.size() - wanted.size());
    return SourceError{
        .failure = backup ? SourceFailure::ONLY_ORIGINAL : SourceFailure::ONLY_BACKUP,
        .number = number,
        .name = prefix + wanted,
        .other = there};
  }
  // With no copy to go by, the folder part is borrowed from the first readable file; with no
  // readable file, the bare names are used.
  const std::string prefix =
      source.files.empty()
          ? ""
          : source.files.front().name.substr(0, source.files.front().name.size() - wanted.size());
  return SourceError{.failure = SourceFailure::NEITHER,
                     .number = number,
                     .name = prefix + wanted,
                     .other = prefix + other};
}

Chosen choose(const Source& source, unsigned number, bool backup) {
  if (const SourceFile* file = source.find(number, backup)) {
    return file;
  }
  return missing(source, number, backup);
}

}  // namespace

std::variant<std::vector<Chosen>, SourceError> selectFiles(const Source& source,
                                                           const Selection& selection) {
  std::vector<Chosen> chosen;
  // The manager comes first, then the title sets in ascending order. A file that cannot be had
  // takes its place in the result as an error, so the others are still returned. Title sets with
  // only unreadable files are included, so that they are reported too.
  if (selection.all) {
    chosen.push_back(choose(source, VIDEO_MANAGER, selection.backup));
    for (const unsigned number : source.titleSets(true)) {
      chosen.push_back(choose(source, number, selection.backup));
    }
    return chosen;
  }
  const unsigned number = selection.titleSet.value_or(VIDEO_MANAGER);
  const std::vector<unsigned> listed = source.titleSets(true);
  // NO_TITLE_SET is kept for numbers with no file at all. A number with just one copy, or with an
  // unreadable one, passes on to choose, which gives a more exact error.
  if (number != VIDEO_MANAGER && !std::binary_search(listed.begin(), listed.end(), number)) {
    return SourceError{
        .failure = SourceFailure::NO_TITLE_SET, .number = number, .titleSets = listed};
  }
  // For a single file an error becomes the whole result, unlike in the branch above.
  Chosen one = choose(source, number, selection.backup);
  if (auto* error = std::get_if<SourceError>(&one)) {
    return std::move(*error);
  }
  chosen.push_back(one);
  return chosen;
}

namespace {

// "1 to 3", "1, 2, 4 to 6", "none".
std::string numberRuns(const std::vector<unsigned>& numbers) {
  if (numbers.empty()) {
    return "none";
  }
  std::string text;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) {
      ++last;
    }
    if (!text.empty()) {
      text += ", ";
    }
    text += std::to_string(numbers[i]);
    // Only three or more numbers in a row are joined; a pair is written singly. For 1, 2, 4, 5, 6
    // the run from 1 ends at 2, so 1 and 2 are added one at a time, and the run from 4 reaches 6
    // and becomes "4 to 6".
    if (last > i + 1) {
      text += " to " + std::to_string(numbers[last]);
      i = last + 1;
    } else {
      i += 1;
    }
  }
  return text;
}

}  // namespace

void printSourceError(Output& out, std::string_view argument, const SourceError& error) {
  switch (error.failure) {
    case SourceFailure::OPEN_FAILED:
      // Uses the error number stored at the time of the failure, since errno may have changed by
      // now.
      out.error<"ifo-report: %s: %s\n">(argument, std::strerror(error.error));
      break;
    case SourceFailure::NO_UDF:
      out.error<"ifo-report: %s: no UDF file system: not a DVD-Video disc image\n">(argument);
      break;
    case SourceFailure::UNREADABLE:
      out.error<"ifo-report: %s: the UDF file system cannot be read: sector %d: %s\n">(
          argument, error.sector, std::strerror(error.error));
      break;
    case SourceFailure::DAMAGED:
      out.error<
          "ifo-report: %s: the UDF file system is damaged: its descriptors make no "
          "sense\n">(argument);
      break;
    case SourceFailure::OVERRUN:
      out.error<
          "ifo-report: %s: the UDF file system is damaged: its descriptors lead past %d "
          "sectors\n">(argument, error.number);
      break;
    case SourceFailure::NO_VIDEO_TS:
      out.error<"ifo-report: %s: no VIDEO_TS folder on the disc\n">(argument);
      break;
    case SourceFailure::NO_INFORMATION:
      out.error<"ifo-report: %s: no information files in %s\n">(argument,
                                                                std::string_view(error.name));
      break;
    case SourceFailure::NO_DISC:
      out.error<"ifo-report: %s: neither a VIDEO_TS folder nor information files\n">(argument);
      break;
    case SourceFailure::NO_TITLE_SET: {
      // Held in a variable so that the text outlives the view of it passed to the message.
      const std::string runs = numberRuns(error.titleSets);
      out.error<"ifo-report: %s: no title set %d (the disc has %s)\n">(argument, error.number,
                                                                       std::string_view(runs));
      break;
    }
    case SourceFailure::ONLY_BACKUP:
      out.error<"ifo-report: %s: %s is missing, but its backup %s is there: try --backup\n">(
          argument, std::string_view(error.name), std::string_view(error.other));
      break;
    case SourceFailure::ONLY_ORIGINAL:
      out.error<"ifo-report: %s: %s is missing (%s is there: try without --backup)\n">(
          argument, std::string_view(error.name), std::string_view(error.other));
      break;
    case SourceFailure::NEITHER:
      out.error<"ifo-report: %s: neither %s nor %s is there\n">(
          argument, std::string_view(error.name), std::string_view(error.other));
      break;
    case SourceFailure::UNREADABLE_FILE:
      // An empty other means that no readable copy was found, so there is no option to suggest.
      // Otherwise the copy's extension tells which way to switch.
      if (error.other.empty()) {
        out.error<"ifo-report: %s: %s is on the disc, but its file entry cannot be read\n">(
            argument, std::string_view(error.name));
      } else {
        out.error<
            "ifo-report: %s: %s is on the disc, but its file entry cannot be read; its copy %s "
            "can: try %s\n">(argument, std::string_view(error.name), std::string_view(error.other),
                             error.other.ends_with(".BUP") || error.other.ends_with(".bup")
                                 ? "--backup"
                                 : "without --backup");
      }
      break;
  }
}

namespace {

// Loads one file of a folder, as the driver loads a loose file.
std::unique_ptr<ifo_t> loadFolderFile(Output& out, const SourceFile& file) {
  // The handle does not own its descriptor. ifoInit reads the header and the tables before it
  // returns, so this one is needed only for the length of the call.
  const Descriptor fd(::open(file.path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    out.error<"ifo-report: %s: %s\n">(std::string_view(file.path), std::strerror(errno));
    return nullptr;
  }
  return ifoInit(out, FileLocation::from(fd.get(), 0),
                 {.backupNote = ifoLooseFileBackupNote(file.path)});
}

// Loads one file of an image where it lies on the disc.
std::unique_ptr<ifo_t> loadImageFile(Output& out, const Source& source, const SourceFile& file) {
  // Requires a file with a location; discOf sends the others to loadFolderFile.
  return ifoInit(out, *file.location, ifoDiscFileSettings(source, file));
}

}  // namespace

std::string ifoLooseFileBackupNote(std::string_view path) {
  const std::optional<std::string> backup = siblingBackup(path);
  // With no sibling on disk the note is empty, so no file is suggested that is not there.
  return backup ? format<"ifo-report: note: the backup %s holds the same tables; try it\n">(
                      backup->c_str())
                : std::string();
}

LoadSettings ifoDiscFileSettings(const Source& source, const SourceFile& file) {
  LoadSettings settings;
  settings.discSectors = file.location.has_value();
  // A file without a location came from a folder, so its backup is looked for beside it on disk
  // and not in the source.
  if (!file.location) {
    settings.backupNote = ifoLooseFileBackupNote(file.path);
    return settings;
  }
  // find covers readable files only, so the note does not send the user to a copy that is listed
  // as unreadable.
  if (const SourceFile* other = source.find(file.number, !file.backup)) {
    settings.backupNote =
        file.backup ? format<
                          "ifo-report: note: %s on the disc holds the same tables; try it without "
                          "--backup\n">(std::string_view(other->name))
                    : format<
                          "ifo-report: note: the backup %s on the disc holds the same tables; try "
                          "--backup\n">(std::string_view(other->name));
  }
  return settings;
}

Disc discOf(std::shared_ptr<const Source> source, bool backup) {
  Disc disc;
  disc.source = source->argument;
  disc.volume = source->volume;
  disc.hasManager = source->find(VIDEO_MANAGER, backup) != nullptr;
  for (const unsigned number : source->titleSets()) {
    // A title set is offered only if the requested copy is readable. One that has just its backup
    // is left out when backup is false.
    if (source->find(number, backup) != nullptr) {
      disc.titleSets.push_back(number);
    }
  }
  // The function holds its own share of the source, which keeps the file entries and an image's
  // descriptor alive for as long as the Disc can load. A number without the requested copy gives
  // null with no message.
  disc.load = [source, backup](Output& out, unsigned number) -> std::unique_ptr<ifo_t> {
    const SourceFile* file = source->find(number, backup);
    if (file == nullptr) {
      return nullptr;
    }
    return file->location ? loadImageFile(out, *source, *file) : loadFolderFile(out, *file);
  };
  return disc;
}
