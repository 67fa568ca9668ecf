// The port set, the settling delay and the public DRAM access.
#include "gus/access.h"

namespace gus {

CardState card;
PortSet ports;

PortSet ports_at(std::uint16_t base) {
  auto at = [base](std::uint16_t offset) { return static_cast<std::uint16_t>(base + offset); };
  return {at(PORT_MIX_CONTROL),   at(PORT_IRQ_STATUS),      at(PORT_CONTROL_LATCH),
          at(PORT_REGISTER_CONTROL), at(PORT_VOICE_SELECT), at(PORT_REGISTER_SELECT),
          at(PORT_DATA_LOW),      at(PORT_DATA_HIGH),       at(PORT_DRAM_DATA)};
}

void gus_delay() {
  // Nobody answers 300h: each read is one slow ISA cycle.
  for (int i = 0; i < DELAY_READS; ++i) platform::in8(PORT_DELAY);
}

void gus_set_dram_address(std::uint32_t address) {
  if (access::card_present()) access::set_dram_address(address);
}

void gus_write_dram(std::uint8_t value) {
  if (access::card_present()) platform::out8(ports.dram_data, value);
}

}  // namespace gus
