#include "gus_voice.h"

namespace pc {

using namespace gus;

void GusVoice::write_control(std::uint8_t value) {
  // The stop bit also shows as stopped; the IRQ pending bit is not written.
  if (value & CONTROL_STOP) value |= CONTROL_STOPPED;
  control = static_cast<std::uint8_t>((value & ~CONTROL_IRQ_PENDING) | (control & CONTROL_IRQ_PENDING));
}

void GusVoice::write_volume_control(std::uint8_t value) {
  if (value & CONTROL_STOP) value |= CONTROL_STOPPED;
  const bool was_ramping = ramping();
  volume_control = static_cast<std::uint8_t>(value & ~CONTROL_IRQ_PENDING);
  if (ramping() && !was_ramping) ramp_countdown = ramp_interval_frames(ramp_rate);
}

void GusVoice::set_address(std::uint32_t& field, bool high_half, std::uint16_t value, std::uint32_t fraction_mask) {
  // High register bits 12..0 are address bits 19..7; low bits 15..9 address bits 6..0.
  if (high_half) {
    field = (field & 0xFFFF) | (std::uint32_t{value} & 0x1FFF) << 16;
  } else {
    const std::uint32_t low = value & (0xFE00 | fraction_mask);
    field = (field & 0x1FFF0000) | low;
  }
}

}  // namespace pc
