// The PROGRAM CHAIN block of one program chain: its fields, stream control tables and
// dump, then its palette, navigation commands, program map and cell tables.
//
// A program chain is handed over as a view from its first byte to the end of the
// buffer that holds it; every table behind its offsets is read through that view.
#pragma once

#include <cstdint>
#include <optional>

#include "byte_view.hpp"
#include "entry_list.hpp"
#include "output.hpp"

// The fixed part of a program chain, up to and including the cell position offset.
inline constexpr std::size_t PGC_FIXED_SIZE = 0xEC;

// Prints the whole block. A program chain whose fixed part does not fit is left out
// with one warning.
void ifoPrintPGC(Output& out, ByteView pgc);

// The locators store the view of their table, from its first byte to the end of the
// program chain's view, and return its entry count (0 for the palette). They return
// -1, storing the program chain's view, when its fixed part does not fit.
int ifoGetCLUT(ByteView pgc, ByteView& clut);
int ifoGetProgramMap(ByteView pgc, ByteView& programMap);
int ifoGetCellPlayback(ByteView pgc, ByteView& cellPlayback);
int ifoGetCellPosition(ByteView pgc, ByteView& cellPosition);

// A program chain's navigation command table: after its 8-byte header of three counts,
// the pre, post and cell commands, 8 bytes each, back to back.
struct CommandLists {
  EntryList pre;
  EntryList post;
  EntryList cell;
};
// Nothing when the chain has no command table, and nothing, with one warning, when the
// table's header does not fit.
std::optional<CommandLists> ifoCommandLists(Output& out, ByteView pgc);

// The navigation command listing of a program chain; nothing when it has no command
// table.
void ifoPrintCommands(Output& out, ByteView pgc);
// The group word of the command word's high byte, then the target word of its low byte.
void ifoPrintCommandType(Output& out, std::uint16_t command);

void ifoPrintCLUT(Output& out, ByteView clut);
void ifoPrintProgramMap(Output& out, ByteView programMap, unsigned count);
void ifoPrintCellPlayback(Output& out, ByteView cellPlayback, unsigned count);
void ifoPrintCellPosition(Output& out, ByteView cellPosition, unsigned count);
