// The program chain sections of the report: the title program chain table, the menu
// program chain unit table with its language units, and the PROGRAM CHAIN block of each
// program chain they locate (its fields, stream control tables and dump, then its
// palette, navigation commands, program map and cell tables).
#pragma once

#include <cstdint>

#include "io/byte_view.hpp"
#include "report/ifo_main.hpp"
#include "io/output.hpp"

// Prints the whole block. A program chain whose fixed part does not fit is left out
// with one warning.
void ifoPrintPGC(Output& out, ByteView pgc);

// The navigation command listing of a program chain; nothing when it has no command
// table.
void ifoPrintCommands(Output& out, ByteView pgc);
// The group word of the command word's high byte, then the target word of its low byte.
void ifoPrintCommandType(Output& out, std::uint16_t command);

void ifoPrintCLUT(Output& out, ByteView clut);
void ifoPrintProgramMap(Output& out, ByteView programMap, unsigned count);
void ifoPrintCellPlayback(Output& out, ByteView cellPlayback, unsigned count);
void ifoPrintCellPosition(Output& out, ByteView cellPosition, unsigned count);

// The TITLE PROGAM CHAIN INFORMATION and MENU PROGRAM CHAIN INFORMATION sections;
// nothing when the table's slot is empty.
void ifoPrintPGCI(Output& out, const ifo_t& ifo);
void ifoPrintMenuPGCI(Output& out, const ifo_t& ifo);
// One language unit; left out whole, with one warning, when its header does not fit.
void ifoPrintLanguageUnit(Output& out, ByteView lu);
