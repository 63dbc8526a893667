// The machine's registers, and a decoded command run on them: 16 general parameters
// (GPRM) and 24 system parameters (SPRM), unsigned 16 bits that wrap. The command's
// operation comes from the one decoder of navigation commands; running it reads only the
// operands the operation names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "decode/nav_command.hpp"

inline constexpr std::size_t GPRM_COUNT = 16;
inline constexpr std::size_t SPRM_COUNT = 24;
inline constexpr std::uint16_t BUTTON_UNIT = 1024;  // SPRM 8 holds the button times this

// The system parameters' defaults for a trace.
inline constexpr std::array<std::uint16_t, SPRM_COUNT> SPRM_DEFAULTS = {
    0x656E,  // 0 menu language "en"
    15,      // 1 audio stream: none
    62,      // 2 sub-picture: none
    1,       // 3 angle
    1,       // 4 title
    1,       // 5 title in its set
    0,       // 6 title chain
    1,       // 7 chapter
    1024,    // 8 button 1
    0,       // 9 navigation timer
    0,       // 10 its chain
    0,       // 11 karaoke
    0,       // 12 parental country
    15,      // 13 parental level: none
    0x0C00,  // 14 video: 16:9
    0x5000,  // 15 audio capabilities
    0xFFFF,  // 16 audio language: none
    0,       // 17
    0xFFFF,  // 18 sub-picture language: none
    0,       // 19
    1,       // 20 region mask: set from the disc
    0,      0, 0,
};

struct Registers {
  std::array<std::uint16_t, GPRM_COUNT> gprm{};
  std::array<std::uint16_t, SPRM_COUNT> sprm = SPRM_DEFAULTS;
  friend bool operator==(const Registers&, const Registers&) = default;
};

// What running one command did: the transfer it makes, if any, and the registers it wrote
// in words ("GPRM3 = 1, SPRM8 = button 2").
struct OperationRun {
  std::optional<NavTransfer> transfer;
  std::string effect;
};

// Runs the operation of a fully decoded command: its condition, its setting and its
// transfer as the command orders them. A link's button is highlighted as the link runs.
// Without `describe`, the effect is left empty: a trace that keeps no step spends nothing
// on its words.
OperationRun ifoRunOperation(const NavOperation& operation, Registers& registers,
                             bool describe = true);

// The general registers that can steer playback: those a condition compares, those a
// system register takes its value from (streams, timer, button, karaoke, parental level),
// and, through every setting met, the registers their values come from in turn. A
// register outside the set (a counter no command tests) changes what the trace says of
// it, never where playback goes: two states that differ only there play alike.
class SteeringRegisters {
 public:
  explicit SteeringRegisters(std::uint16_t seed = 0) : mask_(seed) {}
  // Takes in what a command reads.
  void note(const NavOperation& operation);
  // Bit n set: GPRM n steers.
  std::uint16_t mask() const { return mask_; }

 private:
  // For each general register, the registers some setting takes its value from.
  std::array<std::uint16_t, GPRM_COUNT> sources_{};
  std::uint16_t mask_;
};
