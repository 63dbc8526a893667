// The disc's information files as every view over the disc reads them: each loaded on
// the first call that needs it and kept, so that the overview, the command listing, the
// trace and the menus' buttons of one run read one copy. The lines a load says (cut
// tables, read errors) go to the first output that does not discard them, once, where
// that view would have loaded the file itself: a view that reads a file quietly first
// (the listing's first pass) leaves them for the view that says them.
//
// The copy keeps the video manager and the last `keptTitleSets` title sets read, within
// KEPT_BYTES together: on a disc of more title sets (or a hostile one whose files hold
// more) the oldest are let go, and loaded again when asked for. The listing, whose two
// passes read every file, keeps them all; the overview and the trace, where the trace
// reads again only the few title sets it plays, keep KEPT_TITLE_SETS: kept past that, a
// disc of 99 small title sets would cost --titles more in fresh memory than the loads it
// saves.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_view.hpp"
#include "io/output.hpp"
#include "report/ifo_main.hpp"
#include "source/disc.hpp"

class DiscFiles {
 public:
  static constexpr std::uint64_t KEPT_BYTES = std::uint64_t{256} << 20;
  static constexpr std::size_t KEPT_TITLE_SETS = 8;

  explicit DiscFiles(const Disc& disc, std::size_t keptTitleSets = KEPT_TITLE_SETS)
      : disc_(disc), keptTitleSets_(keptTitleSets) {}
  DiscFiles(const DiscFiles&) = delete;
  DiscFiles& operator=(const DiscFiles&) = delete;

  const Disc& disc() const { return disc_; }

  // File `number` (VIDEO_MANAGER or a title set) as the disc loads it, whatever kind it
  // turns out to be; null when it is not there or cannot be read.
  std::shared_ptr<const ifo_t> file(Output& out, unsigned number);

  // The video manager's menu VOBU address map, which its loader does not load: read once
  // from the sector its header names where a title set's does; nothing when it names none or the
  // table cannot be read.
  std::optional<ByteView> managerMenuVobuMap(Output& out);

  // The menu VOBU address map of file `number`: a title set's as its loader loaded it,
  // the video manager's as above. Its bytes stay while the file is kept: until the next
  // load at the earliest.
  std::optional<ByteView> menuVobuMap(Output& out, unsigned number);

 private:
  struct Loaded {
    std::shared_ptr<const ifo_t> ifo;
    bool loaded = false;    // tried; `ifo` may still be null
    bool released = false;  // let go to keep within KEPT_BYTES
    std::string lines;      // what its load said
    bool said = false;
  };
  struct LoadedMap {
    std::vector<std::uint8_t> bytes;
    bool loaded = false;
    std::string lines;
    bool said = false;
  };

  // Says `lines` on `out` once, unless `out` discards them.
  static void say(Output& out, const std::string& lines, bool& said);
  void keepWithin(unsigned kept);

  const Disc& disc_;
  std::size_t keptTitleSets_;
  std::map<unsigned, Loaded> files_;
  LoadedMap managerMap_;
  std::uint64_t held_ = 0;         // the bytes of the files kept
  std::deque<unsigned> keptSets_;  // the title sets kept, the oldest first
};
