// The display as the intro drives it: BIOS mode sets through the reflected
// INT 10h, the vertical retrace on input status register 1, and the copy of a
// finished frame to video memory.
#pragma once

#include <cstdint>

namespace intro {

// INT 10h AH = 00h: one of hardware::VIDEO_MODE_* (hardware/vga.h).
void set_video_mode(std::uint8_t mode);

// Returns at the start of a vertical retrace: first lets any retrace in
// progress end, then waits for the next one to begin, or for the vertical
// blank around it where the pulse itself passed unseen.
void wait_for_retrace();

// Copies the whole FrameBuffer to video memory at A0000h in 32-bit units.
void present_frame();

}  // namespace intro
