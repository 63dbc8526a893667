#include "source/source.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "io/view_text.hpp"

namespace {

using Opened = std::variant<std::shared_ptr<const Source>, SourceError>;

// A folder's entries that matter: the information files by (number, backup), and the
// VIDEO_TS folder, each in the spelling that wins when several differ only in case.
struct Listing {
  struct Entry {
    std::string name;
    std::uint64_t bytes = 0;
  };
  std::map<std::pair<unsigned, bool>, Entry> files;
  // Names of information files that are no plain file (a FIFO, a directory, a link that
  // leads nowhere) or cannot be looked at, with what they are: "is a FIFO, not a file".
  struct NotAFile {
    std::string name;
    std::string what;
  };
  std::map<std::pair<unsigned, bool>, NotAFile> notFiles;
  std::map<unsigned, std::string> menuVobs;             // by file number
  std::map<std::pair<unsigned, unsigned>, Entry> vobs;  // every VOB, by number and part
  std::optional<std::string> videoTs;
};

std::string upperCaseName(InformationFileName file) {
  return ifoInformationFileName(file.number, file.backup);
}

// What a name in a folder is when it is no plain file, as a predicate: "is a FIFO, not a
// file"; `error` is stat's when it failed.
std::string notAFile(int dirFd, const char* name, const struct stat& status, int error) {
  if (error != 0) {
    struct stat link {};
    if (::fstatat(dirFd, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
      return std::string("is a symbolic link that cannot be followed: ") + std::strerror(error);
    }
    return std::string("cannot be looked at: ") + std::strerror(error);
  }
  if (S_ISDIR(status.st_mode)) {
    return "is a directory, not a file";
  }
  if (S_ISFIFO(status.st_mode)) {
    return "is a FIFO, not a file";
  }
  if (S_ISCHR(status.st_mode)) {
    return "is a character device, not a file";
  }
  if (S_ISBLK(status.st_mode)) {
    return "is a block device, not a file";
  }
  if (S_ISSOCK(status.st_mode)) {
    return "is a socket, not a file";
  }
  return "is not a plain file";
}

std::optional<Listing> listFolder(const std::string& path, int& error) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) {
    error = errno;
    return std::nullopt;
  }
  std::map<std::pair<unsigned, bool>, std::optional<std::string>> files;
  std::map<std::string, std::uint64_t> sizes;
  std::map<unsigned, std::optional<std::string>> menuVobs;
  std::map<std::pair<unsigned, unsigned>, std::optional<std::string>> vobs;
  Listing listing;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    struct stat status {};
    const int statError = ::fstatat(::dirfd(dir.get()), entry->d_name, &status, 0) != 0 ? errno : 0;
    if (const auto file = informationFileName(name);
        file && (statError != 0 || !S_ISREG(status.st_mode))) {
      listing.notFiles.try_emplace(
          {file->number, file->backup},
          Listing::NotAFile{name, notAFile(::dirfd(dir.get()), entry->d_name, status, statError)});
    }
    if (statError != 0) {
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      if (equalsIgnoringCase(name, VIDEO_TS_FOLDER)) {
        keepPreferredSpelling(listing.videoTs, name, VIDEO_TS_FOLDER);
      }
    } else if (S_ISREG(status.st_mode)) {
      if (const auto file = informationFileName(name)) {
        keepPreferredSpelling(files[{file->number, file->backup}], name, upperCaseName(*file));
        sizes[name] = static_cast<std::uint64_t>(status.st_size);
      } else if (const auto vob = vobFileName(name)) {
        if (vob->part == MENU_VOB) {
          keepPreferredSpelling(menuVobs[vob->number], name, ifoMenuVobName(vob->number));
        }
        keepPreferredSpelling(vobs[{vob->number, vob->part}], name,
                              ifoVobName(vob->number, vob->part));
        sizes[name] = static_cast<std::uint64_t>(status.st_size);
      }
    }
  }
  for (auto& [key, name] : files) {
    listing.files[key] = {*name, sizes[*name]};
    listing.notFiles.erase(key);  // a plain file of the name wins
  }
  for (auto& [number, name] : menuVobs) {
    listing.menuVobs[number] = *name;
  }
  for (auto& [key, name] : vobs) {
    listing.vobs[key] = {*name, sizes[*name]};
  }
  return listing;
}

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
  if (listing->files.empty() && listing->notFiles.empty() && listing->videoTs) {
    inside = *listing->videoTs;
    folder = joined(path, inside);
    listing = listFolder(folder, error);
    if (!listing) {
      return SourceError{.failure = SourceFailure::OPEN_FAILED, .error = error, .name = inside};
    }
    if (listing->files.empty() && listing->notFiles.empty()) {
      return SourceError{.failure = SourceFailure::NO_INFORMATION, .name = inside};
    }
  }
  if (listing->files.empty() && listing->notFiles.empty()) {
    return SourceError{.failure = SourceFailure::NO_DISC};
  }
  auto source = std::make_shared<Source>();
  source->kind = SourceKind::FOLDER;
  source->argument = argument;
  for (const auto& [key, entry] : listing->files) {
    source->files.push_back({key.first, key.second, joined(inside, entry.name),
                             joined(folder, entry.name), entry.bytes, std::nullopt});
  }
  for (const auto& [key, entry] : listing->notFiles) {
    SourceFile file{key.first,
                    key.second,
                    joined(inside, printableName(entry.name)),
                    joined(folder, entry.name),
                    0,
                    std::nullopt};
    file.notReadable = entry.what;
    source->unreadable.push_back(std::move(file));
  }
  for (const auto& [number, name] : listing->menuVobs) {
    source->menuVobs.push_back(
        {number, false, joined(inside, name), joined(folder, name), 0, std::nullopt});
  }
  for (const auto& [key, entry] : listing->vobs) {
    source->vobFiles.push_back({key.first, key.second, printableName(entry.name), entry.bytes});
  }
  return source;
}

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
    case ImageFailure::CROWDED:
      return SourceError{.failure = SourceFailure::CROWDED, .number = MOST_DIRECTORY_ENTRIES};
    case ImageFailure::NO_INFORMATION:
      break;
  }
  return SourceError{.failure = SourceFailure::NO_INFORMATION, .name = folder};
}

