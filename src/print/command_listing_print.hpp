// The command listing as text: a heading line per program chain, a line per command with
// its problems under it, and a summary line at the end.
#pragma once

#include <cstdint>

#include "model/command_listing.hpp"
#include "source/disc.hpp"
#include "io/output.hpp"

// The listing of the disc as text.
ListingSummary ifoPrintCommandListing(Output& out, const Disc& disc);

enum class ListingFormat : std::uint8_t { TEXT, JSON };

// The whole listing of the disc on `out`: text, or one JSON document.
ListingSummary listCommands(Output& out, const Disc& disc, ListingFormat format);
