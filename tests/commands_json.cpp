// Writes the command listing of a test disc as JSON to standard output, for the schema
// test: "commands_json authored NAME" for tests/authored/NAME, "commands_json problem"
// for the disc whose commands point where nothing is.
#include <string_view>

#include "command_listing.hpp"
#include "command_listing_print.hpp"
#include "fixture/command_discs.hpp"
#include "fixture/discs.hpp"
#include "output.hpp"

int main(int argc, char** argv) {
  const std::string_view kind = argc > 1 ? argv[1] : "";
  Disc disc;
  if (kind == "authored" && argc > 2) {
    disc = fixture::authoredDisc(argv[2]);
  } else if (kind == "problem") {
    disc = fixture::discOf(fixture::problemDiscFiles());
  } else {
    return 2;
  }
  Output out(1, 2);
  const ListingSummary summary = listCommands(out, disc, ListingFormat::JSON);
  out.flush();
  return summary.outcome == ViewOutcome::PRINTED && !out.writeFailed() ? 0 : 1;
}