// The entries of an image with an information file's name that are no plain file,
// where no plain file has its number and kind, as unreadable files of `source`.
void listNotFiles(const DiscImage& image,
                  const std::map<std::pair<unsigned, bool>, std::optional<std::string>>& names,
                  Source& source) {
  std::set<std::pair<unsigned, bool>> listed;
  for (const ImageEntry& entry : image.notFiles()) {
    const auto file = informationFileName(entry.name);
    if (names.contains({file->number, file->backup}) ||
        !listed.insert({file->number, file->backup}).second) {
      continue;
    }
    SourceFile unreadable{
        file->number, file->backup, image.folder() + "/" + printableName(entry.name), {}, 0,
        std::nullopt};
    unreadable.notReadable = entry.notAFile;
    source.unreadable.push_back(std::move(unreadable));
  }
}

// Every VOB the directory lists beside an information file (`spellings`, by file
// number), in the spelling that wins, with its size; one that cannot be located is not
// listed, one cut short by the end of the image is listed at the size its entry gives,
// with what the image holds.
void listVobs(const DiscImage& image, const std::map<unsigned, std::string>& spellings,
              Source& source) {
  std::map<std::pair<unsigned, unsigned>, std::optional<std::string>> vobs;
  for (const std::string& name : image.vobNames()) {
    const std::optional<VobFileName> vob = vobFileName(name);
    if (spellings.contains(vob->number)) {
      keepPreferredSpelling(vobs[{vob->number, vob->part}], name,
                            ifoVobName(vob->number, vob->part));
    }
  }
  for (const auto& [key, name] : vobs) {
    if (image.overrun()) {
      break;
    }
    std::optional<std::uint64_t> claimed;
    if (const std::optional<FileLocation> location = image.locate(*name, &claimed)) {
      std::uint64_t bytes = 0;
      for (const Extent& extent : location->extents) {
        bytes += extent.length;
      }
      source.vobFiles.push_back({key.first, key.second, printableName(*name),
                                 claimed.value_or(bytes),
                                 claimed ? std::optional<std::uint64_t>(bytes) : std::nullopt});
    }
  }
}

// An image's files. Its descriptor stays open with the source: every file's location
// points into it.
Opened imageSource(std::string_view argument, SourceKind kind, std::shared_ptr<Descriptor> device,
                   DiscImage& image, std::optional<VolumeCut> shortOfVolume) {
  auto source = std::make_shared<Source>();
  source->cut = shortOfVolume;
  source->kind = kind;
  source->argument = argument;
  source->volume = image.volume();
  source->device = std::move(device);
  std::map<std::pair<unsigned, bool>, std::optional<std::string>> names;
  std::map<std::string, std::size_t> entriesNamed;  // how many entries spell each name
  for (const ImageEntry& entry : image.entries()) {
    const auto file = informationFileName(entry.name);
    keepPreferredSpelling(names[{file->number, file->backup}], entry.name, upperCaseName(*file));
    ++entriesNamed[entry.name];
  }
  for (const std::string& name : image.vobNames()) {
    ++entriesNamed[name];
  }
  for (const auto& [name, count] : entriesNamed) {
    if (count > 1) {
      source->repeatedNames.push_back({image.folder() + "/" + printableName(name), count});
    }
  }
  listNotFiles(image, names, *source);
  for (const auto& [key, name] : names) {
    std::optional<std::uint64_t> cut;
    std::string why;
    SourceFile file{key.first, key.second, image.folder() + "/" + printableName(*name),
                    {},        0,          image.locate(*name, &cut, &why)};
    file.notReadable = why;
    if (!file.location) {
      source->unreadable.push_back(std::move(file));  // listed, but its entry cannot be read
      continue;
    }
    for (const Extent& extent : file.location->extents) {
      file.bytes += extent.length;
    }
    file.claimedPastTheEnd = cut;
    source->files.push_back(std::move(file));
  }
  if (image.overrun()) {
    return imageError({.failure = ImageFailure::OVERRUN}, image.folder());
  }
  // The menu VOBs, located now that the library's handle is open: looked up in the
  // spelling of their information file, then in upper and in lower case. One whose
  // descriptors lead too far is not on the disc as far as the listing goes.
  std::map<unsigned, std::string> spellings;  // a name of each file number, .IFO first
  for (const auto& [key, name] : names) {
    spellings.emplace(key.first, *name);
  }
  for (const auto& [number, name] : spellings) {
    const bool lowerCase = std::islower(static_cast<unsigned char>(name.back())) != 0;
    std::string spelled = name.substr(0, name.size() - 3) + (lowerCase ? "vob" : "VOB");
    std::string lower = ifoMenuVobName(number);
    for (char& c : lower) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const std::string& candidate : {spelled, ifoMenuVobName(number), lower}) {
      if (std::optional<FileLocation> location = image.locate(candidate)) {
        source->menuVobs.push_back({number,
                                    false,
                                    image.folder() + "/" + printableName(candidate),
                                    {},
                                    0,
                                    std::move(location)});
        break;
      }
    }
  }
  listVobs(image, spellings, *source);
  return source;
}

