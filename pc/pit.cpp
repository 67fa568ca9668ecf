/*
 * Works without ticking: the remaining count and the next edge are computed from the clock value
 * passed in and the time of the last load. A control word stops the channel, and the count bytes
 * after it start it again. Reads return the live count or a latched copy of it.
 */
#include "pit.h"

namespace pc {

using namespace hardware;

Pit8253::Pit8253() : next_edge_(0x10000) {}

std::uint16_t Pit8253::current_value(Clocks now) const {
  if (next_edge_ == NEVER) return count_;
  const std::uint32_t p = period();
  const auto elapsed = static_cast<std::uint32_t>((now - loaded_at_) % p);
  // A count of 0 has period 65,536, which truncates to 0 at the load and gives 65,535 one clock
  // later. With count 1000, 250 clocks after the load give 750.
  return static_cast<std::uint16_t>(p - elapsed);  // counts down, reloading at the edge
}

void Pit8253::write8(std::uint16_t port, std::uint8_t value, Clocks now) {
  if (port == PORT_PIT_CONTROL) {
    if ((value >> PIT_CHANNEL_SHIFT) != 0) return;  // other channels are not modelled
    const std::uint8_t access = (value >> PIT_ACCESS_SHIFT) & 3;
    if (access == PIT_ACCESS_LATCH) {
      // A second latch command before the read is ignored, so the first snapshot stays.
      if (!latched_) {
        latch_ = current_value(now);
        latched_ = true;
        read_high_next_ = false;
      }
      return;
    }
    access_ = access;
    mode_ = (value >> PIT_MODE_SHIFT) & 7;
    if (mode_ > 5) mode_ -= 4;  // modes 6 and 7 are 2 and 3
    write_high_next_ = false;
    read_high_next_ = false;
    latched_ = false;
    next_edge_ = NEVER;  // a new control word stops the channel until its count arrives
    return;
  }
  if (port != PORT_PIT_CHANNEL0) return;
  auto load = [&](std::uint16_t count) {
    count_ = count;
    loaded_at_ = now;
    // count_ must already be stored, because period() reads it.
    next_edge_ = now + period();
  };
  switch (access_) {
    case PIT_ACCESS_LOW: load(value); break;
    case PIT_ACCESS_HIGH: load(static_cast<std::uint16_t>(value << 8)); break;
    default:
      if (!write_high_next_) {
        pending_low_ = value;
        write_high_next_ = true;
      } else {
        write_high_next_ = false;
        load(static_cast<std::uint16_t>(pending_low_ | value << 8));
      }
  }
}

std::uint8_t Pit8253::read8(std::uint16_t port, Clocks now) {
  if (port != PORT_PIT_CHANNEL0) return 0xFF;
  const std::uint16_t value = latched_ ? latch_ : current_value(now);
  std::uint8_t result;
  switch (access_) {
    case PIT_ACCESS_LOW: result = static_cast<std::uint8_t>(value); latched_ = false; break;
    case PIT_ACCESS_HIGH: result = static_cast<std::uint8_t>(value >> 8); latched_ = false; break;
    default:
      result = static_cast<std::uint8_t>(read_high_next_ ? value >> 8 : value);
      // The latch is held until the high byte is out, so both halves come from one snapshot.
      if (read_high_next_) latched_ = false;
      read_high_next_ = !read_high_next_;
  }
  return result;
}

}  // namespace pc
