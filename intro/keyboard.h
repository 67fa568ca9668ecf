// The keyboard as the intro sees it: the last scan code at the keyboard
// controller's data port, sampled once per frame (the runtime drops the
// keyboard interrupt, so nothing else reads it).
#pragma once

#include <cstdint>

namespace intro {

inline constexpr std::uint16_t PORT_KBC_DATA = 0x60;
inline constexpr std::uint8_t SCANCODE_ESC_MAKE = 0x01;  // its release code, 81h, does not count

// Reads port 60h once; true when it holds the make code of ESC.
bool escape_pressed();

}  // namespace intro
