/*
 * Writes the command listing as compact JSON while the disc is walked: ifoWalkCommands drives the
 * JsonListing sink, which appends to one JsonWriter and emits after each piece. Between chain and
 * chainEnd the sink tracks which of the chain's arrays is open, so commands must come before
 * highlights, and highlights before menu problems. Notes are gathered on the side and written once
 * the array of chains is closed. When the output has stopped, the chain callbacks write nothing
 * more, and finish reports whether the document was cut.
 */
#include "print/command_listing_json.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "io/json_output.hpp"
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

// The command's bytes as 16 hexadecimal digits, without a copy on the heap.
struct PackedHex {
  explicit PackedHex(const std::array<std::uint8_t, NAV_COMMAND_SIZE>& bytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // The high half of the byte comes first: 0x3c at index 1 puts '3' in digits[2] and 'c' in
      // digits[3].
      digits[2 * i] = HEX[bytes[i] >> 4];
      digits[2 * i + 1] = HEX[bytes[i] & 0xF];
    }
  }
  // The view points into this object, so one taken from a temporary must be used up within the
  // same full expression, as the callers below do.
  std::string_view view() const { return {digits.data(), digits.size()}; }
  std::array<char, 2 * NAV_COMMAND_SIZE> digits{};
};

// The document in compact form, a chain a line: each piece goes out as soon as it is
// written, so that memory holds one command however large the disc.
class JsonListing final : public ListingSink {
 public:
  JsonListing(Output& out, const Disc& disc)
      : document_(out, JsonWriter::Layout::COMPACT), json_(document_.json()) {
    json_.beginObject();
    json_.member<"schema">("ifo-report/commands/2");
    json_.member<"source">(disc.source);
    json_.key<"program_chains">();
    json_.beginArray();
    // The chains array stays open from here until finish closes it.
    flush();
  }

  void chain(const ListedChain& chain) override {
    if (document_.stopped()) {
      return;  // what the output stopped at is written no further
    }
    json_.nextOnNewLine();
    json_.beginObject();
    json_.member<"domain">(domainWord(chain.domain));
    json_.member<"title_set">(chain.titleSet);
    json_.member<"language">(chain.language);
    json_.member<"pgc">(std::uint64_t{chain.pgc});
    json_.key<"commands">();
    json_.beginArray();
    // The commands array is left open for the calls to command that follow; toPart closes it.
    part_ = Part::COMMANDS;
    flush();
  }

