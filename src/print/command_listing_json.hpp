// The command listing as one JSON document, shaped as docs/commands.schema.json
// describes: a program chain a line, each with its commands.
#pragma once

#include "io/output.hpp"
#include "model/command_listing.hpp"
#include "source/disc.hpp"

// The document, written a command at a time; it ends where the output stops.
ListingSummary ifoPrintCommandListingJson(Output& out, const Disc& disc);
