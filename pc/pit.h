// 8253/8254 programmable interval timer, channel 0, whose output drives IRQ 0.
// Channels 1 and 2 are not modelled. Ports and the control word: hardware/pit.h.
#pragma once

#include <cstdint>

#include "hardware/pit.h"
#include "io_device.h"

namespace pc {

class Pit8253 : public IoDevice {
 public:
  Pit8253();  // as the BIOS leaves it: mode 3, count 0 (65,536), low/high access

  std::uint8_t read8(std::uint16_t port, Clocks now) override;
  void write8(std::uint16_t port, std::uint8_t value, Clocks now) override;

  // Time of the next rising edge of channel 0's output (an IRQ 0 request), or
  // NEVER while the channel waits for its count.
  static constexpr Clocks NEVER = ~Clocks{0};
  Clocks next_edge() const { return next_edge_; }
  void edge_taken() { next_edge_ += period(); }

  std::uint32_t period() const { return count_ == 0 ? 0x10000u : count_; }
  std::uint16_t count() const { return count_; }
  std::uint8_t mode() const { return mode_; }
  std::uint8_t access() const { return access_; }

 private:
  std::uint16_t current_value(Clocks now) const;

  std::uint16_t count_ = 0;
  std::uint8_t access_ = 3, mode_ = 3;
  bool write_high_next_ = false, read_high_next_ = false;
  bool latched_ = false;
  std::uint16_t latch_ = 0;
  std::uint8_t pending_low_ = 0;
  Clocks loaded_at_ = 0;
  Clocks next_edge_;
};

}  // namespace pc
