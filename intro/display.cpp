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

void wait_for_retrace() {
  // Each poll is a port access, so time passes on the emulated PC as well.
  while ((platform::in8(PORT_INPUT_STATUS_1) & STATUS_VERTICAL_RETRACE) != 0) {
  }
  while ((platform::in8(PORT_INPUT_STATUS_1) & STATUS_VERTICAL_RETRACE) == 0) {
  }
}

void present_frame() {
  static_assert(SCREEN_PIXELS % 4 == 0, "the frame is copied in 32-bit units");
  // frame_buffer is 4-byte aligned (frame_buffers.h).
  platform::copy_to_video(reinterpret_cast<const std::uint32_t*>(frame_buffer), SCREEN_PIXELS / 4);
}

}  // namespace intro
