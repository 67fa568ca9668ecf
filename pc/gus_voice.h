// One of the card's 32 hardware voices: its registers and what one output
// frame of the card does to it (position advance, loop, volume ramp).
#pragma once

#include <cstdint>

#include "gus/registers.h"

namespace pc {

struct GusVoice {
  // Positions are in voice-address form, 20.9 fixed point: byte address x 512 + fraction.
  std::uint8_t control = gus::CONTROL_HALT;         // 00h voice control
  std::uint16_t frequency = 0;                      // 01h: value / 1024 samples per frame
  std::uint32_t start = 0;                          // 02h/03h: loop start (fraction bits 8..5)
  std::uint32_t end = 0;                            // 04h/05h: loop end (fraction bits 8..5)
  std::uint32_t position = 0;                       // 0Ah/0Bh: current address (9-bit fraction)
  std::uint8_t ramp_rate = 0;                       // 06h: interval in bits 7..6, increment 5..0
  std::uint8_t ramp_start = 0;                      // 07h: lower limit, top 8 bits of the volume
  std::uint8_t ramp_end = 0;                        // 08h: upper limit
  std::uint16_t volume = 0;                         // 09h bits 15..4: 12-bit logarithmic volume
  std::uint8_t pan = 7;                             // 0Ch: 0 left .. 15 right
  std::uint8_t volume_control = gus::CONTROL_HALT;  // 0Dh
  std::uint16_t ramp_countdown = 0;                 // frames to the next ramp update

  bool playing() const { return (control & gus::CONTROL_HALT) == 0; }
  bool ramping() const { return (volume_control & gus::CONTROL_HALT) == 0; }
  bool silent() const { return !playing() && volume == 0; }

  void write_control(std::uint8_t value);
  void write_volume_control(std::uint8_t value);
  void set_address(std::uint32_t& field, bool high_half, std::uint16_t value, std::uint32_t fraction_mask);

  // The frame's sample at the current position, linearly interpolated, scaled
  // to ±32768; `dram` reads one byte of card memory.
  template <typename Dram>
  std::int32_t sample(const Dram& dram) const;

  // Inline: the mix runs them for every voice on every card frame.
  void advance_position();  // one frame of playback (call only while playing)
  void advance_ramp();      // one frame of the volume ramp (call only while ramping)
};

// Interval of the ramp in frames for rate register bits 7..6.
inline std::uint16_t ramp_interval_frames(std::uint8_t rate) {
  constexpr std::uint16_t FRAMES[4] = {1, 8, 64, 512};
  return FRAMES[rate >> gus::RAMP_INTERVAL_SHIFT];
}

template <typename Dram>
std::int32_t GusVoice::sample(const Dram& dram) const {
  const std::uint32_t byte = position >> gus::ADDRESS_FRACTION_BITS;
  const auto fraction = static_cast<std::int32_t>(position & gus::ADDRESS_FRACTION_MASK);
  const std::int32_t s0 = static_cast<std::int8_t>(dram(byte));
  if (fraction == 0 || (control & gus::CONTROL_DECREASING)) return s0 * 256;
  // The neighbour of the loop's last byte is the loop's first byte, not the memory after it.
  const std::uint32_t next = byte + 1;
  std::int32_t s1;
  if ((next << gus::ADDRESS_FRACTION_BITS) < end) {
    s1 = static_cast<std::int8_t>(dram(next));
  } else if (control & gus::CONTROL_LOOP) {
    s1 = static_cast<std::int8_t>(dram(start >> gus::ADDRESS_FRACTION_BITS));
  } else {
    s1 = s0;
  }
  return s0 * 256 + (((s1 - s0) * fraction) >> 1);
}

inline void GusVoice::advance_position() {
  const std::uint32_t step = frequency >> 1;  // value / 1024 samples = (value / 2) / 512
  if (control & gus::CONTROL_DECREASING) {
    if (position >= start + step) {
      position -= step;
      return;
    }
    const std::uint32_t undershoot = start + step - position;
    if (!(control & gus::CONTROL_LOOP)) {
      position = start;
      control |= gus::CONTROL_STOPPED;
    } else if (control & gus::CONTROL_BIDIRECTIONAL) {
      position = start + undershoot;
      control &= static_cast<std::uint8_t>(~gus::CONTROL_DECREASING);
    } else {
      position = end - undershoot;
    }
    return;
  }
  position += step;
  if (position < end) return;
  // Passing the end: loop keeping the overshoot (length end - start), or stop there.
  const std::uint32_t overshoot = position - end;
  if (!(control & gus::CONTROL_LOOP)) {
    position = end;
    control |= gus::CONTROL_STOPPED;
  } else if (control & gus::CONTROL_BIDIRECTIONAL) {
    position = end - overshoot;
    control |= gus::CONTROL_DECREASING;
  } else {
    const std::uint32_t length = end > start ? end - start : 1;
    position = start + overshoot % length;
  }
}

inline void GusVoice::advance_ramp() {
  if (--ramp_countdown != 0) return;
  ramp_countdown = ramp_interval_frames(ramp_rate);
  const int increment = ramp_rate & gus::RAMP_INCREMENT_MASK;
  const int low = ramp_start << 4, high = ramp_end << 4;  // limits are the volume's top 8 bits
  int v = volume;
  if (volume_control & gus::CONTROL_DECREASING) {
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
  if (!(volume_control & gus::CONTROL_LOOP)) {
    volume_control |= gus::CONTROL_STOPPED;
  } else if (volume_control & gus::CONTROL_BIDIRECTIONAL) {
    volume_control ^= gus::CONTROL_DECREASING;
  } else {
    volume = static_cast<std::uint16_t>(volume_control & gus::CONTROL_DECREASING ? high : low);
  }
}

}  // namespace pc
