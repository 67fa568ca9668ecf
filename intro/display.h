// The display as the intro drives it: BIOS mode sets through the reflected
// INT 10h, the vertical retrace on input status register 1, and the copy of a
// finished frame to video memory.
#pragma once

#include <cstdint>

namespace intro {

// VGA ports the intro uses.
inline constexpr std::uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;  // DAC address write mode register
inline constexpr std::uint16_t PORT_DAC_DATA = 0x3C9;         // red, green, blue, 6 bits each
inline constexpr std::uint16_t PORT_INPUT_STATUS_1 = 0x3DA;
inline constexpr std::uint8_t STATUS_VERTICAL_RETRACE = 0x08;  // input status 1, bit 3

// INT 10h AH = 00h set video mode, mode in AL.
inline constexpr std::uint8_t VIDEO_MODE_320X200X256 = 0x13;
inline constexpr std::uint8_t VIDEO_MODE_TEXT_80X25 = 0x03;

void set_video_mode(std::uint8_t mode);

// Returns at the start of a vertical retrace: first lets any retrace in
// progress end, then waits for the next one to begin.
void wait_for_retrace();

// Copies the whole FrameBuffer to video memory at A0000h in 32-bit units.
void present_frame();

}  // namespace intro