// Whether the bytes at `at` begin as an information file's do, with the identifier of
// a title set or of a video manager; where a disc is needed, such a file stands for its
// folder, and any other is no source at all.
bool beginsAsInformationFile(int fd, std::uint64_t at) {
  std::array<char, 12> identifier{};
  if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      ::pread(fd, identifier.data(), identifier.size(), static_cast<off_t>(at)) !=
          static_cast<ssize_t>(identifier.size())) {
    return false;
  }
  const std::string_view text(identifier.data(), identifier.size());
  return text == "DVDVIDEO-VTS" || text == "DVDVIDEO-VMG";
}

// `device` as an image, or nothing when it bears no mark of a volume and is no block
// device: then it is an information file.
std::optional<Opened> tryImage(Output& out, std::string_view argument,
                               const std::shared_ptr<Descriptor>& device, bool blockDevice) {
  // A file that begins as an information file is one, whatever follows: it is never
  // probed as an image, and costs no read beyond its report's.
  if (beginsAsInformationFile(device->get(), 0)) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> size = imageSize(device->get());
  if (!size) {
    // A descriptor whose size means nothing (/dev/null as standard input): read as a file.
    return blockDevice ? std::optional<Opened>(SourceError{.failure = SourceFailure::NO_UDF})
                       : std::nullopt;
  }
  auto opened = DiscImage::open(out, device->get(), *size);
  if (auto* error = std::get_if<ImageError>(&opened)) {
    const bool noVolume =
        (error->failure == ImageFailure::NO_UDF || error->failure == ImageFailure::UNREADABLE) &&
        !error->volumeFound;
    if (noVolume && !blockDevice) {
      return std::nullopt;
    }
    SourceError refused = imageError(*error, std::string(VIDEO_TS_FOLDER));
    refused.cut = volumeCut(device->get(), *size);
    return refused;
  }
  DiscImage& image = std::get<DiscImage>(opened);
  // The library's handle closes here: every location is known.
  return imageSource(argument, blockDevice ? SourceKind::DEVICE : SourceKind::DISC_IMAGE, device,
                     image, volumeCut(device->get(), *size));
}

// The backup copy that DVD-Video keeps beside every information file (VTS_01_0.BUP
// beside VTS_01_0.IFO), or the other way round. A copied disc may have its names in
// lower case.
std::optional<std::string> siblingBackup(std::string_view path) {
  const std::optional<std::string_view> otherExtension = otherCopyExtension(path);
  if (!otherExtension) {
    return std::nullopt;
  }
  const std::string_view other = *otherExtension;
  const std::string_view extension = path.substr(path.size() - other.size());
  const bool lower = std::islower(static_cast<unsigned char>(extension[0])) != 0;
  std::string candidate(path);
  for (const bool lowerCase : {lower, !lower}) {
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

std::string parentFolder(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) {
    return ".";
  }
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

OpenedSource widened(Opened opened) {
  if (auto* error = std::get_if<SourceError>(&opened)) {
    return std::move(*error);
  }
  return std::get<std::shared_ptr<const Source>>(std::move(opened));
}

SourceError fileOpenFailed(int error, std::string_view context = {}) {
  return SourceError{.failure = SourceFailure::FILE_OPEN_FAILED,
                     .reason = std::string(context) + std::strerror(error)};
}

// An unlinked file in $TMPDIR, or /tmp: made anonymous at once where the file system
// can, otherwise named and then unlinked.
std::variant<std::shared_ptr<Descriptor>, SourceError> temporaryFile(std::string_view what) {
  const char* variable = std::getenv("TMPDIR");
  const std::string directory = variable != nullptr && *variable != '\0' ? variable : "/tmp";
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string path = directory + "/ifo-report-XXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::unlink(path.c_str());
    }
  }
  if (fd < 0) {
    return fileOpenFailed(
        errno, "cannot copy " + std::string(what) + " to a temporary file in " + directory + ": ");
  }
  return std::make_shared<Descriptor>(fd);
}

// The loader seeks, which a pipe cannot: what `source` holds is copied, block by block,
// to a temporary file, which stands for it from then on. `what` names the source in a
// failure. A copy that would pass `ceiling` bytes stops; the copy, unlinked from the
// start, goes with its descriptor.
std::variant<std::shared_ptr<Descriptor>, SourceError> copyToTemporaryFile(int source,
                                                                           std::string_view what,
                                                                           std::uint64_t ceiling) {
  auto made = temporaryFile(what);
  if (std::holds_alternative<SourceError>(made)) {
    return made;
  }
  const std::shared_ptr<Descriptor>& file = std::get<std::shared_ptr<Descriptor>>(made);
  std::array<std::uint8_t, std::size_t{1} << 16> block;
  std::uint64_t copied = 0;
  for (;;) {
    const Filled got = ifoReadStream(source, block);
    if (got.error != 0) {
      return fileOpenFailed(got.error);
    }
    copied += got.bytes;
    if (copied > ceiling) {
      return SourceError{.failure = SourceFailure::PAST_CEILING, .bytes = ceiling};
    }
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), got.bytes);
    if (const int error = writeAll(file->get(), bytes); error != 0) {
      return fileOpenFailed(error, "cannot copy " + std::string(what) + " to a temporary file: ");
    }
    if (got.bytes < block.size()) {
      break;
    }
  }
  return made;
}

