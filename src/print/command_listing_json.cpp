#include "print/command_listing_json.hpp"

#include <string>
#include <string_view>

#include "io/format.hpp"
#include "io/json_writer.hpp"

namespace {

std::string_view domainWord(ChainDomain domain) {
  switch (domain) {
    case ChainDomain::FIRST_PLAY:
      return "first-play";
    case ChainDomain::MANAGER_MENU:
      return "vmg-menu";
    case ChainDomain::TITLE_SET_MENU:
      return "vts-menu";
    default:
      return "vts-title";
  }
}

std::string packedHex(const std::array<std::uint8_t, NAV_COMMAND_SIZE>& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    formatInto<"%02x">(text, byte);
  }
  return text;
}

// The document in compact form, a chain a line: each piece goes out as soon as it is
// written, so that memory holds one command however large the disc.
class JsonListing final : public ListingSink {
 public:
  JsonListing(Output& out, const Disc& disc)
      : out_(out), json_(piece_, JsonWriter::Layout::COMPACT) {
    json_.beginObject();
    json_.key("schema");
    json_.string("ifo-report/commands/2");
    json_.key("source");
    json_.string(disc.source);
    json_.key("program_chains");
    json_.beginArray();
    flush();
  }

  void chain(const ListedChain& chain) override {
    json_.nextOnNewLine();
    json_.beginObject();
    json_.key("domain");
    json_.string(domainWord(chain.domain));
    json_.key("title_set");
    json_.optional(chain.titleSet);
    json_.key("language");
    json_.optional(chain.language);
    json_.key("pgc");
    json_.number(std::uint64_t{chain.pgc});
    json_.key("commands");
    json_.beginArray();
    part_ = Part::COMMANDS;
    flush();
  }

  void command(const ListedCommand& command) override {
    json_.beginObject();
    json_.key("list");
    json_.string(ifoCommandListName(command.list));
    json_.key("line");
    json_.number(std::uint64_t{command.line});
    json_.key("hex");
    json_.string(packedHex(command.bytes));
    json_.key("op");
    json_.string(command.decoded.op);
    json_.key("text");
    json_.string(command.decoded.text);
    strings("problems", command.problems);
    if (command.list == CommandList::CELL) {
      json_.key("cells");
      json_.beginArray();
      for (const unsigned cell : command.cells) {
        json_.number(std::uint64_t{cell});
      }
      json_.endArray();
    }
    json_.endObject();
    flush();
  }

  void highlight(const ListedHighlight& listed) override {
    toPart(Part::BUTTONS);
    const Highlight& h = listed.highlight;
    json_.beginObject();
    json_.key("cell");
    json_.number(std::uint64_t{listed.cell});
    json_.key("vobu_sector");
    json_.number(std::uint64_t{listed.vobuSector});
    json_.key("highlight");
    json_.beginObject();
    json_.key("status");
    json_.number(std::uint64_t{h.status});
    json_.key("buttons");
    json_.number(std::uint64_t{h.buttonCount});
    json_.key("groups");
    json_.number(std::uint64_t{h.groups});
    json_.key("button_mode");
    json_.number(std::uint64_t{h.buttonMode});
    json_.key("button_offset");
    json_.number(std::uint64_t{h.buttonOffset});
    json_.key("numeric_buttons");
    json_.number(std::uint64_t{h.numericButtons});
    json_.key("forced_select");
    json_.optional(buttonOrNull(h.forcedSelect));
    json_.key("forced_activate");
    json_.optional(buttonOrNull(h.forcedActivate));
    json_.key("start_time");
    json_.number(std::uint64_t{h.startTime});
    json_.key("end_time");
    json_.number(std::uint64_t{h.endTime});
    json_.key("selection_end_time");
    json_.number(std::uint64_t{h.selectionEndTime});
    strings("problems", listed.problems);
    json_.endObject();
    json_.key("buttons");
    json_.beginArray();
    for (const ListedButton& entry : listed.buttons) {
      const Button& b = entry.button;
      json_.beginObject();
      json_.key("number");
      json_.number(std::uint64_t{b.number});
      json_.key("group");
      json_.number(std::uint64_t{b.group});
      json_.key("x");
      pair(b.xStart, b.xEnd);
      json_.key("y");
      pair(b.yStart, b.yEnd);
      json_.key("up");
      json_.optional(buttonOrNull(b.up));
      json_.key("down");
      json_.optional(buttonOrNull(b.down));
      json_.key("left");
      json_.optional(buttonOrNull(b.left));
      json_.key("right");
      json_.optional(buttonOrNull(b.right));
      json_.key("auto_action");
      json_.boolean(b.autoAction == 1);
      json_.key("colour_set");
      json_.number(std::uint64_t{b.colourSet});
      json_.key("hex");
      json_.string(packedHex(b.command));
      json_.key("op");
      json_.string(entry.decoded.op);
      json_.key("text");
      json_.string(entry.decoded.text);
      strings("problems", entry.problems);
      json_.endObject();
    }
    json_.endArray();
    json_.endObject();
    flush();
  }

