// Writes the command listing of a test disc as JSON to standard output, for the schema
// test: "commands_json authored NAME" for tests/authored/NAME, "commands_json menus NAME"
// for the same with its menu VOBs, "commands_json problem" for the disc whose commands
// point where nothing is, "commands_json kinds" for the one with a command not decoded and
// a cell command.
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "fixture/authored_menus.hpp"
#include "fixture/command_discs.hpp"
#include "fixture/discs.hpp"
#include "fixture/temp_file.hpp"
#include "io/output.hpp"
#include "model/command_listing.hpp"
#include "print/command_listing_print.hpp"
#include "source/source.hpp"

int main(int argc, char** argv) {
  const std::string_view kind = argc > 1 ? argv[1] : "";
  Output out(1, 2);
  Disc disc;
  const fixture::TempDirectory work;
  if (kind == "authored" && argc > 2) {
    disc = fixture::authoredDisc(argv[2]);
  } else if (kind == "menus" && argc > 2) {
    fixture::layOutDiscWithMenus(argv[2], work.file("disc"));
    auto opened = openSource(out, work.file("disc"));
    if (!std::holds_alternative<std::shared_ptr<const Source>>(opened)) {
      return 1;
    }
    disc = discOf(std::get<std::shared_ptr<const Source>>(opened), false);
  } else if (kind == "problem") {
    disc = fixture::discOf(fixture::problemDiscFiles());
  } else if (kind == "kinds") {
    disc = fixture::discOf(fixture::commandKindsDiscFiles());
  } else {
    return 2;
  }
  const ListingSummary summary = listCommands(out, disc, ListingFormat::JSON);
  out.flush();
  return summary.outcome == ViewOutcome::PRINTED && !out.writeFailed() ? 0 : 1;
}
