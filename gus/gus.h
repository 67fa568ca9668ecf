// The card driver: finding and configuring the wavetable card, its sample
// memory, and one hardware voice per player channel.
#pragma once

#include <cstdint>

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

void gus_detect();
void gus_reset_card();
void gus_delay();
void gus_set_dram_address(std::uint32_t address);
void gus_write_dram(std::uint8_t value);  // the byte at the address set last
void gus_upload_sample(const std::uint8_t* source, std::uint32_t address, std::uint16_t count);
void gus_init_voices();
void gus_fade_voice(std::uint8_t voice);
void gus_update_voices();

}  // namespace gus
