// Register and memory access through the port set in `gus::ports`. These do not
// check for a card: the public operations do, and detection uses them on the
// candidate it is probing.
#pragma once

#include <cstdint>

#include "gus/gus.h"
#include "gus/registers.h"
#include "platform/platform.h"

namespace gus::access {

inline void select_voice(std::uint8_t voice) { platform::out8(ports.voice_select, voice); }

// 8-bit register: number to 3X3, value to 3X5.
inline void write8(std::uint8_t reg, std::uint8_t value) {
  platform::out8(ports.register_select, reg);
  platform::out8(ports.data_high, value);
}

// 16-bit register: number to 3X3, the whole value to 3X4 in one word write.
inline void write16(std::uint8_t reg, std::uint16_t value) {
  platform::out8(ports.register_select, reg);
  platform::out16(ports.data_low, value);
}

// Read: the read number to 3X3, then 3X5.
inline std::uint8_t read8(std::uint8_t read_number) {
  platform::out8(ports.register_select, read_number);
  return platform::in8(ports.data_high);
}

// DRAM I/O address: 43h gets bits 15..0, 44h bits 23..16.
inline void set_dram_address(std::uint32_t address) {
  write16(REG_DRAM_ADDRESS_LOW, static_cast<std::uint16_t>(address));
  write8(REG_DRAM_ADDRESS_HIGH, static_cast<std::uint8_t>(address >> 16));
}

inline void poke(std::uint32_t address, std::uint8_t value) {
  set_dram_address(address);
  platform::out8(ports.dram_data, value);
}

inline std::uint8_t peek(std::uint32_t address) {
  set_dram_address(address);
  return platform::in8(ports.dram_data);
}

inline bool card_present() { return card.gus_dram_banks != 0; }

}  // namespace gus::access