  void menuProblems(const std::vector<std::string>& problems) override {
    toPart(Part::PROBLEMS);
    for (const std::string& problem : problems) {
      json_.string(problem);
    }
    flush();
  }

  void chainEnd() override {
    toPart(Part::PROBLEMS);
    json_.endArray();
    json_.endObject();
    part_ = Part::COMMANDS;
    flush();
  }

  void note(std::string_view note) override { notes_.emplace_back(note); }

  // Ends the document; false when the output budget cut it, and it was closed where
  // its printed text ends, with "truncated": true.
  bool finish() {
    if (!out_.stopped()) {
      json_.nextOnNewLine();
      json_.endArray();
      strings("notes", notes_);
      json_.endObject();
      piece_.push_back('\n');
      flush();
    }
    if (!out_.cutAtBudget()) {
      return true;
    }
    // When not even the document's head went out, the head goes with its closing.
    if (printed_) {
      piece_.clear();
      json_.restore(std::move(*printed_));
    }
    json_.closeTruncated();
    piece_.push_back('\n');
    out_.printPastBudget(piece_);
    return false;
  }

 private:
  void flush() {
    if (out_.stopped()) {
      if (printed_) {
        piece_.clear();  // never printed: the checkpoint undoes it
      }
      return;
    }
    out_.printText(piece_);
    if (!out_.stopped()) {
      piece_.clear();
      printed_ = json_.checkpoint();
    }
  }

  // The lists of a chain's object, in their order: each opens as the one before ends.
  enum class Part : std::uint8_t { COMMANDS, BUTTONS, PROBLEMS };

  void toPart(Part part) {
    while (part_ < part) {
      json_.endArray();
      part_ = static_cast<Part>(static_cast<int>(part_) + 1);
      json_.key(part_ == Part::BUTTONS ? "buttons" : "problems");
      json_.beginArray();
    }
  }

  void strings(std::string_view key, const std::vector<std::string>& values) {
    json_.key(key);
    json_.beginArray();
    for (const std::string& value : values) {
      json_.string(value);
    }
    json_.endArray();
  }

  void pair(unsigned first, unsigned second) {
    json_.beginArray();
    json_.number(std::uint64_t{first});
    json_.number(std::uint64_t{second});
    json_.endArray();
  }

  static std::optional<unsigned> buttonOrNull(unsigned button) {
    return button == 0 ? std::nullopt : std::optional<unsigned>(button);
  }

  Output& out_;
  std::string piece_;
  JsonWriter json_;
  Part part_ = Part::COMMANDS;
  std::vector<std::string> notes_;
  // What the printed text has open: a piece the budget drops is undone from it.
  std::optional<JsonWriter::Checkpoint> printed_;
};

}  // namespace

ListingSummary ifoPrintCommandListingJson(Output& out, const Disc& disc) {
  JsonListing json(out, disc);
  ListingSummary summary = ifoWalkCommands(out, disc, json);
  if (!json.finish()) {
    summary.outcome = ViewOutcome::CUT;
  }
  return summary;
}