// A descriptor as a source: an image when it holds one and it starts at its first byte,
// else an information file read from `start`.
OpenedSource fromDescriptor(Output& out, std::string_view argument,
                            std::shared_ptr<Descriptor> descriptor, std::uint64_t start,
                            std::string backupNote) {
  if (start == 0) {
    if (std::optional<Opened> image = tryImage(out, argument, descriptor, false)) {
      return widened(std::move(*image));
    }
  }
  InformationFile file;
  file.name = printableName(sourceName(argument));
  file.location = FileLocation::from(descriptor->get(), start);
  file.settings.backupNote = std::move(backupNote);
  file.descriptor = std::move(descriptor);
  return file;
}

// Standard input as it stands when it can seek (a redirected file: the information file
// begins where reading it would), else a copy of what it holds.
OpenedSource standardInput(Output& out, std::uint64_t ceiling) {
  const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
  const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
  if (at >= 0 && flags != -1 && (flags & O_ACCMODE) != O_WRONLY) {
    const int copy = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
      return fileOpenFailed(errno);
    }
    return fromDescriptor(out, "-", std::make_shared<Descriptor>(copy),
                          static_cast<std::uint64_t>(at), {});
  }
  auto copied = copyToTemporaryFile(STDIN_FILENO, "standard input", ceiling);
  if (auto* error = std::get_if<SourceError>(&copied)) {
    return std::move(*error);
  }
  return fromDescriptor(out, "-", std::get<std::shared_ptr<Descriptor>>(std::move(copied)), 0, {});
}

// A path that is neither a folder, a regular file nor a block device (a FIFO, a
// character device, /dev/stdin on a pipe, a shell's <(...)), or one that cannot be looked
// at: opened as a file, and a pipe read as "-" is.
OpenedSource streamOrMissing(Output& out, std::string_view argument, std::uint64_t ceiling) {
  const std::string path(argument);
  // Read-only, never created; POSIX does no text translation.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return fileOpenFailed(errno);
  }
  auto descriptor = std::make_shared<Descriptor>(fd);
  if (::lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE) {
    auto copied = copyToTemporaryFile(fd, argument, ceiling);
    if (auto* error = std::get_if<SourceError>(&copied)) {
      return std::move(*error);
    }
    descriptor = std::get<std::shared_ptr<Descriptor>>(std::move(copied));
  }
  return fromDescriptor(out, argument, std::move(descriptor), 0, ifoLooseFileBackupNote(argument));
}

OpenedSource openPath(Output& out, std::string_view argument, bool asDisc, std::uint64_t ceiling) {
  if (argument == "-") {
    return standardInput(out, ceiling);
  }
  const std::string path(argument);
  struct stat status {};
  const bool looked = ::stat(path.c_str(), &status) == 0;
  if (looked && S_ISDIR(status.st_mode)) {
    return widened(folderSource(argument, path));
  }
  if (!looked || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
    return streamOrMissing(out, argument, ceiling);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return SourceError{.failure = SourceFailure::OPEN_FAILED, .error = errno};
  }
  auto descriptor = std::make_shared<Descriptor>(fd);
  if (std::optional<Opened> image = tryImage(out, argument, descriptor, S_ISBLK(status.st_mode))) {
    return widened(std::move(*image));
  }
  if (asDisc) {
    if (!beginsAsInformationFile(fd, 0)) {
      return SourceError{.failure = SourceFailure::NOT_A_DVD_FILE};
    }
    // The folder that holds the file stands for the disc.
    Opened folder = folderSource(argument, parentFolder(argument));
    const auto* source = std::get_if<std::shared_ptr<const Source>>(&folder);
    if (source == nullptr) {
      return widened(std::move(folder));
    }
    auto standing = std::make_shared<Source>(**source);
    const std::size_t slash = argument.find_last_of('/');
    standing->fileFolder =
        std::string(slash == std::string_view::npos ? "" : argument.substr(0, slash + 1));
    return standing;
  }
  InformationFile file;
  file.name = printableName(argument);
  file.location = FileLocation::from(fd, 0);
  file.settings.backupNote = ifoLooseFileBackupNote(argument);
  file.descriptor = std::move(descriptor);
  return file;
}

}  // namespace

std::string_view sourceName(std::string_view argument) {
  return argument == "-" ? std::string_view("standard input") : argument;
}

const SourceFile* Source::findMenuVob(unsigned number) const {
  for (const SourceFile& file : menuVobs) {
    if (file.number == number) {
      return &file;
    }
  }
  return nullptr;
}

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
    if (list == &unreadable && !listed) {
      break;
    }
    for (const SourceFile& file : *list) {
      if (file.number != VIDEO_MANAGER) {
        numbers.push_back(file.number);
      }
    }
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

OpenedSource openDescriptor(Output& out, std::string_view argument, int fd) {
  return fromDescriptor(out, argument, std::make_shared<Descriptor>(fd), 0, {});
}

OpenedSource openSource(Output& out, std::string_view argument, bool asDisc,
                        std::uint64_t standardInputCeiling) {
  OpenedSource opened = openPath(out, argument, asDisc, standardInputCeiling);
  // Where a disc is needed, an information file that is not one (standard input's, a
  // pipe's), or one that cannot even be opened, is no disc.
  if (!asDisc) {
    return opened;
  }
  if (auto* error = std::get_if<SourceError>(&opened);
      error != nullptr && error->failure == SourceFailure::FILE_OPEN_FAILED) {
    // The system's reason is the whole story: no file was going to be reported.
    error->failure = SourceFailure::PATH_FAILED;
    return opened;
  }
  if (const auto* file = std::get_if<InformationFile>(&opened)) {
    return SourceError{.failure =
                           beginsAsInformationFile(file->location.fd, file->location.firstByte())
                               ? SourceFailure::NOT_A_DISC
                               : SourceFailure::NOT_A_DVD_FILE};
  }
  return opened;
}

