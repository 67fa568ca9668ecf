// The ISA I/O space: 64 K ports, each decoded by at most one device.
// Ports nobody decodes read FFh (the bus floats high) and ignore writes.
#pragma once

#include <array>
#include <cstdint>

#include "io_device.h"

namespace pc {

class Bus {
 public:
  Bus() { devices_.fill(nullptr); }

  void map(std::uint16_t first, std::uint16_t last, IoDevice* device) {
    for (std::uint32_t port = first; port <= last; ++port) devices_[port] = device;
  }
  IoDevice* device_at(std::uint16_t port) const { return devices_[port]; }

  std::uint8_t read8(std::uint16_t port, Clocks now) {
    IoDevice* d = devices_[port];
    return d ? d->read8(port, now) : 0xFF;
  }
  void write8(std::uint16_t port, std::uint8_t value, Clocks now) {
    if (IoDevice* d = devices_[port]) d->write8(port, value, now);
  }
  std::uint16_t read16(std::uint16_t port, Clocks now) {
    IoDevice* d = devices_[port];
    return d ? d->read16(port, now) : 0xFFFF;
  }
  void write16(std::uint16_t port, std::uint16_t value, Clocks now) {
    if (IoDevice* d = devices_[port]) d->write16(port, value, now);
  }

 private:
  std::array<IoDevice*, 0x10000> devices_;
};

}  // namespace pc
