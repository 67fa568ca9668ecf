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

void GusVoice::advance_position() {
  const std::uint32_t step = frequency >> 1;  // value / 1024 samples = (value / 2) / 512
  if (control & CONTROL_DECREASING) {
    if (position >= start + step) {
      position -= step;
      return;
    }
    const std::uint32_t undershoot = start + step - position;
    if (!(control & CONTROL_LOOP)) {
      position = start;
      control |= CONTROL_STOPPED;
    } else if (control & CONTROL_BIDIRECTIONAL) {
      position = start + undershoot;
      control &= static_cast<std::uint8_t>(~CONTROL_DECREASING);
    } else {
      position = end - undershoot;
    }
    return;
  }
  position += step;
  if (position < end) return;
  // Passing the end: loop keeping the overshoot (length end - start), or stop there.
  const std::uint32_t overshoot = position - end;
  if (!(control & CONTROL_LOOP)) {
    position = end;
    control |= CONTROL_STOPPED;
  } else if (control & CONTROL_BIDIRECTIONAL) {
    position = end - overshoot;
    control |= CONTROL_DECREASING;
  } else {
    const std::uint32_t length = end > start ? end - start : 1;
    position = start + overshoot % length;
  }
}

void GusVoice::advance_ramp() {
  if (--ramp_countdown != 0) return;
  ramp_countdown = ramp_interval_frames(ramp_rate);
  const int increment = ramp_rate & RAMP_INCREMENT_MASK;
  const int low = ramp_start << 4, high = ramp_end << 4;  // limits are the volume's top 8 bits
  int v = volume;
  if (volume_control & CONTROL_DECREASING) {
    v -= increment;
    if (v > low) {
      volume = static_cast<std::uint16_t>(v);
      return;
    }
    v = low;
  } else {
    v += increment;
    if (v < high) {
      volume = static_cast<std::uint16_t>(v);
      return;
    }
    v = high;
  }
  // At the limit: stop there, or turn round / start over when the ramp loops.
  volume = static_cast<std::uint16_t>(v);
  if (!(volume_control & CONTROL_LOOP)) {
    volume_control |= CONTROL_STOPPED;
  } else if (volume_control & CONTROL_BIDIRECTIONAL) {
    volume_control ^= CONTROL_DECREASING;
  } else {
    volume = static_cast<std::uint16_t>(volume_control & CONTROL_DECREASING ? high : low);
  }
}

}  // namespace pc