  void command(const ListedCommand& command) override {
    if (document_.stopped()) {
      return;  // what the output stopped at is written no further
    }
    json_.beginObject();
    json_.member<"list">(ifoCommandListName(command.list));
    json_.member<"line">(std::uint64_t{command.line});
    json_.member<"hex">(PackedHex(command.bytes).view());
    json_.member<"op">(command.decoded.op);
    json_.member<"text">(command.decoded.text);
    strings(JSON_NAME<"problems">, command.problems);
    // The other lists get no "cells" key at all, while a cell command that no cell runs gets an
    // empty array.
    if (command.list == CommandList::CELL) {
      json_.key<"cells">();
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
    if (document_.stopped()) {
      return;  // what the output stopped at is written no further
    }
    // The chain's first highlight closes the commands array and opens the buttons array; for later
    // ones this does nothing.
    toPart(Part::BUTTONS);
    const Highlight& h = listed.highlight;
    json_.beginObject();
    json_.member<"cell">(std::uint64_t{listed.cell});
    json_.member<"vobu_sector">(std::uint64_t{listed.vobuSector});
    json_.key<"highlight">();
    json_.beginObject();
    json_.member<"status">(std::uint64_t{h.status});
    json_.member<"buttons">(std::uint64_t{h.buttonCount});
    json_.member<"groups">(std::uint64_t{h.groups});
    json_.member<"button_mode">(std::uint64_t{h.buttonMode});
    json_.member<"button_offset">(std::uint64_t{h.buttonOffset});
    json_.member<"numeric_buttons">(std::uint64_t{h.numericButtons});
    json_.member<"forced_select">(buttonOrNull(h.forcedSelect));
    json_.member<"forced_activate">(buttonOrNull(h.forcedActivate));
    json_.member<"start_time">(std::uint64_t{h.startTime});
    json_.member<"end_time">(std::uint64_t{h.endTime});
    json_.member<"selection_end_time">(std::uint64_t{h.selectionEndTime});
    strings(JSON_NAME<"problems">, listed.problems);
    json_.endObject();
    json_.key<"buttons">();
    json_.beginArray();
    for (const ListedButton& entry : listed.buttons) {
      const Button& b = entry.button;
      json_.beginObject();
      json_.member<"number">(std::uint64_t{b.number});
      json_.member<"group">(std::uint64_t{b.group});
      json_.key<"x">();
      pair(b.xStart, b.xEnd);
      json_.key<"y">();
      pair(b.yStart, b.yEnd);
      json_.member<"up">(buttonOrNull(b.up));
      json_.member<"down">(buttonOrNull(b.down));
      json_.member<"left">(buttonOrNull(b.left));
      json_.member<"right">(buttonOrNull(b.right));
      // True for the value 1 alone; any other value is written as false.
      json_.member<"auto_action">(b.autoAction == 1);
      json_.member<"colour_set">(std::uint64_t{b.colourSet});
      json_.member<"hex">(PackedHex(b.command).view());
      json_.member<"op">(entry.decoded.op);
      json_.member<"text">(entry.decoded.text);
      strings(JSON_NAME<"problems">, entry.problems);
      json_.endObject();
    }
    json_.endArray();
    json_.endObject();
    flush();
  }

  void menuProblems(const std::vector<std::string>& problems) override {
    if (document_.stopped()) {
      return;  // what the output stopped at is written no further
    }
    // After this the chain can take no more commands or highlights, as toPart never goes back to
    // an earlier array.
    toPart(Part::PROBLEMS);
    for (const std::string& problem : problems) {
      json_.string(problem);
    }
    flush();
  }

  void chainEnd() override {
    if (document_.stopped()) {
      return;  // what the output stopped at is written no further
    }
    // Passing through the parts in between gives every finished chain its "buttons" and "problems"
    // keys, with empty arrays where there was nothing to list.
    toPart(Part::PROBLEMS);
    json_.endArray();
    json_.endObject();
    part_ = Part::COMMANDS;
    flush();
  }

  // Copies the text and writes nothing yet, because the chains array is still open; finish puts
  // the notes after it.
  void note(std::string_view note) override { notes_.emplace_back(note); }

  // Ends the document; false when the output budget cut it, and it was closed where
  // its printed text ends, with "truncated": true.
  bool finish() {
    // A stopped document gets no closing calls here; document_.finish below deals with it.
    if (!document_.stopped()) {
      json_.nextOnNewLine();
      json_.endArray();
      strings(JSON_NAME<"notes">, notes_);
      json_.endObject();
    }
    // The result is inverted: document_.finish returns true when the document was cut.
    return !document_.finish();
  }

 private:
  void flush() { document_.emit(); }

  // The lists of a chain's object, in their order: each opens as the one before ends.
  enum class Part : std::uint8_t { COMMANDS, BUTTONS, PROBLEMS };

  // Going from COMMANDS to PROBLEMS takes two rounds: the first closes the commands and opens an
  // empty buttons array, the second closes that and opens the problems. A target at or before the
  // current part changes nothing.
  void toPart(Part part) {
    while (part_ < part) {
      json_.endArray();
      part_ = static_cast<Part>(static_cast<int>(part_) + 1);
      if (part_ == Part::BUTTONS) {
        json_.key<"buttons">();
      } else {
        json_.key<"problems">();
      }
      json_.beginArray();
    }
  }

  void strings(const JsonName& key, const std::vector<std::string>& values) {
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

  // Button number 0 means no button and becomes null in the document.
  static std::optional<unsigned> buttonOrNull(unsigned button) {
    return button == 0 ? std::nullopt : std::optional<unsigned>(button);
  }

  // Must stay declared before json_, which is a reference obtained from it: members are
  // initialised in the order of their declaration.
  JsonOutput document_;
  JsonWriter& json_;
  Part part_ = Part::COMMANDS;
  std::vector<std::string> notes_;
};

}  // namespace

ListingSummary ifoPrintCommandListingJson(Output& out, const Disc& disc) {
  JsonListing json(out, disc);
  ListingSummary summary = ifoWalkCommands(out, disc, json);
  // Only a cut document overrides the outcome; otherwise the walk's own stands, and its counts are
  // kept either way.
  if (!json.finish()) {
    summary.outcome = ViewOutcome::CUT;
  }
  return summary;
}
