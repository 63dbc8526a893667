// Code tables and the attribute reports of the header sector.
#pragma once

#include <cstdint>

// The name of a menu type; only bits 2-0 of the value are used.
const char* ifoMenuTypeName(std::uint8_t value);
