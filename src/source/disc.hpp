// A disc as the views over all of its information files see it: which files it holds
// and how to load each one. The source that opened the disc builds it; the views never
// learn where the bytes come from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "source/file_names.hpp"
#include "report/ifo_main.hpp"
#include "source/menu_vob.hpp"
#include "io/output.hpp"

// How a view over a disc ended. Views return it; the driver alone turns it into the
// process's exit status.
enum class ViewOutcome : std::uint8_t {
  PRINTED,  // the view was printed, findings or not
  FAILED,   // no file of the disc loaded as what its name says, or no such title
  CUT,      // a JSON document the output budget cut: closed where it stood, "truncated"
};

// One of the disc's information files that a view cannot read though the disc names it:
// its .IFO missing while its .BUP is there, listed but with an unreadable file entry, cut
// by the end of the image, or with an unreadable header. Said once on standard error and
// in the view, each with the remedy when there is one.
struct UnusableFile {
  unsigned number = 0;  // VIDEO_MANAGER or a title set
  // In the view: "VTS_02_0.IFO: missing; its backup is there: try --backup".
  std::string flag;
  // On standard error: "ifo-report: disc.iso: VIDEO_TS/VTS_02_0.IFO is missing, ...\n".
  std::string line;
};

// One of the disc's video object files: VIDEO_TS.VOB, VTS_nn_0.VOB (a title set's
// menus), VTS_nn_1.VOB to VTS_nn_9.VOB (its titles).
struct VobFile {
  unsigned number = VIDEO_MANAGER;  // or a title set
  unsigned part = MENU_VOB;         // 0 the menus, 1 to 9 the titles
  std::string name;                 // as the disc spells it, printable
  std::uint64_t bytes = 0;          // its size, as listed or as its extents hold
  // A file of an image that reaches past the image's end: the bytes of it the image
  // holds, `bytes` being the size its entry gives.
  std::optional<std::uint64_t> held{};
};

struct Disc {
  std::string source;                  // the disc as output names it: the argument as given
  std::optional<std::string> volume;   // the file system's volume name (images and drives)
  bool hasManager = false;             // VIDEO_TS.IFO is on the disc, and can be read
  std::vector<unsigned> titleSets;     // title sets whose file is there and can be, ascending
  std::vector<UnusableFile> unusable;  // ascending by number; in neither of the two above
  // A line on standard error for each VOB file the image cut short, by number and part:
  // "ifo-report: disc.iso: VIDEO_TS/VTS_02_1.VOB lies past the end of the image: ...\n".
  std::vector<std::string> cutFiles;
  // The disc's VOB files, by number and part; null for a disc whose VOBs are not at
  // hand, such as one built of information files alone.
  std::optional<std::vector<VobFile>> vobFiles;
  // Loads file `number` (VIDEO_MANAGER, or one of titleSets) with its read diagnostics
  // on `out`; null when it is not there or cannot be read. Each call loads afresh, so a
  // view holds one file at a time.
  std::function<std::unique_ptr<ifo_t>(Output& out, unsigned number)> load;
  // The menu VOB of file `number` where it lies on the disc; nothing when the disc does
  // not hold it (or it cannot be opened: said on `out`). Empty for a disc whose VOBs are
  // not at hand, such as one built of information files alone.
  std::function<std::optional<MenuVob>(Output& out, unsigned number)> menuVob;
  // Loads one more table of file `number` as the loader loads the others, for a table
  // its kind does not load (the video manager's menu VOBU address map); empty when it
  // cannot. Empty for a disc built of loaded tables alone.
  std::function<std::vector<std::uint8_t>(Output& out, unsigned number, const TableRequest& table)>
      loadTable;

  // File `number`'s reason why it cannot be read, or null.
  const UnusableFile* unusableFile(unsigned number) const {
    for (const UnusableFile& file : unusable) {
      if (file.number == number) {
        return &file;
      }
    }
    return nullptr;
  }
};
