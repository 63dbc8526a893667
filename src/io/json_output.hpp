// The one way a JSON view goes out: its document printed to the output a piece at a
// time, so that a long document never needs its whole text in memory, and closed whole
// when the output budget cuts it.
//
// The caller writes the document through json(), and calls emit() after each piece (a
// title, a step, a command); emit prints the piece and keeps what the printed text has
// open. Once the output has stopped, emit returns false and the caller writes no more.
// finish() ends the document: when the budget cut it, it is closed where the printed
// text ends (the piece the budget dropped is undone), marked "truncated": true, and its
// closing is printed past the budget. When not even the document's first piece went
// out, that piece goes with its closing: the output is always one document.
#pragma once

#include <cstddef>

#include "io/json_writer.hpp"
#include "io/output.hpp"

class JsonOutput {
 public:
  JsonOutput(Output& out, JsonWriter::Layout layout) : out_(out), json_(layout) {}

  JsonWriter& json() { return json_; }

  // Prints the text written since the last piece; false once the output has stopped.
  bool emit();
  // True once an emit found the output stopped.
  bool stopped() const { return stopped_; }
  // Ends the document with a newline: the rest is printed, or, when the budget cut the
  // document, its closing past the budget. Returns whether the budget cut it (a document
  // whose every value went out, past the budget or not, is not cut); false as well when
  // the report's stream failed, where nothing more is printed.
  bool finish();

 private:
  Output& out_;
  JsonWriter json_;
  // What the printed text has open: a piece the output drops is undone to it.
  JsonWriter::Checkpoint printed_;
  // The bytes of text kept when the output stops: the first piece, when it is all the
  // document has.
  std::size_t kept_ = 0;
  bool anyPrinted_ = false;
  bool stopped_ = false;
};
