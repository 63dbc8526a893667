// The one walk over a list of fixed-width entries: every entry that lies wholly inside
// the view is visited, and the list ends at the first that does not, with one warning.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "io/byte_view.hpp"
#include "io/output.hpp"

// `count` entries of `width` bytes, back to back from `first` in `view`, named for the
// warning: "<table> at 0x<offset>: N of M <entries> lie past the end of the table".
struct EntryList {
  constexpr EntryList(std::string_view tableName, std::string_view entriesName, ByteView inside,
                      std::size_t firstAt, std::size_t entryWidth, std::size_t claimed)
      : table(tableName),
        entries(entriesName),
        view(inside),
        first(firstAt),
        width(entryWidth),
        count(claimed) {}

  std::string_view table;    // "cell playback table"
  std::string_view entries;  // "entries", "search entries"
  ByteView view;
  std::size_t first;
  std::size_t width;
  std::size_t count;  // as many as the file claims

  // How many of the entries, from the first on, lie wholly inside the view.
  constexpr std::size_t whole() const { return view.wholeEntries(first, width, count); }

  // Entry i, one of the whole ones: its own bytes alone.
  constexpr ByteView entry(std::size_t i) const {
    const std::size_t at = first + width * i;
    return ByteView(view.bytes().subspan(at, width), view.origin() + at);
  }

  // The first n entries alone.
  constexpr EntryList head(std::size_t n) const {
    EntryList part = *this;
    part.count = std::min(n, count);
    return part;
  }
};

namespace entry_list_detail {

// The offset named is where the first entry that does not fit begins.
inline void warnCut(Output& out, const EntryList& list, std::size_t whole) {
  out.warn<"%s at 0x%x: %d of %d %s lie past the end of the table">(
      list.table, list.view.origin() + list.first + list.width * whole, list.count - whole,
      list.count, list.entries);
}

}  // namespace entry_list_detail

// Visits each entry that lies wholly inside the view, in order, as visit(entry, index);
// at the first that does not, the list ends with one warning. A visit that returns false
// ends the walk, and so does an output that has stopped; neither warns. Returns how many
// visits ran to their end.
template <class Visit>
std::size_t forEachEntry(Output& out, const EntryList& list, Visit&& visit) {
  const std::size_t whole = list.whole();
  for (std::size_t i = 0; i < whole; ++i) {
    if (out.stopped()) {
      return i;
    }
    if constexpr (std::is_same_v<std::invoke_result_t<Visit&, ByteView, std::size_t>, bool>) {
      if (!visit(list.entry(i), i)) {
        return i;
      }
    } else {
      visit(list.entry(i), i);
    }
  }
  if (whole < list.count) {
    entry_list_detail::warnCut(out, list, whole);
  }
  return whole;
}

// The same walk for a list each of whose entries prints format F alone, with the tuple
// of arguments that args(entry) makes of it: the text, warning and cut that forEachEntry
// and a print<F> per entry make, written a run of entries at a time
// (Output::printEach), for the long lists of the report.
template <FormatString F, class ArgsOf>
void printEachEntry(Output& out, const EntryList& list, ArgsOf args) {
  const std::size_t whole = list.whole();
  out.printEach<F>(whole, [&](std::size_t i) { return args(list.entry(i)); });
  if (whole < list.count) {
    entry_list_detail::warnCut(out, list, whole);
  }
}

// The same cut for a decode step that leaves its entries in place: how many lie wholly
// inside the view, with the same warning when that is fewer than the list claims.
inline std::size_t wholeEntries(Output& out, const EntryList& list) {
  const std::size_t whole = list.whole();
  if (whole < list.count) {
    entry_list_detail::warnCut(out, list, whole);
  }
  return whole;
}
