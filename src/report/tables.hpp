// Reports of the tables printed as they stand: the time map table, the title search
// table, the cell address tables and the VOBU address maps.
#pragma once

#include <optional>

#include "io/byte_view.hpp"
#include "report/ifo_main.hpp"
#include "io/output.hpp"

// The TIME MAP TABLE section of slot SLOT_TIME_MAP; nothing when the slot is empty.
void ifoPrintTimeMap(Output& out, const ifo_t& ifo);

// The TOAST TABLE section of a video manager's title search table; nothing without one.
void ifoPrintTitleSearch(Output& out, std::optional<ByteView> table);

// The CELL ADDRESS section of one cell address table; nothing without one.
void ifoPrintCellAddr(Output& out, std::optional<ByteView> table);

// The VIDEO OBJECT ADDRESS MAP section of one VOBU address map.
void ifoPrintVobuMap(Output& out, ByteView table);

// Each prints its domain's heading word, then the table of its slot when there is one.
void ifoPrintMenuCellAddr(Output& out, const ifo_t& ifo);
void ifoPrintMenuVobuMap(Output& out, const ifo_t& ifo);
void ifoPrintTitleCellAddr(Output& out, const ifo_t& ifo);
void ifoPrintTitleVobuMap(Output& out, const ifo_t& ifo);