namespace {

// How much of `file` an image holds when its bytes reach past the image's end; nothing
// for a file the image holds whole, and for a folder's file, which ends where it ends.
struct CutShort {
  std::uint64_t held = 0;
  std::uint64_t bytes = 0;
};
std::optional<CutShort> cutShort(const SourceFile& file) {
  if (!file.claimedPastTheEnd) {
    return std::nullopt;
  }
  return CutShort{file.bytes, *file.claimedPastTheEnd};
}

// The error that reading the first sector of an image's file meets, or 0. A folder's
// file is opened and read by its loader, which names its own failures.
int headerError(const SourceFile& file) {
  if (!file.location || file.location->extents.empty()) {
    return 0;
  }
  const Extent& first = file.location->extents.front();
  std::array<std::uint8_t, SECTOR_SIZE> sector{};
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(
      {sector.size(), first.length, file.location->size.value_or(sector.size())}));
  if (length == 0 ||
      first.position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return 0;
  }
  for (;;) {
    if (::pread(file.location->fd, sector.data(), length, static_cast<off_t>(first.position)) >=
        0) {
      return 0;
    }
    if (errno != EINTR) {
      return errno;
    }
  }
}

// Whether a view, or --backup, can read `file`: it is there, whole, and its header reads.
bool readable(const SourceFile* file) {
  return file != nullptr && !cutShort(*file) && headerError(*file) == 0;
}

SourceError missing(const Source& source, unsigned number, bool backup) {
  const std::string wanted = upperCaseName({number, backup});
  const std::string other = upperCaseName({number, !backup});
  const SourceFile* present = source.find(number, !backup);
  for (const SourceFile& listed : source.unreadable) {
    if (listed.number == number && listed.backup == backup && !listed.notReadable.empty()) {
      return SourceError{.failure = SourceFailure::NOT_A_FILE,
                         .number = number,
                         .name = listed.name,
                         .other = readable(present) ? present->name : std::string(),
                         .reason = listed.notReadable,
                         .otherIsBackup = !backup};
    }
    if (listed.number == number && listed.backup == backup) {
      return SourceError{.failure = SourceFailure::UNREADABLE_FILE,
                         .number = number,
                         .name = listed.name,
                         .other = readable(present) ? present->name : std::string(),
                         .otherIsBackup = !backup};
    }
  }
  if (present != nullptr) {
    // Named as the disc spells the copy that is there.
    const std::string there = present->name;
    const std::string prefix = there.substr(0, there.size() - wanted.size());
    return SourceError{
        .failure = backup ? SourceFailure::ONLY_ORIGINAL : SourceFailure::ONLY_BACKUP,
        .number = number,
        .name = prefix + wanted,
        .other = there};
  }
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
  if (selection.all) {
    chosen.push_back(choose(source, VIDEO_MANAGER, selection.backup));
    for (const unsigned number : source.titleSets(true)) {
      chosen.push_back(choose(source, number, selection.backup));
    }
    return chosen;
  }
  const unsigned number = selection.titleSet.value_or(VIDEO_MANAGER);
  const std::vector<unsigned> listed = source.titleSets(true);
  if (number != VIDEO_MANAGER && !std::binary_search(listed.begin(), listed.end(), number)) {
    return SourceError{
        .failure = SourceFailure::NO_TITLE_SET, .number = number, .titleSets = listed};
  }
  Chosen one = choose(source, number, selection.backup);
  if (auto* error = std::get_if<SourceError>(&one)) {
    return std::move(*error);
  }
  chosen.push_back(one);
  return chosen;
}

namespace {

// A ceiling in the largest unit that states it exactly.
struct SizeInWords {
  std::uint64_t count;
  const char* unit;
};
SizeInWords sizeInWords(std::uint64_t bytes) {
  constexpr std::uint64_t GIB = std::uint64_t{1} << 30;
  constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
  if (bytes != 0 && bytes % GIB == 0) {
    return {bytes / GIB, "GiB"};
  }
  if (bytes != 0 && bytes % MIB == 0) {
    return {bytes / MIB, "MiB"};
  }
  return {bytes, "bytes"};
}

// "1 to 3", "1, 2, 4 to 6", "none".
std::string numberRuns(const std::vector<unsigned>& numbers) {
  return numbers.empty() ? "none" : ifoNumberRuns(numbers);
}

}  // namespace

namespace {

// 1048576 as "1,048,576".
std::string groupedDigits(std::uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      text.push_back(',');
    }
    text.push_back(digits[i]);
  }
  return text;
}

}  // namespace

