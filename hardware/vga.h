// The VGA as the program uses it: the DAC, input status register 1, mode 13h
// memory and the video BIOS's mode set. Shared by the program and the
// emulated adapter (pc/vga.*).
//
//   3C7h write: DAC read index      3C8h write: DAC write index
//   3C9h: red, green, blue of the indexed entry, 6 bits each; after blue the
//         index advances by itself
//   3DAh read, input status 1: | 7-4 - | 3 vertical retrace | 2-1 - | 0 display disabled |
#pragma once

#include <cstdint>

namespace hardware {

inline constexpr std::uint16_t PORT_DAC_READ_INDEX = 0x3C7;
inline constexpr std::uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
inline constexpr std::uint16_t PORT_DAC_DATA = 0x3C9;
inline constexpr std::uint16_t PORT_INPUT_STATUS_1 = 0x3DA;

inline constexpr std::uint8_t DAC_COMPONENT_MASK = 0x3F;
inline constexpr std::uint8_t STATUS_DISPLAY_DISABLED = 0x01;
inline constexpr std::uint8_t STATUS_VERTICAL_RETRACE = 0x08;

inline constexpr std::uint32_t VIDEO_MEMORY = 0xA0000;  // mode 13h: one byte per pixel, rows of 320
inline constexpr std::uint32_t TEXT_MEMORY = 0xB8000;   // mode 03h: character, attribute
inline constexpr std::uint32_t MODE13_BYTES = 64'000;

// Video BIOS, INT 10h: AH = 00h sets the mode in AL (bit 7 set keeps video memory).
inline constexpr std::uint8_t BIOS_SET_VIDEO_MODE = 0x00;
inline constexpr std::uint8_t VIDEO_MODE_KEEP_MEMORY = 0x80;
inline constexpr std::uint8_t VIDEO_MODE_320X200X256 = 0x13;
inline constexpr std::uint8_t VIDEO_MODE_TEXT_80X25 = 0x03;

}  // namespace hardware
