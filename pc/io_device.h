// A device on the emulated ISA bus. Ports are decoded by the device itself;
// `now` is the simulated time of the access.
#pragma once

#include <cstdint>

#include "clock.h"

namespace pc {

class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual std::uint8_t read8(std::uint16_t port, Clocks now) = 0;
  virtual void write8(std::uint16_t port, std::uint8_t value, Clocks now) = 0;
  // A 16-bit access reaches two byte ports on a device without 16-bit decode.
  virtual std::uint16_t read16(std::uint16_t port, Clocks now) {
    const std::uint8_t low = read8(port, now);
    return static_cast<std::uint16_t>(low | read8(static_cast<std::uint16_t>(port + 1), now) << 8);
  }
  virtual void write16(std::uint16_t port, std::uint16_t value, Clocks now) {
    write8(port, static_cast<std::uint8_t>(value), now);
    write8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8), now);
  }
};

}  // namespace pc
