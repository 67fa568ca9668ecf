// The card driver: finding and configuring the wavetable card, its sample
// memory, and one hardware voice per player channel.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace gus {

// Volume byte (high byte of the card's 16-bit volume) a voice is faded to before a restart.
inline constexpr std::uint8_t REST_VOLUME = 0x4E;

extern const std::uint8_t DMA_LATCH_CODES[8];
extern const std::uint8_t IRQ_LATCH_CODES[16];

// What detection found; gus_dram_banks is 0 when there is no card.
struct CardState {
  std::uint16_t gus_base_port;
  std::uint8_t gus_dram_banks;  // 256 KB banks, 1..4
  std::uint8_t gus_dma1, gus_dma2, gus_irq1, gus_irq2;  // from ULTRASND; gus_dma1 FFh = not found
};
extern CardState card;

// The card's ports, derived from gus_base_port when the card is found (all 0
// when none was found; no operation touches a port then).
struct PortSet {
  std::uint16_t mix_control;       // 2X0
  std::uint16_t irq_status;        // 2X6
  std::uint16_t control_latch;     // 2XB
  std::uint16_t register_control;  // 2XF
  std::uint16_t voice_select;      // 3X2
  std::uint16_t register_select;   // 3X3
  std::uint16_t data_low;          // 3X4
  std::uint16_t data_high;         // 3X5
  std::uint16_t dram_data;         // 3X7
};
extern PortSet ports;
PortSet ports_at(std::uint16_t base_port);

// Latch value for a channel pair: codes of both, or channel 1's OR 40h when
// they are equal. Numbers past the end of a table give code 0 (none).
std::uint8_t dma_latch_value(std::uint8_t channel1, std::uint8_t channel2);
std::uint8_t irq_latch_value(std::uint8_t irq1, std::uint8_t irq2);

void gus_detect();
void gus_reset_card();
// Port writes alone that silence the card, for a way out on which the
// driver's code cannot run: every voice stopped (holding the chip in reset
// alone leaves an emulated card sounding), then the chip held in reset,
// output off. None without a card.
platform::PortWriteList gus_stop_writes();
void gus_delay();
void gus_set_dram_address(std::uint32_t address);
void gus_write_dram(std::uint8_t value);  // the byte at the address set last
void gus_upload_sample(const std::uint8_t* source, std::uint32_t address, std::uint16_t count);
void gus_init_voices();
void gus_fade_voice(std::uint8_t voice);
void gus_update_voices();

}  // namespace gus
