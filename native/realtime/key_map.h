// Keys as USB HID usage codes (keyboard page 07h), the neutral code that both
// SDL's scancodes and the browser's KeyboardEvent.code name, to the PC
// keyboard's scan code set 1: the make bytes a key sends when pressed and the
// break bytes when released (the make code with bit 7 set, behind the same
// E0h prefix).
#pragma once

#include <array>
#include <cstdint>

namespace realtime {

// A few HID usages the front ends name themselves.
inline constexpr std::uint16_t HID_ESCAPE = 0x29;
inline constexpr std::uint16_t HID_ENTER = 0x28;
inline constexpr std::uint16_t HID_F11 = 0x44;

struct ScanBytes {
  std::array<std::uint8_t, 6> bytes{};
  std::uint8_t count = 0;  // 0: the key has no set-1 code
};

ScanBytes scan_codes(std::uint16_t hid_usage, bool pressed);

}  // namespace realtime
