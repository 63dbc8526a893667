// The PART OF TITLE section of the report.
#pragma once

#include <optional>

#include "io/output.hpp"
#include "decode/part_of_title.hpp"

// The PART OF TITLE section; nothing when ptt is empty.
void ifoPrintPTT(Output& out, const std::optional<ptt_t>& ptt);
