#include "command_listing_json.hpp"

#include <string>
#include <string_view>

#include "format.hpp"
#include "json_writer.hpp"

namespace {

// The views returned point at string literals, so they stay valid after the call. A title set's
// titles take the default branch.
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
    // Two digits a byte keep the packed text splittable: 0x0a gives "0a", where a bare "a" would
    // shift the bytes after it.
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
    json_.string("ifo-report/commands/1");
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
    json_.key("problems");
    json_.beginArray();
    for (const std::string& problem : command.problems) {
      json_.string(problem);
    }
    json_.endArray();
    json_.endObject();
    flush();
  }

  void chainEnd() override {
    json_.endArray();
    json_.endObject();
    flush();
  }

  // Ends the document; false when the output budget cut it, and it was closed where
  // its printed text ends, with "truncated": true.
  bool finish() {
    if (!out_.stopped()) {
      json_.nextOnNewLine();
      json_.endArray();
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
    out_.print<"%s">(std::string_view(piece_));
    if (!out_.stopped()) {
      piece_.clear();
      printed_ = json_.checkpoint();
    }
  }

  Output& out_;
  std::string piece_;
  JsonWriter json_;
  // What the printed text has open: a piece the budget drops is undone from it.
  std::optional<JsonWriter::Checkpoint> printed_;
};

}  // namespace

ListingSummary ifoPrintCommandListingJson(Output& out, const Disc& disc) {
  JsonListing json(out, disc);
  ListingSummary summary = ifoWalkCommands(out, disc, json);
  if (!json.finish()) {
    // Replaces the walk's outcome but keeps its counts.
    summary.outcome = ViewOutcome::CUT;
  }
  return summary;
}
