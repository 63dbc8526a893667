/*
 * Names menu types by table lookup.
 */
#include "attributes.hpp"

#include <array>

namespace {

constexpr std::array<const char*, 8> kMenuTypeNames{
    "-0-", "-1-", "Title", "Root", "Sub-Picture", "Audio", "Angle", "Part of Title",
};

}  // namespace

const char* ifoMenuTypeName(std::uint8_t value) {
  // The mask keeps any value inside the eight entries: 0x83 gives 3, "Root".
  return kMenuTypeNames[value & 7U];
}
