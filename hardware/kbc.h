// The 8042 keyboard controller. Shared by the program and the emulated
// controller (pc/kbc.*).
//
//   60h read:  the byte the keyboard (or the controller) sent last
//   60h write: data for the keyboard, or the argument of a controller command
//   64h read:  status | 7 parity | 6 timeout | 5 aux | 4 unlocked | 3 command |
//                       2 system | 1 input full | 0 output full |
//   64h write: controller command
#pragma once

#include <cstdint>

namespace hardware {

inline constexpr std::uint16_t PORT_KBC_DATA = 0x60;
inline constexpr std::uint16_t PORT_KBC_STATUS = 0x64;  // the command port when written

inline constexpr std::uint8_t KBC_STATUS_OUTPUT_FULL = 0x01;
inline constexpr std::uint8_t KBC_STATUS_INPUT_FULL = 0x02;
inline constexpr std::uint8_t KBC_STATUS_SYSTEM = 0x04;  // set once the self-test passed

inline constexpr std::uint8_t KBC_CMD_WRITE_OUTPUT_PORT = 0xD1;  // the next 60h byte is the output port
inline constexpr std::uint8_t KBC_OUTPUT_PORT_A20 = 0x02;

// Scancode set 1: a release code is the make code + 80h.
inline constexpr std::uint8_t SCANCODE_ESC_MAKE = 0x01;
inline constexpr std::uint8_t SCANCODE_RELEASE = 0x80;

}  // namespace hardware