// Past 80 lines: one case per kind of failure, each printing its own lines where they are
// read, as one table of formats.
void printSourceError(Output& out, std::string_view given, const SourceError& error) {
  // The names a disc gives (VIDEO_TS, VTS_01_0.IFO, in any case) print as they are.
  const std::string argument = printableName(sourceName(given));
  switch (error.failure) {
    case SourceFailure::OPEN_FAILED:
      if (error.name.empty()) {
        out.error<"ifo-report: %s: %s\n">(argument, std::strerror(error.error));
      } else {  // the VIDEO_TS folder inside it
        out.error<"ifo-report: %s: %s: %s\n">(argument, std::string_view(error.name),
                                              std::strerror(error.error));
      }
      break;
    case SourceFailure::NOT_A_FILE:
      if (error.other.empty()) {
        out.error<"ifo-report: %s: %s %s\n">(argument, std::string_view(error.name),
                                             std::string_view(error.reason));
      } else {
        out.error<"ifo-report: %s: %s %s; its copy %s can: try %s\n">(
            argument, std::string_view(error.name), std::string_view(error.reason),
            std::string_view(error.other), error.otherIsBackup ? "--backup" : "without --backup");
      }
      break;
    case SourceFailure::FILE_OPEN_FAILED:
      out.error<"error opening file %s.\n">(printableName(given));
      out.error<"ifo-report: %s: %s\n">(argument, std::string_view(error.reason));
      break;
    case SourceFailure::PAST_CEILING: {
      const SizeInWords words = sizeInWords(error.bytes);
      out.error<"ifo-report: %s: more than %d %s: not an information file or a disc image\n">(
          argument, words.count, words.unit);
      break;
    }
    case SourceFailure::NOT_A_DVD_FILE:
      out.error<"ifo-report: %s: neither a DVD-Video information file nor a disc image\n">(
          argument);
      break;
    case SourceFailure::PATH_FAILED:
      out.error<"ifo-report: %s: %s\n">(argument, std::string_view(error.reason));
      break;
    case SourceFailure::NOT_A_DISC:
      out.error<
          "ifo-report: %s: an information file, not a disc: give its folder or the disc "
          "image\n">(argument);
      break;
    case SourceFailure::DISC_FILE_OPEN_FAILED:
      out.error<"ifo-report: %s: %s: %s\n">(argument, std::string_view(error.name),
                                            std::strerror(error.error));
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
    case SourceFailure::CROWDED: {
      const std::string most = groupedDigits(error.number);
      out.error<
          "ifo-report: %s: a directory of the disc holds more than %s entries, which no "
          "DVD-Video disc does: it is not read\n">(argument, std::string_view(most));
      break;
    }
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
    case SourceFailure::PAST_THE_END: {
      const std::string held = groupedDigits(error.held);
      const std::string bytes = groupedDigits(error.bytes);
      if (error.other.empty()) {
        out.error<
            "ifo-report: %s: %s lies past the end of the image (the image holds %s of its %s "
            "bytes)\n">(argument, std::string_view(error.name), std::string_view(held),
                        std::string_view(bytes));
      } else {
        out.error<
            "ifo-report: %s: %s lies past the end of the image (the image holds %s of its %s "
            "bytes); its copy %s is whole: try %s\n">(
            argument, std::string_view(error.name), std::string_view(held), std::string_view(bytes),
            std::string_view(error.other), error.otherIsBackup ? "--backup" : "without --backup");
      }
      break;
    }
    case SourceFailure::EMPTY_ON_DISC:
      if (error.other.empty()) {
        out.error<"ifo-report: %s: %s holds no bytes on the disc\n">(argument,
                                                                     std::string_view(error.name));
      } else {
        out.error<"ifo-report: %s: %s holds no bytes on the disc; its copy %s can: try %s\n">(
            argument, std::string_view(error.name), std::string_view(error.other),
            error.otherIsBackup ? "--backup" : "without --backup");
      }
      break;
    case SourceFailure::HEADER_UNREADABLE:
      if (error.other.empty()) {
        out.error<"ifo-report: %s: %s: its header cannot be read: %s\n">(
            argument, std::string_view(error.name), std::strerror(error.error));
      } else {
        out.error<"ifo-report: %s: %s: its header cannot be read: %s; its copy %s can: try %s\n">(
            argument, std::string_view(error.name), std::strerror(error.error),
            std::string_view(error.other), error.otherIsBackup ? "--backup" : "without --backup");
      }
      break;
    case SourceFailure::UNREADABLE_FILE:
      if (error.other.empty()) {
        out.error<"ifo-report: %s: %s is on the disc, but its file entry cannot be read\n">(
            argument, std::string_view(error.name));
      } else {
        out.error<
            "ifo-report: %s: %s is on the disc, but its file entry cannot be read; its copy %s "
            "can: try %s\n">(argument, std::string_view(error.name), std::string_view(error.other),
                             error.otherIsBackup ? "--backup" : "without --backup");
      }
      break;
  }
}

void printRepeatedNames(Output& out, const Source& source) {
  for (const auto& [name, count] : source.repeatedNames) {
    const std::string entries = count == 2 ? std::string("two") : groupedDigits(count);
    out.error<"ifo-report: %s: %s entries named %s: the first is read\n">(
        printableName(sourceName(source.argument)), std::string_view(entries),
        std::string_view(name));
  }
}

void printVolumeCut(Output& out, std::string_view argument, const VolumeCut& cut) {
  out.error<"ifo-report: %s: the image holds %s of the volume's %s sectors: it is cut\n">(
      printableName(sourceName(argument)), std::string_view(groupedDigits(cut.held)),
      std::string_view(groupedDigits(cut.sectors)));
}

std::string ifoLooseFileBackupNote(std::string_view path) {
  const std::optional<std::string> backup = siblingBackup(path);
  return backup ? format<"ifo-report: note: the backup %s holds the same tables; try it\n">(
                      printableName(*backup))
                : std::string();
}

