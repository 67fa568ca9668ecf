// Mode sets, the retrace wait and the frame copy.
#include "intro/display.h"

#include "hardware/vga.h"
#include "intro/frame_buffers.h"
#include "platform/platform.h"

namespace intro {

using namespace hardware;

void set_video_mode(std::uint8_t mode) {
  platform::Registers regs;
  regs.eax = std::uint32_t{BIOS_SET_VIDEO_MODE} << 8 | mode;
  platform::int10(regs);
}

namespace {

// Polls of bit 0 set in a row that only the vertical blank gives: a port read
// takes about a microsecond (the bus, and DOSBox likewise), a horizontal blank
// lasts some 6 us, the vertical blank around the pulse some 35 lines (1.1 ms).
constexpr int VERTICAL_BLANK_POLLS = 32;

}  // namespace

void wait_for_retrace() {
  // Each poll is a port access, so time passes on the emulated PC as well.
  while ((platform::in8(PORT_INPUT_STATUS_1) & STATUS_VERTICAL_RETRACE) != 0) {
  }
  // The pulse (64 us) can pass unseen between two polls while a timer
  // interrupt runs a tracker tick; the vertical blank it sits in cannot, so
  // it counts as the retrace too (the copy then starts up to a few lines
  // before the pulse or just after it, all off screen).
  int blank_polls = 0;
  for (;;) {
    const std::uint8_t status = platform::in8(PORT_INPUT_STATUS_1);
    if ((status & STATUS_VERTICAL_RETRACE) != 0) return;
    blank_polls = (status & STATUS_DISPLAY_DISABLED) != 0 ? blank_polls + 1 : 0;
    if (blank_polls == VERTICAL_BLANK_POLLS) return;
  }
}

void present_frame() {
  static_assert(SCREEN_PIXELS % 4 == 0, "the frame is copied in 32-bit units");
  // frame_buffer is 4-byte aligned (frame_buffers.h).
  platform::copy_to_video(reinterpret_cast<const std::uint32_t*>(frame_buffer), SCREEN_PIXELS / 4);
}

}  // namespace intro
