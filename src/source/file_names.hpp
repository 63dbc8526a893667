// The names of a disc's information files, in one place: how DVD-Video spells them, how
// a name found in a folder or on a disc is read whatever its case, and which spelling is
// taken when several differ only in case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file number of VIDEO_TS.IFO; title sets are numbered 1 to 99.
inline constexpr unsigned VIDEO_MANAGER = 0;
inline constexpr unsigned LAST_TITLE_SET = 99;

// The folder that holds a disc's information files, as DVD-Video spells it.
inline constexpr std::string_view VIDEO_TS_FOLDER = "VIDEO_TS";

// A file's name as DVD-Video spells it: VIDEO_TS.IFO, VTS_01_0.IFO, or .BUP for the
// backup. `number` is VIDEO_MANAGER or a title set.
std::string ifoInformationFileName(unsigned number, bool backup = false);

// The video object files beside an information file: VIDEO_TS.VOB, the video manager's
// menus; VTS_01_0.VOB, a title set's menus; VTS_01_1.VOB to VTS_01_9.VOB, its titles.
inline constexpr unsigned MENU_VOB = 0;        // the part that holds the menus
inline constexpr unsigned LAST_TITLE_VOB = 9;  // a title set's titles are parts 1 to 9

// A VOB's name as DVD-Video spells it: part MENU_VOB of `number` (VIDEO_MANAGER or a
// title set), or for a title set a part 1 to LAST_TITLE_VOB of its titles.
std::string ifoVobName(unsigned number, unsigned part);

// The menu VOB beside an information file: VIDEO_TS.VOB, VTS_01_0.VOB.
std::string ifoMenuVobName(unsigned number);

// Whether `name` is a VOB of the disc, in any case: its file number and part.
struct VobFileName {
  unsigned number = VIDEO_MANAGER;
  unsigned part = MENU_VOB;
};
std::optional<VobFileName> vobFileName(std::string_view name);

// Whether two names are the same but for the case of their ASCII letters, as DVD-Video
// names are matched on discs and in folders.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Whether `name` is one of the disc's information files, in any case: its file number
// (VIDEO_MANAGER, or 1 to 99 for a title set) and whether it is the backup copy.
struct InformationFileName {
  unsigned number = VIDEO_MANAGER;
  bool backup = false;
};
std::optional<InformationFileName> informationFileName(std::string_view name);

// The extension of an information file's other copy, without its dot: "BUP" for a name
// that ends in .IFO, "IFO" for one that ends in .BUP, in any case; nothing for any other.
std::optional<std::string_view> otherCopyExtension(std::string_view name);

// Of names that differ only in case, the one taken, in folders and on images alike: the
// exact upper-case spelling `upperCase`, else the first in byte order. Called for each
// name seen, in any order; `kept` holds the winner so far.
void keepPreferredSpelling(std::optional<std::string>& kept, std::string_view candidate,
                           std::string_view upperCase);