std::string bannerName(const Source& source, const SourceFile& file) {
  if (!source.fileFolder) {
    return printableName(source.argument) + ": " + file.name;
  }
  const std::size_t slash = file.name.find_last_of('/');
  return printableName(*source.fileFolder) +
         (slash == std::string::npos ? file.name : file.name.substr(slash + 1));
}

std::variant<InformationFile, SourceError> openDiscFile(std::shared_ptr<const Source> source,
                                                        const SourceFile& file) {
  InformationFile opened;
  opened.name = printableName(source->argument) + ": " + file.name;
  if (file.location) {
    opened.location = *file.location;
    opened.settings.discSectors = true;
    // Offered only when it can be read: a copy that the image holds whole, its header
    // readable.
    if (const SourceFile* other = source->find(file.number, !file.backup); readable(other)) {
      opened.settings.backupNote =
          file.backup
              ? format<
                    "ifo-report: note: %s on the disc holds the same tables; try it without "
                    "--backup\n">(std::string_view(other->name))
              : format<
                    "ifo-report: note: the backup %s on the disc holds the same tables; try "
                    "--backup\n">(std::string_view(other->name));
    }
    opened.source = std::move(source);
    return opened;
  }
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return SourceError{
        .failure = SourceFailure::DISC_FILE_OPEN_FAILED, .error = errno, .name = file.name};
  }
  opened.descriptor = std::make_shared<Descriptor>(fd);
  opened.location = FileLocation::from(fd, 0);
  opened.settings.backupNote = ifoLooseFileBackupNote(file.path);
  return opened;
}

std::unique_ptr<ifo_t> loadInformationFile(Output& out, const InformationFile& file,
                                           std::uint64_t memoryCeiling) {
  LoadSettings settings = file.settings;
  settings.memoryCeiling = memoryCeiling;
  return ifoInit(out, file.location, settings);
}

namespace {

// The tables the views read: the title search or part-of-title table, the program
// chain tables, the title cell address table (the titles' sectors) and the menu VOBU
// map (the buttons). The time map, the menu cell address table and the title VOBU map,
// which hold most of a title set's bytes, only the report prints.
constexpr std::uint16_t VIEW_TABLE_SLOTS =
    ifoSlotBit(SLOT_TITLE_INDEX) | ifoSlotBit(SLOT_TITLE_PGCIT) | ifoSlotBit(SLOT_MENU_PGCIT) |
    ifoSlotBit(SLOT_TITLE_CELL_ADDR) | ifoSlotBit(SLOT_MENU_VOBU_MAP);

// Why a view cannot read file `number` of the kind chosen, or nothing when it can.
std::optional<SourceError> unusableBecause(const Source& source, unsigned number, bool backup) {
  const SourceFile* file = source.find(number, backup);
  if (file == nullptr) {
    return missing(source, number, backup);
  }
  // The other copy is read only for a file that cannot be: a usable file, as most are,
  // costs no read of its backup's header.
  const auto copy = [&source, number, backup] {
    const SourceFile* other = source.find(number, !backup);
    return readable(other) ? other->name : std::string();
  };
  if (const std::optional<CutShort> cut = cutShort(*file)) {
    return SourceError{.failure = SourceFailure::PAST_THE_END,
                       .number = number,
                       .name = file->name,
                       .other = copy(),
                       .bytes = cut->bytes,
                       .held = cut->held,
                       .otherIsBackup = !backup};
  }
  if (file->bytes == 0) {  // as an image lists it, or as a folder's file is
    return SourceError{.failure = SourceFailure::EMPTY_ON_DISC,
                       .number = number,
                       .name = file->name,
                       .other = copy(),
                       .otherIsBackup = !backup};
  }
  if (const int error = headerError(*file); error != 0) {
    return SourceError{.failure = SourceFailure::HEADER_UNREADABLE,
                       .error = error,
                       .number = number,
                       .name = file->name,
                       .other = copy(),
                       .otherIsBackup = !backup};
  }
  return std::nullopt;
}

// The few words a view gives an unusable file, after the file's own name.
std::string unusableFlag(const SourceError& error) {
  const std::size_t slash = error.name.find_last_of('/');
  const std::string name = slash == std::string::npos ? error.name : error.name.substr(slash + 1);
  const std::string copy = error.other.empty()   ? std::string()
                           : error.otherIsBackup ? "; its backup can: try --backup"
                                                 : "; its original can: try without --backup";
  switch (error.failure) {
    case SourceFailure::ONLY_BACKUP:
      return name + ": missing; its backup is there: try --backup";
    case SourceFailure::ONLY_ORIGINAL:
      return name + ": missing; its original is there: try without --backup";
    case SourceFailure::UNREADABLE_FILE:
      return name + ": its file entry cannot be read" + copy;
    case SourceFailure::NOT_A_FILE:
      return name + ": it " + error.reason + copy;
    case SourceFailure::PAST_THE_END:
      return name + ": it lies past the end of the image" + copy;
    case SourceFailure::HEADER_UNREADABLE:
      return name + ": its header cannot be read: " + std::strerror(error.error) + copy;
    case SourceFailure::EMPTY_ON_DISC:
      return name + ": it holds no bytes" + copy;
    default:
      return name + ": it cannot be read";
  }
}

// The loader's lines about one of a disc's files, each naming the file: a view reads
// many, and the fixed report's forms ("ifoReadLB: ...", "ifo-report: warning: ...") say
// nothing of which. Notes name the copy they offer already and stay as they are.
std::string namedLines(std::string_view lines, std::string_view name) {
  constexpr std::string_view READ = "ifoReadLB: ";
  constexpr std::string_view WARNING = "ifo-report: warning: ";
  std::string named;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const std::string_view line =
        lines.substr(0, end == std::string_view::npos ? lines.size() : end + 1);
    lines.remove_prefix(line.size());
    if (line.starts_with(READ)) {
      named += "ifo-report: " + std::string(name) + ": " + std::string(line.substr(READ.size()));
    } else if (line.starts_with(WARNING)) {
      named += std::string(WARNING) + std::string(name) + ": " +
               std::string(line.substr(WARNING.size()));
    } else {
      named += line;
    }
  }
  return named;
}

