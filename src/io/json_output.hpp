// A JSON view printed to the output a piece at a time, so that a long document never
// needs its whole text in memory, and closed whole when the output budget cuts it.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "io/json_writer.hpp"
#include "io/output.hpp"

// `write(json, piece, emit)` writes the document into `piece` through `json`, calling
// `emit()` after each piece; emit prints it and returns false once output has stopped.
// When the budget cut the document, it is closed where the printed text ends (a piece
// the budget dropped is undone from the last checkpoint), marked "truncated": true, and
// its closing is printed past the budget. Returns whether the document was cut.
template <class Write>
bool ifoPrintJsonPieces(Output& out, Write&& write) {
  std::string piece;
  JsonWriter json(piece, JsonWriter::Layout::INDENTED);
  std::optional<JsonWriter::Checkpoint> printed;
  std::forward<Write>(write)(json, piece, [&] {
    out.printText(piece);
    if (out.stopped()) {
      return false;
    }
    piece.clear();
    printed = json.checkpoint();
    return true;
  });
  if (!out.cutAtBudget()) {
    return false;
  }
  // When not even the document's head went out, the head goes with its closing.
  if (printed) {
    piece.clear();
    json.restore(std::move(*printed));
  }
  json.closeTruncated();
  piece.push_back('\n');
  out.printPastBudget(piece);
  return true;
}
