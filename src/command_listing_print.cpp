#include "command_listing_print.hpp"

#include <string>
#include <string_view>

#include "command_listing_json.hpp"
#include "format.hpp"
#include "view_text.hpp"

namespace {

// "chapter 2", "chapters 1 to 3, 5".
std::string chapterRuns(const std::vector<unsigned>& chapters) {
  return (chapters.size() == 1 ? "chapter " : "chapters ") + ifoNumberRuns(chapters);
}

std::string reachText(const std::vector<ChainTitle>& titles) {
  if (titles.empty()) {
    return "no chapter names it";
  }
  std::string text;
  for (const ChainTitle& title : titles) {
    if (!text.empty()) {
      text += "; ";
    }
    if (title.discTitle) {
      formatInto<"title %d (disc title %d), %s">(text, title.title, *title.discTitle,
                                                 std::string_view(chapterRuns(title.chapters)));
    } else if (title.discTitleUnknown) {
      formatInto<"title %d (the video manager cannot be read), %s">(
          text, title.title, std::string_view(chapterRuns(title.chapters)));
    } else {
      formatInto<"title %d (not a title of the disc), %s">(
          text, title.title, std::string_view(chapterRuns(title.chapters)));
    }
  }
  return text;
}

std::string entryText(const ListedChain& chain) {
  if (!chain.entryMenuType) {
    return {};
  }
  return format<": entry of the %s">(std::string_view(menuName(*chain.entryMenuType)));
}

std::string spacedHex(const std::array<std::uint8_t, NAV_COMMAND_SIZE>& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    formatInto<"%s%02x">(text, text.empty() ? "" : " ", byte);
  }
  return text;
}

class TextListing final : public ListingSink {
 public:
  explicit TextListing(Output& out) : out_(out) {}

  void chain(const ListedChain& chain) override {
    chainCommands_ = 0;
    switch (chain.domain) {
      case ChainDomain::FIRST_PLAY:
        out_.print<"first-play program chain\n">();
        break;
      case ChainDomain::MANAGER_MENU:
        out_.print<"video manager menu, language unit %d (%s), program chain %d%s\n">(
            chain.languageUnit.value_or(0), std::string_view(chain.language.value_or("")),
            chain.pgc, std::string_view(entryText(chain)));
        break;
      case ChainDomain::TITLE_SET_MENU:
        out_.print<"title set %d menu, language unit %d (%s), program chain %d%s\n">(
            chain.titleSet.value_or(0), chain.languageUnit.value_or(0),
            std::string_view(chain.language.value_or("")), chain.pgc,
            std::string_view(entryText(chain)));
        break;
      case ChainDomain::TITLE_SET_TITLE:
        out_.print<"title set %d title, program chain %d: %s\n">(
            chain.titleSet.value_or(0), chain.pgc, std::string_view(reachText(chain.titles)));
        break;
    }
  }

  void command(const ListedCommand& command) override {
    ++chainCommands_;
    out_.print<"\t%s %d\t%s\t%s\n">(ifoCommandListName(command.list), command.line,
                                    std::string_view(spacedHex(command.bytes)),
                                    std::string_view(command.decoded.text));
    for (const std::string& problem : command.problems) {
      out_.print<"\t\tproblem: %s\n">(std::string_view(problem));
    }
  }

  void chainEnd() override {
    if (chainCommands_ == 0) {
      out_.print<"\tno commands\n">();
    }
    out_.print<"\n">();
  }

 private:
  Output& out_;
  std::size_t chainCommands_ = 0;
};

}  // namespace

ListingSummary ifoPrintCommandListing(Output& out, const Disc& disc) {
  TextListing text(out);
  const ListingSummary summary = ifoWalkCommands(out, disc, text);
  out.print<"commands: %d, program chains: %d, problems: %d\n">(summary.commands, summary.chains,
                                                                summary.problems);
  return summary;
}

ListingSummary listCommands(Output& out, const Disc& disc, ListingFormat format) {
  return format == ListingFormat::JSON ? ifoPrintCommandListingJson(out, disc)
                                       : ifoPrintCommandListing(out, disc);
}