// The line printSourceError prints, as text.
std::string sourceErrorLine(std::string_view argument, const SourceError& error) {
  std::string report;
  std::string line;
  {
    Output out(report, line);
    printSourceError(out, argument, error);
  }
  return line;
}

// The line of each VOB the image cut short.
std::vector<std::string> cutVobLines(const Source& source) {
  // The folder the disc's files lie in, as their names spell it ("VIDEO_TS/").
  const std::string first = source.files.empty() ? std::string() : source.files.front().name;
  const std::string folder = first.substr(0, first.find_last_of('/') + 1);
  std::vector<std::string> lines;
  for (const VobFile& vob : source.vobFiles) {
    if (vob.held) {
      lines.push_back(
          format<
              "ifo-report: %s: %s%s lies past the end of the image: it holds %s of its %s bytes\n">(
              printableName(sourceName(source.argument)), std::string_view(folder),
              std::string_view(vob.name), std::string_view(groupedDigits(*vob.held)),
              std::string_view(groupedDigits(vob.bytes))));
    }
  }
  return lines;
}

}  // namespace

// Past 80 lines: the disc's three loaders are written where they capture the source, so
// that each reads as what the disc hands the views.
Disc discOf(std::shared_ptr<const Source> source, bool backup, std::uint64_t memoryCeiling) {
  Disc disc;
  disc.source = sourceName(source->argument);
  disc.volume = source->volume;
  disc.vobFiles = source->vobFiles;
  disc.cutFiles = cutVobLines(*source);
  std::vector<unsigned> numbers{VIDEO_MANAGER};
  const std::vector<unsigned> titleSets = source->titleSets(true);
  numbers.insert(numbers.end(), titleSets.begin(), titleSets.end());
  for (const unsigned number : numbers) {
    std::optional<SourceError> why = unusableBecause(*source, number, backup);
    if (why && why->failure == SourceFailure::NEITHER) {
      continue;  // no copy of it at all: the views say so in their own words
    }
    if (why) {
      disc.unusable.push_back(
          {number, unusableFlag(*why), sourceErrorLine(source->argument, *why)});
    } else if (number == VIDEO_MANAGER) {
      disc.hasManager = true;
    } else {
      disc.titleSets.push_back(number);
    }
  }
  disc.load = [source, backup, memoryCeiling](Output& out,
                                              unsigned number) -> std::unique_ptr<ifo_t> {
    const SourceFile* file = source->find(number, backup);
    if (file == nullptr) {
      return nullptr;
    }
    auto opened = openDiscFile(source, *file);
    if (const auto* error = std::get_if<SourceError>(&opened)) {
      printSourceError(out, source->argument, *error);
      return nullptr;
    }
    InformationFile& information = std::get<InformationFile>(opened);
    information.settings.tableSlots = VIEW_TABLE_SLOTS;
    std::string unused;
    std::string lines;
    std::unique_ptr<ifo_t> ifo;
    {
      Output captured(unused, lines);
      ifo = loadInformationFile(captured, information, memoryCeiling);
    }
    if (!lines.empty()) {
      out.error<"%s">(std::string_view(namedLines(lines, information.name)));
    }
    return ifo;
  };
  disc.loadTable = [source, backup, memoryCeiling](
                       Output& out, unsigned number,
                       const TableRequest& request) -> std::vector<std::uint8_t> {
    const SourceFile* file = source->find(number, backup);
    if (file == nullptr) {
      return {};
    }
    auto opened = openDiscFile(source, *file);
    if (const auto* error = std::get_if<SourceError>(&opened)) {
      printSourceError(out, source->argument, *error);
      return {};
    }
    const InformationFile& information = std::get<InformationFile>(opened);
    LoadSettings settings = information.settings;
    settings.memoryCeiling = memoryCeiling;
    ReadContext ctx{.out = out, .file = information.location, .settings = settings};
    LoadedBytes storage;
    std::array<TableBytes, 1> loaded{};
    ifoReadTables(ctx, std::span(&request, 1), loaded, storage);
    if (!loaded[0]) {
      return {};
    }
    return {loaded[0]->begin(), loaded[0]->end()};
  };
  disc.menuVob = [source](Output& out, unsigned number) -> std::optional<MenuVob> {
    const SourceFile* file = source->findMenuVob(number);
    if (file == nullptr) {
      return std::nullopt;
    }
    const std::string name = ifoMenuVobName(number);
    if (file->location) {
      LoadSettings settings;
      settings.discSectors = true;  // an unreadable sector is named as the disc's too
      return MenuVob(name, *file->location, settings, source);
    }
    const int fd = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      out.warn<"%s: %s; its buttons are not read">(std::string_view(file->name),
                                                   std::strerror(errno));
      return std::nullopt;
    }
    auto descriptor = std::make_shared<const Descriptor>(fd);
    return MenuVob(name, FileLocation::from(fd, 0), LoadSettings{}, std::move(descriptor));
  };
  return disc;
}
